// Faults below the map model: writes that fail part-way, and map files that
// stop being readable between the existence test and the open.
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
#include "base/errors/io_error.h"
#include "base/errors/system_error.h"
#include "base/files/file_handle.h"
#include "base/output/output_file.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "support/device_nodes.h"
#include "support/files_after.h"
#include "support/form_fixture.h"
#include "support/map_bytes.h"
#include "support/platform_files.h"
#include "support/state_guards.h"
#include "unit/unreadable_map.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/timer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;
using umap::TMapData;

// ---------------------------------------------------------------------------
// A writer that takes the place of write(2) below SaveToFile: it lets a
// number of bytes through, in pieces of at most a given size, and then fails.

struct TWriterFault {
  const char* Name;
  std::ptrdiff_t Limit;       // bytes let through; negative counts back from the end of the file
  std::size_t Piece;          // largest piece one call takes
  base::TFailure Error;       // once the limit is reached
  bool TakesNothing = false;  // instead of failing, the call takes nothing
};
// Test lists show the fault's name, not its bytes.
void PrintTo(const TWriterFault& f, std::ostream* os) {
  *os << f.Name;
}

constexpr std::ptrdiff_t kNoLimit = std::numeric_limits<std::ptrdiff_t>::max();

struct {
  std::size_t Limit = 0, Piece = 0, Written = 0;
  int Error = 0;
  bool Interrupt = false;  // every other call is interrupted before it writes
  unsigned Calls = 0;
} gWriter;

std::ptrdiff_t FaultyWrite(base::TNativeHandle file, const void* data, std::size_t size) {
  ++gWriter.Calls;
  if (gWriter.Interrupt && gWriter.Calls % 2 == 1) {
    base::SetLastSystemError(base::SystemErrorCode(base::TFailure::Interrupted));
    return -1;
  }
  if (gWriter.Written >= gWriter.Limit) {
    if (gWriter.Error == 0) return 0;
    base::SetLastSystemError(gWriter.Error);
    return -1;
  }
  const std::size_t n = std::min({size, gWriter.Piece, gWriter.Limit - gWriter.Written});
  const std::ptrdiff_t done = base::WriteToHandle(file, data, n);
  if (done > 0) gWriter.Written += static_cast<std::size_t>(done);
  return done;
}

// Writes go through the faulty writer until the returned guard ends.
[[nodiscard]] testing_support::TWriteFunctionGuard InstallWriter(const TWriterFault& fault,
                                                                 std::size_t fileSize) {
  gWriter = {};
  gWriter.Limit = fault.Limit == kNoLimit ? std::numeric_limits<std::size_t>::max()
                  : fault.Limit < 0       ? fileSize - static_cast<std::size_t>(-fault.Limit)
                                          : static_cast<std::size_t>(fault.Limit);
  gWriter.Piece = fault.Piece;
  gWriter.Error = fault.TakesNothing ? 0 : base::SystemErrorCode(fault.Error);
  return testing_support::TWriteFunctionGuard(FaultyWrite);
}

using base::TFailure;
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
    NumberedMap(40, 30).WriteTo(FDir / "m.map");
    FMap->LoadMap(FDir / "m.map");
    FMap->InitTreeOffsets();
    FMap->Tile(2, 2).TreeType = 104;
  }

  // Saves with the writer in place; the error must name the path.
  void SaveFailing(void (TMapData::*save)(const std::string&), const imaging::TBitmap& picture,
                   const std::string& path) {
    SaveFailing(save, 54 + picture.PixelDataSize(), path);
  }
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

TEST_P(FailingWrite, SaveMapLeavesNoFileAndNoScratchFile) {
  FMap->RenderMap(0, 0, 3, 2, "Y");
  ASSERT_TRUE(FMap->MapBitmap);
  SaveFailing(&TMapData::SaveMap, *FMap->MapBitmap, FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

TEST_P(FailingWrite, ARecordedPictureWrittenBandByBandLeavesNoFileAndNoScratchFile) {
  // Recorded whatever its size, so that the picture goes out in many pieces.
  {
    testing_support::TRecordingThresholdGuard everyPicture(0);
    FMap->RenderMap(0, 0, 37, 27, "Y");
  }
  ASSERT_TRUE(FMap->MapBitmap);
  ASSERT_NE(FMap->MapBitmap->Drawing(), nullptr);
  SaveFailing(&TMapData::SaveMap, *FMap->MapBitmap, FDir / "out.bmp");
  EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"m.map"});
}

TEST_P(FailingWrite, APngPictureLeavesNoFileAndNoScratchFile) {
  // Recorded, so that it goes out in several pieces, some of them compressed
  // on the second thread while the write fails.
  {
    testing_support::TRecordingThresholdGuard everyPicture(0);
    FMap->RenderMap(0, 0, 37, 27, "Y");
  }
  FMap->RenderMiniMap();
  for (const auto save : {&TMapData::SaveMap, &TMapData::SaveMiniMap}) {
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
  testing_support::TMapBytes(0, 0).CutTo(0).Raw(old).WriteTo(FDir / "out.bmp");
  FMap->RenderMiniMap();
  SaveFailing(&TMapData::SaveMiniMap, *FMap->MiniMapBitmap, FDir / "out.bmp");
  FMap->RenderMap(1, 1, 4, 3, "Y");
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
  EXPECT_TRUE(testing_support::IsCharacterDevice(null));
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingWrite, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<TWriterFault>& info) {
                           return std::string(info.param.Name);
                         });

TEST(InterruptedWrite, IsRetriedAndThePictureIsWhole) {
  TScratchDir dir;
  imaging::TBitmap picture;
  picture.SetSize(37, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) picture.SetPixel(x, y, imaging::RGBToColor(x * 7, y * 20, 99));
  picture.SaveToFile(dir / "whole.bmp");
  {
    const auto writer = InstallWriter({"Interrupted", kNoLimit, 50, TFailure::NoSpace, true}, 0);
    gWriter.Interrupt = true;
    picture.SaveToFile(dir / "pieces.bmp");
  }
  EXPECT_GT(gWriter.Calls, 10u);
  EXPECT_EQ(ReadFileBytes(dir / "pieces.bmp"), ReadFileBytes(dir / "whole.bmp"));
}

// ---------------------------------------------------------------------------
// A whole run whose write fails part-way: reported, status 1, and nothing at
// the output path (the old file was cleared before the map was read).

// A program's run by its name and the output's: test lists show the names,
// not the address of the run.
struct TNamedRun {
  const char* Name;
  umain::TRun Run;
  const char* Output;
};
void PrintTo(const TNamedRun& r, std::ostream* os) {
  *os << r.Name << " " << r.Output;
}

class RunWithFailingWrite : public ::testing::TestWithParam<TNamedRun> {
 protected:
  void SetUp() override { testing_support::KelvaneForm(); }
  void TearDown() override { umain::SetRun(nullptr); }
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
};

TEST_P(RunWithFailingWrite, IsReportedAndLeavesNoPicture) {
  TScratchDir dir;
  NumberedMap(8, 7).WriteTo(dir / "m.map");
  const auto mapBefore = ReadFileBytes(dir / "m.map");
  const umain::TRun run = GetParam().Run;
  const std::string out = dir / GetParam().Output;
  testing_support::WriteOldPicture(out);
  std::vector<std::string> args =
      run == umain::KelvaneRun
          ? std::vector<std::string>{"kelvane", "Y", dir / "m.map", out, "0", "0", "-1", "-1"}
          : std::vector<std::string>{"sorbenil", dir / "m.map", out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  widgets::Application.Initialize(static_cast<int>(argv.size()), argv.data());
  umain::SetRun(run);
  const auto writer = InstallWriter({"HalfWay", 100, 32, TFailure::NoSpace}, 0);

  auto& form = testing_support::KelvaneForm();
  form.tmrFirstRun->Enabled = true;
  widgets::Application.Run();

  EXPECT_FALSE(form.tmrFirstRun->Enabled);
  EXPECT_EQ(widgets::Application.ExitCode, 1);
  ASSERT_EQ(FDialogs.Dialogs.size(), 1u);
  EXPECT_EQ(FDialogs.Dialogs[0].Text,
            "Unable to write file \"" + out +
                "\": " + base::SystemErrorText(base::SystemErrorCode(TFailure::NoSpace)));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
  EXPECT_EQ(ReadFileBytes(dir / "m.map"), mapBefore);
}

INSTANTIATE_TEST_SUITE_P(BothRuns, RunWithFailingWrite,
                         ::testing::Values(TNamedRun{"Kelvane", umain::KelvaneRun, "out.bmp"},
                                           TNamedRun{"Kelvane", umain::KelvaneRun, "out.png"},
                                           TNamedRun{"Sorbenil", umain::SorbenilRun, "out.bmp"},
                                           TNamedRun{"Sorbenil", umain::SorbenilRun, "out.png"}),
                         [](const ::testing::TestParamInfo<TNamedRun>& info) {
                           return std::string(info.param.Name) +
                                  (std::string(info.param.Output) == "out.png" ? "Png" : "Bmp");
                         });

// ---------------------------------------------------------------------------
// Map files that pass the existence test and then cannot be opened.

TEST_F(UnreadableMap, AFileThatComesAndGoesIsLoadedReportedMissingOrNotFound) {
  // The map is renamed away and back while it is loaded over and over. Each
  // load either reads it whole, finds it missing before the open (the
  // message), or loses it between the test and the open (the I/O error).
  NumberedMap(4, 3).WriteTo(FDir / "m.map");
  // Where files are opened without sharing, a map opened while it is being
  // renamed is a sharing violation.
  const bool sharingModes = testing_support::THeldOpen(FDir / "m.map").Held();
  const std::string path = FDir / "m.map", away = FDir / "away.map";
  struct TFlipper {
    TFlipper(const std::string& a, const std::string& b)
        : Thread([this, a, b] {
            while (!Stop) {
              std::error_code ignored;
              fs::rename(a, b, ignored);
              fs::rename(b, a, ignored);
            }
          }) {}
    ~TFlipper() {
      Stop = true;
      Thread.join();
    }
    std::atomic<bool> Stop{false};
    std::thread Thread;
  } flipper(path, away);
  int loaded = 0, missing = 0, notFound = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < until) {
    FDialogs.Dialogs.clear();
    auto map = std::make_unique<TMapData>();
    const std::string error = LoadError(*map, path);
    if (!error.empty() && error == "Access denied" && sharingModes) {
      ++notFound;  // opened while the rename had it: Windows' sharing violation
    } else if (!error.empty()) {
      ASSERT_EQ(error, "File not found");
      ASSERT_EQ(map->MapWidth, 0);
      ++notFound;
    } else if (!FDialogs.Dialogs.empty()) {
      ASSERT_EQ(FDialogs.Dialogs[0].Text,
                "Can't load map file: \"" + path + "\" : File does not exist!");
      ASSERT_EQ(map->MapWidth, 0);
      ++missing;
    } else {
      ASSERT_EQ(map->MapWidth, 4);
      ASSERT_EQ(map->MapHeight, 3);
      ASSERT_EQ(map->Tile(4, 3).TileIndex, 34);
      ++loaded;
    }
  }
  RecordProperty("loaded", loaded);
  RecordProperty("missing", missing);
  RecordProperty("not_found", notFound);
  // The file is away about half the time: both outcomes must have been met,
  // or the loads above never raced the renames.
  EXPECT_GT(loaded, 0) << "never loaded";
  EXPECT_GT(missing + notFound, 0) << "never found away";
}

}  // namespace
