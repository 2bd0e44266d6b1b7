"""The page's shipped artwork as the real application serves it: the
illustration catalog and every file it names byte for byte, and the thirteen
icon-set logos decoded by the web view itself. A screenshot of the logos on
light and dark ground and of a few drawings of each pack is kept for CI."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import AppTestCase  # noqa: E402

LOGOS = [
    "/brands/eva.svg", "/brands/lucide.svg", "/brands/ic.svg", "/brands/mingcute.ico",
    "/brands/tabler.ico", "/brands/uil.svg", "/brands/sites/basil.ico",
    "/brands/sites/ant-design.png", "/brands/sites/arcticons.png", "/brands/sites/bi.png",
    "/brands/sites/at-icons.png", "/brands/sites/akar-icons.svg", "/brands/sites/bitcoin-icons.png",
]

TYPES = {"svg": "image/svg+xml", "png": "image/png", "ico": "image/x-icon"}


class ShippedArtwork(AppTestCase):
    def test_catalog_and_every_illustration_are_served_byte_for_byte(self):
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
            (async () => {
              const response = await fetch('/illustrations/catalog.json');
              const catalog = await response.json();
              const wrong = [];
              let svgType = null;
              for (const item of catalog.items) {
                const file = await fetch('/' + item.file);
                svgType = svgType || file.headers.get('content-type');
                const digest = hex(await crypto.subtle.digest('SHA-256', await file.arrayBuffer()));
                if (!file.ok || digest !== item.sha256) wrong.push(item.id + ' ' + file.status);
              }
              done({
                status: response.status,
                type: response.headers.get('content-type'),
                packs: catalog.libraries.map((l) => [l.id, l.count]),
                items: catalog.items.length,
                svgType,
                wrong,
              });
            })().catch((e) => done({ error: String(e) }));""", timeout=120)
        self.assertNotIn("error", answer)
        self.assertEqual((answer["status"], answer["type"]), (200, "application/json"))
        self.assertEqual(answer["items"], 471)
        self.assertEqual(sum(count for _, count in answer["packs"]), 471)
        self.assertEqual(len(answer["packs"]), 9)
        self.assertEqual(answer["svgType"], "image/svg+xml")
        self.assertEqual(answer["wrong"], [])

    def test_the_web_view_decodes_each_logo(self):
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const out = {};
              for (const path of arguments[0]) {
                const response = await fetch(path);
                const image = new Image();
                image.src = path;
                try {
                  await image.decode();
                  out[path] = [response.status, response.headers.get('content-type'), image.naturalWidth, image.naturalHeight];
                } catch (e) {
                  out[path] = [response.status, response.headers.get('content-type'), 'undecodable'];
                }
              }
              done(out);
            })().catch((e) => done({ error: String(e) }));""", LOGOS)
        self.assertNotIn("error", answer)
        for path in LOGOS:
            with self.subTest(path=path):
                status, kind, *size = answer[path]
                self.assertEqual(status, 200)
                self.assertEqual(kind, TYPES[path.rsplit(".", 1)[1]])
                self.assertEqual(len(size), 2, size)
                self.assertGreater(size[0], 0)
                self.assertGreater(size[1], 0)

    def test_screenshot_of_logos_and_a_sample_of_each_pack(self):
        # The page is replaced by a plain gallery; nothing else in this class
        # depends on the page's own content.
        answer = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            const logos = arguments[0];
            (async () => {
              const catalog = await (await fetch('/illustrations/catalog.json')).json();
              const sample = catalog.libraries.flatMap((pack) =>
                catalog.items.filter((item) => item.library === pack.id).slice(0, 2));
              const row = (ground) => '<div style="display:flex;gap:14px;padding:10px 14px;align-items:center;background:' + ground + '">'
                + logos.map((src) => '<img src="' + src + '" width="20" height="20" alt="">').join('')
                + '<span style="width:20px"></span>'
                + logos.map((src) => '<img src="' + src + '" width="40" height="40" alt="">').join('') + '</div>';
              document.body.innerHTML = row('#ffffff') + row('#1e1f24')
                + '<div style="display:grid;grid-template-columns:repeat(6,1fr);gap:8px;padding:10px;background:#f4f4f5">'
                + sample.map((item) => '<figure style="margin:0;background:#fff;border-radius:8px;padding:6px;text-align:center;font:11px sans-serif">'
                  + '<img src="/' + item.file + '" style="width:100%;height:120px;object-fit:contain" alt="">'
                  + '<figcaption>' + item.title + '</figcaption></figure>').join('') + '</div>';
              const images = [...document.images];
              await Promise.all(images.map((image) => image.decode()));
              await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
              done({ images: images.length, broken: images.filter((i) => !i.naturalWidth).map((i) => i.src) });
            })().catch((e) => done({ error: String(e) }));""", LOGOS)
        self.assertNotIn("error", answer)
        self.assertEqual(answer["broken"], [])
        self.assertEqual(answer["images"], 2 * 2 * len(LOGOS) + 18)
        self.wd.screenshot("artwork-logos-and-packs.png")


if __name__ == "__main__":
    unittest.main()
