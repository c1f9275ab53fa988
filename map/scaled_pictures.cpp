// SaveMapScaled and SaveMiniMapScaled: the pictures at another size, scaled
// from the bands of the pictures as drawn while they are written.
#include "imaging/band_source.h"
#include "imaging/formats/picture_file.h"
#include "imaging/scaled_bands.h"
#include "map/umap.h"

namespace umap {

void TMapData::SaveMapScaled(const base::TOutputTarget& cleared, int TileSize) {
  if (!MapBitmap) return;
  const imaging::TBitmapBands drawn(*MapBitmap);
  imaging::WritePictureFile(imaging::TScaledBands(drawn, kCellPixels, TileSize), cleared);
}

void TMapData::SaveMiniMapScaled(const base::TOutputTarget& cleared, int TileSize) {
  if (!MiniMapBitmap) return;
  const imaging::TBitmapBands drawn(*MiniMapBitmap);
  imaging::WritePictureFile(imaging::TScaledBands(drawn, 1, TileSize), cleared);
}

}  // namespace umap
