#pragma once

#include <string>

#include "base/errors/system_error.h"

// The usage lines the programs' messages end with, as the tests expect them:
// written out here, apart from the programs' own copy, so that a change to
// either shows.
namespace testing_support {

inline const std::string kKelvaneUsage =
    "Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> <Input Map File> <Output bitmap file> "
    "<Start X> <Start Y> <End X> <End Y>";
inline const std::string kSorbenilUsage =
    "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";

// The system's words for a failure, which end the messages of failed
// creations and the notes of failed opens: strerror's on POSIX, Windows' own
// on Windows.
inline std::string SystemReason(base::TFailure failure) {
  return base::SystemErrorText(base::SystemErrorCode(failure));
}

// The usage line of "kelvane" or "sorbenil".
inline const std::string& UsageOf(const std::string& program) {
  return program == "kelvane" ? kKelvaneUsage : kSorbenilUsage;
}

// The messages of a run, without the program's name.
inline std::string MapMissingText(const std::string& program, const std::string& path) {
  return "Error: Map file " + path + " does not exist. " + UsageOf(program);
}
inline std::string NotAPictureText(const std::string& path) {
  return "Output file \"" + path +
         "\" is not a picture; it is left as it is and no picture is written";
}

// Whole lines of standard error, "program: ...".
inline std::string MapMissingLine(const std::string& program, const std::string& path) {
  return program + ": " + MapMissingText(program, path) + "\n";
}
// The wrong-number message and the note to the help right after it.
inline std::string WrongNumberLines(const std::string& program) {
  return program + ": Error: Wrong number of paramiters specified. " + UsageOf(program) + "\n" +
         program + ": Try '" + program + " --help' for more information.\n";
}
// The refusal of a file that is not a picture, and the note that suggests
// the name other instead.
inline std::string NotAPictureLines(const std::string& program, const std::string& path,
                                    const std::string& other) {
  return program + ": " + NotAPictureText(path) + "\n" + program +
         ": give the picture a name of its own, such as \"" + other + "\"\n";
}

// The warnings and notes of likely mistakes, as whole lines of standard error
// ("program: warning: ..." and "program: ...").
inline std::string OldPictureRemovedNote(const std::string& program, const std::string& output) {
  return program + ": the old picture \"" + output +
         "\" was removed before the map was read; no new picture is written\n";
}
inline std::string SwappedParametersNote(const std::string& program, const std::string& file) {
  return program + ": \"" + file +
         "\" is a file: the first parameter is Show Trees (Y or N) and the map comes second\n";
}
// Without the program's name and "warning: ", as the hostile table adds them.
inline std::string ShowTreesWarning(const std::string& text) {
  return "Show Trees is \"" + text +
         "\", so no trees are drawn: only Y or y draws trees, N or n leaves them out";
}
inline std::string ExtraParametersWarning(const std::string& program, int count,
                                          const std::string& first, const std::string& last) {
  return program + ": warning: " + std::to_string(count) +
         (count == 1 ? " parameter after " : " parameters after ") + last +
         (count == 1 ? " is" : " are") + " ignored, from \"" + first + "\" on\n";
}
inline std::string SuffixWarning(const std::string& program, const std::string& output,
                                 const std::string& suffix) {
  return program + ": warning: \"" + output + "\" ends in " + suffix +
         ", but the picture written there is a BMP: only a name ending in .png gives a PNG\n";
}

}  // namespace testing_support
