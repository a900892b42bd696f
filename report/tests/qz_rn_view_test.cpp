// The report frame and view in a main frame under the offscreen platform:
// geometry at the sheet's numbers, bars and combo boxes, splitting and
// scrolling together, and images of the drawn sheet.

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
  EXPECT_EQ(v->ColumnWidth(0), 94);
  EXPECT_EQ(v->GetCellPos(2, 1), QPoint(30 + 188, 20 + 30));
  EXPECT_EQ(v->GetCellPos(-1, 0), QPoint(30, 20));
  const platform::Rect r = v->GetCellRect(1, 2);
  EXPECT_EQ(r.left, 124);
  EXPECT_EQ(r.width(), 94);
  EXPECT_EQ(r.height(), 30);
  doc->m_data.m_nScrFact = 25;
  EXPECT_EQ(v->GetHeaderSize(), QSize(7, 5));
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
  EXPECT_EQ(pos[0]->data().toInt(), kQzrnFontNameCombo);
  EXPECT_EQ(pos[2]->data().toInt(), kQzrnFontSizeCombo);
  EXPECT_EQ(pos[4]->data().toInt(), 32787);
  EXPECT_EQ(pos[23]->data().toInt(), 43336);
  EXPECT_EQ(pos[27]->data().toInt(), kQzrnZoomCombo);
  EXPECT_TRUE(bar->isVisibleTo(f));
  EXPECT_TRUE(f->m_wndToolBar->isVisibleTo(f));
  EXPECT_EQ(bar->m_pFontSizeCombo->count(), 16);
  EXPECT_EQ(bar->m_pFontSizeCombo->currentText(), "12");
  EXPECT_EQ(bar->m_pZoomCombo->currentText(), "100%");
  EXPECT_NE(bar->m_pFontNameCombo->findText(QString::fromUtf8("宋体")), -1);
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

TEST_F(ReportViewTest, HelpLooksUpTheWordAtTheCaretAndSaysNoHelpIsInstalled) {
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
  messages.shown.clear();
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::Help));
  EXPECT_EQ(v->LastHelpKeyword(), "SUM");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, platform::kNoHelpFile);
}

}  // namespace
