#pragma once
// The one generator of reproducible synthetic year files for the
// benchmarks: a year file made by the program's own schema with 5,000
// accounts in 5 levels (quantity and foreign-currency accounts among the
// leaves), two currencies with monthly rates, an opening row for every
// leaf and `records` ledger records spread over the 12 business months,
// with every reconciliation mark and Chinese summaries. The records are
// written in date order, as users enter them (row numbers counting up within
// each date); on request in account order (each account's records in date
// order, one account after the other), as a file filled account by account
// holds them. The same size, seed and order give the same records.

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/qz_format.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "shell/qz_app.h"

namespace qz_bench {

struct YearFileInfo {
  std::string path;
  std::vector<std::string> leaves;  // leaf account codes, in code order
};

inline void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string what = error ? error : "sqlite error";
    sqlite3_free(error);
    throw std::runtime_error(what + ": " + sql);
  }
}

// Makes `folder`/2026.lvd (replacing it) with `records` ledger records.
inline YearFileInfo GenerateYearFile(const std::string& folder, long records, unsigned seed,
                                     bool accountOrder = false) {
  YearFileInfo info;
  info.path = folder + "/2026.lvd";
  std::remove(info.path.c_str());
  platform::db::Database db;
  {
    CXmDataType xm;
    CQzApp app;
    app.m_arDataType.push_back(&xm);
    if (!CreateDaoDatabase(&db, info.path)) throw std::runtime_error("cannot create " + info.path);
    app.CreateTables(&db);
    app.InsertDefaultRows(&db, 2026);
    // The module's number is set when it registers, which a file made
    // without the running program skips: the bookkeeper's ledger rights,
    // as a new year file of the program gives them, are added here.
    std::vector<std::string> items, names;
    xm.GetPowerItems(&items, &names);
    for (const std::string& item : items)
      db.execute("INSERT INTO PWR(OPNO,PWR) VALUES('102','" + CQzDataType::GetPowerCode(kXmSoft, item) + "')");
  }
  sqlite3* h = db.handle();
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kSummaries[] = {"收到货款", "支付材料费", "提取现金", "报销差旅费", "银行手续费",
                                           "发放工资", "购买办公用品", "收回欠款", "结汇", "盘点调整"};
  Exec(h, "BEGIN");
  Exec(h, "INSERT INTO WBT(WNO,NA,HO) VALUES('1','美元',''),('2','欧元','')");
  for (int m = 1; m <= 12; ++m)
    for (int w = 1; w <= 2; ++w)
      Exec(h, StrFormat("INSERT INTO WBR(WNO,T,MY1,MY2) VALUES('%d','2026%02d01',100,%d)", w, m,
                        w == 1 ? 700 + m : 780 + m));
  // Accounts: 10 + 40 + 200 + 1,000 + 3,750 = 5,000 in 5 levels.
  sqlite3_stmt* acc = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
                     "VALUES(?1,?2,?3,'0',?4,?5,'0',0,0,'','','','','')",
                     -1, &acc, nullptr);
  auto account = [&](const std::string& code, int level, const std::string& fz, const std::string& fzn) {
    const std::string name = StrFormat("科目%s", code);
    sqlite3_bind_text(acc, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(acc, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(acc, 3, level);
    sqlite3_bind_text(acc, 4, fz.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(acc, 5, fzn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(acc);
    sqlite3_reset(acc);
  };
  struct Leaf {
    std::string code, fz;
  };
  std::vector<Leaf> leaves;
  int fifth = 0;
  for (int a = 1; a <= 10; ++a) {
    const std::string l1 = std::to_string(a);
    account(l1, 1, "0", "");
    for (int b = 1; b <= 4; ++b) {
      const std::string l2 = l1 + "-" + std::to_string(b);
      account(l2, 2, "0", "");
      for (int c = 1; c <= 5; ++c) {
        const std::string l3 = l2 + "-" + std::to_string(c);
        account(l3, 3, "0", "");
        for (int d = 1; d <= 5; ++d) {
          const std::string l4 = l3 + "-" + std::to_string(d);
          account(l4, 4, "0", "");
          const int children = (fifth++ % 4 == 3) ? 3 : 4;  // 3,750 in all
          for (int e = 1; e <= children; ++e) {
            const std::string l5 = l4 + "-" + std::to_string(e);
            const int kind = pick(10);
            const std::string fz = kind == 0 ? "1" : kind == 1 ? "2" : "0";
            account(l5, 5, fz, fz == "1" ? "件" : fz == "2" ? std::to_string(1 + pick(2)) : "");
            leaves.push_back({l5, fz});
          }
        }
      }
    }
  }
  sqlite3_finalize(acc);
  sqlite3_stmt* px = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                     "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,'102','0','0')",
                     -1, &px, nullptr);
  auto record = [&](const std::string& t, const std::string& cer, long rn, const std::string& dz,
                    const std::string& mry, const std::string& kno, int f, double my, double nu,
                    const std::string& mk, const std::string& tt) {
    sqlite3_bind_text(px, 1, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(px, 2, cer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(px, 3, rn);
    sqlite3_bind_text(px, 4, dz.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(px, 5, mry.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(px, 6, kno.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(px, 7, f);
    sqlite3_bind_double(px, 8, my);
    sqlite3_bind_double(px, 9, nu);
    sqlite3_bind_text(px, 10, mk.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(px, 11, tt.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(px);
    sqlite3_reset(px);
  };
  for (const Leaf& l : leaves) {
    record("20260101", "", 0, "", "期 初 余 额", l.code, pick(2) ? 1 : -1, 100.0 * (1 + pick(1000)),
           l.fz == "0" ? 0.0 : 1.0 + pick(50), "4", "01");
    info.leaves.push_back(l.code);
  }
  // Records: spread over 360 days (12 months of 30, each mapped onto days 1
  // to 28 of its month), numbered within each date.
  struct Row {
    std::size_t leaf;
    std::string t, cer, dz, tt;
    long rn;
    int summary, f;
    double my, nu;
  };
  std::vector<Row> held;  // account order: written once all are made
  const long perDay = records / 360 + 1;
  long written = 0, rn = 0;
  std::string lastT;
  for (int day = 0; day < 360 && written < records; ++day) {
    const int month = day / 30 + 1;
    const std::string t = StrFormat("2026%02d%02d", month, 1 + (day % 30) * 28 / 30);
    const std::string tt = StrFormat("%02d", month);
    if (t != lastT) rn = 0;
    lastT = t;
    for (long k = 0; k < perDay && written < records; ++k, ++written) {
      const auto leaf = static_cast<std::size_t>(pick(static_cast<int>(leaves.size())));
      const Leaf& l = leaves[leaf];
      const int mark = pick(3);
      Row r{leaf, t, std::to_string(mark), StrFormat("%04d", 1 + pick(9999)), tt, ++rn, pick(10),
            pick(2) ? 1 : -1, 0.01 * (1 + pick(10000000)), l.fz == "0" ? 0.0 : 1.0 + pick(100)};
      if (accountOrder) {
        held.push_back(std::move(r));
        continue;
      }
      record(r.t, r.cer, r.rn, r.dz, kSummaries[r.summary], l.code, r.f, r.my, r.nu,
             r.cer == "1" ? "0" : "4", r.tt);
    }
  }
  std::stable_sort(held.begin(), held.end(), [](const Row& a, const Row& b) { return a.leaf < b.leaf; });
  for (const Row& r : held)
    record(r.t, r.cer, r.rn, r.dz, kSummaries[r.summary], leaves[r.leaf].code, r.f, r.my, r.nu,
           r.cer == "1" ? "0" : "4", r.tt);
  sqlite3_finalize(px);
  Exec(h, "COMMIT");
  db.close();
  return info;
}

}  // namespace qz_bench
