// Whole runs of both programs whose picture's write fails part-way: the
// failure is reported, the status is 1, and nothing is left at the output
// (the old file was cleared before the map was read).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>

#include "app/umain.h"
#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/output_file.h"
#include "base/process/file_handle.h"
#include "map/umap.h"
#include "support/app/form_fixture.h"
#include "support/base/faulty_write.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/timer.h"

namespace {

namespace fs = std::filesystem;
using base::TFailure;
using testing_support::Entries;
using testing_support::InstallWriter;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;

// A program's run by its name and the output's: test lists show the names,
// not the address of the run.
struct TNamedRun {
  const char* Name;
  umain::TRun Run;
  // A file name within the test's scratch directory, where the run is to write its picture.
  const char* Output;
};
void PrintTo(const TNamedRun& r, std::ostream* os) {
  *os << r.Name << " " << r.Output;
}

class RunWithFailingWrite : public ::testing::TestWithParam<TNamedRun> {
 protected:
  void SetUp() override { testing_support::KelvaneForm(); }
  // Takes the run out again, so that the form does not keep it for a later test.
  void TearDown() override { umain::SetRun(nullptr); }
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
};

TEST_P(RunWithFailingWrite, IsReportedAndLeavesNoPicture) {
  TScratchDir dir;
  NumberedMap(8, 7).WriteTo(dir / "m.map");
  // Kept to show at the end that the failed run left its input untouched.
  const auto mapBefore = ReadFileBytes(dir / "m.map");
  const umain::TRun run = GetParam().Run;
  const std::string out = dir / GetParam().Output;
  // With an old picture in place, the listing at the end proves that it was removed too, not just
  // that no new one appeared.
  testing_support::WriteOldPicture(out);
  // Kelvane takes seven parameters here and Sorbenil two, the map and the output; the run under
  // test decides which list is built.
  std::vector<std::string> args =
      run == umain::KelvaneRun
          ? std::vector<std::string>{"kelvane", "Y", dir / "m.map", out, "0", "0", "-1", "-1"}
          : std::vector<std::string>{"sorbenil", dir / "m.map", out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  widgets::Application.Initialize(static_cast<int>(argv.size()), argv.data());
  umain::SetRun(run);
  // Set up only after the map and the old picture are written, and held in a variable so that it
  // lasts through the run.
  const auto writer = InstallWriter({"HalfWay", 100, 32, TFailure::NoSpace}, 0);

  auto& form = testing_support::KelvaneForm();
  // The form's timer is what starts the run set above, from inside the message loop, so the error
  // takes the same way out as in the program.
  form.tmrFirstRun->Enabled = true;
  widgets::Application.Run();

  // The timer must be off afterwards, or it could start the run again.
  EXPECT_FALSE(form.tmrFirstRun->Enabled);
  EXPECT_EQ(widgets::Application.ExitCode, 1);
  ASSERT_EQ(FDialogs.Dialogs.size(), 1u);
  // The reason is built with the program's own helpers, so the test does not depend on the
  // system's wording.
  EXPECT_EQ(FDialogs.Dialogs[0].Text,
            "Unable to write file \"" + out +
                "\": " + base::SystemErrorText(base::SystemErrorCode(TFailure::NoSpace)));
  // Listing the whole directory also catches a partial or temporary file under another name.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
  EXPECT_EQ(ReadFileBytes(dir / "m.map"), mapBefore);
}

INSTANTIATE_TEST_SUITE_P(BothRuns, RunWithFailingWrite,
                         ::testing::Values(TNamedRun{"Kelvane", umain::KelvaneRun, "out.bmp"},
                                           TNamedRun{"Kelvane", umain::KelvaneRun, "out.png"},
                                           TNamedRun{"Sorbenil", umain::SorbenilRun, "out.bmp"},
                                           TNamedRun{"Sorbenil", umain::SorbenilRun, "out.png"}),
                         [](const ::testing::TestParamInfo<TNamedRun>& info) {
                           // Test names must be unique and may not hold the dot of "out.png", so
                           // the cases become KelvaneBmp, KelvanePng, SorbenilBmp and SorbenilPng.
                           return std::string(info.param.Name) +
                                  (std::string(info.param.Output) == "out.png" ? "Png" : "Bmp");
                         });

}  // namespace
