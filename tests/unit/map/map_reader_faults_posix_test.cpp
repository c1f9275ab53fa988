// Map files that cannot be opened, in ways only POSIX has: a socket at the
// path, a process out of descriptors.
// POSIX only: a socket as the map, the descriptor limit (setrlimit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/io_error.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "unit/map/unreadable_map.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::NumberedMap;
using testing_support::TScratchDir;
using umap::TMapData;

// The POSIX cases of the same fixture, under a name of their own.
using UnreadableMapOnPosix = UnreadableMap;

// A socket that some server listens on is never connected to as a map.
TEST_F(UnreadableMapOnPosix, ASocketIsRefusedAsTheMap) {
  const std::string path = FDir / "m.map";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  auto map = std::make_unique<TMapData>();
  try {
    map->LoadMap(path);
    ADD_FAILURE() << "the socket was read";
  } catch (const base::EDeviceInputError& e) {
    EXPECT_EQ(std::string(e.what()), "Map file \"" + path + "\" is a socket; it is not read");
  }
  EXPECT_TRUE(FDialogs.Dialogs.empty());
  EXPECT_EQ(map->MapWidth, 0);
  ::close(fd);
}

TEST_F(UnreadableMapOnPosix, NoDescriptorLeftGivesTooManyOpenFiles) {
  NumberedMap(3, 3).WriteTo(FDir / "m.map");
  // The sanitizers' runtime needs descriptors of its own the first time it
  // checks the type of an object; let it meet the error's type beforehand.
  EXPECT_STREQ(base::IoError(EMFILE, FDir / "m.map").what(), "Too many open files");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Use up every descriptor below a low limit, then load.
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  const std::string spare = FDir / "m.map";
  for (int fd; (fd = ::open(spare.c_str(), O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  auto map = std::make_unique<TMapData>();
  const std::string error = LoadError(*map, FDir / "m.map");
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(error, "Too many open files");
  EXPECT_EQ(map->MapWidth, 0);
  // With descriptors back the same file loads.
  EXPECT_EQ(LoadError(*map, FDir / "m.map"), "");
  EXPECT_EQ(map->MapWidth, 3);
}

}  // namespace
