/*
 * Drives the report save dialog through its widgets against a temporary year database: the tests
 * insert report rows, show the dialog, type into its fields, click OK, then look at messages,
 * focus, result and, in some tests, the stored rows. The dialog finds the database through the
 * global application object that the fixture installs, so that has to happen before a dialog is
 * built. Its first constructor argument picks the task: 0 a new report, 1 a report with a child
 * table, 2 a new child table, 3 changing a report, 4 changing a child table. The second is a
 * report number, -1 where there is none, and the third a child path whose levels are separated by
 * a backslash.
 */
#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "report/bb_save_dlg.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/paste_keys.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"

namespace {

class BbSaveDlgTest : public ::testing::Test {
 protected:
  BbSaveDlgTest() {
    year.create(dir.file("2024.lvd"));
    for (const auto& sql : QzrnCreateStatements()) year.execute(sql);
    year.execute("Create Table QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
    app.yearDb = &year;
    QzSetApp(&app);
  }
  // Runs before the members are destroyed, so the global pointer is never left on a dead `app`.
  ~BbSaveDlgTest() override { QzSetApp(nullptr); }

  // An empty `sub` makes the row a report: it then gets a row in bbInfo besides the one in
  // bbInfo7. A child table has its row in bbInfo7 only, so a test adds the report first and then
  // the levels below it.
  void addRow(int no, const std::string& sub, const std::string& name) {
    year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(" + std::to_string(no) + ",'" + sub + "','" +
                 name + "','')");
    if (sub.empty())
      year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(" + std::to_string(no) + ",'" + name +
                   "',-2,-2)");
  }
  static std::string text(CBbSaveDlg& dlg, int id) { return dlg.GetDlgItemText(id); }
  // Replaces the whole content of a field. The old text is deleted first, so an empty `value`
  // leaves the field empty, as the tests for missing input need.
  static void type(CBbSaveDlg& dlg, int id, const char* value) {
    auto* edit = dlg.Item<CQzEdit>(id);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // QTest types ASCII only; other text arrives as an input method would
    // commit it.
    const QString text = QString::fromUtf8(value);
    // Empty text stays on the ASCII branch, where no key is sent. A single character from 128 up
    // sends the whole text through the input method event.
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii) {
      QTest::keyClicks(edit, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(edit, &commit);
    }
  }
  static void ok(CBbSaveDlg& dlg) {
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  }

  // Members are destroyed in reverse order, so the database goes before the directory that holds
  // its file.
  qztest::TempDir dir{"bbsave"};
  platform::db::Database year;
  FakeQzApp app;
  ScopedMessages messages;
};

TEST_F(BbSaveDlgTest, ProposesFreeNumbers) {
  {
    CBbSaveDlg dlg(0, -1, "");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "保存母表");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_MOTHER_NO), "1");
    EXPECT_FALSE(dlg.GetDlgItem(CBbSaveDlg::IDC_CHILD_NO)->isEnabled());
  }
  addRow(7, "", "月报");
  for (const char* sub : {"1", "2", "3"}) addRow(7, sub, std::string("第") + sub + "月");
  {
    // Children 1, 2 and 3 are taken, so 4 is proposed directly below report 7, along with the name
    // of child 3.
    CBbSaveDlg dlg(2, 7, "");
    dlg.show();
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NO), "4");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NAME), "第3月");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_MOTHER_NAME), "月报");
    EXPECT_FALSE(dlg.GetDlgItem(CBbSaveDlg::IDC_MOTHER_NO)->isEnabled());
  }
  {
    // With child 3 as the starting point the new table goes one level down; 3 has no children yet,
    // so its first is 3\1.
    CBbSaveDlg dlg(2, 7, "3");
    dlg.show();
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NO), "3\\1");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NAME), "月");
  }
  {
    // Report 7 is the highest stored, which gives 8 for the new report, and its child numbering
    // starts at 1.
    CBbSaveDlg dlg(1, 7, "");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "新增母、子表");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_MOTHER_NO), "8");
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NO), "1");
  }
}

TEST_F(BbSaveDlgTest, RefusesBadInputWithTheFocusOnTheField) {
  addRow(7, "", "月报");
  addRow(7, "3", "三月");
  CBbSaveDlg dlg(2, 7, "3");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  struct Case {
    const char* path;
    const char* message;
  };
  // In order: a level with a leading zero, no path at all, an empty level between two separators,
  // a parent 9 that has no row, and a path already stored. One dialog serves all the cases, so a
  // refusal must leave it open and usable for the next.
  for (const Case& c : {Case{"3\\05", "子表号不正确！"}, Case{"", "子表号不能为空！"},
                        Case{"3\\\\1", "子表号不正确！"}, Case{"9\\1", "该子表无父级！"},
                        // A new child table does not take an existing one's path.
                        Case{"3", "该子表已存在！"}}) {
    SCOPED_TRACE(c.path);
    messages.service.shown.clear();
    type(dlg, CBbSaveDlg::IDC_CHILD_NO, c.path);
    ok(dlg);
    EXPECT_EQ(messages.texts(), c.message);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSaveDlg::IDC_CHILD_NO));
  }
  messages.service.shown.clear();
  // Parent 3 exists and 3\1 is free, so the same dialog now accepts. The entered values are read
  // from `m_child` after it has closed.
  type(dlg, CBbSaveDlg::IDC_CHILD_NO, "3\\1");
  ok(dlg);
  EXPECT_EQ(messages.texts(), "");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_child.sSubNo, "3\\1");
  EXPECT_EQ(dlg.m_child.nNo, 7);
}

// The report number for the superior (上报表号) names the report the data
// goes to there: pasted (Ctrl+V) longer than its 20 bytes or on several
// lines, it is refused whole with a message, as a cut would name another
// report, and the number shown before stays and is what is saved.
TEST_F(BbSaveDlgTest, AReportNumberForTheSuperiorPastedCutWouldNameAnotherIsRefusedWhole) {
  for (const testsupport::RefusedPaste& c : testsupport::RefusedPastes(
           20, QStringLiteral("123456789012345678901"), QStringLiteral("12\n34"))) {
    SCOPED_TRACE(c.name);
    CBbSaveDlg dlg(0, -1, "");
    dlg.show();
    type(dlg, CBbSaveDlg::IDC_MOTHER_NAME, "月报");
    type(dlg, CBbSaveDlg::IDC_MOTHER_RPTNO, "12");
    auto* number = dlg.Item<CQzEdit>(CBbSaveDlg::IDC_MOTHER_RPTNO);
    // With the old number selected, a paste that got through, even a cut one, would replace it.
    // Finding 12 afterwards shows that nothing was inserted or deleted.
    number->selectAll();
    messages.service.shown.clear();
    testsupport::PasteKeys(number, c.pasted);
    EXPECT_EQ(messages.texts(), c.message);
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_MOTHER_RPTNO), "12");
    messages.service.shown.clear();
    ok(dlg);
    EXPECT_EQ(messages.texts(), "");
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_mother.srptNo, "12");
  }
}

TEST_F(BbSaveDlgTest, ANewChildTableBelowADeepOneMustFitTheReportTables) {
  addRow(7, "", "月报");
  std::string path;
  // Every level is stored, so the deepest path has a complete chain of parents. Six single digits,
  // the two digits of 78 and six separators make 14 characters.
  for (const char* level : {"1", "2", "3", "4", "5", "6", "78"}) {
    path += (path.empty() ? "" : "\\") + std::string(level);
    addRow(7, path, "层");
  }
  ASSERT_EQ(path.size(), 14u);
  CBbSaveDlg dlg(2, 7, path);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  // The proposal below a path of 14 characters is 16 long.
  EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_CHILD_NO), path + "\\1");
  // The proposal is left untouched: the dialog's own suggestion passes through the length check
  // too.
  ok(dlg);
  EXPECT_EQ(messages.texts(), "子表号超长！");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSaveDlg::IDC_CHILD_NO));
  // One of 15 characters at a level that has room is taken.
  messages.service.shown.clear();
  // Eleven characters for 1\2\3\4\5\6, a separator and 789 make 15, and the parent 1\2\3\4\5\6 is
  // stored. So 15 is accepted where 16 was refused.
  type(dlg, CBbSaveDlg::IDC_CHILD_NO, "1\\2\\3\\4\\5\\6\\789");
  ok(dlg);
  EXPECT_EQ(messages.texts(), "");
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_child.sSubNo, "1\\2\\3\\4\\5\\6\\789");
}

TEST_F(BbSaveDlgTest, MotherNumberChecks) {
  addRow(5, "", "资产表");
  CBbSaveDlg dlg(0, -1, "");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  struct Case {
    const char* number;
    const char* name;
    const char* message;
    int field;
  };
  // Each case has one wrong field and a valid other one, so the message and the focus can only
  // come from the field under test. Number 6 is free, while 5 belongs to the stored report.
  for (const Case& c : {Case{"", "表", "母表号不能为空！", CBbSaveDlg::IDC_MOTHER_NO},
                        Case{"0", "表", "母表号应为大于 0 的数！", CBbSaveDlg::IDC_MOTHER_NO},
                        Case{"6", "", "母表名不能为空！", CBbSaveDlg::IDC_MOTHER_NAME},
                        // Blanks only are no name either: stored, they read back empty.
                        Case{"6", "   ", "母表名不能为空！", CBbSaveDlg::IDC_MOTHER_NAME},
                        // Saving a new report over an existing one is refused.
                        Case{"5", "表", "该报表已存在！", CBbSaveDlg::IDC_MOTHER_NO}}) {
    SCOPED_TRACE(c.number);
    messages.service.shown.clear();
    type(dlg, CBbSaveDlg::IDC_MOTHER_NO, c.number);
    type(dlg, CBbSaveDlg::IDC_MOTHER_NAME, c.name);
    ok(dlg);
    EXPECT_EQ(messages.texts(), c.message);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.field));
  }
}

TEST_F(BbSaveDlgTest, ChangingAReport) {
  addRow(5, "", "资产表");
  addRow(6, "", "利润表");
  {
    CBbSaveDlg dlg(3, 5, "");
    dlg.show();
    EXPECT_EQ(text(dlg, CBbSaveDlg::IDC_MOTHER_NAME), "资产表");
    type(dlg, CBbSaveDlg::IDC_MOTHER_NO, "6");
    ok(dlg);
    EXPECT_EQ(messages.texts(), "该报表已存在！");
    EXPECT_TRUE(dlg.isVisible());
    messages.service.shown.clear();
    // The report's own number is no collision when it is being changed, although a row with 5
    // exists; only another report's number, like 6 above, is refused.
    type(dlg, CBbSaveDlg::IDC_MOTHER_NO, "5");
    type(dlg, CBbSaveDlg::IDC_MOTHER_NAME, "资产负债表");
    ok(dlg);
    EXPECT_EQ(messages.texts(), "");
    EXPECT_FALSE(dlg.isVisible());
  }
  platform::db::Recordset rs(year);
  rs.open("Select sNa From bbInfo Where nNo=5");
  EXPECT_EQ(rs.getText(0), "资产负债表");
}

TEST_F(BbSaveDlgTest, AChildTableIsNotMovedIntoItsOwnBranch) {
  addRow(7, "", "月报");
  addRow(7, "3", "三月");
  addRow(7, "3\\1", "上旬");
  CBbSaveDlg dlg(4, 7, "3");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  // Both targets lie below 3, the table being moved: the first directly, the second under its
  // child 3\1.
  for (const char* path : {"3\\2", "3\\1\\4"}) {
    SCOPED_TRACE(path);
    messages.service.shown.clear();
    type(dlg, CBbSaveDlg::IDC_CHILD_NO, path);
    ok(dlg);
    EXPECT_EQ(messages.texts(), "子表号不正确！");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSaveDlg::IDC_CHILD_NO));
  }
  // Counts the two original paths to show that the refused moves left both rows in place.
  platform::db::Recordset rs(year);
  rs.open("Select Count(*) From bbInfo7 Where nNo=7 And sSubNo In ('3','3\\1')");
  EXPECT_EQ(rs.getText(0), "2");
  rs.close();
  // A path that only begins with the same digits is another branch.
  messages.service.shown.clear();
  // 31 starts with the character 3, but no separator follows it, so it is a sibling of 3 and a
  // valid target.
  type(dlg, CBbSaveDlg::IDC_CHILD_NO, "31");
  ok(dlg);
  EXPECT_EQ(messages.texts(), "");
  EXPECT_FALSE(dlg.isVisible());
  rs.open("Select sSubNo From bbInfo7 Where nNo=7 And sSubNo<>'' Order By sSubNo");
  std::string paths;
  for (; !rs.isEof(); rs.moveNext()) paths += rs.getText(0) + ";";
  // The child moves with its parent: 3 becomes 31 and 3\1 becomes 31\1. The query lists all child
  // rows of report 7, so the old paths are gone as well.
  EXPECT_EQ(paths, "31;31\\1;");
}

// Checks only that the image could be written, not how the dialog looks. The path is fixed, so a
// later run overwrites the picture.
TEST_F(BbSaveDlgTest, Screenshot) {
  addRow(7, "", "资产负债表");
  addRow(7, "1", "一月");
  CBbSaveDlg dlg(1, 7, "");
  dlg.show();
  EXPECT_TRUE(dlg.grab().save("/tmp/bb_save_dlg.png"));
}

}  // namespace
