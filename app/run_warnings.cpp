/*
 * Words the warnings and notes of a run, and works out which one a parameter's text deserves. Most
 * functions look at their arguments alone and show at most one message. The exception is the
 * removed picture: RecordOldPictureRemoved stores its path while the run goes on, and
 * NoteWhatTheRunLeft reads it once the outcome is known. CoordinateNote shows nothing itself but
 * returns its text for the conversion error to carry.
 */
#include "app/run_warnings.h"

#include <array>
#include <cctype>
#include <optional>

#include "base/files/file_queries.h"
#include "base/process/standard_streams.h"
#include "widgets/dialogs.h"

namespace umain {
namespace {

// Empty until an old picture has been removed, so a run that fails earlier gets no note about one.
std::optional<std::string> gRemovedPicture;

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test comes first, since the subtraction would wrap round for a text shorter than
  // end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// How a coordinate's text is spelt once blanks and sign are passed: decimal
// digits only, a base prefix with digits of its base only, or anything else.
enum class TNumberShape { Decimal, Prefixed, Other };

TNumberShape ShapeOf(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return TNumberShape::Other;
  // Blanks are passed before the sign only, so "- 5" ends up as Other. After this, i may equal the
  // text's length, which compare still accepts.
  if (text[i] == '+' || text[i] == '-') ++i;
  std::string digits = "0123456789";
  TNumberShape shape = TNumberShape::Decimal;
  if (text.compare(i, 1, "$") == 0 || text.compare(i, 2, "0x") == 0 ||
      text.compare(i, 2, "0X") == 0) {
    i += text[i] == '$' ? 1 : 2;
    digits = "0123456789abcdefABCDEF";
    shape = TNumberShape::Prefixed;
  } else if (text.compare(i, 1, "%") == 0) {
    ++i, digits = "01", shape = TNumberShape::Prefixed;
  } else if (text.compare(i, 1, "&") == 0) {
    ++i, digits = "01234567", shape = TNumberShape::Prefixed;
  }
  // Catches a sign or prefix with nothing after it, and any stray character: "0x" and "1e3" are
  // Other, while "-$1F" passes as Prefixed.
  if (i >= text.size() || text.find_first_not_of(digits, i) != std::string::npos)
    return TNumberShape::Other;
  return shape;
}

}  // namespace

// With nine parameters for kelvane, which reads seven, count is 2 and the text begins "2
// parameters after End Y are ignored". KelvaneRun passes the difference unchecked, so zero has to
// be let through quietly.
void WarnExtraParameters(int count, const std::string& first, const char* lastUsed) {
  if (count <= 0) return;
  widgets::ShowWarning(std::to_string(count) + (count == 1 ? " parameter" : " parameters") +
                       " after " + lastUsed + " " + (count == 1 ? "is" : "are") +
                       " ignored, from \"" + first + "\" on");
}

void WarnShowTrees(const std::string& showTrees) {
  if (showTrees == "Y" || showTrees == "y" || showTrees == "N" || showTrees == "n") return;
  widgets::ShowWarning("Show Trees is \"" + showTrees +
                       "\", so no trees are drawn: only Y or y draws trees, N or n leaves "
                       "them out");
}

void WarnPictureSuffix(const std::string& outputPath) {
  static const std::array<const char*, 7> kOtherPictures = {".jpg", ".jpeg", ".gif", ".webp",
                                                            ".tif", ".tiff", ".avif"};
  // Only the comparison uses the lowered name. The message cuts the suffix from the path as given,
  // so "Photo.JPG" is told about ".JPG".
  const std::string name = Lower(outputPath);
  for (const char* suffix : kOtherPictures) {
    if (!EndsWith(name, suffix)) continue;
    widgets::ShowWarning("\"" + outputPath + "\" ends in " +
                         outputPath.substr(outputPath.size() - std::string(suffix).size()) +
                         ", but the picture written there is a BMP: only a name ending in .png "
                         "gives a PNG");
    return;
  }
}

bool ShowTreesNamesAFile(const std::string& showTrees) {
  // The four words Show Trees takes are never taken for files: a run that
  // gives one costs no look at the folder.
  if (showTrees == "Y" || showTrees == "y" || showTrees == "N" || showTrees == "n") return false;
  // A name that stands for a standard stream is ruled out first and is not looked up as a file.
  return !base::IsStandardStream(showTrees) && base::FileExists(showTrees);
}

void NoteSwappedParameters(const std::string& showTrees) {
  widgets::ShowNote("\"" + showTrees +
                    "\" is a file: the first parameter is Show Trees (Y or N) and the map "
                    "comes second");
}

void RecordOldPictureRemoved(const std::string& path) {
  gRemovedPicture = path;
}

void NoteWhatTheRunLeft(bool failed) {
  if (!failed || !gRemovedPicture) return;
  widgets::ShowNote("the old picture \"" + *gRemovedPicture +
                    "\" was removed before the map was read; no new picture is written");
}

// KelvaneRun builds this note before it converts the text, so it is made for good values too and
// means something only when the conversion fails. Digits alone can then have failed only by their
// size, hence the range for Decimal and the 32 bits for Prefixed.
std::string CoordinateNote(const std::string& text, int index, const char* name) {
  const std::string parameter = std::string(name) + " (parameter " + std::to_string(index) + ")";
  switch (ShapeOf(text)) {
    case TNumberShape::Decimal:
      return parameter + " must lie within -2147483648 to 2147483647";
    case TNumberShape::Prefixed:
      return parameter + " takes at most 32 bits after its base prefix, such as $FFFFFFFF";
    case TNumberShape::Other:
      break;
  }
  return parameter + " must be a whole number such as 0, 17 or -1";
}

}  // namespace umain
