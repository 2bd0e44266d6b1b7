#pragma once
// The keyword map's lookup table, worked out at build time (the tool in
// word_index_tool/ writes it, the library embeds it): a process's first search
// then finds a keyword with one hash probe into read-only data instead of
// first building a table of thousands of entries.
//
// Layout, 32-bit words in the build machine's byte order:
//   slot_count entry_count ascii_first[4]
//   slots[slot_count]        entry number from 1, 0 for an empty slot
//   entries[entry_count][4]  key offset, key size, value offset, value size
//                            (byte offsets into the keyword file)
// Entries are in the order their keys first appear; a later line with the
// same key replaces the value. The slots hold FNV-1a hashes of the keys with
// linear probing, at least twice as many as lines, so never full.
// ascii_first: a bit for every ASCII byte that begins a Chinese word of the
// concept groups or a synonym key: segmenting a query at any other ASCII
// letter needs neither table.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kemrit::chinese {

// The index of `keywords` (lines "key<TAB>words") with the first letters of
// `concepts` and `synonyms`.
std::vector<std::uint32_t> build_word_index(std::string_view keywords, std::string_view concepts,
                                            std::string_view synonyms);

// A read-only view of an index over the keyword file it was built from.
class WordIndex {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;

  // `index` points at the words above; `bytes` is their size.
  WordIndex(std::string_view keywords, const void* index, std::size_t bytes);

  std::optional<std::string_view> find(std::string_view key) const;
  std::size_t size() const { return entry_count_; }
  Entry entry(std::size_t at) const;
  // False when no concept word or synonym key begins with ASCII byte `ch`.
  bool may_begin_word(char32_t ch) const;

 private:
  std::uint32_t word(std::size_t at) const;

  std::string_view keywords_;
  const unsigned char* index_;
  std::uint32_t slot_count_ = 0;
  std::uint32_t entry_count_ = 0;
};

}  // namespace kemrit::chinese
