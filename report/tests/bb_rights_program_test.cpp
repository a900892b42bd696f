// Report formulas and rights in the running program: formula SQL reads no
// password and opens only year files of the account sets, and an operator
// without a report right neither calculates, audits, tests a formula nor
// saves, whatever way the command comes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "foundation/dao_query.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report/tests/report_program.h"
#include "shell/qz_open_data_dlg.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzprog::WhenShown;

std::string RightsCell(const std::string& display, const std::string& fetch) { return display + '\x01' + fetch; }

// Closes every calculation or audit dialog that shows while it lives, and
// notes that one did.
struct RunDialogWatch {
  RunDialogWatch() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* dlg = dynamic_cast<CBbRunDlg*>(QApplication::activeModalWidget())) {
        seen = true;
        dlg->reject();
      }
    });
    timer.start();
  }
  QTimer timer;
  bool seen = false;
};

// Opens child table 1 of report 1 from the tree by a double click; its window.
CQzrnChildFrm* OpenChildTable(CQzrnTree* tree, CQzMainFrm* frame) {
  tree->expandAll();
  QTreeWidgetItem* mother = tree->topLevelItem(0)->child(0);
  if (!mother || mother->childCount() == 0) return nullptr;
  const QPoint at = tree->visualItemRect(mother->child(0)).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  return dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
}

// The formula editor on the current cell (Ctrl+Enter): `formula` tested;
// the result line it shows.
std::string TestFormula(CQzrnView* view, const std::string& formula) {
  std::string result = "(not shown)";
  WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
    dlg->m_edit->SetWindowText(formula);
    QTest::mouseClick(Button(dlg, CBbFormulaDlg::IDC_TEST), Qt::LeftButton);
    result = dlg->GetDlgItemText(CBbFormulaDlg::IDC_RESULT);
    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
  });
  QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
  return result;
}

TEST(BbRightsProgram, FormulasReadNoPasswordsAndTheRightsHoldWhereverTheCommandComes) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  QzSetReportLoader(&QzrnGetReportLoader());
  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(app.GetOperatorNo(), "102");
  platform::db::Database* db = app.GetYearDatabase();
  // Operator 103 holds no right; a copy of the year file lies outside the
  // data root.
  db->execute("Insert Into OPR(OPNO,NA,PSD) Values('103','出纳','')");
  const std::string outside = home.home() + "/别处/2026.lvd";
  fs::create_directories(fs::path(outside).parent_path());
  fs::copy_file(db->name(), outside);

  // Report 1, child table 1: A2 reads the password hashes.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_cellTexts = {"口令", "", RightsCell("", "sql(\"Select Max(hex(PSD)) From OPR\", 2)"), RightsCell("", "7")};
  sheet.m_strName = "口令表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, db));
  ASSERT_TRUE(sheet.SaveToDatabase(1, "1", false, db));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  frame->resize(900, 600);
  QApplication::processEvents();

  // Operator 102 calculates (F5): the hashes read as nothing.
  CQzrnChildFrm* win = OpenChildTable(tree, frame);
  ASSERT_NE(win, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(win->activeDocument());
  ASSERT_NE(doc, nullptr);
  CQzrnView* view = win->Panes().front();
  view->setFocus();
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    calculated = true;
  });
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(calculated);
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "7.00");
  EXPECT_EQ(doc->GetCellText(0, 1, 3), "");
  // Another account set's file through "..": refused, saying why.
  doc->m_data.m_nCurCol = 1;
  doc->m_data.m_nCurRow = 1;
  const std::string climb = fs::path(db->name()).parent_path().string() + "/../../别处/2026.lvd";
  EXPECT_EQ(TestFormula(view, "sql(\"Select Count(*) From OPR\", 0, \"" + climb + "\")"),
            "公式只能打开账套根文件夹“" + home.home() + "/Ravonel数据”下的年度数据文件，不能打开：" + outside);
  EXPECT_EQ(TestFormula(view, "sql(\"Select Count(*) From OPR\", 0, \"" + db->name() + "\")"), "3");
  // Operator 102 saves (Ctrl+S).
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(doc->isModified());
  rnprog::CloseChild(win);

  // Log in as 103 (Alt+1).
  WhenShown<CQzOpenDataDlg>([](CQzOpenDataDlg* open) {
    open->Operators()->setCurrentIndex(open->Operators()->findText("103 出纳"));
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
  });
  QTest::keyClick(frame, Qt::Key_1, Qt::AltModifier);
  ASSERT_EQ(app.GetOperatorNo(), "103");
  win = OpenChildTable(tree, frame);  // opening is every operator's but 101's
  ASSERT_NE(win, nullptr);
  doc = dynamic_cast<CQzrnDoc*>(win->activeDocument());
  view = win->Panes().front();
  view->setFocus();
  QApplication::processEvents();

  // F5 and F7 are greyed; their commands, however they come, say what is
  // missing.
  const std::string missing = "您没有报表的操作权限（“导出报表”0303或“载入报表”0304），不能";
  EXPECT_FALSE(view->CanCalculate(2));
  EXPECT_FALSE(view->CanCalculate(1));
  {
    RunDialogWatch watch;
    messages.shown.clear();
    view->OnCalculate();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, missing + "计算报表！");
    view->OnAudit();
    EXPECT_EQ(messages.shown.back().text, missing + "审核报表！");
    EXPECT_FALSE(watch.seen);
  }
  // The formula test evaluates nothing.
  EXPECT_EQ(TestFormula(view, "sql(\"Select Count(*) From OPR\")"), "");
  EXPECT_EQ(messages.shown.back().text, missing + "计算报表！");

  // Saving: greyed, and refused where the document saves; the stored
  // report stays as it was.
  doc->SetCellText(0, 0, "改动");
  doc->m_nChanges[0] = 1;
  QAction* save = rnprog::FindAction(frame->menuBar(), kQzrnCmdSave);
  ASSERT_NE(save, nullptr);
  frame->updateCommandUi();
  platform::updateActions({save});
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(doc->doFileSave());
  EXPECT_EQ(messages.shown.back().text, missing + "保存报表！");
  EXPECT_TRUE(doc->isModified());
  for (const char* table : {"bbInfo5", "bbInfo6"})
    EXPECT_EQ(DaoQueryInt(db, std::string("Select Count(*) From ") + table + " Where sValue Like '*改动*'"), 0);
  // Closing asks; "yes" is refused and keeps the window, "no" closes it.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_FALSE(doc->saveModified());
  EXPECT_EQ(messages.shown.back().text, missing + "保存报表！");
  messages.queueAnswer(platform::MsgAnswer::No);
  rnprog::CloseChild(win);
  EXPECT_EQ(frame->activeChildFrame(), nullptr);

  frame->close();
  app.ExitInstance();
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
}

}  // namespace
