// The main frame over a working day: a background file that is no picture,
// and the menu bar as modules and document windows come and go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>

#include "forms/form_resources.h"
#include "forms/qz_data_type.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/year_file.h"
#include "ui/qz_dib.h"

namespace main_frm_session {

namespace fs = std::filesystem;

// A module with a settings popup of one command (none for command 0).
class MenuModule : public CQzDataType {
 public:
  MenuModule(int soft, const char* label, int command) {
    m_nSoft = soft;
    SetLabel(label);
    if (command) m_menu = {platform::MenuItem::command(command, "设置项")};
  }
  const platform::Menu* GetContextMenu() override { return m_menu.empty() ? nullptr : &m_menu; }
  platform::Menu m_menu;
};

// The shell logged in as 101 on a year file, with two modules.
struct Session {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  MenuModule first{2, "第一模块", 45001};
  MenuModule plain{3, "无菜单模块", 0};
  std::string file;
  std::unique_ptr<CQzlvApp> app;

  Session() {
    QzRegisterFormResources();
    QzRegisterShellResources();
    file = home.home() + "/Ravonel数据/单位/2026.lvd";
    fs::create_directories(fs::path(file).parent_path());
    qzshell_test::MakeYearFile(file, 2026);
    app = std::make_unique<CQzlvApp>();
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
      a->m_arDataType.push_back(&first);
      a->m_arDataType.push_back(&plain);
    });
    EXPECT_TRUE(app->InitInstance({"qzlv"}));
  }
  ~Session() {
    if (app->GetMainFrame()) app->GetMainFrame()->close();
    app->ExitInstance();
    QzSetApp(nullptr);
  }
  CQzMainFrm* Frame() const { return dynamic_cast<CQzMainFrm*>(app->GetMainFrame()); }
};

// A chosen background file that is no bitmap is refused with the picture's
// message, and the picture shown until then stays, also for the next start.
TEST(MainFrameSession, ABackgroundThatIsNoPictureKeepsTheOldOne) {
  Session s;
  CQzMainFrm* frame = s.Frame();
  ASSERT_NE(frame, nullptr);
  const std::string target = CQzMainFrm::GetPictureFileName();
  ASSERT_FALSE(target.empty());
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(QColor(10, 120, 200));
  const std::string good = s.home.home() + "/好.bmp";
  ASSERT_TRUE(tile.save(QString::fromStdString(good), "BMP"));
  ASSERT_TRUE(frame->ApplyBackground(good));
  std::ifstream in(target, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  in.close();
  ASSERT_FALSE(before.empty());

  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"文字.bmp", "这不是位图"}, Case{"空.bmp", ""},
                        Case{"截断.bmp", before.substr(0, 20)}}) {
    SCOPED_TRACE(c.name);
    const std::string bad = s.home.home() + "/" + c.name;
    std::ofstream(bad, std::ios::binary) << c.bytes;
    s.messages.shown.clear();
    EXPECT_FALSE(frame->ApplyBackground(bad));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_NE(s.messages.shown[0].text, "拷贝文件失败！");
    std::ifstream again(target, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), {}) == before);
    EXPECT_FALSE(fs::exists(target + ".new"));
    ASSERT_NE(frame->Client().m_pDib, nullptr);
    EXPECT_FALSE(frame->Client().m_pDib->IsEmpty());
  }
}

// The menus in the bar, shown or left behind by an earlier making of the bar.
int BarMenus(CQzMainFrm* frame) {
  return static_cast<int>(
      frame->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size());
}

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// Choosing the module that is already chosen, and a document window coming
// forward again, change nothing in the bar and leave no menus behind; a
// change of module still shows the new module's settings.
TEST(MainFrameSession, TheMenuBarIsMadeAgainOnlyWhenItChanges) {
  Session s;
  CQzMainFrm* frame = s.Frame();
  ASSERT_NE(frame, nullptr);
  frame->SelectTemplateTab(0);
  Settle();
  const int menus = BarMenus(frame);
  for (int i = 0; i < 20; ++i) frame->SelectTemplateTab(0);
  for (int i = 0; i < 20; ++i) frame->UpdateSettingsMenu();
  Settle();
  EXPECT_EQ(BarMenus(frame), menus);
  ASSERT_GE(frame->ownMenu().size(), 2u);
  EXPECT_EQ(frame->ownMenu()[1].text, CQzMainFrm::kSettingsMenuText);
  EXPECT_EQ(frame->menuBar()->actions().size(), 5);

  // Another module: the settings popup goes, and comes back with the first.
  frame->SelectTemplateTab(1);
  EXPECT_EQ(frame->menuBar()->actions().size(), 4);
  frame->SelectTemplateTab(0);
  EXPECT_EQ(frame->menuBar()->actions().size(), 5);
  EXPECT_EQ(frame->menuBar()->actions()[1]->text().toStdString(), CQzMainFrm::kSettingsMenuText);

  // A document window without a menu of its own: the bar drops the popup.
  auto* child = new platform::ChildFrame;
  QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(child);
  sub->show();
  frame->mdiArea()->setActiveSubWindow(sub);
  Settle();
  EXPECT_EQ(frame->menuBar()->actions().size(), 4);
  const int withWindow = BarMenus(frame);
  for (int i = 0; i < 20; ++i) frame->UpdateSettingsMenu();
  Settle();
  EXPECT_EQ(BarMenus(frame), withWindow);
  sub->close();
  delete sub;
  Settle();
  EXPECT_EQ(frame->menuBar()->actions().size(), 5);
}

}  // namespace main_frm_session
