// Enter in the report exchange dialog: Enter that ends the typing of a
// report-up number in the list ends only that edit; the export itself waits
// for Enter outside the edit (or the export button). Esc in the edit keeps
// the number as it was and leaves the dialog open.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <filesystem>

#include "report_edit/bb_exchange_dlg.h"
#include "report_edit/tests/exchange_fixture.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/active_window.h"
#include "ui/qz_list_ctrl.h"

namespace exenter {

void PressOn(QWidget* dlg, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  testsupport::MakeActiveWindow(dlg);
  QTest::keyClick(dlg->windowHandle(), key, mods);
}

class ExchangeEnterTest : public extest::ExchangeFixture {};

TEST_F(ExchangeEnterTest, EnterEndingANumberEditDoesNotExport) {
  AddReport(a, 7, "利润表", "甲", 3, 2);
  const std::string file = dir.file("上报.bbdata");
  bool shown = false;
  qzprog::WhenShownClosing<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    shown = true;
    dlg->m_list->AddReport(7, "");
    ASSERT_EQ(dlg->m_list->GetItemCount(), 1);
    dlg->m_strFile = file;
    dlg->m_strUnit = "甲单位";
    dlg->UpdateData(false);
    testsupport::MakeActiveWindow(dlg);
    dlg->m_list->SelectRowByColumn(1, "7");
    dlg->m_list->reportView()->setFocus();
    PressOn(dlg, Qt::Key_M, Qt::ControlModifier);  // edit the report-up number
    ASSERT_NE(dlg->m_list->LabelEditor(), nullptr);
    QTest::keyClicks(dlg->m_list->LabelEditor(), "12");
    PressOn(dlg, Qt::Key_Return);
    EXPECT_EQ(dlg->m_list->LabelEditor(), nullptr);
    EXPECT_EQ(dlg->m_list->GetItemText(0, 0), "12");
    EXPECT_FALSE(std::filesystem::exists(file)) << "Enter in the edit exported";
    EXPECT_TRUE(messages.shown.empty()) << LastMessage();
    ASSERT_TRUE(dlg->isVisible());

    // Esc in the edit drops the typing and nothing more.
    PressOn(dlg, Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(dlg->m_list->LabelEditor(), nullptr);
    QTest::keyClicks(dlg->m_list->LabelEditor(), "99");
    PressOn(dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg->m_list->GetItemText(0, 0), "12");
    ASSERT_TRUE(dlg->isVisible());

    // Enter on the list is the export button.
    dlg->m_list->reportView()->setFocus();
    PressOn(dlg, Qt::Key_Return);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(LastMessage(), "已成功地将报表卸出到文件：\n\t" + file + "！");
    EXPECT_TRUE(dlg->isVisible());
    dlg->EndDialog(IDCANCEL);
  });
  CBbExChangeDlg dlg(0, &a);
  dlg.DoModal();
  EXPECT_TRUE(shown);
}

}  // namespace exenter
