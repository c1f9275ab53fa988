#pragma once

#include <atomic>
#include <memory>
#include <mutex>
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
  // Room for count images more in an empty list, which then takes them in
  // one allocation.
  void Reserve(int count) { FImages.Reserve(count > 0 ? static_cast<std::size_t>(count) : 0); }
  void Clear() { FImages.clear(); }

 private:
  // Reading a stored image fills its entry in: the list's own state, which
  // the const accessors may change.
  struct TEntry {
    std::string_view Document;  // the stored image, if any
    mutable std::unique_ptr<TBitmap> Image;
    // The image once it is there. Putting it in is guarded by the list's
    // mutex, which uncontended costs no system call, unlike a once-flag;
    // reading it is not, so that threads read different images at once.
    mutable std::atomic<const TBitmap*> Ready = nullptr;
  };
  base::TStableVector<TEntry> FImages;  // entries never move: each holds an atomic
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
