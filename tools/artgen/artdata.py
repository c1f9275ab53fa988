"""Fixed data shared by the artwork generator and its preview tools.

PALETTE is the minimap palette: entry n is the average colour of tile image n.
TREE_TABLE is the tree placement table (OffsetX, OffsetY, ImageIndex) per
tree type 0..255; sprites must stay within the reach it allows. Both are
read from assets/, where the programs and the form compiler include them.
"""

import os
import re

ASSETS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "assets")


def _read_data(name, pattern, convert):
    """The entries of a C++ initialiser list in assets/, comments left out."""
    with open(os.path.join(ASSETS, name)) as f:
        text = "\n".join(line.split("//")[0] for line in f)
    return [convert(m) for m in re.finditer(pattern, text)]


PALETTE = _read_data("palette.inc", r"0x([0-9A-Fa-f]{6})\s*,",
                     lambda m: int(m.group(1), 16))
assert len(PALETTE) == 256

TREE_TABLE = _read_data("tree_offsets.inc",
                        r"\{\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*\}\s*,",
                        lambda m: tuple(int(v) for v in m.groups()))
assert len(TREE_TABLE) == 256

# Tiles that carry black pixels (besides 245, which is entirely black).
BLACK_TILES = ([24, 50, 53] + list(range(59, 64)) + list(range(128, 132)) +
               list(range(133, 137)) + [142, 143, 155, 157, 165, 198, 199, 214,
                                        222, 231] + list(range(248, 256)))
SOLID_BLACK_TILE = 245
GOLD_PIXELS = {7: 5, 15: 2}
YELLOW_TILES = list(range(250, 256))
YELLOW_PIXELS = 9
# The last tile set lists yellow in these tiles without using it.
YELLOW_UNUSED_SET = 3

SINGLE_PIXEL_SPRITES = [40, 251, 252, 253, 254, 255]
SINGLE_PIXEL_COLOUR = 0x635737
OPAQUE_BLOCK_SPRITE = 250          # 12 x 7, no transparent pixel
BLACK_SPRITES = [197, 217]         # carry pixels the overlay leaves out
SPRITE_COUNT = 259
MAX_REACH = {"left": 23, "right": 11, "above": 52, "below": 6}
CELL = 16
