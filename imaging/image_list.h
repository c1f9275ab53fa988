#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "base/memory/arena.h"
#include "base/rtl/component.h"
#include "base/rtl/stable_vector.h"
#include "imaging/bitmap.h"

namespace imaging {

// An ordered list of images. Each image keeps the size it was read with,
// whatever the nominal Width and Height say.
//
// An image may be held as its stored document until first used: a run draws
// from only some of the built-in images, and reading a document costs more
// than drawing the tile it holds. Lists may be read from several threads.
// The images the list reads live in the list's own arena.
class TImageList : public base::TComponent {
 public:
  int Width = 16;
  int Height = 16;
  bool Masked = false;

  int Count() const { return static_cast<int>(FImages.size()); }
  // The bitmap takes image index's size, pixels and transparent pixels. An
  // empty list leaves it unchanged; an index outside the list raises EListError.
  // A stored image that does not read raises EReadError, at each use.
  void GetBitmap(int index, TBitmap& image) const;
  const TBitmap& Image(int index) const;
  // True while image index is a stored document still to be read, one that
  // the table of images decoded at build time (decoded_images.h) lacks.
  bool NeedsReading(int index) const;

  // Appends image, turned into pixels if it was recorded (see bitmap.h).
  void Add(std::unique_ptr<TBitmap> image);
  // Appends the image of an XPM document, read now. Raises EReadError as
  // ReadStoredImage does, and then appends nothing.
  void AddRead(std::string_view document);
  // Appends an image held as its XPM document until first used. The
  // document's bytes must outlive the list's use of that image.
  void AddStored(std::string_view document);
  // Makes an empty list the count images of a stored block, each held as
  // its document until first used, without reading or copying the places
  // of the documents: document i starts at the offset that the i-th
  // little-endian 32-bit number of offsets gives and ends 4 bytes (the next
  // one's length field) before the next one starts, the last at the end of
  // the block. The caller has checked that they fit the block; the block
  // and the offsets must outlive the list's use of them.
  void AddStoredBlock(std::span<const std::uint8_t> block, const std::uint8_t* offsets,
                      std::uint32_t count);
  // Room for count images more in an empty list, which then takes them in
  // one allocation.
  void Reserve(int count) { FImages.Reserve(count > 0 ? static_cast<std::size_t>(count) : 0); }
  void Clear();

 private:
  // The stored document of image index, empty for an image added whole.
  std::string_view Document(std::size_t index) const;

  // Reading a stored image fills its entry in: the list's own state, which
  // the const accessors may change. An entry is as small as it can be, as
  // a run makes one for each of more than a thousand built-in images and
  // uses only some: each page of entries is a fresh page to fault in.
  struct TEntry {
    // The image once it is there. Putting it in is guarded by the list's
    // mutex, which uncontended costs no system call, unlike a once-flag;
    // reading it is not, so that threads read different images at once.
    mutable std::atomic<const TBitmap*> Ready = nullptr;
  };
  base::TStableVector<TEntry> FImages;  // entries never move: each holds an atomic
  // The documents of the first FBlockCount images, as AddStoredBlock
  // places them; those of the images after them, one for each.
  std::span<const std::uint8_t> FBlock;
  const std::uint8_t* FBlockOffsets = nullptr;
  std::size_t FBlockCount = 0;
  std::vector<std::string_view> FDocuments;
  // The images the entries point to, in the order they were put in.
  mutable std::vector<std::unique_ptr<TBitmap>> FOwned;
  mutable std::mutex FReading;
  // What reading the images allocates, so that the images of a run share a
  // few huge pages: their pixels, masks, runs and all.
  mutable base::TArena FMemory;
};

// Images of lists, to be read before they are drawn.
struct TImageWanted {
  const TImageList* List;
  int Index;
};
// Reads the stored images wanted that are not read yet, many of them on a
// few threads at once: a picture that draws from hundreds of stored images
// then waits for the slowest thread rather than for each image in turn.
// Only a reading ahead: an image that does not read is left unread, to
// raise at its use as ever, and so are images outside their list. Images
// of the table decoded at build time are left to their use: taking one
// from the table costs less than handing it to a thread.
void ReadAhead(const std::vector<TImageWanted>& wanted);

// Reads image index of a list from its XPM document, or takes it from the
// table of images decoded at build time (see decoded_images.h). Raises
// EReadError, naming the image, when the document does not read.
std::unique_ptr<TBitmap> ReadStoredImage(std::string_view document, int index);

}  // namespace imaging
