#pragma once
// Year data files for the ledger's tests: new files made by the
// application's own schema with the ledger module registered, old-layout
// files written by hand, and a dump of a whole file for comparisons.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "testsupport/temp_dir.h"

namespace xm_test {

// Makes a new year file at `path` for `year` with the ledger module's
// tables and default rows, as the program does, and leaves it open in db.
inline void MakeYearFile(platform::db::Database& db, const std::string& path, int year) {
  CXmDataType xm;  // not registered: the schema hooks need no templates
  CQzApp app;
  app.m_arDataType.push_back(&xm);
  if (!CreateDaoDatabase(&db, path)) throw std::runtime_error("cannot create " + path);
  app.CreateTables(&db);
  app.InsertDefaultRows(&db, year);
}

inline void Exec(platform::db::Database& db, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) db.execute(sql);
}

// The business year 2026 with month k running from the 26th of the calendar
// month before: 26 December 2025 to 25 December 2026.
inline void MonthsFromThe26th(platform::db::Database& db) {
  for (int m = 1; m <= 12; ++m) {
    char start[16];
    std::snprintf(start, sizeof start, "%04d%02d26", m == 1 ? 2025 : 2026, m == 1 ? 12 : m - 1);
    db.execute("Update SysCsTab Set CsVal='" + std::string(start) +
               "' Where Cs=4 And CsN=" + std::to_string(m));
  }
  db.execute("Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13");
}

// Every table's definition and rows (in a fixed order), and every index.
inline std::string Dump(platform::db::Database& db) {
  std::string out;
  std::vector<std::pair<std::string, std::string>> objects;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db.handle(),
                     "SELECT type,name,ifnull(sql,'') FROM sqlite_master ORDER BY type,name", -1,
                     &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    out += type + " " + name + ": " + reinterpret_cast<const char*>(sqlite3_column_text(st, 2)) +
           "\n";
    if (type == "table") objects.emplace_back(type, name);
  }
  sqlite3_finalize(st);
  for (const auto& [type, name] : objects) {
    std::string sql = "SELECT * FROM \"" + name + "\" ORDER BY 1,2,3";
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      sql = "SELECT * FROM \"" + name + "\"";
      sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr);
    }
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      out += name + ":";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* v = sqlite3_column_text(st, i);
        out += v ? "|" + std::string(reinterpret_cast<const char*>(v)) : "|<null>";
      }
      out += "\n";
    }
    sqlite3_finalize(st);
  }
  return out;
}

// The rows of a query, each row's columns joined by "|".
inline std::vector<std::string> Rows(platform::db::Database& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db.handle()));
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* v = sqlite3_column_text(st, i);
      row += (i ? "|" : "") + (v ? std::string(reinterpret_cast<const char*>(v)) : "<null>");
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  return out;
}

// An account row of XM.
inline std::string Account(const std::string& code, const std::string& name,
                           const std::string& op = "0", const std::string& fz = "0",
                           const std::string& fzn = "") {
  int level = 1;
  for (char c : code) level += c == '-';
  return "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) Values('" + code + "','" +
         name + "'," + std::to_string(level) + ",'" + op + "','" + fz + "','" + fzn +
         "','0',0,0,'','','','','')";
}

// A ledger record of PX.
inline std::string Record(const std::string& date, const std::string& cer, int rn,
                          const std::string& code, int f, double my, double nu = 0,
                          const std::string& mk = "4") {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('" + date + "','" +
         cer + "'," + std::to_string(rn) + ",'','','" + code + "'," + std::to_string(f) + "," +
         std::to_string(my) + "," + std::to_string(nu) + ",'" + mk + "','" + date.substr(4, 2) +
         "','101','0','0')";
}

// A module whose records refer to accounts through a table that does not
// exist: any re-code through it fails.
class BrokenModule : public CQzDataType {
 public:
  void GetReferences(const std::string& valueName, std::vector<std::string>* tables,
                     std::vector<std::string>* columns,
                     std::vector<std::string>* conditions) override {
    if (valueName != "XM") return;
    tables->push_back("NOSUCHTABLE");
    columns->push_back("KNO");
    conditions->push_back("");
  }
};

// A test on a new year file of 2026 in a folder of its own, with recorded
// messages and the fake shell installed. Derived fixtures call
// OpenYearFile from their SetUp.
class YearFileTest : public ::testing::Test {
 protected:
  explicit YearFileTest(const char* folder) : dir(folder) {}
  // Makes the year file `name`; with `shared` it is closed and opened again
  // shared, as the program opens its year file.
  void OpenYearFile(const std::string& name, bool shared) {
    platform::setMessageService(&messages);
    MakeYearFile(db, dir.file(name), 2026);
    if (shared) {
      db.close();
      ASSERT_TRUE(OpenDaoDatabase(&db, dir.file(name)));
    }
    app.yearDb = &db;
    QzSetApp(&app);
  }
  void TearDown() override {
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }

  qztest::TempDir dir;
  platform::db::Database db;
  platform::RecordingMessageService messages;
  FakeQzApp app;
};

// An entry document's test without windows: a year file of 2026, operator
// 102 logged in, recorded messages.
class EntryDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    MakeYearFile(db, dir.file("2026.lvd"), 2026);
    app.yearDb = &db;
    app.year = 2026;
    app.operatorNo = "102";
    QzSetApp(&app);
  }
  void TearDown() override {
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }
  // The cell of a row in the shown column of `code` (which must be shown).
  static std::string& Cell(CQzDoc& doc, std::size_t row, int code) {
    const int col = doc.FindShownColumn(code);
    EXPECT_GE(col, 0) << code;
    return doc.m_arRows[row][static_cast<std::size_t>(col)];
  }

  qztest::TempDir dir{"xm-doc"};
  platform::db::Database db;
  platform::RecordingMessageService messages;
  FakeQzApp app;
};

// Entry by account of `code` in `month` (YYYYMM), and entry by date on
// `date`, opened on the year file as their windows open them.
inline void OpenEntryByAccount(CQzlvDoc1& doc, platform::db::Database& db, const std::string& month,
                               const std::string& code) {
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 120;
  doc.MakeTitle();
  ASSERT_TRUE(doc.SetParameters({month, code}));
  doc.UpdateReadOnly();
  doc.LoadRows();
}
inline void OpenEntryByDate(CQzlvDoc2& doc, platform::db::Database& db, const std::string& date) {
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 121;
  doc.MakeTitle();
  doc.m_strDate = date;
  doc.UpdateReadOnly();
  doc.LoadTemplate();
  doc.LoadRows();
}

}  // namespace xm_test
