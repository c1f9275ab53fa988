// formc: compiles a form description and the images it names into a form
// stream.
//
//   formc <description> <output> [<index> [<decoded>]]
//
// With <index>, also writes the index of the stream's image-list blocks
// (see image_list_data.h), which the programs embed beside the stream; with
// <decoded>, the table of its images as the reader decodes them (see
// decoded_images.h), embedded beside both.
//
// Image folders are taken relative to the description's folder. Every image
// document is read with the programs' own reader first, so a malformed one
// fails the build rather than the program's start-up.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "base/rtl/component_stream.h"
#include "build_error.h"
#include "description.h"
#include "images.h"
#include "imaging/formats/decoded_images.h"
#include "imaging/formats/image_list_data.h"
#include "palette.h"
#include "read_file.h"

namespace formc {
namespace {

namespace fs = std::filesystem;

// An image list that stores no Width or Height keeps this nominal size.
constexpr int kDefaultImageSide = 16;

class TCompiler {
 public:
  TCompiler(fs::path base, std::string fileName)
      : FBase(std::move(base)), FFile(std::move(fileName)) {}

  base::TStreamComponent Compile(const TDescriptionComponent& d) {
    base::TStreamComponent c;
    c.ClassName = d.ClassName;
    c.Name = d.Name;
    for (const TDescriptionProperty& p : d.Properties) {
      base::TStreamProperty out{p.Name, p.Value};
      if (p.Images) {
        out.Value = {};
        out.Value.Kind = base::TValueKind::Binary;
        out.Value.Binary = ImageListData(d, *p.Images);
      }
      c.Properties.push_back(std::move(out));
    }
    for (const TDescriptionComponent& child : d.Children) c.Children.push_back(Compile(child));
    return c;
  }

 private:
  int NominalSide(const TDescriptionComponent& d, const char* name) const {
    for (const TDescriptionProperty& p : d.Properties) {
      if (p.Name != name) continue;
      if (p.Images || p.Value.Kind != base::TValueKind::Integer)
        throw TBuildError(FFile + ":" + std::to_string(p.Line) + ": " + name +
                          " must be an integer");
      return static_cast<int>(p.Value.Integer);
    }
    return kDefaultImageSide;
  }

  std::span<const std::uint8_t> ImageListData(const TDescriptionComponent& d,
                                              const TImageSource& source) {
    std::vector<TNamedDocument> documents;
    if (source.Kind == TImageSource::TKind::Palette) {
      const std::vector<std::string> palette = PaletteDocuments();
      for (std::size_t i = 0; i < palette.size(); ++i)
        documents.push_back({"palette entry " + std::to_string(i), palette[i]});
    } else {
      documents = ReadImageFolder(FBase / source.Folder, source.Count);
    }
    CheckDocuments(documents);
    std::vector<std::string> texts;
    texts.reserve(documents.size());
    for (TNamedDocument& doc : documents) texts.push_back(std::move(doc.Text));
    // The stream's binary values point into these until it is written.
    FData.push_back(
        imaging::WriteImageListData(NominalSide(d, "Width"), NominalSide(d, "Height"), texts));
    return FData.back();
  }

  fs::path FBase;
  std::string FFile;
  std::deque<std::vector<std::uint8_t>> FData;
};

// Written beside the output and renamed over it, so that a failed build never
// leaves a partial stream that looks up to date.
void WriteAtomically(const fs::path& output, const std::vector<std::uint8_t>& bytes) {
  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw TBuildError(temporary.string() + ": cannot be written");
  }
  fs::rename(temporary, output);
}

// The image-list blocks of a stream, in stream order, as spans of it.
void CollectBlocks(const base::TStreamComponent& c,
                   std::vector<std::span<const std::uint8_t>>& blocks) {
  if (c.ClassName == "TImageList")
    for (const base::TStreamProperty& p : c.Properties)
      if (p.Name == "Bitmap" && p.Value.Kind == base::TValueKind::Binary)
        blocks.push_back(p.Value.Binary);
  for (const base::TStreamComponent& child : c.Children) CollectBlocks(child, blocks);
}

int Run(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: formc <description> <output> [<index> [<decoded>]]\n";
    return 2;
  }
  const fs::path description = argv[1];
  const fs::path output = argv[2];
  const fs::path index = argc >= 4 ? fs::path(argv[3]) : fs::path();
  const fs::path decoded = argc == 5 ? fs::path(argv[4]) : fs::path();
  try {
    const TDescriptionComponent root =
        ParseDescription(ReadFile(description), description.string());
    TCompiler compiler(description.parent_path(), description.string());
    const std::vector<std::uint8_t> stream = base::WriteComponentStream(compiler.Compile(root));
    if (!index.empty()) {
      // Found by reading the stream as the programs will, so that the
      // offsets are those of the bytes they embed.
      std::vector<std::span<const std::uint8_t>> blocks;
      CollectBlocks(base::ReadComponentStream(stream), blocks);
      const std::vector<std::uint8_t> indexBytes = imaging::WriteStoredImageIndex(stream, blocks);
      if (!decoded.empty())
        WriteAtomically(decoded, imaging::WriteDecodedImages(stream, indexBytes));
      WriteAtomically(index, indexBytes);
    }
    WriteAtomically(output, stream);
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(output, ignored);
    if (!index.empty()) fs::remove(index, ignored);
    if (!decoded.empty()) fs::remove(decoded, ignored);
    std::cerr << "formc: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace formc

int main(int argc, char** argv) {
  return formc::Run(argc, argv);
}
