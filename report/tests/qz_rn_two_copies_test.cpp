// Two copies of the program on one year file's reports: two connections to
// the same file, each loading and saving sheets and catalogue rows.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

class QzrnTwoCopiesTest : public ::testing::Test {
 protected:
  QzrnTwoCopiesTest() {
    mine.create(dir.file("2024.lvd"));
    for (const auto& sql : QzrnCreateStatements()) mine.execute(sql);
    mine.execute(
        "CREATE TABLE QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE "
        "LONG)");
    mine.close();
    mine.open(dir.file("2024.lvd"));
    other.open(dir.file("2024.lvd"));
    app.yearDb = &mine;
    QzSetApp(&app);
  }
  ~QzrnTwoCopiesTest() override { QzSetApp(nullptr); }

  // A 2 x 2 sheet whose every cell holds `text`.
  static CQzrnData Sheet(const std::string& name, const std::string& text) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    sheet.m_strName = name;
    for (auto& t : sheet.m_cellTexts) t = text;
    return sheet;
  }
  int Count(const std::string& sql) {
    db::PreparedStatement st(mine, sql);
    return st.step() ? static_cast<int>(st.getInt64(0)) : -1;
  }

  qztest::TempDir dir{"qzrntwo"};
  db::Database mine, other;
  FakeQzApp app;
  ScopedMessages messages;
};

// What a sheet shows of the save that Tagged made: a column width, a
// background colour, a cell's text and the report-up number.
std::string Seen(const CQzrnData& sheet) {
  const std::string& text = sheet.m_cellTexts.at(0);
  return std::to_string(sheet.m_colWidths.at(0)) + "/" +
         std::to_string(sheet.m_cellBkColors.at(0)) + "/" +
         text.substr(0, text.find(kQzrnLayerSep)) + "/" + sheet.m_strRptNo;
}

// Report "甲表" whose every part carries `tag`.
CQzrnData Tagged(int tag) {
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "甲表";
  sheet.m_colWidths = {100 * tag, 100 * tag};
  sheet.m_cellBkColors.assign(sheet.m_cellBkColors.size(), tag);
  for (auto& t : sheet.m_cellTexts) t = "第" + std::to_string(tag) + "次";
  sheet.m_strRptNo = "R" + std::to_string(tag);
  return sheet;
}

TEST_F(QzrnTwoCopiesTest, ALoadDuringAnotherCopysSaveShowsOneWholeSave) {
  // The other copy saves the report while this one is reading it, between
  // two of its tables (whichever table the load has come to).
  const std::string before = Seen(Tagged(1)), after = Seen(Tagged(2));
  for (const char* table : {"bbInfo3", "bbInfo4", "bbInfo5", "bbInfo7"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(Tagged(1).SaveToDatabase(1, "", false, &mine));
    bool saved = false;
    mine.setStatementGuard([&](int action, const char* a, const char*) {
      if (action == SQLITE_READ && a && std::string(a) == table && !saved) {
        saved = true;
        // The other copy's save waits for the load; here, inside the load,
        // it cannot wait and gives up, as busy.
        other.setBusyTimeout(0);
        try {
          Tagged(2).SaveToDatabase(1, "", false, &other);
        } catch (const db::Error&) {
        }
      }
      return true;
    });
    CQzrnData loaded;
    ASSERT_TRUE(loaded.LoadFromDatabase(1, "", false, &mine));
    mine.setStatementGuard({});
    ASSERT_TRUE(saved);
    const std::string seen = Seen(loaded);
    EXPECT_TRUE(seen == before || seen == after) << seen;
    // Once the load is done the other copy's save goes through whole.
    ASSERT_TRUE(Tagged(2).SaveToDatabase(1, "", false, &other));
    ASSERT_TRUE(loaded.LoadFromDatabase(1, "", false, &mine));
    EXPECT_EQ(Seen(loaded), after);
  }
}

TEST_F(QzrnTwoCopiesTest, TwoCopiesAddingTheSameNewChildTableDoNotOverwriteEachOther) {
  // Both copies opened a new child table "1" of report 1 (neither stored
  // yet); the first saves it, then the second.
  ASSERT_TRUE(Sheet("甲表", "母").SaveToDatabase(1, "", false, &mine));
  CQzrnData a, b;
  ASSERT_TRUE(a.LoadFromDatabase(1, "1", false, &mine));
  ASSERT_TRUE(b.LoadFromDatabase(1, "1", false, &other));
  const CQzrnData aLoaded = a, bLoaded = b;
  a.m_strTitle = "月";
  for (auto& t : a.m_cellTexts) t += "甲值";
  b.m_strTitle = "季";
  for (auto& t : b.m_cellTexts) t += "乙值";
  ASSERT_TRUE(a.SaveChangedToDatabase(aLoaded, true, 1, "1", &mine, false));
  EXPECT_FALSE(b.SaveChangedToDatabase(bLoaded, true, 1, "1", &other, false));
  EXPECT_EQ(messages.texts(), "(1)甲表/1\n\n该子表已存在！");
  // The first copy's table is there as it saved it.
  CQzrnData stored;
  ASSERT_TRUE(stored.LoadFromDatabase(1, "1", false, &mine));
  EXPECT_EQ(stored.m_strTitle, "月");
  EXPECT_EQ(stored.m_cellTexts.at(0),
            std::string("母") + kQzrnLayerSep + kQzrnLayerSep + kQzrnLayerSep + "甲值");
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1 And sSubNo='1'"), 1);
  // Once it has been saved, the first copy saves its table again as before.
  const CQzrnData aSaved = a;
  for (auto& t : a.m_cellTexts) t = "母甲值二";
  EXPECT_TRUE(a.SaveChangedToDatabase(aSaved, true, 1, "1", &mine, true));
}

TEST_F(QzrnTwoCopiesTest, RenamingATableTheOtherCopyDeletedSaysItIsGone) {
  // This copy chose a table to rename or renumber; the other copy deleted
  // it meanwhile. The other reports and child tables stay.
  struct Case {
    CBbTableId renamed, old;
  };
  const Case cases[] = {
      {{1, "", "新名"}, {1, ""}},    // the name alone
      {{4, "", "新名"}, {1, ""}},    // onto a free number
      {{2, "", "新名"}, {1, ""}},    // onto the number of another report
      {{1, "1", "新名"}, {1, "1"}},  // a child table's name alone
      {{1, "5", "新名"}, {1, "1"}},  // a child table onto a free path
      {{3, "1", "新名"}, {3, "2"}},  // onto the path of another child table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old.sSubNo.empty() ? std::to_string(c.old.nNo)
                                      : std::to_string(c.old.nNo) + "\\" + c.old.sSubNo);
    for (int n : {1, 2, 3}) CBbTableId::Delete(n, "", &mine);
    for (int n : {1, 2, 3}) {
      ASSERT_TRUE(Sheet("表" + std::to_string(n), "母").SaveToDatabase(n, "", false, &mine));
      for (const char* sub : {"1", "2"})
        ASSERT_TRUE(Sheet("表" + std::to_string(n), "子").SaveToDatabase(n, sub, false, &mine));
    }
    CBbTableId::Delete(c.old.nNo, c.old.sSubNo, &other);
    const int rows = Count("Select Count(*) From bbInfo7");
    const int named = Count("Select Count(*) From bbInfo7 Where sNa='新名'");
    messages.service.shown.clear();
    // The message is up with the file free: the other copy goes on writing.
    bool otherWrote = false;
    messages.service.onShow = [&](const platform::MessageRequest&) {
      other.setBusyTimeout(0);
      otherWrote = other.execute("Update bbInfo7 Set srptNo='' Where nNo=-1", false);
    };
    CBbTableId renamed = c.renamed;
    EXPECT_FALSE(renamed.Renumber(c.old, &mine));
    messages.service.onShow = {};
    EXPECT_TRUE(otherWrote);
    EXPECT_EQ(messages.texts(), "源报表已不存在！");
    EXPECT_EQ(Count("Select Count(*) From bbInfo7"), rows);
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where sNa='新名'"), named);
  }
}

TEST_F(QzrnTwoCopiesTest, AReportReferenceReadDuringAnotherCopysSaveReadsOneWholeSave) {
  // Child table 1 of report 1 holds "a" in A1. The other copy inserts a
  // row above it, moving the value to A2, and saves the report with its
  // child table while this copy reads the child table for a sum.
  CQzrnData mother = Sheet("甲表", "");
  ASSERT_TRUE(mother.SaveToDatabase(1, "", false, &mine));
  CQzrnData child = mother;
  child.m_cellTexts = {"a", "", "", ""};
  child.SaveSubtableCells(1, "1", true, &mine);
  bool saved = false;
  mine.setStatementGuard([&](int action, const char* a, const char*) {
    if (action == SQLITE_READ && a && std::string(a) == "bbInfo6" && !saved) {
      saved = true;
      other.setBusyTimeout(0);
      try {
        db::Transaction tx(other);
        CQzrnData taller = mother;
        QzrnSizeSheet(taller, 3, 2);
        taller.m_strName = "甲表";
        taller.SaveToDatabase(1, "", false, &other);
        taller.m_cellTexts = {"", "", "a", "", "", ""};
        taller.SaveSubtableCells(1, "1", true, &other);
        tx.commit();
      } catch (const db::Error&) {
        // Waits for the read to end; here, inside it, it gives up as busy.
      }
    }
    return true;
  });
  QzReportCells cells;
  ASSERT_TRUE(QzrnGetReportLoader().LoadFromSpec(mine.name() + "\\1\\1", nullptr, cells));
  mine.setStatementGuard({});
  ASSERT_TRUE(saved);
  const bool before = cells.rows == 2 && cells.cells == std::vector<std::string>{"a", "", "", ""};
  const bool after =
      cells.rows == 3 && cells.cells == std::vector<std::string>{"", "", "a", "", "", ""};
  EXPECT_TRUE(before || after) << cells.rows << " rows, A1 " << cells.cells.at(0) << ", A2 "
                               << cells.cells.at(2);
}

}  // namespace
