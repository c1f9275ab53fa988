// The Sorbenil run: the whole map at one pixel a cell.
#include "widgets/application.h"
#include "app/run_checks.h"
#include "base/sysutils.h"
#include "app/umain.h"
#include "base/errors.h"
#include "map/umap.h"

namespace umain {
namespace {

const char* const kUsage = "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";

}  // namespace

void SorbenilRun(TfrmKelvane& /*form*/) {
  widgets::TApplication& app = widgets::Application;
  bool failed = false;
  if (app.ParamCount() < 2) {
    failed = true;
    ShowRunError(std::string("Error: Wrong number of paramiters specified. ") + kUsage);
    app.Terminate();
  }
  const std::string mapPath = app.ParamStr(1);
  const std::string outputPath = app.ParamStr(2);
  if (!base::FileExists(mapPath)) {
    failed = true;
    ShowRunError("Error: Map file " + mapPath + " does not exist. " + kUsage);
    app.Terminate();
  } else {
    RefuseOutputOverMap(mapPath, outputPath);
  }
  base::ClearOutputPath(outputPath);
  if (failed) return;

  umap::MapData = std::make_unique<umap::TMapData>();
  umap::TMapData& map = *umap::MapData;
  map.LoadMap(mapPath);
  if (map.MapWidth <= 1 || map.MapHeight <= 1)
    throw base::Exception("Map file \"" + mapPath + "\" is " + std::to_string(map.MapWidth) + " x " +
                             std::to_string(map.MapHeight) +
                             " cells; the minimap leaves out the last column and row, so it has no pixel "
                             "to draw and no picture is written");
  map.RenderMiniMap();
  map.SaveMiniMap(outputPath);
  app.ExitCode = 0;
  app.Terminate();
}

}  // namespace umain
