// Feeds arbitrary bytes to the command parser and to the path translation: neither may crash,
// overrun or disagree with itself. No process is started and no file is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/command_line.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/dos/quoting.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlo::dos;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte splits the input in two, for the functions that take two texts.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = input.substr(cut);

  for (const std::string& word : split_command(input)) check(word.size() <= size);
  for (const detail::Token& token : detail::tokenize(input)) check(token.text.size() <= size);

  // Whatever quoting accepts comes back from the parser as exactly that one word.
  if (const std::optional<std::string> word = command_word(input); word && !input.empty()) {
    const std::vector<std::string> words = split_command("X " + *word);
    check(words.size() == 2 && words[1] == input);
  }

  static const FileSystem files(
      {{'C', "/", ""}, {'D', "/media/ann/USB", "USB"}, {'E', "/mnt/x", ""}}, "/home/ann/doom");
  if (const std::optional<std::string> absolute = files.absolute(input)) {
    check(absolute->size() >= 3 && (*absolute)[1] == ':' && (*absolute)[2] == '\\');
    const std::optional<std::string> host = files.to_host(input);
    check(host.has_value());
    // Back from the host side the DOS path may name another drive (C:\mnt\x is E:\), but
    // it is the same host directory.
    const std::optional<std::string> again = files.to_dos(*host);
    check(again.has_value() && files.to_host(*again) == host);
  }
  if (const std::optional<std::string> dos = files.to_dos(input)) {
    check(files.to_host(*dos).has_value());
  }
  (void)wildcard_match(first, second);
  (void)files.drive_text(input.empty() ? 'C' : input[0]);
  return 0;
}
