// Writes of a picture that fail part-way below the output file, in every way
// a write can fail: no file and no scratch file is left, an old picture stays
// whole, a device is kept; an interrupted write is retried.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/output_file.h"
#include "support/base/faulty_write.h"
#include "support/base/raw_files.h"
#include "support/device_nodes.h"
#include "support/files_after.h"
#include "support/map_bytes.h"

namespace {

using testing_support::Entries;
using testing_support::gWriter;
using testing_support::InstallWriter;
using testing_support::kNoLimit;
using testing_support::RawPicture;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;
using testing_support::TWriterFault;

using base::TFailure;
using testing_support::kFaults;

// A picture of 40 x 30 pixels, of 120 bytes a row.
constexpr int kWidth = 40, kHeight = 30;
constexpr std::size_t kRow = kWidth * 3;

class FailingWrite : public ::testing::TestWithParam<TWriterFault> {
 protected:
  // Writes the picture with the writer in place, piece bytes a call; the
  // error must name the path.
  void WriteFailing(const std::string& path, std::size_t piece) {
    const auto writer = InstallWriter(GetParam(), FPicture.size());
    try {
      testing_support::WriteRawFile(path, FPicture, piece);
      ADD_FAILURE() << "the write went through";
    } catch (const base::EWriteError& e) {
      EXPECT_NE(std::string(e.what()).find("Unable to write file \"" + path + "\""),
                std::string::npos)
          << e.what();
    }
  }

  TScratchDir FDir;
  const std::vector<std::uint8_t> FPicture = RawPicture(kWidth, kHeight);
};

// Whole, as one write, and a row at a time as the pictures go out in bands.
TEST_P(FailingWrite, LeavesNoFileAndNoScratchFile) {
  testing_support::TMapBytes(0, 0).CutTo(0).Raw({'m'}).WriteTo(FDir / "m.map");
  for (const std::size_t piece : {FPicture.size(), kRow}) {
    SCOPED_TRACE("in pieces of " + std::to_string(piece));
    WriteFailing(FDir / "out.bmp", piece);
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
  }
}

TEST_P(FailingWrite, AnOldPictureStaysWholeUntilTheNewOneIsWritten) {
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  testing_support::TMapBytes(0, 0).CutTo(0).Raw(old).WriteTo(FDir / "out.bmp");
  WriteFailing(FDir / "out.bmp", FPicture.size());
  WriteFailing(FDir / "out.bmp", kRow);
  EXPECT_EQ(ReadFileBytes(FDir / "out.bmp"), old);
  EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{"out.bmp"}));
}

TEST_P(FailingWrite, ADeviceIsWrittenInPlaceAndKept) {
  const std::string null = FDir / "null";
  if (!testing_support::MakeDeviceNode(null, testing_support::TDevice::Null))
    GTEST_SKIP() << "no device nodes";
  WriteFailing(null, FPicture.size());
  EXPECT_TRUE(testing_support::IsCharacterDevice(null));
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingWrite, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<TWriterFault>& info) {
                           return std::string(info.param.Name);
                         });

TEST(InterruptedWrite, IsRetriedAndThePictureIsWhole) {
  TScratchDir dir;
  std::vector<std::uint8_t> picture = RawPicture(37, 11);
  for (std::size_t at = 54; at < picture.size(); ++at)
    picture[at] = static_cast<std::uint8_t>(at * 7);
  {
    const auto writer = InstallWriter({"Interrupted", kNoLimit, 50, TFailure::NoSpace, true}, 0);
    gWriter.Interrupt = true;
    testing_support::WriteRawFile(dir / "pieces.bmp", picture);
  }
  EXPECT_GT(gWriter.Calls, 10u);
  EXPECT_EQ(ReadFileBytes(dir / "pieces.bmp"), picture);
}

}  // namespace
