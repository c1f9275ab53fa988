// Hostile maps end to end: headers the grid cannot hold, the smallest and
// largest maps, every byte value, random bytes and every cut of a file, for
// both programs. Each case states its outcome (hostile_posix.h).
// POSIX only: its folders are made and compared through openat, readlinkat and device nodes.
#include "e2e/hostile_posix.h"

namespace hostile {
namespace {

// Map contents: headers the grid cannot hold, the smallest and largest maps,
// every byte value, extra bytes.
std::vector<HostileCase> MapCases() {
  std::vector<HostileCase> cases;
  for (Program p : kBoth) {
    for (auto [w, h] : {std::pair{221, 1}, std::pair{1, 221}, std::pair{255, 255},
                        std::pair{221, 0}, std::pair{0, 221}})
      cases.push_back(On(p, "Header" + std::to_string(w) + "By" + std::to_string(h))
                          .WithMap(Header(w, h))
                          .Fails(TooLarge("m.map", w, h))
                          .Removes({"out.bmp"}));
    cases.push_back(On(p, "Header0By1")
                        .WithMap(Header(0, 1))
                        .Fails(NoColumns("m.map", 1))
                        .Removes({"out.bmp"}));
    // Maps with no cell to draw: one record is read for a height of 0.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{1, 1}, std::pair{2, 1}}) {
      const auto c = On(p, "NothingToDraw" + std::to_string(w) + "By" + std::to_string(h))
                         .WithMap(TMapBytes(w, h).Cell({7, 1, 104}).Bytes())
                         .Removes({"out.bmp"});
      cases.push_back(p == Program::Sorbenil ? c.FailsAfterLoading(NoPixel("m.map", w, h))
                                             : c.FailsAfterLoading(kOutOfRange));
    }
    cases.push_back(DrawsWhole(On(p, "ControlBytesAreOrdinaryValues")
                                   .WithMap(TMapBytes(3, 3)
                                                .Raw(Bytes(23, 10))
                                                .Raw(Bytes(23, 13))
                                                .Raw(Bytes(23, 26))
                                                .Raw(Bytes(23, 0))
                                                .Raw(Bytes(23, 255))
                                                .Raw(Bytes(23, 0x1A))
                                                .Raw(Bytes(23, '\n'))
                                                .Raw(Bytes(23, '\r'))
                                                .Raw(Bytes(23, 0x7F))
                                                .Bytes())));
    cases.push_back(DrawsWhole(On(p, "BytesAfterTheLastRecordAreNeverRead")
                                   .WithMap(NumberedMap(5, 4).Raw(Bytes(5000, 0xFF)).Bytes())));
    cases.push_back(DrawsWhole(On(p, "OneByteFileIs3Wide26High").WithMap({3})));
    cases.push_back(DrawsWhole(On(p, "EmptyFileIs26By26").WithMap({})));
  }
  // Every tree type, one in each drawn cell, clipped at the picture's edges.
  TMapBytes trees(17, 17);
  for (int y = 1; y <= 17; ++y)
    for (int x = 1; x <= 17; ++x) {
      const int type = x <= 16 && y <= 16 ? (y - 1) * 16 + (x - 1) : 255;
      trees.Cell({static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(x + y),
                  static_cast<std::uint8_t>(type)});
    }
  cases.push_back(DrawsWhole(On(Program::Kelvane, "EveryTreeType").WithMap(trees.Bytes())));
  // The largest map the grid holds, complete and as a bare header.
  cases.push_back(
      DrawsWhole(On(Program::Sorbenil, "Largest220By220").WithMap(NumberedMap(220, 220).Bytes())));
  cases.push_back(
      DrawsWhole(On(Program::Sorbenil, "Largest220By220HeaderOnly").WithMap(Header(220, 220))));
  cases.push_back(
      KelvaneOn("Largest220By220LastCells", {"Y", "m.map", "out.bmp", "201", "203", "218", "218"})
          .WithMap(NumberedMap(220, 220).Bytes())
          .Draws("out.bmp", {201, 203, 218, 218, true}));
  cases.push_back(
      KelvaneOn("Largest220By220HeaderOnly", {"y", "m.map", "out.bmp", "0", "200", "30", "-1"})
          .WithMap(Header(220, 220))
          .Draws("out.bmp", {0, 200, 30, 218, true}));
  return cases;
}

// Maps of random bytes, with the outcome the header gives.
std::vector<HostileCase> RandomCases() {
  std::vector<HostileCase> cases;
  std::mt19937 random(20240611);
  for (Program p : kBoth)
    for (int i = 0; i < 16; ++i) {
      Bytes bytes(random() % 3000);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      const Bytes read = AsRead(bytes);
      const int w = read[0], h = read[4];
      HostileCase c = p == Program::Kelvane
                          ? KelvaneOn("Random" + std::to_string(i),
                                      {"Y", "m.map", "out.bmp", "1", "1", "4", "3"})
                          : On(p, "Random" + std::to_string(i));
      c = c.WithMap(bytes).Removes({"out.bmp"});
      if (w > 220 || h > 220)
        c = c.Fails(TooLarge("m.map", w, h));
      else if (w == 0 && h > 0)
        c = c.Fails(NoColumns("m.map", h));
      else if (p == Program::Sorbenil)
        c = w <= 1 || h <= 1 ? c.FailsAfterLoading(NoPixel("m.map", w, h))
                             : c.Draws("out.bmp").Removes({});
      else
        c = w < 6 || h < 5 ? c.FailsAfterLoading(kOutOfRange)
                           : c.Draws("out.bmp", {1, 1, 4, 3, true}).Removes({});
      cases.push_back(c);
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Maps, Hostile, ::testing::ValuesIn(MapCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(RandomMaps, Hostile, ::testing::ValuesIn(RandomCases()), CaseName);

// Every truncation point of a small map: a short file reads on as bytes of 26.
class HostileTruncation : public ::testing::TestWithParam<Program> {};

TEST_P(HostileTruncation, EveryCutReadsOnAs26) {
  TMapBytes whole(3, 3);
  for (int k = 0; k < 9; ++k)
    whole.Cell({static_cast<std::uint8_t>(200 + k), static_cast<std::uint8_t>(k + 1),
                static_cast<std::uint8_t>(k % 2 ? 104 : 255)});
  for (std::size_t cut = 0; cut <= whole.Bytes().size(); ++cut) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
    HostileCase c = DrawsWhole(On(GetParam(), "Cut").WithMap(TMapBytes(whole).CutTo(cut).Bytes()));
    Check(c);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HostileTruncation,
                         ::testing::Values(Program::Kelvane, Program::Sorbenil),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param == Program::Kelvane ? "Kelvane"
                                                                             : "Sorbenil");
                         });

}  // namespace
}  // namespace hostile
