// Everyday ledger windows on a year file of a real size (1,300,000 records by
// default, QZ_BENCH_RECORDS to change; made by bench/gen_year_file's
// generator, 3,750 leaf accounts): each figure against a baseline doing the
// same work in the same run. Both sides run in turn, the order swapped every
// round, QZ_BENCH_ROUNDS rounds (at least 5) after one untimed round, and the
// medians and their ratio are reported.
//
//   BM_OpeningBalancesAllAccounts  the opening balances of the top-level
//       accounts as the account list shows them (COpenBalance::LoadAll),
//       against the same sums read in code order through the index on
//       (KNO, TT), one random read per record of the year.
//   BM_EntryByDateBusyDay  entry by date opened on the busiest day, against
//       the same rows each with its own account look-up.
//   BM_EntryByDateSaveBusyDay, BM_EntryByAccountSaveBusyAccount  a save of
//       the busiest day, and of a month of a busy account (200,000 records
//       in the year), as the windows save, against the same rows saved
//       directly.
//
//   ./build/bench/bench_ledger_entry_windows [--benchmark_filter=...]
//   QZ_BENCH_DIR  folder of the generated file (default /tmp/qz_bench_entry)

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/gen_sample_year_file.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_rows.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"

namespace {

using bench_util::Interleaved;
using bench_util::ReportRatio;

// The leaf of a busy account (a cash account): 200,000 records more, about
// 16,700 a month, entered by operator 102.
constexpr const char* kBusyAccount = "1-1-1-1-2";

void AddBusyAccount(const std::string& path) {
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, path)) std::abort();
  platform::db::Transaction tx(db);
  platform::db::PreparedStatement insert(
      db,
      "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
      "Values(?,'0',?,'','收到货款',?,?,?,0,'4',?,'102','0','0')");
  for (int i = 0; i < 200000; ++i) {
    const int month = 1 + i * 12 / 200000;
    insert.bind(1, StrFormat("2026%02d%02d", month, 1 + i % 28));
    insert.bind(2, 100000 + i);
    insert.bind(3, kBusyAccount);
    insert.bind(4, i % 2 ? 1 : -1);
    insert.bind(5, 0.5 + i % 1000);
    insert.bind(6, StrFormat("%02d", month));
    insert.execute();
  }
  tx.commit();
}

// The generated year file, opened as the program opens it, with operator
// 102 (the generator's) logged in.
struct Opened {
  Opened() {
    const char* env = std::getenv("QZ_BENCH_DIR");
    const std::string dir = env && *env ? env : "/tmp/qz_bench_entry";
    const char* n = std::getenv("QZ_BENCH_RECORDS");
    const long records = n ? std::atol(n) : 1300000;
    const std::string path = dir + "/2026.lvd";
    const std::string made = dir + "/records-" + std::to_string(records);
    if (!std::filesystem::exists(made)) {
      std::filesystem::create_directories(dir);
      qz_bench::GenerateYearFile(dir, records, 7);
      AddBusyAccount(dir + "/2026.lvd");
      std::FILE* f = std::fopen(made.c_str(), "w");
      if (f) std::fclose(f);
    }
    if (!OpenDaoDatabase(&db, path)) std::abort();
    platform::setMessageService(&messages);
    app.yearDb = &db;
    app.year = 2026;
    app.operatorNo = "102";
    QzSetApp(&app);
  }
  platform::db::Database db;
  platform::RecordingMessageService messages;
  FakeQzApp app;
};

Opened& Get() {
  static Opened o;
  return o;
}

std::vector<CZwSubt> TopAccounts(platform::db::Database& db) {
  std::vector<CZwSubt> top;
  QZ_Dbset rs(0, 0, 2, &db);
  rs.m_strTextName = {"Expr1000", "Expr1001"};
  rs.Open("Select RTrim(KNO),RTrim(FZ) From XM Where CLAS=1 Order By KNO");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    top.emplace_back();
    top.back().KNO() = rs.m_strValue[0];
    top.back().FZ() = rs.m_strValue[1];
  }
  return top;
}

void BM_OpeningBalancesAllAccounts(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  std::vector<CZwSubt> top = TopAccounts(db);
  std::vector<COpenBalance> ours, baseline;
  for (auto _ : state) {
    const auto t = Interleaved(
        {[&] { COpenBalance(0).LoadAll("", top, ours, &db); },
         [&] {
           // The same sums, the rows read in code order through the index.
           baseline.assign(top.size(), COpenBalance(0));
           QZ_Dbset rs(0, 2, 1, &db);
           rs.m_strTextName = {"KNO"};
           rs.m_strDoubleName = {"Expr1001", "Expr1002"};
           rs.Open("Select KNO,F*MY,F*NU From PX Where " + std::string(kXmOpeningRowSql) +
                   " Order By KNO");
           for (; !rs.IsEOF(); rs.MoveNext()) {
             std::string code = rs.m_strValue[0];
             while (!code.empty() && code.back() == ' ') code.pop_back();
             for (std::size_t i = 0; i < top.size(); ++i) {
               const std::string& c = top[i].KNO();
               if (code == c || (code.size() > c.size() && code.compare(0, c.size(), c) == 0 &&
                                 code[c.size()] == '-')) {
                 baseline[i].m_dAmount += platform::db::orZero(rs.m_dValue[0]);
                 baseline[i].m_dQuantity += platform::db::orZero(rs.m_dValue[1]);
                 break;
               }
             }
           }
           for (std::size_t i = 0; i < top.size(); ++i)
             if (top[i].FZ() == "0") baseline[i].m_dQuantity = 0;
         }});
    ReportRatio(state, t);
  }
  for (std::size_t i = 0; i < top.size(); ++i)
    if (ours[i].m_dAmount != baseline[i].m_dAmount ||
        ours[i].m_dQuantity != baseline[i].m_dQuantity) {
      std::fprintf(stderr, "opening balance of %s differs\n", top[i].KNO().c_str());
      std::abort();
    }
  state.counters["accounts"] = static_cast<double>(top.size());
}
BENCHMARK(BM_OpeningBalancesAllAccounts)->Iterations(1)->Unit(benchmark::kMillisecond);

// The busiest day of the file: the date with the most records.
std::string BusiestDay(platform::db::Database& db) {
  QZ_Dbset rs(1, 0, 1, &db);
  rs.m_strLongName = {"Expr1001"};
  rs.m_strTextName = {"T"};
  rs.Open("Select T,Count(*) From PX Where RN>0 Group By T Order By 2 Desc");
  return rs.IsEOF() ? std::string() : rs.m_strValue[0];
}

void OpenByDate(CQzlvDoc2& doc, platform::db::Database& db, const std::string& date) {
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 121;
  doc.MakeTitle();
  doc.m_strDate = date;
  doc.UpdateReadOnly();
  doc.LoadTemplate();
  doc.LoadRows();
}

void BM_EntryByDateBusyDay(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  const std::string day = BusiestDay(db);
  std::size_t shown = 0;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  CQzlvDoc2 doc;
                                  OpenByDate(doc, db, day);
                                  shown = doc.m_arRows.size();
                                },
                                [&] {
                                  // The day's rows, each with its own look-up
                                  // of the account's kind and names.
                                  CQzlvDoc2 doc;
                                  doc.m_pDatabase = &db;
                                  std::vector<CEntryRow> rows;
                                  LoadEntryRows("", day, rows, &db, false);
                                  std::string kind, name;
                                  for (const CEntryRow& r : rows)
                                    doc.LookUpAccount(r.KNO, &kind, &name);
                                }});
    ReportRatio(state, t);
  }
  state.counters["rows"] = static_cast<double>(shown);
  state.SetLabel(day);
}
BENCHMARK(BM_EntryByDateBusyDay)->Iterations(1)->Unit(benchmark::kMillisecond);

// Saving the busiest day again as entry by date saves it (the rows
// collected and checked, the accounts checked inside the save), against the
// same rows saved directly.
void BM_EntryByDateSaveBusyDay(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  const std::string day = BusiestDay(db);
  CQzlvDoc2 doc;
  OpenByDate(doc, db, day);
  std::vector<CEntryRow> rows;
  LoadEntryRows("", day, rows, &db, false);
  bool saved = true;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  doc.setModifiedFlag(true);
                                  saved = saved && doc.SaveData(0);
                                },
                                [&] {
                                  std::string stamp = EntryRowsStamp("", day, &db, false);
                                  saved = saved && SaveEntryRows("", day, rows, &db, false, &stamp);
                                }});
    ReportRatio(state, t);
  }
  if (!saved) std::abort();
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_EntryByDateSaveBusyDay)->Iterations(1)->Unit(benchmark::kMillisecond);

// Saving December of the busy account again as entry by account saves it
// (the rows collected and checked), against the same rows saved directly.
void BM_EntryByAccountSaveBusyAccount(benchmark::State& state) {
  platform::db::Database& db = Get().db;
  CQzlvDoc1 doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 120;
  doc.MakeTitle();
  if (!doc.SetParameters({"202612", kBusyAccount})) std::abort();
  doc.UpdateReadOnly();
  doc.LoadRows();
  std::vector<CEntryRow> rows;
  LoadEntryRows(kBusyAccount, "202612", rows, &db, true);
  bool saved = true;
  for (auto _ : state) {
    const auto t =
        Interleaved({[&] {
                       doc.setModifiedFlag(true);
                       saved = saved && doc.SaveData(0);
                     },
                     [&] {
                       std::string stamp = EntryRowsStamp(kBusyAccount, "202612", &db, true);
                       saved =
                           saved && SaveEntryRows(kBusyAccount, "202612", rows, &db, true, &stamp);
                     }});
    ReportRatio(state, t);
  }
  if (!saved) std::abort();
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_EntryByAccountSaveBusyAccount)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
