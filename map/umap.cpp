#include "map/umap.h"

namespace umap {

std::unique_ptr<TMapData> MapData;

}  // namespace umap
