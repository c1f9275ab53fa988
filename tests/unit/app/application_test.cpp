// The application and the programs' forms: parameters, the message loop and
// its termination, errors that leave a handler, and what each form stream holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/umain.h"
#include "assets/form_stream.h"
#include "base/rtl/resources.h"
#include "support/app/form_fixture.h"
#include "support/app/form_reference_guard.h"
#include "support/base/state_guards.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/timer.h"

namespace {

using widgets::Application;

// Gives each test recorded dialogs, a clear termination request and a way to set the command line.
// Application itself is shared by the whole program, so what a test leaves in it, such as its
// parameters, is still there for the next.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form's own timer must not take part in these loops.
    testing_support::KelvaneForm().tmrFirstRun->Enabled = false;
  }
  // Passes args to the application as main would, the program's name first. The strings and the
  // pointers to them are members, so they stay valid until the test ends.
  void Start(std::vector<std::string> args) {
    FArgs = std::move(args);
    FArgv.clear();
    // Pointers are taken only once FArgs is complete; adding a string later could move the others
    // and leave these dangling.
    for (auto& a : FArgs) FArgv.push_back(a.data());
    Application.Initialize(static_cast<int>(FArgv.size()), FArgv.data());
  }

  // Declared before its guard and so destroyed after it: the backend is detached while the
  // recorder still exists.
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
  std::vector<std::string> FArgs;
  std::vector<char*> FArgv;
};

TEST_F(ApplicationTest, ParametersCountFromOneAndMissingOnesAreEmpty) {
  // Four arguments make three parameters, as the program's name is not counted. Parameter 2 is
  // given but empty and 4 lies past the end; both read as empty text.
  Start({"/usr/bin/prog.exe", "a", "", "c"});
  EXPECT_EQ(Application.ParamCount(), 3);
  EXPECT_EQ(Application.ParamStr(1), "a");
  EXPECT_EQ(Application.ParamStr(2), "");
  EXPECT_EQ(Application.ParamStr(3), "c");
  EXPECT_EQ(Application.ParamStr(4), "");
  EXPECT_EQ(widgets::ProgramFileName(), "prog.exe");
  EXPECT_EQ(widgets::ApplicationTitle(), "prog");
}

TEST_F(ApplicationTest, TerminationWaitsForTheRunningHandler) {
  widgets::TTimer timer;
  timer.Interval = 10;
  int calls = 0;
  bool ranOn = false;
  timer.OnTimer = [&](base::TComponent&) {
    ++calls;
    Application.Terminate();
    ranOn = true;  // the request only marks the application
  };
  Application.Run();
  // The timer is never switched off, so a single call shows that the loop stopped because of the
  // request.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ranOn);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, ErrorLeavingAHandlerIsReportedAndEndsTheProgram) {
  widgets::TTimer timer;
  int calls = 0;
  // The exception must not come out of Run: it has to end up as one error dialog and an exit code.
  timer.OnTimer = [&](base::TComponent&) {
    ++calls;
    throw std::runtime_error("\"abc\" is an invalid integer");
  };
  // The exit code belongs to the shared application; clearing it shows that the 1 below comes from
  // this run.
  Application.ExitCode = 0;
  Application.Run();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(FDialogs.Dialogs.size(), 1u);
  EXPECT_EQ(FDialogs.Dialogs[0].Caption, "Error");
  EXPECT_EQ(FDialogs.Dialogs[0].Type, widgets::mtError);
  EXPECT_EQ(FDialogs.Dialogs[0].Text, "\"abc\" is an invalid integer");
  EXPECT_EQ(Application.ExitCode, 1);
}

TEST_F(ApplicationTest, DialogsOpenedWhileTerminatingCloseAtOnce) {
  widgets::MessageDlg("first", widgets::mtError, widgets::Buttons(widgets::mbOK));
  // Splits the dialogs in two: the first opens normally, while the later ones are still recorded
  // but marked as closed at once.
  widgets::RequestTermination();
  widgets::MessageDlg("second", widgets::mtError, widgets::Buttons(widgets::mbOK));
  widgets::ShowMessage("third");
  ASSERT_EQ(FDialogs.Dialogs.size(), 3u);
  EXPECT_FALSE(FDialogs.Dialogs[0].ClosedAtOnce);
  EXPECT_TRUE(FDialogs.Dialogs[1].ClosedAtOnce);
  EXPECT_TRUE(FDialogs.Dialogs[2].ClosedAtOnce);
  EXPECT_EQ(FDialogs.Dialogs[2].Type, widgets::mtInformation);
}

TEST_F(ApplicationTest, SorbenilWithoutParametersShowsBothMessagesTheSecondClosingAtOnce) {
  Start({"sorbenil"});
  testing_support::KelvaneForm();
  umain::SorbenilRun();
  // Compared letter for letter, spelling included, so a change here must go with one in the
  // program's messages.
  const std::string usage = "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";
  ASSERT_EQ(FDialogs.Dialogs.size(), 2u);
  EXPECT_EQ(FDialogs.Dialogs[0].Text, "Error: Wrong number of paramiters specified. " + usage);
  EXPECT_FALSE(FDialogs.Dialogs[0].ClosedAtOnce);
  // The two spaces after "file" enclose the map's name, which is empty because no parameter was
  // given.
  EXPECT_EQ(FDialogs.Dialogs[1].Text, "Error: Map file  does not exist. " + usage);
  // The run goes on to check the map after the first message, and by then termination has been
  // requested.
  EXPECT_TRUE(FDialogs.Dialogs[1].ClosedAtOnce);
  for (const auto& d : FDialogs.Dialogs) EXPECT_EQ(d.Caption, "Error");
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, KelvaneWithSixParametersShowsOnlyTheWrongNumberMessage) {
  Start({"kelvane", "Y", "none.map", "out.bmp", "x", "y", "z"});
  testing_support::KelvaneForm();
  umain::KelvaneRun();
  // The map is not complained of as well, so this run stops at the wrong count, where Sorbenil's
  // goes on to a second message.
  ASSERT_EQ(FDialogs.Dialogs.size(), 1u);
  // Searching back from position 0 can match only at the start, so the rest of the usage text is
  // left open.
  EXPECT_EQ(FDialogs.Dialogs[0].Text.rfind(
                "Error: Wrong number of paramiters specified. Kelvane Usage: ", 0),
            0u);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, FormCarriesItsStoredSettingsAndComponents) {
  const umain::TfrmKelvane& form = testing_support::KelvaneForm();
  EXPECT_EQ(form.Name, "frmKelvane");
  EXPECT_EQ(form.Caption, "Loading map...");
  EXPECT_EQ(form.Cursor, widgets::crHourGlass);
  EXPECT_EQ(form.BorderStyle, widgets::bsDialog);
  // The icons are a set of bits; comparing the whole value also rules out any other icon.
  EXPECT_EQ(form.BorderIcons, 1u << widgets::biSystemMenu);
  EXPECT_EQ(form.Position, widgets::poScreenCenter);
  EXPECT_EQ(form.WindowState, widgets::wsMinimized);
  EXPECT_EQ(form.ShowInTaskBar, widgets::stNever);
  EXPECT_TRUE(form.AutoSize);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::array{form.Left, form.Top, form.Width, form.Height}),
            (std::array{640, 488, 224, 48}));
  EXPECT_EQ(form.tmrFirstRun->Interval, 10);
  ASSERT_TRUE(form.tmrFirstRun->OnTimer);
  for (const imaging::TImageList* list :
       {form.ilTiles0, form.ilTiles1, form.ilTiles2, form.ilTiles3}) {
    EXPECT_EQ(list->Count(), 256);
    EXPECT_EQ(list->Width, 16);
    EXPECT_EQ(list->Height, 16);
  }
  EXPECT_EQ(form.ilMiniMapTiles->Count(), 256);
  EXPECT_EQ(form.ilMiniMapTiles->Width, 1);
  EXPECT_EQ(form.ilTrees->Count(), 259);
  EXPECT_EQ(form.ilTrees->Width, 200);
  EXPECT_TRUE(form.ilTrees->Masked);
  // The components in stream order.
  std::vector<std::string> names;
  // Collecting the names first lets one comparison check number, names and order together.
  for (int i = 0; i < form.ComponentCount(); ++i) names.push_back(form.Components(i).Name);
  EXPECT_EQ(names, (std::vector<std::string>{"ilTiles0", "ilTiles1", "ilTiles2", "ilTiles3",
                                             "ilMiniMapTiles", "tmrFirstRun", "ilTrees"}));
}

}  // namespace

namespace {

TEST(SorbenilForm, CarriesThePaletteAndFourEmptyTileLists) {
  std::ifstream in(SORBENIL_FORM_STREAM, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  // A file that does not open also gives an empty vector, so the test stops here before
  // registering it as a form.
  ASSERT_FALSE(stream.empty());
  // Called before the guards below, while the usual form data is still registered and the
  // reference has not yet moved to sorbenil's form.
  testing_support::KelvaneForm();
  // Creating sorbenil's form moves the form reference to it.
  const testing_support::TFormReferenceGuard formReference;
  // The registration only refers to the bytes of stream, which is declared earlier and so outlives
  // this guard.
  const testing_support::TResourceGuard sorbenilForm("TfrmKelvane", "FORMDATA", stream);
  {
    // The inner block destroys this form before the guards put the registration and the reference
    // back.
    umain::TfrmKelvane sorbenil;
    for (const imaging::TImageList* list :
         {sorbenil.ilTiles0, sorbenil.ilTiles1, sorbenil.ilTiles2, sorbenil.ilTiles3}) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->Count(), 0);
      EXPECT_EQ(list->Width, 32);
      EXPECT_EQ(list->Height, 32);
    }
    // This form has no tree list, so the member stays null; code shared by both programs must
    // allow for that.
    EXPECT_EQ(sorbenil.ilTrees, nullptr);
    ASSERT_NE(sorbenil.ilMiniMapTiles, nullptr);
    EXPECT_EQ(sorbenil.ilMiniMapTiles->Count(), 256);
    // One known entry shows that the colours themselves were loaded, not just 256 places for them.
    EXPECT_EQ(sorbenil.ilMiniMapTiles->Image(26).Pixel(0, 0), 0x7A7309u);
    EXPECT_EQ(sorbenil.tmrFirstRun->Interval, 10);
    EXPECT_EQ(sorbenil.Caption, "Loading map...");
    // A copy out of an empty list leaves the bitmap as it was.
    imaging::TBitmap bmp;
    sorbenil.ilTiles2->GetBitmap(17, bmp);
    EXPECT_EQ(bmp.Width(), 0);
  }
}

}  // namespace
