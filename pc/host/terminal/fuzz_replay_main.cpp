// Stands in for libFuzzer where the compiler has none: runs the fuzz target on the files (or
// the files in the directories) named on the command line and on mutations of them, then on a
// fixed series of pseudo-random inputs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Bytes that make sequences likely, so the inputs reach every state: Esc and the introducers
// of CSI, SS3, the control strings and the mouse report, parameters, finals, terminators,
// Ctrl-\ and a UTF-8 lead.
constexpr std::uint8_t kInteresting[] = {0x1B, '[', 'O', ']', 'P', '_', '^', 'X', 'M',  '\\',
                                         0x07, ';', '1', '5', '~', 'A', '?', 'c', 0x1C, 0xC3};

std::uint8_t some_byte(std::mt19937& random) {
  return random() % 2 ? kInteresting[random() % sizeof kInteresting]
                      : static_cast<std::uint8_t>(random());
}

void run(const std::vector<std::uint8_t>& data) {
  LLVMFuzzerTestOneInput(data.data(), data.size());
}

std::vector<std::filesystem::path> seed_files(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.emplace_back(argv[i]);
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::mt19937 random(20240601);
  const std::vector<std::filesystem::path> files = seed_files(argc, argv);
  constexpr int kMutations = 500;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> seed((std::istreambuf_iterator<char>(in)), {});
    run(seed);
    for (int m = 0; m < kMutations; ++m) {
      std::vector<std::uint8_t> data = seed;
      for (unsigned edits = 1 + random() % 4; edits > 0; --edits) {
        const std::size_t at = data.empty() ? 0 : random() % data.size();
        switch (random() % 3) {
          case 0:
            if (!data.empty()) data[at] = some_byte(random);
            break;
          case 1:
            if (!data.empty()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
            break;
          default:
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), some_byte(random));
        }
      }
      run(data);
    }
  }
  constexpr int kRuns = 20000;
  for (int r = 0; r < kRuns; ++r) {
    std::vector<std::uint8_t> data(random() % 64);
    for (auto& b : data) b = some_byte(random);
    run(data);
  }
  std::cout << files.size() << " seeds, " << files.size() * kMutations << " mutations of them and "
            << kRuns << " generated inputs ran clean\n";
  return 0;
}
