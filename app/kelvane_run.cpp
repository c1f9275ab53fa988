// The Kelvane run: a rectangle of the map at 16 x 16 pixels a cell.
#include "widgets/application.h"
#include "app/run_checks.h"
#include "base/sysutils.h"
#include "app/umain.h"
#include "map/umap.h"

namespace umain {
namespace {

const char* const kUsage =
    "Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> <Input Map File> <Output bitmap file> <Start X> "
    "<Start Y> <End X> <End Y>";

}  // namespace

void KelvaneRun(TfrmKelvane& /*form*/) {
  widgets::TApplication& app = widgets::Application;
  if (app.ParamCount() < 7) {
    ShowRunError(std::string("Error: Wrong number of paramiters specified. ") + kUsage);
    app.Terminate();
    return;
  }
  const std::string showTrees = app.ParamStr(1);
  const std::string mapPath = app.ParamStr(2);
  const std::string outputPath = app.ParamStr(3);
  const std::int32_t startX = base::StrToInt(app.ParamStr(4));
  const std::int32_t startY = base::StrToInt(app.ParamStr(5));
  std::int32_t endX = base::StrToInt(app.ParamStr(6));
  std::int32_t endY = base::StrToInt(app.ParamStr(7));

  const bool mapMissing = !base::FileExists(mapPath);
  if (mapMissing) {
    ShowRunError("Error: Map file " + mapPath + " does not exist. " + kUsage);
    app.Terminate();
  } else {
    RefuseOutputOverMap(mapPath, outputPath);
  }
  base::ClearOutputPath(outputPath);
  if (mapMissing) return;

  umap::MapData = std::make_unique<umap::TMapData>();
  umap::TMapData& map = *umap::MapData;
  map.LoadMap(mapPath);
  if (endX == -1) endX = map.MapWidth - 2;
  if (endY == -1) endY = map.MapHeight - 2;
  map.InitTreeOffsets();
  map.RenderMap(startX, startY, endX, endY, showTrees);
  if (!map.MapBitmap) return;
  map.SaveMap(outputPath);
  app.ExitCode = 0;
  app.Terminate();
}

}  // namespace umain
