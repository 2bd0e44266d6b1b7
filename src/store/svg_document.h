#pragma once
// SVG documents read strictly: one well-formed XML document whose root
// element is an SVG element. pugixml is lenient by design (it skips a DOCTYPE,
// keeps several roots, drops text outside the root and leaves unknown entities
// as text), so the checks a conforming XML parser makes are added on top of it.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kemrit::store {

// Why a text is not an SVG document.
enum class SvgFault {
  not_xml,  // not one well-formed, namespace-well-formed XML 1.0 document
            // without a document type
  not_svg,  // well-formed, but the root element's local name is not "svg"
};

// What the deny-list finds in a document (the first offence in document order).
enum class SvgContent {
  allowed,
  unsupported_element,    // script, foreignObject, image, a, animate, animateTransform, set
  unsupported_reference,  // an on* attribute, or an href that does not begin with "#"
};

// A parsed SVG document. It refers to the text it was read from, which must
// outlive it.
class SvgDocument {
 public:
  SvgDocument(SvgDocument&&) noexcept;
  SvgDocument& operator=(SvgDocument&&) noexcept;
  ~SvgDocument();

  // The root's attribute written with exactly this name (no prefix), its
  // character and entity references decoded.
  std::optional<std::string> root_attribute(std::string_view name) const;

  // The text between the root's start tag and its end tag, and that end tag
  // as written ("</svg>", "</svg >", "</s:svg>"; empty for a self-closing
  // root). Both come from the parser, so a ">" inside an attribute value or
  // an "</svg>" inside a comment does not move them.
  std::string_view root_content() const;
  std::string_view root_end_tag() const;

  // Every element in document order: its local name first, then each of its
  // attributes in order (namespace declarations aside), by local name and
  // decoded value.
  SvgContent check_content() const;

 private:
  struct Parsed;
  explicit SvgDocument(std::unique_ptr<Parsed> parsed);
  friend std::expected<SvgDocument, SvgFault> read_svg_document(std::string_view text);
  std::unique_ptr<Parsed> parsed_;
};

std::expected<SvgDocument, SvgFault> read_svg_document(std::string_view text);

// True when `text` reads as an SVG document.
bool is_svg_document(std::string_view text);

}  // namespace kemrit::store
