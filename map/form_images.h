#pragma once

#include "imaging/image_list.h"

// The map model draws with the image lists of the program's one form, which
// it reaches through the form reference frmKelvane. The form class belongs to
// the front end; these accessors are the one place where the map model
// reaches up to it.
namespace umap {

// ilTiles0 ... ilTiles3 by tile set 0 ... 3.
const imaging::TImageList& TileSetImages(int tileSet);
const imaging::TImageList& TreeImages();     // ilTrees
const imaging::TImageList& MiniMapImages();  // ilMiniMapTiles

}  // namespace umap
