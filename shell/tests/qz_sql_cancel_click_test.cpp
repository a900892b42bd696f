// The SQL dialog runs modally; a long statement run from it is stopped by
// the user's own click on 取消 in the progress window, given through the
// window system as a mouse gives it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "foundation/dao_query.h"
#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"
#include "shell/qz_sql_dlg.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/test_scope.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// Clicks 取消 in the progress window once it shows; counts the clicks.
void ClickCancelWhenShown(int* clicks, int tries = 1500, testsupport::TestScope scope = {}) {
  // Each look is a one-shot timer that arms the next: with 1500 tries left, up to 1501 looks 20 ms
  // apart, so at least 30 seconds.
  QTimer::singleShot(20, [clicks, tries, scope] {
    // The counter is a local of the test, so a timer left over from an ended test must not reach
    // it.
    if (!scope.Current()) return;
    for (QWidget* top : QApplication::allWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(top);
      if (!progress || !progress->isVisible() || !progress->windowHandle()) continue;
      if (auto* cancel = progress->findChild<QPushButton*>()) {
        ++*clicks;
        // Sent to the QWindow, the click passes Qt's check for modal blocking, which a click sent
        // straight to the button would skip. The position must therefore be in the window's
        // coordinates.
        QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(progress, cancel->rect().center()));
        return;
      }
    }
    if (tries > 0) ClickCancelWhenShown(clicks, tries - 1, scope);
  });
}

TEST(SqlDialogCancelClick, ALongStatementStopsAtTheUsersClick) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::QtProgressSink progressWindow;
  platform::ScopedProgressSink scopedProgress(&progressWindow);
  platform::db::Database* db = program.app.m_env.GetDatabase();
  const auto unit = [&] { return DaoQueryString(db, "Select Max(NA) From SYSTAB"); };
  const std::string before = unit();
  bool shown = false;
  int clicks = 0;
  // Set up before the command is triggered, because Trigger returns only after the modal dialog
  // closes.
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    EXPECT_EQ(QApplication::activeModalWidget(), dlg);
    // Armed before the execute click, which does not return until the statement has ended.
    ClickCancelWhenShown(&clicks);
    // Left to finish, the query would count rows 1 to 30000000 and store 丁30000000.
    dlg->SetSql(
        "Update SYSTAB Set NA=(With Recursive c(x) As (Select 1 Union All Select x+1 From c "
        "Where x<30000000) Select '丁'||Count(*) From c)");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "操作已被用户取消。");
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(unit(), before);
    EXPECT_EQ(progressWindow.dialog(), nullptr);
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  // Without this, a dialog that never opened would skip the checks above unnoticed.
  EXPECT_TRUE(shown);
  EXPECT_EQ(unit(), before);
}

}  // namespace
