"""The catalog and a website logo from the real window: the page gets what
the headless driver gets, and the logo shows as an image."""
import base64
import os
import tempfile
import unittest

from catalog_support import collection, logo_network, png
from desktop_support import AppTestCase
from driver import by_id, drive, isolated_env
from network_support import HttpsHarness


class CatalogFromThePage(AppTestCase):
    @classmethod
    def app_env(cls):
        return {"KEMRIT_TEST_NETWORK": cls.network}

    @classmethod
    def setUpClass(cls):
        cls.harness = HttpsHarness()
        cls.image = png(32, 32, (0x2F, 0x80, 0xED))
        cls.harness.set_routes([
            {"path": "/api/collections", "json": {
                "blue": collection("blue", "Blue Icons", "https://blue.kemrit.test/", total=12),
                "中文": collection("中文", "图标集", "https://none.kemrit.test/")}},
            {"path": "/", "host": "blue.kemrit.test", "body": '<link rel="icon" href="/blue.png">'},
            {"path": "/blue.png", "bodyBase64": base64.b64encode(cls.image).decode()},
        ])
        cls.network = logo_network(cls.harness)
        try:
            super().setUpClass()
        except Exception:
            cls.harness.close()
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.harness.close()

    def driver_answers(self, requests):
        with tempfile.TemporaryDirectory() as scratch:
            home, tmp = os.path.join(scratch, "home"), os.path.join(scratch, "tmp")
            os.makedirs(home)
            got = {}
            for request in requests:  # one at a time: the logo needs the catalog's sources.json
                answers = drive(os.path.join(scratch, "icons.sqlite"), [request],
                                isolated_env(home, tmp, KEMRIT_TEST_NETWORK=self.network))
                got.update(by_id(answers))
            return {i: ({"ok": a["ok"]} if "ok" in a else {"error": a["err"]}) for i, a in got.items()}

    def test_catalog_and_logo_as_the_driver_answers(self):
        requests = [{"id": 1, "cmd": "catalog"},
                    {"id": 2, "cmd": "library_logo", "args": {"prefix": "blue"}},
                    {"id": 3, "cmd": "library_logo", "args": {"prefix": "none"}},
                    {"id": 4, "cmd": "library_logo", "args": {"prefix": "Blue"}}]
        expected = self.driver_answers(requests)
        for request in requests:
            self.assertEqual(self.wd.invoke(request["cmd"], request.get("args", {})), expected[request["id"]], request)
        self.assertEqual(expected[2], {"ok": "data:image/png;base64," + base64.b64encode(self.image).decode()})
        self.assertEqual(expected[3], {"error": "No website for this collection"})

        # The catalog's names beside the logo, shown as the page shows logos: an image.
        shown = self.wd.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const [list, logo] = [arguments[0], arguments[1]];"
            "const box = document.createElement('section'); box.id = 'catalog-check';"
            "for (const entry of list) {"
            "  const row = document.createElement('p');"
            "  if (entry.prefix === 'blue') { const img = document.createElement('img');"
            "    img.src = logo; img.width = 32; img.height = 32; row.append(img); }"
            "  row.append(` ${entry.name} (${entry.prefix}) ${entry.count ?? ''}`); box.append(row); }"
            "document.querySelector('main').append(box);"
            "const img = box.querySelector('img');"
            "img.decode().then(() => requestAnimationFrame(() => requestAnimationFrame(() =>"
            "  done({width: img.naturalWidth, text: box.textContent}))));",
            expected[1]["ok"], expected[2]["ok"])
        self.assertEqual(shown["width"], 32)
        self.assertIn("Blue Icons (blue) 12", shown["text"])
        self.assertIn("图标集 (中文) 10", shown["text"])
        self.wd.screenshot("catalog-and-logo.png")


if __name__ == "__main__":
    unittest.main()
