// The failure that a piece of code ends in, and its report code: -1 if it does not fail.
#pragma once

#include <functional>

#include "failure/io_check.h"

namespace keldoran::testing {

inline IoFailure FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const IoFailure& failure) {
    return failure;
  }
  return IoFailure{-1};
}

inline int FailureCode(const std::function<void()>& run) { return FailureOf(run).code; }

}  // namespace keldoran::testing
