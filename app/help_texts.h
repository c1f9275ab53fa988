/*
 * Builds each program's --help answer as one string, from blocks both share and the parts that
 * differ. KelvaneHelp and SorbenilHelp join usage, parameters, size options and closing lines in
 * that order. Each block ends its own last line, so the next one starts at column one. KelvaneRun
 * hands KelvaneHelp to AnswerHelpOrVersion as a function pointer, so the text is made only when
 * asked for. The numbers are typed into the text, so a changed limit or default has to be changed
 * here too.
 */
#pragma once

#include <string>

// What --help prints: the usage and one line for each parameter. Every line
// fits 80 columns, the width of a terminal that has not been widened; a
// parameter's text wraps under its own column.
namespace umain {

// The two parameters both programs take, the same words in both.
inline constexpr const char* kMapAndPictureLines =
    "  Input Map File      the map to read; - reads it from standard input, which\n"
    "                      must not be a terminal\n"
    "  Output bitmap file  the picture to write, as BMP, or as PNG for a name\n"
    "                      ending in .png (any case); - and bmp:- write the BMP to\n"
    "                      standard output, png:- the PNG, and that must not be a\n"
    "                      terminal; an old picture there is replaced, any other\n"
    "                      file is left alone and nothing is written; a missing\n"
    "                      folder is not created\n";

// The options, before the parameters, after the lines that say what T
// pixels a cell become.
inline std::string SizeOptionLines(const char* tileSizeLines) {
  // tileSizeLines goes between the heading and --size, so it must end in a newline. The 64 repeats
  // kMaxTileSize and the 1 kMinTileSize, the bounds that TileSizeFor applies.
  return std::string("Options, given before the parameters:\n") + tileSizeLines +
         "  --size N            the largest T from 1 to 64 whose picture fits within\n"
         "                      N x N pixels\n"
         "  --                  ends the options, for a map whose name begins with --\n";
}

// The closing lines, with the program's name. What a failed run leaves is
// said here because it surprises: the old picture is gone.
inline std::string HelpEnd(const std::string& program) {
  // The deletion told of here happens in CheckMapAndClearOutput, and the two must agree. The line
  // that names the program twice has 59 other characters: 75 columns with "sorbenil", while a name
  // of more than ten letters would pass 80.
  return std::string(
             "Once the parameters pass, an old picture at the output path is deleted\n"
             "before the map is read, also when the map is missing (a write-protected one\n"
             "is kept): a run that fails after that leaves no picture there, never a\n"
             "stale one to be taken for its result.\n") +
         program + " --help shows this text, " + program +
         " --version the version. Errors and\n"
         "warnings go to standard error; the exit status is 0 when the picture was\n"
         "written and 1 otherwise.\n"
         "The manual page tells more; on Windows it is " +
         program + ".txt beside the program.\nSee man " + program + "\n";
}

// The ranges follow from KelvaneRun, which turns an End of -1 into the map's width or height less
// 2. A 100 x 80 map thus ends at column 98 and row 78, which makes 99 x 79 cells, or 1584 x 1264
// pixels at 16 a cell.
inline std::string KelvaneHelp() {
  // The first piece is made a std::string because two plain literals cannot be joined with +. The
  // coordinate rules below are also what ShapeOf in run_warnings.cpp sorts a refused text by, so
  // the two change together.
  return std::string(
             "Usage: kelvane <Show Trees (Y or N)> <Input Map File> <Output bitmap file>\n"
             "               <Start X> <Start Y> <End X> <End Y>\n"
             "Draws columns Start X to End X and rows Start Y to End Y of a map at 16 x 16\n"
             "pixels a cell and writes them as a 24-bit BMP or a PNG picture. A W x H map\n"
             "draws at most columns 0 to W-2 and rows 0 to H-2, at least 2 of each.\n"
             "  Show Trees          Y or y draws the trees over the tiles; anything else\n"
             "                      leaves them out\n") +
         kMapAndPictureLines +
         "  Start X             the first column, counted from 0\n"
         "  Start Y             the first row, counted from 0\n"
         "  End X               the last column, inclusive; -1 for the last that can be\n"
         "                      drawn (W-2)\n"
         "  End Y               the last row, inclusive; -1 for the last that can be\n"
         "                      drawn (H-2)\n"
         "The coordinates are whole numbers: optional leading blanks or tabs and sign,\n"
         "then decimal digits (017 is 17), or $ or 0x (hexadecimal), % (binary) or &\n"
         "(octal) and digits of that base, nothing after them: not 1e3, 5.0 or a\n"
         "trailing blank. A decimal value lies within -2147483648 to 2147483647; a\n"
         "prefixed one uses all 32 bits, so $FFFFFFFF is -1.\n" +
         SizeOptionLines(
             "  --tilesize T        T pixels a cell instead of 16, a whole number from 1 to\n"
             "                      64: below 16 a pixel is the exact mean of the area it\n"
             "                      covers, above 16 the nearest pixel, so that pixel art\n"
             "                      stays sharp\n") +
         HelpEnd("kelvane");
}

// Takes no coordinates, so its usage has only the two shared parameters. A 100 x 80 map gives 99 x
// 79 pixels, the same cells that kelvane draws when it starts at 0, 0 and both Ends are -1.
inline std::string SorbenilHelp() {
  return std::string(
             "Usage: sorbenil <Input Map File> <Output bitmap file>\n"
             "Draws a whole map at one pixel a cell, coloured by each cell's tile, and\n"
             "writes it as a 24-bit BMP or a PNG picture. A W x H map gives a picture of\n"
             "(W-1) x (H-1) pixels; pixel (p, q) is the cell that kelvane calls column p,\n"
             "row q.\n") +
         kMapAndPictureLines +
         SizeOptionLines(
             "  --tilesize T        T pixels a cell instead of 1, a whole number from 1 to\n"
             "                      64: each cell becomes a T x T square of its colour\n") +
         HelpEnd("sorbenil");
}

}  // namespace umain
