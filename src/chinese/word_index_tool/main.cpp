// Writes the keyword map's lookup table (chinese/word_index.h) at build time:
//   kemrit_word_index KEYWORDS CONCEPTS SYNONYMS OUT
#include <cstdio>
#include <string>
#include <string_view>

#include "chinese/word_index.h"
#include "common/files.h"

// Reads the three word files, builds the index from them and writes its words as raw bytes; exits
// with 2 for wrong usage and 1 for any read or write failure.
int main(int argc, char** argv) {
  using kemrit::files::read_file;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s KEYWORDS CONCEPTS SYNONYMS OUT\n", argv[0]);
    return 2;
  }
  auto keywords = read_file(argv[1]);
  auto concepts = read_file(argv[2]);
  auto synonyms = read_file(argv[3]);
  // Checked in argument order; the first unreadable file ends the run before any index is built.
  for (const auto* file : {&keywords, &concepts, &synonyms}) {
    if (!*file) {
      std::fprintf(stderr, "cannot read the word files: %s\n", file->error().c_str());
      return 1;
    }
  }
  const auto index = kemrit::chinese::build_word_index(*keywords, *concepts, *synonyms);
  // The 32-bit words are written as they sit in memory, so the file carries this machine's byte
  // order, which WordIndex reads back unchanged.
  const std::string_view bytes(reinterpret_cast<const char*>(index.data()), index.size() * 4);
  if (auto written = kemrit::files::write_file(argv[4], bytes); !written) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[4], written.error().c_str());
    return 1;
  }
  return 0;
}
