// Enter in the calculation and audit dialogs, pressed where the focus is
// not on a button (the pause check, the audit's result list), takes the
// start button's step as a click would: it runs, and once every range is
// done it confirms. It never ends the dialog with OK before the run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "report/bb_calc_dlg.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/active_window.h"

namespace bbrunenter {

using rntest::CalcFixture;

// A cell text with its layers: display, fetch formula, audit formula.
std::string RunCell(const std::string& fetch, const std::string& audit) {
  return std::string() + '\x01' + fetch + '\x01' + audit;
}

void PressKey(QWidget* dlg, Qt::Key key) {
  testsupport::MakeActiveWindow(dlg);
  QTest::keyClick(dlg->windowHandle(), key);
}

class BbRunEnterTest : public CalcFixture {
 protected:
  void SetUp() override {
    CalcFixture::SetUp();
    QzrnSizeSheet(doc.m_data, 1, 2);
    doc.m_data.m_cellTexts = {RunCell("1+1", "1=1"), RunCell("2+3", "1=2")};
    doc.m_bSubTable = true;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 5;
    doc.m_sSubNo = "1";
  }
  CQzrnDoc doc;
};

// The audit: Enter on the pause check and on the result list runs the
// audit, then confirms; Esc before a run cancels.
TEST_F(BbRunEnterTest, EnterInTheAuditRunsItThenConfirms) {
  for (const int focusId : {CBbAuditDlg::IDC_PAUSE, CBbAuditDlg::IDC_LIST}) {
    SCOPED_TRACE(focusId);
    bool shown = false;
    rntest::WhenShown<CBbAuditDlg>([&](CBbAuditDlg* dlg) {
      shown = true;
      testsupport::MakeActiveWindow(dlg);
      dlg->GetDlgItem(focusId)->setFocus();
      PressKey(dlg, Qt::Key_Return);
      if (!dlg->isVisible()) {
        ADD_FAILURE() << "Enter ended the audit before it ran";
        return;
      }
      ASSERT_TRUE(dlg->Engine().Finished());
      ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
      EXPECT_EQ(dlg->List()->topLevelItem(1)->text(2).toStdString(), "错误!");
      EXPECT_EQ(dlg->Item<QPushButton>(CBbAuditDlg::IDC_START)->text().toStdString(), "&S.确认");
      dlg->GetDlgItem(focusId)->setFocus();
      PressKey(dlg, Qt::Key_Return);
      EXPECT_FALSE(dlg->isVisible());
    });
    CBbAuditDlg dlg(&doc);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(shown);
  }

  bool shown = false;
  rntest::WhenShown<CBbAuditDlg>([&](CBbAuditDlg* dlg) {
    shown = true;
    testsupport::MakeActiveWindow(dlg);
    dlg->GetDlgItem(CBbAuditDlg::IDC_PAUSE)->setFocus();
    PressKey(dlg, Qt::Key_Escape);
  });
  CBbAuditDlg dlg(&doc);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_EQ(dlg.Engine().CalculatedCount(), 0);
}

// The calculation: Enter on the pause check runs, a second Enter confirms
// with the values computed.
TEST_F(BbRunEnterTest, EnterInTheCalculationRunsItThenConfirms) {
  bool shown = false;
  rntest::WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    shown = true;
    testsupport::MakeActiveWindow(dlg);
    dlg->GetDlgItem(CBbCalcDlg::IDC_PAUSE)->setFocus();
    PressKey(dlg, Qt::Key_Return);
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_TRUE(dlg->Engine().Finished());
    dlg->GetDlgItem(CBbCalcDlg::IDC_PAUSE)->setFocus();
    PressKey(dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
  });
  CBbCalcDlg dlg(&doc);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(shown);
  EXPECT_EQ(dlg.Engine().Values(), (std::vector<std::string>{"2.00", "5.00"}));
}

}  // namespace bbrunenter
