// The temporary file of the executable check: taking a free name for it in the current
// directory, and reading the bare listing back. Kept apart from the About window so that it
// can be tested and fuzzed on any bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>

namespace ravlo::dos {
class FileSystem;
}

namespace ravlo::program {

struct ListingText {
  std::string text;        // what was read: empty for an empty listing
  bool too_short = false;  // the listing holds something, but fewer characters than asked for
};

struct ListingFile {
  ListingText listing;
  std::string error;  // why the file could not be read; empty when it was
};

// The first `count` characters of the listing file at `path`, read as bytes (no line-end
// or end-of-file translation); empty when the listing is empty. A link in the last component is
// never followed and only a regular file is read, so that nothing put under the name by
// someone else is taken for the listing.
ListingFile read_listing_file(const std::string& path, std::size_t count);

struct ListingName {
  std::string name;   // the name taken; empty when every name was in use
  std::string error;  // why the file could not be made; empty when it was
  std::string path;   // the host path of the file made under `name`; empty when none was
  dev_t device = 0;   // the identity of that file, so that only it is ever removed
  ino_t inode = 0;
  // A descriptor that keeps that file open, and so its inode its own, until
  // remove_own_listing; -1 for none.
  int held = -1;
};

// True while `path` is still the very file that was made (a regular file with the same
// device and inode, not a link), so that whatever else was put under its name is left alone.
bool still_own_listing(const ListingName& listing);

// Removes the file made under `listing`'s name when that name is still that file, and closes
// the descriptor that held it.
void remove_own_listing(ListingName& listing);

// The names in the DOS directory `dos_directory` that a listing file could meet: every
// spelling of "184rvls*.tmp", in lower case. DOS names match without regard to case, so
// "184RVLS.TMP" takes the name too: a listing written or deleted under it might reach that
// file. Taken from the file system's reading of the directory, which its lists share; empty
// when the directory cannot be listed, whose names are then each asked for alone.
std::set<std::string> listing_names_in(const dos::FileSystem& files,
                                       const std::string& dos_directory);

// Takes the first free one of "184rvls.tmp", "184rvls1.tmp", ... "184rvls999.tmp" in the host
// directory `directory` by creating it there, never through a link and never over anything
// that is already there, so that a file of the user's is never overwritten or deleted. The
// names in `taken` (lower case) are not free either: for an interpreter that may take a name
// in another letter case for the one given, listing_names_among the directory's names.
// The new file holds `placeholder(count)`.
ListingName reserve_listing_name(const std::string& directory, const std::set<std::string>& taken,
                                 std::size_t count);

// What a reserved listing file holds until the interpreter writes the listing into it: a
// listing line's worth of NUL bytes, which no listing begins with. Finding them still there
// means the listing was never written; on a full disk, writing them is what fails first.
std::string placeholder(std::size_t count);

}  // namespace ravlo::program
