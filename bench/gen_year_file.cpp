// Makes a reproducible synthetic year file for the benchmarks:
//
//   ./build/bench/bench_gen_year_file <records> <seed> <folder> [--account-order]
//
// writes <folder>/2026.lvd (see gen_sample_year_file.h for what it holds):
// records in date order, as users enter them, or with --account-order one
// account after the other.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/gen_sample_year_file.h"

int main(int argc, char** argv) {
  const bool accountOrder = argc == 5 && std::string(argv[4]) == "--account-order";
  if (argc != 4 && !accountOrder) {
    std::fprintf(stderr, "usage: %s <records> <seed> <folder> [--account-order]\n", argv[0]);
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
    const qz_bench::YearFileInfo info = qz_bench::GenerateYearFile(folder, records, seed, accountOrder);
    std::printf("%s: %zu leaf accounts, %ld records in %s order\n", info.path.c_str(), info.leaves.size(),
                records, accountOrder ? "account" : "date");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
