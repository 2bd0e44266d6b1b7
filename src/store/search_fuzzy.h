#pragma once
// The search's last retry for a query that found nothing: for each word of
// its expansion, the full-text vocabulary terms that begin with it, contain
// it or are one edit away from it.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "store/search_tables.h"
#include "store/sqlite.h"

namespace kemrit::store {

// A match expression of up to 16 terms of the full-text vocabulary close to
// each word of the query, or none.
Result<std::optional<std::string>> fuzzy_vocab_query(sqlite3* db, std::string_view query);

// The same expression over a vocabulary already read.
std::optional<std::string> fuzzy_expression(const Vocabulary& vocabulary, std::string_view query);

}  // namespace kemrit::store
