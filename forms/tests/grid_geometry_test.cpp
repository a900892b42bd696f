// Grid view layout and geometry: rows per page, pagination, column widths on
// the screen and on paper, stored widths, placed head cells, scroll ranges,
// degenerate layouts, and the demo layout drawn into an image.

#include <QImage>
#include <QScrollBar>
#include <QStyle>

#include <memory>

#include "foundation/qz_app_fake.h"
#include "grid_fixture.h"
#include "platform/services/fakes.h"

namespace gridtest {
namespace {

class GridGeometry : public ::testing::Test {
 protected:
  std::unique_ptr<MemGridView> Make(int rows, QSize size = QSize(1000, 600)) {
    auto v = std::make_unique<MemGridView>();
    v->Fill(rows);
    v->InitViewState();
    v->UseFixedFonts();
    v->resize(size);
    v->show();
    v->onInitialUpdate();
    return v;
  }
  FakeQzApp app;
  ScopedQzApp scoped{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
};

TEST_F(GridGeometry, RowsPerPageAndPagination) {
  auto v = Make(95);
  // Paper: 1 device unit per 0.1 mm, fonts unscaled, no printer offsets.
  v->m_dPrintUnitsX = v->m_dPrintUnitsY = 1.0;
  v->m_dPrintFontScale = 1.0;
  const int hB = v->GetRegionFontHeight("TEXT", true);
  const int s = v->GetRowSpacing(true);
  ASSERT_EQ(s, 25);
  ASSERT_EQ(hB, 14);
  const int fixed = v->GetFixedHeight(true);
  // Room for exactly 40 rows and a little more.
  v->m_pageSetup.PageLength = fixed + 40 * (hB + s) + 7;
  EXPECT_EQ(v->GetVisibleRowCount(true), 40);
  EXPECT_EQ(v->GetPageCount(true), 3);

  // Page 3 starts at body row 80.
  QImage page(200, 200, QImage::Format_ARGB32);
  QPainter painter(&page);
  platform::DrawContext dc(painter, true);
  platform::PrintInfo info;
  info.maxPage = 3;
  info.currentPage = 3;
  v->onPrepareContext(dc, &info);
  EXPECT_EQ(v->GetScrollOrigin(&dc), 80);
  EXPECT_TRUE(info.continuePrinting);

  // The body always takes its rows: the foot stays at the bottom.
  const int footTop = v->GetTextTop(0, &dc, "FOOT") - v->GetScrollOrigin(&dc);
  v->rows.resize(3);
  v->InitRegions(3, 1, 1, 1, 1);
  EXPECT_EQ(v->GetTextTop(0, &dc, "FOOT") - v->GetScrollOrigin(&dc), footTop);
  EXPECT_EQ(v->GetTextTop(0, &dc, "TAIL"), v->GetTextTop(0, &dc, "FOOT"));

  // No room for one row: the message, no pages.
  v->m_pageSetup.PageLength = fixed - 1;
  EXPECT_EQ(v->GetPageCount(true), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "行距太大，或纸张太小！");
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
}

TEST_F(GridGeometry, ScreenColumnsShareTheSpareWidth) {
  auto v = Make(10);
  const int n = v->m_nColumns;
  const int w = v->GetCharWidth("TEXT", false);
  ASSERT_GT(w, 0);
  const int bar = v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v.get());
  const int clientRight = v->contentsRect().width() - bar - v->m_nMarginRight;
  EXPECT_EQ(v->GetColumnLeft(n, false, "TEXT", 0, true), clientRight);
  // Every column but the last widened by the same whole number of pixels.
  int extra = -1;
  for (int c = 0; c + 1 < n; ++c) {
    const int width = v->GetColumnLeft(c + 1, false, "TEXT", 0, true) - v->GetColumnLeft(c, false, "TEXT", 0, true);
    const int e = width - w * (v->m_arColumnWidth[static_cast<size_t>(c)] + 1);
    if (extra < 0) extra = e;
    EXPECT_EQ(e, extra) << c;
  }
  EXPECT_GT(extra, 0);
  // Column-head and column-foot cells are as wide as body cells.
  EXPECT_EQ(v->GetCellWidth(2, false, "FORMHEAD", 0), v->GetCellWidth(2, false, "TEXT", 0));
  EXPECT_EQ(v->GetCellWidth(2, false, "FORMFOOT", 0), v->GetCellWidth(2, false, "TEXT", 0));
  // The cell rectangle of a column ends where the next column's text starts.
  const platform::Rect rc = v->GetCellRect(3, 1, "TEXT", nullptr);
  EXPECT_EQ(rc.right, v->GetTextLeft(2, false, "TEXT", 0));
}

TEST_F(GridGeometry, PaperColumnsFillTheInnerWidthInWholeCharacters) {
  auto v = Make(10);
  v->m_dPrintUnitsX = v->m_dPrintUnitsY = 4.7244;  // 1200 dpi
  v->m_dPrintFontScale = 12;
  const int n = v->m_nColumns;
  const int w = v->GetCharWidth("TEXT", true);
  ASSERT_GT(w, 0);
  int L, T, R, B;
  v->GetMargins(true, L, T, R, B);
  const int P = static_cast<int>(v->m_pageSetup.PageWidth * v->m_dPrintUnitsX);
  EXPECT_EQ(v->GetColumnLeft(n, true, "TEXT", 0, true), P - R);
  EXPECT_EQ(v->GetColumnLeft(0, true, "TEXT", 0, true), L + w);
  for (int c = 1; c < n; ++c) {
    const int d = v->GetColumnLeft(c, true, "TEXT", 0, true) - v->GetColumnLeft(c - 1, true, "TEXT", 0, true);
    EXPECT_EQ(d % w, 0) << c;
  }
  // Head cells by thousandths of the inner width: 500 ‰ is the middle.
  v->SetRegionRow("HEAD", 0, {{500, 4}});
  const int extent = v->GetPageExtent(true).width();
  EXPECT_EQ(v->GetColumnLeft(0, true, "HEAD", 0, true), L + (extent - R - L) / 2);
  EXPECT_EQ(v->GetCellWidth(0, true, "HEAD", 0), 4 * v->GetCharWidth("HEAD", true));
}

TEST_F(GridGeometry, StoredWidthsAndScrollRanges) {
  auto v = Make(100);
  // A stored list of another length is replaced by the current widths.
  v->m_pageSetup.nWidths = {5, 5};
  v->SyncColumnWidths();
  EXPECT_EQ(v->m_pageSetup.nWidths, (std::vector<int>{20, 10, 6, 12, 18}));
  // Widths of 0 or less show as 14 characters.
  v->m_pageSetup.nWidths = {8, 0, -3, 7, 9};
  v->SyncColumnWidths();
  EXPECT_EQ(v->m_arColumnWidth, (std::vector<int>{8, 14, 14, 7, 9}));

  v->RecalcLayout(true);
  const int u = v->GetVisibleRowCount(false);
  ASSERT_GT(u, 0);
  ASSERT_LT(u, 100);
  EXPECT_EQ(v->verticalScrollBar()->maximum(), 100 - u);
  EXPECT_EQ(v->verticalScrollBar()->pageStep(), u);
  EXPECT_EQ(v->verticalScrollBar()->singleStep(), 1);
  // The body scrolls by whole rows; the head does not move.
  const int head = v->GetRowTop(0, nullptr, "FORMHEAD") - v->GetFirstRow();
  const int bodyTop = v->GetRowTop(0, nullptr, "TEXT") - v->GetFirstRow();
  v->ScrollToRow(7);
  EXPECT_EQ(v->GetFirstRow(), 7);
  EXPECT_EQ(v->GetRowTop(0, nullptr, "FORMHEAD") - v->GetFirstRow(), head);
  EXPECT_EQ(v->GetRowTop(7, nullptr, "TEXT") - v->GetFirstRow(), bodyTop);
  v->ScrollToRow(1000);
  EXPECT_EQ(v->GetFirstRow(), 100 - u);
}

TEST_F(GridGeometry, DegenerateLayoutsDoNotCrash) {
  auto v = Make(5);
  // No columns.
  v->ReleaseLayout();
  EXPECT_EQ(v->m_nColumns, 0);
  EXPECT_GE(v->GetColumnLeft(0, false, "TEXT", 0, true), 0);
  EXPECT_GE(v->GetColumnLeft(0, true, "TEXT", 0, true), 0);
  v->RecalcLayout(true);
  (void)v->renderToImage();
  int row = 0, col = 0;
  v->HitTest(QPoint(50, 80), row, col);
  // No row height and no spacing, and no character width.
  v->SetColumnWidths({3, 4});
  v->m_pageSetup.PageRow = 0;
  v->m_pageSetup.lfText.lfHeight = 0;
  for (int i = 0; i < 4; ++i) v->m_pageSetup.Font(i).lfHeight = 0;
  v->RecalcLayout(true);
  (void)v->renderToImage();
  (void)v->GetVisibleRowCount(true);
  (void)v->GetPageCount(true);
  v->m_pageSetup.lfText.lfFaceName = "no such font";
  v->m_dPrintUnitsX = 0;
  (void)v->GetColumnLeft(1, true, "TEXT", 0, true);
  (void)v->renderToImage();
  v->HitTest(QPoint(50, 80), row, col);
  SUCCEED();
}

TEST_F(GridGeometry, DemoLayoutDrawsTheGridWithChineseText) {
  auto v = Make(12, QSize(900, 520));
  v->placed[{"HEAD", 0, 0}] = "单位";
  v->placed[{"FOOT", 0, 1}] = "制表人：张三";
  v->m_bEditable = true;
  v->SetCaretCell(2, 1, 0, "TEXT");
  v->m_nAnchorRow = 4;
  v->m_nAnchorCol = 3;
  QImage img = v->renderToImage();
  saveShot(img, "grid_demo.png");
  // Grid lines are drawn in the page setup's line colour (black), and the
  // body text shows: the image is not blank around the first body cell.
  const platform::Rect rc = v->GetCellRect(0, 0, "TEXT", nullptr);
  int dark = 0;
  for (int x = rc.left; x < rc.right; ++x)
    for (int y = rc.top; y < rc.bottom; ++y)
      if (qGray(img.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 10);
  // The top frame line of the table.
  const int yH = v->GetRowTop(0, nullptr, "FORMHEAD");
  EXPECT_LT(qGray(img.pixel(rc.left + 5, yH - 1)), 128);
}

}  // namespace
}  // namespace gridtest
