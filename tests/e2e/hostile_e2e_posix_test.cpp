// Hostile input end to end: both programs on damaged, odd and oversized maps,
// odd paths and malformed coordinates. Each case states its outcome: the
// picture the reading rules give, or its exact message with exit status 1.
// Whatever the case, the program ends by itself, the map file stays as it
// was, nothing but the stated entries changes and no partial picture or
// scratch file is left behind.
// POSIX only: its folders are made and compared through openat, readlinkat and device nodes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "map/umap.h"
#include "support/app/form_fixture.h"
#include "support/bmp_reader.h"
#include "support/device_nodes.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/run_program.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing_support::kKelvaneUsage;
using testing_support::kSorbenilUsage;
using testing_support::NumberedMap;
using testing_support::TDevice;
using testing_support::TMapBytes;
using testing_support::TScratchDir;

// ---------------------------------------------------------------------------
// Files below paths longer than one system call takes: every step goes
// through a descriptor of the folder above it.

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    if (slash > from) parts.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  return parts;
}

// The descriptor of the folder holding relative path's last component,
// creating the folders on the way when asked.
int ParentOf(int root, const std::string& path, bool create, std::string& last) {
  auto parts = Components(path);
  last = parts.back();
  parts.pop_back();
  int fd = ::dup(root);
  for (const std::string& part : parts) {
    if (create) ::mkdirat(fd, part.c_str(), 0755);
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  return fd;
}

// A descriptor of the same folder with a reading position of its own.
int Reopened(int dirFd) {
  return ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Bytes ReadAll(int fd) {
  Bytes content;
  std::uint8_t buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    content.insert(content.end(), buffer, buffer + n);
  return content;
}

// A scratch folder whose whole tree is removed at the end, however deep.
class THostileDir {
 public:
  THostileDir() : FFd(::open(FDir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~THostileDir() {
    RemoveContents(FFd);
    ::close(FFd);
  }
  THostileDir(const THostileDir&) = delete;
  THostileDir& operator=(const THostileDir&) = delete;

  std::string Path() const { return FDir.Path().string(); }
  std::string operator/(const std::string& name) const { return FDir / name; }
  int Fd() const { return FFd; }

  void Write(const std::string& path, const Bytes& content) const {
    std::string last;
    const int parent = ParentOf(FFd, path, true, last);
    ASSERT_GE(parent, 0) << path;
    const int fd = ::openat(parent, last.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(parent);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  void MakeFolders(const std::string& path) const {
    std::string last;
    const int parent = ParentOf(FFd, path + "/x", true, last);
    ASSERT_GE(parent, 0) << path;
    ::close(parent);
  }

 private:
  static void RemoveContents(int dirFd) {
    DIR* d = ::fdopendir(Reopened(dirFd));
    if (!d) return;
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    ::closedir(d);
    for (const auto& [name, folder] : entries) {
      if (folder) {
        const int sub =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) RemoveContents(sub), ::close(sub);
      }
      ::unlinkat(dirFd, name.c_str(), folder ? AT_REMOVEDIR : 0);
    }
  }

  TScratchDir FDir;
  int FFd;
};

// What the scratch folder holds, entry by entry: kind and content.
struct TEntry {
  char Kind;      // f file, d folder, l link, o anything else
  Bytes Content;  // of a file, or a link's target
  bool operator==(const TEntry&) const = default;
};
using TSnapshot = std::map<std::string, TEntry>;

void Walk(int dirFd, const std::string& prefix, TSnapshot& out) {
  DIR* d = ::fdopendir(Reopened(dirFd));
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      out[path] = {'d', {}};
      const int sub =
          ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) Walk(sub, path, out), ::close(sub);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlinkat(dirFd, name.c_str(), target, sizeof target);
      out[path] = {'l', Bytes(target, target + std::max<ssize_t>(n, 0))};
    } else if (S_ISREG(st.st_mode)) {
      const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      out[path] = {'f', fd >= 0 ? ReadAll(fd) : Bytes{}};
      if (fd >= 0) ::close(fd);
    } else {
      out[path] = {'o', {}};
    }
  }
}

TSnapshot Snapshot(const THostileDir& dir) {
  TSnapshot s;
  Walk(dir.Fd(), "", s);
  return s;
}

// Entries that differ between what the folder should hold and what it holds.
std::string Differences(const TSnapshot& expected, const TSnapshot& actual) {
  std::string text;
  auto shortName = [](const std::string& p) {
    return p.size() > 80 ? "..." + p.substr(p.size() - 77) : p;
  };
  for (const auto& [path, entry] : expected) {
    auto it = actual.find(path);
    if (it == actual.end())
      text += "  gone: " + shortName(path) + "\n";
    else if (!(it->second == entry))
      text += "  changed: " + shortName(path) + "\n";
  }
  for (const auto& [path, entry] : actual)
    if (!expected.count(path)) text += "  new: " + shortName(path) + "\n";
  return text;
}

// ---------------------------------------------------------------------------
// What the reading rules give for a map file's bytes.

constexpr std::uint8_t kPastEnd = 26;

// The file as the reader sees it: every byte it reads, past the end as 26,
// and nothing it never reads.
Bytes AsRead(const Bytes& file) {
  const std::size_t width = file.size() > 0 ? file[0] : kPastEnd;
  const std::size_t height = file.size() > 4 ? file[4] : kPastEnd;
  const std::size_t records = height == 0 ? 1 : width * height;
  Bytes read(file);
  read.resize(8 + 23 * records, kPastEnd);
  return read;
}

// The oracle for the minimap's colours is the palette the program carries,
// read from its own form: the cases check which cell's colour lands where.
std::uint32_t PaletteColour(int index) {
  return testing_support::KelvaneForm().ilMiniMapTiles->Image(index).Pixel(0, 0);
}

// ---------------------------------------------------------------------------
// The cases.

enum class Program { Kelvane, Sorbenil };

const char* NameOf(Program p) {
  return p == Program::Kelvane ? "kelvane" : "sorbenil";
}
void PrintTo(Program p, std::ostream* os) {
  *os << NameOf(p);
}

// The warning of a map that ends before the records its header asks for, as
// path names it; empty for a map that holds them all.
std::string ShortMapWarning(Program p, const std::string& path, const Bytes& file) {
  const Bytes read = AsRead(file);
  const std::size_t asked = (read.size() - 8) / 23;
  const std::size_t whole = file.size() < 8 ? 0 : std::min(asked, (file.size() - 8) / 23);
  if (whole == asked) return "";
  const std::string name = path == "-" ? "The map on standard input" : "Map file \"" + path + "\"";
  return std::string(NameOf(p)) + ": warning: " + name + " holds " + std::to_string(whole) +
         (whole == 1 ? " whole cell record" : " whole cell records") + " of the " +
         std::to_string(asked) + " that its " + std::to_string(read[0]) + " x " +
         std::to_string(read[4]) + " header asks for; the missing bytes read as 26\n";
}

// Kelvane's rectangle once the ends of -1 are replaced, and its trees switch.
struct TView {
  int StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  bool Trees = false;
};

struct HostileCase {
  std::string Name;
  Program Prog = Program::Sorbenil;
  std::vector<std::string> Args;                  // "{dir}" stands for the scratch folder
  Bytes Map;                                      // the map file's bytes
  std::string MapFile = "m.map";                  // where they are written; empty for nowhere
  std::function<void(const THostileDir&)> Setup;  // after the map and an old out.bmp
  int Status = 1;
  std::string Stderr;                // exactly; "{dir}" substituted
  std::string Picture;               // the entry that must hold the picture
  TView View;                        // Kelvane's, for the picture
  std::vector<std::string> Removed;  // entries the run removes
  // The run reads the map's records, so a map that ends before them is
  // warned of ahead of Stderr.
  bool Loads = false;
  std::string Warnings;  // warning lines, given before anything is read

  HostileCase WithMap(Bytes map, std::string file = "m.map") const {
    HostileCase c = *this;
    c.Map = std::move(map);
    c.MapFile = std::move(file);
    return c;
  }
  // A node of the system's device in the scratch folder; without the
  // privilege to make one the case is skipped.
  HostileCase WithDevice(std::string name, testing_support::TDevice device) const {
    return With([name, device](const THostileDir& d) {
      if (!testing_support::MakeDeviceNode(d / name, device)) GTEST_SKIP() << "no device nodes";
    });
  }
  HostileCase With(std::function<void(const THostileDir&)> setup) const {
    HostileCase c = *this;
    c.Setup = std::move(setup);
    return c;
  }
  HostileCase Fails(const std::string& message) const {
    HostileCase c = *this;
    c.Status = 1;
    c.Stderr = std::string(NameOf(Prog)) + ": " + message + "\n";
    return c;
  }
  // Fails once the map is read, as a refused rectangle or a map too small.
  HostileCase FailsAfterLoading(const std::string& message) const {
    HostileCase c = Fails(message);
    c.Loads = true;
    return c;
  }
  // A line of detail after the message.
  HostileCase Notes(const std::string& note) const {
    HostileCase c = *this;
    c.Stderr += std::string(NameOf(Prog)) + ": " + note + "\n";
    return c;
  }
  HostileCase Draws(std::string picture, TView view = {}) const {
    HostileCase c = *this;
    c.Status = 0;
    c.Stderr.clear();
    c.Picture = std::move(picture);
    c.View = view;
    c.Loads = true;
    return c;
  }
  // Succeeds without a picture to look at (written to a device).
  HostileCase Succeeds() const {
    HostileCase c = *this;
    c.Status = 0;
    c.Stderr.clear();
    return c;
  }
  HostileCase Warns(const std::string& warning) const {
    HostileCase c = *this;
    c.Warnings += std::string(NameOf(Prog)) + ": warning: " + warning + "\n";
    return c;
  }
  HostileCase Removes(std::vector<std::string> entries) const {
    HostileCase c = *this;
    c.Removed = std::move(entries);
    return c;
  }
};

std::string Substituted(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// The picture at path must be the one the reading rules give for the map's bytes.
void CheckPicture(const HostileCase& c, const std::string& path) {
  const Bytes read = AsRead(c.Map);
  const auto picture = testing_support::ReadPicture(path);
  ASSERT_TRUE(picture.Valid) << "not a whole picture";
  if (c.Prog == Program::Sorbenil) {
    // One pixel a cell in the palette colour of its tile index; the last
    // column and row are left out.
    const int width = read[0], height = read[4];
    ASSERT_EQ(picture.Width, width - 1);
    ASSERT_EQ(picture.Height, height - 1);
    for (int q = 0; q < picture.Height; ++q)
      for (int p = 0; p < picture.Width; ++p) {
        const std::size_t record =
            static_cast<std::size_t>(q) * static_cast<std::size_t>(width) + p;
        ASSERT_EQ(picture.At(p, q), PaletteColour(read[8 + 23 * record])) << p << "," << q;
      }
    return;
  }
  // Kelvane's picture is the one the map model draws from a complete file of
  // the same bytes. The renderer is the oracle here: the cases check how a
  // damaged file is read, not how a cell is drawn (the region renderer's and
  // the tree overlay's unit tests check the drawing itself, cell by cell).
  TScratchDir oracle;
  TMapBytes(0, 0).CutTo(0).Raw(read).WriteTo(oracle / "whole.map");
  testing_support::KelvaneForm();
  umap::TMapData map;
  {
    widgets::TRecordingDialogBackend dialogs;
    const testing_support::TDialogBackendGuard dialogGuard(dialogs);
    const testing_support::TTerminationGuard terminationGuard;
    map.LoadMap(oracle / "whole.map");
    map.InitTreeOffsets();
    map.RenderMap(c.View.StartX, c.View.StartY, c.View.EndX, c.View.EndY, c.View.Trees ? "Y" : "N");
  }
  ASSERT_TRUE(map.MapBitmap) << "the stated rectangle is refused";
  ASSERT_EQ(picture.Width, map.MapBitmap->Width());
  ASSERT_EQ(picture.Height, map.MapBitmap->Height());
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x)
      ASSERT_EQ(picture.At(x, y), map.MapBitmap->Pixel(x, y)) << x << "," << y;
}

void Check(const HostileCase& c) {
  THostileDir dir;
  if (!c.MapFile.empty()) dir.Write(c.MapFile, c.Map);
  dir.Write("out.bmp", testing_support::OldPictureBytes());
  if (c.Setup) c.Setup(dir);
  if (::testing::Test::IsSkipped()) return;
  const TSnapshot before = Snapshot(dir);

  std::vector<std::string> args;
  for (const std::string& a : c.Args) args.push_back(Substituted(a, dir.Path()));
  const auto result = testing_support::RunProgram(
      c.Prog == Program::Kelvane ? KELVANE_PATH : SORBENIL_PATH, args, dir.Path());
  ASSERT_EQ(result.Signal, 0) << "ended by signal " << result.Signal << "\n" << result.Stderr;
  EXPECT_EQ(result.ExitStatus, c.Status);
  const std::string mapArgument = args[c.Prog == Program::Kelvane ? 1 : 0];
  const std::string outputArgument = args[c.Prog == Program::Kelvane ? 2 : 1];
  // A failed run that removed the old picture ends by saying so.
  const bool removedOld = c.Status != 0 && std::find(c.Removed.begin(), c.Removed.end(),
                                                     outputArgument) != c.Removed.end();
  const std::string removedNote =
      removedOld ? testing_support::OldPictureRemovedNote(NameOf(c.Prog), outputArgument) : "";
  const std::string expectedStderr = c.Warnings +
                                     (c.Loads ? ShortMapWarning(c.Prog, mapArgument, c.Map) : "") +
                                     Substituted(c.Stderr, dir.Path());
  if (expectedStderr.find("Error: X Y paramiters are out of range.") != std::string::npos) {
    // A refused rectangle's message is followed by one line of detail (its
    // exact text is checked where the map's size is known by heart).
    EXPECT_EQ(result.Stderr.substr(0, expectedStderr.size()), expectedStderr);
    std::string detail =
        result.Stderr.substr(std::min(result.Stderr.size(), expectedStderr.size()));
    ASSERT_GE(detail.size(), removedNote.size()) << detail;
    EXPECT_EQ(detail.substr(detail.size() - removedNote.size()), removedNote);
    detail.resize(detail.size() - removedNote.size());
    EXPECT_EQ(detail.rfind("kelvane: the map is ", 0), 0u) << detail;
    EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 1) << detail;
  } else {
    EXPECT_EQ(result.Stderr, expectedStderr + removedNote);
  }

  // Everything stays as it was but the removed entries and the picture.
  TSnapshot expected = before;
  for (const std::string& name : c.Removed) {
    ASSERT_TRUE(expected.count(name)) << name << " was not there before the run";
    expected.erase(name);
  }
  const TSnapshot after = Snapshot(dir);
  if (!c.Picture.empty()) {
    auto it = after.find(c.Picture);
    ASSERT_TRUE(it != after.end() && it->second.Kind == 'f') << "no picture at " << c.Picture;
    CheckPicture(c, dir / c.Picture);
    expected[c.Picture] = it->second;
  }
  EXPECT_EQ(Differences(expected, after), "");
}

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.Name;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, OutcomeAsStated) {
  Check(GetParam());
}

std::string CaseName(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.Name;
}

// ---------------------------------------------------------------------------
// Building the tables.

const std::string kOutOfRange = "Error: X Y paramiters are out of range. " + kKelvaneUsage;

std::string Missing(Program p, const std::string& path) {
  return "Error: Map file " + path + " does not exist. " +
         (p == Program::Kelvane ? kKelvaneUsage : kSorbenilUsage);
}
std::string Cells(const std::string& path, int w, int h) {
  return "Map file \"" + path + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
         " cells; ";
}
std::string TooLarge(const std::string& path, int w, int h) {
  return Cells(path, w, h) + "the largest supported map is 220 x 220";
}
std::string NoColumns(const std::string& path, int h) {
  return Cells(path, 0, h) + "a map with rows needs at least one column";
}
std::string NoPixel(const std::string& path, int w, int h) {
  return Cells(path, w, h) +
         "the minimap leaves out the last column and row, so it has no pixel to draw and no "
         "picture is written";
}
std::string OverMap(const std::string& out, const std::string& map) {
  return "Output file \"" + out + "\" is the map file \"" + map +
         "\"; the map file is left as it is and no picture is written";
}
std::string CannotCreate(const std::string& out, const std::string& reason) {
  return "Unable to create file \"" + out + "\": " + reason;
}
std::string CannotWrite(const std::string& out, const std::string& reason) {
  return "Unable to write file \"" + out + "\": " + reason;
}
std::string Invalid(const std::string& text) {
  return "\"" + text + "\" is an invalid integer";
}
// The note after it: which coordinate parameter (4 to 7) the text was, and
// what it takes: a whole number, or for one that is too large its range.
enum class Want { WholeNumber, Range, Bits };
std::string NotAWholeNumber(std::size_t parameter, Want want = Want::WholeNumber) {
  static const char* const kNames[] = {"Start X", "Start Y", "End X", "End Y"};
  const std::string name =
      std::string(kNames[parameter - 4]) + " (parameter " + std::to_string(parameter) + ") ";
  switch (want) {
    case Want::Range:
      return name + "must lie within -2147483648 to 2147483647";
    case Want::Bits:
      return name + "takes at most 32 bits after its base prefix, such as $FFFFFFFF";
    case Want::WholeNumber:
      break;
  }
  return name + "must be a whole number such as 0, 17 or -1";
}

// A 20 x 12 map with trees in some cells.
Bytes ForestMap() {
  TMapBytes map(20, 12);
  for (int k = 0; k < 240; ++k)
    map.Cell({static_cast<std::uint8_t>(k * 37 % 256), static_cast<std::uint8_t>(k % 5),
              static_cast<std::uint8_t>(k % 4 ? 255 : k * 13 % 256)});
  return map.Bytes();
}

// The whole map of width x height, as the ends of -1 give it.
TView Whole(int width, int height, bool trees = true) {
  return {0, 0, width - 2, height - 2, trees};
}

HostileCase On(Program p, std::string name, const std::string& map = "m.map",
               const std::string& out = "out.bmp") {
  HostileCase c;
  c.Name = std::string(p == Program::Kelvane ? "Kelvane_" : "Sorbenil_") + std::move(name);
  c.Prog = p;
  c.Args = p == Program::Kelvane ? std::vector<std::string>{"Y", map, out, "0", "0", "-1", "-1"}
                                 : std::vector<std::string>{map, out};
  c.Map = ForestMap();
  return c;
}

HostileCase KelvaneOn(std::string name, std::vector<std::string> args) {
  HostileCase c = On(Program::Kelvane, std::move(name));
  c.Args = std::move(args);
  return c;
}

constexpr Program kBoth[] = {Program::Kelvane, Program::Sorbenil};

// A picture of the whole map for either program.
HostileCase DrawsWhole(const HostileCase& c, const std::string& picture = "out.bmp") {
  const Bytes read = AsRead(c.Map);
  return c.Draws(picture, Whole(read[0], read[4])).Removes({});
}

Bytes Header(int width, int height) {
  return TMapBytes(width, height).Bytes();
}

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

// Deep folders: a path of more than 4096 characters, and one of more than 255.
const std::string kDeep = [] {
  std::string path = "deep";
  for (int i = 0; i < 18; ++i) path += "/" + std::string(240, 'd');
  return path;
}();
const std::string kLong = "long/" + std::string(200, 'a');

void MakeSocket(const THostileDir& dir, const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir / name;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

// Map paths and output paths.
std::vector<HostileCase> PathCases() {
  std::vector<HostileCase> cases;
  for (Program p : kBoth) {
    auto missing = [p](std::string name, const std::string& map) {
      return On(p, std::move(name), map).Fails(Missing(p, map)).Removes({"out.bmp"});
    };
    // Map paths that name no readable file.
    cases.push_back(missing("MapIsAFolder", "sub")
                        .Notes("Map file \"sub\" is a folder, not a file")
                        .With([](const THostileDir& d) { d.MakeFolders("sub"); }));
    cases.push_back(missing("MapLinksToAFolder", "link")
                        .Notes("Map file \"link\" is a folder, not a file")
                        .With([](const THostileDir& d) {
                          d.MakeFolders("sub");
                          fs::create_symlink("sub", d / "link");
                        }));
    cases.push_back(
        missing("MapIsADanglingLink", "m.map").WithMap({}, "").With([](const THostileDir& d) {
          fs::create_symlink("gone.map", d / "m.map");
        }));
    cases.push_back(missing("MapLinkLoops", "loop.map").With([](const THostileDir& d) {
      fs::create_symlink("loop.map", d / "loop.map");
    }));
    cases.push_back(missing("MapPathEmpty", ""));
    cases.push_back(missing("MapPathTrailingSlash", "m.map/"));
    cases.push_back(
        missing("MapPathOver4096", kDeep + "/m.map").WithMap(ForestMap(), kDeep + "/m.map"));
    cases.push_back(missing("MapNameOver255", std::string(300, 'm') + ".map"));
    cases.push_back(missing("MapNameLooksLikeAnOption", "--help"));
    cases.push_back(missing("MapMissingOddName", "no such\n\"map\" \xff\xfe.map"));
    // A socket is not read, unless it is one of the run's own descriptors:
    // refused where a missing map is reported, before anything is cleared.
    cases.push_back(On(p, "MapIsASocket", "sock")
                        .With([](const THostileDir& d) { MakeSocket(d, "sock"); })
                        .Fails("Map file \"sock\" is a socket; it is not read"));
    // A map path that names something the reader cannot read: its error.
    cases.push_back(On(p, "MapReadFails", "/proc/self/mem")
                        .Fails("Unknown Run-Time error : 005")
                        .Notes("Cannot read map file \"/proc/self/mem\": Input/output error")
                        .Removes({"out.bmp"}));
    // Map paths that read.
    const std::string longMap = kLong + "/" + std::string(100, 'b') + ".map";
    cases.push_back(
        DrawsWhole(On(p, "MapPathOver255", longMap).WithMap(NumberedMap(4, 3).Bytes(), longMap)));
    cases.push_back(DrawsWhole(
        On(p, "MapIsDevNull", "null").WithMap({}, "").WithDevice("null", TDevice::Null)));
    // The device gives a 0 x 0 header and the one record that asks for.
    cases.push_back(
        On(p, "MapIsDevZero", "zero")
            .WithMap(Bytes(8 + 23, 0), "")
            .WithDevice("zero", TDevice::Zero)
            .FailsAfterLoading(p == Program::Sorbenil ? NoPixel("zero", 0, 0) : kOutOfRange)
            .Removes({"out.bmp"}));
    // Standard input that ends at once: the empty map, named as standard input.
    cases.push_back(DrawsWhole(On(p, "MapIsAnEmptyStandardInput", "-").WithMap({}, "")));
    cases.push_back(DrawsWhole(On(p, "MapThroughALink", "link.map").With([](const THostileDir& d) {
      fs::create_symlink("m.map", d / "link.map");
    })));
    cases.push_back(DrawsWhole(On(p, "MapByAbsolutePath", "{dir}/m.map")));
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"Blanks", "my map .map"},
             {"Quotes", "\"quoted\" 'map'.map"},
             {"Newline", "new\nline.map"},
             {"Tab", "tab\there.map"},
             {"NotUtf8", "\xff\xfe\x80.map"},
             {"Backslash", "back\\slash.map"},
             {"GlobCharacters", "*?[a].map"},
             {"LeadingDash", "-y.map"},
             {"Utf8", "\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0.map"}})
      cases.push_back(DrawsWhole(On(p, "MapName" + name, file).WithMap(ForestMap(), file)));

    // Output paths that cannot take the picture: the old file at out.bmp is
    // left alone, and so is whatever is at the output path.
    auto cannot = [p](std::string name, const std::string& out, const std::string& message) {
      return On(p, std::move(name), "m.map", out).Fails(message);
    };
    cases.push_back(cannot("OutputIsAFolder", "sub", CannotCreate("sub", "Is a directory"))
                        .With([](const THostileDir& d) { d.MakeFolders("sub"); }));
    cases.push_back(cannot("OutputIsTheCurrentFolder", ".", CannotCreate(".", "Is a directory")));
    cases.push_back(
        cannot("OutputIsDevFull", "full", CannotWrite("full", "No space left on device"))
            .WithDevice("full", TDevice::Full));
    cases.push_back(cannot("OutputInAMissingFolder", "no/out.bmp",
                           CannotCreate("no/out.bmp", "No such file or directory"))
                        .Notes("the folder \"no\" does not exist"));
    cases.push_back(cannot("OutputInsideAFile", "out.bmp/x.bmp",
                           CannotCreate("out.bmp/x.bmp", "Not a directory")));
    cases.push_back(cannot("OutputInsideTheMap", "m.map/x.bmp",
                           CannotCreate("m.map/x.bmp", "Not a directory")));
    cases.push_back(cannot("OutputTrailingSlashOnAFile", "out.bmp/",
                           CannotCreate("out.bmp/", "Not a directory")));
    cases.push_back(cannot("OutputTrailingSlashOnNothing", "new/",
                           CannotCreate("new/", "No such file or directory"))
                        .Notes("the folder \"new\" does not exist"));
    cases.push_back(cannot("OutputPathEmpty", "", CannotCreate("", "No such file or directory")));
    cases.push_back(cannot("OutputPathOver4096", kDeep + "/out.bmp",
                           CannotCreate(kDeep + "/out.bmp", "File name too long"))
                        .With([](const THostileDir& d) { d.MakeFolders(kDeep); }));
    const std::string longName = std::string(300, 'o') + ".bmp";
    cases.push_back(
        cannot("OutputNameOver255", longName, CannotCreate(longName, "File name too long")));
    cases.push_back(
        cannot("OutputIsASocket", "sock", CannotCreate("sock", "No such device or address"))
            .With([](const THostileDir& d) { MakeSocket(d, "sock"); }));
    // Output paths that reach the map file are refused before anything is deleted.
    auto overMap = [p](std::string name, const std::string& map, const std::string& out) {
      return On(p, std::move(name), map, out).Fails(OverMap(out, map));
    };
    cases.push_back(overMap("OutputIsTheMap", "m.map", "m.map"));
    cases.push_back(overMap("OutputIsTheMapDotSlash", "m.map", "./m.map"));
    cases.push_back(overMap("OutputIsTheMapAbsolute", "m.map", "{dir}/m.map"));
    cases.push_back(overMap("OutputIsTheMapThroughAFolder", "m.map", "sub/../m.map")
                        .With([](const THostileDir& d) { d.MakeFolders("sub"); }));
    cases.push_back(
        overMap("OutputLinksToTheMap", "m.map", "link.bmp").With([](const THostileDir& d) {
          fs::create_symlink("m.map", d / "link.bmp");
        }));
    cases.push_back(
        overMap("OutputIsAHardLinkOfTheMap", "m.map", "hard.bmp").With([](const THostileDir& d) {
          fs::create_hard_link(d / "m.map", d / "hard.bmp");
        }));
    cases.push_back(
        overMap("MapLinksToTheOutput", "link.map", "m.map").With([](const THostileDir& d) {
          fs::create_symlink("m.map", d / "link.map");
        }));
    // Output paths that take the picture.
    cases.push_back(
        On(p, "OutputIsDevNull", "m.map", "null").WithDevice("null", TDevice::Null).Succeeds());
    cases.push_back(DrawsWhole(On(p, "OutputIsADanglingLink").With([](const THostileDir& d) {
      fs::remove(d / "out.bmp");
      fs::create_symlink("nowhere/x.bmp", d / "out.bmp");
    })));
    // A link to a folder is neither an old picture nor a link to one: it
    // stays, and no file can be created in its place.
    cases.push_back(On(p, "OutputLinksToAFolder")
                        .With([](const THostileDir& d) {
                          d.MakeFolders("sub");
                          fs::remove(d / "out.bmp");
                          fs::create_symlink("sub", d / "out.bmp");
                        })
                        .Fails("Unable to create file \"out.bmp\": Is a directory"));
    cases.push_back(DrawsWhole(On(p, "OutputPathOver255", "m.map",
                                  kLong + "/" + std::string(100, 'c') + ".bmp"),
                               kLong + "/" + std::string(100, 'c') + ".bmp")
                        .With([](const THostileDir& d) { d.MakeFolders(kLong); }));
    cases.push_back(DrawsWhole(On(p, "OutputByAbsolutePath", "m.map", "{dir}/out.bmp")));
    for (const auto& [name, file] :
         std::vector<std::pair<std::string, std::string>>{{"Blanks", " out put .bmp"},
                                                          {"Quotes", "o\"u't.bmp"},
                                                          {"Newline", "out\n.bmp"},
                                                          {"NotUtf8", "\xc3\x28\xa0.bmp"},
                                                          {"LeadingDash", "-o.bmp"},
                                                          {"NoExtension", "picture"}})
      cases.push_back(DrawsWhole(On(p, "OutputName" + name, "m.map", file), file));
  }
  return cases;
}

// Kelvane's coordinates on the 20 x 12 map: every boundary of the rectangle
// check and every malformed form of a number.
std::vector<HostileCase> CoordinateCases() {
  std::vector<HostileCase> cases;
  struct Accepted {
    const char* name;
    std::vector<std::string> xy;
    TView view;
  };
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
    HostileCase c = KelvaneOn(std::string("Accepted") + a.name, {"Y", "m.map", "out.bmp"});
    c.Args.insert(c.Args.end(), a.xy.begin(), a.xy.end());
    cases.push_back(c.Draws("out.bmp", a.view));
  }

  struct Refused {
    const char* name;
    std::vector<std::string> xy;
  };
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
      std::vector<std::string> args = {"Y", "m.map", "out.bmp", "0", "0", "4", "3"};
      args[at] = text;
      cases.push_back(KelvaneOn("Malformed" + name + "AsParameter" + std::to_string(at + 1), args)
                          .Fails(Invalid(text))
                          .Notes(NotAWholeNumber(
                              at + 1, name == "TooLarge" ? Want::Range : Want::WholeNumber)));
    }
  cases.push_back(
      KelvaneOn("FirstMalformedIsReported", {"Y", "m.map", "out.bmp", "0", "x", "4", "y"})
          .Fails(Invalid("x"))
          .Notes(NotAWholeNumber(5)));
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

INSTANTIATE_TEST_SUITE_P(Maps, Hostile, ::testing::ValuesIn(MapCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(RandomMaps, Hostile, ::testing::ValuesIn(RandomCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Paths, Hostile, ::testing::ValuesIn(PathCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Coordinates, Hostile, ::testing::ValuesIn(CoordinateCases()), CaseName);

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
