// The report frame and view in a main frame under the offscreen platform:
// geometry at the sheet's numbers, bars and combo boxes, splitting and
// scrolling together, and images of the drawn sheet.

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/framework/application.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/main_frame.h"
#include "platform/services/fakes.h"
#include "platform/services/services.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_view.h"

namespace {

// A report document whose new sheet the test makes.
class SheetDoc : public CQzrnDoc {
 public:
  static std::function<void(CQzrnData&)>& Maker() {
    static std::function<void(CQzrnData&)> make;
    return make;
  }
  bool onNewDocument() override {
    if (Maker()) Maker()(m_data);
    return platform::Document::onNewDocument();
  }
};

void ProcessDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ReportViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QzrnRegisterResources();
    platform::setMessageService(&messages);
    app = std::make_unique<platform::Application>();
    tmpl = app->addDocTemplate(std::make_unique<platform::DocTemplate>(
        kQzrnResource, [] { return new SheetDoc; }, [] { return new CQzrnChildFrm; },
        [] { return new CQzrnView; }));
    main = new platform::MainFrame;
    app->setMainFrame(main);
    main->resize(1000, 700);
    main->show();
  }
  void TearDown() override {
    app->closeAllDocuments();
    ProcessDeletes();
    delete main;
    ProcessDeletes();
    app.reset();
    SheetDoc::Maker() = nullptr;
    platform::setMessageService(nullptr);
  }
  // Opens a new report whose sheet `make` fills.
  CQzrnDoc* Open(std::function<void(CQzrnData&)> make) {
    SheetDoc::Maker() = std::move(make);
    auto* doc = dynamic_cast<CQzrnDoc*>(tmpl->openDocumentFile("", true));
    QCoreApplication::processEvents();
    return doc;
  }
  static CQzrnView* View(CQzrnDoc* doc, std::size_t i = 0) {
    return dynamic_cast<CQzrnView*>(doc->views().at(i));
  }
  static CQzrnChildFrm* Frame(CQzrnDoc* doc) { return View(doc)->GetFrame(); }

  platform::RecordingMessageService messages;
  std::unique_ptr<platform::Application> app;
  platform::DocTemplate* tmpl = nullptr;
  platform::MainFrame* main = nullptr;
};

void Plain(CQzrnData& d) {
  QzrnSizeSheet(d, 40, 12);
  d.m_colWidths.assign(12, 250);
}

TEST_F(ReportViewTest, GeometryFollowsTheSheetNumbers) {
  CQzrnDoc* doc = Open(Plain);
  ASSERT_NE(doc, nullptr);
  CQzrnView* v = View(doc);
  EXPECT_DOUBLE_EQ(doc->m_dScaleX, 0.379147);
  EXPECT_EQ(v->GetHeaderSize(), QSize(30, 20));
  EXPECT_EQ(v->HeaderFontHeight(), 16);
  EXPECT_EQ(v->ColumnWidth(0), 94);
  EXPECT_EQ(v->GetCellPos(2, 1), QPoint(30 + 188, 20 + 30));
  EXPECT_EQ(v->GetCellPos(-1, 0), QPoint(30, 20));
  const platform::Rect r = v->GetCellRect(1, 2);
  EXPECT_EQ(r.left, 124);
  EXPECT_EQ(r.width(), 94);
  EXPECT_EQ(r.height(), 30);
  doc->m_data.m_nScrFact = 25;
  EXPECT_EQ(v->GetHeaderSize(), QSize(7, 5));
  EXPECT_EQ(v->HeaderFontHeight(), 1);
  EXPECT_EQ(v->ColumnWidth(0), 23);
}

TEST_F(ReportViewTest, FrameHasBothBarsAndTheFormatBarKeepsItsCombos) {
  CQzrnDoc* doc = Open(Plain);
  CQzrnChildFrm* f = Frame(doc);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->m_wndToolBar, nullptr);
  // 37 items of the report tool bar, in order.
  const QList<QAction*> items = f->m_wndToolBar->actions();
  ASSERT_EQ(items.size(), 37);
  EXPECT_EQ(items[0]->data().toInt(), 57600);
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_EQ(items[4]->data().toInt(), 43313);
  EXPECT_EQ(items[36]->data().toInt(), 33354);
  EXPECT_FALSE(items[4]->icon().isNull());
  // The format bar: 28 positions, the combos at 0, 2 and 27.
  CQzrnFormatBar* bar = f->m_pFormatBar;
  const QList<QAction*> pos = bar->actions();
  ASSERT_EQ(pos.size(), 28);
  EXPECT_EQ(pos[0]->property("qzControlId").toInt(), kQzrnFontNameCombo);
  EXPECT_EQ(pos[2]->property("qzControlId").toInt(), kQzrnFontSizeCombo);
  EXPECT_EQ(pos[4]->data().toInt(), 32787);
  EXPECT_EQ(pos[23]->data().toInt(), 43336);
  EXPECT_EQ(pos[27]->property("qzControlId").toInt(), kQzrnZoomCombo);
  main->updateCommandUi();
  f->updateCommandUi();
  EXPECT_TRUE(bar->m_pZoomCombo->isEnabled());
  EXPECT_TRUE(bar->isVisibleTo(f));
  EXPECT_TRUE(f->m_wndToolBar->isVisibleTo(f));
  EXPECT_EQ(bar->m_pFontSizeCombo->count(), 16);
  // The size shown is the current cell's font size (the sheet's 14).
  EXPECT_EQ(bar->m_pFontSizeCombo->currentText(), "14");
  EXPECT_EQ(bar->m_pZoomCombo->currentText(), "100%");
  EXPECT_NE(bar->m_pFontNameCombo->findText(QString::fromUtf8("宋体")), -1);
  // The font names are sorted, Chinese names by pinyin (GBK byte order, not
  // Unicode's 仿宋, 宋体, 新宋体, 楷体, 黑体).
  {
    std::vector<int> at;
    for (const char* face : {"仿宋", "黑体", "楷体", "宋体", "新宋体"})
      at.push_back(bar->m_pFontNameCombo->findText(QString::fromUtf8(face)));
    EXPECT_GE(at.front(), 0);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(at);
  }
  EXPECT_EQ(bar->m_pZoomCombo->toolTip(), QString::fromUtf8("显示百分比"));
  // 43306 hides and shows it, checked while visible, the combos unchanged.
  EXPECT_TRUE(app->queryCommand(kQzrnFormatBarId).checked);
  ASSERT_TRUE(app->dispatchCommand(kQzrnFormatBarId));
  EXPECT_FALSE(bar->isVisibleTo(f));
  EXPECT_FALSE(app->queryCommand(kQzrnFormatBarId).checked);
  ASSERT_TRUE(app->dispatchCommand(kQzrnFormatBarId));
  EXPECT_TRUE(bar->isVisibleTo(f));
  EXPECT_TRUE(app->queryCommand(kQzrnFormatBarId).checked);
  EXPECT_EQ(bar->m_pFontSizeCombo->count(), 16);
  EXPECT_EQ(bar->m_pZoomCombo->count(), 8);
  // Status bar: five panes, the cell position in pane 2.
  EXPECT_EQ(f->GetPaneText(3), QString::fromUtf8("大写"));
  EXPECT_EQ(f->GetPaneText(4), QString::fromUtf8("数字"));
  View(doc)->setFocus();
  View(doc)->MoveCaretCell(2, 4, false, 0);
  EXPECT_EQ(f->GetPaneText(2), QString::fromUtf8("C栏,5行"));
}

TEST_F(ReportViewTest, SplitPanesScrollTogetherByColumnAndRow) {
  CQzrnDoc* doc = Open(Plain);
  CQzrnChildFrm* f = Frame(doc);
  main->resize(1200, 800);
  QCoreApplication::processEvents();
  ASSERT_TRUE(app->dispatchCommand(kQzrnCmdSplit));
  QCoreApplication::processEvents();
  const std::vector<CQzrnView*> panes = f->Panes();
  ASSERT_EQ(panes.size(), 4u);
  EXPECT_EQ(doc->views().size(), 4u);
  // Headers only in the first pane row and column.
  EXPECT_EQ(panes[0]->GetHeaderSize(), QSize(30, 20));
  EXPECT_EQ(panes[1]->GetHeaderSize(), QSize(0, 20));
  EXPECT_EQ(panes[2]->GetHeaderSize(), QSize(30, 0));
  EXPECT_EQ(panes[3]->GetHeaderSize(), QSize(0, 0));
  EXPECT_EQ(panes[3]->GetPaneIndex(), 3);
  // Columns scroll within a splitter column, rows within a splitter row.
  panes[0]->OnHScroll(QzrnScroll::LineOn);
  EXPECT_EQ(panes[0]->m_nFirstCol, 1);
  EXPECT_EQ(panes[2]->m_nFirstCol, 1);
  EXPECT_EQ(panes[1]->m_nFirstCol, 0);
  EXPECT_EQ(panes[2]->horizontalScrollBar()->value(), 94);
  panes[3]->OnVScroll(QzrnScroll::LineOn);
  panes[3]->OnVScroll(QzrnScroll::LineOn);
  EXPECT_EQ(panes[3]->m_nFirstRow, 2);
  EXPECT_EQ(panes[2]->m_nFirstRow, 2);
  EXPECT_EQ(panes[0]->m_nFirstRow, 0);
  // The bar's own requests go the same way.
  panes[1]->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(panes[1]->m_nFirstCol, 1);
  EXPECT_EQ(panes[3]->m_nFirstCol, 1);
  // The wheel: one row per step.
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(panes[0]->viewport(), &wheel);
  EXPECT_EQ(panes[0]->m_nFirstRow, 1);
  EXPECT_EQ(panes[1]->m_nFirstRow, 1);
  ASSERT_TRUE(app->dispatchCommand(kQzrnCmdUnsplit));
  ProcessDeletes();
  EXPECT_EQ(f->Panes().size(), 1u);
  EXPECT_EQ(doc->views().size(), 1u);
}

TEST_F(ReportViewTest, PageScrollAndZeroHeightRows) {
  CQzrnDoc* doc = Open([](CQzrnData& d) {
    QzrnSizeSheet(d, 10, 5);
    d.m_colWidths[0] = 9000;  // far wider than the pane
    d.m_rowHeights[1] = 0;
  });
  CQzrnView* v = View(doc);
  v->OnHScroll(QzrnScroll::PageOn);
  EXPECT_EQ(v->m_nFirstCol, 1);
  v->OnVScroll(QzrnScroll::LineOn);
  EXPECT_EQ(v->m_nFirstRow, 1);
  // A zero-height first row does not move the picture.
  EXPECT_EQ(v->verticalScrollBar()->value(), 30);
  v->OnVScroll(QzrnScroll::LineOn);
  EXPECT_EQ(v->m_nFirstRow, 2);
  EXPECT_EQ(v->verticalScrollBar()->value(), 30);
  v->OnVScroll(QzrnScroll::LineOn);
  EXPECT_EQ(v->verticalScrollBar()->value(), 60);
  // Beyond the last column: the last column.
  v->OnHScroll(QzrnScroll::Last);
  EXPECT_EQ(v->m_nFirstCol, 4);
}

TEST_F(ReportViewTest, HelpOpensTheManualAtTheWordAtTheCaret) {
  CQzrnDoc* doc = Open([](CQzrnData& d) {
    QzrnSizeSheet(d, 3, 3);
    d.m_cellTexts[0] = "A1+SUM(B1)";
  });
  CQzrnView* v = View(doc);
  doc->m_data.m_nCaretPos = 4;
  EXPECT_EQ(v->GetHelpKeyword(), "SUM");
  doc->m_data.m_nSelMode = 2;
  EXPECT_EQ(v->GetHelpKeyword(), "");
  doc->m_data.m_nSelMode = 0;
  platform::RecordingHelpService help;
  platform::ScopedHelpService scopedHelp(&help);
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::Help));
  EXPECT_EQ(v->LastHelpKeyword(), "SUM");
  // Without a word at the caret: the contents.
  doc->m_data.m_nCaretPos = 0;
  doc->m_data.m_nCurCol = 1;
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::Help));
  EXPECT_EQ(help.topics, (std::vector<std::string>{"keyword:SUM", ""}));
}

}  // namespace

namespace {

// A sheet with Chinese texts, a thick left border, a span across three
// columns, rich text and a current cell.
void Showcase(CQzrnData& d) {
  QzrnSizeSheet(d, 30, 8);
  d.m_colWidths.assign(8, 250);
  d.m_rowHeights.assign(30, 80);
  for (QzCellPair& c : d.m_gridColors) c = {0, 0};  // black lines
  auto cell = [&](int c, int r) -> std::size_t { return static_cast<std::size_t>(d.CellIndex(c, r)); };
  d.m_cellTexts[cell(0, 0)] = "资产负债表";
  d.m_cellTexts[cell(1, 0)] = "\x1bG" "项目" "\x1bH" "名称";
  d.m_cellTexts[cell(2, 0)] = "\x1bP20\x1c" "\x1bQ255\x1c" "红色大字";
  d.m_cellTexts[cell(3, 0)] = "1234.5";
  d.m_cellAligns[cell(3, 0)] = {1, 1};
  d.m_cellTexts[cell(4, 0)] = "分散 对齐";
  d.m_cellAligns[cell(4, 0)] = {3, 1};
  // A thick left border and a yellow background at (1, 2).
  d.m_gridLines[static_cast<std::size_t>(d.PointIndex(1, 2))].first = 2;
  d.m_cellBkColors[cell(1, 2)] = 0x00FFFF;
  d.m_cellTexts[cell(1, 2)] = "粗框";
  // A centred span over columns 0 .. 2 of row 4.
  for (int c = 0; c <= 2; ++c) {
    d.m_cellAligns[cell(c, 4)] = {6, 1};  // laid across columns, centred
    d.m_spanStarts[cell(c, 4)] = {0, 4};
    d.m_spanEnds[cell(c, 4)] = {2, 4};
  }
  d.m_cellTexts[cell(0, 4)] = "跨三栏居中的标题";
  d.m_cellTexts[cell(3, 3)] = "当前单元格";
  d.m_nCurCol = 3;
  d.m_nCurRow = 3;
}

QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

bool HasInk(const QImage& img, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) < 100) return true;
  return false;
}

TEST_F(ReportViewTest, DrawsBordersCurrentCellSpansAndChineseText) {
  CQzrnDoc* doc = Open(Showcase);
  CQzrnView* v = View(doc);
  const QImage img = v->renderToImage(QSize(800, 400));
  img.save("/tmp/report_view.png");
  main->grab().save("/tmp/report_frame.png");
  // The thick left line of (1, 2) covers three pixels up to its x; the
  // background starts one pixel right of it.
  const platform::Rect thick = v->GetCellRect(1, 2);
  const int midY = (thick.top + thick.bottom) / 2;
  EXPECT_EQ(Px(img, thick.left - 2, midY), 0x000000u);
  EXPECT_EQ(Px(img, thick.left, midY), 0x000000u);
  EXPECT_EQ(Px(img, thick.left + 1, midY), 0xFFFF00u);  // yellow
  // A thin line: one pixel.
  const platform::Rect thin = v->GetCellRect(2, 2);
  EXPECT_EQ(Px(img, thin.left, midY), 0x000000u);
  EXPECT_EQ(Px(img, thin.left + 1, midY), 0xFFFFFFu);
  EXPECT_EQ(Px(img, thin.left - 1, midY), 0xFFFF00u);
  // The current cell's ring, two pixels in.
  const platform::Rect cur = v->GetCellRect(3, 3);
  EXPECT_EQ(Px(img, cur.left + 2, (cur.top + cur.bottom) / 2), 0x000080u);
  EXPECT_EQ(Px(img, (cur.left + cur.right) / 2, cur.top + 2), 0x000080u);
  // The span: no line between its columns, its text over the middle column.
  const platform::Rect mid = v->GetCellRect(1, 4);
  EXPECT_EQ(Px(img, mid.left, mid.top + 1), 0xFFFFFFu);
  EXPECT_TRUE(HasInk(img, mid.left, mid.top + 3, mid.right, mid.bottom - 3));
  const platform::Rect plain = v->GetCellRect(1, 5);
  EXPECT_EQ(Px(img, plain.left, plain.top + 1), 0x000000u);
  // Chinese glyphs are drawn (not empty boxes: ink inside the cell).
  const platform::Rect title = v->GetCellRect(0, 0);
  EXPECT_TRUE(HasInk(img, title.left + 3, title.top + 3, title.right - 3, title.bottom - 3));
  // Selected cells are inverted on screen.
  doc->m_data.m_nSelMode = 2;
  doc->m_data.m_rectSel = {0, 6, 1, 7};
  const QImage sel = v->renderToImage(QSize(800, 400));
  const platform::Rect s = v->GetCellRect(0, 6);
  EXPECT_EQ(Px(sel, s.left + 10, s.top + 10), 0x000000u);
  sel.save("/tmp/report_view_selected.png");
}

}  // namespace
