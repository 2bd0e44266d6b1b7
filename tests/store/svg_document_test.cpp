/*
 * Tests the SVG reader, which turns text into a document or a fault that tells malformed XML apart
 * from well-formed XML whose root is not svg. Every test first passes literal text through
 * read_svg_document and then asks the returned document about its root: the inner text, the end
 * tag, attributes by name, and a content check against a deny list. Expected values are kept in
 * case tables, and each failure message names the input text.
 */
#include "store/svg_document.h"

#include <gtest/gtest.h>

namespace kemrit::store {
namespace {

// Folds the result into one of three strings so the table cases compare as text; any fault other
// than SvgFault::not_xml is reported as "not svg".
std::string read_outcome(std::string_view text) {
  auto document = read_svg_document(text);
  if (!document) return document.error() == SvgFault::not_xml ? "not xml" : "not svg";
  return "ok";
}

// An unclosed root, a DOCTYPE, two roots, an undefined entity and a repeated attribute are all not
// XML. The root passes on its local name "svg", matched case-sensitively and with any namespace,
// so "<svgx/>", "<SVG/>" and a prefixed "g" fail.
TEST(SvgReaderTest, NotXmlIsToldFromNotSvg) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<svg/>", "ok"},
      {R"(<s:svg xmlns:s="http://www.w3.org/2000/svg"/>)", "ok"},
      {R"(<svg xmlns="http://example.com/other"/>)", "ok"},
      {"\xEF\xBB\xBF<svg/>", "ok"},
      {"", "not xml"},
      {"not xml", "not xml"},
      {"<svg>", "not xml"},
      {"<!DOCTYPE svg><svg/>", "not xml"},
      {"<svg/><svg/>", "not xml"},
      {"<svg>&nbsp;</svg>", "not xml"},
      {"<svg a='1' a='2'/>", "not xml"},
      {"<html/>", "not svg"},
      {"<svgx/>", "not svg"},
      {"<SVG/>", "not svg"},
      {"<svg:g xmlns:svg='u'/>", "not svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_outcome(c.text), c.expected) << c.text;
  // A repeated attribute among many.
  std::string many = "<svg";
  // Forty attributes a0 to a39 come before the repeat, so a duplicate is caught whether it repeats
  // an early name (a3) or the last one (a39).
  for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "=''";
  EXPECT_EQ(read_outcome(many + "/>"), "ok");
  EXPECT_EQ(read_outcome(many + " a3=''/>"), "not xml");
  EXPECT_EQ(read_outcome(many + " a39=''/>"), "not xml");
  EXPECT_TRUE(is_svg_document("<svg/>"));
  EXPECT_FALSE(is_svg_document("<g/>"));
}

// Content is the exact text between the root's tags, with whitespace, comments and CDATA kept. A
// self-closing root gives empty content and an empty end tag, and "</svg >" is returned as
// written.
TEST(SvgReaderTest, RootContentAndEndTagComeFromTheParser) {
  struct Case {
    const char* text;
    const char* content;
    const char* end_tag;
  };
  const Case cases[] = {
      {R"(<svg viewBox="0 0 24 24"><path d="M0"/></svg>)", R"(<path d="M0"/>)", "</svg>"},
      // A ">" in the root's attribute value, "<svg" and "</svg>" in comments.
      {R"(<svg data-x="a>b"><g/></svg>)", "<g/>", "</svg>"},
      {"<!-- <svg> --><svg><g/></svg><!-- </svg> -->", "<g/>", "</svg>"},
      {"<svg><g/></svg>\n<?keep </svg>?>\n", "<g/>", "</svg>"},
      {"<svg>\n  <g/>\n</svg>\n", "\n  <g/>\n", "</svg>"},
      {"<svg>  text <g/> </svg>", "  text <g/> ", "</svg>"},
      {"<svg><!--c--><g/></svg>", "<!--c--><g/>", "</svg>"},
      {"<svg><![CDATA[x>y]]></svg>", "<![CDATA[x>y]]>", "</svg>"},
      {"<svg><svg><g/></svg></svg>", "<svg><g/></svg>", "</svg>"},
      {"\xEF\xBB\xBF<svg><g/></svg>", "<g/>", "</svg>"},
      {"<svg></svg>", "", "</svg>"},
      {"<svg>   </svg>", "   ", "</svg>"},
      {"<svg></svg >", "", "</svg >"},
      {"<svg/>", "", ""},
      {"<!-- </svg> --><svg a='x>'/>", "", ""},
      {R"(<s:svg xmlns:s="u"><s:g/></s:svg>)", "<s:g/>", "</s:svg>"},
  };
  for (const auto& c : cases) {
    auto document = read_svg_document(c.text);
    ASSERT_TRUE(document) << c.text;
    EXPECT_EQ(document->root_content(), c.content) << c.text;
    EXPECT_EQ(document->root_end_tag(), c.end_tag) << c.text;
  }
}

// Character references are decoded, and a tab or a CR LF pair becomes one space, so "a\tb\r\nc"
// reads as "a b c". Lookup uses the exact qualified name, so "viewbox" and "s:viewBox" miss.
TEST(SvgReaderTest, RootAttributesByExactNameWithReferencesDecoded) {
  const std::string text =
      "<svg xmlns:s=\"u\" viewBox=\"0&#32;0,24&#x20;24\" width=\"&quot;3&amp;\" s:height=\"9\" "
      "height=\"a\tb\r\nc\"/>";
  auto document = read_svg_document(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->root_attribute("viewBox"), "0 0,24 24");
  EXPECT_EQ(document->root_attribute("width"), "\"3&");
  EXPECT_EQ(document->root_attribute("height"), "a b c");
  EXPECT_EQ(document->root_attribute("viewbox"), std::nullopt);
  EXPECT_EQ(document->root_attribute("s:viewBox"), std::nullopt);
}

// The first problem found in document order wins, and each element's name is checked before its
// attributes. Element names match case-sensitively, any attribute whose local name begins with
// "on" counts, and an href must begin with "#" once it is decoded.
TEST(SvgReaderTest, DenyListByLocalNameInDocumentOrder) {
  constexpr auto ok = SvgContent::allowed;
  constexpr auto element = SvgContent::unsupported_element;
  constexpr auto reference = SvgContent::unsupported_reference;
  struct Case {
    // The root declares the xlink and svg prefixes used by the cases.
    const char* inner;  // inside <svg xmlns:xlink=... xmlns:svg=...>
    SvgContent expected;
  };
  const Case cases[] = {
      {"<g><path d='M0'/></g>", ok},
      {"<script/>", element},
      {"<g><g><svg:script/></g></g>", element},
      {"<foreignObject/>", element},
      {"<image/>", element},
      {"<a/>", element},
      {"<animate/>", element},
      {"<animateTransform/>", element},
      {"<set/>", element},
      {"<Script/><A/><foreignobject/>", ok},
      {"<g onload='x'/>", reference},
      {"<g ONCLICK='x'/>", reference},
      {"<g svg:onclick='x'/>", reference},
      {"<g on='x'/>", reference},
      {"<g o='x' n='y'/>", ok},
      {"<use href='#a'/>", ok},
      {"<use xlink:href='#a'/>", ok},
      {"<use href='&#35;a'/>", ok},
      {"<use href=''/>", reference},
      {"<use href=' #a'/>", reference},
      {"<use xlink:href='http://example.com/x.svg#a'/>", reference},
      {"<use href='file.svg'/>", reference},
      {"<use HREF='x'/>", ok},
      // The element's name is looked at before its attributes, elements in document order.
      {"<image onload='x'/>", element},
      {"<g onclick='x'><script/></g>", reference},
      {"<g><script/></g><g onclick='x'/>", element},
  };
  for (const auto& c : cases) {
    const std::string text =
        std::string(R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="s">)") + c.inner + "</svg>";
    auto document = read_svg_document(text);
    ASSERT_TRUE(document) << text;
    EXPECT_EQ(document->check_content(), c.expected) << text;
  }
  // Namespace declarations are not attributes for these rules.
  auto declared = read_svg_document(R"(<svg xmlns:onx="u" xmlns:href="v"><g/></svg>)");
  ASSERT_TRUE(declared);
  EXPECT_EQ(declared->check_content(), ok);
  // The root itself is checked too.
  EXPECT_EQ(read_svg_document("<svg onload='x'/>")->check_content(), reference);
}

// Two hundred thousand nested groups would exhaust the stack if the reader recursed; the script at
// the bottom must still be found.
TEST(SvgReaderTest, DeepNestingIsReadWithoutRecursion) {
  std::string text = "<svg>";
  for (int i = 0; i < 200000; ++i) text += "<g>";
  text += "<script/>";
  for (int i = 0; i < 200000; ++i) text += "</g>";
  text += "</svg>";
  auto document = read_svg_document(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->check_content(), SvgContent::unsupported_element);
}

}  // namespace
}  // namespace kemrit::store
