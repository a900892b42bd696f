// Account-book dialogs as the user meets them: filled with the longest
// texts they take, what the user needs to read stays whole in its box; the
// mnemonics of their captions reach the fields they name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "books/cash_check_dlg.h"
#include "books/interest_dlg.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"
#include "testsupport/widget_text.h"

namespace {

using books_test::Account;
using testsupport::EditHolds;

// Holds what both dialogs need around them: a fake application whose year is 2026 and whose year
// database is the fixture's db, and a message service that records messages. Each test fills or
// drives a dialog on that database, shows it, lets Qt process the pending events and only then
// measures boxes or asks for the focus.
class BooksDialogLongTexts : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    fake.year = 2026;
    fake.yearDb = &db;
  }
  FakeQzApp fake;
  // Keeps the address of fake, so it stays declared after it: members are destroyed in reverse
  // order, and the scope ends while fake still exists. The same holds for scoped and messages.
  ScopedQzApp scope{&fake};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
};

TEST_F(BooksDialogLongTexts, CashCheckShowsWholeCodesAndNames) {
  // A code of 25 characters and a name of 30 bytes, the most the account
  // table holds.
  const std::string code = "1001-0001-0001-0001-00001";
  // 14 characters; with the 款 added below they are 15, which makes 30 bytes at two bytes a
  // character.
  const std::string name = "中国工商银行北京分行营业部存";
  Accounts({Account(code, name + "款")});
  CZwSubt subject0, subject1;
  // Both sides name the same account, so one table row fills both pairs of boxes with the longest
  // texts.
  subject0.KNO() = code;
  subject1.KNO() = code;
  CCashCheckDlg dlg(subject0, subject1, 1, 1, 0, "03", &db);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.GetDlgItemText(CCashCheckDlg::IDC_NAME1), name + "款");
  for (int id : {CCashCheckDlg::IDC_CODE0, CCashCheckDlg::IDC_CODE1})
    EXPECT_TRUE(EditHolds(dlg.Item<QLineEdit>(id), QString::fromStdString(code))) << id;
  for (int id : {CCashCheckDlg::IDC_NAME0, CCashCheckDlg::IDC_NAME1})
    EXPECT_TRUE(EditHolds(dlg.Item<QLineEdit>(id), QString::fromStdString(name + "款"))) << id;
  // Direct children only: a widget's geometry is relative to its parent, so deeper ones could not
  // be compared with the dialog's rect.
  for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(dlg.rect().contains(child->geometry())) << child->metaObject()->className();
  EXPECT_LE(dlg.width(), 1024);
}

TEST_F(BooksDialogLongTexts, InterestPostingShowsAWholeSummaryOfFortyBytes) {
  Accounts({Account("1", "存款")});
  CInterestPostDlg dlg(&db, "20261231");
  dlg.show();
  QApplication::processEvents();
  // 20 Chinese characters: the 40 bytes the summary takes.
  const QString summary = QStringLiteral("二零二六年第四季度活期存款结息利息入账款");
  dlg.SetDlgItemText(CInterestPostDlg::IDC_SUMMARY, summary.toStdString());
  EXPECT_TRUE(EditHolds(dlg.Item<QLineEdit>(CInterestPostDlg::IDC_SUMMARY), summary));
  for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(dlg.rect().contains(child->geometry())) << child->metaObject()->className();
}

TEST_F(BooksDialogLongTexts, CashCheckGroupMnemonicsGoToTheirCodes) {
  CZwSubt subject0, subject1;
  CCashCheckDlg dlg(subject0, subject1, 1, 1, 0, "03", &db);
  dlg.show();
  // QApplication::focusWidget() is null while no window of the application is active.
  QApplication::setActiveWindow(&dlg);
  QApplication::processEvents();
  struct Case {
    Qt::Key key;
    int focus;
  };
  // Alt+F comes twice: the first press could pass if the focus started in that box, the last has
  // to bring it back from the month.
  const Case cases[] = {{Qt::Key_F, CCashCheckDlg::IDC_CODE0},
                        {Qt::Key_D, CCashCheckDlg::IDC_CODE1},
                        {Qt::Key_Y, CCashCheckDlg::IDC_MONTH},
                        {Qt::Key_F, CCashCheckDlg::IDC_CODE0}};
  for (const Case& c : cases) {
    QTest::keyClick(&dlg, c.key, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetDlgCtrlID(QApplication::focusWidget()), c.focus) << c.key;
  }
}

}  // namespace
