// Arbitrary bytes as the executable check's listing file, read back from a real file as the
// check reads it: what comes back is the listing's first characters, never more, never
// changed, with a short listing reported.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "launcher/listing.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// One file name per fuzzing process; the file exists only while an input is being read.
const std::string& scratch_file() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/ravlo-listing-fuzz-" +
           std::to_string(getpid()) + ".tmp";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte is how many characters to read (the check asks for 8 or 9); the rest is
  // the listing.
  const std::size_t count = data[0] % 16;
  const std::string_view listing(reinterpret_cast<const char*>(data + 1), size - 1);

  {
    std::ofstream(scratch_file(), std::ios::binary | std::ios::trunc)
        .write(listing.data(), static_cast<std::streamsize>(listing.size()));
  }
  const ravlo::program::ListingFile read = ravlo::program::read_listing_file(scratch_file(), count);
  std::remove(scratch_file().c_str());  // the file exists only while one input is read
  check(read.error.empty());
  if (listing.empty()) {
    check(read.listing.text.empty() && !read.listing.too_short);
  } else if (listing.size() >= count) {
    check(read.listing.text == listing.substr(0, count) && !read.listing.too_short);
  } else {
    check(read.listing.text == listing && read.listing.too_short);
  }
  return 0;
}
