/*
 * Decides what happens to an output path before a picture is written there: it is refused, cleared
 * of an old picture or link, or left alone. The path is judged once into a TOutputTarget, and both
 * the refusals and the removal work from that judgement. Clearing runs the refusals first, so
 * removal is reached only for kinds that did not raise. The check on standard output stands apart
 * and needs only the path.
 */
#include "base/output/output_path.h"

#include <cstring>

#include "base/errors/errors.h"
#include "base/files/path_walk.h"
#include "base/process/standard_descriptors.h"
#include "base/process/standard_streams.h"
#include "base/rtl/bytes.h"

namespace base {

bool IsOldPictureHead(const std::uint8_t* head, std::size_t headSize) {
  if (headSize == 0) return true;  // an empty file, as a run killed at once leaves
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Tested before the length check below because the signature needs only 8 bytes: a PNG cut off
  // after 10 bytes still counts as an old picture.
  if (headSize >= sizeof kPngSignature &&
      std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0)
    return true;
  // The size field read next fills bytes 14 to 17, so all 18 bytes must be present; a shorter file
  // starting with BM is not taken for a picture.
  if (headSize < kOldPictureHeadSize || head[0] != 'B' || head[1] != 'M') return false;
  // The information header's size at offset 14 tells its version.
  switch (GetLE32(head + 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

namespace {

// path with its suffix replaced by .png (or .png added), for the note that
// suggests another output name; one that cannot be the same file.
std::string OtherPictureName(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\") + 1;  // 0 when there is no folder
  std::size_t dot = path.find_last_of('.');
  // A dot in a folder name or at the start of the file name begins no suffix: "out.d/map" becomes
  // "out.d/map.png", and "out/.bmp" becomes "out/.bmp.png".
  if (dot == std::string::npos || dot <= name) dot = path.size();
  std::string other = path.substr(0, dot) + ".png";
  // "map.png" would suggest itself, so it yields "map-picture.png".
  if (other == path) other = path.substr(0, dot) + "-picture.png";
  return other;
}

}  // namespace

TOutputKind ClassifyOutputPath(const std::string& path) {
  return TOutputTarget::Inspect(path).Kind();
}

void RefuseUnusableOutput(const std::string& path, const TOutputTarget& target) {
  const TOutputKind kind = target.Kind();
  const std::string output = "Output file \"" + path + "\" ";
  switch (kind) {
    case TOutputKind::RefusedLink:
      throw EUnsafePathError(RefusedLinkText(path, target.RefusedLinkSpelled(), target.Owner(),
                                             target.ByOtherProcess()));
    case TOutputKind::ForeignFifo:
    case TOutputKind::LinkedFifo:
      throw EUnsafePathError(output + "is " + (target.ThroughLink() ? "a link to " : "") +
                             target.What() + "; no picture is written to it");
    case TOutputKind::StandardError:
      throw EDeviceOutputError(output + "reaches standard error; no picture is written to it");
    // These three share the message built after the switch and differ only in the error type
    // raised.
    case TOutputKind::Terminal:
    case TOutputKind::BlockDevice:
    case TOutputKind::OtherDevice:
      break;
    // Folders, write-protected pictures and files that are no picture also pass here without an
    // error.
    default:
      return;
  }
  const std::string text = output + "is " + (target.ThroughLink() ? "a link to " : "") +
                           target.What() + "; no picture is written to it";
  if (kind == TOutputKind::Terminal) throw ETerminalOutputError(text);
  throw EDeviceOutputError(text);
}

bool ClearOutputPath(const std::string& path) {
  return ClearOutputPath(TOutputTarget::Inspect(path));
}

bool ClearOutputPath(const TOutputTarget& target) {
  const std::string& path = target.Path();
  RefuseUnusableOutput(path, target);
  switch (target.Kind()) {
    case TOutputKind::OldPicture:
    case TOutputKind::FileLink:
      // Removes a name only: whatever another user swapped in meanwhile keeps
      // its bytes, and the file a link reached is never opened.
      return target.RemoveEntry();
    case TOutputKind::NotAPicture:
      RaiseWithNote(
          ENotAPictureError("Output file \"" + path +
                            "\" is not a picture; it is left as it is and no picture is "
                            "written"),
          "give the picture a name of its own, such as \"" + OtherPictureName(path) + "\"");
    // False does not mean the path is free: a protected picture, a folder or a stream may still be
    // there.
    default:
      return false;
  }
}

void RefuseTerminalOutput(const std::string& path) {
  if (IsStandardOutput(path) && WasClosedAtStart(TStandardStream::Output))
    throw EFCreateError(
        "Unable to create file standard output: standard output is closed; no picture is written "
        "to it");
  if (IsStandardOutput(path) && IsConsole(TStandardStream::Output))
    throw ETerminalOutputError(
        "Standard output is a terminal; no picture is written to it (redirect it to a file or a "
        "pipe, or "
        "name an output file)");
}

}  // namespace base
