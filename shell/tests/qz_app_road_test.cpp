// The whole road of a first start through the real windows: an empty home,
// dialog 815, dialog 813 making the first year file, the login as 101 and
// the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "forms/form_resources.h"
#include "forms/qz_data_type.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_template_box.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzprog::WhenShown;

// A module with a pane, standing in for the ledger module.
class TestModule : public CQzDataType {
 public:
  TestModule() { SetLabel("测试模块"); }
};

TEST(FirstStart, EmptyHomeToMainWindow) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  // The module outlives the application that lists it.
  TestModule module;
  CQzlvApp app;
  QzSetApp(&app);
  QzRegisterFormResources();
  QzRegisterShellResources();
  QzInstallAppWindows(app);
  app.m_hooks.desktopServices = false;
  app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
  app.m_moduleRegistrars.push_back([&] { app.m_arDataType.push_back(&module); });

  const std::string folder = home.home() + "/Ravonel数据/第一单位";
  bool saw815 = false, saw813 = false;
  WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    saw815 = true;
    open->grab().save("/tmp/qz_open_data_empty.png");
    EXPECT_EQ(open->Tree()->topLevelItemCount(), 1);
    WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* create) {
      saw813 = true;
      create->Folder()->setText(QString::fromStdString(folder));
      QTest::keyClicks(create->Year(), "2026");
      create->grab().save("/tmp/qz_new_year.png");
      messages.queueAnswer(platform::MsgAnswer::Yes);
      QTest::mouseClick(Button(create, CQzNewYearDlg::IDC_CREATE), Qt::LeftButton);
      // The dialog stays open for more files; it is closed by "&X.关闭".
      EXPECT_TRUE(create->isVisible());
      QTest::mouseClick(Button(create, IDCANCEL), Qt::LeftButton);
    });
    QTest::mouseClick(Button(open, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
    // Back in 815: the new year is selected and its operators listed.
    EXPECT_EQ(fs::path(open->GetSelectedFile()), fs::path(folder + "/2026.lvd"));
    ASSERT_EQ(open->Operators()->count(), 2);
    EXPECT_EQ(open->Operators()->itemText(0).toStdString(), "101 管理员");
    open->Operators()->setCurrentIndex(0);
    open->grab().save("/tmp/qz_open_data.png");
    // A wrong password is refused with its message; the dialog stays.
    QTest::keyClicks(open->Password(), "abc");
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "操作员口令不正确！");
    EXPECT_TRUE(open->isVisible());
    open->Password()->clear();
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
  });

  ASSERT_TRUE(app.InitInstance({"qzlv"}));
  EXPECT_TRUE(saw815);
  EXPECT_TRUE(saw813);
  auto* frame = dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(app.GetOperatorNo(), "101");
  EXPECT_EQ(frame->windowTitle().toStdString().rfind("Ravonel单式账软件(S3.0)：", 0), 0u);
  EXPECT_NE(frame->windowTitle().toStdString().find("(" + folder + "/2026.lvd)"), std::string::npos);
  EXPECT_TRUE(frame->TemplateBox()->isVisible());
  EXPECT_EQ(frame->Tabs()->count(), 1);
  EXPECT_EQ(app.GetCurrentDataType(), &module);
  frame->resize(900, 600);
  QApplication::processEvents();
  frame->grab().save("/tmp/qz_main_frame.png");

  // The menu commands of the system operator are there.
  EXPECT_TRUE(app.queryCommand(qz_cmd::kCompactYearFile).enabled);
  EXPECT_TRUE(app.queryCommand(qz_cmd::kOperators).enabled);

  // Alt+1 logs in again through dialog 815; cancelling keeps the file.
  bool again = false;
  WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    again = true;
    EXPECT_EQ(fs::path(open->GetSelectedFile()), fs::path(folder + "/2026.lvd"));
    QTest::mouseClick(Button(open, IDCANCEL), Qt::LeftButton);
  });
  QTest::keyClick(frame, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(again);
  EXPECT_EQ(app.GetOperatorNo(), "101");
  ASSERT_NE(app.GetYearDatabase(), nullptr);

  // Closing keeps the tab and the box placement.
  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
}

TEST(FirstStart, AccountFolderRule) {
  EXPECT_TRUE(QzIsValidAccountFolder("/home/u/Ravonel数据/单位"));
  EXPECT_TRUE(QzIsValidAccountFolder("/home/u/a/"));
  for (const char* bad : {"", "relative/x", "/a//b", "/a/./b", "/a/../b", "/a/b\x01"})
    EXPECT_FALSE(QzIsValidAccountFolder(bad)) << bad;
}

}  // namespace
