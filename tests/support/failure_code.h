// The report code of the failure that a piece of code ends in, or -1 if it does not fail.
#pragma once

#include <functional>

#include "failure/io_check.h"

namespace keldoran::testing {

inline int FailureCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const IoFailure& failure) {
    return failure.code;
  }
  return -1;
}

}  // namespace keldoran::testing
