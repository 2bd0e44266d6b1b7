/*
 * Sorts an icon into line, fill or other from its set prefix and its name. classify_style first
 * follows ant-design aliases, using a table parsed once from an embedded JSON document, and then
 * hands the name to classify_resolved. classify_resolved checks two-tone names, prefix suffixes
 * and per-set rules in turn, and ends with by_name's generic suffixes. The first rule that matches
 * decides, so moving a check changes results.
 */
#include "styles/styles.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

#include "common/embedded.h"

KEMRIT_DECLARE_EMBEDDED(ant_design_json)

namespace kemrit::styles {

namespace {

using AliasTable = std::unordered_map<std::string, std::string>;

// alias name -> parent name, from the built-in ant-design document (that set's
// icon names only carry their style after the alias is followed).
const AliasTable& ant_design_aliases() {
  // A function-local static is initialised once, even when several threads call it first at the
  // same time. If the document does not parse or has no "aliases" object, the table stays empty
  // and ant-design names are classified as written.
  static const AliasTable table = [] {
    AliasTable aliases;
    // With no callback and exceptions off, a parse error gives a discarded value, which is not an
    // object.
    const auto doc = nlohmann::json::parse(KEMRIT_EMBEDDED(ant_design_json), nullptr, false);
    if (!doc.is_object()) return aliases;
    const auto found = doc.find("aliases");
    if (found == doc.end() || !found->is_object()) return aliases;
    for (const auto& [alias, entry] : found->items()) {
      if (!entry.is_object()) continue;
      const auto parent = entry.find("parent");
      if (parent != entry.end() && parent->is_string()) {
        aliases.emplace(alias, parent->get<std::string>());
      }
    }
    return aliases;
  }();
  return table;
}

bool ends(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }
bool starts(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string_view by_name(std::string_view name) {
  // Four bytes is too short to end with any suffix below, since "-fill" and "-line" take five.
  if (name.size() < 5) return kOther;
  if (ends(name, "-outline") || ends(name, "-outlined")) return kLine;
  if (ends(name, "-line") || ends(name, "-linear")) return kLine;
  if (ends(name, "-regular") || starts(name, "outline-")) return kLine;
  if (ends(name, "-fill") || ends(name, "-filled") || ends(name, "-solid") || ends(name, "-bold")) {
    return kFill;
  }
  return kOther;
}

// Steps after the alias pass: two-tone names, prefix rules, known sets, names.
std::string_view classify_resolved(std::string_view prefix, std::string_view name) {
  // Checked before the prefix rules, so ("ri", "x-duotone") is other rather than line.
  if (ends(name, "-twotone") || ends(name, "-duotone") || ends(name, "-two-tone") || contains(name, "-duotone-")) {
    return kOther;
  }
  if (ends(prefix, "-solid") || prefix == "simple-icons") return kFill;
  if (ends(prefix, "-outline") || ends(prefix, "-regular") || ends(prefix, "-line")) return kLine;

  if (prefix == "ic") {
    // A name under eight bytes cannot begin with "outline-" or "twotone-".
    if (name.size() < 8) return kFill;
    if (starts(name, "outline-")) return kLine;
    if (starts(name, "twotone-")) return kOther;
    return kFill;
  }
  if (prefix == "ri" || prefix == "bi" || prefix == "ph" || prefix == "mingcute") {
    // For example, ("ri", "home-fill") gives fill and ("ri", "home") gives line.
    return ends(name, "-fill") ? kFill : kLine;
  }
  if (prefix == "eva" || prefix == "ion" || prefix == "mdi") {
    return ends(name, "-outline") ? kLine : kFill;
  }
  if (prefix == "uil" || prefix == "lucide" || prefix == "akar-icons") return kLine;
  if (prefix == "tabler" || prefix == "fluent") return ends(name, "-filled") ? kFill : kLine;
  if (prefix == "solar") {
    if (name.size() < 5) return kOther;
    if (ends(name, "-bold")) return kFill;
    if (ends(name, "-linear") || ends(name, "-outline") || ends(name, "-broken")) return kLine;
    return kOther;
  }
  if (prefix == "heroicons") return ends(name, "-solid") ? kFill : kLine;
  if (prefix == "eos-icons") {
    return ends(name, "-outlined") || ends(name, "-outline") ? kLine : kFill;
  }
  if (prefix == "material-symbols" || prefix == "material-symbols-light") {
    // Uses contains, so "home-outline-rounded" also counts as line.
    return contains(name, "-outline") ? kLine : kFill;
  }
  return by_name(name);
}

}  // namespace

std::string_view classify_style(std::string_view prefix, std::string_view name) {
  if (prefix != "ant-design") return classify_resolved(prefix, name);
  const auto& aliases = ant_design_aliases();
  std::string current(name);
  // Stops after twelve steps so an alias cycle cannot loop forever; the last name reached is the
  // one classified.
  for (int i = 0; i < 12; ++i) {
    const auto found = aliases.find(current);
    if (found == aliases.end()) break;
    current = found->second;
  }
  return classify_resolved(prefix, current);
}

}  // namespace kemrit::styles
