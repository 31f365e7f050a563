// Starting a program in the terminal and waiting for it: what the built-in interpreter and
// the one COMSPEC names share. Not part of the layer's interface.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/interpreter.h"

namespace ravlo::dos::detail {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  // Closes the descriptor now; returns 0, or the errno of a close that failed (a write that
  // the file system could only refuse at the end).
  int close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Hands the terminal to whatever runs in this scope and takes it back afterwards, also when
// an error leaves the scope.
class HandOver {
 public:
  explicit HandOver(Console& console) : console_(console) { console_.hand_over(); }
  ~HandOver() { console_.take_back(); }
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

 private:
  Console& console_;
};

struct ChildFiles {
  int input = -1;
  int output = -1;
};

struct SpawnResult {
  bool started = false;
  int error = 0;  // errno of the step that failed
};

// Starts `program` with `arguments` (arguments[0] included) in `directory` and waits for it.
// Everything the child needs is prepared before the fork, so that the child only calls
// functions that are safe between fork and exec.
SpawnResult spawn_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::string& directory, ChildFiles files);

// The process's environment with the interpreter's own entries in place of its ones; an
// entry that the interpreter's table lacks (COMSPEC, PATH) is left out.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& own);

}  // namespace ravlo::dos::detail
