// Writes the keyword map's lookup table (chinese/word_index.h) at build time:
//   kemrit_word_index KEYWORDS CONCEPTS SYNONYMS OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "chinese/word_index.h"

namespace {

bool read_file(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s KEYWORDS CONCEPTS SYNONYMS OUT\n", argv[0]);
    return 2;
  }
  std::string keywords, concepts, synonyms;
  if (!read_file(argv[1], keywords) || !read_file(argv[2], concepts) || !read_file(argv[3], synonyms)) {
    std::fprintf(stderr, "cannot read the word files\n");
    return 1;
  }
  const auto index = kemrit::chinese::build_word_index(keywords, concepts, synonyms);
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size() * 4));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
