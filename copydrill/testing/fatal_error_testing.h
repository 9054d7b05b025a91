#pragma once

// For tests: which fatal error an operation ends with.

#include <gtest/gtest.h>

#include <functional>

#include "copydrill/console/base/fatal_error.h"

namespace copydrill {

inline ErrorKind error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FatalError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no fatal error";
  return ErrorKind::type_mismatch;
}

}  // namespace copydrill
