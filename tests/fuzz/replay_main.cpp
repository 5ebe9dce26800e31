// Runs a fuzz target once on every file of the folders (or files) given, as
// the libFuzzer program would, for builds without libFuzzer: the seed corpus
// and the cases that once failed become an ordinary test.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  int inputs = 0;
  bool ok = true;
  for (const auto& arg : args) {
    std::error_code err;
    if (!std::filesystem::is_directory(arg, err)) {
      ok = replay(arg) && ok;
      ++inputs;
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(arg, err)) {
      if (!entry.is_regular_file()) continue;
      ok = replay(entry.path()) && ok;
      ++inputs;
    }
    if (err) {
      std::fprintf(stderr, "%s: %s\n", arg.c_str(), err.message().c_str());
      ok = false;
    }
  }
  std::printf("%d inputs replayed\n", inputs);
  // An empty corpus would make the test pass without running anything.
  return ok && inputs > 0 ? 0 : 1;
}
