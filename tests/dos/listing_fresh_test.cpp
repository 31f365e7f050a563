// Listings that must show a directory as it is now where the usual signs of a change fail
// them: stamps of one second with an inotify watch and without one, a FUSE mount whose far
// side changes, a link to a directory pointed elsewhere, links whose targets come and go. The
// file systems are real mounts (the tests need the superuser, a loop device and FUSE, and are
// skipped cleanly without them); inotify is made to fail by wrapping inotify_add_watch at
// link time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/filesystem.h"
#include "tests/dos/temp_tree.h"

namespace {
bool watches_fail = false;
}

// The program's calls to inotify_add_watch land here (-Wl,--wrap=inotify_add_watch).
extern "C" int __real_inotify_add_watch(int fd, const char* path, std::uint32_t mask);
extern "C" int __wrap_inotify_add_watch(int fd, const char* path, std::uint32_t mask) {
  if (watches_fail) {
    errno = ENOSPC;  // what an exhausted max_user_watches gives
    return -1;
  }
  return __real_inotify_add_watch(fd, path, mask);
}

namespace ravlo::dos {
namespace {

using Names = std::vector<std::string>;

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A mount made for one test and taken away after it, even when the test fails.
class Mount {
 public:
  explicit Mount(std::string point) : point_(std::move(point)) {}
  ~Mount() {
    if (mounted_ && ::umount2(point_.c_str(), 0) != 0) ::umount2(point_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  void mounted() { mounted_ = true; }
  const std::string& point() const { return point_; }

 private:
  std::string point_;
  bool mounted_ = false;
};

class WatchesFail {
 public:
  WatchesFail() { watches_fail = true; }
  ~WatchesFail() { watches_fail = false; }
  WatchesFail(const WatchesFail&) = delete;
  WatchesFail& operator=(const WatchesFail&) = delete;
};

// Waits for the start of the next second of the clock, so that what follows shares one.
void wait_for_a_new_second() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec + 5'000'000));
}

// Mounts at `mount` a file system whose stamps are whole seconds: ext4 on a loop device, whose
// 128-byte inodes have no room for the extra time fields. False when none can be made here.
bool mount_one_second_stamps(const testing::TempTree& tree, Mount& mount) {
  const std::string image = tree.path("ext4.img");
  if (!run("truncate -s 8M " + image) || !run("mkfs.ext4 -q -F -I 128 " + image) ||
      !run("mount -o loop " + image + " " + mount.point()))
    return false;
  mount.mounted();
  return true;
}

TEST(FreshListing, OneSecondStampsWithoutAWatchShowAChangeOfTheSameSecond) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop mount needs the superuser";
  testing::TempTree tree;
  Mount mount(tree.dir("mnt"));
  if (!mount_one_second_stamps(tree, mount)) GTEST_SKIP() << "no loop-mounted ext4 here";
  const WatchesFail no_watches;
  const FileSystem fs({{'C', mount.point(), ""}}, mount.point());
  testing::TempTree::write(mount.point() + "/first.wad");
  wait_for_a_new_second();
  testing::TempTree::write(mount.point() + "/a.wad");
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), (Names{"a.wad", "first.wad"}));
  testing::TempTree::write(mount.point() + "/b.wad");
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), (Names{"a.wad", "b.wad", "first.wad"}));
  std::filesystem::remove(mount.point() + "/a.wad");
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), (Names{"b.wad", "first.wad"}));

  // Once the directory's times are older than the reading, the reading serves again.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  const long before = fs.directory_readings();
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), (Names{"b.wad", "first.wad"}));
  EXPECT_EQ(fs.subdirectories("C:\\"), Names{"lost+found"});
  EXPECT_EQ(fs.directory_readings(), before + 1);
}

// The directory's times as a listing compares them.
std::string stamps_of(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
         " " + std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
}

// A change in the same second as the reading leaves one-second stamps as they were: the watch
// alone tells of it, and a watch that heard nothing keeps the reading.
TEST(FreshListing, OneSecondStampsWithAWatchShowAChangeOfTheSameSecond) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop mount needs the superuser";
  testing::TempTree tree;
  Mount mount(tree.dir("mnt"));
  if (!mount_one_second_stamps(tree, mount)) GTEST_SKIP() << "no loop-mounted ext4 here";
  const std::string root = mount.point();
  const FileSystem fs({{'C', root, ""}}, root);
  testing::TempTree::write(root + "/a.wad");
  struct Step {
    const char* what;
    void (*change)(const std::string& root);
    Names files;
    Names subdirectories;
  };
  const Step steps[] = {
      {"a file made",
       [](const std::string& r) { testing::TempTree::write(r + "/b.wad"); },
       {"a.wad", "b.wad"},
       {"lost+found"}},
      {"a file removed",
       [](const std::string& r) { std::filesystem::remove(r + "/a.wad"); },
       {"b.wad"},
       {"lost+found"}},
      {"a file renamed",
       [](const std::string& r) { std::filesystem::rename(r + "/b.wad", r + "/c.wad"); },
       {"c.wad"},
       {"lost+found"}},
      {"a directory made",
       [](const std::string& r) { std::filesystem::create_directory(r + "/maps"); },
       {"c.wad"},
       {"lost+found", "maps"}},
  };
  int unstamped = 0;  // changes that left the directory's times as the reading saw them
  for (const Step& step : steps) {
    // The directory's times brought to a new second, as any change in it would; then the
    // reading and the change share that second.
    wait_for_a_new_second();
    ::utimensat(AT_FDCWD, root.c_str(), nullptr, 0);
    const std::string before = stamps_of(root);
    (void)fs.files("C:\\", "*.WAD");  // read again: its stamps are the ones the change leaves
    step.change(root);
    if (stamps_of(root) == before) ++unstamped;
    EXPECT_EQ(fs.files("C:\\", "*.WAD"), step.files) << step.what;
    EXPECT_EQ(fs.subdirectories("C:\\"), step.subdirectories) << step.what;
  }
  // The times told nothing of a change unless the clock turned between the reading and the
  // change: so it is for every step, but on a machine that stalls for a second at each.
  EXPECT_GT(unstamped, 0);
  const long before = fs.directory_readings();
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), Names{"c.wad"});
  EXPECT_EQ(fs.directory_readings(), before);
}

TEST(FreshListing, AChangeOnTheFarSideOfAFuseMountShows) {
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0 || !run("command -v bindfs"))
    GTEST_SKIP() << "needs the superuser, /dev/fuse and bindfs";
  testing::TempTree tree;
  const std::string source = tree.dir("source");
  tree.file("source/a.wad");
  Mount mount(tree.dir("mnt"));
  if (!run("bindfs " + source + " " + mount.point())) GTEST_SKIP() << "bindfs cannot mount here";
  mount.mounted();
  const FileSystem fs({{'C', mount.point(), ""}}, mount.point());
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), Names{"a.wad"});
  // Made beside the mount, where no watch on it hears of it.
  tree.file("source/b.wad");
  tree.dir("source/maps");
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), (Names{"a.wad", "b.wad"}));
  EXPECT_EQ(fs.subdirectories("C:\\"), Names{"maps"});
  std::filesystem::remove(tree.path("source/a.wad"));
  EXPECT_EQ(fs.files("C:\\", "*.WAD"), Names{"b.wad"});
}

TEST(FreshListing, ALinkedDirectoryPointedElsewhereShowsItsNewFiles) {
  testing::TempTree tree;
  tree.file("old/old.wad");
  tree.file("new/new.wad");
  std::filesystem::create_directory_symlink(tree.path("old"), tree.path("wads"));
  const FileSystem fs({{'C', tree.root(), ""}}, tree.root());
  EXPECT_EQ(fs.files("C:\\wads", "*.WAD"), Names{"old.wad"});
  // A hidden name in the old directory is all its watch hears of.
  tree.file("old/.config");
  std::filesystem::create_directory_symlink(tree.path("new"), tree.path("repointed"));
  std::filesystem::rename(tree.path("repointed"), tree.path("wads"));
  EXPECT_EQ(fs.files("C:\\wads", "*.WAD"), Names{"new.wad"});
}

TEST(FreshListing, LinksAreLookedAtAgainEachTimeTheReadingIsUsed) {
  testing::TempTree tree;
  tree.dir("game");
  tree.dir("elsewhere");
  std::filesystem::create_symlink(tree.path("elsewhere/target"), tree.path("game/link.wad"));
  tree.file("game/plain.wad");
  const FileSystem fs({{'C', tree.root(), ""}}, tree.path("game"));
  struct Step {
    const char* what;
    void (*change)(const testing::TempTree&);
    Names files;
    Names subdirectories;
  };
  const Step steps[] = {
      {"dangling", [](const testing::TempTree&) {}, {"plain.wad"}, {}},
      {"target appeared",
       [](const testing::TempTree& t) { t.file("elsewhere/target"); },
       {"link.wad", "plain.wad"},
       {}},
      {"target became a directory",
       [](const testing::TempTree& t) {
         std::filesystem::remove(t.path("elsewhere/target"));
         t.dir("elsewhere/target");
       },
       {"plain.wad"},
       {"link.wad"}},
      {"target vanished",
       [](const testing::TempTree& t) { std::filesystem::remove(t.path("elsewhere/target")); },
       {"plain.wad"},
       {}},
  };
  for (const Step& step : steps) {
    step.change(tree);
    EXPECT_EQ(fs.files(".", "*.WAD"), step.files) << step.what;
    EXPECT_EQ(fs.subdirectories("."), step.subdirectories) << step.what;
    // Every kind of name, a dangling link too.
    EXPECT_EQ(fs.names(".", "*.WAD").size(), 2u) << step.what;
  }
  // The game directory itself never changed: one reading served every step.
  EXPECT_EQ(fs.directory_readings(), 1);
}

}  // namespace
}  // namespace ravlo::dos
