// The pictures of the example map, byte for byte: the same hashes on every
// system the programs are built for, so that a build for another system
// (or another compiler) that draws or writes one pixel differently fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/map_bytes.h"
#include "support/run_program.h"
#include "support/sha256.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TScratchDir;

struct TSample {
  const char* Name;
  std::string Program;
  std::vector<std::string> Args;
  const char* Sha256;
};

class SamplePicture : public ::testing::TestWithParam<TSample> {};

TEST_P(SamplePicture, HasItsHash) {
  const TSample& s = GetParam();
  TScratchDir dir;
  std::filesystem::copy_file(std::filesystem::path(KELVANE_SOURCE_DIR) / "examples/sample.map",
                             dir.Path() / "sample.map");
  const auto r = RunProgram(s.Program, s.Args, dir.Path().string());
  ASSERT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_EQ(testing_support::Sha256Hex(ReadFileBytes(dir / "out.bmp")), s.Sha256);
}

INSTANTIATE_TEST_SUITE_P(
    ExampleMap, SamplePicture,
    ::testing::Values(TSample{"KelvaneWithTrees",
                              KELVANE_PATH,
                              {"Y", "sample.map", "out.bmp", "0", "0", "-1", "-1"},
                              "c7dc35667079629590dfca0c8169c463c471bae35e18e6da444e4524f38a6c8f"},
                      TSample{"KelvaneWithoutTrees",
                              KELVANE_PATH,
                              {"N", "sample.map", "out.bmp", "0", "0", "-1", "-1"},
                              "8731e0b388113c82593b82095417a0cb2f6be5540f8d78f832cdb815eaeb48c0"},
                      TSample{"Sorbenil",
                              SORBENIL_PATH,
                              {"sample.map", "out.bmp"},
                              "69ed81f73484134d054690977568d1a948b0154955ff185c3173e25381290668"}),
    [](const ::testing::TestParamInfo<TSample>& info) { return std::string(info.param.Name); });

}  // namespace
