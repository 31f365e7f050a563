// The least work behind the first frame of the extra WAD dialog, as whole programs to set
// beside Ravlo's time and memory:
//
//     ravlo_listing_floor readdir DIRECTORY   one pass over the directory, nothing kept
//     ravlo_listing_floor sort DIRECTORY      the same pass keeping the "*.WAD" files and the
//                                             subdirectories, each sorted without regard to case
//     ravlo_listing_floor qsort DIRECTORY     the same job with the C library alone: names
//                                             copied by strdup, matched and sorted with
//                                             strcasecmp and qsort
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

unsigned char folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

bool case_blind_before(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (folded(a[i]) != folded(b[i])) return folded(a[i]) < folded(b[i]);
  }
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool is_wad(const char* name, std::size_t length) {
  return length >= 4 && name[length - 4] == '.' && folded(name[length - 3]) == 'w' &&
         folded(name[length - 2]) == 'a' && folded(name[length - 1]) == 'd';
}

// The type of an entry, looked up where the directory does not say.
unsigned char type_of(DIR* directory, const dirent* entry) {
  unsigned char type = entry->d_type;
  if (type == DT_UNKNOWN || type == DT_LNK) {
    struct stat status {};
    if (fstatat(dirfd(directory), entry->d_name, &status, 0) != 0) return DT_UNKNOWN;
    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  return type;
}

struct Names {
  char** names = nullptr;
  size_t count = 0, room = 0;
  void add(const char* name) {
    if (count == room) {
      room = room ? room * 2 : 1024;
      names = static_cast<char**>(realloc(names, room * sizeof *names));
      if (!names) exit(2);
    }
    names[count++] = strdup(name);
  }
};

int by_name(const void* a, const void* b) {
  return strcasecmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

int c_library_floor(DIR* directory) {
  Names files, subdirectories;
  long entries = 0;
  while (const dirent* entry = readdir(directory)) {
    ++entries;
    if (entry->d_name[0] == '.') continue;
    const unsigned char type = type_of(directory, entry);
    const size_t length = strlen(entry->d_name);
    if (type == DT_REG && length >= 4 && strcasecmp(entry->d_name + length - 4, ".wad") == 0) {
      files.add(entry->d_name);
    }
    if (type == DT_DIR) subdirectories.add(entry->d_name);
  }
  closedir(directory);
  qsort(files.names, files.count, sizeof *files.names, by_name);
  qsort(subdirectories.names, subdirectories.count, sizeof *subdirectories.names, by_name);
  printf("%ld entries, %zu WAD files, %zu subdirectories\n", entries, files.count,
         subdirectories.count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool keep = strcmp(argv[1], "sort") == 0;
  DIR* directory = opendir(argv[2]);
  if (!directory) return 2;
  if (strcmp(argv[1], "qsort") == 0) return c_library_floor(directory);
  std::vector<std::string> files;
  std::vector<std::string> subdirectories;
  long entries = 0;
  while (const dirent* entry = readdir(directory)) {
    ++entries;
    if (!keep || entry->d_name[0] == '.') continue;
    const unsigned char type = type_of(directory, entry);
    const std::size_t length = strlen(entry->d_name);
    if (type == DT_REG && is_wad(entry->d_name, length)) files.emplace_back(entry->d_name, length);
    if (type == DT_DIR) subdirectories.emplace_back(entry->d_name, length);
  }
  closedir(directory);
  std::sort(files.begin(), files.end(), case_blind_before);
  std::sort(subdirectories.begin(), subdirectories.end(), case_blind_before);
  printf("%ld entries, %zu WAD files, %zu subdirectories\n", entries, files.size(),
         subdirectories.size());
  return 0;
}
