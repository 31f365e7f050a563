// Reading back the bare listing that the executable check writes into its temporary file.
// Kept apart from the About window so that it can be tested and fuzzed on any bytes.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace ravlo::program {

struct ListingText {
  std::string text;        // what was read: empty for an empty listing
  bool too_short = false;  // the listing holds something, but fewer characters than asked for
};

// The first `count` characters of a listing, read as bytes (no line-end or end-of-file
// translation); empty when the listing is empty.
ListingText read_listing(std::istream& listing, std::size_t count);

}  // namespace ravlo::program
