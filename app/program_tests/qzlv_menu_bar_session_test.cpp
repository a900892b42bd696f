// The main window's menu bar over a session: document windows of several
// kinds opened and closed, and the modules of the template box chosen in
// turn, leave the bar with as many menus and actions as after the first
// round, and its commands still work.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "books/zw_sanl_view.h"
#include "shell/qz_main_frm.h"

namespace menu_bar_session {

using namespace acceptance;

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// The menus and actions the bar owns, shown or not.
std::string BarOwned(CQzMainFrm* frame) {
  QMenuBar* bar = frame->menuBar();
  return std::to_string(bar->findChildren<QMenu*>().size()) + " menus, " +
         std::to_string(bar->findChildren<QAction*>().size()) + " actions";
}

TEST(MenuBarSession, WindowsAndModulesChosenAgainAndAgainLeaveNoMenusBehind) {
  Session s;
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/菜单单位", 1));
  CQzMainFrm* frame = Frame(p);
  frame->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}));
  const auto closeAll = [&] {
    while (!frame->mdiArea()->subWindowList().isEmpty() &&
           TakeMenuCommand(p, platform::cmd::FileClose))
      Settle();
  };
  const std::vector<std::pair<std::string, std::function<bool()>>> windows = {
      {"会计账簿", [&] { return OpenBook<CZwSanLView>(p, "1", "1", "1") != nullptr; }},
      {"按日期录入", [&] { return OpenByDate(p, "1", "5") != nullptr; }},
      {"按户录入", [&] { return OpenByAccount(p, "1", "1") != nullptr; }},
  };
  std::string owned;
  for (int round = 0; round < 6; ++round) {
    for (const auto& [name, open] : windows) {
      ASSERT_TRUE(open()) << name;
      ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << name;
      closeAll();
    }
    // Two windows of different kinds brought forward in turn.
    ASSERT_TRUE(windows[0].second());
    ASSERT_TRUE(windows[1].second());
    const auto subs = frame->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    for (int i = 0; i < 6; ++i) {
      frame->mdiArea()->setActiveSubWindow(subs[i % 2]);
      Settle();
    }
    closeAll();
    for (int tab = 0; tab < frame->GetTemplateTabCount(); ++tab) {
      frame->SelectTemplateTab(tab);
      Settle();
    }
    frame->SelectTemplateTab(0);
    Settle();
    if (round == 0) owned = BarOwned(frame);
    EXPECT_EQ(BarOwned(frame), owned) << "round " << round;
  }
  // The commands of the bar still open and close a window.
  ASSERT_TRUE(windows[1].second());
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  Settle();
  EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

}  // namespace menu_bar_session
