#include "app/run_steps.h"

#include "app/run_warnings.h"

#include "base/errors/errors.h"
#include "base/files/input_file.h"
#include "base/memory/huge_pages.h"
#include "base/memory/page_pool.h"
#include "base/output/output_path.h"
#include "base/process/standard_input.h"
#include "base/process/standard_streams.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace umain {
namespace {

// Raises an error when the output path reaches the map file, so that clearing
// the output path can never destroy the map before it is read. Decided on
// what the two judgings hold, never on the paths looked up again.
void RefuseOutputOverMap(const base::TJudgedInput& map, const base::TOutputTarget& output) {
  const std::string& mapPath = map.Path();
  const std::string& outputPath = output.Path();
  if (base::IsStandardStream(mapPath) || base::IsStandardOutput(outputPath)) return;
  if (output.IsFileOf(map))
    throw base::EOutputIsMapError("Output file \"" + outputPath + "\" is the map file \"" +
                                  mapPath +
                                  "\"; the map file is left as it is and no picture is written");
}

// The run's memory, as TPictureWeight says.
void PrepareMemoryFor(const base::TJudgedInput& map, const TPictureWeight& picture) {
  int width = 0, height = 0;
  if (picture.Scaled || !umap::PeekMapCells(map, width, height)) {
    base::UseHugePages();
    return;
  }
  // The grid is touched a whole column at a time; the picture, or its bands,
  // at most once a byte. A fresh ordinary page costs about a hundredth of
  // zeroing a huge page, so a run that touches more than a quarter of one
  // huge page's bytes is better off on huge pages.
  constexpr std::int64_t kGridColumnBytes = sizeof(umap::TMapTile) * (umap::kMaxRows + 1);
  const std::int64_t touched =
      std::int64_t{width} * kGridColumnBytes + std::int64_t{width} * height * picture.BytesPerCell;
  if (touched >= static_cast<std::int64_t>(base::HugePageSize() / 4)) base::UseHugePages();
}

}  // namespace

void FailRun(const std::string& text) {
  widgets::MessageDlg(text, widgets::mtError, widgets::Buttons(widgets::mbOK));
  widgets::Application.Terminate();
}

std::string WrongNumberText(const char* usage) {
  // "paramiters" as it has always been spelt: scripts match this text.
  return std::string("Error: Wrong number of paramiters specified. ") + usage;
}

void FailWrongNumber(const char* program, const char* usage) {
  FailRun(WrongNumberText(usage));
  widgets::ShowNote(std::string("Try '") + program + " --help' for more information.");
}

bool AnswerHelpOrVersion(const char* program, std::string (*help)()) {
  widgets::TApplication& app = widgets::Application;
  if (app.ParamCount() != 1) return false;
  const std::string option = app.ParamStr(1);
  std::string answer;
  if (option == "--help" || option == "-h") {
    answer = help();
  } else if (option == "--version") {
    answer = std::string(program) + " " + KELVANE_VERSION + "\n";
  } else {
    return false;
  }
  if (!base::WriteStandardText(base::TStandardStream::Output, answer)) return false;
  app.ExitCode = 0;
  app.Terminate();
  return true;
}

TCheckedPaths CheckMapAndClearOutput(const std::string& mapPath, const std::string& outputPath,
                                     const char* usage, const TPictureWeight& picture,
                                     const TMapCheck& fitsTheRun) {
  TCheckedPaths checked;
  // The map is judged here, before anything is cleared: a link that another
  // user planted in a shared folder, another user's FIFO, a planted hard
  // link, a terminal or a device is refused as a map that cannot be used.
  checked.Map = base::JudgeInput(mapPath, umap::MapName(mapPath));
  const base::TInputKind map = checked.Map.Kind();
  const bool mapExists = map == base::TInputKind::Readable;
  checked.MapExists = mapExists;
  checked.Output = base::TOutputTarget::Inspect(outputPath);
  if (!mapExists) {
    FailRun("Error: Map file " + mapPath + " does not exist. " + usage);
    // The message says "does not exist" of a folder too; the note says what
    // is there.
    if (map == base::TInputKind::Folder)
      widgets::ShowNote(umap::MapNameCapitalised(mapPath) + " is a folder, not a file");
  } else {
    RefuseOutputOverMap(checked.Map, checked.Output);
    // Both refusals come before anything is cleared: a run that cannot read
    // its map, or has nowhere to put its picture, costs no file.
    base::RefuseTerminalInput(mapPath);
    base::RefuseTerminalOutput(outputPath);
    // Before the old picture is removed: the same choice made after removing
    // a large one made the large runs 4 to 6 % slower (paired runs).
    PrepareMemoryFor(checked.Map, picture);
    if (fitsTheRun && !fitsTheRun(checked.Map)) {
      checked.Refused = true;
      return checked;
    }
  }
  // Deliberately before the map is read, and also when the map is missing:
  // a failed run must leave no stale picture that a caller could take for
  // its result.
  if (base::ClearOutputPath(checked.Output)) RecordOldPictureRemoved(outputPath);
  return checked;
}

}  // namespace umain
