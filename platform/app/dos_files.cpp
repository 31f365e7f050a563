/*
 * Adapts the DOS file system to the interface the file controls use, translating its version type
 * and its exceptions. Listings carry an unreachable place as a stored exception beside the names,
 * and readiness becomes a plain yes or no.
 */
#include "platform/app/dos_files.h"

namespace ravlo::app {

namespace {

forms::Files::Version version_of(const dos::FileSystem::Version& version) {
  return {version.reading, version.link_changes};
}

}  // namespace

std::vector<char> DosFiles::drive_letters() const {
  std::vector<char> letters;
  for (const dos::Drive& drive : files_.drives()) letters.push_back(drive.letter);
  return letters;
}

bool DosFiles::ready(char letter) const {
  try {
    // The check reports by throwing; only DriveNotReady means false, and other errors reach the
    // caller.
    files_.check_ready(letter);
    return true;
  } catch (const dos::DriveNotReady&) {
    return false;
  }
}

std::exception_ptr DosFiles::path_not_found(std::string message) const {
  // Packs the exception without throwing it, so the caller decides when it is raised.
  return std::make_exception_ptr(dos::PathNotFound(std::move(message)));
}

// Only a place that cannot be reached is handed back as the listing's own outcome; any
// other error is thrown on as it is.
forms::Files::Subdirectories DosFiles::subdirectories(std::string_view path) const {
  Subdirectories listing;
  try {
    dos::FileSystem::Version version;
    listing.names = files_.subdirectories(path, &version);
    listing.version = version_of(version);
  } catch (const dos::Unreachable&) {
    // The names and version keep their defaults here, and the stored pointer keeps the exception's
    // own type for a later rethrow.
    listing.unreachable = std::current_exception();
  }
  return listing;
}

forms::Files::FileNames DosFiles::files(std::string_view path, std::string_view pattern) const {
  FileNames listing;
  try {
    dos::FileSystem::Version version;
    listing.names = files_.file_list(path, pattern, &version);
    listing.version = version_of(version);
  } catch (const dos::Unreachable&) {
    listing.unreachable = std::current_exception();
  }
  return listing;
}

std::optional<forms::Files::Version> DosFiles::current_version(std::string_view path) const {
  const std::optional<dos::FileSystem::Version> version = files_.current_version(path);
  if (!version) return std::nullopt;
  return version_of(*version);
}

}  // namespace ravlo::app
