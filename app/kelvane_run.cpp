// The Kelvane run: a rectangle of the map at 16 x 16 pixels a cell.
#include <utility>

#include "app/help_texts.h"
#include "app/run_steps.h"
#include "app/run_warnings.h"
#include "app/size_options.h"
#include "app/umain.h"
#include "base/rtl/sysutils.h"
#include "map/umap.h"
#include "map/usage_texts.h"
#include "widgets/application.h"

namespace umain {
namespace {

// Parameter index converted as an integer. The conversion error quotes only
// the text, so its note says which parameter that was and what it takes.
std::int32_t Coordinate(const widgets::TApplication& app, int index, const char* name) {
  const std::string text = app.ParamStr(index);
  return base::StrToInt(text, CoordinateNote(text, index, name));
}

}  // namespace

void KelvaneRun() {
  widgets::TApplication& app = widgets::Application;
  TSizeOptions size;
  if (!TakeSizeOptions("kelvane", size)) return;
  if (AnswerHelpOrVersion("kelvane", KelvaneHelp)) return;
  if (app.ParamCount() < 7) {
    // Nothing else is read, tested or touched.
    FailWrongNumber("kelvane", umap::kKelvaneUsage);
    return;
  }
  const std::string showTrees = app.ParamStr(1);
  const std::string mapPath = app.ParamStr(2);
  const std::string outputPath = app.ParamStr(3);
  WarnExtraParameters(app.ParamCount() - 7, app.ParamStr(8), "End Y");
  // Swapped parameters (a missing map, and Show Trees naming a file) get a
  // note of their own, which says more, once the map is known to be missing.
  const bool showTreesIsAFile = ShowTreesNamesAFile(showTrees);
  if (!showTreesIsAFile) WarnShowTrees(showTrees);
  WarnPictureSuffix(outputPath);
  const std::int32_t startX = Coordinate(app, 4, "Start X");
  const std::int32_t startY = Coordinate(app, 5, "Start Y");
  std::int32_t endX = Coordinate(app, 6, "End X");
  std::int32_t endY = Coordinate(app, 7, "End Y");
  // A --size too small is refused before anything is touched when the
  // rectangle's size is known without the map.
  if (endX != -1 && endY != -1 && startX <= endX && startY <= endY &&
      TileSizeFor("kelvane", size, std::int64_t{endX} - startX + 1, std::int64_t{endY} - startY + 1,
                  umap::kCellPixels) == 0)
    return;
  // Where the rectangle runs to the map's end, a --size too small is refused
  // once the map's header is known, still before anything is cleared, when
  // the map is a file whose header can be read ahead.
  TMapCheck fitsTheMap;
  if (size.Size > 0 && (endX == -1 || endY == -1))
    fitsTheMap = [&](const base::TJudgedInput& judged) {
      int width = 0, height = 0;
      if (!umap::PeekMapCells(judged, width, height)) return true;
      const std::int64_t lastX = endX == -1 ? width - 2 : endX;
      const std::int64_t lastY = endY == -1 ? height - 2 : endY;
      if (startX > lastX || startY > lastY) return true;  // the drawing refuses the rectangle
      return TileSizeFor("kelvane", size, lastX - startX + 1, lastY - startY + 1,
                         umap::kCellPixels) != 0;
    };
  TCheckedPaths checked =
      CheckMapAndClearOutput(mapPath, outputPath, umap::kKelvaneUsage,
                             {umap::kCellPixels * umap::kCellPixels * 3, size.Given()}, fitsTheMap);
  if (checked.Refused) return;
  if (!checked.MapExists) {
    if (showTreesIsAFile) NoteSwappedParameters(showTrees);
    return;
  }
  if (showTreesIsAFile) WarnShowTrees(showTrees);

  umap::MapData = umap::TMapData::Create();
  umap::TMapData& map = *umap::MapData;
  map.LoadMap(mapPath, std::move(checked.Map));
  // Only -1 stands for "as far as the map goes", and only once the map is
  // loaded; any other value passes to RenderMap unchanged.
  if (endX == -1) endX = map.MapWidth - 2;
  if (endY == -1) endY = map.MapHeight - 2;
  map.InitTreeOffsets();
  map.RenderMap(startX, startY, endX, endY, showTrees);
  if (!map.MapBitmap) return;  // refused: RenderMap has said why
  if (size.Given()) {
    const int tileSize = TileSizeFor("kelvane", size, std::int64_t{endX} - startX + 1,
                                     std::int64_t{endY} - startY + 1, umap::kCellPixels);
    if (tileSize == 0) return;
    map.SaveMapScaled(checked.Output, tileSize);
  } else {
    map.SaveMap(checked.Output);
  }
  app.ExitCode = 0;
  app.Terminate();
}

}  // namespace umain
