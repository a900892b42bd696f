// The ledger engine at real scale: year files made by bench/gen_year_file's
// generator (5,000 accounts in 5 levels, records in date order as users
// enter them), each figure against plain SQLite doing the same work on the
// same rows in the same run. Each benchmark runs both sides in turn, the
// order swapped every round, QZ_BENCH_ROUNDS rounds (default 5) after one
// untimed round (warm cache: the file is in the page cache), and reports
// the medians and their ratio.
//
// The plain side reads a copy of the records (plain.db beside the year
// file): the same rows in the same order in a table of SQLite's own types,
// binary collation, no checks, the same three indexes; its connection has
// the settings of the program's connections (page cache size, file mapped
// into memory). Grouped queries are timed with the plan
// SQLite picks (through the index on KNO) and with a table scan and sort
// ("NOT INDEXED"); the ratio is taken against the faster of the two.
//
//   ./build-rel/bench/bench_ledger_scale [--benchmark_filter=...]
//   QZ_BENCH_DIR      folder of the generated files (default /tmp/qz_bench_scale)
//   QZ_BENCH_ROUNDS   timed rounds per side (at least 5)
//
// BM_BalanceTable3M makes a 3,000,000-record file too (about a minute).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/gen_sample_year_file.h"
#include "books/interest.h"
#include "books/ledger_line.h"
#include "books/zw_fasheng_doc.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_data.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"

namespace {

using bench_util::Interleaved;
using bench_util::PlainRows;

namespace fs = std::filesystem;

std::string BenchDir() {
  const char* env = std::getenv("QZ_BENCH_DIR");
  return env && *env ? env : "/tmp/qz_bench_scale";
}

void PlainExec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    std::abort();
  }
}

// A generated year file of `records` records and its plain copy; made once.
struct Files {
  std::string year, plain;
};

Files MakeFiles(long records) {
  const std::string folder = BenchDir() + "/r" + std::to_string(records);
  Files f{folder + "/2026.lvd", folder + "/plain.db"};
  if (!fs::exists(f.plain)) {
    fs::create_directories(folder);
    std::fprintf(stderr, "making %s ...\n", f.year.c_str());
    qz_bench::GenerateYearFile(folder, records, 1);
    const std::string part = f.plain + ".part";
    fs::remove(part);
    sqlite3* db = nullptr;
    sqlite3_open(part.c_str(), &db);
    PlainExec(db, "ATTACH '" + f.year + "' AS y");
    PlainExec(db,
              "CREATE TABLE PX(T TEXT,CER TEXT,RN INTEGER,DZ TEXT,MRY TEXT,KNO TEXT,F INTEGER,"
              "MY REAL,NU REAL,MK TEXT,TT TEXT,OPNO TEXT,LY TEXT,bz TEXT)");
    PlainExec(db,
              "INSERT INTO PX SELECT T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz FROM y.PX "
              "ORDER BY rowid");
    PlainExec(db, "CREATE INDEX PX0 ON PX(T,RN)");
    PlainExec(db, "CREATE INDEX PX1 ON PX(KNO,T)");
    PlainExec(db, "CREATE INDEX PX2 ON PX(KNO,TT)");
    PlainExec(db, "DETACH y");
    sqlite3_close(db);
    fs::rename(part, f.plain);
  }
  return f;
}

// The year file opened by the program's layer, and the plain copy.
struct Opened {
  explicit Opened(long records) : files(MakeFiles(records)) {
    if (!OpenDaoDatabase(&year, files.year)) std::abort();
    sqlite3_open_v2(files.plain.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr);
    // The settings of the program's connections: page cache and mapped file.
    PlainExec(plain, "PRAGMA cache_size=-32768");
    PlainExec(plain, "PRAGMA mmap_size=1073741824");
    app.yearDb = &year;
    app.year = 2026;
  }
  ~Opened() { sqlite3_close(plain); }
  Files files;
  platform::db::Database year;
  sqlite3* plain = nullptr;
  FakeQzApp app;
};

Opened& At(long records) {
  static std::map<long, std::unique_ptr<Opened>> opened;
  auto& o = opened[records];
  if (!o) o = std::make_unique<Opened>(records);
  QzSetApp(&o->app);
  return *o;
}

const char* const kPlainBalance =
    "SELECT sum(MY*iif(F>0 AND T>='20260101' AND CER<>'',1,0)),"
    "sum(NU*iif(F>0 AND T>='20260101' AND CER<>'',1,0)),"
    "sum(MY*iif(F<0 AND T>='20260101' AND CER<>'',1,0)),"
    "sum(NU*iif(F<0 AND T>='20260101' AND CER<>'',1,0)),sum(F*MY),sum(F*NU),KNO "
    "FROM PX%s WHERE T<='20261231' AND MK='4' GROUP BY KNO";

std::string WithIndex(const char* format, bool indexed) {
  char sql[1024];
  std::snprintf(sql, sizeof sql, format, indexed ? "" : " NOT INDEXED");
  return sql;
}

void Report(benchmark::State& state, const std::vector<double>& t, const char* what) {
  state.counters["ours_ms"] = t[0] * 1000;
  if (t.size() > 1) {
    const double plain = *std::min_element(t.begin() + 1, t.end());
    state.counters["plain_ms"] = plain * 1000;
    state.counters["ratio"] = t[0] / plain;
  }
  if (t.size() > 2) {
    state.counters["plain_index_ms"] = t[1] * 1000;
    state.counters["plain_scan_ms"] = t[2] * 1000;
  }
  state.SetLabel(what);
}

// The table document of every account at every level for the whole year,
// as the program opens it.
struct BalanceTable {
  explicit BalanceTable(platform::db::Database& db) {
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 126;
    doc.MakeTitle();
    doc.m_strStartDate = "20260101";
    doc.m_strEndDate = "20261231";
    doc.m_strAccount = "";
    doc.m_strLevel = "0";
    doc.m_nInclude = 0;
    doc.m_nTurnover = 1;
    doc.LoadTemplate();
  }
  void Load() { doc.LoadRows(); }
  CZwFaShengEDoc doc;
};

// The closing amounts of the table checked against the plain grouped sums
// of the leaves, added up to every ancestor.
void CheckBalanceTable(Opened& o, BalanceTable& table) {
  std::map<std::string, double> closing;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(o.plain, WithIndex(kPlainBalance, false).c_str(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string code = reinterpret_cast<const char*>(sqlite3_column_text(st, 6));
    const double v = sqlite3_column_double(st, 4);
    for (;;) {
      closing[code] += v;
      const auto dash = code.rfind('-');
      if (dash == std::string::npos) break;
      code.resize(dash);
    }
  }
  sqlite3_finalize(st);
  int equal = 0, differ = 0;
  const CZwFaShengEDoc& d = table.doc;
  for (std::size_t i = 0; i < d.m_arRows.size(); ++i) {
    const std::string& code = d.m_arRows[i][0];
    const std::string shown = d.m_arRows[i][static_cast<std::size_t>(d.m_nColNum) + 2];  // closing, signed
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f", closing[code]);
    (shown == expected ? equal : differ)++;
  }
  std::fprintf(stderr, "balance table: %d accounts, closing amounts equal to the plain sums: %d, differ: %d\n",
               static_cast<int>(d.m_arRows.size()), equal, differ);
  if (differ) std::abort();
}

void BM_BalanceTable(benchmark::State& state) {
  Opened& o = At(1000000);
  BalanceTable table(o.year);
  for (auto _ : state) {
    const auto t = Interleaved({[&] { table.Load(); },
                                [&] { PlainRows(o.plain, WithIndex(kPlainBalance, true).c_str()); },
                                [&] { PlainRows(o.plain, WithIndex(kPlainBalance, false).c_str()); }});
    Report(state, t, "all accounts, all levels, 1M records");
  }
  CheckBalanceTable(o, table);
  state.counters["rows"] = static_cast<double>(table.doc.m_arRows.size());
}
BENCHMARK(BM_BalanceTable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BalanceTable3M(benchmark::State& state) {
  Opened& small = At(1000000);
  Opened& large = At(3000000);
  BalanceTable a(small.year), b(large.year);
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  QzSetApp(&small.app);
                                  a.Load();
                                },
                                [&] {
                                  QzSetApp(&large.app);
                                  b.Load();
                                }});
    state.counters["1M_ms"] = t[0] * 1000;
    state.counters["3M_ms"] = t[1] * 1000;
    state.counters["growth"] = t[1] / t[0];
  }
}
BENCHMARK(BM_BalanceTable3M)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MonthTurnovers(benchmark::State& state) {
  Opened& o = At(1000000);
  const char* plain =
      "SELECT KNO,TT,sum(MY*(F>0)),sum(MY*(F<0)),sum(NU*(F>0)),sum(NU*(F<0)) FROM PX%s "
      "WHERE CER<>'' AND MK='4' GROUP BY KNO,TT";
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  std::vector<CQzData> accounts;
                                  CZwSubt root(0);
                                  root.CollectDescendants(&o.year, accounts);
                                  CLedgerMonthSums sums;
                                  CLedgerLine().SumMonthTurnovers(0, 0, "PX", &o.year, accounts, &sums);
                                  benchmark::DoNotOptimize(sums.m_arr[0][0].data());
                                },
                                [&] { PlainRows(o.plain, WithIndex(plain, true).c_str()); },
                                [&] { PlainRows(o.plain, WithIndex(plain, false).c_str()); }});
    Report(state, t, "12 months x 5,000 accounts, 1M records");
  }
}
BENCHMARK(BM_MonthTurnovers)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DetailLedger(benchmark::State& state) {
  Opened& o = At(1000000);
  CLedgerLine engine("PX");
  std::size_t lines = 0, rows = 0;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] {
           std::vector<CLedgerLine> out;
           engine.BuildDetailLedger(0, 0, "1", "01", "12", &out, &o.year);
           lines = out.size();
         },
         [&] {
           rows = PlainRows(o.plain,
                            "SELECT T,trim(DZ),MRY||'\t'||CER,0.5*(1+F)*MY,0.5*(1-F)*MY,TT,OPNO "
                            "FROM PX WHERE (KNO='1' OR (KNO>='1-' AND KNO<'1.')) AND CER<>'' "
                            "ORDER BY T,RN");
         }});
    Report(state, t, "level-1 account 1 with its 4 levels below");
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["records"] = static_cast<double>(rows);
}
BENCHMARK(BM_DetailLedger)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InterestAllLevels(benchmark::State& state) {
  Opened& o = At(1000000);
  std::size_t accounts = 0;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
      std::vector<CInterestRow> rows;
      std::string error;
      if (ComputeInterest("", "20260101", "20261231", 0.2, 1, 0, 1, 0, 1, 0, rows, &o.year, "PX",
                          &error) < 0)
        std::abort();
      accounts = rows.size();
    }});
    Report(state, t, "every account at every level, 1M records");
  }
  state.counters["accounts"] = static_cast<double>(accounts);
}
BENCHMARK(BM_InterestAllLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
