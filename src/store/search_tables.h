#pragma once
// What the database file holds only to make the search fast at the scale of
// every published icon set; a reader of the file's own tables sees no
// difference, and the search answers the same without any of it.
//
//   icons_search_row    index icons(id,library,name,style,favorite): the few
//                       columns the search ranks and filters by, without the
//                       SVG bodies that fill the icons rows
//   icons_name_library  index icons(name,library,style,favorite): the blank
//                       query's order
//   search_terms        one row: the distinct terms of the full-text index
//                       (which the vocabulary table can only give by walking
//                       all of it), one text read at once, and the index's
//                       structure record at the moment they were taken. FTS5
//                       rewrites that record on every committed change of
//                       icons_fts, whoever makes it (an older program, a plain
//                       SQL shell), so terms whose record differs are stale
//                       and are not used.
// Nothing here is ever required: a search that finds any of it missing,
// stale, unreadable or larger than kMaxTermListBytes uses the full-text
// tables directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// The two indexes as SQLite keeps their statements in sqlite_master.
inline constexpr std::string_view kSearchRowIndex =
    "CREATE INDEX icons_search_row ON icons(id,library,name,style,favorite)";
inline constexpr std::string_view kNameOrderIndex =
    "CREATE INDEX icons_name_library ON icons(name,library,style,favorite)";

// The largest term list that is kept and read. Every published icon set
// installed (610,000 icons) has one of 343 KB (41,369 terms); the six
// built-in sets, 35 KB. A list past this bound would cost every fuzzy
// retry its memory and time.
inline constexpr std::uint64_t kMaxTermListBytes = std::uint64_t{4} << 20;

// Inside a read transaction: whether both indexes are there as this program
// made them (an index of the same name on other columns is not used).
Result<bool> has_search_indexes(sqlite3* db);

// Creates what is missing and takes the term list again when it is stale, in
// one write transaction (a term list that cannot be taken stays stale).
// Errors are answered but leave the file as it was; callers treat them as
// "the search goes the slow way", never as a failure of their own.
Result<void> add_search_tables(sqlite3* db);

// Inside the caller's write transaction, after it changed icons_fts: takes the
// term list again. A failure is rolled back to where it began (the caller's
// own writes stay) and leaves the list stale.
void refresh_search_terms(sqlite3* db);

// The byte values of a text, folded into 64 bits: a text cannot contain
// another whose mask has a bit its own lacks.
std::uint64_t byte_mask(std::string_view text);

// The full-text vocabulary as the search's fuzzy retry reads it: the terms
// in one buffer, each followed by a line feed (which the full-text tokenizer
// never leaves in a term). Until index() is called each term's length and
// byte mask are worked out as the terms are visited: a fresh process visits
// them once, and a table of them would cost it more in fresh pages than it
// saves. A kept connection that visits them again indexes them.
class Vocabulary {
 public:
  static constexpr char kEnd = '\n';

  // False (and nothing added) for a term holding the line feed.
  bool add(std::string_view term);
  // The terms of `terms`, each ended by a line feed; none when the text does
  // not end with one.
  static std::optional<Vocabulary> of_terms(std::string terms);
  // Works out every term's length and mask once, for the visits after.
  void index();
  // Calls visit(term, length in characters, byte_mask(term)) for every term,
  // in order.
  template <class Visit>
  void for_each(Visit visit) const {
    if (!entries_.empty()) {
      std::size_t begin = 0;
      for (const Entry& entry : entries_) {
        visit(std::string_view(text_).substr(begin, entry.size), std::int64_t{entry.length}, entry.mask);
        begin += entry.size + 1;
      }
      return;
    }
    const auto* at = reinterpret_cast<const unsigned char*>(text_.data());
    const auto* const end = at + text_.size();
    while (at < end) {
      const auto* const begin = at;
      // Two masks and no per-byte count: most terms are ASCII, where the
      // length is the size.
      std::uint64_t even = 0, odd = 0;
      unsigned char bytes = 0;
      for (;; at += 2) {
        if (at[0] == kEnd) break;
        even |= std::uint64_t{1} << (at[0] & 63);
        bytes |= at[0];
        if (at[1] == kEnd) {
          ++at;
          break;
        }
        odd |= std::uint64_t{1} << (at[1] & 63);
        bytes |= at[1];
      }
      auto length = static_cast<std::int64_t>(at - begin);
      if (bytes & 0x80) {
        for (const auto* ch = begin; ch < at; ++ch) length -= (*ch & 0xC0) == 0x80;  // text::code_point_count
      }
      visit(std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(at - begin)), length,
            even | odd);
      ++at;
    }
  }

 private:
  // A term, like any SQLite value, is shorter than 2 GiB.
  struct Entry {
    std::uint64_t mask;
    std::uint32_t size;
    std::uint32_t length;
  };
  std::string text_;  // ends with kEnd, or is empty
  std::vector<Entry> entries_;
};

// Inside a read transaction: the stored term list when its mark equals the
// full-text index's current structure record; none when it is missing, stale
// or cannot be read.
std::optional<Vocabulary> read_search_terms(sqlite3* db);

// Every term of icons_vocab (one walk over the whole index).
Result<Vocabulary> read_vocabulary(sqlite3* db);

}  // namespace kemrit::store
