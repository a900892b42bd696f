// The balance-and-turnover table on the generated 1,000,000-record year file
// (bench/ledger_year_file.h): opening the table at all levels (the document's
// LoadRows: the account list, the sums and the rows of every account)
// against SumBalanceTurnover alone on the same accounts. The table should
// take under 1 s and at most 1.3 times the sums.
//
//   ./build/bench/bench_balance_table
//   QZ_BENCH_YEAR_FILE=/path/file.lvd chooses the file (made when missing).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ledger_year_file.h"
#include "books/ledger_line.h"
#include "books/zw_fasheng_doc.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_data.h"
#include "ledger/zw_subt.h"

namespace {

platform::db::Database& Db() { return bench_gen::BenchYearDb(); }

struct AppScope {
  AppScope() {
    app.yearDb = &Db();
    app.year = 2026;
    QzSetApp(&app);
  }
  ~AppScope() { QzSetApp(nullptr); }
  FakeQzApp app;
};

void BM_BalanceTableAllLevels(benchmark::State& state) {
  AppScope scope;
  CZwFaShengEDoc doc;
  doc.m_pDatabase = &Db();
  doc.m_nSoft = 2;
  doc.m_nFlag = 126;
  doc.MakeTitle();
  doc.m_strStartDate = "20260101";
  doc.m_strEndDate = "20261231";
  doc.m_strLevel = "0";
  doc.m_nTurnover = 1;
  doc.LoadTemplate();
  for (auto _ : state) {
    doc.LoadRows();
    benchmark::DoNotOptimize(doc.m_arRows.data());
  }
  state.counters["rows"] = static_cast<double>(doc.m_arRows.size());
}
BENCHMARK(BM_BalanceTableAllLevels)->Unit(benchmark::kMillisecond);

void BM_SumBalanceTurnoverAlone(benchmark::State& state) {
  AppScope scope;
  std::vector<CQzData> all;
  CZwSubt root(0);
  root.ReadChildren(&Db(), all);
  CLedgerLine engine;
  for (auto _ : state) {
    std::vector<CQzData> accounts = all;
    CLedgerSums sums;
    int kinds = 0;
    engine.SumBalanceTurnover(0, 1, false, false, "", "20260101", "20261231", "PX", &Db(), &kinds,
                              &accounts, &sums);
    benchmark::DoNotOptimize(sums.m_arr[0].data());
  }
  state.counters["accounts"] = static_cast<double>(all.size());
}
BENCHMARK(BM_SumBalanceTurnoverAlone)->Unit(benchmark::kMillisecond);

void BM_ReadChildrenAll(benchmark::State& state) {
  AppScope scope;
  for (auto _ : state) {
    std::vector<CQzData> all;
    CZwSubt root(0);
    root.ReadChildren(&Db(), all);
    benchmark::DoNotOptimize(all.data());
  }
}
BENCHMARK(BM_ReadChildrenAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
