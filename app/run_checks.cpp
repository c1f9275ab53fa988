#include "app/run_checks.h"

#include "app/sysutils.h"
#include "imaging/dialogs.h"
#include "imaging/errors.h"

namespace umain {

void ShowRunError(const std::string& text) {
  imaging::MessageDlg(text, imaging::mtError, imaging::Buttons(imaging::mbOK));
}

void RefuseOutputOverMap(const std::string& mapPath, const std::string& outputPath) {
  if (widgets::SameFile(mapPath, outputPath))
    throw imaging::Exception("Output file \"" + outputPath + "\" is the map file \"" + mapPath +
                             "\"; the map file is left as it is and no picture is written");
}

}  // namespace umain
