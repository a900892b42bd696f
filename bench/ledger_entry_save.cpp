// Saving one day's 1,000 journal rows (SaveEntryRows by date) into a year
// file of 1,000,000 records (QZ_BENCH_RECORDS to change), beside a plain
// SQLite loop that deletes and inserts the same rows in one transaction.
// The target is under 50 ms per save.
//
//   ./build/bench/bench_ledger_entry_save [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gen_sample_year_file.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_entry_rows.h"

namespace {

// Times two ways of replacing one day's rows through the same database connection: SaveEntryRows,
// and direct SQLite calls on its handle. Get() builds the Fixture on first use, so the year file
// is made once, outside the timed loops, and both benchmarks share its rows. The plain loop writes
// under OPNO '104', apart from the fixture's operator '103'.
constexpr const char* kDay = "20260615";

struct Fixture {
  Fixture() {
    std::string t = (std::filesystem::temp_directory_path() / "bench_entry_XXXXXX").string();
    dir = ::mkdtemp(t.data());
    const char* n = std::getenv("QZ_BENCH_RECORDS");
    const qz_bench::YearFileInfo info = qz_bench::GenerateYearFile(dir, n ? std::atol(n) : 1000000, 7);
    if (!OpenDaoDatabase(&db, info.path)) std::abort();
    app.yearDb = &db;
    app.operatorNo = "103";
    QzSetApp(&app);
    for (int i = 0; i < 1000; ++i) {
      CEntryRow r;
      // Steps by 3 to spread the rows over the accounts; the remainder keeps the index in range,
      // so with 1,000 leaves row 400 takes leaf 200 (1200 % 1000).
      r.KNO = info.leaves[static_cast<std::size_t>(i * 3) % info.leaves.size()];
      r.MRY = "收到货款";
      r.DZ = StrFormat("%04d", i + 1);
      r.CER = "0";
      r.F = i % 2 ? 1 : -1;
      r.MY = 100.0 + i;
      rows.push_back(r);
    }
  }
  // The global app pointer is cleared first because app is a member that ends here, and the
  // database is closed before its folder is removed.
  ~Fixture() {
    QzSetApp(nullptr);
    db.close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  platform::db::Database db;
  FakeQzApp app;
  std::vector<CEntryRow> rows;
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void BM_SaveEntryRows(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    if (!SaveEntryRows("", kDay, f.rows, &f.db, false)) state.SkipWithError("save refused");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(f.rows.size()));
}
BENCHMARK(BM_SaveEntryRows)->Unit(benchmark::kMillisecond);

void BM_PlainSqliteLoop(benchmark::State& state) {
  Fixture& f = Get();
  sqlite3* h = f.db.handle();
  for (auto _ : state) {
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The date literal must stay equal to kDay, and TT '06' below must match its month. RN starts
    // at 1 in the inserts, so RN>0 finds the rows of the previous iteration and they do not pile
    // up.
    sqlite3_exec(h, "DELETE FROM PX WHERE T='20260615' AND RN>0 AND OPNO='104'", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO PX(T,KNO,DZ,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                       "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,'4',?9,'06','104','0','0')",
                       -1, &st, nullptr);
    int rn = 1;
    for (const CEntryRow& r : f.rows) {
      // SQLITE_STATIC makes SQLite keep the pointer without a copy, so f.rows must stay unchanged
      // until the step below has run.
      sqlite3_bind_text(st, 1, kDay, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, r.KNO.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, r.DZ.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 4, r.MRY.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 5, r.CER.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 6, r.F);
      sqlite3_bind_double(st, 7, r.NU);
      sqlite3_bind_double(st, 8, r.MY);
      sqlite3_bind_int(st, 9, rn++);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(f.rows.size()));
}
BENCHMARK(BM_PlainSqliteLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
