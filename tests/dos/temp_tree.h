// A temporary directory tree for the DOS layer's tests, removed with everything in it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ravlo::dos::testing {

// Makes a uniquely named directory under the system's temporary directory and deletes it, contents
// included, on destruction. Helpers taking a relative name resolve it through path() against the
// root fixed at construction, while write() takes its target as given.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlo-dos-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    // Without owner rights on the root, remove_all could not list or unlink its entries; the error
    // codes keep the destructor from throwing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  std::string file(std::string_view relative, std::string_view content = "",
                   mode_t mode = 0644) const {
    const std::string target = path(relative);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    // The temporary stream closes at the semicolon, so the content is written before chmod can
    // make the file read-only.
    std::ofstream(target, std::ios::binary) << content;
    ::chmod(target.c_str(), mode);
    return target;
  }
  // A file at an absolute path (inside a mount, say).
  static void write(const std::string& target, std::string_view content = "") {
    std::ofstream(target, std::ios::binary) << content;
  }
  std::string dir(std::string_view relative) const {
    const std::string target = path(relative);
    std::filesystem::create_directories(target);
    return target;
  }
  bool exists(std::string_view relative) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ignored));
  }
  std::string read(std::string_view relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string root_;
};

}  // namespace ravlo::dos::testing
