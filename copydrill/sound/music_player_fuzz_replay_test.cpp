#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// An input for the fuzz target: the variables' bytes, then music and texts split at FFh.
std::string input(const std::string& music, const std::string& text_a = "",
                  const std::string& text_b = "") {
  std::string bytes(14, '\0');
  bytes[0] = 120;     // integer 120
  bytes[4] = '\xF0';  // single 120.0 is 42F00000h
  bytes[5] = '\x42';
  return bytes + music + '\xFF' + text_a + '\xFF' + text_b;
}

void run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Runs the fuzz target over the drill's own strings, the edge cases and mutations of them, so
// the sanitizer trees check it on every test run.
TEST(MusicPlayerFuzzReplay, SeedsAndTheirMutationsPlayOrAreRejected) {
  const std::string integer_ref("\x02\x01\x00", 3);
  const std::string single_ref("\x04\x02\x00", 3);
  const std::string double_ref("\x08\x03\x00", 3);
  const std::string text_a_ref("\x03\x04\x00", 3);
  const std::string text_b_ref("\x03\x05\x00", 3);
  const std::vector<std::string> seeds = {
      input("X" + text_a_ref, "MBMLT=" + single_ref + "L7;N50;P21;L21;N50;P21;"),
      input("X" + text_a_ref, "X" + text_a_ref),  // calls itself
      input("X" + text_a_ref + "X" + text_b_ref, "X" + text_b_ref + "N1", "X" + text_a_ref),
      input("T=" + integer_ref + "T=" + double_ref + "T=" + text_a_ref),
      input("T="),
      input("X\x03"),
      input("L00007"),
      input("L000070"),
      input("N5 0;;"),
      input("MSO6B-.C#64...P1....."),
      input("T32L1N84......."),
      input("MFN50N50N0P0"),
      input("T255L64" + std::string(600, 'C')),
      input("MBT255L64" + std::string(600, 'C')),
  };
  std::mt19937 random(12345);
  for (const std::string& seed : seeds) {
    run(seed);
    for (int i = 0; i < 150; ++i) {
      std::string mutated = seed;
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits && !mutated.empty(); ++e) {
        const std::size_t at = random() % mutated.size();
        switch (random() % 3) {
          case 0:
            mutated[at] = static_cast<char>(random() % 256);
            break;
          case 1:
            mutated.erase(at, 1);
            break;
          default:
            mutated.insert(at, 1, "=X;.#-+0123456789NTLPMBFS\x02\x03\x04\x08"[random() % 29]);
        }
      }
      run(mutated);
    }
  }
  SUCCEED();
}

}  // namespace
