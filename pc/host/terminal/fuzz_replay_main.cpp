// Stands in for libFuzzer where the compiler has none: runs the fuzz target on the files named
// on the command line, then on a fixed series of pseudo-random inputs.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::mt19937 random(20240601);
  // Bytes that make sequences likely, so the inputs reach every state.
  const std::uint8_t interesting[] = {0x1B, '[', 'O', ';', '1', '5', '~', 'A', 'P', '?', 'c', 0xC3};
  constexpr int kRuns = 20000;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::uint8_t> data(random() % 64);
    for (auto& b : data) {
      b = random() % 2 ? interesting[random() % sizeof interesting]
                       : static_cast<std::uint8_t>(random());
    }
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::cout << kRuns << " generated inputs and " << argc - 1 << " files ran clean\n";
  return 0;
}
