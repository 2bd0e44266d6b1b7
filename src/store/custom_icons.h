#pragma once
// Custom icon sets: the user's own SVG files turned into an icon set that
// search, favourites and the trash treat like any installed one.
#include <string>

namespace kemrit::store {

// One icon to import: a file name and the whole SVG document.
struct CustomIconInput {
  std::string name;
  std::string svg;
};

}  // namespace kemrit::store
