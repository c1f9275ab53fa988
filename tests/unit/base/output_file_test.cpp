// How the output file comes into place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <vector>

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

// Large writes whose bytes lie a few bytes less far into a page of memory
// than into the file's pages go through a buffer placed otherwise, in
// pieces: the file holds the same bytes however the writes lie.
TEST(OutputFile, HoldsEveryByteWhereverTheWritesLieInMemory) {
  constexpr std::size_t kPage = 4096, kLarge = 600 * 1024;
  std::vector<std::uint8_t> memory(kLarge + 3 * kPage);
  const auto address = reinterpret_cast<std::uintptr_t>(memory.data());
  std::uint8_t* const page = memory.data() + (kPage - address % kPage) % kPage;
  for (std::size_t i = 0; i < memory.size(); ++i)
    memory[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  // A 54-byte header first: the large write then goes 54 bytes into the
  // file's page, which these places lie 54, 31, 14, 1, 0 bytes and -46
  // bytes short of.
  for (const std::size_t place : {std::size_t{0}, std::size_t{23}, std::size_t{40}, std::size_t{53},
                                  std::size_t{54}, std::size_t{100}}) {
    TScratchDir dir;
    std::vector<std::uint8_t> want(memory.begin(), memory.begin() + 54);
    want.insert(want.end(), page + place, page + place + kLarge);
    want.insert(want.end(), page + 9, page + 9 + 20000);
    {
      base::TOutputFile file(dir / "out.bmp");
      file.Write(memory.data(), 54);
      file.Write(page + place, kLarge);
      file.Write(page + 9, 20000);
      file.Commit();
    }
    ASSERT_EQ(ReadFileBytes(dir / "out.bmp"), want) << "place " << place;
  }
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
