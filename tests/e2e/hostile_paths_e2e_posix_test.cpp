// Hostile paths end to end: folders, links, devices, sockets, FIFOs, long
// and odd names as the map and as the output, for both programs. Each case
// states its outcome (hostile_posix.h).
// POSIX only: its folders are made and compared through openat, readlinkat and device nodes.
#include "e2e/hostile_posix.h"

namespace hostile {
namespace {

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
    // A link at the output's name is replaced (the link only), even one that
    // leads to the map.
    cases.push_back(DrawsWhole(
        On(p, "OutputLinkToTheMapIsReplaced", "m.map", "link.bmp").With([](const THostileDir& d) {
          fs::create_symlink("m.map", d / "link.bmp");
        }),
        "link.bmp"));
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

INSTANTIATE_TEST_SUITE_P(Paths, Hostile, ::testing::ValuesIn(PathCases()), CaseName);

}  // namespace
}  // namespace hostile
