#pragma once
// Illustrations: the user's choices about the page's built-in pictures
// (favourite, hidden, purged, kept by id) and the SVG files they imported,
// with a trash of their own.
#include <string>

namespace kemrit::store {

// One imported illustration. `name` is 64 hexadecimal digits and `id` is
// "imported/" + name; `collection` is empty when the page sent none.
struct ImportedSvg {
  std::string id;
  std::string name;
  std::string title;
  std::string svg;
  std::string view_box;
  std::string collection;
};

}  // namespace kemrit::store
