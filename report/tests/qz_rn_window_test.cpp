// Two windows of one report ("新建窗口"): what one window changes, the other
// shows, with its own scroll position kept inside the sheet.

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ReportTwoWindows : public ReportWindowFixture {
 protected:
  void SetUp() override {
    ReportWindowFixture::SetUp();
    main->onCommand(platform::cmd::WindowNew);
    QCoreApplication::processEvents();
    for (platform::ScrollView* v : doc->views())
      if (v != view) other = dynamic_cast<CQzrnView*>(v);
    ASSERT_NE(other, nullptr);
    otherFrame = other->GetFrame();
    ASSERT_NE(otherFrame, nullptr);
    ASSERT_NE(otherFrame, frame);
    // Both windows side by side, so that each one paints.
    main->onCommand(platform::cmd::WindowTileHorz);
    view->setFocus();
    QCoreApplication::processEvents();
  }
  static void Type(CQzDlg* dlg, int id, const QString& text) {
    qzprog::TypeInto(dlg->GetDlgItem(id), text.toStdString());
  }
  // The other window is laid out as the first one: the same scroll range.
  void ExpectSameRange(const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(other->verticalScrollBar()->maximum(), view->verticalScrollBar()->maximum());
    EXPECT_EQ(other->horizontalScrollBar()->maximum(), view->horizontalScrollBar()->maximum());
    EXPECT_LT(other->m_nFirstRow, doc->m_data.m_nRows);
    EXPECT_LT(other->m_nFirstCol, doc->m_data.m_nCols);
  }

  CQzrnView* other = nullptr;
  CQzrnChildFrm* otherFrame = nullptr;
};

TEST_F(ReportTwoWindows, OtherWindowFollowsRowsColumnsZoomAndUndo) {
  other->SetFirstRow(55);
  other->SetFirstCol(10);
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_START_ROW, "3");
    Type(dlg, CBbRowColDlg::IDC_ROWS, "55");
    Type(dlg, CBbRowColDlg::IDC_START_COL, "C");
    Type(dlg, CBbRowColDlg::IDC_COLS, "9");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  view->onCommand(43317);
  QCoreApplication::processEvents();
  ASSERT_EQ(doc->m_data.m_nRows, 5);
  ASSERT_EQ(doc->m_data.m_nCols, 3);
  ExpectSameRange("删除行列");
  otherFrame->grab();

  // The zoom is the report's: the other window takes its size and shows it
  // in its zoom box.
  frame->m_pFormatBar->m_pZoomCombo->setCurrentIndex(7);
  view->OnComboSelEndOk();
  view->OnZoomCloseUp();
  QCoreApplication::processEvents();
  ASSERT_EQ(doc->m_data.m_nScrFact, 200);
  ExpectSameRange("显示比例");
  EXPECT_EQ(otherFrame->m_pFormatBar->m_pZoomCombo->currentText(), "200%");

  // Undone in the other window, the first follows.
  other->setFocus();
  other->ReplayUndo(true);
  QCoreApplication::processEvents();
  ASSERT_EQ(doc->m_data.m_nRows, 60);
  ExpectSameRange("撤消");
  frame->grab();
}

TEST_F(ReportTwoWindows, OtherWindowRepaintsTheCurrentCellAndTheLayer) {
  PaintCounter counter;
  other->viewport()->installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;
  QTest::keyClick(view, Qt::Key_Down);
  QCoreApplication::processEvents();
  ASSERT_EQ(doc->m_data.m_nCurRow, 1);
  EXPECT_GT(counter.paints, 0) << "移动当前单元";
  counter.paints = 0;
  view->SetEditState(1);
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0) << "编辑层";
  other->viewport()->removeEventFilter(&counter);
}

}  // namespace
}  // namespace rntest
