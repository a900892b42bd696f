// The main frame's own behaviour: the module box's settings popup, module
// renaming (818), the client picture (43022), context menu 303, the box
// placement and tab across a restart, and the about box 807.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "forms/form_resources.h"
#include "forms/qz_data_type.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/resources.h"
#include "platform/services/fakes.h"
#include "shell/qz_about_dlg.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_template_box.h"
#include "shell/tests/year_file.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzprog::WhenShown;

// A module with a settings popup of one command.
class MenuModule : public CQzDataType {
 public:
  MenuModule(int soft, const char* label, int command) : m_command(command) {
    m_nSoft = soft;
    SetLabel(label);
    if (command) m_menu = {platform::MenuItem::command(command, "设置项")};
  }
  const platform::Menu* GetContextMenu() override { return m_menu.empty() ? nullptr : &m_menu; }
  int m_command;
  platform::Menu m_menu;
};

struct Shell {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  MenuModule first{2, "第一模块", 45001};
  MenuModule second{3, "第二模块", 45002};
  MenuModule plain{4, "无菜单模块", 0};
  std::string file;

  Shell() {
    QzRegisterFormResources();
    QzRegisterShellResources();
    file = home.home() + "/Ravonel数据/单位/2026.lvd";
    fs::create_directories(fs::path(file).parent_path());
    qzshell_test::MakeYearFile(file, 2026);
  }

  // Starts an application logged in as 101 on the year file.
  std::unique_ptr<CQzlvApp> Start() {
    auto app = std::make_unique<CQzlvApp>();
    QzSetApp(app.get());
    QzInstallAppWindows(*app);
    app->m_hooks.desktopServices = false;
    app->m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
    app->m_hooks.openData = [this](CQzApp&, CQzLoginRequest& req) {
      req.path = file;
      req.opno = "101";
      return true;
    };
    CQzlvApp* a = app.get();
    app->m_moduleRegistrars.push_back([this, a] {
      for (CQzDataType* t : {static_cast<CQzDataType*>(&first), static_cast<CQzDataType*>(&second),
                             static_cast<CQzDataType*>(&plain)})
        a->m_arDataType.push_back(t);
    });
    EXPECT_TRUE(app->InitInstance({"qzlv"}));
    return app;
  }
  static void Stop(std::unique_ptr<CQzlvApp>& app) {
    if (app->GetMainFrame()) app->GetMainFrame()->close();
    app->ExitInstance();
    QzSetApp(nullptr);
    app.reset();
  }
};

CQzMainFrm* FrameOf(CQzApp& app) { return dynamic_cast<CQzMainFrm*>(app.GetMainFrame()); }

// The command of the settings popup in the own menu; 0 when there is none.
int SettingsCommand(CQzMainFrm* frame) {
  const platform::Menu& menu = frame->ownMenu();
  if (menu.size() < 2 || menu[1].text != CQzMainFrm::kSettingsMenuText) return 0;
  return menu[1].items.empty() ? -1 : menu[1].items[0].id;
}

TEST(MainFrame, SettingsPopupFollowsTheModuleWhileNoDocumentIsActive) {
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->Tabs()->count(), 3);
  frame->SelectTemplateTab(0);
  EXPECT_EQ(SettingsCommand(frame), 45001);
  EXPECT_EQ(frame->ownMenu().size(), 5u);
  // Through the tab control as a click would.
  frame->Tabs()->setCurrentIndex(1);
  EXPECT_EQ(SettingsCommand(frame), 45002);
  EXPECT_EQ(app->GetCurrentDataType(), &s.second);
  EXPECT_FALSE(frame->Tabs()->widget(0)->isEnabled());
  EXPECT_TRUE(frame->Tabs()->widget(1)->isEnabled());
  frame->SelectTemplateTab(2);
  EXPECT_EQ(SettingsCommand(frame), 0);
  EXPECT_EQ(frame->ownMenu().size(), 4u);

  // With a document window active the popup is gone.
  frame->SelectTemplateTab(0);
  auto* child = new platform::ChildFrame;
  QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(child);
  sub->show();
  frame->mdiArea()->setActiveSubWindow(sub);
  ASSERT_TRUE(QzHasActiveDocument());
  frame->SelectTemplateTab(1);
  EXPECT_EQ(SettingsCommand(frame), 0);
  // Closing it brings the current module's popup back.
  sub->close();
  delete sub;
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(SettingsCommand(frame), 45002);
  Shell::Stop(app);
}

// The commands of menus 128 and 310 carry their prompts: the status text
// shows in the status bar while the item or button is highlighted, the tool
// tip names the button.
TEST(MainFrame, StatusTextsShowWhileHighlightedAndTipsNameTheButtons) {
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  ASSERT_NE(frame, nullptr);
  frame->show();
  struct Prompt {
    int id;
    const char* status;
    const char* tip;
  };
  const Prompt prompts[] = {
      {43100, "更换操作员或账套", "操作环境注册"},
      {43105, "操作员口令更改", "口令更改"},
      {57600, "建立新文档", "新建"},
      {57601, "打开一个现有文档", "打开"},
      {43002, "调用Ravonel计算器", "计算器"},
      {57606, "改变打印机及打印选项", "打印设置"},
      {57665, "退出应用程序；提示保存文档", "退出"},
      {43108, "账套信息修改", "账套信息修改"},
      {43107, "建立新年度数据文件", "建立新年度数据文件"},
      {43109, "年终结转", "将上年度的相关信息结转到当前年度"},
      {43110, "设置业务月", "设置业务月"},
      {43104, "对操作员及其操作员权限进行管理", "操作员管理"},
      {43115, "查询用户操作日志", "操作日志"},
      {43113, "对当前数据文件进行整理、压缩", "整理数据文件"},
      {43114, "对当前日志文件进行整理、压缩", "整理日志文件"},
      {43501, "设置、修改外币目录和汇率", "外币目录汇率"},
      {43507, "设置、修改账户目录", "设置账户"},
      {43508, "设置、修改年初账户余额", "年初账户余额"},
  };
  for (const Prompt& p : prompts) {
    const platform::CommandPrompt prompt = platform::commandPrompt(p.id);
    EXPECT_EQ(prompt.status, p.status) << p.id;
    EXPECT_EQ(prompt.tip, p.tip) << p.id;
  }
  // Highlighting an item of the system menu shows its status text.
  QAction* compact = nullptr;
  QAction* systemTitle = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->data().toInt() == qz_cmd::kCompactYearFile) {
          compact = a;
          systemTitle = top;
        }
  ASSERT_NE(compact, nullptr);
  frame->menuBar()->setActiveAction(systemTitle);  // the menu opened from the bar
  ASSERT_TRUE(systemTitle->menu()->isVisible());
  systemTitle->menu()->setActiveAction(compact);
  EXPECT_EQ(frame->statusBar()->currentMessage(), "对当前数据文件进行整理、压缩");
  frame->grab().save("/tmp/qz_main_status_text.png");
  systemTitle->menu()->grab().save("/tmp/qz_main_system_menu.png");
  systemTitle->menu()->close();
  // A tool bar button: its tip and, while the mouse is over it, its status text.
  QAction* relogin = nullptr;
  for (QToolBar* bar : frame->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->data().toInt() == qz_cmd::kRelogin) relogin = a;
  ASSERT_NE(relogin, nullptr);
  EXPECT_EQ(relogin->toolTip(), "操作环境注册");
  EXPECT_EQ(relogin->statusTip(), "更换操作员或账套");
  QToolButton* button = nullptr;
  for (QToolButton* b : frame->findChildren<QToolButton*>())
    if (b->defaultAction() == relogin) button = b;
  ASSERT_NE(button, nullptr);
  frame->statusBar()->clearMessage();
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(frame->statusBar()->currentMessage(), "更换操作员或账套");
  Shell::Stop(app);
}

TEST(MainFrame, RenameModuleThroughDialog818) {
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  frame->SelectTemplateTab(1);
  bool shown = false;
  WhenShown<CQzModuleNameDlg>([&](CQzModuleNameDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->NameEdit()->text().toStdString(), "第二模块");
    dlg->NameEdit()->setText("报表模块");
    dlg->grab().save("/tmp/qz_module_name.png");
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
  });
  app->dispatchCommand(CQzTemplateBox::kRenameCommand);
  EXPECT_TRUE(shown);
  EXPECT_EQ(frame->Tabs()->tabText(1).toStdString(), "报表模块");
  EXPECT_EQ(s.second.GetLabel(), "报表模块");

  // An "&" in the name shows as written, not as the mark of a shortcut key
  // (which would show 收支 with 支 underlined).
  WhenShown<CQzModuleNameDlg>([](CQzModuleNameDlg* dlg) {
    dlg->NameEdit()->setText("收&支");
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
  });
  app->dispatchCommand(CQzTemplateBox::kRenameCommand);
  EXPECT_EQ(s.second.GetLabel(), "收&支");
  EXPECT_TRUE(QKeySequence::mnemonic(frame->Tabs()->tabText(1)).isEmpty());
  EXPECT_EQ(frame->Tabs()->tabText(1).toStdString(), "收&&支");

  // An empty name gives an empty tab text; cancelling changes nothing.
  WhenShown<CQzModuleNameDlg>([](CQzModuleNameDlg* dlg) {
    dlg->NameEdit()->clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
  });
  app->dispatchCommand(CQzTemplateBox::kRenameCommand);
  EXPECT_EQ(frame->Tabs()->tabText(1).toStdString(), "");
  WhenShown<CQzModuleNameDlg>([](CQzModuleNameDlg* dlg) {
    dlg->NameEdit()->setText("不用");
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDCANCEL)), Qt::LeftButton);
  });
  app->dispatchCommand(CQzTemplateBox::kRenameCommand);
  EXPECT_EQ(s.second.GetLabel(), "");
  Shell::Stop(app);
}

TEST(MainFrame, BackgroundPictureAndContextMenu) {
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  const std::string target = CQzMainFrm::GetPictureFileName();
  ASSERT_FALSE(target.empty());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(frame->Client().m_pDib, nullptr);  // a plain client area

  QImage tile(32, 32, QImage::Format_RGB32);
  tile.fill(QColor(200, 120, 40));
  const std::string chosen = s.home.home() + "/背景.bmp";
  ASSERT_TRUE(tile.save(QString::fromStdString(chosen), "BMP"));

  // Command 43022: its file dialog starts at the picture file.
  std::string title, accept;
  frame->m_runFileDialog = [&](QFileDialog& dlg) {
    title = dlg.windowTitle().toStdString();
    accept = dlg.labelText(QFileDialog::Accept).toStdString();
    return chosen;
  };
  app->dispatchCommand(CQzMainFrm::kBackgroundCommand);
  EXPECT_EQ(title, "选择框架背景图案");
  EXPECT_EQ(accept, "&S.选定");
  EXPECT_TRUE(fs::exists(target));
  ASSERT_NE(frame->Client().m_pDib, nullptr);
  frame->resize(700, 450);
  QApplication::processEvents();
  frame->grab().save("/tmp/qz_main_frame_picture.png");

  // The picture itself changes nothing; a file that cannot be copied is refused.
  EXPECT_TRUE(frame->ApplyBackground(target));
  EXPECT_TRUE(s.messages.shown.empty());
  EXPECT_FALSE(frame->ApplyBackground(s.home.home() + "/没有.bmp"));
  ASSERT_FALSE(s.messages.shown.empty());
  EXPECT_EQ(s.messages.shown.back().text,
            "拷贝文件失败！\n" + std::error_code(ENOENT, std::system_category()).message());
  EXPECT_TRUE(fs::exists(target));
  // A picture folder whose name a file has taken: the command says why.
  {
    const std::string taken = s.home.home() + "/占用";
    std::ofstream(taken) << "x";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string kept = dataHome ? dataHome : "";
    setenv("XDG_DATA_HOME", (taken + "/data").c_str(), 1);
    s.messages.shown.clear();
    app->dispatchCommand(CQzMainFrm::kBackgroundCommand);
    if (dataHome)
      setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text,
              "拷贝文件失败！\n" + std::error_code(ENOTDIR, std::system_category()).message());
    EXPECT_TRUE(fs::exists(target));
  }

  // Context menu 303.
  const platform::Menu* menu = platform::resources().menu(CQzMainFrm::kContextMenu);
  ASSERT_NE(menu, nullptr);
  std::vector<int> ids;
  for (const platform::MenuItem& item : menu->front().items)
    if (!item.separator) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<int>{43100, 43120, 43121, 43101, 57670, 43002, 43022}));
  Shell::Stop(app);

  // The next start shows the picture at once.
  auto again = s.Start();
  EXPECT_NE(FrameOf(*again)->Client().m_pDib, nullptr);
  Shell::Stop(again);
}

TEST(MainFrame, BoxPlacementAndTabRestoredAfterRestart) {
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  frame->resize(1000, 700);
  frame->SelectTemplateTab(2);
  frame->PlaceTemplateBox(300, 200, 59421);  // docked at the right
  QApplication::processEvents();
  EXPECT_EQ(frame->dockWidgetArea(frame->TemplateBox()), Qt::RightDockWidgetArea);
  Shell::Stop(app);

  auto again = s.Start();
  CQzMainFrm* second = FrameOf(*again);
  EXPECT_EQ(second->GetSelectedTemplateTab(), 2);
  EXPECT_EQ(second->dockWidgetArea(second->TemplateBox()), Qt::RightDockWidgetArea);
  // Alt+2 hides and shows the box.
  QTest::keyClick(second, Qt::Key_2, Qt::AltModifier);
  EXPECT_FALSE(second->IsTemplateBoxVisible());
  QTest::keyClick(second, Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(second->IsTemplateBoxVisible());
  Shell::Stop(again);
}

// The main window opens maximised; restored (as by its caption's restore
// button) on a screen smaller than its usual 1024 x 720, as a laptop at a
// scale of 125% or more is, it lies wholly on the screen.
TEST(MainFrame, RestoredWindowFitsASmallScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(area.width() < 1024 || area.height() < 720)
      << "the test needs a screen smaller than the window";
  Shell s;
  auto app = s.Start();
  CQzMainFrm* frame = FrameOf(*app);
  ASSERT_NE(frame, nullptr);
  frame->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(frame->frameGeometry()))
      << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << " in "
      << area.width() << "x" << area.height();
  EXPECT_GE(frame->width(), area.width() / 2);  // still a window to work in
  Shell::Stop(app);
}

TEST(AboutBox, OptionsAndTheLastChangeLine) {
  Shell s;
  auto app = s.Start();
  for (int options : {0, 1, 2, 3}) {
    app->m_nUpdaterOptions = options;
    CQzAboutDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.FreeCheck()->isChecked(), (options & 1) != 0) << options;
    EXPECT_EQ(dlg.PaidCheck()->isChecked(), options / 2 != 0) << options;
    if (options == 3) dlg.grab().save("/tmp/qz_about.png");
  }
  // Clearing both and confirming stores 0 and keeps the box open.
  app->m_nUpdaterOptions = 3;
  CQzAboutDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "关于Ravonel单式账软件");
  dlg.FreeCheck()->setChecked(false);
  dlg.PaidCheck()->setChecked(false);
  QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(app->m_nUpdaterOptions, 0);
  CQzSysCs row;
  ASSERT_EQ(CQzSysCs(app->GetParamDatabase()).Read(9142, 1, row), 1);
  EXPECT_EQ(row.m_strCsVal, "0");

  // The date line follows the file's last change; a folder gives none.
  const std::string program = s.home.home() + "/qzlv";
  std::ofstream(program) << "x";
  QFile f(QString::fromStdString(program));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2016, 12, 10), QTime(12, 0)), QFileDevice::FileModificationTime));
  f.close();
  const std::string text = CQzAboutDlg::DescriptionText(program);
  EXPECT_NE(text.find("\n\n最后修改时间：2016年12月10日"), std::string::npos) << text;
  EXPECT_EQ(CQzAboutDlg::DescriptionText(s.home.home()).find("最后修改时间"), std::string::npos);
  Shell::Stop(app);
}

}  // namespace
