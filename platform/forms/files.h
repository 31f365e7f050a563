// What the file controls (drive, directory and file lists) need from a file system: its
// drives, where the user is, and directories read as sorted names. The program gives the
// toolkit an implementation of it (the DOS layer's, in platform/app); the toolkit knows no
// file system beyond it.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::forms {

// Paths are DOS paths: a drive letter, ":", then "\"-separated names ("C:\", "C:\DOOM\WADS").
class Files {
 public:
  virtual ~Files() = default;

  // What a list's rows were made from: one reading of a directory. While the reading of a
  // directory is still current, a list that holds rows made from it keeps them.
  struct Version {
    long reading = -1;
    long changes = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };

  // A directory's names, sorted as `before` orders them, and the version they were made
  // from; or, for a directory that cannot be reached (a drive not ready, a path not found),
  // the file system's own error for it, which the toolkit passes on unchanged where its
  // caller named the place (Control::set_path) and otherwise shows as an empty list. Any
  // other error is thrown as it is.
  struct Subdirectories {
    std::vector<std::string> names;
    Version version;
    std::exception_ptr unreachable;
  };
  struct FileNames {
    // Shared with the file system's reading where it can be, so that a million names are
    // not held twice; null where the directory cannot be reached.
    std::shared_ptr<const std::vector<std::string>> names;
    Version version;
    std::exception_ptr unreachable;
  };

  // The drives, as letters in their order, and what a drive list shows for one ("C:",
  // "D: [VOLUME]").
  virtual std::vector<char> drive_letters() const = 0;
  virtual bool has_drive(char letter) const = 0;  // any case
  virtual std::string drive_text(char letter) const = 0;
  // Looks at the drives again (a volume came or went); reads no directory.
  virtual void refresh_drives() const = 0;
  // Whether the drive's root can be read.
  virtual bool ready(char letter) const = 0;

  virtual char current_drive() const = 0;
  virtual std::string current_directory() const = 0;
  // The absolute form of a path that may be relative or name only a drive; nullopt when its
  // drive is not there.
  virtual std::optional<std::string> absolute(std::string_view path) const = 0;
  // The nearest directory still there, from `path` up to its drive's root; nullopt when
  // not even the root is there.
  virtual std::optional<std::string> nearest_directory(std::string_view path) const = 0;
  // The file system's own error for a path not found, with `message`.
  virtual std::exception_ptr path_not_found(std::string message) const = 0;

  virtual Subdirectories subdirectories(std::string_view path) const = 0;
  // The regular files that match the wildcard `pattern`.
  virtual FileNames files(std::string_view path, std::string_view pattern) const = 0;
  // The version the listings of `path` would be made from now without reading it; nullopt
  // when it would have to be read.
  virtual std::optional<Version> current_version(std::string_view path) const = 0;
  // The pattern a file list is about to ask for (`on_screen`: its form is shown), so that
  // the next reading keeps those names ready to be shared.
  virtual void expect_file_pattern(std::string_view pattern, bool on_screen) const = 0;

  // The order of the listings' names, as a plain function so that a search over a million
  // rows costs no call through this interface per step.
  using NameOrder = bool (*)(const char* a, const char* b);
  virtual NameOrder before() const = 0;
};

// A directory and a name in it, with one "\" between them.
inline std::string join_path(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.ends_with('\\')) joined += '\\';
  joined += name;
  return joined;
}

}  // namespace ravlo::forms
