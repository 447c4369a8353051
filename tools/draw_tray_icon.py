#!/usr/bin/env python3
"""Draws assets/tray/tray_icon.png: the brand play mark on the accent
gradient in a rounded square, 64x64 RGBA (trays scale it down)."""
import struct
import sys
import zlib

SIZE = 64
GRADIENT = [(0xFF, 0x4D, 0x6D), (0xFF, 0x7A, 0x59), (0xFF, 0xB0, 0x20)]


def gradient(t):
    t = max(0.0, min(1.0, t)) * (len(GRADIENT) - 1)
    i = min(int(t), len(GRADIENT) - 2)
    f = t - i
    a, b = GRADIENT[i], GRADIENT[i + 1]
    return tuple(round(a[k] + (b[k] - a[k]) * f) for k in range(3))


def coverage(inside, x, y, samples=4):
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def in_rounded_square(x, y, r=14.0, margin=2.0):
    lo, hi = margin, SIZE - margin
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_play(x, y):
    # Triangle pointing right, centred optically.
    ax, ay, bx, by, cx, cy = 24, 18, 24, 46, 47, 32
    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)
    d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def main(out):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            square = coverage(in_rounded_square, x, y)
            play = coverage(in_play, x, y)
            r, g, b = gradient((x + y) / (2 * SIZE))
            r, g, b = (round(c + (255 - c) * play) for c in (r, g, b))
            row += bytes([r, g, b, round(255 * square)])
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/tray/tray_icon.png")
