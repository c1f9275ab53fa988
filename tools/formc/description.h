#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rtl/component_stream.h"

// A form description: a readable text that the build compiles into a form
// stream.
//
//   # a comment runs to the end of the line
//   object frmKelvane: TfrmKelvane
//     Caption = "Loading map..."        string (\" and \\ escape)
//     Left = 640                        integer
//     AutoSize = True                   True or False
//     Cursor = crHourGlass              identifier
//     BorderIcons = [biSystemMenu]      set of identifiers
//     object ilTiles0: TImageList
//       Bitmap = images("tiles/0", 256) image list data from 000.xpm ...
//     end                               in that folder, or palette()
//   end
//
// Properties keep their order; a component's properties come before its
// children in the stream, wherever the children are written.
namespace formc {

struct TImageSource {
  enum class TKind { Folder, Palette };
  TKind Kind = TKind::Folder;
  std::string Folder;  // relative to the description's folder
  int Count = 0;
};

struct TDescriptionProperty {
  std::string Name;
  base::TStreamValue Value;            // unless the value is an image source
  std::optional<TImageSource> Images;  // becomes a binary value
  int Line = 0;
};

struct TDescriptionComponent {
  std::string ClassName, Name;
  std::vector<TDescriptionProperty> Properties;
  std::vector<TDescriptionComponent> Children;
  int Line = 0;
};

// Raises TBuildError as "file:line: what".
TDescriptionComponent ParseDescription(std::string_view text, const std::string& fileName);

}  // namespace formc
