#include "store/svg_document.h"

#include <pugixml.hpp>

#include <unordered_set>

#include "common/text.h"

namespace kemrit::store {

namespace {

// Raw text (no escapes, no line-end or attribute normalisation) so that the
// references can be checked as written; every node kind is kept so that the
// top level can be checked too.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_fragment;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool only_xml_chars(std::string_view s) {
  if (!text::is_valid_utf8(s)) return false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!is_xml_char(text::next_code_point(s, pos))) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One reference starting just after "&", up to and including ";". Without a
// document type there are only the five predefined entities and character
// references to characters XML allows.
bool valid_reference(std::string_view s, std::size_t& pos) {
  const std::size_t end = s.find(';', pos);
  if (end == std::string_view::npos) return false;
  const std::string_view ref = s.substr(pos, end - pos);
  pos = end + 1;
  if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "apos" || ref == "quot") return true;
  if (ref.size() < 2 || ref[0] != '#') return false;
  const bool hex = ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return false;
  char32_t value = 0;
  for (char c : digits) {
    if (hex ? !is_hex_digit(c) : !is_digit(c)) return false;
    const char32_t d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + d;
  }
  return is_xml_char(value);
}

// Character data or an attribute value as written: every "&" starts a valid
// reference; an attribute value holds no "<".
bool valid_text(std::string_view s, bool attribute) {
  if (attribute && s.find('<') != std::string_view::npos) return false;
  if (!attribute && s.find("]]>") != std::string_view::npos) return false;
  std::size_t pos = 0;
  while ((pos = s.find('&', pos)) != std::string_view::npos) {
    ++pos;
    if (!valid_reference(s, pos)) return false;
  }
  return true;
}

bool valid_element(const pugi::xml_node& element) {
  std::unordered_set<std::string_view> names;
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    if (!names.insert(attribute.name()).second) return false;
    if (!valid_text(attribute.value(), true)) return false;
  }
  return true;
}

bool valid_comment(std::string_view body) {
  return body.find("--") == std::string_view::npos && (body.empty() || body.back() != '-');
}

bool reserved_pi_target(std::string_view target) {
  return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
         (target[2] | 0x20) == 'l';
}

// A comment holds no "--" and does not end with "-"; a processing instruction
// other than the declaration may not be named "xml" in any case.
bool valid_comment_or_pi(const pugi::xml_node& node) {
  if (node.type() == pugi::node_comment) return valid_comment(node.value());
  return !reserved_pi_target(node.name());
}

// Every node below the document, without recursion (documents may nest deeply).
bool valid_nodes(const pugi::xml_node& root) {
  pugi::xml_node node = root;
  while (node) {
    switch (node.type()) {
      case pugi::node_element:
        if (!valid_element(node)) return false;
        break;
      case pugi::node_pcdata:
        if (!valid_text(node.value(), false)) return false;
        break;
      case pugi::node_comment:
      case pugi::node_pi:
        if (!valid_comment_or_pi(node)) return false;
        break;
      case pugi::node_cdata:
        break;
      default:  // a declaration or a document type inside an element
        return false;
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return true;
}

}  // namespace

bool is_svg_document(std::string_view text) {
  if (!only_xml_chars(text)) return false;
  const std::string_view body = text.starts_with(kBom) ? text.substr(kBom.size()) : text;

  pugi::xml_document document;
  if (!document.load_buffer(body.data(), body.size(), kParseOptions, pugi::encoding_utf8)) {
    return false;
  }
  pugi::xml_node root;
  bool first = true;
  for (const pugi::xml_node& node : document.children()) {
    switch (node.type()) {
      case pugi::node_element:
        if (root) return false;  // a second root element
        root = node;
        break;
      case pugi::node_declaration:
        // Only as the very first bytes of the document.
        if (!first || !body.starts_with("<?xml")) return false;
        break;
      case pugi::node_comment:
      case pugi::node_pi:
        if (!valid_comment_or_pi(node)) return false;
        break;
      default:  // a document type, text or CDATA outside the root
        return false;
    }
    first = false;
  }
  if (!root || !valid_nodes(root)) return false;

  std::string_view name = root.name();
  if (const auto colon = name.find(':'); colon != std::string_view::npos) {
    name = name.substr(colon + 1);
  }
  return name == "svg";
}

}  // namespace kemrit::store
