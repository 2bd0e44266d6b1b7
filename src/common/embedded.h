#pragma once
// Access to files that the build embedded with kemrit_embed (cmake/Embed.cmake).
#include <string_view>

#define KEMRIT_DECLARE_EMBEDDED(symbol)            \
  extern "C" const char kemrit_##symbol##_begin[]; \
  extern "C" const char kemrit_##symbol##_end[];

#define KEMRIT_EMBEDDED(symbol) \
  std::string_view(kemrit_##symbol##_begin, static_cast<std::size_t>(kemrit_##symbol##_end - kemrit_##symbol##_begin))
