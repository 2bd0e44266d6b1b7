#include "store/svg_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/text.h"

namespace kemrit::store {

namespace {

// Raw text (no escapes, no line-end or attribute normalisation) so that the
// references can be checked as written; every node kind is kept so that the
// top level can be checked too.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                                   pugi::parse_doctype | pugi::parse_fragment;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool only_xml_chars(std::string_view s) {
  if (!text::is_valid_utf8(s)) return false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Printable ASCII, tab and line ends need no decoding.
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
      if (byte < 0x20 && byte != 0x9 && byte != 0xA && byte != 0xD) return false;
      ++pos;
      continue;
    }
    if (!is_xml_char(text::next_code_point(s, pos))) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
    if (hex ? !text::is_hex_digit(c) : !is_digit(c)) return false;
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

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The XML declaration as XML 1.0 writes it, from "<?xml" to "?>": version,
// then an optional encoding, then an optional standalone, in this order and
// nothing else.
class DeclarationReader {
 public:
  explicit DeclarationReader(std::string_view text) : s_(text) {}

  bool valid() {
    if (!literal("<?xml")) return false;
    if (!pseudo_attribute("version", [](std::string_view v) { return version_number(v); })) return false;
    const std::size_t before_encoding = pos_;
    if (!pseudo_attribute("encoding", [](std::string_view v) { return encoding_name(v); })) {
      if (failed_) return false;
      pos_ = before_encoding;
    }
    const std::size_t before_standalone = pos_;
    if (!pseudo_attribute("standalone", [](std::string_view v) { return v == "yes" || v == "no"; })) {
      if (failed_) return false;
      pos_ = before_standalone;
    }
    spaces();
    return literal("?>") && pos_ == s_.size();
  }

 private:
  // VersionNum ::= '1.' [0-9]+
  static bool version_number(std::string_view v) {
    if (v.size() < 3 || !v.starts_with("1.")) return false;
    for (char c : v.substr(2)) {
      if (!is_digit(c)) return false;
    }
    return true;
  }
  // EncName ::= [A-Za-z] ([A-Za-z0-9._] | '-')*
  static bool encoding_name(std::string_view v) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (v.empty() || !letter(v[0])) return false;
    for (char c : v.substr(1)) {
      if (!letter(c) && !is_digit(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_).starts_with(word)) {
      pos_ += word.size();
      return true;
    }
    return false;
  }
  std::size_t spaces() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && is_xml_space(s_[pos_])) ++pos_;
    return pos_ - start;
  }
  // S name Eq quoted-value: false when absent; once the name has been read,
  // a bad rest fails the whole declaration (failed_).
  template <class Check>
  bool pseudo_attribute(std::string_view name, Check check) {
    if (spaces() == 0 || !literal(name)) return false;
    spaces();
    if (!literal("=")) return failed_ = true, false;
    spaces();
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return failed_ = true, false;
    const char quote = s_[pos_++];
    const std::size_t end = s_.find(quote, pos_);
    if (end == std::string_view::npos || !check(s_.substr(pos_, end - pos_))) return failed_ = true, false;
    pos_ = end + 1;
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

bool valid_xml_declaration(std::string_view text) { return DeclarationReader(text).valid(); }

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// A QName of Namespaces in XML: a name with at most one ":", neither first
// nor last. Gives the prefix ("" for none) and the local part.
std::optional<std::pair<std::string_view, std::string_view>> split_qname(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::pair{std::string_view(), name};
  if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair{name.substr(0, colon), name.substr(colon + 1)};
}

// An attribute value as the application sees it: references replaced and
// literal white space normalised (the references were checked before).
std::string attribute_value(std::string_view raw) {
  std::string out;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const char c = raw[pos];
    if (c != '&') {
      out += is_xml_space(c) ? ' ' : c;
      // A line end written as CR LF is one line end.
      pos += c == '\r' && pos + 1 < raw.size() && raw[pos + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::size_t end = raw.find(';', pos);
    const std::string_view ref = raw.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "amp") out += '&';
    else if (ref == "apos") out += '\'';
    else if (ref == "quot") out += '"';
    else {
      const bool hex = ref[1] == 'x';
      char32_t value = 0;
      for (char d : ref.substr(hex ? 2 : 1)) {
        value = value * (hex ? 16 : 10) + (is_digit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
      }
      out += text::encode(value);
    }
  }
  return out;
}

// The namespace bindings in scope while the elements are walked: Namespaces
// in XML's constraints on declarations, and every prefix of an element or
// attribute name declared in scope.
class NamespaceScope {
 public:
  // Takes the element's declarations, then checks its names.
  bool enter(const pugi::xml_node& element) {
    marks_.push_back(declared_.size());
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      const std::string_view name = attribute.name();
      if (name == "xmlns") {
        if (!declare("", attribute_value(attribute.value()))) return false;
      } else if (name.starts_with("xmlns:")) {
        const std::string_view prefix = name.substr(6);
        if (prefix.empty() || prefix.find(':') != std::string_view::npos) return false;
        if (!declare(prefix, attribute_value(attribute.value()))) return false;
      }
    }
    auto element_name = split_qname(element.name());
    if (!element_name || element_name->first == "xmlns" || !resolve(element_name->first)) return false;

    std::set<std::pair<std::string_view, std::string_view>> expanded;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      auto name = split_qname(attribute.name());
      if (!name) return false;
      const auto& [prefix, local] = *name;
      if (prefix.empty() || prefix == "xmlns") continue;  // no namespace, or a declaration
      const std::string_view* uri = resolve(prefix);
      if (!uri) return false;
      // Two attributes may not share a namespace and a local name.
      if (!expanded.emplace(*uri, local).second) return false;
    }
    return true;
  }

  // Drops the declarations of the element entered last.
  void leave() {
    for (std::size_t i = marks_.back(); i < declared_.size(); ++i) bound_[declared_[i]].pop_back();
    declared_.resize(marks_.back());
    marks_.pop_back();
  }

 private:
  bool declare(std::string_view prefix, std::string uri) {
    if (prefix == "xmlns" || uri == kXmlnsNamespace) return false;
    // "xml" is bound to its namespace only, and that namespace to "xml" only.
    if ((prefix == "xml") != (uri == kXmlNamespace)) return false;
    // Namespaces in XML 1.0 cannot undeclare a prefix; the default may be
    // undeclared with "".
    if (!prefix.empty() && uri.empty()) return false;
    uris_.push_back(std::move(uri));
    bound_[prefix].push_back(uris_.back());
    declared_.push_back(prefix);
    return true;
  }

  // The namespace of a prefix in scope; the empty prefix always resolves.
  const std::string_view* resolve(std::string_view prefix) {
    static constexpr std::string_view kNone;
    if (prefix.empty()) return &kNone;
    if (prefix == "xml") return &kXmlNamespace;
    auto it = bound_.find(prefix);
    if (it == bound_.end() || it->second.empty()) return nullptr;
    return &it->second.back();
  }

  std::deque<std::string> uris_;  // stable addresses for the views below
  std::unordered_map<std::string_view, std::vector<std::string_view>> bound_;
  std::vector<std::string_view> declared_;  // prefixes, in declaration order
  std::vector<std::size_t> marks_;          // declared_.size() at each open element
};

bool valid_element(const pugi::xml_node& element) {
  // Most elements have a handful of attributes: a set only for many.
  constexpr std::size_t kFewAttributes = 16;
  std::array<std::string_view, kFewAttributes> few;
  std::size_t count = 0;
  std::unordered_set<std::string_view> many;
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    if (count < kFewAttributes) {
      if (std::find(few.begin(), few.begin() + count, name) != few.begin() + count) return false;
      few[count++] = name;
    } else {
      if (many.empty()) many.insert(few.begin(), few.end());
      if (!many.insert(name).second) return false;
    }
    if (!valid_text(attribute.value(), true)) return false;
  }
  return true;
}

bool valid_comment(std::string_view body) {
  return body.find("--") == std::string_view::npos && (body.empty() || body.back() != '-');
}

bool reserved_pi_target(std::string_view target) {
  return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
}

// A comment holds no "--" and does not end with "-"; a processing instruction
// other than the declaration may not be named "xml" in any case.
bool valid_comment_or_pi(const pugi::xml_node& node) {
  if (node.type() == pugi::node_comment) return valid_comment(node.value());
  const std::string_view target = node.name();
  return !reserved_pi_target(target) && target.find(':') == std::string_view::npos;
}

// Every node below the document, without recursion (documents may nest deeply).
bool valid_nodes(const pugi::xml_node& root) {
  NamespaceScope scope;
  pugi::xml_node node = root;
  while (node) {
    switch (node.type()) {
      case pugi::node_element:
        if (!valid_element(node) || !scope.enter(node)) return false;
        break;
      case pugi::node_pcdata:
        if (!valid_text(node.value(), false)) return false;
        break;
      case pugi::node_comment:
      case pugi::node_pi:
        if (!valid_comment_or_pi(node)) return false;
        break;
      case pugi::node_cdata: break;
      default:  // a declaration or a document type inside an element
        return false;
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Done with this node: leave it and every ancestor that has no more
    // children to visit.
    for (;;) {
      if (node.type() == pugi::node_element) scope.leave();
      if (node == root) return true;
      if (node.next_sibling()) break;
      node = node.parent();
    }
    node = node.next_sibling();
  }
  return true;
}

// The local part of a name already checked as a QName.
std::string_view local_name(std::string_view name) {
  auto qname = split_qname(name);
  return qname ? qname->second : name;
}

bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// The start of a node's markup in the buffer the parser read: the parser
// reports where its name or value begins.
std::ptrdiff_t markup_start(const pugi::xml_node& node) {
  const std::ptrdiff_t at = node.offset_debug();
  if (at < 0) return -1;
  switch (node.type()) {
    case pugi::node_comment: return at - 4;  // "<!--"
    case pugi::node_cdata: return at - 9;    // "<![CDATA["
    case pugi::node_pi:
    case pugi::node_declaration: return at - 2;  // "<?"
    case pugi::node_element: return at - 1;      // "<"
    default: return at;                          // character data
  }
}

// The elements forbidden in imported artwork. The page never puts artwork
// into its DOM as markup: it sanitises it with DOMPurify and shows it only as
// an <img> under a content security policy, and those are the guard. This
// list is the import's own, kept as the stored files expect.
constexpr std::array<std::string_view, 7> kUnsupportedElements = {"script",  "foreignObject",    "image", "a",
                                                                  "animate", "animateTransform", "set"};

}  // namespace

struct SvgDocument::Parsed {
  pugi::xml_document document;
  pugi::xml_node root;
  std::string_view content;
  std::string_view end_tag;
};

SvgDocument::SvgDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

std::optional<std::string> SvgDocument::root_attribute(std::string_view name) const {
  for (const pugi::xml_attribute& attribute : parsed_->root.attributes()) {
    if (name == attribute.name()) return attribute_value(attribute.value());
  }
  return std::nullopt;
}

std::string_view SvgDocument::root_content() const { return parsed_->content; }
std::string_view SvgDocument::root_end_tag() const { return parsed_->end_tag; }

SvgContent SvgDocument::check_content() const {
  pugi::xml_node node = parsed_->root;
  while (node) {
    if (node.type() == pugi::node_element) {
      const std::string_view name = local_name(node.name());
      for (std::string_view unsupported : kUnsupportedElements) {
        if (name == unsupported) return SvgContent::unsupported_element;
      }
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        const std::string_view qualified = attribute.name();
        if (is_namespace_declaration(qualified)) continue;
        const std::string_view attribute_name = local_name(qualified);
        if (attribute_name.size() >= 2 && (attribute_name[0] | 0x20) == 'o' && (attribute_name[1] | 0x20) == 'n') {
          return SvgContent::unsupported_reference;
        }
        if (attribute_name == "href") {
          const std::string value = attribute_value(attribute.value());
          if (!value.starts_with('#')) return SvgContent::unsupported_reference;
        }
      }
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != parsed_->root && !node.next_sibling()) node = node.parent();
    if (!node || node == parsed_->root) break;
    node = node.next_sibling();
  }
  return SvgContent::allowed;
}

std::expected<SvgDocument, SvgFault> read_svg_document(std::string_view text) {
  const auto not_xml = std::unexpected(SvgFault::not_xml);
  if (!only_xml_chars(text)) return not_xml;
  const std::string_view body = text.starts_with(kBom) ? text.substr(kBom.size()) : text;

  auto parsed = std::make_unique<SvgDocument::Parsed>();
  if (!parsed->document.load_buffer(body.data(), body.size(), kParseOptions, pugi::encoding_utf8)) {
    return not_xml;
  }
  pugi::xml_node root;
  bool first = true;
  for (const pugi::xml_node& node : parsed->document.children()) {
    switch (node.type()) {
      case pugi::node_element:
        if (root) return not_xml;  // a second root element
        root = node;
        break;
      case pugi::node_declaration: {
        // Only as the very first bytes of the document, and as XML 1.0 writes it.
        if (!first || !body.starts_with("<?xml")) return not_xml;
        const std::size_t end = body.find("?>");
        if (end == std::string_view::npos || !valid_xml_declaration(body.substr(0, end + 2))) return not_xml;
        break;
      }
      case pugi::node_comment:
      case pugi::node_pi:
        if (!valid_comment_or_pi(node)) return not_xml;
        break;
      default:  // a document type, text or CDATA outside the root
        return not_xml;
    }
    first = false;
  }
  if (!root || !valid_nodes(root)) return not_xml;
  if (local_name(root.name()) != "svg") return std::unexpected(SvgFault::not_svg);

  // The root's end tag is the last "</" before whatever follows the root
  // (only comments, processing instructions and blanks can), and its start
  // tag ends at the last ">" before its first child or its end tag.
  const std::ptrdiff_t root_at = markup_start(root);
  const std::ptrdiff_t after =
      root.next_sibling() ? markup_start(root.next_sibling()) : static_cast<std::ptrdiff_t>(body.size());
  const std::ptrdiff_t child_at = root.first_child() ? markup_start(root.first_child()) : after;
  if (root_at < 0 || after < 0 || child_at < 0) return not_xml;
  const std::size_t end_tag = body.rfind("</", static_cast<std::size_t>(after));
  if (end_tag == std::string_view::npos || end_tag < static_cast<std::size_t>(root_at)) {
    // A self-closing root: no content and no end tag.
    parsed->content = body.substr(static_cast<std::size_t>(after), 0);
    parsed->end_tag = parsed->content;
  } else {
    const std::size_t start_end = body.rfind('>', std::min(static_cast<std::size_t>(child_at), end_tag) - 1);
    parsed->content = body.substr(start_end + 1, end_tag - start_end - 1);
    parsed->end_tag = body.substr(end_tag, body.find('>', end_tag) - end_tag + 1);
  }
  parsed->root = root;
  return SvgDocument(std::move(parsed));
}

bool is_svg_document(std::string_view text) { return read_svg_document(text).has_value(); }

}  // namespace kemrit::store
