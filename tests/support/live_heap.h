#pragma once

#include <cstdint>

namespace proof {

// Bytes held through operator new right now, in this test program (its operator new and
// delete count them). For soaks: a loop that keeps running must not keep more.
std::int64_t live_heap_bytes();

}  // namespace proof
