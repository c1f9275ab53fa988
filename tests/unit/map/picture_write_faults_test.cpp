// The map's pictures that go out in many pieces, band by band and compressed
// on the pool's threads, when the write below the output file fails part-way:
// the failure reaches the caller and no file and no scratch file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "map/umap.h"
#include "support/base/faulty_write.h"
#include "support/files_after.h"
#include "support/imaging/recording_guard.h"
#include "support/map/form_images.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::InstallWriter;
using testing_support::NumberedMap;
using testing_support::TScratchDir;
using testing_support::TWriterFault;
using umap::TMapData;

using testing_support::kFaults;

class FailingPictureWrite : public ::testing::TestWithParam<TWriterFault> {
 protected:
  void SetUp() override {
    testing_support::KelvaneForm();
    NumberedMap(40, 30).WriteTo(FDir / "m.map");
    FMap->LoadMap(FDir / "m.map");
    FMap->InitTreeOffsets();
    FMap->Tile(2, 2).TreeType = 104;
    // Recorded whatever its size, so that the picture goes out in many
    // pieces.
    testing_support::TRecordingThresholdGuard everyPicture(0);
    FMap->RenderMap(0, 0, 37, 27, "Y");
  }

  // Saves with the writer in place; the error must name the path.
  void SaveFailing(void (TMapData::*save)(const std::string&), std::size_t fileSize,
                   const std::string& path) {
    const auto writer = InstallWriter(GetParam(), fileSize);
    try {
      (*FMap.*save)(path);
      ADD_FAILURE() << "the save went through";
    } catch (const base::EWriteError& e) {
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

TEST_P(FailingPictureWrite, ARecordedPictureWrittenBandByBandLeavesNoFileAndNoScratchFile) {
  ASSERT_TRUE(FMap->MapBitmap);
  ASSERT_TRUE(FMap->MapBitmap->Recorded());
  SaveFailing(&TMapData::SaveMap, 54 + FMap->MapBitmap->PixelDataSize(), FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

// Some of the pieces are compressed on the pool's threads while the write
// fails.
TEST_P(FailingPictureWrite, APngPictureLeavesNoFileAndNoScratchFile) {
  FMap->RenderMiniMap();
  using TSave = void (TMapData::*)(const std::string&);
  for (const TSave save : {TSave{&TMapData::SaveMap}, TSave{&TMapData::SaveMiniMap}}) {
    TScratchDir whole;
    (*FMap.*save)(whole / "p.png");
    SaveFailing(save, fs::file_size(whole / "p.png"), FDir / "out.png");
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingPictureWrite, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<TWriterFault>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
