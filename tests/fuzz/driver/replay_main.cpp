// Runs a fuzz target without libFuzzer: every file of the corpus folders given, then
// inputs generated from them by a fixed pseudo-random mutation, so runs repeat.
//   NAME_fuzz [--rounds=N] CORPUS...   N generated inputs (default 20000; 0 replays only)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

// The fuzz target linked with this driver defines it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> corpus;
  long rounds = 20000;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument(argv[i]);
    if (argument.starts_with("--rounds=")) {
      // A value that is not a number parses as 0, which replays the corpus only.
      rounds = std::strtol(argv[i] + 9, nullptr, 10);
      continue;
    }
    std::error_code error;
    std::filesystem::path path(argv[i]);
    std::vector<std::filesystem::path> files;
    // Only the regular files directly in the folder are read; subfolders are not searched.
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // One empty input keeps the modulo by the corpus size below from dividing by zero.
  if (corpus.empty()) corpus.push_back({});
  for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

  // The fixed seed makes every run generate the same inputs.
  std::mt19937 random(12345);
  for (long round = 0; round < rounds; ++round) {
    std::vector<uint8_t> input = corpus[random() % corpus.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position runs up to the size itself, so an insert can append, while an erase or
      // replace at that position does nothing.
      size_t at = input.empty() ? 0 : random() % (input.size() + 1);
      switch (random() % 3) {
        case 0:
          input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
          break;
        case 1:
          if (at < input.size()) input.erase(input.begin() + static_cast<long>(at));
          break;
        default:
          if (at < input.size()) input[at] = static_cast<uint8_t>(random());
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %zu corpus inputs and %ld generated ones\n", corpus.size(), rounds);
  return 0;
}
