"""Fixtures for the catalog and logo tests: a collection list whose websites
are dotted test names, a small PNG, and a network file that sends those
names to the local HTTPS harness."""
import struct
import zlib


def png(width=16, height=16, rgb=(0xE0, 0x40, 0x30)):
    """A plain one-colour PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def collection(prefix, name, website, total=10):
    return {"name": name, "total": total, "author": {"name": name, "url": website},
            "license": {"title": "MIT", "url": "https://example.com/mit"}}


def logo_network(harness, **changes):
    """A network file in which every host name reaches the harness, loopback
    allowed (the logo look-up refuses it otherwise)."""
    return harness.network_file(connectTo=[f"::127.0.0.1:{harness.ready['port']}"], allowLoopback=True, **changes)
