#include "map/umap.h"

namespace umap {

// The grid is about 600 KB, allocated like everything else of a run from
// the run's arena, in huge pages: creating it costs a page fault or none
// instead of one for each 4 KB.
std::unique_ptr<TMapData> MapData;

}  // namespace umap
