// A report window opened by double-clicking a report in the report tree:
// the frame with both bars, the format-bar toggle, and a split into four
// panes that scroll together.

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

class ReportTreeFrameTest : public ReportFixture {};

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

TEST_F(ReportTreeFrameTest, DoubleClickOpensTheFrameWithBarsAndPanesThatScrollTogether) {
  AddReport(7, "资产负债表", 40, 12);
  QWidget host;
  host.resize(300, 400);
  ASSERT_TRUE(module.CreatePane(&host));
  host.show();
  auto* tree = host.findChild<CQzrnTree*>();
  ASSERT_NE(tree, nullptr);
  tree->expandAll();
  QTreeWidgetItem* item = FindItem(tree, QString::fromUtf8("(7)资产负债表"));
  ASSERT_NE(item, nullptr);
  tree->setCurrentItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();

  auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr) << LastMessage();
  auto* doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_nNo, 7);
  EXPECT_EQ(doc->m_data.m_nRows, 40);
  EXPECT_TRUE(frame->m_wndToolBar->isVisibleTo(frame));
  EXPECT_TRUE(frame->m_pFormatBar->isVisibleTo(frame));
  EXPECT_EQ(frame->m_pFormatBar->m_pZoomCombo->count(), 8);

  // The format bar hides and shows with 43306 and keeps its combos.
  const int names = frame->m_pFormatBar->m_pFontNameCombo->count();
  ASSERT_TRUE(app->dispatchCommand(kQzrnFormatBarId));
  EXPECT_FALSE(frame->m_pFormatBar->isVisibleTo(frame));
  ASSERT_TRUE(app->dispatchCommand(kQzrnFormatBarId));
  EXPECT_TRUE(frame->m_pFormatBar->isVisibleTo(frame));
  EXPECT_EQ(frame->m_pFormatBar->m_pFontNameCombo->count(), names);
  EXPECT_EQ(frame->m_pFormatBar->m_pZoomCombo->currentText(), "100%");

  // Four panes on one document; columns follow within a pane column,
  // rows within a pane row.
  ASSERT_TRUE(app->dispatchCommand(kQzrnCmdSplit));
  QCoreApplication::processEvents();
  const std::vector<CQzrnView*> panes = frame->Panes();
  ASSERT_EQ(panes.size(), 4u);
  for (CQzrnView* v : panes) EXPECT_EQ(v->GetDocument(), doc);
  panes[3]->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(panes[1]->m_nFirstCol, 1);
  EXPECT_EQ(panes[0]->m_nFirstCol, 0);
  panes[0]->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(panes[0]->m_nFirstRow, 0);
  EXPECT_EQ(panes[1]->m_nFirstRow, panes[0]->m_nFirstRow);
  EXPECT_EQ(panes[2]->m_nFirstRow, 0);
  main->grab().save("/tmp/report_frame_split.png");
}

// The images of the report's tool bars are drawn for screens scaled to 200%
// and 300% as well: a tool bar there shows them sharp at their place, not a
// 16-pixel picture stretched to twice its size.
TEST(ReportToolIcons, AreDrawnForTheScreensScale) {
  for (const int id : {43313, 57600, 43336, 43325}) {
    const QIcon icon = QzrnToolIcon(id);
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
      const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
      EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio) << id << " at " << ratio;
      EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(16, 16)) << id << " at " << ratio;
    }
  }
  // Drawn, not left empty: the red stroke of "去掉边框线" crosses the middle.
  const QImage image = QzrnToolIcon(33354).pixmap(QSize(16, 16), 2.0).toImage();
  EXPECT_EQ(image.pixelColor(16, 15), QColor(204, 0, 0));
}

}  // namespace
}  // namespace rntest
