#!/usr/bin/env python3
"""Tests of the sample map generator.  Run: python3 -m unittest discover -s tools/mapgen"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "artgen"))

import mapgen  # noqa: E402
from artdata import TREE_TABLE  # noqa: E402

# Tree types whose table entry draws only a single placeholder pixel.
PLACEHOLDER_IMAGES = (40, 255)


def cells(data):
    w, h = data[0], data[4]
    for k in range(w * h):
        p = 8 + 23 * k
        yield k % w, k // w, data[p:p + 23]


class FileLayout(unittest.TestCase):
    def test_sizes_and_fixed_bytes(self):
        for w, h in [(2, 2), (3, 3), (2, 220), (220, 2), (5, 7), (31, 17)]:
            with self.subTest(size=(w, h)):
                data = mapgen.generate(w, h, seed=3)
                self.assertEqual(len(data), 8 + 23 * w * h)
                self.assertEqual(data[:8], bytes([w, 0, 0, 0, h, 0, 0, 0]))
                for _, _, rec in cells(data):
                    self.assertLess(rec[3], 4)
                    for k in range(23):
                        if k not in (0, 3, 5):
                            self.assertEqual(rec[k], 0, "byte %d" % k)

    def test_same_seed_same_bytes_other_seed_other_map(self):
        a = mapgen.generate(60, 40, seed=11)
        self.assertEqual(a, mapgen.generate(60, 40, seed=11))
        self.assertNotEqual(a, mapgen.generate(60, 40, seed=12))

    def test_largest_map(self):
        data = mapgen.generate(220, 220, seed=1)
        self.assertEqual(len(data), 1113208)


class Content(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = mapgen.generate(200, 200, seed=5)
        cls.cells = list(cells(cls.data))

    def test_every_tree_names_a_real_sprite(self):
        used = {rec[5] for _, _, rec in self.cells if rec[5] != 255}
        self.assertTrue(used)
        for t in used:
            self.assertNotIn(TREE_TABLE[t][2], PLACEHOLDER_IMAGES, "tree type %d" % t)
        for t in mapgen.ALL_TREES:
            self.assertNotIn(TREE_TABLE[t][2], PLACEHOLDER_IMAGES, "tree type %d" % t)

    def test_all_four_tile_sets_are_used_for_one_tile(self):
        sets = {}
        for _, _, rec in self.cells:
            sets.setdefault(rec[0], set()).add(rec[3])
        common = max(sets, key=lambda t: sum(1 for _, _, r in self.cells if r[0] == t))
        self.assertEqual(sets[common], {0, 1, 2, 3})

    def test_terrain_mix(self):
        # Each kind of terrain takes a visible share of the sample map.
        groups = mapgen.TILES
        blues = set(groups["deep"] + groups["sea"] + groups["shallow"])
        greens = set(groups["meadow"] + groups["lush"] + groups["forest_floor"])
        rock = set(groups["rock"] + groups["high_rock"])
        beach = set(groups["beach"] + groups["beach_flowers"])
        n = len(self.cells)
        share = lambda s: sum(1 for _, _, r in self.cells if r[0] in s) / n
        for name, tiles, low, high in [("water", blues, 0.15, 0.5),
                                       ("green land", greens, 0.2, 0.7),
                                       ("rock", rock, 0.02, 0.25),
                                       ("beach", beach, 0.005, 0.1)]:
            with self.subTest(name):
                self.assertGreaterEqual(share(tiles), low)
                self.assertLessEqual(share(tiles), high)

    def test_forest_trees_stand_on_land(self):
        water = set(mapgen.TILES["deep"] + mapgen.TILES["sea"] + mapgen.TILES["shallow"] +
                    mapgen.TILES["shore_water"])
        wet_trees = [(x, y) for x, y, r in self.cells if r[5] != 255 and r[0] in water]
        self.assertEqual(wet_trees, [])


class TreeFraction(unittest.TestCase):
    def test_exact_count_on_drawn_cells(self):
        for w, h, f in [(220, 220, 0.3), (40, 30, 0.0), (40, 30, 1.0),
                        (40, 30, 0.05), (3, 3, 0.5), (2, 2, 1.0)]:
            with self.subTest(size=(w, h), fraction=f):
                data = mapgen.generate(w, h, seed=2, fraction=f)
                drawn = [r[5] for x, y, r in cells(data) if x < w - 1 and y < h - 1]
                edge = [r[5] for x, y, r in cells(data) if x == w - 1 or y == h - 1]
                self.assertEqual(sum(t != 255 for t in drawn), round(f * (w - 1) * (h - 1)))
                self.assertTrue(all(t == 255 for t in edge))


class CommandLine(unittest.TestCase):
    def run_tool(self, *args, **options):
        options.setdefault("capture_output", True)
        options.setdefault("text", True)
        return subprocess.run([sys.executable, os.path.join(HERE, "mapgen.py")] + list(args),
                              **options)

    def test_help_shows_the_defaults_a_bare_run_uses(self):
        r = self.run_tool("--help")
        self.assertEqual(r.returncode, 0, r.stderr)
        help_text = " ".join(r.stdout.split())
        for option, default in [("--width WIDTH", "default 200"),
                                ("--height HEIGHT", "default 200"),
                                ("--seed SEED", "default 1"),
                                ("--tree-fraction F", "default: the natural amount"),
                                ("--force", "default: keep it")]:
            with self.subTest(option):
                after = help_text[help_text.rindex(option):]
                self.assertIn(default, after.split(" --")[0])
        # What the help says is what a run without options makes.
        with tempfile.TemporaryDirectory() as d:
            r = self.run_tool("-", cwd=d, text=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, mapgen.generate(200, 200, seed=1))

    def test_refused_options(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "m.map")
            for args in [["--width", "221"], ["--height", "1"], ["--width", "0"],
                         ["--width", "2"], ["--height", "2"],
                         ["--tree-fraction", "1.5"], ["--tree-fraction", "-0.1"]]:
                with self.subTest(args=args):
                    r = self.run_tool(*args, out)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn("mapgen.py: error:", r.stderr)
                    self.assertFalse(os.path.exists(out))

    def test_too_small_to_draw_says_why(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "m.map")
            r = self.run_tool("--width", "2", "--height", "9", out)
            self.assertEqual(r.returncode, 2)
            self.assertIn("--width 2 is too small", r.stderr)
            self.assertIn("3..220", r.stderr)
            self.assertFalse(os.path.exists(out))

    def test_smallest_drawable_map(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "m.map")
            r = self.run_tool("--width", "3", "--height", "3", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read()[:8], bytes([3, 0, 0, 0, 3, 0, 0, 0]))

    def test_writes_the_file(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "m.map")
            r = self.run_tool("--width", "12", "--height", "9", "--seed", "4", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), mapgen.generate(12, 9, seed=4))

    def test_dash_writes_standard_output(self):
        with tempfile.TemporaryDirectory() as d:
            r = self.run_tool("--width", "12", "--height", "9", "--seed", "4", "-", cwd=d,
                              text=False)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout, mapgen.generate(12, 9, seed=4))
            self.assertEqual(os.listdir(d), [], "a file named - was written")
            # ./- is a file of that name.
            r = self.run_tool("--width", "3", "--height", "3", "./-", cwd=d)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(os.listdir(d), ["-"])

    def test_a_terminal_is_refused_as_standard_output(self):
        try:
            master, slave = os.openpty()
        except OSError:
            self.skipTest("no pseudo-terminal to be had")
        try:
            with tempfile.TemporaryDirectory() as d:
                r = self.run_tool("--width", "3", "--height", "3", "-", cwd=d, stdout=slave,
                                  capture_output=False, stderr=subprocess.PIPE)
                self.assertEqual(os.listdir(d), [])
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(r.returncode, 2)
        self.assertIn("standard output is a terminal", r.stderr)

    def test_an_existing_file_is_kept_unless_forced(self):
        wanted = mapgen.generate(12, 9, seed=4)
        args = ["--width", "12", "--height", "9", "--seed", "4"]
        cases = [("file", lambda p: open(p, "wb").write(b"keep me")),
                 ("empty file", lambda p: open(p, "wb").close()),
                 ("dangling link", lambda p: os.symlink("nowhere.map", p))]
        for name, make in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                out = os.path.join(d, "m.map")
                make(out)
                before = os.readlink(out) if os.path.islink(out) else open(out, "rb").read()
                r = self.run_tool(*args, out)
                self.assertEqual(r.returncode, 2)
                self.assertIn("m.map already exists; give --force to replace it", r.stderr)
                self.assertEqual(os.readlink(out) if os.path.islink(out)
                                 else open(out, "rb").read(), before)
                self.assertEqual(os.listdir(d), ["m.map"])
                r = self.run_tool(*args, "--force", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), wanted)

    def test_a_folder_is_refused_plainly(self):
        # With or without --force, and through a link: a folder, not a file
        # that --force would replace.
        with tempfile.TemporaryDirectory() as d:
            os.symlink(d, os.path.join(d, "link"))
            for target in (d, os.path.join(d, "link")):
                for force in ([], ["--force"]):
                    with self.subTest(target=target, force=force):
                        r = self.run_tool("--width", "3", "--height", "3", *force, target)
                        self.assertEqual(r.returncode, 2)
                        self.assertIn("%s is a folder; name a file to write the map to" % target,
                                      r.stderr)
                        self.assertNotIn("--force", r.stderr.splitlines()[-1])
                        self.assertNotIn("Traceback", r.stderr)
            self.assertEqual(os.listdir(d), ["link"])


if __name__ == "__main__":
    unittest.main()
