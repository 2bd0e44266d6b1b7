"""Search and similar icons through kemrit-dbtool, as the benchmark set-up uses it."""
import os
import tempfile
import unittest

from dbtool import ToolError, icon_set, run


class SearchThroughTheTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.db = os.path.join(cls.dir.name, "icons.sqlite")
        run(cls.db, "install", icon_set("lucide"))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def search(self, **args):
        base = {"query": "", "library": None, "favorites": False, "page": 0, "style": "all",
                "pageSize": 48}
        base.update(args)
        return run(self.db, "search_job", base)

    def test_search_answers_a_search_result(self):
        result = self.search(query="首页", pageSize=3)
        self.assertEqual(list(result), ["elapsedMs", "items", "matchedQuery", "total"])
        self.assertEqual(result["matchedQuery"], "首页")
        self.assertEqual(result["items"][0]["name"], "home")
        self.assertEqual(list(result["items"][0]),
                         ["body", "favorite", "height", "id", "library", "libraryName", "license",
                          "licenseUrl", "name", "style", "width"])
        self.assertEqual(list(self.search(query="!!", style="bad")), ["elapsedMs", "items", "total"])

    def test_similar_icons(self):
        home = self.search(query="home", pageSize=1)["items"][0]
        similar = run(self.db, "similar_icons_job", {"id": home["id"]})
        self.assertLessEqual(len(similar), 12)
        self.assertIn("house", [item["name"] for item in similar])
        self.assertNotIn(home["id"], [item["id"] for item in similar])
        self.assertEqual(run(self.db, "similar_icons_job", {"id": 10 ** 12}), [])

    def test_errors(self):
        for args, error in [({"pageSize": 601}, "Invalid page size"),
                            ({"style": "other"}, "Invalid icon style")]:
            with self.subTest(args=args):
                with self.assertRaises(ToolError) as caught:
                    self.search(**args)
                self.assertEqual((caught.exception.status, caught.exception.stderr), (1, error))
        with self.assertRaises(ToolError) as caught:
            self.search(page=-1)
        self.assertEqual(caught.exception.status, 2)


if __name__ == "__main__":
    unittest.main()
