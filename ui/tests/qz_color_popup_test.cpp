/*
 * Tests a popup with sixteen colour swatches: its colour table, hit testing, placement on the
 * screen and modal result. The table, the swatch rectangles, HitTest() and m_nHot share one index
 * from 0 to 15, with -1 for none. The constructor takes the current colour, a position and a
 * height used to place the popup above that position when there is no room below.
 */
#include "ui/qz_color_popup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

using platform::makeRgb;

TEST(CQzColorPopup, ColoursAndNames) {
  const auto& c = CQzColorPopup::Colors();
  const auto& n = CQzColorPopup::ColorNames();
  EXPECT_EQ(c[4], makeRgb(128, 0, 0));
  EXPECT_STREQ(n[4], "深红");
  EXPECT_EQ(c[14], makeRgb(128, 0, 128));
  EXPECT_STREQ(n[14], "紫色");
  EXPECT_EQ(c[5], makeRgb(255, 0, 0));
  EXPECT_STREQ(n[5], "红色");
  EXPECT_STREQ(n[15], "粉红");
}

TEST(CQzColorPopup, StartsOnTheCurrentColour) {
  EXPECT_EQ(CQzColorPopup(makeRgb(255, 0, 0), 0, 0, 20).m_nHot, 5);
  // A colour missing from the table selects no swatch; it is not matched to the nearest one.
  EXPECT_EQ(CQzColorPopup(makeRgb(1, 2, 3), 0, 0, 20).m_nHot, -1);
  EXPECT_EQ(CQzColorPopup(kQzNoColor, 0, 0, 20).m_nHot, -1);
  CQzColorPopup popup(makeRgb(0, 0, 255), 0, 0, 20);
  EXPECT_EQ(popup.m_crResult, makeRgb(0, 0, 255));
  EXPECT_FALSE(popup.m_bChosen);
}

TEST(CQzColorPopup, HitTestingOfTheSixteenSwatches) {
  CQzColorPopup popup(0, 0, 0, 20);
  const auto& rects = popup.SwatchRects();
  for (int i = 0; i < 16; ++i) {
    EXPECT_FALSE(rects[i].isEmpty()) << i;
    EXPECT_EQ(popup.HitTest(rects[i].center()), i) << i;
    EXPECT_EQ(popup.HitTest(rects[i].topLeft()), i) << i;
    // QRect::bottomRight() is the last pixel inside the rectangle, so it must still hit, while the
    // pixel one below, tested further down, must miss.
    EXPECT_EQ(popup.HitTest(rects[i].bottomRight()), i) << i;
  }
  // Left column 0-7 from the top, right column 8-15, rows aligned.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(rects[r].top(), rects[r + 8].top());
    EXPECT_LT(rects[r].right(), rects[r + 8].left());
    if (r) {
      EXPECT_GT(rects[r].top(), rects[r - 1].bottom());
    }
  }
  // Between the swatches, on the names and outside: nothing.
  EXPECT_EQ(popup.HitTest(QPoint(rects[0].right() + 8, rects[0].center().y())), -1);
  EXPECT_EQ(popup.HitTest(QPoint(rects[0].center().x(), rects[0].bottom() + 1)), -1);
  EXPECT_EQ(popup.HitTest(QPoint(-5, -5)), -1);
}

TEST(CQzColorPopup, PlacedAboveTheSwatchNearTheScreenBottom) {
  const QRect screen(0, 0, 800, 600);
  const QSize size(200, 250);
  EXPECT_EQ(CQzColorPopup::PlacePopup(100, 300, size, 20, screen), QPoint(100, 300));
  EXPECT_EQ(CQzColorPopup::PlacePopup(100, 350, size, 20, screen), QPoint(100, 350));  // just fits
  // The lower edge would be 351 + 250 = 601, past 600, so the popup moves up by its own height and
  // a further 25, a quarter more than the given 20, to y = 76.
  EXPECT_EQ(CQzColorPopup::PlacePopup(100, 351, size, 20, screen), QPoint(100, 351 - 250 - 25));
  // A second screen below the first: its own bottom counts.
  EXPECT_EQ(CQzColorPopup::PlacePopup(10, 900, size, 16, QRect(0, 600, 800, 600)), QPoint(10, 900));

  // The real popup on the offscreen screen.
  const QRect geo = QGuiApplication::primaryScreen()->geometry();
  CQzColorPopup popup(0, 40, geo.bottom() - 30, 24);
  popup.show();
  QApplication::processEvents();
  // With a given height of 24 the further distance is 30, again a quarter more.
  EXPECT_EQ(popup.pos(), QPoint(40, geo.bottom() - 30 - popup.height() - 30));
  popup.hide();
  CQzColorPopup high(0, 40, 50, 24);
  high.show();
  QApplication::processEvents();
  EXPECT_EQ(high.pos(), QPoint(40, 50));
  high.grab().save("/tmp/qz_color_popup.png");
  high.hide();
}

TEST(CQzColorPopup, ClickChoosesKeepAndCancel) {
  {
    CQzColorPopup popup(0, 10, 10, 20);
    // DoModal() blocks, so the mouse actions are queued first and run once its event loop does.
    QTimer::singleShot(0, &popup, [&] {
      QTest::mouseMove(&popup, popup.SwatchRects()[13].center());
      QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.SwatchRects()[5].center());
    });
    EXPECT_EQ(popup.DoModal(), 1);
    EXPECT_TRUE(popup.m_bChosen);
    EXPECT_EQ(popup.m_crResult, makeRgb(255, 0, 0));
  }
  {
    CQzColorPopup popup(makeRgb(0, 0, 255), 10, 10, 20);
    QTimer::singleShot(0, &popup, [&] {
      // Moving over a swatch highlights it.
      QTest::mouseMove(&popup, popup.SwatchRects()[9].center());
      EXPECT_EQ(popup.m_nHot, 9);
      // A click beside the swatches does nothing.
      QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(popup.SwatchRects()[0].right() + 8, 20));
      EXPECT_TRUE(popup.isVisible());
      popup.findChild<QPushButton*>("1008")->click();
    });
    EXPECT_EQ(popup.DoModal(), 1);
    // DoModal() returns 1 here just as for a clicked swatch; m_bChosen tells the two apart, and
    // m_crResult keeps the colour passed in.
    EXPECT_FALSE(popup.m_bChosen);
    EXPECT_EQ(popup.m_crResult, makeRgb(0, 0, 255));
  }
  {
    CQzColorPopup popup(0, 10, 10, 20);
    QTimer::singleShot(0, &popup, [&] { popup.findChild<QPushButton*>("2")->click(); });
    EXPECT_EQ(popup.DoModal(), 2);
  }
}

}  // namespace
