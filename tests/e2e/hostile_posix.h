#pragma once

// Hostile input end to end: both programs on damaged, odd and oversized maps,
// odd paths and malformed coordinates. Each case states its outcome: the
// picture the reading rules give, or its exact message with exit status 1.
// Whatever the case, the program ends by itself, the map file stays as it
// was, nothing but the stated entries changes and no partial picture or
// scratch file is left behind.
//
// This header is what the tables share: scratch folders compared entry by
// entry, the reading rules of a damaged map, the case type with its builders,
// the check every case runs (registered in hostile_e2e_posix.cpp) and the
// texts the cases expect. The tables are hostile_{maps,paths,coordinates}_e2e_posix_test.cpp.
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

namespace hostile {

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

inline std::vector<std::string> Components(const std::string& path) {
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
inline int ParentOf(int root, const std::string& path, bool create, std::string& last) {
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
inline int Reopened(int dirFd) {
  return ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

inline Bytes ReadAll(int fd) {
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

inline void Walk(int dirFd, const std::string& prefix, TSnapshot& out) {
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

inline TSnapshot Snapshot(const THostileDir& dir) {
  TSnapshot s;
  Walk(dir.Fd(), "", s);
  return s;
}

// Entries that differ between what the folder should hold and what it holds.
inline std::string Differences(const TSnapshot& expected, const TSnapshot& actual) {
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
inline Bytes AsRead(const Bytes& file) {
  const std::size_t width = file.size() > 0 ? file[0] : kPastEnd;
  const std::size_t height = file.size() > 4 ? file[4] : kPastEnd;
  const std::size_t records = height == 0 ? 1 : width * height;
  Bytes read(file);
  read.resize(8 + 23 * records, kPastEnd);
  return read;
}

// The oracle for the minimap's colours is the palette the program carries,
// read from its own form: the cases check which cell's colour lands where.
inline std::uint32_t PaletteColour(int index) {
  return testing_support::KelvaneForm().ilMiniMapTiles->Image(index).Pixel(0, 0);
}

// ---------------------------------------------------------------------------
// The cases.

enum class Program { Kelvane, Sorbenil };

inline const char* NameOf(Program p) {
  return p == Program::Kelvane ? "kelvane" : "sorbenil";
}
inline void PrintTo(Program p, std::ostream* os) {
  *os << NameOf(p);
}

// The warning of a map that ends before the records its header asks for, as
// path names it; empty for a map that holds them all.
inline std::string ShortMapWarning(Program p, const std::string& path, const Bytes& file) {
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

inline std::string Substituted(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// The picture at path must be the one the reading rules give for the map's bytes.
inline void CheckPicture(const HostileCase& c, const std::string& path) {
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

inline void Check(const HostileCase& c) {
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

inline void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.Name;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

inline std::string CaseName(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.Name;
}

// ---------------------------------------------------------------------------
// Building the tables.

inline const std::string kOutOfRange = "Error: X Y paramiters are out of range. " + kKelvaneUsage;

inline std::string Missing(Program p, const std::string& path) {
  return testing_support::MapMissingText(NameOf(p), path);
}
inline std::string Cells(const std::string& path, int w, int h) {
  return "Map file \"" + path + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
         " cells; ";
}
inline std::string TooLarge(const std::string& path, int w, int h) {
  return Cells(path, w, h) + "the largest supported map is 220 x 220";
}
inline std::string NoColumns(const std::string& path, int h) {
  return Cells(path, 0, h) + "a map with rows needs at least one column";
}
inline std::string NoPixel(const std::string& path, int w, int h) {
  return Cells(path, w, h) +
         "the minimap leaves out the last column and row, so it has no pixel to draw and no "
         "picture is written";
}
inline std::string OverMap(const std::string& out, const std::string& map) {
  return "Output file \"" + out + "\" is the map file \"" + map +
         "\"; the map file is left as it is and no picture is written";
}
inline std::string CannotCreate(const std::string& out, const std::string& reason) {
  return "Unable to create file \"" + out + "\": " + reason;
}
inline std::string CannotWrite(const std::string& out, const std::string& reason) {
  return "Unable to write file \"" + out + "\": " + reason;
}
inline std::string Invalid(const std::string& text) {
  return "\"" + text + "\" is an invalid integer";
}
// The note after it: which coordinate parameter (4 to 7) the text was, and
// what it takes: a whole number, or for one that is too large its range.
enum class Want { WholeNumber, Range, Bits };
inline std::string NotAWholeNumber(std::size_t parameter, Want want = Want::WholeNumber) {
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
inline Bytes ForestMap() {
  TMapBytes map(20, 12);
  for (int k = 0; k < 240; ++k)
    map.Cell({static_cast<std::uint8_t>(k * 37 % 256), static_cast<std::uint8_t>(k % 5),
              static_cast<std::uint8_t>(k % 4 ? 255 : k * 13 % 256)});
  return map.Bytes();
}

// The whole map of width x height, as the ends of -1 give it.
inline TView Whole(int width, int height, bool trees = true) {
  return {0, 0, width - 2, height - 2, trees};
}

inline HostileCase On(Program p, std::string name, const std::string& map = "m.map",
                      const std::string& out = "out.bmp") {
  HostileCase c;
  c.Name = std::string(p == Program::Kelvane ? "Kelvane_" : "Sorbenil_") + std::move(name);
  c.Prog = p;
  c.Args = p == Program::Kelvane ? std::vector<std::string>{"Y", map, out, "0", "0", "-1", "-1"}
                                 : std::vector<std::string>{map, out};
  c.Map = ForestMap();
  return c;
}

inline HostileCase KelvaneOn(std::string name, std::vector<std::string> args) {
  HostileCase c = On(Program::Kelvane, std::move(name));
  c.Args = std::move(args);
  return c;
}

inline constexpr Program kBoth[] = {Program::Kelvane, Program::Sorbenil};

// A picture of the whole map for either program.
inline HostileCase DrawsWhole(const HostileCase& c, const std::string& picture = "out.bmp") {
  const Bytes read = AsRead(c.Map);
  return c.Draws(picture, Whole(read[0], read[4])).Removes({});
}

inline Bytes Header(int width, int height) {
  return TMapBytes(width, height).Bytes();
}

}  // namespace hostile
