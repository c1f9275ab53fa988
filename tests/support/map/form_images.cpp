// The map tests' form and the accessors of map/form_images.h on it.
#include "support/map/form_images.h"

#include <string>

#include "assets/form_stream.h"
#include "base/rtl/resources.h"
#include "imaging/formats/decoded_images.h"
#include "imaging/formats/image_list_data.h"
#include "map/form_images.h"

namespace testing_support {
namespace {

TKelvaneImages* gForm = nullptr;

}  // namespace

TKelvaneImages::TKelvaneImages() : TForm("TfrmKelvane") {
  base::RegisterResource("TfrmKelvane", "FORMDATA", EmbeddedFormStream());
  // As the program does: the lists take their documents from the index.
  imaging::RegisterStoredImageIndex(EmbeddedFormStream(), EmbeddedFormIndex());
  imaging::RegisterDecodedImages(EmbeddedFormStream(), EmbeddedDecodedImages());
  for (int set = 0; set < 4; ++set) BindComponent("ilTiles" + std::to_string(set), TileSets[set]);
  BindComponent("ilTrees", ilTrees);
  BindComponent("ilMiniMapTiles", ilMiniMapTiles);
  // The stream names the timer's handler; these tests run no timer.
  BindMethod("tmrFirstRunTimer", [](base::TComponent&) {});
  LoadFromResource();
}

TKelvaneImages& KelvaneForm() {
  static TKelvaneImages form;
  gForm = &form;
  return form;
}

}  // namespace testing_support

namespace umap {

const imaging::TImageList& TileSetImages(int tileSet) {
  return *testing_support::gForm->TileSets[tileSet];
}
const imaging::TImageList& TreeImages() {
  return *testing_support::gForm->ilTrees;
}
const imaging::TImageList& MiniMapImages() {
  return *testing_support::gForm->ilMiniMapTiles;
}

}  // namespace umap
