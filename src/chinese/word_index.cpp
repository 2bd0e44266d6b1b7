/*
 * Builds and reads a flat array of 32-bit words that maps keyword-file keys to their values by
 * byte offset, plus a bitmap of the ASCII bytes that begin a concept word or synonym key.
 * build_word_index scans the keyword text line by line, inserts each key into an open-addressed
 * hash table with linear probing, then lays out header, slots and entries in one vector. WordIndex
 * reads that array in place, checking its size against the header once, and answers lookups with
 * the same hash and probe sequence, so both sides must agree on keyword_hash and the layout
 * constants.
 */
#include "chinese/word_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace kemrit::chinese {

namespace {

// Header: slot count, entry count, then four words forming a 128-bit bitmap, one bit per ASCII
// byte 0..127.
constexpr std::size_t kHeaderWords = 6;
constexpr std::size_t kEntryWords = 4;

std::uint64_t keyword_hash(std::string_view key) {
  // 64-bit FNV-1a: XOR each byte in, then multiply by the prime. Builder and reader both mask the
  // result to the slot count, so changing the hash invalidates every stored index.
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char ch : key) hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
  return hash;
}

void mark(std::uint32_t* bits, std::string_view word) {
  if (word.empty()) return;
  const auto byte = static_cast<unsigned char>(word.front());
  // Only a word whose first byte is ASCII sets a bit: 'a' (97) sets bit 1 of bitmap word 3.
  // Non-ASCII first bytes are not recorded, because may_begin_word answers true for them anyway.
  if (byte < 0x80) bits[byte / 32] |= std::uint32_t{1} << (byte % 32);
}

// Calls visit(left, right) for each non-empty line "left<TAB>right" (right
// empty without a TAB), as the word tables read their files.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left, the whole remainder is the last line and the loop then ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) {
      visit(line, std::string_view());
    } else {
      visit(line.substr(0, tab), line.substr(tab + 1));
    }
  }
}

// The first letters of the concept groups' Chinese words (second column,
// split at blanks) and of the synonym keys (first column).
void mark_first_letters(std::string_view concepts, std::string_view synonyms, std::uint32_t* bits) {
  for_each_line(concepts, [&](std::string_view, std::string_view chinese) {
    while (!chinese.empty()) {
      const auto blank = chinese.find(' ');
      mark(bits, chinese.substr(0, blank));
      // Consecutive blanks yield empty words here, which mark ignores.
      chinese.remove_prefix(blank == std::string_view::npos ? chinese.size() : blank + 1);
    }
  });
  for_each_line(synonyms, [&](std::string_view key, std::string_view) { mark(bits, key); });
}

}  // namespace

std::vector<std::uint32_t> build_word_index(std::string_view keywords, std::string_view concepts,
                                            std::string_view synonyms) {
  // Newline count plus one is an upper bound on the number of keys, whether or not the text ends
  // with a newline.
  const auto lines = static_cast<std::size_t>(std::count(keywords.begin(), keywords.end(), '\n')) + 1;
  // At least twice the line count, rounded up to a power of two so the hash can be masked: 3 lines
  // give 8 slots. The table is thus at most half full and every probe meets an empty slot.
  std::vector<std::uint32_t> slots(std::bit_ceil(2 * lines), 0);
  std::vector<std::uint32_t> entries;
  const std::size_t mask = slots.size() - 1;
  // Offsets are measured from the start of the keyword text and cut to 32 bits; WordIndex resolves
  // them against that same text.
  const auto offset = [&](std::string_view part) { return static_cast<std::uint32_t>(part.data() - keywords.data()); };
  std::string_view rest = keywords;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto tab = line.find('\t');
    // Lines without a TAB, empty ones included, are skipped here, unlike the word tables, which
    // keep them with an empty right side.
    if (tab == std::string_view::npos) continue;
    const auto key = line.substr(0, tab);
    const auto value = line.substr(tab + 1);
    std::size_t at = keyword_hash(key) & mask;
    // Probes until an empty slot (a new key) or a slot whose entry has the same key (a repeated
    // key).
    for (;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots[at];
      if (slot == 0) break;
      // Slot values number entries from 1, so that 0 can mark an empty slot.
      const std::size_t e = (slot - 1) * kEntryWords;
      if (keywords.substr(entries[e], entries[e + 1]) == key) break;
    }
    // New key: append its four words and store its 1-based entry number, which equals the entry
    // count after the append.
    if (slots[at] == 0) {
      entries.insert(entries.end(), {offset(key), static_cast<std::uint32_t>(key.size()), offset(value),
                                     static_cast<std::uint32_t>(value.size())});
      slots[at] = static_cast<std::uint32_t>(entries.size() / kEntryWords);
    } else {
      // Repeated key: the later line's value replaces the earlier one, while the entry keeps the
      // position where the key first appeared.
      const std::size_t e = (slots[at] - 1) * kEntryWords;
      entries[e + 2] = offset(value);
      entries[e + 3] = static_cast<std::uint32_t>(value.size());
    }
  }
  std::vector<std::uint32_t> index(kHeaderWords, 0);
  index[0] = static_cast<std::uint32_t>(slots.size());
  index[1] = static_cast<std::uint32_t>(entries.size() / kEntryWords);
  // The bitmap fills header words 2..5 directly.
  mark_first_letters(concepts, synonyms, &index[2]);
  index.insert(index.end(), slots.begin(), slots.end());
  index.insert(index.end(), entries.begin(), entries.end());
  return index;
}

WordIndex::WordIndex(std::string_view keywords, const void* index, std::size_t bytes)
    : keywords_(keywords), index_(static_cast<const unsigned char*>(index)) {
  // Built with the keyword file it is embedded beside; anything else is a
  // broken build, not a condition to run with.
  if (bytes < kHeaderWords * 4) std::abort();
  slot_count_ = word(0);
  entry_count_ = word(1);
  // The slot count must be a nonzero power of two for masking, and the byte size must match the
  // header exactly, so slot and entry positions computed from the header fall inside the buffer.
  if (!std::has_single_bit(slot_count_) ||
      bytes != (kHeaderWords + slot_count_ + std::size_t{entry_count_} * kEntryWords) * 4) {
    std::abort();
  }
}

std::uint32_t WordIndex::word(std::size_t at) const {
  std::uint32_t value;
  // memcpy reads the word without needing 4-byte alignment; the bytes are taken in this machine's
  // order, matching what the tool wrote on the build machine.
  std::memcpy(&value, index_ + at * 4, 4);
  return value;
}

WordIndex::Entry WordIndex::entry(std::size_t at) const {
  const std::size_t e = kHeaderWords + slot_count_ + at * kEntryWords;
  return {keywords_.substr(word(e), word(e + 1)), keywords_.substr(word(e + 2), word(e + 3))};
}

std::optional<std::string_view> WordIndex::find(std::string_view key) const {
  const std::size_t mask = slot_count_ - 1;
  // Same hash and mask as the builder; reaching an empty slot means the key is absent.
  for (std::size_t at = keyword_hash(key) & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = word(kHeaderWords + at);
    if (slot == 0) return std::nullopt;
    const Entry found = entry(slot - 1);
    if (found.first == key) return found.second;
  }
}

bool WordIndex::may_begin_word(char32_t ch) const {
  // Every code point from 0x80 up counts as a possible start; only ASCII goes through the bitmap,
  // whose words 2..5 cover ch/32 = 0..3.
  if (ch >= 0x80) return true;
  return (word(2 + ch / 32) >> (ch % 32)) & 1;
}

}  // namespace kemrit::chinese
