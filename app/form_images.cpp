// The form reference, and the accessors through which the map model draws
// with the form's image lists (map/form_images.h). They share this file so
// that a program linking the form links them too: the map library comes
// after this one on the link line, and the form's constructor, which sets
// the reference, brings this file along.
#include "map/form_images.h"

#include "app/umain.h"
#include "imaging/image_list.h"

namespace umain {

TfrmKelvane* frmKelvane = nullptr;

}  // namespace umain

namespace umap {

const imaging::TImageList& TileSetImages(int tileSet) {
  const umain::TfrmKelvane& form = *umain::frmKelvane;
  imaging::TImageList* const sets[4] = {form.ilTiles0, form.ilTiles1, form.ilTiles2, form.ilTiles3};
  return *sets[tileSet];
}

const imaging::TImageList& TreeImages() {
  return *umain::frmKelvane->ilTrees;
}
const imaging::TImageList& MiniMapImages() {
  return *umain::frmKelvane->ilMiniMapTiles;
}

}  // namespace umap
