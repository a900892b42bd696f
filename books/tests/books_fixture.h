#pragma once
// Year files with accounts and records for the account-book tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/ledger_line.h"
#include "foundation/qz_data.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"

namespace books_test {

// The double-entry module's record table P0, made as that module makes it.
inline void CreateDoubleEntryRecords(platform::db::Database& db) {
  std::string p0 = xm_schema::kCreatePx;
  p0.replace(p0.find("PX"), 2, "P0");
  db.execute(p0);
}

// The double-entry module's account table Subt and record table P0.
inline void CreateDoubleEntryTables(platform::db::Database& db) {
  CreateAccountTables("Subt", &db);
  CreateDoubleEntryRecords(db);
}

// An account of XM with its multi-column side and width.
inline std::string Account(const std::string& code, const std::string& name, int dlf = 0,
                           int dlw = 0, const std::string& fz = "0", const std::string& fzn = "") {
  int level = 1;
  for (char c : code) level += c == '-';
  return "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) Values(" +
         SqlQuote(code) + "," + SqlQuote(name) + "," + std::to_string(level) + ",'0'," +
         SqlQuote(fz) + "," + SqlQuote(fzn) + ",'0'," + std::to_string(dlf) + "," +
         std::to_string(dlw) + ",'','','','','')";
}

// A record of PX. An empty status makes an opening-balance row, written as
// the program writes one, with row number 0 (rn is then not used).
struct Rec {
  std::string date;
  std::string cer;
  std::string code;
  int f = 1;
  double my = 0;
  double nu = 0;
  std::string summary = {};
  std::string voucher = {};
  std::string mk = "4";
  std::string op = "101";
};

inline std::string Insert(const Rec& r, int rn) {
  const std::string tt = r.date.size() >= 6 ? r.date.substr(4, 2) : "01";
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + SqlQuote(r.date) +
         "," + SqlQuote(r.cer) + "," + std::to_string(r.cer.empty() ? 0 : rn) + "," +
         SqlQuote(r.voucher) + "," + SqlQuote(r.summary) + "," + SqlQuote(r.code) + "," +
         std::to_string(r.f) + "," + std::to_string(r.my) + "," + std::to_string(r.nu) + "," +
         SqlQuote(r.mk) + "," + SqlQuote(tt) + "," + SqlQuote(r.op) + ",'0','0')";
}

class BooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("2026.lvd");
    xm_test::MakeYearFile(db, path, 2026);
  }
  void Add(const std::vector<Rec>& recs) {
    int rn = 1;
    for (const Rec& r : recs) db.execute(Insert(r, rn++));
  }
  void Accounts(const std::vector<std::string>& rows) { xm_test::Exec(db, rows); }

  qztest::TempDir dir{"books"};
  std::string path;
  platform::db::Database db;
};

}  // namespace books_test
