#pragma once

// What --help prints: the usage and one line for each parameter.
namespace umain {

inline constexpr const char* kKelvaneHelp =
    "Usage: kelvane <Show Trees (Y or N)> <Input Map File> <Output bitmap file> <Start X> <Start "
    "Y> <End X> "
    "<End Y>\n"
    "Draws columns Start X to End X and rows Start Y to End Y of a map at 16 x 16 pixels a cell "
    "and writes\n"
    "them as a 24-bit BMP picture. A W x H map draws at most columns 0 to W-2 and rows 0 to H-2, "
    "at least\n"
    "2 of each.\n"
    "  Show Trees          Y or y draws the trees over the tiles; anything else leaves them out\n"
    "  Input Map File      the map to read; - reads it from standard input\n"
    "  Output bitmap file  the picture to write; - writes it to standard output; an old picture "
    "there is\n"
    "                      replaced, any other file is left alone and nothing is written\n"
    "                      a name ending in .png (any case) gets a PNG picture\n"
    "  Start X             the first column, counted from 0\n"
    "  Start Y             the first row, counted from 0\n"
    "  End X               the last column, inclusive; -1 for the last that can be drawn (W-2)\n"
    "  End Y               the last row, inclusive; -1 for the last that can be drawn (H-2)\n"
    "kelvane --help shows this text, kelvane --version the version. Errors go to standard error; "
    "the exit\n"
    "status is 0 when the picture was written and 1 otherwise.\n";

inline constexpr const char* kSorbenilHelp =
    "Usage: sorbenil <Input Map File> <Output bitmap file>\n"
    "Draws a whole map at one pixel a cell, coloured by each cell's tile, and writes it as a "
    "24-bit BMP\n"
    "picture. A W x H map gives a picture of (W-1) x (H-1) pixels; pixel (p, q) is the cell that "
    "kelvane\n"
    "calls column p, row q.\n"
    "  Input Map File      the map to read; - reads it from standard input\n"
    "  Output bitmap file  the picture to write; - writes it to standard output; an old picture "
    "there is\n"
    "                      replaced, any other file is left alone and nothing is written\n"
    "                      a name ending in .png (any case) gets a PNG picture\n"
    "sorbenil --help shows this text, sorbenil --version the version. Errors go to standard error; "
    "the exit\n"
    "status is 0 when the picture was written and 1 otherwise.\n";

}  // namespace umain
