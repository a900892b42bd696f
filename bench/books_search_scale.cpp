// The record search, the cash check and interest on a year file of
// 1,000,000 records (bench/ledger_year_file.h), each against plain SQLite
// reading the same rows from a copy of the records (plain.db beside the
// year file: SQLite's own types, binary collation, indexes on T,RN, KNO,T
// and KNO,TT). Both sides run in turn, QZ_BENCH_ROUNDS rounds (default 5)
// after one untimed round; the medians and their ratio are reported.
//
//   ./build/bench/bench_books_search_scale [--benchmark_filter=...]
//   QZ_BENCH_DIR   folder of the generated files (default /tmp/qz_bench_books)

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ledger_year_file.h"
#include "books/cash_check.h"
#include "books/interest.h"
#include "books/rec_search.h"
#include "books/velky.h"
#include "books/zw_balance_adjust.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"

namespace {

namespace fs = std::filesystem;
using bench_util::Interleaved;
using bench_util::PlainRows;
using bench_util::ReportRatio;

void PlainExec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    std::abort();
  }
}

struct Opened {
  Opened() {
    const char* env = std::getenv("QZ_BENCH_DIR");
    const std::string folder = env && *env ? env : "/tmp/qz_bench_books";
    fs::create_directories(folder);
    const std::string path = bench_gen::GenYearFile(folder + "/2026.lvd");
    const std::string plainPath = folder + "/plain.db";
    if (!fs::exists(plainPath)) {
      const std::string part = plainPath + ".part";
      fs::remove(part);
      sqlite3* db = nullptr;
      sqlite3_open(part.c_str(), &db);
      PlainExec(db, "ATTACH '" + path + "' AS y");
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
      fs::rename(part, plainPath);
    }
    if (!OpenDaoDatabase(&year, path)) std::abort();
    sqlite3_open_v2(plainPath.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr);
    PlainExec(plain, "PRAGMA cache_size=-32768");
    PlainExec(plain, "PRAGMA mmap_size=1073741824");
    app.yearDb = &year;
    app.year = 2026;
    QzSetApp(&app);
  }
  ~Opened() { sqlite3_close(plain); }
  platform::db::Database year;
  sqlite3* plain = nullptr;
  FakeQzApp app;
};

Opened& Files() {
  static std::unique_ptr<Opened> opened;
  if (!opened) opened = std::make_unique<Opened>();
  return *opened;
}

// The record search as the results window runs it: the check with its
// count, then the search, for account `code` over the whole year.
void BM_RecordSearchAccountYear(benchmark::State& state, const char* code, bool byAccount) {
  Opened& o = Files();
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] {
           CRecSearchCriteria c;
           c.m_strYearText = "2026";
           c.m_strAccount = code;
           c.m_bSortByAccount = byAccount;
           std::string message;
           if (c.Check(&o.year, &message) != 0) std::abort();
           std::vector<CSearchRow> rows;
           RunRecordSearch(c.SearchSql(), &rows, &o.year, c.AccountTable());
           lines = rows.size();
         },
         [&] {
           const std::string where = std::string(
                                         " FROM PX WHERE TT>='01' AND TT<='12' AND MK='4' "
                                         "AND (KNO='") +
                                     code + "' OR (KNO>='" + code + "-' AND KNO<'" + code + ".'))";
           PlainRows(o.plain, "SELECT count(*)" + where);
           PlainRows(o.plain, "SELECT F,MY,T,DZ,KNO,MRY" + where +
                                  (byAccount ? " ORDER BY KNO,TT,DZ" : " ORDER BY TT,DZ"));
         }});
    ReportRatio(state, t);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_RecordSearchAccountYear, busy_parent_by_account, "1001", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordSearchAccountYear, busy_leaf_by_date, "1002-1", false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The results window of a search of a busy parent for the whole year: the
// document fills its rows from the found lines; the baseline is the search
// alone, the same lines without the rows.
void BM_RecordSearchWindowRows(benchmark::State& state) {
  Opened& o = Files();
  CRecSearchCriteria c;
  c.m_strYearText = "2026";
  c.m_strAccount = "1001";
  c.m_bSortByAccount = true;
  CVelkyDoc doc;
  doc.m_pDatabase = &o.year;
  doc.m_nSoft = 2;
  doc.MakeTitle();
  doc.LoadTemplate();
  doc.m_strSql = c.SearchSql();
  for (auto _ : state) {
    const auto t = Interleaved({[&] { doc.FillRows(); },
                                [&] {
                                  std::vector<CSearchRow> rows;
                                  RunRecordSearch(c.SearchSql(), &rows, &o.year, "XM");
                                }});
    ReportRatio(state, t);
  }
  state.counters["rows"] = static_cast<double>(doc.m_arRows.size());
}
BENCHMARK(BM_RecordSearchWindowRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// A summary search over the whole year and every account.
void BM_RecordSearchSummaryYear(benchmark::State& state) {
  Opened& o = Files();
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] {
           CRecSearchCriteria c;
           c.m_strYearText = "2026";
           c.m_strSummary = "摘要12";
           std::string message;
           if (c.Check(&o.year, &message) != 0) std::abort();
           std::vector<CSearchRow> rows;
           RunRecordSearch(c.SearchSql(), &rows, &o.year, c.AccountTable());
           lines = rows.size();
         },
         [&] {
           const std::string where =
               " FROM PX WHERE TT>='01' AND TT<='12' AND MK='4' AND instr(MRY,'摘要12')>0";
           PlainRows(o.plain, "SELECT count(*)" + where);
           PlainRows(o.plain, "SELECT F,MY,T,DZ,KNO,MRY" + where + " ORDER BY TT,DZ");
         }});
    ReportRatio(state, t);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RecordSearchSummaryYear)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cashier side of the cash check for one month of an account: its
// records and the balances before and up to the month.
void BM_CashCheckMonth(benchmark::State& state, const char* code) {
  Opened& o = Files();
  int rows = 0;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] {
           std::vector<std::string> dates, vouchers, summaries;
           std::vector<int> f;
           std::vector<double> my;
           rows = LoadCashCheckRows(1, "06", 0, code, dates, vouchers, summaries, f, my, &o.year);
           benchmark::DoNotOptimize(CashCheckOpeningBalance(0, 1, "06", 0, code, &o.year));
           benchmark::DoNotOptimize(CashCheckOpeningBalance(1, 1, "06", 0, code, &o.year));
         },
         [&] {
           const std::string account = std::string("(KNO='") + code + "' OR (KNO>='" + code +
                                       "-' AND KNO<'" + code + ".'))";
           const std::string status = " AND trim(CER) IN ('0','2','')";
           PlainRows(o.plain, "SELECT F,MY,T,DZ,MRY,RN FROM PX WHERE TT='06' AND CER<>'' AND " +
                                  account + status + " ORDER BY DZ,T,RN");
           PlainRows(o.plain,
                     "SELECT sum(F*MY) FROM PX WHERE (TT<'06' OR (TT='06' AND CER=''))"
                     " AND " +
                         account + status);
           PlainRows(o.plain, "SELECT sum(F*MY) FROM PX WHERE TT<='06' AND " + account + status);
         }});
    ReportRatio(state, t);
  }
  state.counters["records"] = rows;
}
BENCHMARK_CAPTURE(BM_CashCheckMonth, busy_leaf, "1002-1")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CashCheckMonth, busy_parent, "1001")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Interest for the whole year on the children of a parent, as the interest
// table computes it, against the plain balances of the same records.
void BM_InterestOfChildren(benchmark::State& state, const char* code) {
  Opened& o = Files();
  std::size_t accounts = 0;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] {
           std::vector<CInterestRow> rows;
           std::string error;
           if (ComputeInterest(code, "20260101", "20261231", 0.2, 1, 0, 0, 0, 1, 0, rows, &o.year,
                               "PX", &error) < 0)
             std::abort();
           accounts = rows.size();
         },
         [&] {
           const std::string c = code;
           PlainRows(o.plain, "SELECT KNO,T,F,MY FROM PX WHERE " +
                                  (c.empty() ? std::string()
                                             : "KNO>='" + c + "-' AND KNO<'" + c + ".' AND ") +
                                  "MK='4' ORDER BY KNO,T,RN");
         }});
    ReportRatio(state, t);
  }
  state.counters["accounts"] = static_cast<double>(accounts);
}
BENCHMARK_CAPTURE(BM_InterestOfChildren, many_children, "1001")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterestOfChildren, deep_children, "2001")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_InterestOfChildren, top_level, "")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The balance reconciliation of a busy bank account for the whole year,
// against the plain read of the account's records up to the end day.
void BM_BalanceReconciliation(benchmark::State& state) {
  Opened& o = Files();
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto t =
        Interleaved({[&] {
                       std::vector<CBalanceAdjustRow> rows;
                       BuildBalanceAdjustTable("20260101", "20261231", "1002-1", 0, &o.year, rows);
                       lines = rows.size();
                     },
                     [&] {
                       PlainRows(o.plain,
                                 "SELECT T,F,MY,trim(CER),RN,MRY FROM PX WHERE KNO='1002-1' AND "
                                 "T<='20261231' ORDER BY rowid");
                     }});
    ReportRatio(state, t);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_BalanceReconciliation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
