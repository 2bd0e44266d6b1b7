"""The database tool's contract: one JSON line, errors on stderr with status 1."""
import json
import os
import tempfile
import unittest

from dbtool import ToolError, icon_set, run


class DbTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "icons.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def test_install_and_operations_answer_json(self):
        self.assertEqual(run(self.db, "install", icon_set("eva")), {"count": 490, "prefix": "eva"})
        libraries = run(self.db, "load_libraries")
        self.assertEqual([(l["prefix"], l["name"], l["count"]) for l in libraries],
                         [("eva", "Eva Icons", 490)])
        first = run(self.db, "removed_library_preview_job", {"prefix": "eva", "limit": 1})[0]
        self.assertIsNone(run(self.db, "favorite_job", {"id": first["id"], "value": True}))
        self.assertIsNone(run(self.db, "set_icon_aliases_job", {"id": first["id"], "labels": [" Go "]}))
        self.assertEqual(run(self.db, "icon_aliases_job", {"id": first["id"]}), ["go"])
        self.assertIsNone(run(self.db, "record_recent_icon_job", {"iconId": first["id"]}))
        recent = run(self.db, "recent_icons_job", {"limit": None})
        self.assertEqual((recent[0]["id"], recent[0]["favorite"]), (first["id"], True))
        self.assertIsNone(run(self.db, "record_library_use_job", {"prefix": "eva", "action": "export"}))
        self.assertEqual(run(self.db, "library_usage_job"), {"eva": {"copies": 0, "exports": 1}})

    def test_failures_go_to_stderr_with_status_1(self):
        cases = [
            (("remove_library_job", {"prefix": "nothing"}), "图标库不存在"),
            (("rename_library_job", {"prefix": "eva", "name": " "}), "图标库名称需为 1–60 个字符"),
            (("record_library_use_job", {"prefix": "eva", "action": "Copy"}), "无效的图标使用类型"),
        ]
        for (operation, args), error in cases:
            with self.subTest(operation=operation):
                with self.assertRaises(ToolError) as caught:
                    run(self.db, operation, args)
                self.assertEqual((caught.exception.status, caught.exception.stderr), (1, error))

    def test_install_reports_document_errors(self):
        path = os.path.join(self.dir.name, "bad.json")
        with open(path, "w") as out:
            json.dump({"prefix": "bad", "icons": {}, "aliases": {"a": {"parent": "gone"}}}, out)
        with self.assertRaises(ToolError) as caught:
            run(self.db, "install", path)
        self.assertEqual(caught.exception.stderr, "Invalid icon a")

    def test_bad_arguments_are_usage_errors(self):
        for operation, args in [("favorite_job", {"id": "12", "value": True}),
                                ("favorite_job", {"id": 12, "value": 1}),
                                ("recent_icons_job", {"limit": -1}),
                                ("no_such_operation", {}),
                                ("load_libraries", "[1]")]:
            with self.subTest(operation=operation, args=args):
                with self.assertRaises(ToolError) as caught:
                    run(self.db, operation, args)
                self.assertEqual(caught.exception.status, 2)


if __name__ == "__main__":
    unittest.main()
