#pragma once

// The two programs as the habit tests run them, in both of their files: each
// program's name, path, usage line and whole-map arguments, and the helpers
// that read what a run gave.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/expected_texts.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace each_program {

struct TProgram {
  const char* Name;
  std::string Path;
  const std::string& Usage;
  // The arguments of a whole-map run from map to output.
  std::function<std::vector<std::string>(const std::string&, const std::string&)> Args;
};

inline const TProgram kKelvane{"kelvane", KELVANE_PATH, testing_support::kKelvaneUsage,
                               [](const std::string& map, const std::string& out) {
                                 return std::vector<std::string>{"Y", map,  out, "0",
                                                                 "0", "-1", "-1"};
                               }};
inline const TProgram kSorbenil{"sorbenil", SORBENIL_PATH, testing_support::kSorbenilUsage,
                                [](const std::string& map, const std::string& out) {
                                  return std::vector<std::string>{map, out};
                                }};

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A line of the program's on standard error.
inline std::string Line(const TProgram& p, const std::string& text) {
  return std::string(p.Name) + ": " + text + "\n";
}

// The picture a plain run writes to a file, as the oracle of the others.
inline std::string ReferencePicture(const TProgram& p, const testing_support::TScratchDir& dir,
                                    const std::string& map) {
  const auto r = testing_support::RunProgram(p.Path, p.Args(map, "reference.bmp"), dir.Path());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  const std::string picture = Text(testing_support::ReadFileBytes(dir / "reference.bmp"));
  std::filesystem::remove(dir / "reference.bmp");
  return picture;
}

inline std::string ProgramName(const ::testing::TestParamInfo<const TProgram*>& info) {
  return info.param->Name;
}

// Test lists show the program's name, not the address of its entry.
inline void PrintTo(const TProgram* p, std::ostream* os) {
  *os << p->Name;
}

}  // namespace each_program
