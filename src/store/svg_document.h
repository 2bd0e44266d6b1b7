#pragma once
// Whether a text is a well-formed XML document whose root element is an SVG
// element. pugixml is lenient by design (it skips a DOCTYPE, keeps several
// roots, drops text outside the root and leaves unknown entities as text), so
// the checks a conforming XML parser makes are added on top of it.
#include <string_view>

namespace kemrit::store {

// True when `text` is one well-formed XML 1.0 document, namespace-well-formed
// as Namespaces in XML says (every prefix declared in scope), without a
// document type declaration, whose root element's local name (the part after
// ":") is "svg".
bool is_svg_document(std::string_view text);

}  // namespace kemrit::store
