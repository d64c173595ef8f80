#!/usr/bin/env python3
"""Draws the product logo, resources/logo.png: a 429 x 270 RGBA PNG of a sine wave (thin) and
the same wave folded back at a threshold (thick), in pale lavender on a transparent ground.
Pure standard library, so it runs anywhere: python3 resources/make_logo.py"""
import math
import struct
import sys
import zlib

W, H = 429, 270
alpha = [[0.0] * W for _ in range(H)]


def stamp(cx, cy, radius, strength):
    """Max-blends an anti-aliased disc into the alpha plane."""
    for y in range(max(0, int(cy - radius - 1)), min(H, int(cy + radius + 2))):
        for x in range(max(0, int(cx - radius - 1)), min(W, int(cx + radius + 2))):
            cover = min(1.0, max(0.0, radius + 0.5 - math.hypot(x - cx, y - cy)))
            alpha[y][x] = max(alpha[y][x], cover * strength)


def fold(u, bound=0.55, factor=0.7):
    while abs(u) > bound:
        u = bound - (u - bound) * factor if u > bound else -bound - (u + bound) * factor
    return u


def trace(fn, radius, strength):
    steps = 3000
    for i in range(steps + 1):
        t = i / steps
        x = 24 + t * (W - 48)
        y = H / 2 - fn(t) * (H / 2 - 24)
        stamp(x, y, radius, strength)


trace(lambda t: math.sin(2 * math.pi * 2 * t), 1.6, 0.55)
trace(lambda t: fold(1.6 * math.sin(2 * math.pi * 2 * t)) / 0.55, 5.0, 1.0)

raw = bytearray()
for row in alpha:
    raw.append(0)  # filter type: none
    for a in row:
        raw += bytes((0xEB, 0xE6, 0xEF, round(255 * a)))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n"
png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
png += chunk(b"IEND", b"")

out = sys.argv[1] if len(sys.argv) > 1 else __file__.rsplit("/", 1)[0] + "/logo.png"
with open(out, "wb") as f:
    f.write(png)
