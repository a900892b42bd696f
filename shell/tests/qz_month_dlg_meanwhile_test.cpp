// The business-month dialog while another program writes to the same year
// file (a second connection stands in for it).
#include <gtest/gtest.h>

#include <algorithm>

#include <QPushButton>
#include <QTest>

#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/qz_month_dlg.h"
#include "shell/tests/month_change_check.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"

namespace {

using platform::db::Database;

class MonthMeanwhile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDaoDatabase(&db, dir.file("2006.lvd")));
    db.execute(qz_syscs::kCreateTable);
    db.execute(qz_syscs::kCreateIndex);
    QzSetDefaultMonths(&db, 2006);
    db.execute("Create Table PX(T Text, Cer Text)");
    db.close();
    // Both programs open the file shared, as the program opens its year file.
    ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2006.lvd")));
    ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2006.lvd")));
    app.yearDb = &db;
    platform::setMessageService(&messages);
    // What the journal module answers: no saved entry between the old and
    // the new date.
    app.canChangeMonth = qzmonth_test::NoSavedEntryBetween(&db);
    // Whether the other program could write is noted each time a message
    // is shown.
    messages.onShow = [this](const platform::MessageRequest&) {
      otherCouldWrite.push_back(formtest::CanWriteNow(other));
    };
  }
  void TearDown() override { platform::setMessageService(nullptr); }

  std::string Stored(int csN) {
    return DaoQueryString(
        &db, "Select RTrim(CsVal) From SysCsTab Where CS=4 And CsN=" + std::to_string(csN));
  }
  // Opens row `row` for editing, types the date and confirms.
  void Enter(CQzMonthDlg& dlg, int row, const std::string& date) {
    dlg.m_pList->ClearSelection();
    dlg.m_pList->SetItemSelected(row, true);
    dlg.m_pList->HandleDoubleClick();
    auto* edit = dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(date));
    QTest::mouseClick(dlg.Item<QPushButton>(CQzMonthDlg::IDC_MONTH_SET), Qt::LeftButton);
  }

  qztest::TempDir dir{"qzmonthmeanwhile"};
  Database db, other;
  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
  std::vector<bool> otherCouldWrite;
};

// The other program saves an entry into the dates that would move while the
// change waits for the file: only the check once the change holds the file
// finds it, and its refusal is shown after the change has let the file go,
// so that the other program can write while the user reads it.
TEST_F(MonthMeanwhile, ARefusalFoundUnderTheLockIsShownWithTheFileFree) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  other.beginTrans();
  other.execute("Insert Into PX(T,Cer) Values('20060503','1')");
  {
    formtest::OtherWriter writer(db, other);
    Enter(dlg, 4, "20060505");
    EXPECT_GT(writer.waits, 0);
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "在修改的范围内已有单式账账簿记录，修改失败!");
  EXPECT_EQ(otherCouldWrite, std::vector<bool>{true});
  EXPECT_EQ(Stored(5), "20060501");
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060501");
  EXPECT_TRUE(app.monthChanges.empty());
  EXPECT_TRUE(app.logRows.empty());
  // The program did not hold on to the file: the other program writes.
  EXPECT_NO_THROW(other.execute("Insert Into PX(T,Cer) Values('20060801','2')"));

  // With the entry gone again the change goes in, with no message.
  other.execute("Delete From PX");
  messages.shown.clear();
  Enter(dlg, 4, "20060505");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Stored(5), "20060505");
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060505");
  ASSERT_EQ(app.logRows.size(), 1u);
  messages.onShow = nullptr;
}

}  // namespace
