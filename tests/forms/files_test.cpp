// The file controls over a file system of the test's own, in a program linked with the toolkit
// alone: the lists know a file system only through forms::Files, share the names it gives
// them, and hand its own errors on to the caller that named the place.
#include "platform/forms/files.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace ravlo {
namespace {

using forms::Kind;

// The error this file system raises for a place it does not have.
struct NotThere : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One drive of directories held in memory: "C:\" and the paths below it, each with its
// subdirectories and files. Each listing counts as a reading.
class MemoryFiles : public forms::Files {
 public:
  struct Directory {
    std::vector<std::string> subdirectories;
    std::shared_ptr<const std::vector<std::string>> files =
        std::make_shared<const std::vector<std::string>>();
  };
  std::map<std::string, Directory> directories;
  mutable int readings = 0;

  std::vector<char> drive_letters() const override { return {'C'}; }
  bool has_drive(char letter) const override { return letter == 'C' || letter == 'c'; }
  std::string drive_text(char) const override { return "C:"; }
  void refresh_drives() const override {}
  bool ready(char letter) const override { return has_drive(letter); }
  char current_drive() const override { return 'C'; }
  std::string current_directory() const override { return "C:\\"; }
  std::optional<std::string> absolute(std::string_view path) const override {
    if (path.starts_with("C:")) return std::string(path);
    return std::nullopt;
  }
  std::optional<std::string> nearest_directory(std::string_view path) const override {
    std::string at(path);
    while (!directories.contains(at) && at.size() > 3)
      at.resize(std::max<std::size_t>(3, at.rfind('\\')));
    if (!directories.contains(at)) return std::nullopt;
    return at;
  }
  std::exception_ptr path_not_found(std::string message) const override {
    return std::make_exception_ptr(NotThere(message));
  }
  Subdirectories subdirectories(std::string_view path) const override {
    ++readings;
    const auto found = directories.find(std::string(path));
    if (found == directories.end())
      return {{}, {}, std::make_exception_ptr(NotThere("no " + std::string(path)))};
    return {found->second.subdirectories, {readings, 0}, nullptr};
  }
  FileNames files(std::string_view path, std::string_view) const override {
    ++readings;
    const auto found = directories.find(std::string(path));
    if (found == directories.end())
      return {nullptr, {}, std::make_exception_ptr(NotThere("no " + std::string(path)))};
    return {found->second.files, {readings, 0}, nullptr};
  }
  std::optional<Version> current_version(std::string_view) const override { return std::nullopt; }
  void expect_file_pattern(std::string_view, bool) const override {}
  NameOrder before() const override {
    return [](const char* a, const char* b) { return strcasecmp(a, b) < 0; };
  }
};

class CountingHost : public forms::Host {
 public:
  screen::InputEvent next_input() override { throw forms::InputClosed{}; }
  void repaint() override {}
  void beep() override { ++beeps; }
  int beeps = 0;
};

const forms::FormDefinition& lists_form() {
  static const forms::FormDefinition definition{
      {"LISTS", "Lists", 0, 0, 20, 60},
      {
          {1, "dir", Kind::kDirList, "", 0, 1, 10, 20, 0},
          {2, "files", Kind::kFileList, "", 0, 30, 10, 20, 1},
      },
      {}};
  return definition;
}

struct Lists {
  MemoryFiles files;
  CountingHost host;
  std::unique_ptr<forms::Registry> registry;
  Lists() {
    files.directories["C:\\"] = {{"doom", "games"},
                                 std::make_shared<const std::vector<std::string>>(
                                     std::vector<std::string>{"a.wad", "B.WAD"})};
    files.directories["C:\\doom"] = {};
    registry = std::make_unique<forms::Registry>(host, files);
    registry->define(lists_form());
    registry->start("LISTS");
  }
  forms::Control& operator[](const char* name) { return registry->form("LISTS")[name]; }
};

// One reading a list, made when its rows are first needed; the file list's rows are the very
// names the file system gave, not a copy.
TEST(FileControls, ReadWhenFirstNeededAndShareTheNamesTheyAreGiven) {
  Lists lists;
  EXPECT_EQ(lists.files.readings, 0);
  EXPECT_EQ(lists["files"].rows().items, (std::vector<std::string>{"a.wad", "B.WAD"}));
  EXPECT_EQ(&lists["files"].rows().items.all(), lists.files.directories["C:\\"].files.get());
  EXPECT_EQ(lists["dir"].list_count(), 3);  // "C:\", then its two subdirectories
  EXPECT_EQ(lists.files.readings, 2);
}

// Where the caller named the place, the file system's own error reaches it and the list stays
// as it was; where the user opened a row that is gone, the list stays and beeps.
TEST(FileControls, APlaceThatCannotBeReachedKeepsTheListAndTellsInTheFileSystemsWords) {
  Lists lists;
  forms::Control& dir = lists["dir"];
  EXPECT_THROW(dir.set_path("C:\\nowhere"), NotThere);
  EXPECT_THROW(dir.set_path("Q:\\"), NotThere);
  EXPECT_THROW(dir.set_drive("Q:"), NotThere);
  EXPECT_EQ(dir.path(), "C:\\");
  dir.set_list_index(2);  // "games", which this file system does not have
  dir.handle_key(screen::InputEvent::key_press(screen::Key::kEnter));
  EXPECT_EQ(lists.host.beeps, 1);
  EXPECT_EQ(dir.path(), "C:\\");
  dir.set_list_index(1);  // "doom"
  dir.handle_key(screen::InputEvent::key_press(screen::Key::kEnter));
  EXPECT_EQ(dir.path(), "C:\\doom");
  EXPECT_EQ(lists.host.beeps, 1);
}

}  // namespace
}  // namespace ravlo
