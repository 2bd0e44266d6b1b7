#pragma once
// The benchmarks' way with a failed step: say what failed and stop.
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "common/result.h"

namespace kemrit::bench {

template <class T>
T check(Result<T> result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s: %s\n", what, result.error().c_str());
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace kemrit::bench
