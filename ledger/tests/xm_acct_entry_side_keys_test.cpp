// The side of an opening balance in entry dialog 861 chosen by keys: the
// arrow keys move between "借方" and "贷方" and choose the one they reach,
// as in any group of option buttons, so that the side shown with the focus
// is the side stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "testsupport/active_window.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace side_keys_test {

class SideKeysTest : public xm_test::YearFileTest {
 protected:
  SideKeysTest() : YearFileTest("xm-acct-entry-side-keys") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    Exec(db, {Account("3", "应付")});
  }
};

TEST_F(SideKeysTest, ArrowKeysChooseTheSideTheyMoveTo) {
  struct Case {
    int from;
    Qt::Key key;
    int chosen;
    const char* stored;
  };
  const Case cases[] = {
      {CAcctEntryDlg::IDC_DEBIT, Qt::Key_Right, CAcctEntryDlg::IDC_CREDIT, "-1|250.0"},
      {CAcctEntryDlg::IDC_DEBIT, Qt::Key_Down, CAcctEntryDlg::IDC_CREDIT, "-1|250.0"},
      {CAcctEntryDlg::IDC_CREDIT, Qt::Key_Left, CAcctEntryDlg::IDC_DEBIT, "1|250.0"},
      {CAcctEntryDlg::IDC_CREDIT, Qt::Key_Up, CAcctEntryDlg::IDC_DEBIT, "1|250.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
    Exec(db, {"Delete From PX"});
    CAcctEntryDlg dlg(0, &db, "", "3", false);
    dlg.m_bOpenBalance = true;
    dlg.m_nDirection = c.from == CAcctEntryDlg::IDC_DEBIT ? 1 : -1;
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    auto* to = dlg.Item<QRadioButton>(c.chosen);
    ASSERT_TRUE(from->isChecked());
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "250");
    from->setFocus();
    QTest::keyClick(dlg.windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), to);
    EXPECT_TRUE(to->isChecked());
    EXPECT_FALSE(from->isChecked());
    // Enter on the option moves on; Enter on the OK button confirms.
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    while (dlg.isVisible() && QApplication::focusWidget() != dlg.GetDlgItem(IDOK)) {
      QWidget* before = QApplication::focusWidget();
      QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
      ASSERT_NE(QApplication::focusWidget(), before);
    }
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select F,MY From PX Where KNO='3'"), (std::vector<std::string>{c.stored}));
  }
}

}  // namespace side_keys_test
