#pragma once
// A value or the display text of what went wrong. Errors travel as values
// between modules; no exception crosses a module boundary.
#include <expected>
#include <string>

namespace kemrit {

template <class T>
using Result = std::expected<T, std::string>;

using Error = std::unexpected<std::string>;

inline Error fail(std::string text) { return Error(std::move(text)); }

}  // namespace kemrit
