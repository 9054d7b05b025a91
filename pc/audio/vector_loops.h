#pragma once

// The few loops that carry most of the rendering are built twice on x86-64 with GCC, for any
// processor and for AVX2 (twice the lanes), and the one the processor can run is picked when
// the program loads. Neither fuses a multiply with an add, so both give the same results.
// ThreadSanitizer's runtime is not up yet when the choice is made, and the choice crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PC_AUDIO_VECTOR_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define PC_AUDIO_VECTOR_LOOPS
#endif
