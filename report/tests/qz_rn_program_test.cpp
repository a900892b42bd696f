// The report module in the running program: the first start through the
// real windows with the report module registered, its tab in the module box
// showing the report tree, and a double click opening a report window that
// hides the module box until it closes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_tree.h"
#include "resources/qz_resources.h"
#include "report/qz_rn_sample.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "report/tests/report_program.h"
#include "ui/qz_edit.h"

namespace {

using qzprog::WhenShown;

TEST(ReportProgram, ModuleBoxTabShowsTheTreeAndOpensReports) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);

  // The report commands are not for the system operator: log in as 102.
  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(app.GetOperatorNo(), "102");

  // The permission catalogue lists the module's two rights.
  std::vector<std::string> codes, names;
  app.GetPowerList(codes, names);
  const auto right = std::find(codes.begin(), codes.end(), "0303");
  ASSERT_NE(right, codes.end());
  EXPECT_EQ(names[static_cast<std::size_t>(right - codes.begin())], "导出报表");
  ASSERT_NE(right + 1, codes.end());
  EXPECT_EQ(*(right + 1), "0304");
  EXPECT_EQ(names[static_cast<std::size_t>(right - codes.begin()) + 1], "载入报表");

  // The "报表" tab holds the report tree of the open year file.
  ASSERT_EQ(frame->Tabs()->count(), 1);
  EXPECT_EQ(frame->Tabs()->tabText(0).toStdString(), "报表");
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->m_pDatabase, app.GetYearDatabase());
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "我的报表");

  // A report saved in the year file appears after a refresh.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 4, 3);
  sheet.m_cellTexts[0] = "项目";
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, app.GetYearDatabase()));
  reports.RefreshPane();
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(0).toStdString(), "(1)资产负债表");
  frame->resize(900, 600);
  QApplication::processEvents();
  frame->grab().save("/tmp/qz_report_module_box.png");

  // A double click opens the report window; the module box hides and comes
  // back when the window closes.
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  auto* child = dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
  ASSERT_NE(child, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(child->activeDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->title(), "(1)资产负债表");
  EXPECT_FALSE(frame->TemplateBox()->isVisible());
  EXPECT_FALSE(frame->statusBar()->isVisible());
  QApplication::processEvents();
  frame->grab().save("/tmp/qz_report_window.png");
  child->subWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(frame->activeChildFrame(), nullptr);
  EXPECT_TRUE(frame->TemplateBox()->isVisible());
  EXPECT_TRUE(frame->statusBar()->isVisible());

  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
}

}  // namespace
