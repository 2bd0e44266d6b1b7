"""`vellox --mcp` under garbage: megabytes of random text, very long lines and
malformed JSON get no reply and do not stop the server; the valid request
after them is answered."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from mcp_support import Folder, run_server  # noqa: E402

PING = b'{"jsonrpc":"2.0","id":"after","method":"ping"}\n'
PONG = b'{"id":"after","jsonrpc":"2.0","result":{}}\n'


def random_text(rng, size):
    """Valid UTF-8 of about `size` bytes: ASCII with JSON punctuation, CJK,
    emoji, blanks and line ends."""
    pieces = []
    total = 0
    alphabet = ' {}[]":,\\-+.0123456789eEtrufalsn\t\r\n'
    while total < size:
        r = rng.random()
        if r < 0.5:
            piece = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 64)))
        elif r < 0.8:
            piece = "".join(chr(rng.randint(0x4E00, 0x9FFF)) for _ in range(rng.randint(1, 16)))
        elif r < 0.9:
            piece = "".join(chr(rng.randint(0x1F300, 0x1F6FF)) for _ in range(rng.randint(1, 4)))
        else:
            piece = "".join(chr(rng.randint(0x20, 0x7E)) for _ in range(rng.randint(1, 200)))
        encoded = piece.encode()
        pieces.append(encoded)
        total += len(encoded)
    return b"".join(pieces)


def malformed_lines():
    request = b'{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_projects"}}'
    lines = [request[:cut] for cut in range(1, len(request))]  # every truncation
    lines += [
        b'{"id":1,"method":"ping",}',
        b"{'id':1,'method':'ping'}",
        b'{"id":1 "method":"ping"}',
        b'{"id":01,"method":"ping"}',
        b'{"id":NaN,"method":"ping"}',
        b'{"id":1,"method":"ping"}{"id":2,"method":"ping"}',
        b'{"id":1,"method":"ping"} x',
        b'{"id":"\\x41","method":"ping"}',
        b'{"id":"\\ud800","method":"ping"}',
        b'{"id":"a\tb","method":"ping"}',
        b'{"id":"\x00","method":"ping"}',
        b'{"id":1,"method":"ping"\x00}',
        b"[" * 500000,
        b'{"id":' + b"[" * 500000 + b"]" * 500000 + b',"method":"ping"}',
        b'{"id":"' + b"a" * 3000000,
        b'{"id":1,"method":"' + "图".encode() * 1000000 + b'"',
    ]
    return b"\n".join(lines) + b"\n"


class McpBadInput(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.cleanup()

    def test_garbage_gets_no_reply_and_the_next_request_is_answered(self):
        rng = random.Random(20240611)
        inputs = {
            "random text": random_text(rng, 4 * 1024 * 1024),
            "one long line": b"x" * (8 * 1024 * 1024),
            "long line of blanks": " \u3000\u00a0".encode() * 1000000,
            "malformed JSON": malformed_lines(),
        }
        for what, garbage in inputs.items():
            with self.subTest(what):
                out, err, status = run_server(garbage + b"\n" + PING, self.folder.db, timeout=120)
                self.assertEqual(out, PONG)
                self.assertEqual((err, status), (b"", 0))

    def test_a_long_valid_request_is_read_whole(self):
        query = "箭头" * 500000
        request = ('{"id":"long","method":"tools/call","params":{"name":"nope' + query + '"}}\n').encode()
        out, err, status = run_server(request + PING, self.folder.db, timeout=120)
        self.assertTrue(out.startswith(b'{"id":"long","jsonrpc":"2.0","result":{"content":[{"text":"'), out[:100])
        self.assertTrue(out.endswith(b"\n" + PONG))
        self.assertIn(("未知工具: nope" + query).encode(), out)
        self.assertEqual((err, status), (b"", 0))

    def test_invalid_utf8_in_garbage_ends_the_server_quietly(self):
        rng = random.Random(7)
        garbage = random_text(rng, 512 * 1024) + b"\n\x80\x81 not UTF-8\n"
        out, err, status = run_server(garbage + PING, self.folder.db, timeout=120)
        self.assertEqual((out, err, status), (b"", b"", 0))


if __name__ == "__main__":
    unittest.main()
