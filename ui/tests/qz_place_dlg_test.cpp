// Placed dialogs in a real parameter file, the wait window and the progress bar.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/qz_wnd_rects.h"
#include "platform/db/database.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/services/window_relations.h"
#include "ui/qz_place_dlg.h"
#include "ui/tests/ui_test_support.h"

namespace {

// Opens small dialogs under id 822, closes them in different ways and checks where the next one
// appears. A dialog writes its rectangle to the store in the application fake when it closes, and
// the next dialog with that id reads it when shown. The fixture's restart() passes the store
// through a parameter file in between, so a place has to survive the file and not just memory. The
// progress and wait window tests run without the fixture and look at the windows, the cursor and
// painted pixels directly.
class PlacedDlg : public CQzPlaceDlg {
 public:
  // The tests fill and search the store under 822 by hand, so a dialog built with another id would
  // not see those entries.
  explicit PlacedDlg(int id = 822) : CQzPlaceDlg(id) {
    SetDialogSize(120, 60);
    AddButton(IDOK, QStringLiteral("&S.确认"), 10, 40, 40, 14);
    AddButton(IDCANCEL, QStringLiteral("&X.取消"), 60, 40, 40, 14);
  }
  // Decides whether OK may close the dialog. A test clears the flag below to have OK refused.
  bool CheckData() override { return accept; }
  bool accept = true;
};

class PlaceTest : public ::testing::Test {
 protected:
  // The scopes receive addresses of members, which works because those members are declared, and
  // so constructed, before the scopes. Destruction runs in reverse, so the scopes end while the
  // objects they point to still exist.
  PlaceTest() : geometryScope(&geometry), relationsScope(&relations), appScope(&app) {
    param.create(dir.file("qzlv.PST"));
    param.execute(qz_syscs::kCreateTable);
    param.execute(qz_syscs::kCreateIndex);
  }
  // QWidget::move() places the frame, not the client area, so the frame's corner is what compares
  // with a moved or stored position.
  QPoint frameTopLeft(QWidget& w) { return w.frameGeometry().topLeft(); }
  // Saves the store to the parameter file and loads it into a fresh one, as
  // the next run of the program does.
  void restart() {
    app.wndRects.Save(&param);
    // Emptying the store first means that whatever is found afterwards came from the file.
    app.wndRects = CQzWndRects();
    app.wndRects.Load(&param);
  }
  // QRect::right() and bottom() are the last pixels inside, one less than left + width or top +
  // height. This is why the tests add 1 wherever they need the outer edge.
  QRect work() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // Declared before the database, so the directory is removed only after the database object in it
  // is gone.
  qztest::TempDir dir{"qz-place"};
  platform::QtWindowGeometry geometry;
  platform::FakeWindowRelations relations;
  FakeQzApp app;
  platform::db::Database param;
  platform::ScopedWindowGeometry geometryScope;
  platform::ScopedWindowRelations relationsScope;
  ScopedQzApp appScope;
};

TEST_F(PlaceTest, ReopensWhereItWasClosedWithOk) {
  {
    PlacedDlg dlg;
    dlg.show();
    dlg.move(100, 120);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  restart();
  PlacedDlg again;
  // Taken before show(), so the later comparison would notice if showing the dialog applied a
  // stored size.
  const QSize size = again.size();
  again.show();
  EXPECT_EQ(frameTopLeft(again), QPoint(100, 120));
  EXPECT_EQ(again.size(), size);  // the template size, not a stored one
}

TEST_F(PlaceTest, ARefusedCheckStoresNothingAndCancelFollowsTheFlag) {
  {
    PlacedDlg dlg;
    dlg.show();
    dlg.move(50, 60);
    dlg.OnCommand(IDCANCEL);  // stored by default
  }
  {
    PlacedDlg dlg;
    dlg.m_bSaveOnCancel = false;
    dlg.show();
    // No restart lies between the two dialogs: the cancelled place is already in the store in
    // memory.
    EXPECT_EQ(frameTopLeft(dlg), QPoint(50, 60));
    dlg.move(200, 210);
    dlg.OnCommand(IDCANCEL);
  }
  {
    PlacedDlg dlg;
    dlg.accept = false;
    dlg.show();
    dlg.move(300, 310);
    dlg.OnCommand(IDOK);
    // With the check refusing, OK leaves the dialog open, so it still has to be closed by the
    // reject() below.
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
  }
  restart();
  PlacedDlg last;
  last.show();
  EXPECT_EQ(frameTopLeft(last), QPoint(300, 310));  // the cancel after the refusal stored it
  platform::ScreenRect r;
  ASSERT_GE(app.wndRects.Find(822, r), 0);
}

TEST_F(PlaceTest, OffScreenPlacesAreCentred) {
  const QRect area = work();
  struct Case {
    const char* what;
    QPoint stored;
  } const cases[] = {
      {"far left", QPoint(-2000, 100)},
      {"top-left a little above the work area", QPoint(area.left() + 10, area.top() - 5)},
      {"beyond the bottom right", QPoint(area.right() + 50, area.bottom() + 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Never shown; it only supplies the template size for building the stored rectangle.
    PlacedDlg probe;
    const QSize size = probe.size();
    app.wndRects = CQzWndRects();
    // The two arrays run in parallel: the rectangle at an index belongs to the id at the same
    // index.
    app.wndRects.m_arId = {822};
    app.wndRects.m_arRect = {{c.stored.x(), c.stored.y(), c.stored.x() + size.width(),
                              c.stored.y() + size.height()}};
    PlacedDlg dlg;
    dlg.show();
    const QRect frame = dlg.frameGeometry();
    EXPECT_TRUE(CQzPlaceDlg::IsOnScreen(frame));
    // One pixel of tolerance, since halving an odd difference between screen and dialog has to
    // round.
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
  }
  // A place on the screen is kept.
  app.wndRects = CQzWndRects();
  app.wndRects.m_arId = {822};
  // The stored rectangle is 80 by 60 whatever the dialog's own size; only its corner is compared.
  app.wndRects.m_arRect = {{area.left() + 20, area.top() + 30, area.left() + 100, area.top() + 90}};
  PlacedDlg kept;
  kept.show();
  EXPECT_EQ(frameTopLeft(kept), QPoint(area.left() + 20, area.top() + 30));
}

// A place kept on a larger screen, or at a smaller scale, whose corner and
// centre still lie on this screen but whose buttons would not: the dialog
// opens wholly on the screen, moved no further than needed, and the stored
// place is kept for the larger screen until the user moves the dialog.
TEST_F(PlaceTest, APlaceFromALargerScreenOpensWhollyOnThisOne) {
  const QRect area = work();
  PlacedDlg probe;
  probe.show();  // the frame is known once shown
  const QSize size = probe.frameGeometry().size();
  probe.hide();
  // The stored corner leaves three fifths of the dialog visible, so its centre is still on the
  // screen. With an outer right edge at 1000 and a width of 500, the stored left is 1000 - 300 =
  // 700 and the centre is at 950. The expected left is 1000 - 500 = 500, the smallest shift that
  // shows the whole dialog.
  struct Case {
    const char* what;
    QPoint stored;
    QPoint expected;
  } const cases[] = {
      {"right edge beyond the screen",
       QPoint(area.right() + 1 - size.width() * 3 / 5, area.top() + 40),
       QPoint(area.right() + 1 - size.width(), area.top() + 40)},
      {"bottom edge beyond the screen",
       QPoint(area.left() + 30, area.bottom() + 1 - size.height() * 3 / 5),
       QPoint(area.left() + 30, area.bottom() + 1 - size.height())},
      {"bottom-right corner beyond the screen",
       QPoint(area.right() + 1 - size.width() * 3 / 5, area.bottom() + 1 - size.height() * 3 / 5),
       QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::ScreenRect stored{c.stored.x(), c.stored.y(), c.stored.x() + size.width(),
                                      c.stored.y() + size.height()};
    app.wndRects = CQzWndRects();
    app.wndRects.m_arId = {822};
    app.wndRects.m_arRect = {stored};
    restart();  // the place is read from the file, as after a start on the smaller screen
    {
      PlacedDlg dlg;
      dlg.show();
      EXPECT_TRUE(area.contains(dlg.frameGeometry()));
      EXPECT_EQ(frameTopLeft(dlg), c.expected);
      // OK without a move by the user. The dialog stands at the shifted place now, yet that place
      // must not replace the stored one.
      static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
      EXPECT_EQ(dlg.result(), IDOK);
    }
    restart();
    platform::ScreenRect kept;
    ASSERT_GE(app.wndRects.Find(822, kept), 0);
    // The whole rectangle is compared, so a changed size would fail as well as a changed corner.
    EXPECT_EQ(kept, stored);
    {
      // Moved by the user, the new place is stored.
      PlacedDlg dlg;
      dlg.show();
      dlg.move(area.left() + 10, area.top() + 20);
      dlg.OnCommand(IDCANCEL);
    }
    restart();
    ASSERT_GE(app.wndRects.Find(822, kept), 0);
    EXPECT_EQ(QPoint(kept.left, kept.top), QPoint(area.left() + 10, area.top() + 20));
  }
}

// A dialog larger than the screen (large fonts on a small screen) whose
// stored place is off the screen opens with its caption and top-left corner
// on the screen, not centred up and left beyond it.
TEST_F(PlaceTest, ADialogLargerThanTheScreenKeepsItsCaptionOnIt) {
  const QRect area = work();
  class LargeDlg : public PlacedDlg {
   public:
    // Runs after the base constructor has set the template size and replaces it. Centring this
    // size would put the corner 100 pixels left of the work area and 75 above it.
    explicit LargeDlg(const QRect& area) { setFixedSize(area.width() + 200, area.height() + 150); }
  };
  app.wndRects.m_arId = {822};
  app.wndRects.m_arRect = {{-3000, 100, -3000 + area.width() + 200, 100 + area.height() + 150}};
  LargeDlg dlg(area);
  dlg.show();
  EXPECT_EQ(frameTopLeft(dlg), area.topLeft());
}

TEST_F(PlaceTest, WithoutAStoredPlaceThePlacementModeDecides) {
  QWidget main;
  main.setGeometry(60, 40, 500, 400);
  main.show();
  // The fake now names this window as the main window. The store is empty, so the placement mode
  // has to supply the position.
  relations.main = &main;
  PlacedDlg dlg;
  dlg.m_nPlacement = CQzWndRects::kPlaceBottomRight;
  dlg.show();
  const QRect m = main.frameGeometry();
  const QRect d = dlg.frameGeometry();
  const platform::FrameMetrics metrics = geometry.frameMetrics();
  // Both sides are outer edges, so the gap between them is exactly one dialog frame width.
  EXPECT_EQ(d.right() + 1, m.right() + 1 - metrics.dialogFrameX);
  EXPECT_EQ(d.bottom() + 1, m.bottom() + 1 - metrics.dialogFrameY);
  // The fake belongs to the fixture and outlives the local window, so the pointer is cleared
  // before it would dangle.
  relations.main = nullptr;
}

TEST(ProgressTest, PercentagesShownByEachStep) {
  struct Case {
    // Percentages are cut, not rounded: 2 of 3 gives 66. A range of 0 or less counts as 1, so the
    // first step already shows 100％.
    int range;
    std::vector<std::string> shown;
  } const cases[] = {
      {4, {"25％", "50％", "75％", "100％", "100％"}},
      {3, {"33％", "66％", "100％", "100％"}},
      {0, {"100％", "100％"}},
      {-5, {"100％"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    CQzProgressDlg progress;
    ASSERT_TRUE(progress.Create(c.range));
    EXPECT_GE(progress.m_nRange, 1);
    progress.Show();
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_TRUE(progress.Window()->isVisible());
    std::vector<std::string> shown;
    // The lists for ranges 4, 3 and 0 hold one step more than the range needs, which checks that
    // the text stays at 100％.
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      progress.StepIt();
      shown.push_back(progress.ShownText());
    }
    EXPECT_EQ(shown, c.shown);
    progress.Hide();
    EXPECT_FALSE(progress.Window()->isVisible());
  }
}

TEST(ProgressTest, BarIsFilledUpToTheStepInDarkBlue) {
  CQzProgressDlg progress;
  ASSERT_TRUE(progress.Create(4));
  progress.Show();
  progress.StepIt();  // shows 1 of 4
  QImage image(104, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  progress.DrawBar(painter, QRect(2, 2, 100, 20));
  painter.end();
  // One of four steps fills 25 of the 100 pixels, from x = 2 to x = 26. The samples take a pixel
  // near the start, the last filled one and one a little past the end.
  EXPECT_EQ(image.pixelColor(5, 4), QColor(0, 0, 128));
  EXPECT_EQ(image.pixelColor(26, 4), QColor(0, 0, 128));
  EXPECT_NE(image.pixelColor(30, 4), QColor(0, 0, 128));
  uitest::saveShot(image, "progress_bar.png");
}

TEST(ProgressTest, IsPlacedOverTheBottomOfTheMainWindow) {
  QWidget main;
  main.setGeometry(100, 100, 600, 400);
  main.show();
  platform::FakeWindowRelations relations;
  relations.main = &main;
  // Declared after the fake and the main window, so it ends before either of them is destroyed.
  platform::ScopedWindowRelations scope(&relations);
  CQzProgressDlg progress;
  ASSERT_TRUE(progress.Create(10, &main));
  progress.Show();
  const QRect m = main.frameGeometry();
  const QRect d = progress.Window()->frameGeometry();
  EXPECT_EQ(d.left(), m.left() + (m.width() - d.width()) / 2);
  // Leaves one dialog height free below the window. With a height of 50 and the main window's
  // outer bottom at 500, the top is 400 and the dialog ends at 450.
  EXPECT_EQ(d.top(), m.bottom() + 1 - 2 * d.height());
  progress.StepIt();
  progress.StepIt();
  progress.StepIt();
  uitest::saveShot(progress.Window()->grab().toImage(), "progress801.png");
}

TEST(WaitTest, ShowsTheWaitCursorForItsWholeLife) {
  // Another override cursor may already be set when the test starts, so the end is compared with
  // this state and not with none.
  const int before = QGuiApplication::overrideCursor() ? 1 : 0;
  {
    CQzWaitDlg wait;
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(wait.Window()->isVisible());
    wait.Hide();
    EXPECT_FALSE(wait.Window()->isVisible());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);  // also while hidden
    wait.ShowAgain();
    EXPECT_TRUE(wait.Window()->isVisible());
    uitest::saveShot(wait.Window()->grab().toImage(), "wait802.png");
  }
  EXPECT_EQ(QGuiApplication::overrideCursor() ? 1 : 0, before);
}

}  // namespace
