/*
 * Tests a dockable pane, its two caption buttons and the image list behind their icons inside a
 * real main window. Pane builds the window, docks the bar on the left and shows it; the tests then
 * move, float, hide or resize the bar and read back its state. Qt applies such changes partly
 * through queued events, so settle() runs between a change and the checks on it. Icons are told
 * apart by one grey pixel, which ties testStrip() to iconMark().
 */
#include "ui/qz_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include "platform/framework/resources.h"
#include <QPainter>
#include <QTest>

namespace {

// The caption buttons' strip: three 13-pixel images on green, each a block
// of its own grey so that a test can tell them apart.
QPixmap testStrip() {
  QImage img(39, 13, QImage::Format_RGB32);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  // Each image keeps a 3-pixel green border around a 7 by 7 block covering pixels 3 to 9. The
  // greys are 0, 40 and 80, which read back as 0x000000, 0x282828 and 0x505050.
  for (int i = 0; i < 3; ++i) p.fillRect(i * 13 + 3, 3, 7, 7, QColor(40 * i, 40 * i, 40 * i));
  return QPixmap::fromImage(img);
}

// frame comes first because members are initialised in declaration order and bar's initialiser
// takes its address. addDockWidget() makes the frame the parent of bar, so Pane needs no delete.
struct Pane {
  QMainWindow frame;
  CQzImageList images = CQzImageList::FromStrip(testStrip(), 13, QColor(0, 255, 0));
  CQzBar* bar = new CQzBar(&frame);

  Pane() {
    frame.setCentralWidget(new QLabel("中心"));
    frame.resize(800, 600);
    bar->SetImageList(&images);
    EXPECT_TRUE(bar->Create(&frame, 43101, "文档模板目录", QSize(250, 200),
                            CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM));
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bar->setWidget(new QLabel("模块"));
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    frame.show();
    settle();
  }
  // Handling one event can post another, such as a layout request after a resize, so a single pass
  // may leave work in the queue.
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

// Pixel (6, 6) is the centre of a 13-pixel image and so lies in its grey block; the mask drops the
// alpha byte.
QRgb iconMark(const QPixmap& icon) { return icon.toImage().pixel(6, 6) & 0xFFFFFF; }

TEST(CQzImageList, CutsTheStripAndMasksGreen) {
  const CQzImageList list = CQzImageList::FromStrip(testStrip(), 13, QColor(0, 255, 0));
  ASSERT_EQ(list.GetImageCount(), 3);
  const QImage first = list.GetImage(0).toImage();
  EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);    // green is transparent
  EXPECT_EQ(qAlpha(first.pixel(6, 6)), 255);  // the picture is not
  EXPECT_TRUE(list.GetImage(3).isNull());
  EXPECT_EQ(CQzImageList::FromStrip(testStrip(), 0, Qt::green).GetImageCount(), 0);
}

TEST(CQzBar, DockSidesGiveButtonPlacesIconsAndIds) {
  Pane pane;
  CQzBar* bar = pane.bar;
  EXPECT_EQ(bar->GetDlgCtrlID(), 43101);
  EXPECT_EQ(bar->GetBarStyle(), CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM);
  ASSERT_NE(bar->HideButton(), nullptr);
  EXPECT_EQ(bar->HideButton()->toolTip().toStdString(), "隐藏停靠窗口");
  EXPECT_EQ(bar->FloatButton()->toolTip().toStdString(), "浮动或停靠窗口");
  EXPECT_FALSE(bar->HideButton()->m_bFlat);
  EXPECT_EQ(iconMark(bar->HideButton()->Icon()), 0x000000u);

  // One row per side: the dock bar id, whether the pane counts as horizontally docked, and the
  // strip index of the float button's image.
  struct Case {
    Qt::DockWidgetArea area;
    int id;
    bool horz;
    int icon;
  } cases[] = {{Qt::LeftDockWidgetArea, 59420, false, 1},
               {Qt::TopDockWidgetArea, 59419, true, 2},
               {Qt::RightDockWidgetArea, 59421, false, 1},
               {Qt::BottomDockWidgetArea, 59422, true, 2}};
  for (const auto& c : cases) {
    pane.frame.addDockWidget(c.area, bar);
    pane.settle();
    EXPECT_EQ(bar->GetDockBarID(), c.id);
    EXPECT_EQ(bar->m_nDockBarID, c.id);
    EXPECT_EQ(bar->IsHorzDocked(), c.horz);
    EXPECT_EQ(bar->IsVertDocked(), !c.horz);
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->FloatIconIndex(), c.icon);
    const QRgb mark = iconMark(bar->FloatButton()->Icon());
    EXPECT_EQ(mark, c.icon == 1 ? 0x282828u : 0x505050u);
    const QPoint hide = bar->HideButton()->pos();
    const QPoint fl = bar->FloatButton()->pos();
    if (c.horz) {
      // The title runs down the left side: the float button below the hide button.
      EXPECT_EQ(hide, QPoint(2, 3));
      // Both layouts keep the buttons' origins 14 pixels apart: 17 - 3 here, 31 - 17 along the
      // top.
      EXPECT_EQ(fl, QPoint(2, 17));
      EXPECT_TRUE(bar->features() & QDockWidget::DockWidgetVerticalTitleBar);
    } else {
      // The title runs along the top: the float button left of the hide button.
      const int right = bar->TitleBar()->width();
      EXPECT_EQ(hide, QPoint(right - 17, 3));
      EXPECT_EQ(fl, QPoint(right - 31, 3));
      EXPECT_FALSE(bar->features() & QDockWidget::DockWidgetVerticalTitleBar);
    }
    EXPECT_TRUE(bar->HideButton()->isVisible());
  }
  EXPECT_EQ(CQzBar::AreaOfDockBarId(59423), Qt::NoDockWidgetArea);
  EXPECT_EQ(CQzBar::AreaOfDockBarId(12), Qt::NoDockWidgetArea);
}

// The steps depend on their order: OnFloat() docks the pane because the click before it has
// floated it, and the hide button can be clicked only once the pane is docked and shows its
// buttons again.
TEST(CQzBar, HideAndFloatCommands) {
  Pane pane;
  CQzBar* bar = pane.bar;
  // The float button floats the pane; floating, it shows no caption buttons.
  QTest::mouseClick(bar->FloatButton(), Qt::LeftButton);
  pane.settle();
  EXPECT_TRUE(bar->IsFloating());
  EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_FLOAT);
  EXPECT_FALSE(bar->HideButton()->isVisible());
  EXPECT_FALSE(bar->FloatButton()->isVisible());
  EXPECT_EQ(bar->FloatIconIndex(), -1);
  // The command docks it again where it was.
  bar->OnFloat();
  pane.settle();
  EXPECT_TRUE(bar->IsVertDocked());
  EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(bar->HideButton()->isVisible());
  // The hide button hides the pane.
  QTest::mouseClick(bar->HideButton(), Qt::LeftButton);
  pane.settle();
  EXPECT_FALSE(bar->isVisible());
}

TEST(CQzBar, MinimumSizeAndStoredLayoutRow) {
  Pane pane;
  CQzBar* bar = pane.bar;
  EXPECT_EQ(bar->m_szMin, QSize(32, 32));
  EXPECT_EQ(bar->minimumWidth(), 32);
  EXPECT_GE(bar->minimumHeight(), 32);
  // Asked for less than the minimum, the pane stays 32 wide.
  pane.frame.resizeDocks({bar}, {5}, Qt::Horizontal);
  pane.settle();
  EXPECT_GE(bar->width(), 32);

  // The stored row: width, height and the dock bar, read back as "%d %d %d".
  bar->ApplyLayout(260, 150, AFX_IDW_DOCKBAR_RIGHT);
  pane.settle();
  EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_EQ(bar->width(), 260);
  int w = 0, h = 0, id = 0;
  ASSERT_EQ(std::sscanf(bar->GetLayoutRow().c_str(), "%d %d %d", &w, &h, &id), 3);
  // h is left unchecked: a pane docked at a side takes its height from the dock area, whatever was
  // asked.
  EXPECT_EQ(w, 260);
  EXPECT_EQ(id, AFX_IDW_DOCKBAR_RIGHT);

  bar->ApplyLayout(300, 120, AFX_IDW_DOCKBAR_TOP);
  pane.settle();
  // w, h and id still hold the earlier row, so a read that fails must stop the test here.
  ASSERT_EQ(std::sscanf(bar->GetLayoutRow().c_str(), "%d %d %d", &w, &h, &id), 3);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(id, AFX_IDW_DOCKBAR_TOP);

  bar->ApplyLayout(220, 180, AFX_IDW_DOCKBAR_FLOAT);
  pane.settle();
  EXPECT_TRUE(bar->IsFloating());
  // Floating, the pane fills no dock area, so both requested sizes come back unchanged.
  EXPECT_EQ(bar->GetLayoutRow(), "220 180 59423");
}

// Compares no pixels; it checks only that both pictures could be saved, so /tmp must be writable.
TEST(CQzBar, TitleBarScreenshot) {
  Pane pane;
  pane.bar->resize(250, 200);
  pane.settle();
  const QPixmap shot = pane.frame.grab(QRect(0, 0, 260, 40));
  EXPECT_TRUE(shot.scaled(shot.size() * 3).save("/tmp/qz_bar_title.png"));
  pane.frame.addDockWidget(Qt::TopDockWidgetArea, pane.bar);
  pane.settle();
  EXPECT_TRUE(pane.frame.grab(QRect(0, 0, 400, 120)).save("/tmp/qz_bar_title_top.png"));
}

}  // namespace

namespace {

TEST(CQzButton, HoverFrameOnFlatButtonsOnly) {
  QWidget host;
  host.resize(100, 40);
  auto* flat = new CQzButton(&host);
  flat->setGeometry(5, 5, 20, 20);
  auto* raised = new CQzButton(&host);
  raised->m_bFlat = false;
  raised->setGeometry(40, 5, 20, 20);
  host.show();
  QApplication::processEvents();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(10, 10));
  QApplication::sendEvent(flat, &enter);
  EXPECT_TRUE(flat->IsHot());
  QApplication::sendEvent(raised, &enter);
  EXPECT_FALSE(raised->IsHot());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(flat, &leave);
  EXPECT_FALSE(flat->IsHot());
  // Pressed with the mouse over it, the icon moves by one pixel.
  QTest::mousePress(flat, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(flat->m_bPressed);
  QTest::mouseRelease(flat, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(flat->m_bPressed);
}

TEST(CQzBar, ContextMenuFromItsMenuResource) {
  platform::resources().setMenu(
      4711, {platform::MenuItem::makePopup(
                "pane", {platform::MenuItem::command(43122, "修改模块标签标题 ..."),
                         platform::MenuItem::command(43101, "模板框(&G)")})});
  Pane pane;
  QStringList shown;
  // Started before the event is sent, because a menu with its own event loop keeps sendEvent()
  // from returning until it closes. The timer fires inside that loop, notes the entries and closes
  // the menu.
  QTimer::singleShot(20, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions()) shown << a->text();
      menu->close();
    }
  });
  pane.bar->m_nMenuID = 4711;
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
  QApplication::sendEvent(pane.bar, &event);
  // The entries inside the "pane" popup appear, not the popup itself, so the bar opens the submenu
  // of the resource.
  EXPECT_EQ(shown, QStringList({"修改模块标签标题 ...", "模板框(&G)"}));
  // The menu was registered outside the pane, so it is replaced by an empty one for later tests.
  platform::resources().setMenu(4711, {});
}

}  // namespace
