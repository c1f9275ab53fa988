"""Procedural tree sprites: trees, conifers, bushes, stumps, logs and stones.

Sprites that the tree placement table names are sized from their offsets:
centred on their cell, standing on the cell's bottom row, and never
reaching further than the table allows.  The others get varied sizes.
Every sprite is painted from a few short colour ramps (leaves, bark, stone),
lit from the upper left, on a transparent background.
"""

import colorsys
import math
import random
from collections import Counter

from artdata import (BLACK_SPRITES, CELL, MAX_REACH, OPAQUE_BLOCK_SPRITE,
                     SINGLE_PIXEL_COLOUR, SINGLE_PIXEL_SPRITES, SPRITE_COUNT,
                     TREE_TABLE)

MAX_W, MAX_H = 49, 53
HOLE = "hole"           # a black pixel, left out by the overlay
COMMON_SIZE = (10, 13)  # the most frequent sprite size
COMMON_COUNT = 17
LIGHT = (-0.55, -0.65, 0.52)
_LN = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _LN for c in LIGHT)


# ---------------------------------------------------------------- ramps ---

def ramp(hue, sat, lo, hi, count, hue_shift=0.0, sat_shift=0.0):
    """`count` colours from dark to light; hue and saturation drift with the
    lightness (highlights warmer, shadows cooler when hue_shift < 0)."""
    out = []
    for k in range(count):
        t = k / max(1, count - 1)
        h = (hue + hue_shift * (t - 0.5)) % 1.0
        s = max(0.0, min(1.0, sat + sat_shift * (t - 0.5)))
        l = lo + (hi - lo) * t
        rgb = colorsys.hls_to_rgb(h, l, s)
        out.append(tuple(max(6, int(round(c * 255))) for c in rgb))
    return out


LEAVES = {
    "oak": dict(hue=0.27, sat=0.52, lo=0.10, hi=0.52, hue_shift=-0.09),
    "elm": dict(hue=0.30, sat=0.45, lo=0.09, hi=0.46, hue_shift=-0.08),
    "birch": dict(hue=0.22, sat=0.60, lo=0.14, hi=0.58, hue_shift=-0.06),
    "autumn": dict(hue=0.08, sat=0.70, lo=0.16, hi=0.58, hue_shift=0.06),
    "gold": dict(hue=0.13, sat=0.70, lo=0.16, hi=0.60, hue_shift=-0.03),
    "pine": dict(hue=0.40, sat=0.40, lo=0.07, hi=0.38, hue_shift=-0.10),
    "fir": dict(hue=0.45, sat=0.35, lo=0.08, hi=0.42, hue_shift=-0.12),
    "olive": dict(hue=0.20, sat=0.40, lo=0.10, hi=0.50, hue_shift=-0.04),
}
BARKS = {
    "brown": dict(hue=0.07, sat=0.38, lo=0.12, hi=0.42),
    "grey": dict(hue=0.08, sat=0.12, lo=0.16, hi=0.50),
    "birch": dict(hue=0.10, sat=0.10, lo=0.30, hi=0.86),
    "red": dict(hue=0.04, sat=0.45, lo=0.14, hi=0.44),
}
STONES = {
    "grey": dict(hue=0.10, sat=0.07, lo=0.20, hi=0.72),
    "warm": dict(hue=0.08, sat=0.16, lo=0.20, hi=0.68),
    "cool": dict(hue=0.58, sat=0.08, lo=0.20, hi=0.70),
}


def leaf_ramp(name, count=9):
    return ramp(count=count, **LEAVES[name])


def bark_ramp(name, count=5):
    return ramp(count=count, **BARKS[name])


def stone_ramp(name, count=7):
    return ramp(count=count, **STONES[name])


def pick(ramp_colours, v, lo=-1.0, hi=1.0):
    t = (max(lo, min(hi, v)) - lo) / (hi - lo)
    return ramp_colours[int(round(t * (len(ramp_colours) - 1)))]


# --------------------------------------------------------------- canvas ---

class Sprite:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [None] * (w * h)
        self.tag = [None] * (w * h)

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def get(self, x, y):
        return self.px[y * self.w + x] if self.inside(x, y) else None

    def put(self, x, y, colour, tag=None):
        if self.inside(x, y):
            self.px[y * self.w + x] = colour
            self.tag[y * self.w + x] = tag

    def tag_at(self, x, y):
        return self.tag[y * self.w + x] if self.inside(x, y) else None

    def opaque_neighbours(self, x, y):
        return sum(self.get(x + dx, y + dy) is not None
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    def remove_strays(self):
        """Drops opaque pixels that touch no other opaque pixel."""
        for y in range(self.h):
            for x in range(self.w):
                if self.get(x, y) is not None and \
                        self.opaque_neighbours(x, y) == 0:
                    self.put(x, y, None)


# ------------------------------------------------------------- painters ---

def paint_crown(sp, rng, cx, cy, rx, ry, leaves, tag="crown", ragged=0.3):
    """A leafy crown of overlapping round clumps inside the ellipse
    (cx, cy, rx, ry), shaded per clump and darker at its lower rim."""
    blobs = [(cx, cy + ry * 0.1, 0.8 * min(rx, ry), 0.0)]
    clumps = max(3, min(16, int(rx * ry / 10)))
    for _ in range(clumps):
        a = rng.uniform(0, 2 * math.pi)
        d = math.sqrt(rng.uniform(0.05, 1.0)) * 0.6
        r = rng.uniform(0.32, 0.5) * (rx + ry) / 2
        bx = cx + math.cos(a) * (rx - r * 0.8) * d / 0.6
        by = cy + math.sin(a) * (ry - r * 0.8) * d / 0.6
        blobs.append((bx, by, max(1.5, r), (by - cy) * 0.25 + rng.uniform(0, 1)))
    covered = []
    x0, x1 = max(0, int(cx - rx - 1)), min(sp.w, int(cx + rx + 2))
    y0, y1 = max(0, int(cy - ry - 1)), min(sp.h, int(cy + ry + 2))
    for y in range(y0, y1):
        for x in range(x0, x1):
            px, py = x + 0.5, y + 0.5
            if ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 > 1.0:
                continue
            best = second = None
            for bx, by, r, bias in blobs:
                q = ((px - bx) ** 2 + (py - by) ** 2) / (r * r)
                if q >= 1.0:
                    continue
                z = math.sqrt(1.0 - q)
                height = z * r + bias
                if best is None or height > best[0]:
                    second = best
                    best = (height, (px - bx) / r, (py - by) / r, z, q)
                elif second is None or height > second[0]:
                    second = (height, 0, 0, 0, q)
            if best is None:
                continue
            _, nx, ny, nz, q = best
            if q > 0.75 and rng.random() < ragged:
                continue
            v = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]
            v += 0.35 * (cy - py) / ry + rng.uniform(-0.22, 0.22)
            if second is not None and best[0] - second[0] < 0.8:
                v -= 0.35          # shadow where clumps meet
            covered.append((x, y, v))
    for x, y, v in covered:
        sp.put(x, y, pick(leaves, v, -0.75, 1.05), tag)
    # darker rim underneath the crown
    for x, y, v in covered:
        if sp.tag_at(x, y + 1) != tag and sp.get(x, y) is not None:
            sp.put(x, y, pick(leaves, v - 0.45, -0.75, 1.05), tag)
    return covered


def paint_trunk(sp, rng, x_base, y_base, y_top, width, bark, lean=0.0,
                flare=True, tag="trunk"):
    """A tapering trunk from (x_base, y_base) up to y_top, lit from the
    left, with a root flare."""
    height = max(1, y_base - y_top)
    for y in range(y_top, y_base + 1):
        t = (y_base - y) / height
        w = max(1, int(round(width * (1.0 - 0.35 * t))))
        if flare and y >= y_base - 1:
            w += 2 if y == y_base else 1
        xc = x_base + lean * t
        left = int(round(xc - w / 2))
        for k in range(w):
            u = (k + 0.5) / w
            v = 0.8 - 1.6 * u + rng.uniform(-0.25, 0.25)
            sp.put(left + k, y, pick(bark, v), tag)


def paint_line(sp, x0, y0, x1, y1, colour, tag="branch"):
    steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for k in range(steps + 1):
        t = k / steps
        sp.put(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)),
               colour, tag)


def paint_branches(sp, rng, x, y, length, angle, bark, depth):
    if depth == 0 or length < 2:
        return
    x1 = x + math.cos(angle) * length
    y1 = y - math.sin(angle) * length
    paint_line(sp, x, y, x1, y1, bark[1 if depth > 1 else 2])
    for turn in (-0.5, 0.45):
        paint_branches(sp, rng, x1, y1, length * rng.uniform(0.55, 0.75),
                       angle + turn + rng.uniform(-0.2, 0.2), bark, depth - 1)


def broadleaf(sp, rng, trunk_x, leaves, bark, crown_frac=0.72, hole=False):
    """A round-crowned tree filling the sprite; trunk foot at trunk_x."""
    w, h = sp.w, sp.h
    crown_h = max(4.0, h * crown_frac)
    rx, ry = w / 2 - 0.3, crown_h / 2
    cx, cy = w / 2, ry + 0.2
    tw = max(1, int(round(w / 9)))
    y_top = int(cy)
    lean = (cx - trunk_x) * 0.6
    paint_trunk(sp, rng, trunk_x, h - 1, y_top, tw + 1, bark, lean=lean)
    for side in (-1, 1):
        if w >= 14:
            paint_branches(sp, rng, trunk_x + lean * 0.6, cy + ry * 0.5,
                           ry * 0.5, math.pi / 2 - side * 0.8, bark, 2)
    paint_crown(sp, rng, cx, cy, rx, ry, leaves)
    if hole:
        # a hollow in the old trunk, low down where the crown leaves it bare
        hy = int(cy + ry) + 1
        hx = int(round(trunk_x + lean * (h - 1 - hy) / max(1, h - 1 - y_top)))
        for dy in range(3):
            for dx in (0, 1):
                if sp.tag_at(hx - 1 + dx, hy + dy) == "trunk":
                    sp.put(hx - 1 + dx, hy + dy, HOLE, "hole")


def conifer(sp, rng, trunk_x, leaves, bark, snow=False):
    """A layered conifer; the bottom tier overlaps the trunk's top."""
    w, h = sp.w, sp.h
    trunk_len = max(1, int(h * 0.1))
    bottom = h - 1 - trunk_len
    tiers = max(2, min(7, int(round(bottom / 7))))
    cx = (w / 2 + trunk_x) / 2
    half = w / 2 - 0.5
    paint_trunk(sp, rng, cx, h - 1, bottom - 2, max(2, w // 9), bark,
                flare=w > 8)
    spans = []
    for k in range(tiers):
        ya = bottom * (k / tiers) * 0.82 if k else 0
        yb = bottom * (k + 1) / tiers
        spans.append((ya, yb, half * (0.35 + 0.65 * (k + 1) / tiers)))
    for k in reversed(range(tiers)):
        ya, yb, hw = spans[k]
        for y in range(int(ya), min(h, int(yb) + 1)):
            t = (y + 0.5 - ya) / max(1.0, yb - ya)
            if t < 0:
                continue
            reach = hw * min(1.0, t ** 0.85) + rng.uniform(-0.7, 0.7)
            for x in range(w):
                dx = x + 0.5 - cx
                if abs(dx) > reach:
                    continue
                v = -0.85 * dx / max(1.0, hw) + 0.45 - 0.9 * t * t
                v += rng.uniform(-0.25, 0.25) + 0.3 * (1 - k / tiers)
                sp.put(x, y, pick(leaves, v), "tier%d" % k)
    # shade the top of each tier where the tier above overhangs it
    for y in range(1, h):
        for x in range(w):
            tag, above = sp.tag_at(x, y), sp.tag_at(x, y - 1)
            if tag and tag.startswith("tier") and above and \
                    above.startswith("tier") and above != tag:
                sp.put(x, y, leaves[1], tag)


def bush(sp, rng, leaves, berries=None):
    w, h = sp.w, sp.h
    rx, ry = w / 2 - 0.2, h / 2 + 0.5
    paint_crown(sp, rng, w / 2, h / 2 + 0.2, rx, ry, leaves, ragged=0.25)
    # flat, shaded foot
    for x in range(w):
        if sp.get(x, h - 1) is not None:
            sp.put(x, h - 1, leaves[0], "crown")
    if berries:
        for _ in range(max(1, w * h // 40)):
            x, y = rng.randrange(w), rng.randrange(h - 1)
            if sp.tag_at(x, y) == "crown":
                sp.put(x, y, berries, "berry")


def stone(sp, rng, tones, moss=None):
    w, h = sp.w, sp.h
    cx, cy = w / 2, h / 2
    rx, ry = w / 2, h / 2
    for y in range(h):
        for x in range(w):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            q = dx * dx + dy * dy
            edge = 1.0 + (rng.uniform(-0.12, 0.08) if w > 4 else 0.0)
            if q > edge:
                continue
            z = math.sqrt(max(0.0, 1.0 - q))
            v = dx * LIGHT[0] + dy * LIGHT[1] + z * LIGHT[2]
            v = 1.3 * v - 0.2 + rng.uniform(-0.12, 0.12)
            colour = pick(tones, v, -0.9, 1.0)
            if moss and dy < -0.2 and rng.random() < 0.5:
                colour = pick(moss, v, -0.9, 1.0)
            sp.put(x, y, colour, "stone")
    if w >= 8 and h >= 6:
        # a crack
        x, y = rng.randint(w // 3, 2 * w // 3), 1
        while y < h - 1:
            if sp.get(x, y) is not None:
                sp.put(x, y, tones[1], "crack")
            x += rng.choice((-1, 0, 1))
            y += 1
            if rng.random() < 0.3:
                break
    ensure_corners_clear(sp)


def stump(sp, rng, bark, wood):
    w, h = sp.w, sp.h
    top_h = max(2, h // 3)
    for y in range(top_h // 2, h):
        for x in range(1, w - 1):
            u = (x - 0.5) / (w - 2)
            v = 0.8 - 1.6 * u + rng.uniform(-0.3, 0.3)
            sp.put(x, y, pick(bark, v), "bark")
    for x in (0, w - 1):                       # roots
        sp.put(x, h - 1, bark[1], "bark")
    cx, cy, rx, ry = w / 2, top_h / 2, w / 2 - 1, top_h / 2
    for y in range(top_h + 1):
        for x in range(w):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            q = dx * dx + dy * dy
            if q <= 1.0:
                ring = (math.sqrt(q) * 3.2) % 1.0
                v = 0.6 - 0.9 * (ring < 0.3) - 0.6 * (q > 0.75)
                sp.put(x, y, pick(wood, v), "top")
    ensure_corners_clear(sp)


def log(sp, rng, bark, wood):
    w, h = sp.w, sp.h
    for y in range(h):
        for x in range(w - 2):
            t = (y + 0.5) / h
            v = 0.9 - 1.8 * t + rng.uniform(-0.3, 0.3)
            if (y in (0, h - 1)) and x in (0, w - 3):
                continue
            sp.put(x, y, pick(bark, v), "bark")
    cx, cy, rx, ry = w - 2.5, h / 2, 2.0, h / 2
    for y in range(h):
        for x in range(w - 5, w):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            q = dx * dx + dy * dy
            if q <= 1.0:
                v = 0.7 - 0.8 * ((math.sqrt(q) * 2.5) % 1.0 < 0.3)
                sp.put(x, y, pick(wood, v), "end")
    ensure_corners_clear(sp)


def dead_tree(sp, rng, bark):
    w, h = sp.w, sp.h
    x = w / 2
    paint_trunk(sp, rng, x, h - 1, int(h * 0.3), max(2, w // 8), bark)
    for k in range(3):
        y = h * (0.25 + 0.2 * k)
        for side in (-1, 1):
            if rng.random() < 0.8:
                paint_branches(sp, rng, x, y, min(w, h) * rng.uniform(0.2, 0.33),
                               math.pi / 2 - side * rng.uniform(0.5, 1.0),
                               bark, 3)


def tuft(sp, rng, leaves, flowers=None):
    """Grass blades rising from the bottom row, with a few blossoms."""
    w, h = sp.w, sp.h
    for x in range(w):
        if rng.random() < 0.75:
            top = rng.randint(max(0, h // 3 - 1), h - 2)
            lean = rng.choice((-1, 0, 0, 1))
            for y in range(h - 1, top - 1, -1):
                t = (h - 1 - y) / max(1, h - 1 - top)
                xx = x + int(round(lean * t * 1.5))
                sp.put(xx, y, pick(leaves, -0.8 + 1.6 * t + rng.uniform(-.2, .2)),
                       "blade")
    if flowers:
        for _ in range(max(1, w // 4)):
            x = rng.randrange(w)
            for y in range(h):
                if sp.get(x, y) is not None:
                    sp.put(x, y, flowers, "flower")
                    break
    if all(sp.get(x, 0) is not None for x in range(w)):
        sp.put(0, 0, None)
    ensure_corners_clear(sp)


def stone_wall(sp, rng, tones):
    """Fully opaque: courses of stones with darker joints."""
    w, h = sp.w, sp.h
    for y in range(h):
        course = y // 3
        joint_row = y % 3 == 2
        offset = 2 if course % 2 else 0
        for x in range(w):
            joint = joint_row or (x + offset) % 4 == 3
            if joint:
                colour = tones[1]
            else:
                v = 0.5 - 0.5 * (y % 3) + rng.uniform(-0.3, 0.3)
                colour = pick(tones, v)
            sp.put(x, y, colour, "wall")


def ensure_corners_clear(sp):
    """Keeps at least one transparent pixel: the top-left corner."""
    if all(p is not None for p in sp.px):
        sp.put(0, 0, None)


# -------------------------------------------------------------- planning ---

def table_limits():
    """sprite -> (first offset, widest allowed width, tallest allowed height)."""
    limits = {}
    for ox, oy, s in TREE_TABLE:
        w_max = min(MAX_W, CELL + MAX_REACH["right"] - ox)
        h_max = min(MAX_H, CELL + MAX_REACH["below"] - oy)
        if s in limits:
            first, w0, h0 = limits[s]
            limits[s] = (first, min(w0, w_max), min(h0, h_max))
        else:
            limits[s] = ((ox, oy), w_max, h_max)
    return limits


SPECIAL = {
    # tiny ones, so the smallest sizes occur
    23: ("stone", 3, 3), 24: ("stone", 6, 2), 28: ("tuft", 3, 6),
    36: ("stone", 4, 2),
    # a giant, as wide as sprites get
    29: ("broadleaf", 49, 47),
    33: ("bush", 14, 12),
}
# species of the tall trees the table places, in growth series
SPECIES = {
    26: "oak", 124: "oak", 127: "oak", 121: "fir", 118: "fir", 89: "fir",
    77: "pine", 70: "pine", 133: "pine", 141: "fir", 104: "elm", 92: "oak",
    86: "autumn", 30: "elm", 27: "oak", 63: "gold", 101: "birch", 107: "elm",
    112: "olive", 130: "autumn", 145: "oak", 146: "pine", 147: "birch",
    148: "elm", 149: "fir", 150: "gold", 154: "oak", 158: "birch",
    162: "elm", 197: "olive", 203: "pine", 217: "oak", 73: "autumn",
    166: "birch", 167: "elm", 168: "birch", 169: "olive", 170: "birch",
    241: "oak", 242: "elm", 243: "olive", 244: "oak",
}
CONIFERS = {"pine", "fir"}
SMALL_KINDS = ("bush", "tuft", "stone", "bush", "stump", "bush", "tuft",
               "log", "stone", "bush")


def plan_sprites():
    """sprite -> (kind, width, height, trunk x or None, species, inner size).
    An inner size (w, h) means the object is painted at that size and placed
    at the bottom of the sprite, centred on the trunk x."""
    rng = random.Random(4242)
    limits = table_limits()
    plan = {}
    for n in SINGLE_PIXEL_SPRITES:
        plan[n] = ("pixel", 1, 1, None, None, None)
    plan[OPAQUE_BLOCK_SPRITE] = ("wall", 12, 7, None, None, None)
    for n, (kind, w, h) in SPECIAL.items():
        plan[n] = (kind, w, h, None, "oak", None)
    small_k = 0
    for s in sorted(limits):
        if s in plan:
            continue
        (ox, oy), w_max, h_max = limits[s]
        trunk_x = CELL // 2 - ox
        h = min(h_max, CELL - oy)
        if s in SPECIES:
            species = SPECIES[s]
            w = min(w_max, CELL - 2 * ox + 4)
            if species in CONIFERS:
                w = min(w, max(9, int(h * 0.62)))
            kind = "conifer" if species in CONIFERS else "broadleaf"
            if s in (239, 240):
                kind = "bush"
            plan[s] = (kind, w, h, min(w - 2, max(1, trunk_x)), species, None)
            continue
        # low things near the ground of their cell: bushes and tufts fill the
        # box the offset gives, smaller objects stand at its bottom centre
        h = max(2, min(h_max, CELL - oy - rng.randint(0, 2)))
        w = max(3, min(w_max, CELL - 2 * ox, int(h * 1.6) + 4))
        kind = SMALL_KINDS[small_k % len(SMALL_KINDS)]
        small_k += 1
        inner = None
        if kind == "stump":
            inner = (min(w, rng.randint(8, 12)), min(h, rng.randint(7, 10)))
        elif kind == "log":
            inner = (min(w, rng.randint(10, 16)), min(h, rng.randint(5, 7)))
        elif kind == "stone":
            iw = min(w, rng.randint(8, 16))
            inner = (iw, min(h, max(3, iw * 2 // 3)))
        anchor = min(w - 1, max(0, trunk_x))
        plan[s] = (kind, w, h, anchor, rng.choice(("oak", "elm", "olive",
                                                   "birch")), inner)
    for s in (239, 240):
        kind, w, h, tx, species, inner = plan[s]
        plan[s] = ("bush", w, h, None, species, None)
    free = [n for n in range(SPRITE_COUNT) if n not in plan]
    rng.shuffle(free)
    common = set(free[:COMMON_COUNT])
    for n in free[:COMMON_COUNT]:
        kind = rng.choice(("broadleaf", "conifer", "bush", "broadleaf"))
        species = rng.choice(("pine", "fir") if kind == "conifer" else
                             ("oak", "elm", "birch", "olive", "autumn"))
        plan[n] = (kind, COMMON_SIZE[0], COMMON_SIZE[1], 5, species, None)
    for n in free[COMMON_COUNT:]:
        kind = rng.choice(("broadleaf", "broadleaf", "conifer", "conifer",
                           "bush", "bush", "stone", "stump", "dead", "log",
                           "tuft"))
        if kind == "broadleaf":
            h = rng.randint(18, 53)
            w = min(MAX_W, max(12, int(h * rng.uniform(0.7, 0.95))))
        elif kind == "conifer":
            h = rng.randint(16, 53)
            w = max(7, int(h * rng.uniform(0.42, 0.62)))
        elif kind == "bush":
            w, h = rng.randint(8, 26), rng.randint(6, 15)
        elif kind == "stone":
            w = rng.randint(4, 16)
            h = max(3, int(w * rng.uniform(0.5, 0.8)))
        elif kind == "stump":
            w, h = rng.randint(7, 12), rng.randint(7, 11)
        elif kind == "log":
            w, h = rng.randint(10, 20), rng.randint(5, 7)
        elif kind == "dead":
            h = rng.randint(18, 40)
            w = max(10, int(h * rng.uniform(0.6, 0.9)))
        else:
            w, h = rng.randint(6, 14), rng.randint(4, 8)
        species = rng.choice(("pine", "fir") if kind == "conifer" else
                             ("oak", "elm", "birch", "olive", "autumn", "gold"))
        plan[n] = (kind, w, h, None, species, None)
    for n, (kind, w, h, tx, species, inner) in plan.items():
        if (w, h) == COMMON_SIZE and n not in common:
            # shorter is always allowed
            plan[n] = (kind, w, h - 1, tx, species,
                       inner and (inner[0], min(inner[1], h - 1)))
    sizes = Counter(p[1:3] for p in plan.values())
    assert sizes.most_common(1)[0] == (COMMON_SIZE, COMMON_COUNT)
    assert sizes.most_common(2)[1][1] < COMMON_COUNT
    return plan


_PLAN = None


def make_sprite(n):
    """Returns (colour table with None first, pixel indexes, width, height)."""
    global _PLAN
    if _PLAN is None:
        _PLAN = plan_sprites()
    kind, box_w, box_h, trunk_x, species, inner = _PLAN[n]
    if kind == "pixel":
        return [SINGLE_PIXEL_COLOUR], [0], 1, 1
    rng = random.Random(1000003 * n + 11)
    w, h = inner or (box_w, box_h)
    sp = Sprite(w, h)
    if trunk_x is None:
        trunk_x = w // 2
    bark_name = "birch" if species == "birch" else rng.choice(
        ("brown", "brown", "grey", "red"))
    bark = bark_ramp(bark_name)
    if kind == "broadleaf":
        frac = 0.72 if h > 14 else 0.7
        broadleaf(sp, rng, trunk_x, leaf_ramp(species), bark, frac,
                  hole=n in BLACK_SPRITES)
    elif kind == "conifer":
        conifer(sp, rng, trunk_x, leaf_ramp(species), bark_ramp("brown"))
    elif kind == "bush":
        berries = rng.choice((None, None, (200, 40, 50), (235, 235, 240),
                              (120, 60, 160)))
        bush(sp, rng, leaf_ramp(species, 8), berries)
    elif kind == "stone":
        tones = stone_ramp(rng.choice(tuple(STONES)))
        stone(sp, rng, tones, leaf_ramp("olive", 5) if rng.random() < 0.3
              else None)
    elif kind == "stump":
        stump(sp, rng, bark, ramp(0.09, 0.45, 0.3, 0.7, 4))
    elif kind == "log":
        log(sp, rng, bark, ramp(0.09, 0.45, 0.3, 0.7, 4))
    elif kind == "dead":
        dead_tree(sp, rng, bark_ramp("grey"))
    elif kind == "tuft":
        flowers = rng.choice((None, (240, 230, 90), (235, 235, 245),
                              (210, 80, 120)))
        tuft(sp, rng, leaf_ramp(rng.choice(("oak", "olive", "birch")), 6),
             flowers)
    elif kind == "wall":
        stone_wall(sp, rng, stone_ramp("warm", 6))
    if kind not in ("wall",) and min(w, h) > 3:
        sp.remove_strays()
    if inner:
        box = Sprite(box_w, box_h)
        left = min(box_w - w, max(0, trunk_x - w // 2))
        for y in range(h):
            for x in range(w):
                box.put(left + x, box_h - h + y, sp.get(x, y))
        sp = box
    if kind != "wall":
        ensure_corners_clear(sp)
    return _encode(sp, n)


def _encode(sp, n):
    colours, index, pixels = [None], {None: 0}, []
    opaque = sorted({p for p in sp.px if p is not None and p != HOLE},
                    key=lambda c: (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], c))
    if HOLE in sp.px:
        colours.append(0)
        index[HOLE] = 1
    for c in opaque:
        value = c[0] << 16 | c[1] << 8 | c[2]
        assert value != 0, "only holes may be black"
        index[c] = len(colours)
        colours.append(value)
    pixels = [index[p] for p in sp.px]
    if None not in sp.px:
        # fully opaque: no transparent entry in the table
        colours = colours[1:]
        pixels = [p - 1 for p in pixels]
    if n in BLACK_SPRITES:
        assert HOLE in sp.px, "sprite %d needs its black hollow" % n
    return colours, pixels, sp.w, sp.h
