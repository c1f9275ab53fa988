// The Kelvane run: a rectangle of the map at 16 x 16 pixels a cell.
#include "app/help_texts.h"
#include "app/run_steps.h"
#include "app/umain.h"
#include "base/sysutils.h"
#include "map/umap.h"
#include "map/usage_texts.h"
#include "widgets/application.h"

namespace umain {

void KelvaneRun() {
  widgets::TApplication& app = widgets::Application;
  if (AnswerHelpOrVersion("kelvane", KelvaneHelp())) return;
  if (app.ParamCount() < 7) {
    // Nothing else is read, tested or touched.
    FailRun(WrongNumberText(umap::kKelvaneUsage));
    return;
  }
  const std::string showTrees = app.ParamStr(1);
  const std::string mapPath = app.ParamStr(2);
  const std::string outputPath = app.ParamStr(3);
  const std::int32_t startX = base::StrToInt(app.ParamStr(4));
  const std::int32_t startY = base::StrToInt(app.ParamStr(5));
  std::int32_t endX = base::StrToInt(app.ParamStr(6));
  std::int32_t endY = base::StrToInt(app.ParamStr(7));
  if (!CheckMapAndClearOutput(mapPath, outputPath, umap::kKelvaneUsage)) return;

  umap::MapData = std::make_unique<umap::TMapData>();
  umap::TMapData& map = *umap::MapData;
  map.LoadMap(mapPath);
  // Only -1 stands for "as far as the map goes", and only once the map is
  // loaded; any other value passes to RenderMap unchanged.
  if (endX == -1) endX = map.MapWidth - 2;
  if (endY == -1) endY = map.MapHeight - 2;
  map.InitTreeOffsets();
  map.RenderMap(startX, startY, endX, endY, showTrees);
  if (!map.MapBitmap) return;  // refused: RenderMap has said why
  map.SaveMap(outputPath);
  app.ExitCode = 0;
  app.Terminate();
}

}  // namespace umain
