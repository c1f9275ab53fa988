// Start-up cost of the built-in images: every Kelvane run reads all of its
// image lists before anything else.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/component_stream.h"
#include "imaging/formats/image_list_data.h"
#include "imaging/image_list.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

struct TStoredList {
  std::vector<std::uint8_t> Data;
};

// The stored data of the tile sets and the tree sprites, built from the art
// in the source tree as the build does.
const std::vector<TStoredList>& ArtLists() {
  static const std::vector<TStoredList> lists = [] {
    std::vector<TStoredList> result;
    const fs::path assets = fs::path(KELVANE_SOURCE_DIR) / "assets";
    auto folder = [&](const fs::path& dir, int count, int side) {
      std::vector<std::string> documents;
      for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.xpm", i);
        documents.push_back(ReadFile(dir / name));
      }
      result.push_back({imaging::WriteImageListData(side, side, documents)});
    };
    for (int set = 0; set < 4; ++set) folder(assets / "tiles" / std::to_string(set), 256, 16);
    folder(assets / "trees", 259, 200);
    return result;
  }();
  return lists;
}

void BM_ReadTileAndTreeLists(benchmark::State& state) {
  const std::vector<TStoredList>& lists = ArtLists();
  std::size_t bytes = 0;
  for (const TStoredList& l : lists) bytes += l.Data.size();
  for (auto _ : state) {
    for (const TStoredList& l : lists) {
      imaging::TImageList list;
      imaging::ReadImageListData(l.Data, list);
      benchmark::DoNotOptimize(list.Count());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadTileAndTreeLists)->Unit(benchmark::kMillisecond);

// The built form stream, as the program embeds it: <build>/assets/kelvane-form.bin,
// found from this program's own place in <build>/bin.
std::vector<std::uint8_t> BuiltKelvaneStream() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const fs::path stream =
      fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() /
      "assets" / "kelvane-form.bin";
  const std::string bytes = ReadFile(stream);
  return {bytes.begin(), bytes.end()};
}

// Every image of the stream read at once: what start-up cost before images
// were read on first use, and what a run that draws all of them still pays.
void BM_ReadKelvaneFormStream(benchmark::State& state) {
  static const std::vector<std::uint8_t> stream = BuiltKelvaneStream();
  if (stream.empty()) {
    state.SkipWithError("kelvane-form.bin not found beside the build's bin folder");
    return;
  }
  for (auto _ : state) {
    const base::TStreamComponent root = base::ReadComponentStream(stream);
    int images = 0;
    for (const base::TStreamComponent& c : root.Children) {
      for (const base::TStreamProperty& p : c.Properties) {
        if (p.Name != "Bitmap") continue;
        imaging::TImageList list;
        imaging::ReadImageListData(p.Value.Binary, list);
        images += list.Count();
      }
    }
    benchmark::DoNotOptimize(images);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_ReadKelvaneFormStream)->Unit(benchmark::kMillisecond);

}  // namespace
