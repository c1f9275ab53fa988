/*
 * Reads the size options off the front of the command line and later turns them into pixels a
 * cell. TakeSizeOptions has to run before the parameters are read by position, because it removes
 * what it took and so moves the first real parameter to index 1. TileSizeFor then needs the number
 * of cells, which may be known only after the map is loaded. Refusals go through FailOption, and
 * the caller has to stop on false or 0.
 */
#include "app/size_options.h"

#include <algorithm>
#include <string>

#include "app/run_steps.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace umain {
namespace {

constexpr std::int64_t kMaxSize = 2147483647;

const std::string kTileSizeRange = "a whole number of pixels a cell from " +
                                   std::to_string(kMinTileSize) + " to " +
                                   std::to_string(kMaxTileSize);
const std::string kSizeRange = "a whole number of pixels from 1 to " + std::to_string(kMaxSize);

void FailOption(const char* program, const std::string& text) {
  FailRun("Error: " + text);
  widgets::ShowNote(std::string("Try '") + program + " --help' for more information.");
}

// Decimal digits alone, no sign or blank: a size is never negative, and a
// value in another base would only surprise. -1 for anything else, and for
// a value past max.
std::int64_t WholeNumber(const std::string& text, std::int64_t max) {
  // Twelve digits at most keep the sum below far inside 64 bits; the real limit is max, tested at
  // the end.
  if (text.empty() || text.size() > 12) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= max ? value : -1;
}

}  // namespace

bool TakeSizeOptions(const char* program, TSizeOptions& options) {
  widgets::TApplication& app = widgets::Application;
  int taken = 0;
  while (taken < app.ParamCount()) {
    const std::string parameter = app.ParamStr(taken + 1);
    // --help and --version stay on the command line for AnswerHelpOrVersion. A lone "-" does not
    // begin with "--", so it stays too, as a parameter.
    if (parameter.rfind("--", 0) != 0 || parameter == "--help" || parameter == "--version") break;
    ++taken;
    if (parameter == "--") break;
    std::string name = parameter, value;
    bool hasValue = false;
    if (const std::size_t equals = parameter.find('='); equals != std::string::npos) {
      name = parameter.substr(0, equals);
      value = parameter.substr(equals + 1);
      hasValue = true;
    }
    const bool tileSize = name == "--tilesize";
    if (!tileSize && name != "--size") {
      FailOption(program, "Unknown option " + name +
                              ": the options are --tilesize T (1 to 64) and --size N (1 or "
                              "more), before the parameters; -- ends them");
      return false;
    }
    const std::string& range = tileSize ? kTileSizeRange : kSizeRange;
    if (!hasValue) {
      // taken already counts the option's name, so equality means that nothing follows it.
      if (taken == app.ParamCount()) {
        FailOption(program, name + " takes " + range + ", and none was given");
        return false;
      }
      value = app.ParamStr(++taken);
    }
    const std::int64_t number = WholeNumber(value, tileSize ? kMaxTileSize : kMaxSize);
    // Covers the -1 of WholeNumber as well as a plain 0. An empty value, as in "--size=", is
    // refused here too.
    if (number < 1) {
      FailOption(program, name + " takes " + range + ", not \"" + value + "\"");
      return false;
    }
    if (tileSize)
      options.TileSize = static_cast<int>(number);
    else
      options.Size = number;
  }
  // Tested after the loop, so the order of the two does not matter. The same option given twice is
  // no error: the last value stands.
  if (options.TileSize > 0 && options.Size > 0) {
    FailOption(program,
               "--tilesize and --size cannot both be given: --tilesize sets the pixels a cell, "
               "--size picks them to fit");
    return false;
  }
  // For "--size 500 map out.png" taken is 2, and "map" becomes parameter 1.
  app.RemoveLeadingParams(taken);
  return true;
}

int TileSizeFor(const char* program, const TSizeOptions& options, std::int64_t columns,
                std::int64_t rows, int drawnCell) {
  if (options.TileSize > 0) return options.TileSize;
  if (options.Size <= 0) return drawnCell;
  // The longer side decides, as the picture must fit a square. The 1 keeps the division below from
  // dividing by zero.
  const std::int64_t cells = std::max<std::int64_t>({columns, rows, 1});
  // The division rounds down: 99 x 79 cells with --size 1000 get 10 pixels a cell, a picture of
  // 990 x 790. --size 50 gives 0 and is refused, and --size 10000 gives 101, cut to 64.
  const std::int64_t fits = std::min<std::int64_t>(kMaxTileSize, options.Size / cells);
  if (fits < kMinTileSize) {
    FailOption(program, "--size " + std::to_string(options.Size) + " is too small for " +
                            std::to_string(columns) + " x " + std::to_string(rows) +
                            " cells at 1 pixel a cell: it takes a whole number of pixels from " +
                            std::to_string(cells) + " to " + std::to_string(kMaxSize));
    return 0;
  }
  return static_cast<int>(fits);
}

}  // namespace umain
