/*
 * Gives every test a fresh pair of databases and installs a fake application and a message
 * recorder as process-wide services. SetUp creates each file, adds the tables and reopens it
 * before it installs the globals; TearDown takes them out again while the members they point to
 * still exist. In between, a test stores sheets with AddReport and AddChild, runs the code it
 * checks, and compares what Load, Catalogue and LastMessage give back. A derived fixture that
 * overrides SetUp or TearDown has to call these versions too.
 */
#pragma once
// Two year data files of the application's own schema (the sending and the
// receiving side), an application whose table creation and archives are the
// real ones, recorded messages, and helpers that store reports and child
// tables and read them back.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"
#include "testsupport/temp_dir.h"

namespace extest {

inline void CreateYearTables(platform::db::Database* db) {
  CQzApp app;
  CBbDataType module;
  // CreateTables calls UpgradeTables on each module in this list, so the report module must be
  // entered before that call to take part.
  app.m_arDataType = {&module};
  app.CreateTables(db);
}

// Binary mode keeps the bytes as they are stored. A file that cannot be opened reads as an empty
// string.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sheet of rows x cols whose cells hold "<tag>r,c" in layer 0 and a fetch
// formula in layer 1, with one variable.
inline CQzrnData MakeSheet(const std::string& tag, int rows, int cols) {
  CQzrnData sheet;
  QzrnSizeSheet(sheet, rows, cols);
  // For tag 甲 the cell in row 1, column 0 holds 甲1,0, a \x01, =bb(0) and a closing \x01. CellIndex
  // takes the column before the row.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      sheet.m_cellTexts[static_cast<std::size_t>(sheet.CellIndex(c, r))] =
          tag + std::to_string(r) + "," + std::to_string(c) + "\x01" + "=bb(" + std::to_string(c) +
          ")\x01";
  sheet.m_rowHeights[0] = 123;
  sheet.m_vars.SetDefault();
  sheet.m_vars.items.emplace_back("月份_" + tag, "month()", 0, "本月");
  return sheet;
}

class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto* side : {&a, &b}) {
      const std::string path = dir.file(side == &a ? "2024a.lvd" : "2024b.lvd");
      ASSERT_TRUE(CreateDaoDatabase(side, path));
      CreateYearTables(side);
      ASSERT_TRUE(ReopenDaoDatabase(side));
    }
    // The receiving side is the application's year file; the sending side is reached only by
    // passing a explicitly.
    shell.yearDb = &b;
    shell.operatorNo = "102";
    shell.unitName = "甲单位";
    shell.createTables = [](platform::db::Database* db) { CreateYearTables(db); };
    shell.saveArchive = [](platform::db::Database* db, const std::string& path) {
      CQzMDBBak bak(db);
      return bak.SaveArchive(path);
    };
    shell.loadArchive = [](platform::db::Database* db, const std::string& path, int mode) {
      CQzMDBBak bak(db);
      return bak.LoadArchive(path, mode);
    };
    QzSetApp(&shell);
    platform::setMessageService(&messages);
  }
  void TearDown() override {
    platform::setMessageService(nullptr);
    QzSetApp(nullptr);
  }

  // The empty child number stores the sheet as the report itself. A failed ASSERT leaves only this
  // helper, and the calling test runs on.
  void AddReport(platform::db::Database& db, int nNo, const std::string& name,
                 const std::string& tag, int rows, int cols) {
    CQzrnData sheet = MakeSheet(tag, rows, cols);
    sheet.m_strName = name;
    ASSERT_TRUE(sheet.SaveToDatabase(nNo, "", false, &db));
  }
  void AddChild(platform::db::Database& db, int nNo, const std::string& sSubNo,
                const std::string& name, const std::string& tag, int rows, int cols) {
    CQzrnData sheet;
    sheet.m_nRows = rows;
    sheet.m_nCols = cols;
    // Cells are appended row by row as plain text without \x01 layers: for tag 五 and 2 columns,
    // index 2 holds 五1,0.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        sheet.m_cellTexts.push_back(tag + std::to_string(r) + "," + std::to_string(c));
    sheet.m_strTitle = name;
    sheet.SaveSubtableCells(nNo, sSubNo, true, &db);
  }
  // A non-empty sSubNo asks for a child table. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value, so a failed load still returns a sheet.
  CQzrnData Load(platform::db::Database& db, int nNo, const std::string& sSubNo = "") {
    CQzrnData sheet;
    EXPECT_TRUE(sheet.LoadFromDatabase(nNo, sSubNo, !sSubNo.empty(), &db)) << nNo << "\\" << sSubNo;
    return sheet;
  }
  CBbTableIdArray Catalogue(platform::db::Database& db) {
    CBbTableIdArray rows;
    CBbTableId().List("Order By nNo,sSubNo", rows, &db);
    return rows;
  }
  std::string LastMessage() const {
    return messages.shown.empty() ? "" : messages.shown.back().text;
  }

  // Declared before the databases, so it is destroyed after them.
  qztest::TempDir dir{"bbex"};
  platform::db::Database a, b;
  FakeQzApp shell;
  platform::RecordingMessageService messages;
};

}  // namespace extest
