"""Writing and reading the two XPM dialects of the built-in images.

Tile documents carry a comment header, a "/* pixels */" line and a closing
"};" line; colours are "#" plus 12 upper-case hex digits (each byte doubled)
or one of the names black, yellow, gold.  Sprite documents have no comment
lines, the closing brace follows the last pixel row directly, and colours are
"#" plus 6 hex digits or None.
"""

# Every printable ASCII character except the quote and the backslash, in the
# order keys are handed out.
_PREFERRED = ".+@#$%&*=-;>,')!~{]^/(_:<[}|"
KEYS = _PREFERRED + "".join(
    chr(c) for c in range(33, 127)
    if chr(c) not in _PREFERRED and chr(c) not in '"\\')
SPRITE_TRANSPARENT_KEY = " "

NAMED = {"black": 0x000000, "yellow": 0xFFFF00, "gold": 0xFFD700}


def tile_colour_text(colour):
    """colour: an int 0xRRGGBB or one of the NAMED strings."""
    if isinstance(colour, str):
        return colour
    r, g, b = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
    return "#%02X%02X%02X%02X%02X%02X" % (r, r, g, g, b, b)


def sprite_colour_text(colour):
    """colour: an int 0xRRGGBB or None for transparent."""
    if colour is None:
        return "None"
    return "#%06X" % colour


def tile_document(colours, pixels, width=16, height=16):
    """colours: list of int or name; pixels: width*height indexes."""
    assert len(colours) <= len(KEYS)
    lines = ["/* XPM */", "static char *[] = {",
             "/* columns rows colors chars-per-pixel */",
             '"%d %d %d 1",' % (width, height, len(colours))]
    for i, colour in enumerate(colours):
        lines.append('"%s c %s",' % (KEYS[i], tile_colour_text(colour)))
    lines.append("/* pixels */")
    for y in range(height):
        row = "".join(KEYS[pixels[y * width + x]] for x in range(width))
        lines.append('"%s"%s' % (row, "," if y < height - 1 else ""))
    lines.append("};")
    return "\n".join(lines) + "\n"


def sprite_document(colours, pixels, width, height):
    """colours: list of int or None (transparent); the transparent entry, if
    any, must be first so that it gets the blank key."""
    keys = KEYS
    if colours and colours[0] is None:
        keys = SPRITE_TRANSPARENT_KEY + KEYS
    assert len(colours) <= len(keys)
    lines = ["/* XPM */", "static char *graphic[] = {",
             '"%d %d %d 1",' % (width, height, len(colours))]
    for i, colour in enumerate(colours):
        lines.append('"%s c %s",' % (keys[i], sprite_colour_text(colour)))
    for y in range(height):
        row = "".join(keys[pixels[y * width + x]] for x in range(width))
        lines.append('"%s"%s' % (row, "," if y < height - 1 else "};"))
    return "\n".join(lines) + "\n"


class Image:
    """A parsed document: width, height, colour texts, rgb values (None when
    transparent) and per-pixel colour indexes."""

    def __init__(self, width, height, texts, values, pixels):
        self.width, self.height = width, height
        self.texts, self.values, self.pixels = texts, values, pixels

    def rgb(self, x, y):
        return self.values[self.pixels[y * self.width + x]]


def _colour_value(text):
    low = text.lower()
    if low == "none":
        return None
    if low in NAMED:
        return NAMED[low]
    digits = text[1:]
    if len(digits) == 12:
        return (int(digits[0:2], 16) << 16 | int(digits[4:6], 16) << 8 |
                int(digits[8:10], 16))
    return int(digits, 16)


def parse(document):
    """Reads either dialect as written by the functions above."""
    quoted = []
    for line in document.split("\n"):
        start = line.find('"')
        if start < 0:
            continue
        end = line.rfind('"')
        quoted.append(line[start + 1:end])
    width, height, count, cpp = (int(v) for v in quoted[0].split())
    keys, texts = {}, []
    for i in range(count):
        entry = quoted[1 + i]
        keys[entry[:cpp]] = i
        texts.append(entry[cpp:].split()[1])
    pixels = []
    for row in quoted[1 + count:1 + count + height]:
        pixels.extend(keys[row[x * cpp:(x + 1) * cpp]] for x in range(width))
    return Image(width, height, texts, [_colour_value(t) for t in texts],
                 pixels)
