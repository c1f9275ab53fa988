#!/usr/bin/env python3
"""Generates the built-in artwork as XPM documents.

    gen_art.py            write assets/tiles/<set>/<nnn>.xpm and
                          assets/trees/<nnn>.xpm, then check them
    gen_art.py --check    only check the committed files

The output is fully determined by fixed seeds: running it twice gives the
same bytes.  Python 3 standard library only.
"""

import argparse
import os
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import artdata as A  # noqa: E402
import xpmio  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
TILE_DIR = os.path.join(ROOT, "assets", "tiles")
TREE_DIR = os.path.join(ROOT, "assets", "trees")


def tile_path(tile_set, n):
    return os.path.join(TILE_DIR, str(tile_set), "%03d.xpm" % n)


def tree_path(n):
    return os.path.join(TREE_DIR, "%03d.xpm" % n)


def write_if_changed(path, text):
    data = text.encode("ascii")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def generate_tiles():
    import tiles
    for s in range(4):
        os.makedirs(os.path.join(TILE_DIR, str(s)), exist_ok=True)
    for n in range(256):
        table, sets = tiles.make_tile(n)
        for s in range(4):
            write_if_changed(tile_path(s, n), xpmio.tile_document(table, sets[s]))


def generate_sprites():
    import sprites
    os.makedirs(TREE_DIR, exist_ok=True)
    for n in range(A.SPRITE_COUNT):
        colours, pixels, w, h = sprites.make_sprite(n)
        write_if_changed(tree_path(n),
                         xpmio.sprite_document(colours, pixels, w, h))


# ---------------------------------------------------------------- checks ---

class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, ok, message):
        if not ok:
            self.failures.append(message)


def _read(path):
    with open(path, "rb") as f:
        return f.read().decode("ascii")


def _check_tile_dialect(c, path, text):
    lines = text.split("\n")
    c.expect(text.endswith("};\n"), path + ": must end with '};' and LF")
    c.expect(lines[0] == "/* XPM */", path + ": line 1")
    c.expect(lines[1] == "static char *[] = {", path + ": line 2")
    c.expect(lines[2] == "/* columns rows colors chars-per-pixel */",
             path + ": line 3")
    count = int(lines[3].strip('",').split()[2])
    for line in lines[4:4 + count]:
        value = line[1:-2].split(" c ", 1)[1]
        c.expect(line.endswith('",'), path + ": colour line comma")
        c.expect(value in ("black", "yellow", "gold") or
                 (len(value) == 13 and value[0] == "#" and
                  all(ch in "0123456789ABCDEF" for ch in value[1:]) and
                  all(value[1 + 4 * k:3 + 4 * k] == value[3 + 4 * k:5 + 4 * k]
                      for k in range(3))),
                 path + ": colour " + value)
    c.expect(lines[4 + count] == "/* pixels */", path + ": pixels comment")
    rows = lines[5 + count:-2]
    c.expect(len(rows) == 16, path + ": 16 rows")
    c.expect(all(r.endswith('",') for r in rows[:-1]) and rows[-1][-1] == '"',
             path + ": row commas")


def _check_sprite_dialect(c, path, text):
    lines = text.split("\n")
    c.expect(lines[0] == "/* XPM */", path + ": line 1")
    c.expect(lines[1] == "static char *graphic[] = {", path + ": line 2")
    c.expect(text.endswith('"};\n'), path + ": closing brace after last row")
    c.expect(not any(l.startswith("/*") for l in lines[1:]),
             path + ": no comment lines")
    c.expect(all(l.endswith('",') for l in lines[2:-2]), path + ": commas")


def check_tiles(c):
    tables = {}
    sizes = []
    colour_counts = []
    for n in range(256):
        variants = []
        for s in range(4):
            path = tile_path(s, n)
            text = _read(path)
            sizes.append(len(text))
            _check_tile_dialect(c, path, text)
            img = xpmio.parse(text)
            variants.append(img)
            c.expect((img.width, img.height) == (16, 16), path + ": size")
            c.expect(None not in img.values, path + ": transparent colour")
            counts = Counter(img.pixels)
            named = Counter()
            for i, t in enumerate(img.texts):
                named[t] += counts[i]
            black = sum(counts[i] for i, v in enumerate(img.values) if v == 0)
            c.expect(all(t == "black" for i, t in enumerate(img.texts)
                         if img.values[i] == 0), path + ": black spelled out")
            for ch, shift in enumerate((16, 8, 0)):
                mean = sum((img.values[p] >> shift) & 255
                           for p in img.pixels) / 256.0
                want = (A.PALETTE[n] >> shift) & 255
                c.expect(abs(int(mean + 0.5) - want) <= 1 and
                         abs(round(mean) - want) <= 1,
                         "%s: channel %d mean %.2f vs %d" % (path, ch, mean,
                                                             want))
            gold = A.GOLD_PIXELS.get(n, 0)
            c.expect(named["gold"] == gold and
                     (gold > 0) == ("gold" in img.texts),
                     path + ": gold pixels %d" % named["gold"])
            yellow = A.YELLOW_PIXELS if n in A.YELLOW_TILES and \
                s != A.YELLOW_UNUSED_SET else 0
            c.expect(named["yellow"] == yellow and
                     ("yellow" in img.texts) == (n in A.YELLOW_TILES),
                     path + ": yellow pixels %d" % named["yellow"])
            if n == A.SOLID_BLACK_TILE:
                c.expect(img.texts == ["black"], path + ": solid black")
            elif n in A.BLACK_TILES:
                c.expect(1 <= black <= 232, path + ": black %d" % black)
            else:
                c.expect(black == 0 and "black" not in img.texts,
                         path + ": unexpected black")
        colour_counts.append(len(variants[0].texts))
        for s in range(1, 4):
            c.expect(variants[s].texts == variants[0].texts,
                     "tile %d: colour table differs in set %d" % (n, s))
        distinct = len({tuple(v.pixels) for v in variants})
        c.expect(distinct == (1 if n == A.SOLID_BLACK_TILE else 4),
                 "tile %d: %d distinct variants" % (n, distinct))
        tables[n] = variants[0].texts
    return sizes, colour_counts


def check_sprites(c):
    sizes = Counter()
    bytes_total = 0
    dims = {}
    for n in range(A.SPRITE_COUNT):
        path = tree_path(n)
        text = _read(path)
        bytes_total += len(text)
        _check_sprite_dialect(c, path, text)
        img = xpmio.parse(text)
        dims[n] = (img.width, img.height)
        sizes[dims[n]] += 1
        for t in img.texts:
            c.expect(t == "None" or (len(t) == 7 and t[0] == "#" and
                                     all(ch in "0123456789ABCDEFabcdef"
                                         for ch in t[1:])),
                     path + ": colour " + t)
        used = set(img.pixels)
        transparent = any(img.values[i] is None for i in used)
        black = any(img.values[i] == 0 for i in used)
        c.expect(1 <= img.width <= 49 and 1 <= img.height <= 53, path + ": size")
        if n in A.SINGLE_PIXEL_SPRITES:
            c.expect((img.width, img.height) == (1, 1) and
                     img.values == [A.SINGLE_PIXEL_COLOUR],
                     path + ": single pixel")
        else:
            c.expect(img.width >= 3 and img.height >= 2, path + ": too small")
        if n == A.OPAQUE_BLOCK_SPRITE:
            c.expect(dims[n] == (12, 7), path + ": 12x7")
        c.expect(transparent == (n not in A.SINGLE_PIXEL_SPRITES and
                                 n != A.OPAQUE_BLOCK_SPRITE),
                 path + ": transparency")
        c.expect(black == (n in A.BLACK_SPRITES), path + ": black pixels")
    c.expect(dims[33] == (14, 12), "sprite 33 must be 14x12")
    c.expect(max(w for w, _ in dims.values()) == 49, "some sprite 49 wide")
    c.expect(max(h for _, h in dims.values()) == 53, "some sprite 53 high")
    big = [d for d in dims.values() if d != (1, 1)]
    c.expect(min(w for w, _ in big) == 3, "narrowest sprite 3 wide")
    c.expect(min(h for _, h in big) == 2, "lowest sprite 2 high")
    top = sizes.most_common(2)
    c.expect(top[0] == ((10, 13), 17) and top[1][1] < 17,
             "most frequent size: %s" % (top,))
    for t, (ox, oy, s) in enumerate(A.TREE_TABLE):
        w, h = dims[s]
        c.expect(-ox <= 23 and ox + w - 16 <= 11 and -oy <= 52 and
                 oy + h - 16 <= 6,
                 "tree type %d: sprite %d (%dx%d) reaches too far" % (t, s, w, h))
    return bytes_total


def run_checks():
    c = Checker()
    tile_sizes, colour_counts = check_tiles(c)
    sprite_bytes = check_sprites(c)
    for f in c.failures[:40]:
        print("FAIL:", f)
    print("tiles: %d files, %d bytes, %d..%d colours (mean %.1f)" %
          (len(tile_sizes), sum(tile_sizes), min(colour_counts),
           max(colour_counts), sum(colour_counts) / len(colour_counts)))
    print("trees: %d files, %d bytes" % (A.SPRITE_COUNT, sprite_bytes))
    print("%d failures" % len(c.failures))
    return not c.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="only check the files already written")
    parser.add_argument("--only", choices=("tiles", "trees"),
                        help="regenerate only one kind")
    args = parser.parse_args()
    if not args.check:
        if args.only != "trees":
            generate_tiles()
        if args.only != "tiles":
            generate_sprites()
    return 0 if run_checks() else 1


if __name__ == "__main__":
    sys.exit(main())
