// What the login remembers between runs of the program: the year file, the
// operator and the data root of the last login, as the next start offers them.

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_registry.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_environment.h"
#include "shell/qz_lv_app.h"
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

}  // namespace
