// Runs a fuzz target over files, the way libFuzzer runs its corpus: each argument is a file or a
// directory of files, and each file is one input. Used where libFuzzer is not linked, so that the
// committed corpus is replayed by ctest on every build. "--part K/N" first replays only every N-th
// input from the K-th on (of all inputs in order), so that N tests share a large corpus.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int run_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fresh copy of exactly the input's size, so that a read past its end is caught by ASan.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  size_t part = 0, parts = 1;
  if (argc > 2 && std::strcmp(argv[1], "--part") == 0) {
    char* end = nullptr;
    unsigned long k = std::strtoul(argv[2], &end, 10);
    unsigned long n = *end == '/' ? std::strtoul(end + 1, &end, 10) : 0;
    if (*end != 0 || k < 1 || k > n) {
      std::fprintf(stderr, "%s: --part takes K/N with 1 <= K <= N\n", argv[0]);
      return 2;
    }
    part = k - 1;
    parts = n;
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--part K/N] FILE|DIRECTORY...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = first; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> entries;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) entries.push_back(entry.path());
      }
      std::sort(entries.begin(), entries.end());
      inputs.insert(inputs.end(), entries.begin(), entries.end());
    } else {
      inputs.push_back(path);
    }
  }
  int failures = 0;
  size_t files = 0;
  for (size_t i = part; i < inputs.size(); i += parts) {
    failures += run_file(inputs[i]);
    ++files;
  }
  std::printf("replayed %zu inputs\n", files);
  return failures == 0 && files > 0 ? 0 : 1;
}
