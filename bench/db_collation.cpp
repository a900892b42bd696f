// Cost of the text collation every text column carries: the comparison
// itself on ASCII and on Chinese keys, and an indexed lookup and an ordered
// scan over 100,000 rows of a CHAR column.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/database.h"

namespace {

// The keys share their first 15 characters, then differ in case and in the last letter, and b ends
// in two spaces, so the difference lies near the end.
void BM_CompareAscii(benchmark::State& state) {
  const std::string a = "1001-0203-0405-abc", b = "1001-0203-0405-ABD  ";
  for (auto _ : state) benchmark::DoNotOptimize(platform::db::compareText(a, b));
}
BENCHMARK(BM_CompareAscii);

// The floor to compare with: the same keys byte by byte. The length is that of a, 18 bytes, which
// stays inside the 20 of b and leaves its trailing spaces unread.
void BM_CompareBinaryAscii(benchmark::State& state) {
  const std::string a = "1001-0203-0405-abc", b = "1001-0203-0405-ABD  ";
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
}
BENCHMARK(BM_CompareBinaryAscii);

// Both keys start with the same five characters and part at the sixth, 工 against 建.
void BM_CompareChinese(benchmark::State& state) {
  const std::string a = "银行存款-工商银行", b = "银行存款-建设银行";
  for (auto _ : state) benchmark::DoNotOptimize(platform::db::compareText(a, b));
}
BENCHMARK(BM_CompareChinese);

struct Fixture {
  Fixture() {
    path = (std::filesystem::temp_directory_path() / "qz_bench_collation.lvd").string();
    std::filesystem::remove(path);
    d.create(path);
    d.execute("CREATE TABLE PX(KNO CHAR(25),MRY CHAR(40))");
    // The index exists before the rows do, so every insert below also places its key by comparing
    // text.
    d.execute("CREATE INDEX PX1 ON PX(KNO)");
    platform::db::Transaction tx(d);
    for (int i = 0; i < 100000; ++i)
      d.execute("Insert Into PX Values('" + std::to_string(1000 + i % 500) + "-" + std::to_string(i) +
                "','摘要" + std::to_string(i) + "')");
    tx.commit();
  }
  ~Fixture() {
    d.close();
    std::filesystem::remove(path);
  }
  std::string path;
  platform::db::Database d;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_IndexedLookup(benchmark::State& state) {
  auto& f = fixture();
  sqlite3_stmt* st = nullptr;
  // Codes run from 1000 to 1499 with 200 rows each, so the range is aimed at the 200 rows of 1250,
  // such as "1250-750" from i = 750. Preparing once keeps parsing out of the timed loop.
  sqlite3_prepare_v2(f.d.handle(), "SELECT Count(*) FROM PX WHERE KNO>='1250-' AND KNO<'1251'", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_IndexedLookup);

void BM_OrderByText(benchmark::State& state) {
  auto& f = fixture();
  sqlite3_stmt* st = nullptr;
  // MRY has no index, so each run sorts all 100,000 values through the text comparison. The loop
  // then steps to the end so that every row is delivered.
  sqlite3_prepare_v2(f.d.handle(), "SELECT MRY FROM PX ORDER BY MRY", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++n;
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_OrderByText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
