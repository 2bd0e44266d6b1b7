// The body kept in pieces: what goes in comes out in order, whole or read
// through its iterators, across the pieces' boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downloads/http.h"

namespace {

using kemrit::downloads::Body;

TEST(Body, KeepsTheBytesInOrderAcrossPieces) {
  const std::vector<std::vector<std::size_t>> appends = {
      {}, {5}, {1 << 20}, {(1 << 20) - 1, 2}, {10, 1 << 20, 3, (3 << 20) + 7, 1},
  };
  for (const auto& sizes : appends) {
    Body body;
    std::string expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      std::string piece(sizes[i], '\0');
      for (std::size_t j = 0; j < piece.size(); ++j) piece[j] = static_cast<char>('a' + (i * 7 + j) % 26);
      body.append(piece);
      expected += piece;
    }
    const std::string label = ::testing::PrintToString(sizes);
    EXPECT_EQ(body.size(), expected.size()) << label;
    EXPECT_EQ(body.text(), expected) << label;
    EXPECT_EQ(std::string(body.begin(), body.end()), expected) << label;
    auto [begin, end] = body.drain();
    EXPECT_EQ(std::string(begin, end), expected) << label;
    EXPECT_TRUE(body.empty()) << label;
  }
}

}  // namespace
