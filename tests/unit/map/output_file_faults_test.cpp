// Writes of the map's pictures that fail part-way below the output file, in
// every way a write can fail: no file and no scratch file is left, an old
// picture stays whole, a device is kept; an interrupted write is retried.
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

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/output_file.h"
#include "base/process/file_handle.h"
#include "map/umap.h"
#include "support/base/faulty_write.h"
#include "support/device_nodes.h"
#include "support/files_after.h"
#include "support/imaging/recording_guard.h"
#include "support/map/form_images.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::gWriter;
using testing_support::InstallWriter;
using testing_support::kNoLimit;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;
using testing_support::TWriterFault;
using umap::TMapData;

using base::TFailure;
// Makes the writes below the output file fail at chosen points and checks what is left on disk.
// Each row is one way to fail, and each FailingWrite test runs once for every row. The fixture
// loads a map from m.map, a test renders a picture from it, and SaveFailing installs the faulty
// writer, saves and expects an EWriteError. The test then lists the folder, where m.map must be
// the only file unless an older picture was there. The last test has writes interrupted instead,
// and the save must succeed.
const TWriterFault kFaults[] = {
    {"FullAtOnce", 0, 1 << 20, TFailure::NoSpace},
    {"AfterTheHeaders", 54, 1 << 20, TFailure::IoFailure},
    {"InsideTheHeaders", 20, 1 << 20, TFailure::NoSpace},
    {"SmallPiecesThenFull", 100, 7, TFailure::NoSpace},
    {"AllButTheLastByte", -1, 1 << 20, TFailure::FileTooLarge},
    {"TakesNothing", 0, 1 << 20, TFailure::NoSpace, true},
    {"TakesNothingAfterAWhile", 300, 64, TFailure::NoSpace, true},
};

class FailingWrite : public ::testing::TestWithParam<TWriterFault> {
 protected:
  void SetUp() override {
    testing_support::KelvaneForm();
    // The map file stays in FDir for the whole test, which is why the listings expect "m.map" and
    // not an empty folder.
    NumberedMap(40, 30).WriteTo(FDir / "m.map");
    FMap->LoadMap(FDir / "m.map");
    FMap->InitTreeOffsets();
    FMap->Tile(2, 2).TreeType = 104;
  }

  // Saves with the writer in place; the error must name the path.
  void SaveFailing(void (TMapData::*save)(const std::string&), const imaging::TBitmap& picture,
                   const std::string& path) {
    // Right for BMP output only: 54 bytes of headers and then the pixel data. A PNG's size has to
    // be measured and passed to the other overload.
    SaveFailing(save, 54 + picture.PixelDataSize(), path);
  }
  void SaveFailing(void (TMapData::*save)(const std::string&), std::size_t fileSize,
                   const std::string& path) {
    // Installed after rendering and held in a local, so it covers the save and not the checks that
    // follow in the test.
    const auto writer = InstallWriter(GetParam(), fileSize);
    try {
      (*FMap.*save)(path);
      ADD_FAILURE() << "the save went through";
    } catch (const base::EWriteError& e) {
      // The message must give the path the caller asked for, not the name of a scratch file.
      EXPECT_NE(std::string(e.what()).find("Unable to write file \"" + path + "\""),
                std::string::npos)
          << e.what();
    }
  }

  TScratchDir FDir;
  std::unique_ptr<TMapData> FMap = std::make_unique<TMapData>();
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
};

TEST_P(FailingWrite, SaveMapLeavesNoFileAndNoScratchFile) {
  FMap->RenderMap(0, 0, 3, 2, "Y");
  // SaveFailing is given the bitmap by reference, so a null one has to end the test here.
  ASSERT_TRUE(FMap->MapBitmap);
  SaveFailing(&TMapData::SaveMap, *FMap->MapBitmap, FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

TEST_P(FailingWrite, ARecordedPictureWrittenBandByBandLeavesNoFileAndNoScratchFile) {
  // Recorded whatever its size, so that the picture goes out in many pieces.
  {
    // The threshold matters only while the picture is drawn; it stays recorded after the guard has
    // gone, as the check of Recorded() confirms.
    testing_support::TRecordingThresholdGuard everyPicture(0);
    FMap->RenderMap(0, 0, 37, 27, "Y");
  }
  ASSERT_TRUE(FMap->MapBitmap);
  ASSERT_TRUE(FMap->MapBitmap->Recorded());
  SaveFailing(&TMapData::SaveMap, *FMap->MapBitmap, FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

TEST_P(FailingWrite, APngPictureLeavesNoFileAndNoScratchFile) {
  // Recorded, so that it goes out in several pieces, some of them compressed
  // on the pool's threads while the write fails.
  {
    testing_support::TRecordingThresholdGuard everyPicture(0);
    FMap->RenderMap(0, 0, 37, 27, "Y");
  }
  FMap->RenderMiniMap();
  using TSave = void (TMapData::*)(const std::string&);
  for (const TSave save : {TSave{&TMapData::SaveMap}, TSave{&TMapData::SaveMiniMap}}) {
    // A PNG's length depends on how well it compresses, so the picture is first saved without a
    // fault to learn its size. That copy goes to a folder of its own, or it would appear in the
    // listing of FDir.
    TScratchDir whole;
    (*FMap.*save)(whole / "p.png");
    SaveFailing(save, fs::file_size(whole / "p.png"), FDir / "out.png");
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
  }
}

TEST_P(FailingWrite, SaveMiniMapLeavesNoFileAndNoScratchFile) {
  FMap->RenderMiniMap();
  SaveFailing(&TMapData::SaveMiniMap, *FMap->MiniMapBitmap, FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

TEST_P(FailingWrite, AnOldPictureStaysWholeUntilTheNewOneIsWritten) {
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  // Cutting the map bytes to nothing and adding raw ones makes a file of just the three bytes of
  // old.
  testing_support::TMapBytes(0, 0).CutTo(0).Raw(old).WriteTo(FDir / "out.bmp");
  FMap->RenderMiniMap();
  SaveFailing(&TMapData::SaveMiniMap, *FMap->MiniMapBitmap, FDir / "out.bmp");
  FMap->RenderMap(1, 1, 4, 3, "Y");
  // The second failing save finds the old picture still in place, so both kinds of picture are
  // tried against the same file.
  SaveFailing(&TMapData::SaveMap, *FMap->MapBitmap, FDir / "out.bmp");
  EXPECT_EQ(ReadFileBytes(FDir / "out.bmp"), old);
  EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{"m.map", "out.bmp"}));
}

TEST_P(FailingWrite, ADeviceIsWrittenInPlaceAndKept) {
  const std::string null = FDir / "null";
  if (!testing_support::MakeDeviceNode(null, testing_support::TDevice::Null))
    GTEST_SKIP() << "no device nodes";
  FMap->RenderMiniMap();
  SaveFailing(&TMapData::SaveMiniMap, *FMap->MiniMapBitmap, null);
  // The node must still be a character device, neither removed nor replaced by a regular file.
  EXPECT_TRUE(testing_support::IsCharacterDevice(null));
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingWrite, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<TWriterFault>& info) {
                           // The row's name becomes part of the test's name, so names in kFaults
                           // must be unique and hold only letters, digits and underscores.
                           return std::string(info.param.Name);
                         });

TEST(InterruptedWrite, IsRetriedAndThePictureIsWhole) {
  TScratchDir dir;
  imaging::TBitmap picture;
  picture.SetSize(37, 11);
  // The colours change along both axes, up to 36 * 7 = 252 and 10 * 20 = 200, so a piece lost or
  // written twice would change the file.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) picture.SetPixel(x, y, imaging::RGBToColor(x * 7, y * 20, 99));
  picture.SaveToFile(dir / "whole.bmp");
  {
    const auto writer = InstallWriter({"Interrupted", kNoLimit, 50, TFailure::NoSpace, true}, 0);
    gWriter.Interrupt = true;
    picture.SaveToFile(dir / "pieces.bmp");
  }
  // Shows that the save really went out in pieces: 11 rows of 112 bytes and 54 of headers make
  // 1286 bytes, which at 50 a call takes at least 26 calls.
  EXPECT_GT(gWriter.Calls, 10u);
  EXPECT_EQ(ReadFileBytes(dir / "pieces.bmp"), ReadFileBytes(dir / "whole.bmp"));
}

}  // namespace
