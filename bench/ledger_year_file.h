#pragma once
// A generated year data file of the single-entry ledger for the ledger
// benchmarks: 1,000,000 records of 2026 with the program's own schema.
//
//   accounts  1001 with 30 sub-accounts 1001-1 .. 1001-30 (a 30-column
//             multi-column book), 200,000 records on them;
//             1002 with the leaf 1002-1 holding 20,000 records;
//             2001 .. 2010, each with 10 sub-accounts of 10 leaves (1,000
//             leaves), 780,000 records on them.
//   records   opening rows (empty status) for every leaf, then records of
//             status "0" or "2" spread over months 01 to 12, alternately
//             debit and credit, some with quantities.
//
// The file is made once per path and reused while it exists (GenYearFile
// returns at once when the file is there).

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "shell/qz_app.h"

namespace bench_gen {

inline constexpr int kRecords = 1000000;

struct Leaf {
  std::string code;
  int records;
};

inline std::vector<Leaf> Leaves() {
  std::vector<Leaf> leaves;
  for (int i = 1; i <= 30; ++i) leaves.push_back({"1001-" + std::to_string(i), 200000 / 30 + (i <= 200000 % 30)});
  leaves.push_back({"1002-1", 20000});
  for (int a = 1; a <= 10; ++a)
    for (int b = 1; b <= 10; ++b)
      for (int c = 1; c <= 10; ++c)
        leaves.push_back({std::to_string(2000 + a) + "-" + std::to_string(b) + "-" + std::to_string(c), 780});
  return leaves;
}

inline void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(m);
  }
}

// Makes the file at path unless it exists. Returns the path.
inline std::string GenYearFile(const std::string& path) {
  if (std::filesystem::exists(path)) return path;
  const std::string tmp = path + ".part";
  std::filesystem::remove(tmp);
  {
    platform::db::Database db;
    CXmDataType xm;
    CQzApp app;
    app.m_arDataType.push_back(&xm);
    if (!CreateDaoDatabase(&db, tmp)) throw std::runtime_error("cannot create " + tmp);
    app.CreateTables(&db);
    app.InsertDefaultRows(&db, 2026);
    sqlite3* h = db.handle();
    Exec(h, "BEGIN");
    sqlite3_stmt* acc = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
                       "VALUES(?,?,?,'0',?,'',?,?,?,'','','','','')",
                       -1, &acc, nullptr);
    auto account = [&](const std::string& code, int fz, int dlf) {
      int level = 1;
      for (char c : code) level += c == '-';
      const std::string name = "科目" + code;
      sqlite3_bind_text(acc, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(acc, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(acc, 3, level);
      sqlite3_bind_text(acc, 4, std::to_string(fz).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(acc, 5, dlf ? "1" : "0", -1, SQLITE_STATIC);
      sqlite3_bind_int(acc, 6, dlf);
      sqlite3_bind_int(acc, 7, dlf ? 6 : 0);
      sqlite3_step(acc);
      sqlite3_reset(acc);
    };
    account("1001", 0, 0);
    for (int i = 1; i <= 30; ++i) account("1001-" + std::to_string(i), 0, i % 5 == 0 ? -1 : 1);
    account("1002", 0, 0);
    account("1002-1", 1, 0);
    for (int a = 1; a <= 10; ++a) {
      account(std::to_string(2000 + a), 0, 0);
      for (int b = 1; b <= 10; ++b) {
        account(std::to_string(2000 + a) + "-" + std::to_string(b), 0, 0);
        for (int c = 1; c <= 10; ++c)
          account(std::to_string(2000 + a) + "-" + std::to_string(b) + "-" + std::to_string(c),
                  c == 1 ? 1 : 0, 0);
      }
    }
    sqlite3_finalize(acc);

    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                       "VALUES(?,?,?,?,?,?,?,?,?,'4',?,'101','0','0')",
                       -1, &ins, nullptr);
    int rn = 0;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const Leaf& leaf : Leaves()) {
      // The opening row, then the records.
      for (int k = -1; k < leaf.records; ++k) {
        const bool opening = k < 0;
        const int month = opening ? 1 : 1 + (k * 12) / leaf.records;
        const int day = opening ? 1 : 1 + static_cast<int>(next() % 28);
        char date[32], tt[16], dz[16], mry[48];
        std::snprintf(date, sizeof date, "2026%02d%02d", month, day);
        std::snprintf(tt, sizeof tt, "%02d", month);
        std::snprintf(dz, sizeof dz, "%04d", (k + 1) % 10000);
        std::snprintf(mry, sizeof mry, opening ? "上年结转" : "摘要%d", k);
        const int f = opening || k % 2 == 0 ? 1 : -1;
        const double my = opening ? 100000.0 : static_cast<double>(next() % 100000) / 100.0;
        sqlite3_bind_text(ins, 1, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, opening ? "" : (k % 3 ? "0" : "2"), -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 3, ++rn);
        sqlite3_bind_text(ins, 4, opening ? "" : dz, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, mry, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 6, leaf.code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 7, f);
        sqlite3_bind_double(ins, 8, my);
        sqlite3_bind_double(ins, 9, static_cast<double>(k % 7));
        sqlite3_bind_text(ins, 10, tt, -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
    }
    sqlite3_finalize(ins);
    Exec(h, "COMMIT");
  }
  std::filesystem::rename(tmp, path);
  return path;
}

// The default place of the generated file.
inline std::string DefaultYearFile() {
  return (std::filesystem::temp_directory_path() / "qz_bench_2026.lvd").string();
}

// The file the benchmarks use: QZ_BENCH_YEAR_FILE when set, else the default
// place; made when missing.
inline std::string BenchYearFile() {
  const char* env = std::getenv("QZ_BENCH_YEAR_FILE");
  return GenYearFile(env && *env ? env : DefaultYearFile());
}

// That file, opened once for the whole program and never closed.
inline platform::db::Database& BenchYearDb() {
  static platform::db::Database* db = [] {
    auto* d = new platform::db::Database;
    if (!OpenDaoDatabase(d, BenchYearFile())) std::abort();
    return d;
  }();
  return *db;
}

}  // namespace bench_gen
