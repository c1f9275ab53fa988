// Hostile coordinates end to end: every spelling of a number Kelvane takes
// and refuses, and Show Trees texts. Each case states its outcome
// (hostile_posix.h).
// POSIX only: its folders are made and compared through openat, readlinkat and device nodes.
#include "e2e/hostile_posix.h"

namespace hostile {
namespace {

// Kelvane's coordinates on the 20 x 12 map: every boundary of the rectangle
// check and every malformed form of a number.
std::vector<HostileCase> CoordinateCases() {
  // The tables reuse short names such as Empty, so each group puts its own prefix in front:
  // MalformedEmpty and ShowTreesEmpty stay distinct, as GoogleTest needs of the names in one
  // suite.
  std::vector<HostileCase> cases;
  struct Accepted {
    const char* name;
    std::vector<std::string> xy;
    // The rectangle the spellings must come to, start then end, and whether trees are drawn.
    TView view;
  };
  // On 20 x 12 cells an end must stay below 19 and 11, so 18 and 10 are the largest. An end of -1
  // stands for that last column or row: 3, 4, -1, -1 draws 3, 4 to 18, 10. The prefixed forms
  // spell the same corner in other bases: $11, %10001 and &21 are all 17. A leading zero does not
  // make a number octal, so +010 is ten, and $FFFFFFFF is taken as the 32 bits of -1.
  for (const Accepted& a : std::vector<Accepted>{
           {"LargestRectangle", {"0", "0", "18", "10"}, {0, 0, 18, 10, true}},
           {"SmallestAtTheFarCorner", {"17", "9", "18", "10"}, {17, 9, 18, 10, true}},
           {"SmallestAtTheOrigin", {"0", "0", "1", "1"}, {0, 0, 1, 1, true}},
           {"EndsOfMinusOne", {"3", "4", "-1", "-1"}, {3, 4, 18, 10, true}},
           {"Hexadecimal", {"$11", "0x9", "0X12", "$a"}, {17, 9, 18, 10, true}},
           {"MinusOneAllBits", {"0", "0", "$FFFFFFFF", "0xffffffff"}, {0, 0, 18, 10, true}},
           {"Binary", {"%10001", "%1001", "%10010", "%1010"}, {17, 9, 18, 10, true}},
           {"Octal", {"&21", "&11", "&22", "&12"}, {17, 9, 18, 10, true}},
           {"SignsAndLeadingZeros",
            {"+0", "-0", "00000000000000018", "+010"},
            {0, 0, 18, 10, true}},
           {"LeadingBlanksAndTabs", {" 1", "\t2", " \t 3", "\t\t4"}, {1, 2, 3, 4, true}},
           {"SignBeforeAPrefix", {"+$1", "+0x2", "+%11", "+&4"}, {1, 2, 3, 4, true}},
       }) {
    // The three fixed arguments come first, which makes the coordinates parameters 4 to 7, the
    // numbers that the notes of the malformed cases use.
    HostileCase c = KelvaneOn(std::string("Accepted") + a.name, {"Y", "m.map", "out.bmp"});
    c.Args.insert(c.Args.end(), a.xy.begin(), a.xy.end());
    cases.push_back(c.Draws("out.bmp", a.view));
  }

  // No rectangle is kept here, since a refused run draws nothing.
  struct Refused {
    const char* name;
    std::vector<std::string> xy;
  };
  // Each row breaks the check 0 <= start < end < size - 1 on at least one axis. Only an end may be
  // -1: a start of -1 stays negative and is refused, and so is an end of -2. Where the end is -1
  // it is replaced before the check, so columns 18 to -1 become 18 to 18, which is not two
  // columns. $80000000 and $FFFFFFFE are read as negative 32-bit values.
  for (const Refused& r : std::vector<Refused>{
           {"StartXMinusOne", {"-1", "0", "4", "3"}},
           {"StartYMinusOne", {"0", "-1", "4", "3"}},
           {"EndXOnTheLastColumn", {"0", "0", "19", "3"}},
           {"EndYOnTheLastRow", {"0", "0", "4", "11"}},
           {"EndXPastTheMap", {"0", "0", "20", "3"}},
           {"StartEqualsEndX", {"4", "0", "4", "3"}},
           {"StartEqualsEndY", {"0", "3", "4", "3"}},
           {"StartAfterEnd", {"5", "4", "4", "3"}},
           {"StartOnTheLastDrawnColumn", {"18", "0", "-1", "3"}},
           {"StartOnTheLastDrawnRow", {"0", "10", "4", "-1"}},
           {"EndXMinusTwo", {"0", "0", "-2", "3"}},
           {"EndYMinusTwo", {"0", "0", "4", "-2"}},
           {"StartsMinusOne", {"-1", "-1", "-1", "-1"}},
           {"SmallestInteger", {"-2147483648", "0", "4", "3"}},
           {"LargestInteger", {"0", "0", "2147483647", "3"}},
           {"LargestEverywhere", {"2147483647", "2147483647", "2147483647", "2147483647"}},
           {"SmallestAsHexadecimal", {"0", "$80000000", "4", "3"}},
           {"HexadecimalMinusTwo", {"0", "0", "$FFFFFFFE", "3"}},
       }) {
    HostileCase c = KelvaneOn(std::string("Refused") + r.name, {"Y", "m.map", "out.bmp"});
    c.Args.insert(c.Args.end(), r.xy.begin(), r.xy.end());
    // These numbers are well formed and fail only against the map's size, so the refusal comes
    // later than for a malformed number, and out.bmp is expected to be gone afterwards.
    cases.push_back(c.Fails(kOutOfRange).Removes({"out.bmp"}));
  }

  // Malformed numbers: reported before the map is tested or anything deleted.
  const std::vector<std::pair<std::string, std::string>> malformed = {
      {"Empty", ""},
      {"Blank", " "},
      {"Tab", "\t"},
      {"SignAlone", "-"},
      {"PlusAlone", "+"},
      {"DollarAlone", "$"},
      {"ZeroXAlone", "0x"},
      {"PercentAlone", "%"},
      {"AmpersandAlone", "&"},
      {"TrailingBlank", "1 "},
      {"TrailingTab", "1\t"},
      {"TrailingNewline", "1\n"},
      {"LeadingNewline", "\n1"},
      {"BlankAfterSign", "- 1"},
      {"Fraction", "1.0"},
      {"Exponent", "1e3"},
      {"Grouping", "1,000"},
      {"Underscore", "1_0"},
      {"Letters", "abc"},
      {"BadHexDigit", "0x1G"},
      {"BadBinaryDigit", "%102"},
      {"BadOctalDigit", "&8"},
      {"TwoSigns", "--1"},
      {"MixedSigns", "+-1"},
      {"SignAfterPrefix", "$-1"},
      {"SignAfterZeroX", "0x-1"},
      {"TwoPrefixes", "$0x1"},
      {"CPrefixBinary", "0b101"},
      {"FullwidthDigit", "\xef\xbc\x91"},
      {"ArabicIndicDigit", "\xd9\xa3"},
      {"NotUtf8", "\xff"},
      {"Infinity", "inf"},
  };
  // The text takes the place of start X, hence the 4 in the note. The other three coordinates are
  // valid, so nothing else can be the cause of the failure.
  for (const auto& [name, text] : malformed)
    cases.push_back(KelvaneOn("Malformed" + name, {"Y", "m.map", "out.bmp", text, "0", "4", "3"})
                        .Fails(Invalid(text))
                        .Notes(NotAWholeNumber(4)));
  // Whole numbers too large: the note gives the range instead.
  for (const auto& [name, text, want] : std::vector<std::tuple<std::string, std::string, Want>>{
           {"TooLarge", "2147483648", Want::Range},
           {"TooSmall", "-2147483649", Want::Range},
           {"TwentyDigits", " 99999999999999999999", Want::Range},
           {"HexadecimalOver32Bits", "$100000000", Want::Bits},
           {"ZeroXOver32Bits", "-0x100000000", Want::Bits},
           {"BinaryOver32Bits", "%111111111111111111111111111111111", Want::Bits},
           {"OctalOver32Bits", "&40000000000", Want::Bits}})
    cases.push_back(KelvaneOn("Malformed" + name, {"Y", "m.map", "out.bmp", text, "0", "4", "3"})
                        .Fails(Invalid(text))
                        .Notes(NotAWholeNumber(4, want)));
  // Each coordinate parameter is converted the same way.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"Empty", ""}, {"Letters", "abc"}, {"TooLarge", "2147483648"}, {"TrailingBlank", "1 "}})
    for (std::size_t at = 4; at < 7; ++at) {
      // The index counts from 0 and the parameters from 1, so 4 to 6 are parameters 5 to 7: start
      // Y, end X and end Y. Start X is left out because the loops above cover it. The arguments
      // are built afresh each time, so just one is malformed.
      std::vector<std::string> args = {"Y", "m.map", "out.bmp", "0", "0", "4", "3"};
      args[at] = text;
      // The parameter number in the name keeps MalformedEmptyAsParameter5 apart from the
      // MalformedEmpty made above. TooLarge is a whole number outside the range, so its note
      // differs from the others.
      cases.push_back(KelvaneOn("Malformed" + name + "AsParameter" + std::to_string(at + 1), args)
                          .Fails(Invalid(text))
                          .Notes(NotAWholeNumber(
                              at + 1, name == "TooLarge" ? Want::Range : Want::WholeNumber)));
    }
  // Parameters 5 and 7 are both malformed and just the 5 is reported: conversion goes from left to
  // right and ends at the first failure.
  cases.push_back(
      KelvaneOn("FirstMalformedIsReported", {"Y", "m.map", "out.bmp", "0", "x", "4", "y"})
          .Fails(Invalid("x"))
          .Notes(NotAWholeNumber(5)));
  // The map does not exist, yet the message is about parameter 7: even the last coordinate is
  // converted before the map is looked for.
  cases.push_back(
      KelvaneOn("MalformedWithTheMapMissing", {"Y", "none.map", "out.bmp", "0", "0", "4", "z"})
          .Fails(Invalid("z"))
          .Notes(NotAWholeNumber(7)));

  // Show-trees texts that are not Y or y draw no trees.
  for (const auto& [name, text] :
       std::vector<std::pair<std::string, std::string>>{{"TrailingBlank", "Y "},
                                                        {"Fullwidth", "\xef\xbc\xb9"},
                                                        {"NotUtf8", "\xd9"},
                                                        {"Yes", "yes"},
                                                        {"Empty", ""}})
    cases.push_back(KelvaneOn("ShowTrees" + name, {text, "m.map", "out.bmp", "0", "0", "-1", "-1"})
                        .Draws("out.bmp", Whole(20, 12, false))
                        .Warns(testing_support::ShowTreesWarning(text)));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Coordinates, Hostile, ::testing::ValuesIn(CoordinateCases()), CaseName);

}  // namespace
}  // namespace hostile
