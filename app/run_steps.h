#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/files/input_file.h"
#include "base/output/output_target.h"

// The steps both runs share.
namespace umain {

// A foreseen failure: the modal error dialog with text, then the
// termination request. The run decides itself whether it goes on.
void FailRun(const std::string& text);

// "Error: Wrong number of paramiters specified. " and the usage line.
std::string WrongNumberText(const char* usage);

// The wrong-number message as a foreseen failure, then the note that points
// to the help: "Try '<program> --help' for more information."
void FailWrongNumber(const char* program, const char* usage);

// When the only parameter asks for help (--help, -h) or the version
// (--version): prints the answer to standard output, marks the run as done
// and requests termination. True when it did. help makes the help text, only
// when it is asked for.
bool AnswerHelpOrVersion(const char* program, std::string (*help)());

// What the checks before the map is read found, held for the steps after:
// the map as judged, to be read without looking its path up again, and the
// output as judged and cleared, to be written in the folder it holds.
struct TCheckedPaths {
  bool MapExists = false;
  // The run's own check of the map refused it before anything was cleared
  // (its message shown, termination requested).
  bool Refused = false;
  base::TJudgedInput Map;
  base::TOutputTarget Output;
};

// The steps between reading the parameters and reading the map: tests that
// the map exists (showing the map-missing message if not), makes sure the
// output cannot destroy the map or reach a terminal, and clears the output
// path of an old picture. Each path is walked once, here.
//
// fitsTheRun, when given, weighs the map that exists before the output is
// cleared, as a run's options may ask: false stops the run there (its
// message shown and termination requested), with nothing cleared. Before
// that, the map that exists chooses the run's memory with picture.
using TMapCheck = std::function<bool(const base::TJudgedInput& map)>;

// What a run's picture holds for each cell of its map, and whether it is
// scaled (by --size or --tilesize), which counts as large. A run whose map
// and picture fill more memory than faulting it in page by page costs
// against zeroing a huge page, or whose map cannot be weighed ahead (a
// pipe, a FIFO), takes its memory in huge pages (base::UseHugePages); a
// small map's run stays on ordinary pages.
struct TPictureWeight {
  std::int64_t BytesPerCell = 0;
  bool Scaled = false;
};

TCheckedPaths CheckMapAndClearOutput(const std::string& mapPath, const std::string& outputPath,
                                     const char* usage, const TPictureWeight& picture,
                                     const TMapCheck& fitsTheRun = {});

}  // namespace umain
