// A long working day with the program: every command of the main window
// taken in turn, by the system operator and by the bookkeeper, on a year file
// with accounts and entries; then each dialog and document window opened and
// closed again and again. Nothing may warn on the way, and nothing may pile
// up: widgets, objects and open files are as many afterwards as before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_util.h"
#include "books/zw_sanl_view.h"
#include "forms/qz_template_list.h"
#include "shell/qz_main_frm.h"

namespace long_session {

using namespace acceptance;

// The Qt warnings given while it lives, but the offscreen platform's notes
// on what it cannot do.
class QtWarnings {
 public:
  QtWarnings() {
    s_current = this;
    m_previous = qInstallMessageHandler(&QtWarnings::Handle);
  }
  ~QtWarnings() {
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
  }
  std::vector<std::string> texts;

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (s_current && type != QtDebugMsg && type != QtInfoMsg &&
        !text.startsWith(QStringLiteral("This plugin does not support")))
      s_current->texts.push_back(text.toStdString());
    if (s_current && s_current->m_previous) s_current->m_previous(type, context, text);
  }
  static inline QtWarnings* s_current = nullptr;
  QtMessageHandler m_previous = nullptr;
};

// Cancels every modal dialog and closes every popup menu that shows while
// it lives, as a user who looks and goes back would; `shown` names them.
class Canceller {
 public:
  Canceller() : m_alive(std::make_shared<bool>(true)) { Look(); }
  ~Canceller() { *m_alive = false; }
  std::vector<std::string> shown;

 private:
  void Look() {
    std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(20, [this, alive] {
      if (alive.expired() || !*alive.lock()) return;
      if (QWidget* popup = QApplication::activePopupWidget()) {
        shown.push_back(popup->metaObject()->className());
        popup->close();
      } else if (QWidget* modal = QApplication::activeModalWidget()) {
        shown.push_back(modal->metaObject()->className());
        if (auto* dlg = dynamic_cast<CQzDlg*>(modal))
          dlg->EndDialog(IDCANCEL);
        else if (auto* d = qobject_cast<QDialog*>(modal))
          d->reject();
        else
          modal->close();
      }
      Look();
    });
  }
  std::shared_ptr<bool> m_alive;
};

// Lets closed windows go.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// The menu bar's commands, enabled or not, the exit left out.
std::vector<int> MenuCommands(QMainWindow* frame) {
  std::vector<int> ids;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu())
        walk(a->menu());
      else if (a->data().toInt() != platform::cmd::AppExit)
        ids.push_back(a->data().toInt());
    }
  };
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) walk(top->menu());
  return ids;
}

// What a long session could leave behind: widgets and objects (the menus
// the bar makes again are counted apart) and open files.
struct Leftovers {
  int widgets = 0;
  int objects = 0;
  int files = 0;
  bool operator==(const Leftovers&) const = default;
};

int ObjectsBelow(QObject* root) {
  int n = 1;
  for (QObject* child : root->children())
    if (!qobject_cast<QMenu*>(child)) n += ObjectsBelow(child);
  return n;
}

Leftovers Count() {
  Leftovers c;
  for (QWidget* w : QApplication::allWidgets())
    if (!qobject_cast<QMenu*>(w)) ++c.widgets;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!qobject_cast<QMenu*>(w)) c.objects += ObjectsBelow(w);
  c.objects += ObjectsBelow(qApp);
  c.files = static_cast<int>(QDir("/proc/self/fd")
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                 .size());
  return c;
}

std::string Describe(const Leftovers& c) {
  return std::to_string(c.widgets) + " widgets, " + std::to_string(c.objects) + " objects, " +
         std::to_string(c.files) + " files";
}

// The program logged in as the bookkeeper (102) on a year file with two
// accounts and a day of entries.
struct Day {
  Session s;
  QzProgram p{QzProgram::kWithoutDesktop};
  CQzMainFrm* frame = nullptr;

  bool Start() {
    if (!StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/整日单位", 1))
      return false;
    frame = Frame(p);
    frame->show();
    if (!SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}))
      return false;
    CQzlvView2* view = OpenByDate(p, "1", "5");
    if (!view) return false;
    TypeRows(view, view->Doc(), kDateCols,
             {{"提取现金", "1", "0001", "500", ""}, {"提取现金", "2", "0001", "", "500"}});
    if (!TakeMenuCommand(p, platform::cmd::FileSave)) return false;
    CloseAll();
    return frame->mdiArea()->subWindowList().isEmpty();
  }
  void LogInAs(int operatorRow) {
    WhenShown<CQzOpenDataDlg>([operatorRow](CQzOpenDataDlg* open) {
      open->Operators()->setCurrentIndex(operatorRow);
      Click(open, IDOK);
    });
    QTest::keyClick(frame, Qt::Key_1, Qt::AltModifier);
    Settle();
  }
  void CloseAll() {
    while (!frame->mdiArea()->subWindowList().isEmpty() &&
           TakeMenuCommand(p, platform::cmd::FileClose))
      Settle();
  }
};

TEST(LongSession, EveryCommandOfTheMainWindowRunsWithoutWarnings) {
  Day day;
  ASSERT_TRUE(day.Start());
  QtWarnings warnings;
  for (const auto& [row, opno] : {std::pair{1, "102"}, std::pair{0, "101"}}) {
    day.LogInAs(row);
    ASSERT_EQ(day.p.app.GetOperatorNo(), opno);
    Canceller canceller;
    int taken = 0;
    for (int id : MenuCommands(day.frame)) {
      // The re-login ends with its dialog cancelled: the operator stays.
      QPointer<QAction> action = MenuAction(day.frame, id);
      if (!action || !action->isEnabled()) continue;
      action->trigger();
      Settle();
      ++taken;
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << id;
      EXPECT_EQ(day.p.app.GetOperatorNo(), opno) << id;
      ASSERT_NE(day.p.app.GetYearDatabase(), nullptr) << id;
      EXPECT_TRUE(day.p.app.GetYearDatabase()->isOpen()) << id;
    }
    EXPECT_GE(taken, 15) << opno;
    EXPECT_GE(canceller.shown.size(), 10u) << opno;
    day.CloseAll();
  }
  for (const std::string& w : warnings.texts) ADD_FAILURE() << w;
}

TEST(LongSession, DialogsAndWindowsOpenedAgainAndAgainLeaveNothingBehind) {
  Day day;
  ASSERT_TRUE(day.Start());
  CQzMainFrm* frame = day.frame;
  QtWarnings warnings;

  // The dialogs of the main menu, each opened and cancelled eight times.
  for (int row : {1, 0}) {
    day.LogInAs(row);
    Canceller canceller;
    for (int id : MenuCommands(frame)) {
      // Commands that only switch a bar, or that run without a dialog.
      if (id == qz_cmd::kRelogin || id == qz_cmd::kToolBar || id == qz_cmd::kStatusBar ||
          id == qz_cmd::kTemplateBox || id == qz_cmd::kCompactYearFile ||
          id == qz_cmd::kCompactLogFile)
        continue;
      QAction* first = MenuAction(frame, id);
      if (!first || !first->isEnabled()) continue;
      first->trigger();  // what a first opening loads once is not counted
      Settle();
      const Leftovers before = Count();
      for (int i = 0; i < 8; ++i) {
        QAction* again = MenuAction(frame, id);
        ASSERT_TRUE(again && again->isEnabled()) << id;
        again->trigger();
        Settle();
      }
      EXPECT_EQ(Describe(Count()), Describe(before)) << "command " << id;
    }
  }

  // Document windows of the ledger, each opened and closed five times.
  day.LogInAs(1);
  std::vector<std::pair<std::string, std::function<void()>>> windows = {
      {"会计账簿", [&] { OpenBook<CZwSanLView>(day.p, "1", "1", "1"); }},
      {"按日期录入", [&] { OpenByDate(day.p, "1", "5"); }},
      {"按户录入", [&] { OpenByAccount(day.p, "1", "1"); }},
  };
  for (const auto& [name, open] : windows) {
    open();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << name;
    day.CloseAll();
    const Leftovers before = Count();
    for (int i = 0; i < 5; ++i) {
      open();
      ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << name;
      day.CloseAll();
    }
    EXPECT_EQ(Describe(Count()), Describe(before)) << name;
  }
  for (const std::string& w : warnings.texts) ADD_FAILURE() << w;
}

}  // namespace long_session
