/*
 * Looks up each image list through the form pointer at call time, so the form must exist first.
 */
#include "map/form_images.h"

#include "app/umain.h"

namespace umap {

const imaging::TImageList& TileSetImages(int tileSet) {
  const umain::TfrmKelvane& form = *umain::frmKelvane;
  // The index must be 0 to 3; LoadMap's % 4 keeps stored tile sets there.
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
