// How the output file comes into place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/errors/errors.h"
#include "base/output/output_file.h"
#include "support/map_bytes.h"
#include "support/platform_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::ReadFileBytes;
using testing_support::TMapBytes;
using testing_support::TScratchDir;

const std::vector<std::uint8_t> kNew = {'B', 'M', 'n', 'e', 'w'};

// Until it is complete the file has no name (where the system has unnamed
// files; elsewhere only its scratch name shows), and an abandoned one leaves
// nothing behind.
TEST(OutputFile, IsInvisibleUntilCommitted) {
  TScratchDir dir;
  {
    base::TOutputFile file(dir / "out.bmp");
    file.Write(kNew.data(), kNew.size());
    const auto entries = Entries(dir.Path());
    if (testing_support::UnnamedFiles()) {
      EXPECT_TRUE(entries.empty());
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].rfind(".out.bmp-", 0), 0u) << entries[0];
    }
  }
  EXPECT_TRUE(Entries(dir.Path()).empty()) << "an abandoned file stays behind";

  base::TOutputFile file(dir / "out.bmp");
  file.Write(kNew.data(), kNew.size());
  file.Commit();
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.bmp"});
  EXPECT_EQ(ReadFileBytes(dir / "out.bmp"), kNew);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out.bmp").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Two runs writing one output: the one that finishes second finds the name
// taken and replaces the first one's file whole.
TEST(OutputFile, ReplacesAFileThatAppearedMeanwhile) {
  TScratchDir dir;
  base::TOutputFile file(dir / "out.bmp");
  file.Write(kNew.data(), kNew.size());
  TMapBytes(0, 0).CutTo(0).Raw({'B', 'M', 'o', 'l', 'd'}).WriteTo(dir / "out.bmp");
  file.Commit();
  EXPECT_EQ(ReadFileBytes(dir / "out.bmp"), kNew);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.bmp"})
      << "a scratch file stays behind";
}

TEST(OutputFile, CreationErrorsNameThePath) {
  TScratchDir dir;
  fs::create_directory(dir / "folder");
  for (const std::string& path : {dir / "folder", dir / "none/out.bmp"}) {
    try {
      base::TOutputFile file(path);
      ADD_FAILURE() << path;
    } catch (const base::EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Unable to create file \"" + path + "\": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
