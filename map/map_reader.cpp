// LoadMap: the map file reader of TMapData.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/files/input_file.h"
#include "base/rtl/copy_bytes.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "widgets/dialogs.h"

namespace umap {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kRecordSize = 23;
// Every read past the end of the file yields this byte, and that is not an
// error. Deliberate: a short file reads on as if it were padded with 26 (the
// old end-of-file mark), and the maps people have made rely on it, an empty
// file drawing as a 26 x 26 map among them.
constexpr std::uint8_t kPastEnd = 26;

// A map cut short still draws, so the user is told that what they see is
// partly padding: how many whole records the file holds of those the reader
// asked for.
void WarnOfShortMap(const std::string& path, std::size_t whole, std::size_t asked, int width,
                    int height) {
  widgets::ShowWarning(MapNameCapitalised(path) + " holds " + std::to_string(whole) +
                       (whole == 1 ? " whole cell record" : " whole cell records") + " of the " +
                       std::to_string(asked) + " that its " + std::to_string(width) + " x " +
                       std::to_string(height) + " header asks for; the missing bytes read as " +
                       std::to_string(kPastEnd));
}

}  // namespace

bool PeekMapCells(const base::TJudgedInput& judged, int& width, int& height) {
  std::uint8_t header[kHeaderSize];
  const long long got = base::PeekRegularFileHead(judged, header, kHeaderSize);
  if (got < 0) return false;
  for (auto i = static_cast<std::size_t>(got); i < kHeaderSize; ++i) header[i] = kPastEnd;
  width = header[0];
  height = header[4];
  return width <= kMaxColumns && height <= kMaxRows && !(width == 0 && height > 0);
}

void TMapData::LoadMap(const std::string& path) {
  LoadMap(path, base::JudgeInput(path, MapName(path)));
}

void TMapData::LoadMap(const std::string& path, base::TJudgedInput judged) {
  const base::TInputKind kind = judged.Kind();
  if (kind != base::TInputKind::Readable) {
    widgets::ShowMessage("Can't load map file: \"" + path + "\" : File does not exist!");
    if (kind == base::TInputKind::Folder)
      widgets::ShowNote(MapNameCapitalised(path) + " is a folder, not a file");
    return;
  }
  base::TInputFile file(std::move(judged));

  std::uint8_t header[kHeaderSize];
  int failed = 0;
  std::size_t got = file.Fill(header, kHeaderSize, failed);
  if (failed) file.RaiseReadError(failed);
  for (std::size_t i = got; i < kHeaderSize; ++i) header[i] = kPastEnd;
  // Once the file has ended it is not read again: everything after reads as
  // 26, even if the file grows meanwhile.
  bool ended = got < kHeaderSize;

  // Width and height are one byte each, with three ignored bytes after each:
  // the format stores them so, and bytes 1 to 3 and 5 to 7 hold whatever the
  // tool that wrote the map left there, so they must not count.
  const int width = header[0];
  const int height = header[4];
  CheckMapSize(path, width, height);
  MapWidth = width;
  MapHeight = height;

  // Deliberate: a height of 0 still reads one record, into cell (1, 1), as
  // the reading loop has always run at least once; what such a map draws
  // (nothing) depends on it. The records are read in chunks and stored as
  // they arrive; bytes past the end read as 26.
  const std::size_t records =
      height == 0 ? 1 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The chunk is as large as the map needs, up to 2048 records, and taken
  // from the run's memory rather than the stack: a large map's run has its
  // memory on huge pages, and 47 KB of fresh stack would cost a page fault
  // for each 4 KB. It lies as far into a page of memory as the records lie
  // into a page of the file, 8 bytes: the system's copy out of the file's
  // pages runs at a third of its speed on some processors when the two are
  // a few bytes apart, and its chunks of 2048 records keep that place.
  const std::size_t chunkRecords = std::min<std::size_t>(2048, records);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
      chunkRecords * kRecordSize + base::kPageBytes + kHeaderSize);
  std::uint8_t* const chunk = base::PlacedInPage(buffer.get(), kHeaderSize);
  std::size_t wholeRecords = 0;
  int x = 1, y = 1;
  for (std::size_t first = 0; first < records && !failed; first += chunkRecords) {
    const std::size_t count = std::min(chunkRecords, records - first);
    const std::size_t want = count * kRecordSize;
    got = ended ? 0 : file.Fill(chunk, want, failed);
    ended = ended || got < want;
    wholeRecords += got / kRecordSize;
    // Bytes a failed read did not deliver are never stored.
    const std::size_t valid = failed ? got : want;
    if (!failed) std::fill(chunk + got, chunk + want, kPastEnd);
    if (valid == want && width > 0) {
      // Every byte of the chunk is there, so no record is cut short: the
      // records are stored a row's run of cells at a time.
      const std::uint8_t* record = chunk;
      for (std::size_t left = count; left > 0;) {
        const std::size_t run = std::min(left, static_cast<std::size_t>(width - x + 1));
        const auto row = static_cast<std::size_t>(y);
        for (auto column = static_cast<std::size_t>(x - 1); column < x - 1 + run;
             ++column, record += kRecordSize)
          Tiles[column][row] = {record[0], record[3] % 4, record[5]};
        left -= run;
        x += static_cast<int>(run);
        if (x > width) {
          x = 1;
          ++y;
        }
      }
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = k * kRecordSize;
      TMapTile& cell = Tile(x, y);
      if (at + 0 >= valid) break;
      cell.TileIndex = chunk[at + 0];
      if (at + 3 >= valid) break;
      cell.TileSet = chunk[at + 3] % 4;
      if (at + 5 >= valid) break;
      cell.TreeType = chunk[at + 5];
      if (x == MapWidth) {
        x = 0;
        ++y;
      }
      ++x;
    }
  }
  if (failed) file.RaiseReadError(failed);
  file.Close();
  if (wholeRecords < records) WarnOfShortMap(path, wholeRecords, records, width, height);
}

}  // namespace umap
