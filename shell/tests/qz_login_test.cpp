/*
 * Checks the decisions taken at login: which operator entry is preselected, and how a data file's
 * version compares with the program's. The first two tests pass literal values straight to the
 * functions. The last builds a year file in a temporary home, and its steps build on each other:
 * the writer row goes in before the version row is deleted, so the second read shows one without
 * the other.
 */
#include "shell/qz_login.h"

#include <gtest/gtest.h>

#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "shell/tests/year_file.h"

namespace {

// An unmatched number falls back to index 1. A list of one entry has no such index, so it gives -1
// and no password focus, though a match there still gives 0.
TEST(Login, OperatorEntryChoice) {
  const std::vector<std::string> three{"101 管理员", "102 ×××", "103 王五"};
  struct Case {
    std::vector<std::string> entries;
    std::string remembered;
    int index;
    bool focus;
  };
  const Case cases[] = {
      {three, "103", 2, true},
      {three, "101", 0, true},
      {three, "", 1, true},      // nothing remembered: the second entry
      {three, "999", 1, true},
      {{"101 管理员"}, "", -1, false},
      {{"101 管理员"}, "101", 0, true},
      {{}, "101", -1, false},
  };
  for (const Case& c : cases) {
    const QzOperatorChoice choice = QzChooseOperatorEntry(c.entries, c.remembered);
    EXPECT_EQ(choice.index, c.index) << c.remembered << " of " << c.entries.size();
    EXPECT_EQ(choice.focusPassword, c.focus) << c.remembered << " of " << c.entries.size();
  }
}

TEST(Login, DataVersionVerdicts) {
  auto file = [](int v, int r) {
    QzDataVersion d;
    d.version = v;
    d.revision = r;
    return d;
  };
  EXPECT_EQ(QzCompareDataVersion(file(7, 26), 7, 26), QzVersionVerdict::kSame);
  EXPECT_EQ(QzCompareDataVersion(file(7, 27), 7, 26), QzVersionVerdict::kNewer);
  // Version outweighs revision: 8/0 is newer than 7/26 although 0 < 26, and 6/99 is older although
  // 99 > 26.
  EXPECT_EQ(QzCompareDataVersion(file(8, 0), 7, 26), QzVersionVerdict::kNewer);
  EXPECT_EQ(QzCompareDataVersion(file(7, 25), 7, 26), QzVersionVerdict::kOlder);
  EXPECT_EQ(QzCompareDataVersion(file(6, 99), 7, 26), QzVersionVerdict::kOlder);
  EXPECT_EQ(QzCompareDataVersion(QzDataVersion{}, 7, 26), QzVersionVerdict::kOlder);  // no row
  EXPECT_EQ(QzDataVersionMessage(QzVersionVerdict::kNewer, "甲软件（A1.27版）"),
            "这是高版本软件“甲软件（A1.27版）”创建的数据文件,不能打开！");
  EXPECT_EQ(QzDataVersionMessage(QzVersionVerdict::kOlder, ""),
            "这是低版本软件“”创建的数据文件，要升级数据吗？");
  EXPECT_EQ(QzDataVersionMessage(QzVersionVerdict::kSame, "x"), "");

  int v = -1, r = -1;
  QzParseDataVersion("7   26", v, r);
  EXPECT_EQ(v * 100 + r, 726);
  QzParseDataVersion("12 \t5", v, r);
  EXPECT_EQ(v * 100 + r, 1205);
  // Both variables still hold 12 and 5 here, so a sum of 0 shows that empty text overwrites them.
  QzParseDataVersion("", v, r);
  EXPECT_EQ(v * 100 + r, 0);
}

TEST(Login, DataVersionRowsOfAFile) {
  TempHome home;
  const std::string path = home.home() + "/2006.lvd";
  qzshell_test::MakeYearFile(path, 2006);
  platform::db::Database db;
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  QzDataVersion d = QzReadDataVersion(&db);
  EXPECT_EQ(d.mark, 0);
  EXPECT_EQ(d.version, 7);
  EXPECT_EQ(d.revision, 18);
  EXPECT_EQ(d.writer, "");
  CQzSysCs row;
  row.Set(9133, 2, "", "Ravonel单式账软件（A1.18版）");
  row.Insert(row, &db);
  EXPECT_EQ(QzReadDataVersion(&db).writer, "Ravonel单式账软件（A1.18版）");
  // The writer row stays in the table, yet the next read returns an empty writer: without the
  // version row, nothing is reported.
  db.execute("Delete From SysCsTab Where Cs=9133 And CsN=1");
  d = QzReadDataVersion(&db);
  EXPECT_EQ(d.version, -1);
  EXPECT_EQ(d.revision, -1);
  EXPECT_EQ(d.writer, "");

  EXPECT_EQ(QzCheckYearFile(path, "lvd"), 1);
  // No 2007 file was created in this home, hence -1.
  EXPECT_EQ(QzCheckYearFile(home.home() + "/2007", "lvd"), -1);
}

}  // namespace
