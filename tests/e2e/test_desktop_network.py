"""The network commands from the real window: a download failure's Chinese
text and an update answer reach the page through the bridge unchanged."""
import os
import unittest

from desktop_support import AppTestCase
from network_support import HttpsHarness


class NetworkFromThePage(AppTestCase):
    @classmethod
    def app_env(cls):
        return {"KEMRIT_TEST_NETWORK": cls.harness.network_file()}

    @classmethod
    def setUpClass(cls):
        cls.harness = HttpsHarness()
        try:
            super().setUpClass()
        except Exception:
            cls.harness.close()
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.harness.close()

    def test_a_failed_install_reaches_the_page_in_chinese(self):
        text = "主源与备用源均下载失败。GitHub：下载源返回 HTTP 404"
        self.assertEqual(self.wd.invoke("install", {"prefix": "zzz"}), {"error": text})
        # Shown in the page as received, so the screenshot shows the glyphs.
        self.wd.execute_async("const done = arguments[arguments.length - 1];"
                              "const p = document.createElement('p'); p.id = 'network-error';"
                              "p.className = 'error'; p.textContent = arguments[0];"
                              "document.querySelector('main').append(p);"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(null)));", text)
        self.assertEqual(self.wd.execute("return document.getElementById('network-error').textContent"), text)
        self.wd.screenshot("network-install-error.png")
        self.assertEqual(self.wd.invoke("install", {"prefix": "Z"}), {"error": "Invalid collection prefix"})

    def test_the_update_answer_reaches_the_page(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "VERSION"), encoding="utf-8") as version:
            current = version.read().strip()
        self.harness.set_routes([{"path": "/site/version.json", "json": {"version": current, "notes": ["修复"]}}])
        answer = self.wd.invoke("check_app_update")
        self.assertEqual(answer, {"ok": {
            "currentVersion": current, "downloadUrl": "https://kemrit.vellox-labs.com/", "hasUpdate": False,
            "homepageUrl": "https://kemrit.vellox-labs.com/", "latestVersion": current, "notes": ["修复"],
            "releasedAt": ""}})


if __name__ == "__main__":
    unittest.main()
