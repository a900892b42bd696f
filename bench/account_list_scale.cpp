// The account list on a chart of thousands of accounts (QZ_BENCH_ACCOUNTS
// top-level accounts, 20,000 by default, each with two sub-accounts holding
// opening rows of both sides), each figure against a baseline doing the same
// work in the same run; both sides run in turn, the order swapped every
// round, QZ_BENCH_ROUNDS rounds (at least 5) after one untimed round.
//
//   BM_OpeningBalancesTopLevel  the opening-balance sums of the top-level
//       accounts (COpenBalance::LoadAll), against the same opening rows read
//       with the same query and added into one total.
//   BM_AccountListReselect  the opening-balance account list filled again
//       and every account selected again by its code (SelectTexts), as the
//       list does after a change, against the list filled again and every
//       row selected in one step (select all).
//
//   ./build/bench/bench_account_list_scale [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_dbset.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"

namespace {

using bench_util::Interleaved;
using bench_util::ReportRatio;

// A new year file made by the program's own schema, with the chart.
struct Chart {
  Chart() {
    const char* env = std::getenv("QZ_BENCH_ACCOUNTS");
    accounts = env ? std::max(1, std::atoi(env)) : 20000;
    dir = bench_util::MakeTempDir("qz_bench_accounts_");
    const std::string path = dir + "/2026.lvd";
    {
      CXmDataType xm;
      CQzApp program;
      program.m_arDataType.push_back(&xm);
      if (!CreateDaoDatabase(&db, path)) std::abort();
      program.CreateTables(&db);
      program.InsertDefaultRows(&db, 2026);
    }
    platform::db::Transaction tx(db);
    platform::db::PreparedStatement account(
        db,
        "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
        "Values(?,?,?,'0','0','','0',0,0,'','','','','')");
    platform::db::PreparedStatement opening(
        db,
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
        "Values('20260101','',0,'','期 初 余 额',?,?,?,0,'4','01','101','0','0')");
    for (int i = 1; i <= accounts; ++i) {
      const std::string code = std::to_string(10000 + i);
      account.bind(1, code);
      account.bind(2, "账户" + code);
      account.bind(3, 1);
      account.execute();
      for (int j = 1; j <= 2; ++j) {
        const std::string leaf = code + "-" + std::to_string(j);
        account.bind(1, leaf);
        account.bind(2, "明细" + leaf);
        account.bind(3, 2);
        account.execute();
        opening.bind(1, leaf);
        opening.bind(2, j == 1 ? 1 : -1);
        opening.bind(3, 10.0 + i % 97 * j);
        opening.execute();
      }
    }
    tx.commit();
    platform::setMessageService(&messages);
    app.yearDb = &db;
    app.year = 2026;
    app.operatorNo = "101";
    QzSetApp(&app);
  }
  ~Chart() {
    QzSetApp(nullptr);
    db.close();
    std::filesystem::remove_all(dir);
  }
  int accounts = 0;
  std::string dir;
  platform::db::Database db;
  platform::RecordingMessageService messages;
  FakeQzApp app;
};

Chart& Get() {
  static Chart c;
  return c;
}

void BM_OpeningBalancesTopLevel(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  std::vector<CZwSubt> top;
  {
    CZwSubt engine;
    std::vector<CQzData> rows;
    engine.SelectAll(&db, rows, 2, "Where CLAS=1");
    for (const CQzData& r : rows) {
      top.emplace_back();
      top.back().CopyFrom(r);
    }
  }
  std::vector<COpenBalance> ours;
  double total = 0;
  for (auto _ : state) {
    const auto t = Interleaved({[&] { COpenBalance(0).LoadAll("", top, ours, &db); },
                                [&] {
                                  total = 0;
                                  QZ_Dbset rs(0, 2, 2, &db);
                                  rs.m_strTextName = {"KNO", "TT"};
                                  rs.m_strDoubleName = {"Expr1001", "Expr1002"};
                                  rs.Open("Select KNO,F*MY,F*NU,TT From PX Where " +
                                          COpenBalance(0).OpeningRow() + " Order By rowid");
                                  for (; !rs.IsEOF(); rs.MoveNext())
                                    total += platform::db::orZero(rs.m_dValue[0]);
                                }});
    ReportRatio(state, t);
  }
  double sum = 0;
  for (const COpenBalance& b : ours) sum += b.m_dAmount;
  if (sum != total) {
    std::fprintf(stderr, "the sums differ: %f against %f\n", sum, total);
    std::abort();
  }
  state.counters["accounts"] = static_cast<double>(top.size());
}
BENCHMARK(BM_OpeningBalancesTopLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AccountListReselect(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  auto dlg = std::make_unique<CQzAccountDlg>(0, &db, 0, "", false, true, false, false, false, false,
                                             false, 5, false);
  dlg->show();
  CQzListCtrl& list = dlg->m_list;
  std::vector<std::string> codes;
  for (int row = 0; row < list.GetItemCount(); ++row) codes.push_back(list.GetItemText(row, 0));
  int matched = 0;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  dlg->FillList();
                                  matched = list.SelectTexts(codes);
                                },
                                [&] {
                                  dlg->FillList();
                                  list.SelectAll();
                                }});
    ReportRatio(state, t);
  }
  if (matched != static_cast<int>(codes.size()) ||
      list.GetSelectedCount() != static_cast<int>(codes.size())) {
    std::fprintf(stderr, "the selection differs\n");
    std::abort();
  }
  state.counters["rows"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_AccountListReselect)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
