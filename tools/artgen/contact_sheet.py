#!/usr/bin/env python3
"""Draws the committed artwork into PNG pictures for people to look at.

    contact_sheet.py    writes docs/contact-sheet.png (every tile of the four
                        sets and every tree sprite, numbered) and
                        docs/terrain-preview.png (fields of a few tiles, one
                        panel per set and one with the sets mixed)

Both pictures are drawn at twice the real size.  Standard library only.
"""

import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import xpmio  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
BACKGROUND = (0x30, 0x30, 0x34)
LABEL = (0xC8, 0xC8, 0xC8)
CHECKER = ((0x9A, 0x9A, 0x9A), (0xB4, 0xB4, 0xB4))
SCALE = 2

# 3 x 5 digits, rows top to bottom, bit 2 is the left column.
DIGITS = {
    "0": (7, 5, 5, 5, 7), "1": (2, 6, 2, 2, 7), "2": (7, 1, 7, 4, 7),
    "3": (7, 1, 3, 1, 7), "4": (5, 5, 7, 1, 1), "5": (7, 4, 7, 1, 7),
    "6": (7, 4, 7, 5, 7), "7": (7, 1, 1, 2, 2), "8": (7, 5, 7, 5, 7),
    "9": (7, 5, 7, 1, 7), "S": (7, 4, 7, 1, 7), "E": (7, 4, 6, 4, 7),
    "T": (7, 2, 2, 2, 2), " ": (0, 0, 0, 0, 0),
}


class Canvas:
    def __init__(self, width, height, fill=BACKGROUND):
        self.width, self.height = width, height
        self.rows = [bytearray(bytes(fill) * width) for _ in range(height)]

    def put(self, x, y, rgb):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][3 * x:3 * x + 3] = bytes(rgb)

    def text(self, x, y, s, rgb=LABEL):
        for ch in s:
            for r, bits in enumerate(DIGITS[ch]):
                for c in range(3):
                    if bits & (4 >> c):
                        self.put(x + c, y + r, rgb)
            x += 4

    def image(self, x0, y0, img, checker=False):
        for y in range(img.height):
            for x in range(img.width):
                v = img.rgb(x, y)
                if v is None:
                    if not checker:
                        continue
                    rgb = CHECKER[((x0 + x) // 4 + (y0 + y) // 4) % 2]
                else:
                    rgb = ((v >> 16) & 255, (v >> 8) & 255, v & 255)
                self.put(x0 + x, y0 + y, rgb)

    def write_png(self, path, scale=SCALE):
        raw = bytearray()
        for row in self.rows:
            wide = bytearray()
            for x in range(self.width):
                wide += row[3 * x:3 * x + 3] * scale
            for _ in range(scale):
                raw.append(0)
                raw += wide

        def chunk(kind, data):
            body = kind + data
            return (struct.pack(">I", len(data)) + body +
                    struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width * scale,
                             self.height * scale, 8, 2, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
               chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
               chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


def load(path):
    with open(path, "rb") as f:
        return xpmio.parse(f.read().decode("ascii"))


def load_tiles():
    return [[load(os.path.join(ROOT, "assets", "tiles", str(s), "%03d.xpm" % n))
             for n in range(256)] for s in range(4)]


def load_sprites():
    out = []
    n = 0
    while True:
        path = os.path.join(ROOT, "assets", "trees", "%03d.xpm" % n)
        if not os.path.exists(path):
            return out
        out.append(load(path))
        n += 1


def contact_sheet(tiles, sprites, path):
    gap, margin, label_h = 1, 6, 8
    block = 16 * 16 + 15 * gap
    width = 2 * block + 3 * margin + 14
    # shelf-pack the sprites below the tiles
    shelves, row, row_w = [], [], 0
    for n, img in enumerate(sprites):
        cell_w = max(img.width, 12) + 4
        if row and row_w + cell_w > width - 2 * margin:
            shelves.append(row)
            row, row_w = [], 0
        row.append(n)
        row_w += cell_w
    if row:
        shelves.append(row)
    tiles_h = 2 * (block + label_h) + 3 * margin
    sprites_h = sum(max(sprites[n].height for n in r) + label_h + 4
                    for r in shelves) + margin
    canvas = Canvas(width, tiles_h + sprites_h)
    for s in range(4):
        bx = margin + 14 + (s % 2) * (block + margin)
        by = margin + (s // 2) * (block + label_h + margin)
        canvas.text(bx, by, "SET %d" % s)
        for n in range(256):
            canvas.image(bx + (n % 16) * (16 + gap),
                         by + label_h + (n // 16) * (16 + gap), tiles[s][n])
        if s % 2 == 0:
            # each row starts with tile 16 * r
            for r in range(16):
                canvas.text(1, by + label_h + r * 17 + 6, str(16 * r))
    y = tiles_h
    for r in shelves:
        x = margin
        shelf_h = max(sprites[n].height for n in r)
        for n in r:
            img = sprites[n]
            canvas.text(x, y, str(n))
            canvas.image(x, y + label_h + shelf_h - img.height, img,
                         checker=True)
            x += max(img.width, 12) + 4
        y += shelf_h + label_h + 4
    canvas.write_png(path)


# grass, water, sand, rock: one representative tile of each
PREVIEW_TILES = (("grass", 0), ("water", 4), ("sand", 32), ("rock", 51))


def terrain_preview(tiles, path):
    cells, margin, label_h = 12, 6, 8
    panel = cells * 16
    canvas = Canvas(5 * panel + 6 * margin, panel + 2 * margin + label_h)
    rng = random.Random(5)
    mixed = [[rng.randrange(4) for _ in range(cells)] for _ in range(cells)]
    for p in range(5):
        px = margin + p * (panel + margin)
        canvas.text(px, margin, "SET %d" % p if p < 4 else "SETS")
        for cy in range(cells):
            for cx in range(cells):
                quadrant = (cy >= cells // 2) * 2 + (cx >= cells // 2)
                n = PREVIEW_TILES[quadrant][1]
                s = p if p < 4 else mixed[cy][cx]
                canvas.image(px + cx * 16, margin + label_h + cy * 16,
                             tiles[s][n])
    canvas.write_png(path)


def main():
    tiles = load_tiles()
    sprites = load_sprites()
    docs = os.path.join(ROOT, "docs")
    os.makedirs(docs, exist_ok=True)
    contact_sheet(tiles, sprites, os.path.join(docs, "contact-sheet.png"))
    terrain_preview(tiles, os.path.join(docs, "terrain-preview.png"))


if __name__ == "__main__":
    main()
