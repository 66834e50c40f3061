// The fuzz targets' check of what must hold: a failed one aborts, which libFuzzer reports as a finding.
#pragma once

#include <cstdlib>

namespace wardmere::fuzzing {

inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace wardmere::fuzzing
