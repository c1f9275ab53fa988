// The Sorbenil run: the whole map at one pixel a cell.
#include <utility>

#include "app/help_texts.h"
#include "app/run_steps.h"
#include "app/run_warnings.h"
#include "app/size_options.h"
#include "app/umain.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "map/usage_texts.h"
#include "widgets/application.h"

namespace umain {

void SorbenilRun() {
  widgets::TApplication& app = widgets::Application;
  TSizeOptions size;
  if (!TakeSizeOptions("sorbenil", size)) return;
  if (AnswerHelpOrVersion("sorbenil", SorbenilHelp)) return;
  bool failed = false;
  if (app.ParamCount() < 2) {
    // Deliberately not the end of the run: it goes on to the map check with
    // whatever parameters there are, so a missing map is named as well (its
    // message closes at once, as termination is already requested).
    failed = true;
    FailWrongNumber("sorbenil", umap::kSorbenilUsage);
  }
  const std::string mapPath = app.ParamStr(1);
  const std::string outputPath = app.ParamStr(2);
  if (!failed) {
    WarnExtraParameters(app.ParamCount() - 2, app.ParamStr(3), "Output bitmap file");
    WarnPictureSuffix(outputPath);
  }
  // A --size too small for the map is refused before anything is cleared,
  // when the map is a file whose header can be read ahead.
  TMapCheck fitsTheMap;
  if (size.Size > 0 && !failed)
    fitsTheMap = [&](const base::TJudgedInput& judged) {
      int width = 0, height = 0;
      if (!umap::PeekMapCells(judged, width, height) || width <= 1 || height <= 1) return true;
      return TileSizeFor("sorbenil", size, width - 1, height - 1, 1) != 0;
    };
  TCheckedPaths checked = CheckMapAndClearOutput(mapPath, outputPath, umap::kSorbenilUsage,
                                                 {3, size.Given()}, fitsTheMap);
  if (checked.Refused) return;
  if (!checked.MapExists) failed = true;
  if (failed) return;

  umap::MapData = umap::TMapData::Create();
  umap::TMapData& map = *umap::MapData;
  map.LoadMap(mapPath, std::move(checked.Map));
  if (map.MapWidth <= 1 || map.MapHeight <= 1)
    throw umap::EMapSizeError(
        umap::MapNameCapitalised(mapPath) + " is " + std::to_string(map.MapWidth) + " x " +
        std::to_string(map.MapHeight) +
        " cells; the minimap leaves out the last column and row, so it has no pixel "
        "to draw and no picture is written");
  const int tileSize = TileSizeFor("sorbenil", size, map.MapWidth - 1, map.MapHeight - 1, 1);
  if (tileSize == 0) return;
  map.RenderMiniMap();
  if (size.Given())
    map.SaveMiniMapScaled(checked.Output, tileSize);
  else
    map.SaveMiniMap(checked.Output);
  app.ExitCode = 0;
  app.Terminate();
}

}  // namespace umain
