// The report data exchange in the running program: the report tree's
// context menu opens dialog 794 for export (43352) and load (43353); the
// dialogs export and load through their buttons and the file dialog, refuse
// an empty unit name with the focus on it, and the load dialog's tree shows
// where each table goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <functional>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report_edit/bb_exchange_dlg.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "report/tests/report_program.h"
#include "ui/qz_edit.h"

namespace {

using qzprog::Button;
// A step stopped by a failed assertion still closes its dialog.
using qzprog::WhenShownClosing;

// Answers the file dialog with `path` once it shows.
void ChooseFile(const std::string& path) {
  WhenShownClosing<QFileDialog>([path](QFileDialog* files) {
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();
  });
}

// Types a text (Chinese too) as key events with that text.
void TypeText(QWidget* w, const std::string& text) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(text));
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString::fromStdString(text));
  QApplication::sendEvent(w, &release);
}

QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& text) {
  const auto items =
      tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

// Runs a command of the tree's context menu as choosing it does; false when
// the menu has it greyed or not at all.
bool RunMenuCommand(CQzTreeCtrl* tree, int id) { return qzprog::ContextMenuCommand(tree, id); }

std::vector<std::string> ItemTexts(QTreeWidgetItem* item, int depth = 0) {
  std::vector<std::string> out{std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                               item->text(0).toStdString()};
  for (int i = 0; i < item->childCount(); ++i) {
    const auto below = ItemTexts(item->child(i), depth + 1);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

TEST(ExchangeProgram, ReportTreeMenuExportsAndLoads) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  QzInstallReportExchange();

  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);

  // Report 1 with child table 3, stored in the year file.
  platform::db::Database* year = app.GetYearDatabase();
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 4, 3);
  sheet.m_cellTexts[0] = "项目";
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, year));
  sheet.m_cellTexts[0] = std::string(3, kQzrnLayerSep) + "一季度";
  sheet.m_strTitle = "季报";
  sheet.SaveSubtableCells(1, "3", false, year);
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);

  const std::string file = home.home() + "/第一单位报表数据.bbdata";
  bool exported = false;
  WhenShownClosing<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "导出报表");
    EXPECT_EQ(dlg->m_editUnit->text().toStdString(), app.GetUnitName());
    // "此表导出" lists the report and its child table (a double click on a
    // table without child tables does the same).
    QTreeWidgetItem* report = Find(dlg->m_tree, "(1)资产负债表");
    ASSERT_NE(report, nullptr);
    dlg->m_tree->setCurrentItem(report);
    EXPECT_TRUE(RunMenuCommand(dlg->m_tree, qz_list_cmd::kOpen));
    QTreeWidgetItem* child = Find(dlg->m_tree, "(3)季报");
    ASSERT_NE(child, nullptr);
    dlg->m_tree->setCurrentItem(child);
    {
      std::unique_ptr<QMenu> menu(dlg->m_tree->BuildContextMenu());
      EXPECT_EQ(menu->actions().first()->text().toStdString(), "此表导出(&o)\tCtrl+O");
    }
    EXPECT_TRUE(RunMenuCommand(dlg->m_tree, qz_list_cmd::kOpen));
    ASSERT_EQ(dlg->m_list->GetItemCount(), 2);
    EXPECT_EQ(dlg->m_list->GetItemText(1, 1), "1\\3");
    EXPECT_EQ(dlg->m_list->GetItemText(1, 2), "资产负债表");
    // New report-up numbers typed in place: 9 for the report, 1\7 for the
    // child table.
    dlg->m_list->SelectRowByColumn(1, "1");
    dlg->m_list->OnCommand(qz_list_cmd::kModify);
    ASSERT_NE(dlg->m_list->LabelEditor(), nullptr);
    dlg->m_list->LabelEditor()->setText("9");
    QTest::keyClick(dlg->m_list->LabelEditor(), Qt::Key_Return);
    EXPECT_TRUE(dlg->m_list->BeginLabelEdit(1));
    dlg->m_list->LabelEditor()->setText("1\\7");
    QTest::keyClick(dlg->m_list->LabelEditor(), Qt::Key_Return);
    EXPECT_EQ(dlg->m_list->GetItemText(0, 0), "9");
    EXPECT_EQ(dlg->m_list->GetItemText(1, 0), "1\\7");
    dlg->m_tree->setCurrentItem(report);
    QApplication::processEvents();
    dlg->grab().save("/tmp/qz_bb_exchange_export.png");

    ChooseFile(file);
    QTest::mouseClick(Button(dlg, CBbExChangeDlg::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(dlg->GetDlgItemText(CBbExChangeDlg::IDC_FILE), file);
    // An empty unit name is refused with the focus on it.
    dlg->m_editUnit->clear();
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    EXPECT_EQ(messages.shown.back().text, "请输入上报单位名称！");
    EXPECT_EQ(dlg->focusWidget(), dlg->m_editUnit);
    TypeText(dlg->m_editUnit, "第一单位");
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    EXPECT_EQ(messages.shown.back().text, "已成功地将报表卸出到文件：\n\t" + file + "！");
    exported = std::filesystem::exists(file);
    // Choosing the existing file again asks before replacing it; No keeps
    // the file chosen before.
    dlg->m_strFile.clear();
    dlg->UpdateData(false);
    messages.queueAnswer(platform::MsgAnswer::No);
    ChooseFile(file);
    QTest::mouseClick(Button(dlg, CBbExChangeDlg::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(messages.shown.back().text, "文件“" + file + "”已存在，要替换它吗？");
    EXPECT_EQ(dlg->GetDlgItemText(CBbExChangeDlg::IDC_FILE), "");
    EXPECT_TRUE(dlg->isVisible());  // the dialog stays for further exports
    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
  });
  tree->setCurrentItem(Find(tree, "(1)资产负债表"));
  ASSERT_TRUE(RunMenuCommand(tree, kQzrnCmdExport));
  ASSERT_TRUE(exported);

  WhenShownClosing<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "载入报表");
    EXPECT_EQ(Button(dlg, IDOK)->text().toStdString(), "&S.载入");
    ChooseFile(file);
    QTest::mouseClick(Button(dlg, CBbExChangeDlg::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(messages.shown.back().text,
              "已成功打开报表数据文件：\n\t" + file + "，\n请选择要载入的报表！");
    EXPECT_EQ(dlg->m_editUnit->text().toStdString(), "第一单位");
    ASSERT_EQ(dlg->m_list->GetItemCount(), 2);
    EXPECT_EQ(dlg->m_list->GetItemText(0, 0), "9");
    EXPECT_EQ(dlg->m_list->GetItemText(1, 0), "1\\7");
    // The plan: report 9 is new, child table 7 goes below report 1 and is
    // named after the unit.
    EXPECT_EQ(ItemTexts(dlg->m_tree->topLevelItem(0)),
              (std::vector<std::string>{"我的报表", "  (1)资产负债表", "    (7)第一单位",
                                        "  (9)资产负债表"}));
    // The tree offers no commands but refresh, help and the calculator.
    {
      std::unique_ptr<QMenu> menu(dlg->m_tree->BuildContextMenu());
      std::vector<std::string> items;
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) items.push_back(a->text().toStdString());
      EXPECT_EQ(items, (std::vector<std::string>{"刷新", "帮助(&H)\tF1", "计算器(&B)\tF12"}));
    }
    // A renamed unit renames the new child table in the plan.
    dlg->m_editUnit->selectAll();
    TypeText(dlg->m_editUnit, "第二单位");
    EXPECT_NE(Find(dlg->m_tree, "(7)第二单位"), nullptr);
    QApplication::processEvents();
    dlg->grab().save("/tmp/qz_bb_exchange_load.png");
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    EXPECT_EQ(messages.shown.back().text, "数据载入完毕！");
    const std::string folder = dlg->ExchangeFolder();
    EXPECT_TRUE(std::filesystem::exists(folder));
    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(folder));
  });
  ASSERT_TRUE(RunMenuCommand(tree, kQzrnCmdLoad));
  // The module box's tree shows what was loaded.
  EXPECT_NE(Find(tree, "(9)资产负债表"), nullptr);
  EXPECT_NE(Find(tree, "(7)第二单位"), nullptr);
  CQzrnData loaded;
  ASSERT_TRUE(loaded.LoadFromDatabase(1, "7", false, year));
  EXPECT_EQ(loaded.m_cellTexts[0],
            std::string("项目") + std::string(2, kQzrnLayerSep) + kQzrnLayerSep + "一季度");

  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
}

}  // namespace
