#!/usr/bin/env python3
"""Writes a natural-looking sample map in the map file format.

    mapgen.py [--width W] [--height H] [--seed S] [--tree-fraction F] [--force] OUTPUT

The map is a stretch of land with a coast: deep sea, shallows and beaches,
lakes and the rivers that drain into them or into the sea, meadows with
scattered bushes and stones, forests of broadleaf trees and conifers, marsh,
dry sand, rocky highlands with a few snowfields and pits.  Every cell takes a
tile whose minimap colour suits its terrain and a random one of the four tile
sets, so that fields of the same terrain do not repeat.

The same options always give the same bytes.  --tree-fraction F puts trees on
exactly round(F x (W-1) x (H-1)) of the drawn cells (the last column and the
last row are never drawn and get no tree); that is meant for benchmarks.

OUTPUT - writes the map to standard output (never to a terminal); ./- names
a file called "-".  A file already at OUTPUT is kept and nothing is written,
unless --force is given: then it is replaced.

File layout: an 8-byte header (byte 0 width, byte 4 height), then one 23-byte
record per cell, row by row from the top: byte 0 tile index, byte 3 tile set,
byte 5 tree type (255 = none), every other byte 0.

Python 3 standard library only.
"""

import argparse
import heapq
import math
import os
import random
import signal
import sys

MAX_SIDE = 220
# A map draws at most (W-1) x (H-1) cells and kelvane draws no fewer than
# 2 x 2, so a smaller map cannot be drawn with both programs.
MIN_SIDE = 3
RECORD = 23
NO_TREE = 255

# ------------------------------------------------------------ tile groups ---
# Tile indexes by terrain, each list running roughly from dark to light, so
# that a smooth noise value can pick a neighbouring shade for neighbouring
# cells.  The comment after each list gives the minimap colours' character.

TILES = {
    "deep": [44, 22],                      # dark steel blue
    "sea": [4, 22, 44],                    # mid blue
    "shallow": [10, 4],                    # light blue
    "shore_water": [12, 23],               # blue-green over sand
    "beach": [59, 60, 61, 62, 63],         # pale sand with pebbles
    "beach_flowers": [248, 249, 250, 251, 252, 253, 254, 255],
    "sand": [104, 94, 27, 78, 79, 95, 80, 28, 81, 82, 83, 29, 30, 101],
    "dry_grass": [93, 74, 75, 73, 68, 76, 67, 26, 16, 17],
    "meadow": [8, 9, 11, 13, 18, 1, 19, 0, 2, 5, 6, 3, 66, 72, 84, 90, 56],
    "lush": [122, 121, 48, 114, 241, 120, 124, 118],
    "forest_floor": [105, 106, 40, 41, 42, 92, 43, 133, 91, 138, 141, 140],
    "conifer_floor": [105, 107, 106, 40, 41, 133, 195, 138, 141],
    "marsh": [194, 193, 192, 115, 119, 208, 236, 235, 196, 200, 126, 127],
    "earth": [155, 154, 153, 152, 131, 130, 129, 107, 135, 136, 128],
    "soil": [58, 88, 89, 87, 183, 191, 167, 148, 149, 160, 161, 187],
    "path": [24, 25, 54, 132, 137, 147, 202, 176, 178],
    "rock": [199, 201, 157, 158, 179, 156, 159, 144, 145, 146, 51, 64, 177,
             206, 171, 65, 47, 49, 166],
    "high_rock": [171, 65, 47, 49, 166, 198],
    "snow": [233, 224, 232, 228, 216, 217, 225, 229, 226, 227, 218, 219],
    "pit": [165, 231, 165, 231, 245],
}

# ------------------------------------------------------------- tree types ---
# Tree types whose table entries name a real sprite, by what they show.

BROADLEAF_TALL = [90, 104, 151, 155, 94, 194, 160, 170, 172, 105, 193, 100,
                  203]
BROADLEAF_MID = [89, 98, 103, 109, 191, 195, 200, 204, 220, 218, 219]
BROADLEAF_SMALL = [88, 97, 102, 216, 217, 70, 71, 72, 73]
AUTUMN = [95, 109, 205, 110, 206]
CONIFERS = [114, 118, 119, 124, 192, 201, 202, 123, 190, 122, 196]
BUSHES = [0, 1, 2, 7, 9, 11, 13, 14, 16, 17, 21, 23, 59, 61, 68, 69, 212]
TUFTS = [4, 5, 15, 18, 24, 210]
STONES = [3, 10, 19, 20, 211, 215, 60]
STUMPS_LOGS = [6, 8, 22, 30, 58, 213, 214]

ALL_TREES = sorted(set(BROADLEAF_TALL + BROADLEAF_MID + BROADLEAF_SMALL +
                       AUTUMN + CONIFERS + BUSHES + TUFTS + STONES +
                       STUMPS_LOGS))

WATER = {"deep", "sea", "shallow", "shore_water", "lake", "river"}


# ----------------------------------------------------------------- noise ---

class ValueNoise:
    """Smooth value noise on a square lattice of the given period (cells),
    turned by a random angle so that the lattice's rows and columns do not
    line up with the map's."""

    def __init__(self, rng, period, width, height):
        self.period = period
        angle = rng.uniform(0, 2 * math.pi)
        self.cos, self.sin = math.cos(angle), math.sin(angle)
        reach = math.hypot(width, height)
        self.shift = reach + rng.random() * period
        self.cols = int(2 * reach / period) + 4
        self.values = [rng.random() for _ in range(self.cols * self.cols)]

    def at(self, x, y):
        p = self.period
        fx = (x * self.cos - y * self.sin + self.shift) / p
        fy = (x * self.sin + y * self.cos + self.shift) / p
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx = tx * tx * (3 - 2 * tx)
        ty = ty * ty * (3 - 2 * ty)
        v, c = self.values, self.cols
        i = iy * c + ix
        top = v[i] + (v[i + 1] - v[i]) * tx
        bottom = v[i + c] + (v[i + c + 1] - v[i + c]) * tx
        return top + (bottom - top) * ty


class Fractal:
    """A sum of octaves of value noise: {period: weight}, in 0..1."""

    def __init__(self, rng, octaves, width, height):
        pad = 2 * max(octaves)
        self.layers = [(ValueNoise(rng, p, width + pad, height + pad), w)
                       for p, w in sorted(octaves.items(), reverse=True)]
        self.total = sum(octaves.values())

    def at(self, x, y):
        return sum(n.at(x, y) * w for n, w in self.layers) / self.total


def field(w, h, fn):
    return [fn(x, y) for y in range(h) for x in range(w)]


def rank(values):
    """Each value's quantile in 0..1 (ties in list order)."""
    order = sorted(range(len(values)), key=values.__getitem__)
    out = [0.0] * len(values)
    scale = 1.0 / max(1, len(values) - 1)
    for r, i in enumerate(order):
        out[i] = r * scale
    return out


# ------------------------------------------------------------ the terrain ---

class World:
    meander = 0.08
    lake_depth = 0.035

    def __init__(self, width, height, seed):
        self.w, self.h = width, height
        self.rng = random.Random(seed)
        self.n = width * height
        self.build_height()
        self.build_moisture()
        self.drain()
        self.classify()

    def neighbours(self, i):
        x, y = i % self.w, i // self.w
        if x > 0:
            yield i - 1
        if x < self.w - 1:
            yield i + 1
        if y > 0:
            yield i - self.w
        if y < self.h - 1:
            yield i + self.w

    def around(self, i, r):
        x0, y0 = i % self.w, i // self.w
        for y in range(max(0, y0 - r), min(self.h, y0 + r + 1)):
            for x in range(max(0, x0 - r), min(self.w, x0 + r + 1)):
                yield y * self.w + x

    # Height: fractal noise, bent by a slope that puts the sea on one or two
    # sides and the highlands on the opposite ones, with the coordinates
    # warped by another noise so that coasts wander.
    def build_height(self):
        w, h, rng = self.w, self.h, self.rng
        base = Fractal(rng, {90: 1.0, 45: 0.55, 22: 0.3, 11: 0.16, 5: 0.08,
                             3: 0.04}, w, h)
        warp_x = Fractal(rng, {40: 1.0, 15: 0.4}, w, h)
        warp_y = Fractal(rng, {40: 1.0, 15: 0.4}, w, h)
        angle = rng.uniform(0, 2 * math.pi)
        dx, dy = math.cos(angle), math.sin(angle)
        span = abs(dx) * w + abs(dy) * h
        pad = 16

        def height(x, y):
            wx = x + pad + 18 * (warp_x.at(x + pad, y + pad) - 0.5)
            wy = y + pad + 18 * (warp_y.at(x + pad, y + pad) - 0.5)
            slope = ((x - w / 2) * dx + (y - h / 2) * dy) / span + 0.5
            edge = min(x, y, w - 1 - x, h - 1 - y) / max(8.0, 0.12 * min(w, h))
            edge = min(1.0, edge)
            v = 0.7 * base.at(wx, wy) + 0.3 * slope
            return v * (0.7 + 0.3 * edge) if slope < 0.5 else v

        self.height = rank(field(w, h, height))

    def build_moisture(self):
        rng = self.rng
        wet = Fractal(rng, {60: 1.0, 25: 0.5, 10: 0.25, 4: 0.1}, self.w, self.h)
        self.moist = rank(field(self.w, self.h, lambda x, y: wet.at(x, y)))
        kind = Fractal(rng, {30: 1.0, 12: 0.4}, self.w, self.h)
        self.species = rank(field(self.w, self.h, lambda x, y: kind.at(x, y)))
        shade = Fractal(rng, {14: 1.0, 6: 0.6, 3: 0.3}, self.w, self.h)
        self.shade = rank(field(self.w, self.h, lambda x, y: shade.at(x, y)))

    # Priority flood from the sea: every land cell learns where its water
    # goes, closed hollows fill up into lakes, and cells that collect the
    # rain of many others become rivers.
    def drain(self):
        n = self.n
        # Water runs over the height plus a fine noise: on a smooth slope it
        # would otherwise run down in dead straight lines.
        bends = Fractal(self.rng, {7: 1.0, 3: 0.4}, self.w, self.h)
        hgt = [self.height[i] + self.meander * (bends.at(i % self.w, i // self.w) - 0.5)
               for i in range(n)]
        self.sea_level = 0.27
        sea = [self.height[i] < self.sea_level for i in range(n)]
        # only sea that reaches the map's edge is sea; inland hollows below
        # sea level become lakes
        reach = [False] * n
        stack = [i for i in range(n) if sea[i] and self.on_edge(i)]
        for i in stack:
            reach[i] = True
        while stack:
            i = stack.pop()
            for j in self.neighbours(i):
                if sea[j] and not reach[j]:
                    reach[j] = True
                    stack.append(j)
        self.sea = reach
        level = [0.0] * n
        down = [-1] * n
        done = [False] * n
        heap = []
        jitter = random.Random(self.rng.random())
        for i in range(n):
            if reach[i] or (self.on_edge(i) and not reach[i]):
                done[i] = True
                level[i] = hgt[i]
                heapq.heappush(heap, (hgt[i], i))
        while heap:
            lv, i = heapq.heappop(heap)
            for j in self.neighbours(i):
                if done[j]:
                    continue
                done[j] = True
                down[j] = i
                level[j] = max(hgt[j], lv + 1e-6)
                # the jitter lets water wander across flats instead of
                # running straight to the spill point
                heapq.heappush(heap, (level[j] + 0.004 * jitter.random(), j))
        self.down = down
        self.lake = [not reach[i] and level[i] - hgt[i] > self.lake_depth
                     for i in range(n)]
        self.grow_lakes(level, hgt)
        rain = [0.6 + self.moist[i] for i in range(n)]
        acc = rain[:]
        for i in sorted(range(n), key=lambda k: -level[k]):
            if down[i] >= 0:
                acc[down[i]] += acc[i]
        threshold = 2.4 * n ** 0.5
        self.river = [False] * n
        self.wide = [False] * n
        for i in range(n):
            if reach[i] or self.lake[i]:
                continue
            if acc[i] > threshold and self.height[i] < 0.9:
                self.river[i] = True
                self.wide[i] = acc[i] > 5 * threshold
        for i in range(n):
            if self.wide[i]:
                d = down[i]
                # widen across the flow: the neighbour that is neither up nor
                # down stream and is lowest
                side = [j for j in self.neighbours(i)
                        if j != d and down[j] != i and not self.sea[j]]
                if side:
                    self.river[min(side, key=hgt.__getitem__)] = True

    def grow_lakes(self, level, hgt):
        # A hollow that is barely deeper than the threshold leaves a lake of
        # one or two cells; round such lakes off to at least a small pond.
        for i in range(self.n):
            if self.lake[i]:
                for j in self.neighbours(i):
                    if not self.sea[j] and level[j] - hgt[j] > 0.4 * self.lake_depth:
                        self.lake[j] = True

    def on_edge(self, i):
        x, y = i % self.w, i // self.w
        return x == 0 or y == 0 or x == self.w - 1 or y == self.h - 1

    def distance_to(self, mask, limit):
        """Steps (4-neighbour) from each cell to the nearest cell of mask,
        capped at limit."""
        dist = [limit] * self.n
        frontier = [i for i in range(self.n) if mask[i]]
        for i in frontier:
            dist[i] = 0
        d = 0
        while frontier and d < limit - 1:
            d += 1
            nxt = []
            for i in frontier:
                for j in self.neighbours(i):
                    if dist[j] > d:
                        dist[j] = d
                        nxt.append(j)
            frontier = nxt
        return dist

    def classify(self):
        n, hgt, moist = self.n, self.height, self.moist
        rng = self.rng
        sea_dist = self.distance_to(self.sea, 12)
        water = [self.sea[i] or self.lake[i] or self.river[i] for i in range(n)]
        fresh = [self.lake[i] or self.river[i] for i in range(n)]
        fresh_dist = self.distance_to(fresh, 8)
        land_dist = self.distance_to([not w for w in water], 12)
        self.terrain = [None] * n
        for i in range(n):
            h, m = hgt[i], moist[i]
            noise = rng.random()
            if self.sea[i]:
                d = land_dist[i]
                if d <= 1 and self.height[i] > self.sea_level - 0.03:
                    t = "shore_water" if noise < 0.5 else "shallow"
                elif d <= 2 + (noise < 0.5):
                    t = "shallow"
                elif d <= 6 + 2 * (noise < 0.5):
                    t = "sea"
                else:
                    t = "deep"
            elif self.lake[i]:
                t = "lake"
            elif self.river[i]:
                t = "river"
            elif h > 0.992:
                t = "snow"
            elif h > 0.89 + 0.03 * self.shade[i]:
                t = "high_rock" if h > 0.94 else "rock"
            elif h > 0.85 and m < 0.55:
                t = "earth"
            elif sea_dist[i] <= 1 + (self.shade[i] > 0.5) + (h < 0.3):
                t = "beach_flowers" if self.shade[i] > 0.82 else "beach"
            elif m > 0.85 and (fresh_dist[i] <= 3 or h < 0.36):
                t = "marsh"
            elif m < 0.06 and h < 0.6:
                t = "sand"
            elif m < 0.2:
                t = "dry_grass"
            elif m > 0.5 and h > 0.33:
                t = "conifer_forest" if h > 0.7 + 0.1 * self.species[i] else "forest"
            elif m > 0.45 and fresh_dist[i] <= 2:
                t = "lush"
            else:
                t = "meadow"
            self.terrain[i] = t
        self.add_pits()
        self.add_paths()

    def add_pits(self):
        # A few dark holes in the highlands, most of them a single cell.
        rng = self.rng
        rocky = [i for i in range(self.n)
                 if self.terrain[i] in ("rock", "high_rock")]
        for _ in range(len(rocky) // 600):
            i = rng.choice(rocky)
            self.terrain[i] = "pit"
            if rng.random() < 0.3:
                j = rng.choice(list(self.neighbours(i)))
                if self.terrain[j] in ("rock", "high_rock"):
                    self.terrain[j] = "pit"

    def add_paths(self):
        # Worn soil where forests meet open land, and in a few glades.
        rng = self.rng
        for i in range(self.n):
            t = self.terrain[i]
            if t in ("forest", "conifer_forest"):
                edge = any(self.terrain[j] in ("meadow", "dry_grass", "lush")
                           for j in self.neighbours(i))
                if edge and rng.random() < 0.18:
                    self.terrain[i] = "soil"
            elif t == "meadow" and self.moist[i] > 0.42 and rng.random() < 0.002:
                for j in self.around(i, 1):
                    if self.terrain[j] == "meadow" and rng.random() < 0.6:
                        self.terrain[j] = "path"


# ------------------------------------------------------------------ tiles ---

def pick(group, shade, rng, spread=0.18):
    """An entry of a dark-to-light list near the shade, with some scatter."""
    v = min(0.999, max(0.0, shade + rng.uniform(-spread, spread)))
    return group[int(v * len(group))]


def tile_for(world, i, rng):
    t = world.terrain[i]
    s = world.shade[i]
    if t == "lake":
        shore = any(not world.lake[j] for j in world.neighbours(i))
        return pick(TILES["shallow"] if shore else TILES["sea"], s, rng)
    if t == "river":
        return pick(TILES["sea"] if world.wide[i] else TILES["shallow"] + [4],
                    s, rng, 0.3)
    if t == "forest":
        return pick(TILES["forest_floor"], s, rng, 0.25)
    if t == "conifer_forest":
        return pick(TILES["conifer_floor"], s, rng, 0.25)
    if t == "rock":
        return pick(TILES["rock"], 0.3 + 0.7 * (world.height[i] - 0.88) / 0.1,
                    rng, 0.25)
    return pick(TILES[t], s, rng, 0.25 if t in ("meadow", "lush") else 0.18)


# ------------------------------------------------------------------ trees ---

def forest_tree(world, i, rng):
    t = world.terrain[i]
    sp = world.species[i]
    if t == "conifer_forest" or (t == "forest" and sp > 0.82):
        return rng.choice(CONIFERS)
    r = rng.random()
    if sp < 0.12 and r < 0.5:
        return rng.choice(AUTUMN)
    if r < 0.55:
        return rng.choice(BROADLEAF_TALL)
    if r < 0.85:
        return rng.choice(BROADLEAF_MID)
    if r < 0.95:
        return rng.choice(BROADLEAF_SMALL)
    return rng.choice(BUSHES)


def natural_tree(world, i, rng, trees):
    """The tree type that cell i gets, or NO_TREE."""
    t = world.terrain[i]
    r = rng.random()
    x, y = i % world.w, i // world.w
    if t in ("forest", "conifer_forest"):
        # No two trees side by side or one above the other: each crown gets
        # some room, while the rows still overlap into a closed canopy.
        w = world.w
        crowded = (x > 0 and trees[i - 1] != NO_TREE) or \
                  (y > 0 and trees[i - w] != NO_TREE)
        edge = sum(world.terrain[j] not in ("forest", "conifer_forest")
                   for j in world.around(i, 1))
        density = 0.72 - 0.08 * edge
        if crowded:
            density *= 0.12
        if r < density:
            return forest_tree(world, i, rng)
        if r < density + 0.04:
            return rng.choice(BUSHES + STUMPS_LOGS)
        return NO_TREE
    if t in ("meadow", "lush"):
        if r < 0.012:
            return rng.choice(BROADLEAF_MID + BROADLEAF_SMALL)
        if r < 0.05:
            return rng.choice(BUSHES)
        if r < 0.075:
            return rng.choice(TUFTS)
        if r < 0.083:
            return rng.choice(STONES)
        return NO_TREE
    if t == "soil":
        if r < 0.25:
            return rng.choice(BUSHES + STUMPS_LOGS)
        return NO_TREE
    if t == "dry_grass":
        if r < 0.05:
            return rng.choice(TUFTS)
        if r < 0.07:
            return rng.choice(BUSHES)
        if r < 0.08:
            return rng.choice(STONES)
        return NO_TREE
    if t == "marsh":
        if r < 0.14:
            return rng.choice(TUFTS)
        if r < 0.17:
            return rng.choice(BUSHES)
        return NO_TREE
    if t in ("rock", "high_rock", "earth"):
        if r < 0.04:
            return rng.choice(STONES)
        if r < 0.05 and t != "high_rock":
            return rng.choice(CONIFERS)
        return NO_TREE
    if t in ("sand", "beach"):
        if r < 0.015:
            return rng.choice(STONES)
        if r < 0.02:
            return rng.choice([6, 30, 214])
        return NO_TREE
    return NO_TREE


def bench_tree(world, i, rng):
    t = world.terrain[i]
    if t in ("forest", "conifer_forest", "meadow", "lush", "soil", "path"):
        return forest_tree(world, i, rng)
    if t in WATER or t in ("marsh", "beach", "beach_flowers", "sand"):
        return rng.choice(TUFTS + STONES)
    return rng.choice(CONIFERS + STONES)


def plant(world, rng, fraction):
    w, h, n = world.w, world.h, world.n
    trees = [NO_TREE] * n
    drawn = [i for i in range(n) if i % w < w - 1 and i // w < h - 1]
    for i in drawn:
        trees[i] = natural_tree(world, i, rng, trees)
    if fraction is None:
        return trees
    target = round(fraction * len(drawn))
    have = [i for i in drawn if trees[i] != NO_TREE]
    if len(have) > target:
        # thin out evenly
        rng.shuffle(have)
        for i in have[target:]:
            trees[i] = NO_TREE
    elif len(have) < target:
        # fill the forests first, then open land, then anything
        order = {"forest": 0, "conifer_forest": 0, "soil": 1, "meadow": 2,
                 "lush": 2, "dry_grass": 3, "earth": 3, "rock": 3, "marsh": 4}
        free = [i for i in drawn if trees[i] == NO_TREE]
        rng.shuffle(free)
        free.sort(key=lambda i: order.get(world.terrain[i], 5))
        for i in free[:target - len(have)]:
            trees[i] = bench_tree(world, i, rng)
    return trees


# ------------------------------------------------------------------ file ---

def generate(width, height, seed, fraction=None):
    """The bytes of a map file."""
    world = World(width, height, seed)
    rng = random.Random(seed * 7919 + 1)
    trees = plant(world, rng, fraction)
    out = bytearray(8 + RECORD * world.n)
    out[0], out[4] = width, height
    for i in range(world.n):
        p = 8 + RECORD * i
        out[p] = tile_for(world, i, rng)
        out[p + 3] = rng.randrange(4)
        out[p + 5] = trees[i]
    return bytes(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("output", help="map file to write; - writes it to standard output")
    # Every option's help ends with its default, so --help alone tells what
    # a bare run makes.
    ap.add_argument("--width", type=int, default=200,
                    help="columns (3..220; default %(default)s)")
    ap.add_argument("--height", type=int, default=200,
                    help="rows (3..220; default %(default)s)")
    ap.add_argument("--seed", type=int, default=1,
                    help="random seed (default %(default)s)")
    ap.add_argument("--tree-fraction", type=float, default=None,
                    metavar="F",
                    help="put trees on exactly this fraction (0..1) of the "
                         "drawn cells (default: the natural amount)")
    ap.add_argument("--force", action="store_true",
                    help="replace a file already at OUTPUT (default: keep it "
                         "and write nothing)")
    args = ap.parse_args(argv)
    for name in ("width", "height"):
        v = getattr(args, name)
        if v < MIN_SIDE:
            ap.error("--%s %d is too small: a map of W x H cells draws at most "
                     "(W-1) x (H-1) of them and kelvane draws no fewer than "
                     "2 x 2, so both sides must be %d..%d"
                     % (name, v, MIN_SIDE, MAX_SIDE))
        if v > MAX_SIDE:
            ap.error("--%s must be %d..%d, not %d" % (name, MIN_SIDE, MAX_SIDE, v))
    if args.tree_fraction is not None and not 0 <= args.tree_fraction <= 1:
        ap.error("--tree-fraction must be 0..1")
    # Refused before the map is made, which takes seconds for a large one.
    to_stdout = args.output == "-"
    if to_stdout and sys.stdout.isatty():
        ap.error("standard output is a terminal; redirect it to a file or a pipe, "
                 "or name an output file")
    # A folder is no file to replace, --force or not: said before the map is
    # made, and plainly, not as a file that --force would replace.
    if not to_stdout and os.path.isdir(args.output):
        ap.error("%s is a folder; name a file to write the map to" % args.output)
    if not to_stdout and not args.force and os.path.lexists(args.output):
        ap.error("%s already exists; give --force to replace it" % args.output)
    data = generate(args.width, args.height, args.seed, args.tree_fraction)
    if to_stdout:
        # A reader that stops early ends the program quietly, as it would
        # any other tool in a pipe.
        if hasattr(signal, "SIGPIPE"):
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        sys.stdout.buffer.write(data)
        sys.stdout.buffer.flush()
        return 0
    try:
        # Without --force the file is created only where nothing is, even if
        # something appeared there while the map was made.
        with open(args.output, "wb" if args.force else "xb") as f:
            f.write(data)
    except FileExistsError:
        ap.error("%s already exists; give --force to replace it" % args.output)
    except OSError as e:
        ap.exit(1, "%s: error: cannot write %s: %s\n" % (ap.prog, args.output, e.strerror))
    return 0


if __name__ == "__main__":
    sys.exit(main())
