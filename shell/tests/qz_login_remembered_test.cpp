// What the program remembers between runs: the year file, the operator and
// the data root of the last login, as the next start offers them, and the
// size of the module box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "forms/form_resources.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_registry.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_environment.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_template_box.h"
#include "shell/tests/year_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRememberedLoginKey = "Software\\VeZaruv\\Qzlv\\S3.0";

// The program's application whose login dialog records what it is offered
// and is then cancelled.
class RememberingApp : public CQzlvApp {
 public:
  RememberingApp() {
    m_hooks.desktopServices = false;
    m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
    m_hooks.frame = [](CQzApp&) { return std::make_unique<platform::MainFrame>(128); };
    m_hooks.openData = [this](CQzApp&, CQzLoginRequest& req) {
      offered = req;
      ++logins;
      return false;
    };
    m_hooks.exit = [](int) {};
  }
  void RegisterDataTypes() override {}
  void BeginLogWork(const std::string&) override {}
  CQzLoginRequest offered;
  int logins = 0;
};

// A stored data root that names no folder of this system (empty, blanks,
// relative to wherever the program was started, a line break) is not offered:
// the login shows the default data root. A root in Windows form is offered
// as the folder it stands for; a folder of this system stays.
TEST(RememberedLogin, AStoredDataRootThatNamesNoFolderGivesTheDefault) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages(&messages);
  const std::string folder = home.home() + "/Ravonel数据/单位甲";
  fs::create_directories(folder);
  qzshell_test::MakeYearFile(folder + "/2006.lvd", 2006);
  const std::string other = home.mkdir("其他 数据");
  const std::string defaultRoot = CQzEnvironment::DefaultDataRoot();
  const struct {
    std::string stored, offered;
  } cases[] = {
      {"", defaultRoot},
      {"   ", defaultRoot},
      {"Ravonel数据", defaultRoot},
      {"./其他 数据", defaultRoot},
      {"\n", defaultRoot},
      {"C:\\Ravonel数据\\", defaultRoot},
      {other, other},
  };
  for (const auto& c : cases) {
    CQzRegKey key;
    ASSERT_EQ(
        key.SetString(HKEY_CURRENT_USER, kRememberedLoginKey, "DataDir", folder + "/2006.lvd"), 1);
    ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, kRememberedLoginKey, "Opno", "101"), 1);
    ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, kRememberedLoginKey, "RootDir", c.stored), 1);
    ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, kRememberedLoginKey, "IsFileDialogOpenMode", "1"),
              1);
    ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, kRememberedLoginKey, "ListStyle", "0"), 1);
    RememberingApp app;
    ScopedQzApp scoped(&app);
    EXPECT_FALSE(app.InitInstance(QStringList{"qzlv"}));
    app.ExitInstance();
    ASSERT_EQ(app.logins, 1) << c.stored;
    EXPECT_EQ(app.offered.root, c.offered) << "[" << c.stored << "]";
    EXPECT_EQ(fs::path(app.offered.path), fs::path(folder + "/2006.lvd")) << c.stored;
    EXPECT_EQ(app.offered.opno, "101");
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The module box keeps the width (docked at a side) or the height (docked at
// the top or bottom) the user gave it: a docked box spans the whole other
// length of the window, which is no reason to forget its size.
TEST(RememberedLayout, TheModuleBoxKeepsItsSizeWhereItIsDocked) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages(&messages);
  QzRegisterFormResources();
  QzRegisterShellResources();
  const std::string file = home.home() + "/Ravonel数据/单位/2026.lvd";
  fs::create_directories(fs::path(file).parent_path());
  qzshell_test::MakeYearFile(file, 2026);
  const auto run = [&](const std::function<void(CQzMainFrm*, CQzTemplateBox*)>& work) {
    CQzlvApp app;
    ScopedQzApp scoped(&app);
    QzInstallAppWindows(app);
    app.m_hooks.desktopServices = false;
    app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
    app.m_hooks.openData = [&](CQzApp&, CQzLoginRequest& req) {
      req.path = file;
      req.opno = "101";
      return true;
    };
    ASSERT_TRUE(app.InitInstance(QStringList{"qzlv"}));
    auto* frame = dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    work(frame, frame->TemplateBox());
    frame->close();
    app.ExitInstance();
  };
  run([](CQzMainFrm* frame, CQzTemplateBox* box) {
    ASSERT_EQ(frame->dockWidgetArea(box), Qt::LeftDockWidgetArea);
    frame->resizeDocks({box}, {400}, Qt::Horizontal);
    QApplication::processEvents();
  });
  run([](CQzMainFrm* frame, CQzTemplateBox* box) {
    EXPECT_EQ(frame->dockWidgetArea(box), Qt::LeftDockWidgetArea);
    EXPECT_EQ(box->width(), 400);
    frame->addDockWidget(Qt::BottomDockWidgetArea, box);
    frame->resizeDocks({box}, {220}, Qt::Vertical);
    QApplication::processEvents();
  });
  run([](CQzMainFrm* frame, CQzTemplateBox* box) {
    EXPECT_EQ(frame->dockWidgetArea(box), Qt::BottomDockWidgetArea);
    EXPECT_EQ(box->height(), 220);
  });
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
