// Makes a reproducible synthetic year file for the benchmarks:
//
//   ./build/bench/bench_gen_year_file <records> <seed> <folder>
//
// writes <folder>/2026.lvd (see gen_sample_year_file.h for what it holds).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/gen_sample_year_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <records> <seed> <folder>\n", argv[0]);
    return 2;
  }
  const long records = std::atol(argv[1]);
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const std::string folder = argv[3];
  if (records < 0 || folder.empty()) {
    std::fprintf(stderr, "bad arguments\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(folder);
    const qz_bench::YearFileInfo info = qz_bench::GenerateYearFile(folder, records, seed);
    std::printf("%s: %zu leaf accounts, %ld records\n", info.path.c_str(), info.leaves.size(), records);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
