// Every enabled command of the main window's menus and tool bars taken in
// turn, in the states a user meets (no document window, the bars hidden,
// each kind of window active, a modified document, the report tab, the
// administrator, the log browser), with every dialog it shows cancelled:
// the program stays up, keeps its windows and the active one, and every
// message it shows says something.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <set>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_report.h"
#include "books/zw_sanl_view.h"
#include "forms/qz_template_list.h"
#include "platform/framework/child_frame.h"
#include "shell/qz_log_doc.h"
#include "shell/qz_main_frm.h"
#include "ui/qz_calc_dlg.h"

namespace command_walk {

using namespace acceptance;

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// Cancels every dialog and popup that shows while it lives, and keeps
// their class names.
class Canceller {
 public:
  Canceller() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      shown.push_back(modal->metaObject()->className());
      if (auto* dlg = qobject_cast<QDialog*>(modal))
        dlg->reject();
      else
        modal->close();
    });
    m_timer.start();
  }
  std::vector<std::string> shown;

 private:
  QTimer m_timer;
};

void Collect(const QList<QAction*>& actions, std::vector<int>* ids) {
  for (QAction* a : actions) {
    if (a->menu()) {
      emit a->menu()->aboutToShow();
      Collect(a->menu()->actions(), ids);
      continue;
    }
    const int id = a->data().toInt();
    if (id > 0 && !a->property("qzWindowList").toBool()) ids->push_back(id);
  }
}

QAction* Find(const QList<QAction*>& actions, int id) {
  for (QAction* a : actions) {
    if (QMenu* m = a->menu()) {
      emit m->aboutToShow();
      if (QAction* f = Find(m->actions(), id)) return f;
      continue;
    }
    if (a->data().toInt() == id && !a->property("qzWindowList").toBool()) return a;
  }
  return nullptr;
}

// Takes each enabled command of the menus and tool bars once, `skip` left
// alone, each with its dialogs cancelled. A command keeps the document
// windows open and the active one active (the window commands excepted),
// and a message it shows says something. Returns the number of commands
// taken.
int Walk(QzProgram& p, const std::string& state, const std::set<int>& skip,
         platform::RecordingMessageService& messages) {
  Settle();
  CQzMainFrm* frame = Frame(p);
  std::vector<int> ids;
  Collect(frame->menuBar()->actions(), &ids);
  for (QToolBar* bar : frame->findChildren<QToolBar*>()) Collect(bar->actions(), &ids);
  const std::set<int> windowCommands = {
      platform::cmd::WindowNew, platform::cmd::WindowCascade, platform::cmd::WindowTileHorz,
      platform::cmd::WindowTileVert, platform::cmd::WindowArrange};
  std::set<int> done;
  int taken = 0;
  for (int id : ids) {
    if (skip.count(id) || !done.insert(id).second) continue;
    frame = Frame(p);
    if (!frame) {
      ADD_FAILURE() << state << ": the main window is gone";
      break;
    }
    QAction* a = Find(frame->menuBar()->actions(), id);
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
      if (!a && bar->isVisibleTo(frame)) a = Find(bar->actions(), id);
    if (!a) continue;  // the bar changed with an earlier command
    platform::updateActions({a});
    if (!a->isEnabled()) continue;
    const std::string what = state + ": " + std::to_string(id) + " " + a->text().toStdString();
    const size_t before = messages.shown.size();
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList();
    QPointer<QMdiSubWindow> active = frame->mdiArea()->activeSubWindow();
    {
      Canceller cancel;
      a->trigger();
      Settle();
    }
    ++taken;
    if (Frame(p) != frame) {
      ADD_FAILURE() << what << " took the main window away";
      break;
    }
    for (QMdiSubWindow* w : windows)
      EXPECT_TRUE(frame->mdiArea()->subWindowList().contains(w)) << what << " closed a window";
    // Without a document window New and Open open one.
    if (active && !windowCommands.count(id)) {
      EXPECT_EQ(frame->mdiArea()->activeSubWindow(), active.data())
          << what << " changed the active window";
    }
    for (size_t i = before; i < messages.shown.size(); ++i)
      EXPECT_FALSE(messages.shown[i].text.empty()) << what << " showed an empty message";
  }
  return taken;
}

TEST(CommandWalk, EveryCommandInEveryState) {
  Session s;
  QzProgram p(QzProgram::kWithoutDesktop);
  std::vector<int> exits;
  p.app.m_hooks.exit = [&](int code) { exits.push_back(code); };
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/走查单位", 1));
  CQzMainFrm* frame = Frame(p);
  frame->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}));
  const std::set<int> skip = {platform::cmd::AppExit};
  const std::set<int> inWindow = {platform::cmd::AppExit, platform::cmd::FileNew,
                                  platform::cmd::FileOpen, platform::cmd::FileClose};
  const auto closeAll = [&] {
    while (!Frame(p)->mdiArea()->subWindowList().isEmpty() &&
           TakeMenuCommand(p, platform::cmd::FileClose))
      Settle();
  };
  EXPECT_GT(Walk(p, "no window", skip, s.messages), 15);
  // The first walk toggled the tool bar, the status bar and the module box.
  EXPECT_GT(Walk(p, "bars hidden", skip, s.messages), 15);
  ASSERT_NE(OpenByDate(p, "1", "5"), nullptr);
  EXPECT_GT(Walk(p, "entry by date", inWindow, s.messages), 30);
  closeAll();
  {
    CQzlvView2* view = OpenByDate(p, "1", "6");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols, {{"提取现金", "1", "0001", "500", ""}});
    EXPECT_GT(Walk(p, "modified entry", inWindow, s.messages), 30);
    s.messages.queueAnswer(platform::MsgAnswer::No);
    closeAll();
  }
  ASSERT_NE(OpenByAccount(p, "1", "1"), nullptr);
  EXPECT_GT(Walk(p, "entry by account", inWindow, s.messages), 30);
  closeAll();
  ASSERT_NE(OpenBook<CZwSanLView>(p, "1", "1", "1"), nullptr);
  EXPECT_GT(Walk(p, "account book", inWindow, s.messages), 20);
  closeAll();
  CQzrnTree* tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  EXPECT_GT(Walk(p, "report tab", skip, s.messages), 5);
  tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(DesignFundReport(p, tree), nullptr);
  EXPECT_GT(Walk(p, "report designer", inWindow, s.messages), 40);
  s.messages.queueAnswer(platform::MsgAnswer::No);
  closeAll();
  OpenLedgerTab(p);
  EXPECT_TRUE(exits.empty());
}

TEST(CommandWalk, Administrator) {
  Session s;
  QzProgram p(QzProgram::kWithoutDesktop);
  std::vector<int> exits;
  p.app.m_hooks.exit = [&](int code) { exits.push_back(code); };
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/走查单位", 0));
  Frame(p)->show();
  const std::set<int> skip = {platform::cmd::AppExit};
  const std::set<int> inWindow = {platform::cmd::AppExit, platform::cmd::FileNew,
                                  platform::cmd::FileOpen, platform::cmd::FileClose};
  EXPECT_GT(Walk(p, "administrator", skip, s.messages), 20);
  WhenShown<CQzLogQueryDlg>([](CQzLogQueryDlg* dlg) {
    dlg->Tasks()->SetItemSelected(0, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kViewLog));
  Settle();
  ASSERT_EQ(Frame(p)->mdiArea()->subWindowList().size(), 1);
  EXPECT_GT(Walk(p, "log browser", inWindow, s.messages), 20);
  ASSERT_NE(OpenReportTab(p), nullptr);
  EXPECT_GT(Walk(p, "log browser, report tab", inWindow, s.messages), 20);
  EXPECT_TRUE(exits.empty());
}

}  // namespace command_walk

namespace box_keys {

using namespace acceptance;

std::vector<std::vector<std::string>> Rows(CQzlvView2* view) { return view->Doc()->m_arRows; }

// An entry window is active and the user has brought the module box back
// (Alt+2) and works in its list: the keys he presses there are the list's,
// and the entry window behind is left as it was. The main window's own keys
// still work from the box.
TEST(ModuleBoxKeys, KeysPressedInTheBoxLeaveTheActiveEntryWindowAlone) {
  Session s;
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/键位单位", 1));
  CQzMainFrm* frame = Frame(p);
  frame->show();
  testsupport::MakeActiveWindow(frame);
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}));
  QPointer<CQzlvView2> view = OpenByDate(p, "1", "5");
  ASSERT_NE(view, nullptr);
  TypeRows(view, view->Doc(), kDateCols,
           {{"提取现金", "1", "0001", "500", ""}, {"提取现金", "2", "0001", "", "500"}});
  ClickCell(view, 0, 1);
  const auto typed = Rows(view);
  ASSERT_EQ(typed.size(), 2u);
  ASSERT_FALSE(frame->IsTemplateBoxVisible());
  ASSERT_TRUE(TakeMenuCommand(p, qz_cmd::kTemplateBox));
  ASSERT_TRUE(frame->IsTemplateBoxVisible());
  frame->SelectTemplateTab(0);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  QWidget* keys = list->focusProxy() ? list->focusProxy() : list;

  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } presses[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier},
      {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
      {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
  };
  for (const auto& press : presses) {
    testsupport::MakeActiveWindow(frame);
    keys->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(keys->hasFocus()) << press.what;
    command_walk::Canceller cancel;
    QTest::keyClick(keys, press.key, press.mods);
    command_walk::Settle();
    ASSERT_FALSE(view.isNull()) << press.what << " closed the entry window";
    EXPECT_EQ(Rows(view).size(), typed.size()) << press.what;
    EXPECT_EQ(Rows(view), typed) << press.what;
    EXPECT_EQ(frame->activeChildFrame(), view->parentFrame()) << press.what;
  }

  // The main window's own key F12 still reaches the calculator from the box.
  bool calculator = false;
  qzprog::WhenShownClosing<CQzCalcDlg>([&](CQzCalcDlg* dlg) {
    calculator = true;
    dlg->reject();
  });
  testsupport::MakeActiveWindow(frame);
  keys->setFocus();
  QTest::keyClick(keys, Qt::Key_F12);
  EXPECT_TRUE(calculator);
  s.messages.queueAnswer(platform::MsgAnswer::No);
}

}  // namespace box_keys
