// The year-end carry of the ledger's balances (CarryForwardBalances) from a
// large year file made by the program's own functions
// (bench/gen_sample_year_file.h: 3,750 leaf accounts and QZ_BENCH_RECORDS
// ledger records, 1,000,000 by default), against the baseline of the same
// rows read and written plainly: the counted records of the old year read
// in stored order and summed per account, the opening rows of the new year
// read, and one opening row per account deleted and written, in one
// transaction.
//
// IntoNewYear carries into a new year file made from the old one (no
// records yet); IntoBookedYear carries into a copy of the old year, whose
// million records stand beside the opening rows (a carry made again after
// the old year was corrected). Both sides run interleaved in one process
// (bench_util::Interleaved), the files warm in the page cache.
//
//   ./build-rel/bench/bench_year_carry
//   QZ_BENCH_RECORDS=n changes the number of records.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "bench/gen_sample_year_file.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_carry.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "shell/qz_app.h"
#include "shell/qz_new_year_dlg.h"

namespace {

struct CarryFixture {
  CarryFixture() {
    dir = bench_util::MakeTempDir("bench_carry_");
    const char* n = std::getenv("QZ_BENCH_RECORDS");
    qz_bench::GenerateYearFile(dir, n && *n ? std::atol(n) : 1000000, 65);
    app.m_arDataType = {&xm};
    QzSetApp(&app);
    OpenDaoDatabase(&source, dir + "/2026.lvd");
  }
  ~CarryFixture() {
    source.close();
    QzSetApp(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  CXmDataType xm;
  CQzApp app;
  platform::db::Database source;
};

// The same rows read and written plainly.
void PlainCarry(platform::db::Database& source, platform::db::Database& target) {
  std::unordered_map<std::string, double> sums;
  {
    platform::db::PreparedStatement st(source, "Select KNo,f*My From PX Where mk='4'");
    while (st.step()) sums[st.getText(0)] += st.getDouble(1);
  }
  platform::db::Transaction tx(target);
  std::vector<std::int64_t> opening;
  {
    platform::db::PreparedStatement st(target, "Select rowid From PX Where CER='' And RN=0");
    while (st.step()) opening.push_back(st.getInt64(0));
  }
  platform::db::PreparedStatement del(target, "Delete From PX Where rowid=?");
  for (const std::int64_t rowid : opening) {
    del.bind(1, rowid);
    del.execute();
  }
  platform::db::PreparedStatement ins(
      target,
      "Insert Into PX(TT,T,CER,RN,DZ,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) "
      "Values('01','20270101','',0,'','x',?,'',1,?,0,'4','0','0')");
  for (const auto& [code, sum] : sums) {
    ins.bind(1, code);
    ins.bind(2, sum);
    ins.execute();
  }
  tx.commit();
}

void Run(benchmark::State& state, bool booked) {
  CarryFixture f;
  const std::string path = f.dir + "/2027.lvd";
  if (booked)
    std::filesystem::copy_file(f.dir + "/2026.lvd", path);
  else
    CQzNewYearDlg::BuildYearFile(&f.app, path, 2027, &f.source);
  platform::db::Database target;
  OpenDaoDatabase(&target, path);
  if (!booked) f.xm.CarryItem(0, 0, &f.source, &target, nullptr);
  for (auto _ : state) {
    const auto t = bench_util::Interleaved({
        [&] { CarryForwardBalances(0, &f.source, &target, nullptr); },
        [&] { PlainCarry(f.source, target); },
    });
    bench_util::ReportRatio(state, t);
  }
  target.close();
}

void IntoNewYear(benchmark::State& state) { Run(state, false); }
void IntoBookedYear(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(IntoNewYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IntoBookedYear)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
