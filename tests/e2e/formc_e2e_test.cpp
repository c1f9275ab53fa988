// The form compiler end to end: a description that is wrong in one way fails
// the build with exit status 1 and one line naming the file at fault, and
// leaves no output behind (stream, index or table of decoded images), not
// even an old one that would look up to date.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TScratchDir;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A description of one image list whose images come from folder "img".
std::string ImageListDescription(int count) {
  return "object frmKelvane: TfrmKelvane\n"
         "  object ilTrees: TImageList\n"
         "    Bitmap = images(\"img\", " +
         std::to_string(count) +
         ")\n"
         "  end\n"
         "end\n";
}

const fs::path kTile = fs::path(KELVANE_SOURCE_DIR) / "assets/tiles/0/000.xpm";

class FormcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cross build's form compiler runs on the build machine, where these
    // tests cannot start it.
    if (std::string(FORMC_PATH).empty())
      GTEST_SKIP() << "the form compiler is built for the build machine only";
    fs::create_directory(FDir.Path() / "img");
  }

  void AddImage(const std::string& name) { fs::copy_file(kTile, FDir.Path() / "img" / name); }

  // Compiles description into a folder that already holds old outputs.
  testing_support::TRunResult Compile(const std::string& description) {
    WriteText(FDir.Path() / "test.form", description);
    for (const char* output : kOutputs) WriteText(FDir.Path() / output, "an old output");
    return RunProgram(FORMC_PATH, {"test.form", kOutputs[0], kOutputs[1], kOutputs[2]},
                      FDir.Path().string());
  }

  bool OutputExists() const {
    for (const char* output : kOutputs)
      if (fs::exists(FDir.Path() / output)) return true;
    return false;
  }

  static constexpr const char* kOutputs[] = {"out.bin", "out.index", "out.decoded"};

  TScratchDir FDir;
};

TEST_F(FormcTest, AWellFormedDescriptionCompiles) {
  AddImage("000.xpm");
  AddImage("001.xpm");
  const auto result = Compile(ImageListDescription(2));
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stderr, "");
  EXPECT_GT(fs::file_size(FDir.Path() / "out.bin"), fs::file_size(kTile));
  // The table of the two 16 x 16 tiles: its header, two directory entries
  // and the pixels of each, which have no mask.
  std::ifstream decoded(FDir.Path() / "out.decoded", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(decoded)), {});
  EXPECT_EQ(table.size(), 6u + 2 * 24 + 2 * 16 * 48);
  EXPECT_EQ(table.substr(0, 6), std::string("dx\x02\0\0\0", 6));
}

TEST_F(FormcTest, ASyntaxErrorNamesTheFileAndTheLine) {
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"object frmKelvane: TfrmKelvane\n  Left = 640\n  Top 488\nend\n",
       "test.form:3: expected '=' after the property name"},
      {"object frmKelvane: TfrmKelvane\n\n\n  Caption = \"open\nend\n",
       "test.form:4: unterminated string"},
      {"# a comment\nobject frmKelvane: TfrmKelvane\n  Left = 640\n",
       "test.form:4: missing 'end' of object frmKelvane"},
      {"object frmKelvane: TfrmKelvane\n  Bitmap = pictures(\"img\", 2)\nend\n",
       "test.form:2: unknown image source pictures()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto result = Compile(c.Text);
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stderr, std::string("formc: error: ") + c.Message + "\n");
    EXPECT_FALSE(OutputExists());
  }
}

TEST_F(FormcTest, AnImageCountThatDoesNotMatchTheFolder) {
  AddImage("000.xpm");
  AddImage("001.xpm");
  for (int count : {1, 3}) {
    SCOPED_TRACE(count);
    const auto result = Compile(ImageListDescription(count));
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stderr,
              "formc: error: img: 2 .xpm files where " + std::to_string(count) + " are expected\n");
    EXPECT_FALSE(OutputExists());
  }
}

TEST_F(FormcTest, AnImageFileOutsideTheNumbering) {
  AddImage("000.xpm");
  AddImage("007.xpm");
  const auto result = Compile(ImageListDescription(2));
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(result.Stderr, "formc: error: img/001.xpm: missing\n");
  EXPECT_FALSE(OutputExists());
}

TEST_F(FormcTest, AMalformedImageNamesItsFile) {
  AddImage("000.xpm");
  WriteText(FDir.Path() / "img" / "001.xpm", "/* XPM */\nstatic char *x[] = {\n\"2 2 1 1\",\n};\n");
  const auto result = Compile(ImageListDescription(2));
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(result.Stderr.rfind("formc: error: img/001.xpm: ", 0), 0u) << result.Stderr;
  EXPECT_FALSE(OutputExists());
}

}  // namespace
