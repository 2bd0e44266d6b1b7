#pragma once
// The icon-set update check's comparison: whether a freshly downloaded
// Iconify document differs from the set the database holds.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace kemrit::store {

// True when the document differs from the installed set in licence title,
// licence address, number of names, or any icon's name, body, size or style.
// Reads one snapshot and writes nothing. The set's name is not compared:
// installation never writes the name of a set that is already installed (the
// user may have renamed it), so a different name is never an update.
// Errors: "Query returned no rows" for a set that is not installed or is in
// the trash, "Collection has no icons", "Invalid icon {name}", and the
// database's texts.
Result<bool> check_library_update_job(const std::string& path, std::string_view prefix, const nlohmann::json& document);

}  // namespace kemrit::store
