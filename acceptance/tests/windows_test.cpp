// Scenario: the document windows. Two account books are open: each window
// is titled with its account, the "窗口" menu lists both and brings either
// to the front, "层叠" overlaps them at a size that shows their tables and
// "平铺" puts them side by side; once both are closed the caption names the
// year file only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "books/zw_sanl_view.h"

namespace {

using namespace acceptance;

// The menu of the main window's bar whose title begins with `title`.
QMenu* BarMenu(QMainWindow* frame, const std::string& title) {
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu() && a->text().startsWith(QString::fromStdString(title))) return a->menu();
  return nullptr;
}

// The window entries of the "窗口" menu as it opens: their texts, the
// checked one marked with "*".
std::vector<std::string> WindowEntries(QMenu* menu) {
  emit menu->aboutToShow();
  std::vector<std::string> out;
  for (QAction* a : menu->actions())
    if (a->property("qzWindowList").toBool() && !a->isSeparator())
      out.push_back(a->text().toStdString() + (a->isChecked() ? "*" : ""));
  return out;
}

QAction* WindowEntry(QMenu* menu, int index) {
  emit menu->aboutToShow();
  int i = 0;
  for (QAction* a : menu->actions())
    if (a->property("qzWindowList").toBool() && !a->isSeparator() && i++ == index) return a;
  return nullptr;
}

TEST(Acceptance, DocumentWindowsTitledListedAndArranged) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/窗口单位";
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  CQzMainFrm* frame = Frame(p);
  frame->resize(1100, 720);
  frame->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}));
  {
    CQzlvView2* view = OpenByDate(p, "1", "5");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols,
             {{"提取现金", "1", "0001", "500", ""}, {"提取现金", "2", "0001", "", "500"},
              {"存入现金", "2", "1002", "300", ""}, {"存入现金", "1", "1002", "", "300"}});
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }
  const QString caption = frame->windowTitle();
  ASSERT_FALSE(caption.contains(QStringLiteral("会计账簿")));
  EXPECT_TRUE(caption.endsWith(QStringLiteral("2026.lvd)"))) << caption.toStdString();
  // A book opened maximized and closed leaves the caption as it was.
  ASSERT_NE(OpenBook<CZwSanLView>(p, "1", "1", "1"), nullptr);
  EXPECT_NE(frame->windowTitle(), caption);
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(frame->windowTitle().toStdString(), caption.toStdString());

  // ---- two books, each titled with its account ----
  auto* cash = OpenBook<CZwSanLView>(p, "1", "1", "1");
  ASSERT_NE(cash, nullptr);
  auto* bank = OpenBook<CZwSanLView>(p, "2", "1", "1");
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(cash->GetDocument()->title(), "会计账簿：1 现金");
  EXPECT_EQ(bank->GetDocument()->title(), "会计账簿：2 银行存款");
  EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("会计账簿：2 银行存款")))
      << frame->windowTitle().toStdString();

  // ---- the window menu lists them; choosing one brings it forward ----
  QMenu* windows = BarMenu(frame, "窗口");
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(WindowEntries(windows),
            (std::vector<std::string>{"&1 会计账簿：1 现金", "&2 会计账簿：2 银行存款*"}));
  QAction* first = WindowEntry(windows, 0);
  ASSERT_NE(first, nullptr);
  first->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ActiveView<CZwSanLView>(p), cash);
  EXPECT_EQ(WindowEntries(windows),
            (std::vector<std::string>{"&1 会计账簿：1 现金*", "&2 会计账簿：2 银行存款"}));

  // ---- cascaded: overlapping, each large enough for its table ----
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::WindowCascade));
  QApplication::processEvents();
  const QRect area = frame->mdiArea()->viewport()->rect();
  const QList<QMdiSubWindow*> subs = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 2);
  for (QMdiSubWindow* w : subs) {
    EXPECT_FALSE(w->isMaximized());
    EXPECT_GE(w->width(), area.width() * 2 / 3);
    EXPECT_GE(w->height(), area.height() * 2 / 3);
    EXPECT_TRUE(area.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
  }
  // The active window (the cash book) comes in front, below the other's
  // title bar; the tables show from their top left.
  EXPECT_GT(subs[0]->geometry().top(), subs[1]->geometry().top());
  EXPECT_GT(subs[0]->geometry().left(), subs[1]->geometry().left());
  EXPECT_EQ(frame->mdiArea()->activeSubWindow(), subs[0]);
  for (CZwSanLView* v : {cash, bank}) {
    EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(v->verticalScrollBar()->value(), 0);
  }
  frame->grab().save("/tmp/acceptance_windows_cascaded.png");

  // ---- tiled: side by side ----
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::WindowTileHorz));
  QApplication::processEvents();
  EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
  for (CZwSanLView* v : {cash, bank}) {
    EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(v->verticalScrollBar()->value(), 0);
  }
  frame->grab().save("/tmp/acceptance_windows_tiled.png");

  // ---- both closed: the caption names the year file only ----
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
  EXPECT_EQ(frame->windowTitle().toStdString(), caption.toStdString());
  EXPECT_EQ(BarMenu(frame, "窗口"), nullptr);
  frame->grab().save("/tmp/acceptance_windows_closed.png");
}

}  // namespace
