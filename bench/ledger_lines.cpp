// The ledger line engine on the generated 1,000,000-record year file
// (bench/ledger_year_file.h): the detail ledger of a leaf with 20,000 records
// against a plain SQLite loop reading the same rows, the general ledger of
// a level-1 account over 200,000 records, a 30-column multi-column book and
// the balance-and-turnover sums of every account at every level. Before the
// runs the query plans are printed (EXPLAIN QUERY PLAN), which should name
// the indexes PX1 (KNO,T) and PX2 (KNO,TT).
//
//   ./build/bench/bench_ledger_lines [--benchmark_filter=...]
//   QZ_BENCH_YEAR_FILE=/path/file.lvd chooses the file (made when missing).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ledger_year_file.h"
#include "books/ledger_line.h"
#include "books/ledger_multi_line.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_data.h"
#include "ledger/zw_subt.h"
#include "platform/db/dialect.h"

namespace {

// Times the ledger builders against one shared year database, which Db() hands to the builders,
// the plan printer and the plain SQLite loop alike. The engine benchmarks hold an AppScope while
// they run, so that code asking for the current app finds that database; the plain loop needs only
// the SQLite handle. Results are built anew in each iteration, and the counters report the sizes
// beside the times.
platform::db::Database& Db() { return bench_gen::BenchYearDb(); }

// Translates the Access-style text for this connection first, so the plan belongs to the SQL that
// SQLite gets. A statement that fails to prepare is reported and skipped, and the benchmarks still
// run.
void PrintPlan(const std::string& accessSql) {
  const std::string sql = platform::db::translateSqlFor(Db().handle(), accessSql);
  sqlite3_stmt* st = nullptr;
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  if (sqlite3_prepare_v2(Db().handle(), explain.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "plan: %s\n", sqlite3_errmsg(Db().handle()));
    return;
  }
  std::fprintf(stderr, "%.110s...\n", accessSql.c_str());
  while (sqlite3_step(st) == SQLITE_ROW)
    std::fprintf(stderr, "    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
}

// The library may call a benchmark function several times to settle its iteration count; the flag
// keeps the plans to one printing. Only the account filters and the level expression come from
// shared code, so the rest of each statement must be kept in step with the engine by hand.
void PrintPlans() {
  static bool done = false;
  if (done) return;
  done = true;
  CLedgerLine engine("PX");
  const std::string a = engine.AccountCodeFilter("1002-1");
  PrintPlan("select T,Trim(DZ),MRY+'\t'+CER,0.5*(1+F)*MY,0.5*(1-F)*MY,TT,OPNO From PX Where " + a +
            " And CER<>'' And TT>='01' And TT<='12' Order By T,Rn");
  // A row with an empty CER counts in the balance but not in the turnover: F=1, MY=80 adds 80 to
  // Sum(F*MY) and 0 to the first sum.
  PrintPlan("Select TT,0.5*Sum((1+F)*MY*ABS(iif(CER='',0,1))),Sum(F*MY) From PX Where " +
            engine.AccountCodeFilter("1001") + " And (TT>'01' Or (TT='01' And CER<>'')) And " +
            "TT<='12' GROUP BY TT ORDER BY TT");
  PrintPlan("Select Sum(F*MY),RTrim(TT)," + MultiColumnLevelExpression("1001") +
            " From PX Where TT>='01' And TT<='12' And Cer<>'' And KNO Like '1001-*' Group By TT," +
            MultiColumnLevelExpression("1001"));
  PrintPlan("Select Sum(F*MY),KNO From PX Where T<='20261231' Group By KNO");
}

// The app lives inside the scope, so the destructor must clear the global pointer before it
// dangles.
struct AppScope {
  AppScope() {
    app.yearDb = &Db();
    QzSetApp(&app);
  }
  ~AppScope() { QzSetApp(nullptr); }
  FakeQzApp app;
};

void BM_DetailLedgerLeaf20k(benchmark::State& state) {
  PrintPlans();
  AppScope scope;
  CLedgerLine engine("PX");
  std::size_t n = 0;
  for (auto _ : state) {
    std::vector<CLedgerLine> lines;
    // Arg(1) reserves room up front, so comparing it with Arg(0) shows what growing the vector
    // costs.
    if (state.range(0)) lines.reserve(25000);
    engine.BuildDetailLedger(0, 0, "1002-1", "01", "12", &lines, &Db());
    n = lines.size();
  }
  state.counters["lines"] = static_cast<double>(n);
}
BENCHMARK(BM_DetailLedgerLeaf20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same rows read with plain SQLite: one prepared statement, every
// column read as the engine reads it.
void BM_PlainSqliteLeaf20k(benchmark::State& state) {
  sqlite3* h = Db().handle();
  // Arg(1) adds calls to jet_add and jet_like, which SQLite itself lacks, so it needs a connection
  // that has them registered; Arg(0) uses plain operators. The range takes in the accounts below
  // 1002-1: '.' follows '-' in byte order, so 1002-1-3 falls inside and 1002-10 outside.
  const char* sql = state.range(0)
      ? "SELECT T, trim(DZ) AS Expr1001, MRY || '\t' || CER AS Expr1002, 0.5 * (jet_add(1,F)) * MY AS Expr1003, 0.5 * (1 - F) * MY AS Expr1004, TT, OPNO FROM PX WHERE ((KNO = '1002-1' AND jet_like(KNO,'1002-1')) OR (KNO >= '1002-1-' AND KNO < '1002-1.')) AND CER <> '' AND TT >= '01' AND TT <= '12' ORDER BY T, Rn"
      : "SELECT T,trim(DZ),MRY||'\t'||CER,0.5*(1+F)*MY,0.5*(1-F)*MY,TT,OPNO FROM PX WHERE "
      "(KNO='1002-1' OR (KNO>='1002-1-' AND KNO<'1002-1.')) AND CER<>'' AND TT>='01' AND "
      "TT<='12' ORDER BY T,RN";
  std::size_t n = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    double balance = 0;
    std::string t, dz, mry, tt, op;
    n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // The texts are copied because SQLite's pointers last only until the next step.
      t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      dz = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      mry = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      // Column 3 holds MY when F is 1 and column 4 when F is -1, so the difference is F*MY.
      balance += sqlite3_column_double(st, 3) - sqlite3_column_double(st, 4);
      tt = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
      op = reinterpret_cast<const char*>(sqlite3_column_text(st, 6));
      ++n;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(balance);
  }
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_PlainSqliteLeaf20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GeneralLedgerLevel1_200k(benchmark::State& state) {
  AppScope scope;
  CLedgerLine engine("PX");
  for (auto _ : state) {
    std::vector<CLedgerLine> lines;
    engine.BuildGeneralLedger(0, 0, "1001", "01", "12", &lines, &Db());
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_GeneralLedgerLevel1_200k)->Unit(benchmark::kMillisecond);

void BM_MultiColumnBook30(benchmark::State& state) {
  AppScope scope;
  std::size_t n = 0;
  for (auto _ : state) {
    std::vector<std::string> codes, titles;
    std::vector<int> widths;
    // The column choice is timed too; it must come first, as the build takes its codes and debit.
    const int debit = SelectMultiColumns(false, "1001", &codes, &titles, &widths, &Db());
    std::vector<CLedgerMultiLine> lines;
    BuildMultiColBook(false, 0, 0, "1001", codes, debit, "01", "12", &lines, &Db(),
                      static_cast<int>(state.range(0)));
    n = lines.size();
  }
  state.counters["lines"] = static_cast<double>(n);
}
BENCHMARK(BM_MultiColumnBook30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SumBalanceTurnoverAll(benchmark::State& state) {
  AppScope scope;
  std::vector<CQzData> all;
  CZwSubt root(0);
  root.CollectDescendants(&Db(), all);
  CLedgerLine engine("PX");
  for (auto _ : state) {
    // Each iteration gets a fresh copy, since the call takes a pointer through which it can change
    // the accounts; the copying is part of the time.
    std::vector<CQzData> accounts = all;
    CLedgerSums sums;
    int kinds = 0;
    engine.SumBalanceTurnover(0, 0, false, false, "", "20260101", "20261231", "PX", &Db(), &kinds,
                              &accounts, &sums);
    benchmark::DoNotOptimize(sums.m_arr[0].data());
  }
  state.counters["accounts"] = static_cast<double>(all.size());
}
BENCHMARK(BM_SumBalanceTurnoverAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
