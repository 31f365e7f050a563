// The file controls' view of the DOS layer's file system.
#pragma once

#include "platform/dos/filesystem.h"
#include "platform/forms/files.h"

namespace ravlo::app {

// Stands between the file controls and the DOS file system, mostly by forwarding each call. It
// keeps no listings or other state of its own, so every answer comes from the file system at the
// time of the call.
class DosFiles final : public forms::Files {
 public:
  explicit DosFiles(dos::FileSystem& files) : files_(files) {}
  // Gives out a mutable reference even from a const object: constness here covers the adapter, not
  // the file system behind it.
  dos::FileSystem& dos() const { return files_; }

  std::vector<char> drive_letters() const override;
  bool has_drive(char letter) const override { return files_.drive(letter) != nullptr; }
  std::string drive_text(char letter) const override { return files_.drive_text(letter); }
  void refresh_drives() const override { files_.refresh_drives(); }
  bool ready(char letter) const override;
  char current_drive() const override { return files_.current_drive(); }
  std::string current_directory() const override { return files_.current_directory(); }
  std::optional<std::string> absolute(std::string_view path) const override {
    return files_.absolute(path);
  }
  std::optional<std::string> nearest_directory(std::string_view path) const override {
    return files_.nearest_directory(path);
  }
  std::exception_ptr path_not_found(std::string message) const override;
  Subdirectories subdirectories(std::string_view path) const override;
  FileNames files(std::string_view path, std::string_view pattern) const override;
  std::optional<Version> current_version(std::string_view path) const override;
  void expect_file_pattern(std::string_view pattern, bool on_screen) const override {
    files_.expect_file_pattern(pattern, on_screen);
  }
  // Returns the comparison function itself, so that callers can order names by the DOS layer's
  // rule.
  NameOrder before() const override { return dos::name_before; }

 private:
  // Not owned: the file system has to outlive this object.
  dos::FileSystem& files_;
};

}  // namespace ravlo::app
