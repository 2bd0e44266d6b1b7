"""The real application driven through WebKitWebDriver: the embedded page
under its content security policy, the page's bridge to the native commands,
the shell's refusals, and a screenshot kept for CI."""

import http.server
import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import SIGNAL_TIMEOUT, AppTestCase, remove_tree, screenshot, visible_windows  # noqa: E402

OWN_PAGE = "kemrit://localhost/index.html"


class CountingServer:
    """A local HTTP server that only counts what reaches it."""

    def __init__(self):
        hits = self.hits = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                body = b"<html><body>foreign</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class PageAndBridge(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = CountingServer()
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.server.close()

    def test_page_loads_from_its_own_origin(self):
        wd = self.wd
        self.assertEqual(wd.url(), OWN_PAGE)
        self.assertEqual(wd.execute("return document.title"), "Kemrit")
        self.assertEqual(wd.execute("return document.documentElement.lang"), "zh-CN")
        # Module script and stylesheet both came through the scheme: React drew
        # the rail, and the stylesheet laid it out.
        self.assertTrue(wd.execute("return !!document.querySelector('#root nav.workspace-rail')"))
        self.assertEqual(wd.execute("return getComputedStyle(document.querySelector('nav.workspace-rail')).display"),
                         "flex")
        # Secure context: Web Crypto and local storage work on this origin.
        self.assertTrue(wd.execute("return window.isSecureContext && !!crypto.subtle"))
        self.assertEqual(wd.execute("localStorage.setItem('k', 'v'); return localStorage.getItem('k')"), "v")

    def test_files_are_served_with_their_types_and_the_policy_header(self):
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const index = await fetch('/index.html');
              const script = document.querySelector('script[type=module]').getAttribute('src');
              const js = await fetch(script);
              const missing = await fetch('/Index.html');
              const escaped = await fetch('/%69ndex.html');
              done({
                indexType: index.headers.get('content-type'),
                csp: index.headers.get('content-security-policy'),
                jsType: js.headers.get('content-type'),
                missing: missing.status,
                escaped: escaped.status,
                body: (await index.text()).includes('<div id="root"></div>'),
              });
            })().catch((e) => done({ error: String(e) }));""")
        self.assertNotIn("error", answer)
        self.assertEqual(answer["indexType"], "text/html")
        self.assertEqual(answer["jsType"], "text/javascript")
        self.assertEqual(answer["missing"], 404)
        self.assertEqual(answer["escaped"], 200)  # percent escapes name the same file
        self.assertTrue(answer["body"])
        self.assertTrue(answer["csp"].startswith(
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "connect-src 'self' ipc: http://ipc.localhost; script-src 'self' 'sha256-"), answer["csp"])

    def test_policy_is_enforced(self):
        # Done once the fetch has settled, the data image has loaded and the
        # policy has reported the four refusals the page tries.
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            const violations = [];
            let fetchState = null;
            const check = () => {
              const seen = (kind) => violations.some((v) => v.startsWith(kind));
              if (fetchState && window.__dataImage && seen('script-src') && seen('img-src') && seen('connect-src')
                  && (seen('frame-src') || seen('default-src'))) {
                done({ inlineRan: !!window.__inlineRan, fetch: fetchState, dataImage: true, violations });
              }
            };
            document.addEventListener('securitypolicyviolation', (e) => { violations.push(e.violatedDirective); check(); });
            const inline = document.createElement('script');
            inline.textContent = 'window.__inlineRan = true;';
            document.body.appendChild(inline);
            const foreign = new Image();
            foreign.src = arguments[0] + '/logo.png';
            const local = new Image();
            local.onload = () => { window.__dataImage = true; check(); };
            local.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
            fetch(arguments[0] + '/data.json').then(() => 'fetched', () => 'blocked')
              .then((state) => { fetchState = state; check(); });
            const frame = document.createElement('iframe');
            frame.src = arguments[0] + '/frame.html';
            document.body.appendChild(frame);""", self.server.url, timeout=SIGNAL_TIMEOUT)
        self.assertFalse(answer["inlineRan"])
        self.assertEqual(answer["fetch"], "blocked")
        self.assertTrue(answer["dataImage"])
        self.assertTrue(any(v.startswith("script-src") for v in answer["violations"]), answer)
        self.assertTrue(any(v.startswith("img-src") for v in answer["violations"]), answer)
        self.assertTrue(any(v.startswith("connect-src") for v in answer["violations"]), answer)
        self.assertTrue(any(v.startswith("frame-src") or v.startswith("default-src") for v in answer["violations"]),
                        answer)
        self.assertEqual(self.server.hits, [])

    def test_invoke_round_trip_and_refusals(self):
        wd = self.wd
        self.assertEqual(wd.invoke("get_global_shortcut"), {"ok": "alt+space"})
        cases = [
            ("no_such_command", {}, "Command no_such_command not found"),
            ("get_global_shortcut ", {}, "Command get_global_shortcut  not found"),
            ("Get_global_shortcut", {}, "Command Get_global_shortcut not found"),
            ("plugin:tray|new", {}, "Command plugin:tray|new not allowed"),
            ("plugin:fs|read_file", {"path": "/etc/passwd"}, "Command plugin:fs|read_file not allowed"),
            ("plugin:webview|internal_toggle_devtools", {}, "Command plugin:webview|internal_toggle_devtools not allowed"),
        ]
        for command, args, error in cases:
            with self.subTest(command=command):
                self.assertEqual(wd.invoke(command, args), {"error": error})

    def test_a_call_without_the_invoke_key_is_refused(self):
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            window.webkit.messageHandlers.kemrit
              .postMessage(JSON.stringify({ key: 'guess', command: 'get_global_shortcut', args: {} }))
              .then((value) => done({ ok: value }), (e) => done({ error: String(e) }));""")
        self.assertIn("error", answer)
        self.assertIn("invoke key", answer["error"])

    def test_a_call_that_is_not_json_is_refused_as_such(self):
        # JavaScript's slice can cut an emoji in half: JSON.stringify then
        # writes a lone surrogate, which no JSON reader takes.
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            window.__KEMRIT_INTERNALS__.invoke('search', { query: '😀'.slice(0, 1) })
              .then((value) => done({ ok: value }), (e) => done({ error: String(e) }));""")
        self.assertIn("error", answer)
        self.assertTrue(answer["error"].startswith("invalid call: the message is not JSON: "), answer)
        self.assertIn("surrogate", answer["error"])
        self.assertNotIn("invoke key", answer["error"])

    def test_subframes_get_no_bridge(self):
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            const frame = document.createElement('iframe');
            frame.src = '/index.html';  // the application's own page, as a subframe
            frame.onload = () => {
              const inner = frame.contentWindow;
              const handler = inner.webkit && inner.webkit.messageHandlers.kemrit;
              const call = handler
                ? handler.postMessage(JSON.stringify({ command: 'get_global_shortcut', args: {} }))
                : Promise.reject('no handler');
              call.then((v) => done({ bridge: !!inner.__KEMRIT_INTERNALS__, ok: v }),
                        (e) => done({ bridge: !!inner.__KEMRIT_INTERNALS__, error: String(e) }));
            };
            document.body.appendChild(frame);""")
        self.assertFalse(answer.get("bridge"), answer)
        self.assertIn("error", answer)

    def test_file_writes_only_at_picked_paths(self):
        folder = tempfile.mkdtemp(prefix="kemrit-write-")
        try:
            target = os.path.join(folder, "out.txt")
            answer = self.wd.invoke("plugin:fs|write_text_file", {"path": target, "data": "hello"})
            self.assertEqual(answer, {"error": f"forbidden path: {target} (not picked in a dialog)"})
            answer = self.wd.invoke("plugin:fs|write_file", {"path": target, "data": "aGVsbG8="})
            self.assertIn("forbidden path", answer["error"])
            self.assertFalse(os.path.exists(target))
        finally:
            remove_tree(folder)

    def test_clipboard_image_needs_matching_bytes(self):
        wd = self.wd
        self.assertEqual(wd.invoke("plugin:clipboard-manager|write_text", {"text": "<svg/>"}), {"ok": None})
        # 2 x 1 pixels, 8 bytes of RGBA.
        good = {"image": {"rgba": "AAAA/wAAAP8=", "width": 2, "height": 1}}
        self.assertEqual(wd.invoke("plugin:clipboard-manager|write_image", good), {"ok": None})
        bad = {"image": {"rgba": "AAAA/w==", "width": 2, "height": 1}}
        self.assertEqual(wd.invoke("plugin:clipboard-manager|write_image", bad),
                         {"error": "expected 8 RGBA bytes, got 4"})

    def test_the_page_never_leaves_its_origin_nor_opens_windows(self):
        wd = self.wd
        before = len(visible_windows(self.display))
        refused = wd.reports.count("navigation refused")
        # A script navigation, a link inside an SVG and a new window.
        wd.execute("""
            const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
            const link = document.createElementNS('http://www.w3.org/2000/svg', 'a');
            link.setAttribute('href', arguments[0] + '/svg-link');
            const rect = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
            rect.setAttribute('width', '10'); rect.setAttribute('height', '10');
            link.appendChild(rect); svg.appendChild(link); document.body.appendChild(svg);
            link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
            window.__opened = window.open(arguments[0] + '/popup');
            """, self.server.url)
        wd.execute("window.location.href = arguments[0] + '/script-nav';", self.server.url)
        # The link and the script navigation, each refused by the shell.
        wd.reports.wait("navigation refused", count=refused + 2)
        self.assertEqual(wd.url(), OWN_PAGE)
        self.assertTrue(wd.execute("return window.__opened === null || window.__opened === undefined"))
        self.assertEqual(len(visible_windows(self.display)), before)
        self.assertEqual(self.server.hits, [])
        # The bridge still answers the page afterwards.
        self.assertEqual(wd.invoke("get_global_shortcut"), {"ok": "alt+space"})

    def test_zz_screenshot_of_the_window(self):
        # The page as the web view draws it, and the whole screen with the window.
        for path in (self.wd.screenshot("main-window-page.png"), screenshot(self.display, "main-window.png")):
            self.assertGreater(os.path.getsize(path), 1000)
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # The page keeps its configured inner size below the menu bar.
        self.assertEqual(self.wd.execute("return [window.innerWidth, window.innerHeight]"), [1280, 820])


if __name__ == "__main__":
    unittest.main()
