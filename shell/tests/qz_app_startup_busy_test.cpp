// Start-up and login on a year file that another copy of the program holds
// for a moment: the remembered file is still offered in the login dialog,
// which says that it is busy, and a login whose file another copy began
// writing as it was opened is offered again instead of going on with a
// closed file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "platform/settings/settings_store.h"
#include "shell/qz_environment.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/year_file.h"
#include "testsupport/busy_wait_counter.h"

namespace startup_busy_test {

namespace fs = std::filesystem;

const std::string kBusyText = "数据库正被其他用户使用，请稍后再试。";

// The program with the login dialog replaced by a function of the test.
class TestApp : public CQzlvApp {
 public:
  TestApp() {
    m_hooks.desktopServices = false;
    m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
    m_hooks.frame = [](CQzApp&) { return std::make_unique<platform::MainFrame>(128); };
    m_hooks.openData = [this](CQzApp&, CQzLoginRequest& req) {
      ++logins;
      return login(req);
    };
    m_hooks.exit = [this](int code) { exitCodes.push_back(code); };
  }
  void RegisterDataTypes() override {}
  void BeginLogWork(const std::string&) override {}

  std::function<bool(CQzLoginRequest&)> login;
  int logins = 0;
  std::vector<int> exitCodes;
};

// Machine-wide settings that run `onProbeRead` when the data-file password
// setting is read while the application's year file is open: that is the
// moment the login brings the file up to the current password.
class WatchedSettings : public platform::MemorySettingsStore {
 public:
  WatchedSettings() : platform::MemorySettingsStore(true) {}
  std::optional<std::string> value(std::string_view key, std::string_view name) const override {
    if (onProbeRead && app && app->m_env.GetDatabase()->isOpen() &&
        key == DbPasswordSetting::kKey && name == DbPasswordSetting::kProbeName) {
      auto run = std::move(onProbeRead);
      onProbeRead = nullptr;
      run();
    }
    return platform::MemorySettingsStore::value(key, name);
  }
  mutable std::function<void()> onProbeRead;
  TestApp* app = nullptr;
};

class StartUpBusy : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.home() + "/Ravonel数据/单位甲";
    fs::create_directories(folder);
    yearFile = folder + "/2006.lvd";
    qzshell_test::MakeYearFile(yearFile, 2006);
  }
  void TearDown() override {
    if (app) app->ExitInstance();
  }
  bool Start() { return app->InitInstance(QStringList{"qzlv"}); }
  // Puts the year file on the former password and opens it in another copy.
  void OpenElsewhereOnTheFormerPassword(platform::db::Database& elsewhere) {
    {
      platform::db::Database d;
      d.open(yearFile, platform::db::Sharing::Exclusive, platform::db::Access::ReadWrite,
             GetCurrentDbPassword());
      d.setPassword(GetCurrentDbPassword(), DbPasswordSetting::Defaults().former);
    }
    elsewhere.open(yearFile, platform::db::Sharing::Shared, platform::db::Access::ReadWrite,
                   DbPasswordSetting::Defaults().former);
  }
  std::vector<std::string> Shown() const { return messages.texts(); }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  std::string folder, yearFile;
  // Outlives the application's connections, which it serves.
  testsupport::BusyWaitCounter counter;
  std::unique_ptr<TestApp> app = std::make_unique<TestApp>();
  ScopedQzApp scopedApp{app.get()};
};

TEST_F(StartUpBusy, ARememberedFileBusyAtStartIsOfferedAndSaidBusy) {
  // The last login was operator 102 on this file.
  CQzEnvironment env;
  ASSERT_TRUE(env.WriteSettings(yearFile, "102", "Qzlv", "S3.0", folder, 1, 0));
  // Another copy is in the middle of a commit.
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(yearFile));
  const auto stamp = fs::last_write_time(yearFile);

  CQzLoginRequest offered;
  std::string selected;
  int operators = -1, dialogWaits = -1;
  std::vector<std::string> said;
  app->login = [&](CQzLoginRequest& req) {
    offered = req;
    said = Shown();  // before the dialog
    const int before = counter.waits;
    CQzOpenDataDlg dlg(req.opno, req.path, req.root);
    dlg.show();
    dialogWaits = counter.waits - before;
    selected = dlg.GetSelectedFile();
    operators = dlg.Operators()->count();
    return false;  // cancelled
  };
  EXPECT_FALSE(Start());
  EXPECT_EQ(app->logins, 1);
  // The file and operator are offered; start-up said nothing itself, and
  // the dialog said once that the file is busy.
  EXPECT_EQ(fs::path(offered.path), fs::path(yearFile));
  EXPECT_EQ(offered.opno, "102");
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(fs::path(selected), fs::path(yearFile));
  EXPECT_EQ(operators, 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_EQ(dialogWaits, 1);
  other.Release();
  EXPECT_EQ(fs::last_write_time(yearFile), stamp);
}

TEST_F(StartUpBusy, ARememberedFileThatCannotBeOpenedIsNotOffered) {
  CQzEnvironment env;
  ASSERT_TRUE(env.WriteSettings(folder + "/2007.lvd", "102", "Qzlv", "S3.0", folder, 1, 0));
  CQzLoginRequest offered;
  offered.path = "unset";
  app->login = [&](CQzLoginRequest& req) {
    offered = req;
    return false;
  };
  EXPECT_FALSE(Start());
  EXPECT_TRUE(offered.path.empty());
  EXPECT_TRUE(offered.opno.empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(StartUpBusy, ALoginWhoseFileBecomesBusyAsItOpensIsOfferedAgain) {
  platform::db::Database elsewhere;
  OpenElsewhereOnTheFormerPassword(elsewhere);
  WatchedSettings machine;
  machine.app = app.get();
  platform::ScopedMachineSettings scopedMachine(&machine);

  std::vector<std::string> offered;
  app->login = [&](CQzLoginRequest& req) {
    offered.push_back(req.path + "|" + req.opno);
    if (app->logins == 1) {
      // The other copy begins a commit just as the login opened the file.
      machine.onProbeRead = [&] {
        sqlite3_exec(elsewhere.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
      };
    } else {
      EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
      EXPECT_FALSE(app->m_env.GetDatabase()->isOpen());
      sqlite3_exec(elsewhere.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      messages.shown.clear();
    }
    req.path = yearFile;
    req.opno = "102";
    return true;
  };
  ASSERT_TRUE(Start());
  // Offered again with the file and operator chosen first.
  ASSERT_EQ(app->logins, 2);
  EXPECT_EQ(offered[1], yearFile + "|102");
  // The second login goes on with the file open.
  EXPECT_TRUE(app->m_env.GetDatabase()->isOpen());
  EXPECT_EQ(app->m_env.GetOperatorNo(), "102");
  EXPECT_EQ(app->GetYearDatabase(), app->m_env.GetDatabase());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(app->exitCodes.empty());
  // The busy file was waited for once.
  EXPECT_EQ(counter.waits, 1);
}

TEST_F(StartUpBusy, AFileBusyAsTheChosenLoginOpensItIsOfferedAgain) {
  // Another copy begins a commit once the dialog closed with OK.
  testsupport::HeldFile other;
  app->login = [&](CQzLoginRequest& req) {
    if (app->logins == 1)
      EXPECT_TRUE(other.Hold(yearFile));
    else
      other.Release();
    req.path = yearFile;
    req.opno = "102";
    return true;
  };
  ASSERT_TRUE(Start());
  EXPECT_EQ(app->logins, 2);
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_TRUE(app->m_env.GetDatabase()->isOpen());
  EXPECT_EQ(app->m_env.GetOperatorNo(), "102");
}

TEST_F(StartUpBusy, AReloginCancelledAfterTheFileWasBusyGoesOnWithThePreviousOne) {
  platform::db::Database elsewhere;
  OpenElsewhereOnTheFormerPassword(elsewhere);
  WatchedSettings machine;
  machine.app = app.get();
  platform::ScopedMachineSettings scopedMachine(&machine);
  app->login = [&](CQzLoginRequest& req) {
    req.path = yearFile;
    req.opno = "102";
    return true;
  };
  ASSERT_TRUE(Start());
  ASSERT_EQ(app->m_env.GetOperatorNo(), "102");

  // The re-login chooses operator 101; the other copy begins a commit as
  // the file opens. The second dialog is cancelled once the commit is over.
  app->login = [&](CQzLoginRequest& req) {
    if (app->logins == 2) {
      machine.onProbeRead = [&] {
        sqlite3_exec(elsewhere.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
      };
      req.opno = "101";
      return true;
    }
    EXPECT_EQ(req.opno, "101");
    sqlite3_exec(elsewhere.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  ASSERT_TRUE(app->OpenYearFile(""));
  EXPECT_EQ(app->logins, 3);
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  // The session goes on with the file open, as the operator before.
  EXPECT_TRUE(app->m_env.GetDatabase()->isOpen());
  EXPECT_EQ(app->m_env.GetOperatorNo(), "102");
  EXPECT_TRUE(app->exitCodes.empty());
}

}  // namespace startup_busy_test
