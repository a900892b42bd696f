#pragma once
// The running program for the year-tool tests: a temporary home with an
// account set, the program's application with its real main window and
// the year tools installed, logged in as operator 101 into a chosen year
// file; menu commands are triggered through the main window's menu bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/main_frame.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_year_tools.h"
#include "shell/tests/year_file.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_edit.h"

namespace qzshell_test {

// Replaces the text of the dialog's edit `id`, the new text typed through
// the input method, as Chinese text is.
inline void TypeThroughIme(CQzDlg* dlg, int id, const QString& text) {
  auto* edit = dlg->Item<CQzEdit>(id);
  edit->selectAll();
  edit->del();
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(edit, &commit);
}

using qzprog::WhenShown;

class RunningProgram {
 public:
  RunningProgram() {
    folder = home.home() + "/Ravonel数据/第一单位";
    std::filesystem::create_directories(folder);
    platform::setMessageService(&messages);
    QzSetApp(&app);
    QzRegisterFormResources();
    QzRegisterShellResources();
    QzInstallAppWindows(app);
    QzInstallYearTools(app);
    app.m_hooks.desktopServices = false;
    app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
    app.m_hooks.openData = [this](CQzApp&, CQzLoginRequest& req) {
      req.path = loginPath;
      req.opno = loginOperator;
      return !loginPath.empty();
    };
  }
  ~RunningProgram() {
    if (started) {
      if (QWidget* frame = app.GetMainFrame()) frame->close();
      app.ExitInstance();
    }
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }

  std::string YearPath(int year) const { return folder + "/" + std::to_string(year) + ".lvd"; }
  // Made with the program's own application object: a second one would
  // take over the framework's application while it lives.
  void MakeYear(int year) {
    platform::db::Database db;
    if (!CreateDaoDatabase(&db, YearPath(year))) throw std::runtime_error("cannot create year file");
    app.CreateTables(&db);
    app.InsertDefaultRows(&db, year);
    db.close();
  }

  // Starts the program logged in to the year's file; false when start-up failed.
  bool Start(int year, const std::string& opno = "101") {
    loginPath = YearPath(year);
    loginOperator = opno;
    started = app.InitInstance({"qzlv"});
    return started && app.GetMainFrame() != nullptr;
  }

  // The action of a command in the main window's menu bar, its state
  // brought up to date as when the menu opens; null when the menu lacks it.
  QAction* MenuAction(int id) {
    platform::MainFrame* frame = app.GetMainFrame();
    if (!frame) return nullptr;
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
      platform::updateActions(actions);
      for (QAction* a : actions) {
        if (a->menu()) {
          if (QAction* inner = find(a->menu()->actions())) return inner;
        } else if (a->data().toInt() == id) {
          return a;
        }
      }
      return nullptr;
    };
    return find(frame->menuBar()->actions());
  }
  // Triggers the command from the menu bar; false when it is missing or disabled.
  bool Trigger(int id) {
    QAction* action = MenuAction(id);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }
  std::string LastMessage() const { return messages.shown.empty() ? std::string() : messages.shown.back().text; }

  TempHome home;
  platform::RecordingMessageService messages;
  CQzlvApp app;
  std::string folder;
  std::string loginPath;
  std::string loginOperator = "101";
  bool started = false;
};

}  // namespace qzshell_test
