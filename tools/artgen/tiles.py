"""Procedural terrain tiles.

Each tile index n gets one base texture whose average colour is palette
colour n.  The texture is built as a per-pixel (material, shade) field from
noise that wraps at 16 pixels, so a field of one tile shows no seams.  Shades
are quantised to a few levels per material, which gives the colour table;
the table is then nudged until the mean of each channel matches the palette.
The four tile sets are the identity, horizontal mirror, vertical mirror and
half turn of the base texture.
"""

import colorsys
import math
import random

from artdata import (BLACK_TILES, GOLD_PIXELS, PALETTE, SOLID_BLACK_TILE,
                     YELLOW_PIXELS, YELLOW_TILES, YELLOW_UNUSED_SET)

N = 16
TAU = 2.0 * math.pi
# Near-yellow used by the flowers of the yellow tiles; in the last set it
# stands in for every yellow pixel, so it must stay close to yellow.
YELLOW_STANDIN = (0xFC, 0xF6, 0x12)
YELLOW_RGB = (0xFF, 0xFF, 0x00)


# ---------------------------------------------------------------- noise ---

def _smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(rng, period):
    """Lattice noise with `period` cells across the tile; wraps at 16."""
    grid = [rng.uniform(-1.0, 1.0) for _ in range(period * period)]
    offx, offy = rng.uniform(0, N), rng.uniform(0, N)
    out = []
    for y in range(N):
        fy = (y + offy) * period / N
        y0 = math.floor(fy)
        sy = _smooth(fy - y0)
        ya, yb = (y0 % period) * period, ((y0 + 1) % period) * period
        for x in range(N):
            fx = (x + offx) * period / N
            x0 = math.floor(fx)
            sx = _smooth(fx - x0)
            xa, xb = x0 % period, (x0 + 1) % period
            top = grid[ya + xa] + (grid[ya + xb] - grid[ya + xa]) * sx
            bot = grid[yb + xa] + (grid[yb + xb] - grid[yb + xa]) * sx
            out.append(top + (bot - top) * sy)
    return out


def normalise(field):
    mean = sum(field) / len(field)
    peak = max(abs(v - mean) for v in field) or 1.0
    return [(v - mean) / peak for v in field]


def fbm(rng, weights):
    total = [0.0] * (N * N)
    for period, weight in weights.items():
        layer = value_noise(rng, period)
        for i in range(N * N):
            total[i] += weight * layer[i]
    return normalise(total)


def white(rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(N * N)]


def mix(*terms):
    """mix((w1, f1), (w2, f2), ...) -> weighted sum of fields."""
    out = [0.0] * (N * N)
    for weight, field in terms:
        for i in range(N * N):
            out[i] += weight * field[i]
    return out


def wrap_delta(a, b):
    d = abs(a - b) % N
    return min(d, N - d)


def voronoi(rng, count):
    """Per pixel: (nearest distance, second distance, cell id) on the torus."""
    points = [(rng.uniform(0, N), rng.uniform(0, N)) for _ in range(count)]
    out = []
    for y in range(N):
        for x in range(N):
            dists = sorted(
                (math.hypot(wrap_delta(x + .5, px), wrap_delta(y + .5, py)), k)
                for k, (px, py) in enumerate(points))
            out.append((dists[0][0], dists[1][0], dists[0][1]))
    return out


def idx(x, y):
    return (y % N) * N + (x % N)


def neighbours(i):
    x, y = i % N, i // N
    return [idx(x + 1, y), idx(x - 1, y), idx(x, y + 1), idx(x, y - 1)]


# -------------------------------------------------------------- colours ---

def rgb_of(colour):
    return ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)


def luminance(rgb):
    r, g, b = rgb
    return 0.299 * r + 0.587 * g + 0.114 * b


def scale_rgb(rgb, k):
    return tuple(min(255.0, c * k) for c in rgb)


def blend(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Material:
    """A colour ramp: `levels` shades spread over v in [-1, 1] around `base`.
    `amp` scales lightness, `hue` and `sat` shift hue and saturation with v."""

    def __init__(self, base, amp=0.5, levels=10, hue=0.0, sat=0.0):
        self.base, self.amp, self.levels = base, amp, levels
        self.hue, self.sat = hue, sat

    def level(self, v):
        v = max(-1.0, min(1.0, v))
        if self.levels == 1:
            return 0
        return int(round((v + 1.0) / 2.0 * (self.levels - 1)))

    def colour(self, level):
        v = 0.0 if self.levels == 1 else level / (self.levels - 1) * 2.0 - 1.0
        h, l, s = colorsys.rgb_to_hls(*(c / 255.0 for c in self.base))
        l2 = l + self.amp * v * min(max(l, 0.08), 1.0 - l)
        h2 = (h + self.hue * v) % 1.0
        s2 = max(0.0, min(1.0, s * (1.0 + self.sat * v)))
        rgb = colorsys.hls_to_rgb(h2, max(0.0, min(1.0, l2)), s2)
        return tuple(int(round(max(0.0, min(1.0, c)) * 255)) for c in rgb)


class Texture:
    """Per-pixel material name and shade, plus named-colour overrides."""

    def __init__(self, transforms=None):
        self.transforms = transforms or MIRRORS
        self.mat = ["main"] * (N * N)
        self.shade = [0.0] * (N * N)
        self.named = {}          # pixel -> "black" | "gold" | "yellow" | "standin"
        self.materials = {}      # name -> Material
        self.order = []          # material order in the colour table

    def add_material(self, name, material):
        self.materials[name] = material
        self.order.append(name)


# ------------------------------------------------------------- category ---

def category(n, rgb):
    r, g, b = rgb
    hi, lo = max(rgb), min(rgb)
    if n in (165, 231) or hi < 40:
        return "pit"
    if rgb == (0xE2, 0xDA, 0x95):
        return "pale_sand"
    if b > max(r, g) + 18:
        return "water"
    if lo > 140 and not r > b + 40:
        return "snow"
    if g > r + 15 and b > r + 10:
        return "marsh"
    if g > r + 2 and g >= b:
        return "grass"
    if b > 0.6 * r and hi - lo < 45:
        return "rock"
    if r > 150 or (r > 140 and hi - lo > 60):
        return "sand"
    return "earth"


# ------------------------------------------------------------- recipes ---

def recipe_grass(rng, base):
    t = Texture()
    shade = mix((0.45, fbm(rng, {2: .15, 4: .6, 8: .5})), (0.32, white(rng)))
    for _ in range(rng.randint(20, 28)):
        x, y = rng.randrange(N), rng.randrange(N)
        length = rng.choice((2, 2, 3))
        bright = rng.choice((0.8, 0.9, -0.8))
        for k in range(length):
            shade[idx(x, y + k)] += bright * (1.0 - 0.25 * k)
    t.shade = shade
    t.add_material("main", Material(base, amp=0.55, levels=16, hue=-0.025,
                                    sat=0.12))
    # patches of drier, yellower grass
    dry = blend(base, scale_rgb((base[0] * 1.25, base[1] * 1.1, base[2]), 1.0),
                0.6)
    t.add_material("dry", Material(dry, amp=0.5, levels=8, hue=-0.02))
    patches = fbm(rng, {4: 1.0, 8: 0.7})
    for i in range(N * N):
        if patches[i] > 0.5:
            t.mat[i] = "dry"
    if rng.random() < 0.3:
        petal = rng.choice(((235, 235, 215), (230, 200, 215), (190, 200, 240),
                            (240, 225, 140)))
        t.add_material("flower", Material(petal, amp=0.2, levels=2))
        for _ in range(rng.randint(2, 4)):
            i = idx(rng.randrange(N), rng.randrange(N))
            t.mat[i], t.shade[i] = "flower", rng.choice((-1.0, 1.0))
    return t


def ripple_lines(rng, bands, wobble):
    """Horizontal wavy lines, `bands` (2 or 4) per tile.  The waviness is
    mirror-symmetric across the tile and the lines repeat every 16 / bands
    rows, so the variants made by mirroring across and shifting down by half
    a tile still line up with each other at the tile edges."""
    m = rng.choice((1, 2))
    phase = rng.uniform(0.0, TAU)
    out = []
    for y in range(N):
        for x in range(N):
            bend = wobble * math.cos(TAU * m * (x + 0.5 - N / 2) / N)
            out.append(math.cos(TAU * bands * (y + 0.5) / N + phase + bend))
    return out


def recipe_water(rng, base):
    t = Texture(ALONG_LINES)
    ripple = mix((0.75, ripple_lines(rng, 2, rng.uniform(0.8, 1.6))),
                 (0.25, ripple_lines(rng, 4, rng.uniform(0.5, 1.0))))
    depth = fbm(rng, {4: 1.0, 8: 0.5})
    noise = white(rng)
    shade = []
    for i in range(N * N):
        c = ripple[i]
        crest = max(0.0, c) ** 3
        shade.append(-0.2 + 0.95 * crest + 0.3 * depth[i] + 0.12 * noise[i] -
                     0.25 * max(0.0, -c))
    t.shade = shade
    t.add_material("main", Material(base, amp=0.6, levels=16, hue=-0.02,
                                    sat=-0.1))
    t.add_material("glint", Material(blend(base, (255, 255, 255), 0.5),
                                     amp=0.25, levels=2))
    for i in sorted(range(N * N), key=lambda p: -shade[p])[:rng.randint(3, 6)]:
        t.mat[i], t.shade[i] = "glint", rng.choice((-1.0, 1.0))
    return t


def recipe_marsh(rng, base):
    t = recipe_water(rng, base)
    t.materials["main"].amp = 0.5
    weeds = fbm(rng, {2: 1.0, 4: 0.6, 8: 0.3})
    noise = white(rng)
    reed = blend(base, (60, 95, 35), 0.45)
    t.add_material("weed", Material(reed, amp=0.55, levels=6, hue=-0.02))
    for i in range(N * N):
        if weeds[i] > 0.35 and t.mat[i] == "main":
            t.mat[i], t.shade[i] = "weed", 0.6 * noise[i] + weeds[i] - 0.6
    for _ in range(rng.randint(3, 6)):
        x, y = rng.randrange(N), rng.randrange(N)
        for k in range(2):
            i = idx(x, y + k)
            t.mat[i], t.shade[i] = "weed", -0.9 + 0.9 * k
    return t


def _stones(rng, t, count, base, size=(1, 2)):
    grey = luminance(base) * 1.15
    colour = blend(base, (grey, grey, grey * 0.95), 0.6)
    t.add_material("stone", Material(colour, amp=0.45, levels=4, sat=-0.2))
    for _ in range(count):
        x, y = rng.randrange(N), rng.randrange(N)
        w, h = rng.randint(*size), rng.randint(*size)
        for dy in range(h):
            for dx in range(w):
                i = idx(x + dx, y + dy)
                t.mat[i] = "stone"
                t.shade[i] = 0.9 - 0.8 * (dx + dy) / max(1, w + h - 2)
        # a little shadow under the stone
        for dx in range(w):
            i = idx(x + dx, y + h)
            if t.mat[i] == "main":
                t.shade[i] -= 0.6


def recipe_sand(rng, base):
    t = Texture(ALONG_LINES)
    t.shade = mix((0.3, fbm(rng, {4: 1.0, 8: 0.6})), (0.35, white(rng)),
                  (0.3, ripple_lines(rng, 4, 1.0)))
    t.add_material("main", Material(base, amp=0.45, levels=14, hue=-0.01,
                                    sat=0.1))
    _stones(rng, t, rng.randint(1, 4), base)
    return t


def recipe_earth(rng, base):
    t = Texture()
    shade = mix((0.6, fbm(rng, {2: .6, 4: 1.0, 8: .5})), (0.3, white(rng)))
    cells = voronoi(rng, rng.randint(4, 7))
    for i, (d1, d2, _) in enumerate(cells):
        if d2 - d1 < 0.7 and rng.random() < 0.7:
            shade[i] -= 0.7
    t.shade = shade
    t.add_material("main", Material(base, amp=0.55, levels=14, hue=0.01,
                                    sat=0.1))
    # darker, damper soil in patches
    t.add_material("humus", Material(scale_rgb(base, 0.8), amp=0.5, levels=6,
                                     hue=0.01, sat=0.1))
    patches = fbm(rng, {2: 0.5, 4: 1.0})
    for i in range(N * N):
        if patches[i] > 0.5:
            t.mat[i] = "humus"
    _stones(rng, t, rng.randint(2, 4), base, size=(1, 2))
    return t


def recipe_rock(rng, base):
    t = Texture()
    cells = voronoi(rng, rng.randint(4, 7))
    tone = [rng.uniform(-0.4, 0.4) for _ in range(8)]
    noise = white(rng)
    grain = fbm(rng, {8: 1.0, 4: 0.5})
    t.add_material("main", Material(base, amp=0.6, levels=12, sat=0.1))
    t.add_material("warm", Material(blend(base, (base[0] * 1.1, base[1],
                                                 base[2] * 0.85), 0.7),
                                    amp=0.6, levels=8, sat=0.1))
    t.add_material("crack", Material(scale_rgb(base, 0.55), amp=0.4,
                                     levels=3))
    warm_cells = {k for k in range(8) if rng.random() < 0.35}
    for i, (d1, d2, cell) in enumerate(cells):
        if d2 - d1 < 0.85:
            t.mat[i], t.shade[i] = "crack", noise[i]
        else:
            if cell in warm_cells:
                t.mat[i] = "warm"
            t.shade[i] = (tone[cell] + 0.35 * min(1.0, (d2 - d1) / 4.0) +
                          0.15 * noise[i] + 0.25 * grain[i])
    # light catches the pixel just above and left of a crack
    for i in range(N * N):
        if t.mat[i] in ("main", "warm"):
            x, y = i % N, i // N
            if t.mat[idx(x, y + 1)] == "crack" or t.mat[idx(x + 1, y)] == "crack":
                t.shade[i] += 0.35
    return t


def recipe_snow(rng, base):
    t = Texture(ALONG_LINES)
    t.shade = mix((0.55, fbm(rng, {2: .8, 4: 1.0, 8: .3})), (0.2, white(rng)),
                  (0.2, ripple_lines(rng, 2, 1.2)))
    t.add_material("main", Material(base, amp=0.55, levels=14, hue=-0.03,
                                    sat=0.3))
    t.add_material("sparkle", Material(blend(base, (255, 255, 255), 0.7),
                                       amp=0.2, levels=2))
    for _ in range(rng.randint(3, 6)):
        i = idx(rng.randrange(N), rng.randrange(N))
        t.mat[i], t.shade[i] = "sparkle", rng.choice((-1.0, 1.0))
    return t


def recipe_pit(rng, base):
    """Mostly black ground with dim rubble showing through."""
    t = Texture()
    t.shade = mix((0.6, fbm(rng, {2: 1.0, 4: .7, 8: .4})), (0.3, white(rng)))
    rim = blend(base, (50, 40, 20), 0.2)
    t.add_material("main", Material(scale_rgb(rim, 2.6), amp=0.6, levels=9))
    return t


def recipe_pale_sand(rng, base):
    t = Texture(ALONG_LINES)
    t.shade = mix((0.3, fbm(rng, {4: 1.0, 8: 0.6})), (0.35, white(rng)),
                  (0.3, ripple_lines(rng, 4, 1.0)))
    t.add_material("main", Material(base, amp=0.45, levels=14, hue=-0.01,
                                    sat=0.1))
    return t


RECIPES = {"grass": recipe_grass, "water": recipe_water, "marsh": recipe_marsh,
           "sand": recipe_sand, "earth": recipe_earth, "rock": recipe_rock,
           "snow": recipe_snow, "pit": recipe_pit,
           "pale_sand": recipe_pale_sand}


# ------------------------------------------------------- named features ---

def place_holes(rng, t, count):
    """Turns `count` pixels black, in a few clumps seeded at the darkest
    pixels, and shades their rims."""
    if count <= 0:
        return
    holes = set()
    clumps = max(1, min(count, rng.randint(1, 3) + count // 40))
    candidates = sorted((i for i in range(N * N) if i not in t.named),
                        key=lambda i: t.shade[i] + rng.uniform(0, 0.3))
    seeds = []
    for i in candidates:
        x, y = i % N, i // N
        if all(wrap_delta(x, s % N) + wrap_delta(y, s // N) > 4 for s in seeds):
            seeds.append(i)
        if len(seeds) == clumps:
            break
    frontier = list(seeds)
    holes.update(seeds)
    while len(holes) < count:
        grow = [j for i in frontier for j in neighbours(i)
                if j not in holes and j not in t.named]
        if not grow:
            grow = [i for i in range(N * N)
                    if i not in holes and i not in t.named]
        grow.sort(key=lambda j: t.shade[j] + rng.uniform(0, 0.5))
        j = grow[0]
        holes.add(j)
        frontier.append(j)
    for i in holes:
        t.named[i] = "black"
    for i in holes:
        for j in neighbours(i):
            if j not in t.named:
                t.shade[j] -= 0.5


def place_gold(rng, t, count):
    """A small nugget: gold pixels in a clump with a bright flake apart."""
    x, y = rng.randrange(N), rng.randrange(N)
    spots = [idx(x, y), idx(x + 1, y), idx(x, y + 1), idx(x + 1, y + 1)]
    spots = spots[:min(count, 3)]
    while len(spots) < count:
        i = idx(rng.randrange(N), rng.randrange(N))
        if i not in spots:
            spots.append(i)
    for i in spots:
        t.named[i] = "gold"
        for j in neighbours(i):
            if j not in spots and j not in t.named:
                t.shade[j] -= 0.6


def place_yellow_flowers(rng, t):
    """Three small flowers: a stand-in centre with yellow petals."""
    t.add_material("leaf", Material((70, 110, 40), amp=0.4, levels=2))
    placed = []
    while len(placed) < 3:
        x, y = rng.randrange(N), rng.randrange(N)
        if all(wrap_delta(x, px) + wrap_delta(y, py) > 5 for px, py in placed):
            placed.append((x, y))
    for x, y in placed:
        petals = [idx(x - 1, y), idx(x + 1, y), idx(x, y - 1)]
        t.named[idx(x, y)] = "standin"
        for i in petals:
            t.named[i] = "yellow"
        i = idx(x, y + 1)
        t.mat[i], t.shade[i] = "leaf", -1.0
        t.mat[idx(x + 1, y + 1)], t.shade[idx(x + 1, y + 1)] = "leaf", 1.0
    assert YELLOW_PIXELS == 9


def place_dark_stones(rng, t, count):
    """Small grey pebbles on pale ground, each casting a black shadow pixel
    at its lower right."""
    t.add_material("pebble", Material((120, 112, 100), amp=0.6, levels=4))
    done = 0
    while done < count:
        x, y = rng.randrange(N), rng.randrange(N)
        body = [idx(x - 1, y - 1), idx(x, y - 1), idx(x - 1, y)]
        shadow = idx(x, y)
        if any(c in t.named for c in body + [shadow]):
            continue
        t.named[shadow] = "black"
        done += 1
        for k, c in enumerate(body):
            t.mat[c], t.shade[c] = "pebble", (1.0, -0.2, -0.4)[k]


# ---------------------------------------------------------- mean fitting ---

def fit_means(colours, counts, movable, target):
    """Shifts the movable colours until sum(count * colour) of every channel
    is within 40 of target (a mean within 0.16 of the palette)."""
    for ch in range(3):
        for _ in range(400):
            total = sum(c[ch] * n for c, n in zip(colours, counts))
            diff = target[ch] - total
            if abs(diff) <= 40:
                break
            up = diff > 0
            free = [i for i in range(len(colours)) if movable[i] and counts[i]
                    and (colours[i][ch] < 255 if up else colours[i][ch] > 0)]
            weight = sum(counts[i] for i in free)
            if not free:
                raise RuntimeError("cannot fit colour mean")
            step = int(diff / weight)
            if step:
                for i in free:
                    colours[i][ch] = max(0, min(255, colours[i][ch] + step))
                    if colours[i] == [0, 0, 0]:
                        colours[i][ch] = 1   # black is only ever the name
                continue
            # finer: move single colours by one
            sign = 1 if up else -1
            for i in sorted(free, key=lambda i: -counts[i]):
                if counts[i] <= abs(diff):
                    colours[i][ch] += sign
                    if colours[i] == [0, 0, 0]:
                        colours[i][ch] = 1
                        continue
                    diff -= sign * counts[i]
                    if abs(diff) <= 40:
                        break
            else:
                break
    return colours


# ---------------------------------------------------------------- tiles ---

def flip_h(p):
    return [p[idx(N - 1 - (i % N), i // N)] for i in range(N * N)]


def flip_v(p):
    return [p[idx(i % N, N - 1 - i // N)] for i in range(N * N)]


def half_down(p):
    return [p[idx(i % N, i // N - N // 2)] for i in range(N * N)]


def identity(p):
    return list(p)


# The four tile sets of a texture: mirrors, or for textures made of
# horizontal lines (water, sand, snow) a mirror and a half-tile shift, which
# keep the lines running on across neighbouring cells of different sets.
MIRRORS = (identity, flip_h, flip_v, lambda p: flip_h(flip_v(p)))
ALONG_LINES = (identity, flip_h, half_down, lambda p: flip_h(half_down(p)))


def black_count(n, rgb, rng):
    if n in (165, 231):
        return rng.randint(150, 180)
    if rgb == (0xE2, 0xDA, 0x95):
        return rng.randint(1, 3)
    lum = luminance(rgb)
    if lum < 45:
        return rng.randint(14, 26)
    return rng.randint(3, 12)


def make_tile(n):
    """Returns (colour table, [pixels of set 0..3]) for tile n."""
    if n == SOLID_BLACK_TILE:
        return ["black"], [[0] * (N * N) for _ in range(4)]
    rng = random.Random(7919 * n + 17)
    base_rgb = rgb_of(PALETTE[n])
    kind = category(n, base_rgb)
    t = RECIPES[kind](rng, base_rgb)
    if n in YELLOW_TILES:
        place_yellow_flowers(rng, t)
    if n in GOLD_PIXELS:
        place_gold(rng, t, GOLD_PIXELS[n])
    if n in BLACK_TILES:
        count = black_count(n, base_rgb, rng)
        if kind == "pale_sand":
            place_dark_stones(rng, t, count)
        else:
            place_holes(rng, t, count)

    # pixel keys -> colour table
    keys = []
    for i in range(N * N):
        if i in t.named:
            keys.append(("~" + t.named[i], 0))
        else:
            m = t.mat[i]
            keys.append((m, t.materials[m].level(t.shade[i])))
    if n in YELLOW_TILES:
        keys_used = set(keys)
        assert ("~yellow", 0) in keys_used
    distinct = sorted(set(keys), key=lambda k: _key_order(t, k))
    colours, movable = [], []
    for mat, level in distinct:
        if mat.startswith("~"):
            name = mat[1:]
            colours.append(list(YELLOW_STANDIN) if name == "standin" else name)
            movable.append(False)
        else:
            colours.append(list(t.materials[mat].colour(level)))
            movable.append(True)
    index = {k: i for i, k in enumerate(distinct)}
    pixels = [index[k] for k in keys]
    counts = [pixels.count(i) for i in range(len(colours))]

    target = [c * N * N for c in base_rgb]
    if n in YELLOW_TILES:
        # sets 0..2 show yellow, the last set the stand-in: aim between them
        for ch in range(3):
            target[ch] -= YELLOW_PIXELS * (YELLOW_STANDIN[ch] -
                                           YELLOW_RGB[ch]) / 2.0
    numeric = [c if isinstance(c, list) else [0, 0, 0] for c in colours]
    fixed_rgb = {"black": (0, 0, 0), "yellow": YELLOW_RGB, "gold": (255, 215, 0)}
    for i, c in enumerate(colours):
        if isinstance(c, str):
            numeric[i] = list(fixed_rgb[c])
    fit_means(numeric, counts, movable, target)

    # merge colours that ended up equal
    table, remap = [], {}
    for i, c in enumerate(colours):
        entry = c if isinstance(c, str) else tuple(numeric[i])
        if entry in table:
            remap[i] = table.index(entry)
        else:
            remap[i] = len(table)
            table.append(entry)
    pixels = [remap[p] for p in pixels]

    base = _break_symmetry(rng, pixels, t.transforms)
    sets = [f(base) for f in t.transforms]
    if n in YELLOW_TILES:
        yellow = table.index("yellow")
        standin = table.index(YELLOW_STANDIN)
        sets[YELLOW_UNUSED_SET] = [standin if p == yellow else p
                                   for p in sets[YELLOW_UNUSED_SET]]
    out_table = [c if isinstance(c, str) else
                 (c[0] << 16 | c[1] << 8 | c[2]) for c in table]
    return out_table, sets


def _key_order(t, key):
    mat, level = key
    if mat.startswith("~"):
        return (len(t.order) + 1, mat, 0)
    return (t.order.index(mat), "", level)


def _break_symmetry(rng, pixels, transforms):
    """Swaps neighbouring pixels until no two of the four variants agree."""
    p = list(pixels)
    while True:
        variants = [f(p) for f in transforms]
        if all(variants[a] != variants[b]
               for a in range(4) for b in range(a + 1, 4)):
            return p
        i = rng.randrange(N * N)
        j = idx(i % N + 1, i // N)
        p[i], p[j] = p[j], p[i]
