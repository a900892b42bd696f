// CForthView on documents of the demo module: layout from the document's
// template, cells through the document, number display, the rows each
// total covers, total labels and texts, reloading and reopening, and the
// whole rows a delete moves up.

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <memory>
#include <set>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_clipboard.h"
#include "grid_fixture.h"
#include "other_writer.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/print.h"
#include "platform/services/clipboard.h"
#include "platform/text/gbk.h"

namespace formtest {
namespace {

// A data-bound view with a settable number of total rows.
using TotalView = FootRowsView;

class ForthView : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<TotalView>();
    TotalView::footRows() = 1;
    FormFixture::SetUp();
    shell.unitName = "示例单位";
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  TotalView* OpenView(DemoDoc** docOut = nullptr) {
    DemoDoc* doc = open(kKindA, 0);
    if (!doc) return nullptr;
    if (docOut) *docOut = doc;
    return dynamic_cast<TotalView*>(doc->firstView());
  }
  // Replaces the document's rows by n rows whose amount is the row number
  // plus one, and lays the view out again.
  void FillRows(TotalView* v, DemoDoc* doc, int n) {
    doc->m_arRows.clear();
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> row;
      std::string marks;
      doc->MakeBlankRow(&row, &marks);
      row[0] = std::to_string(100 + i);
      row[1] = "项目" + std::to_string(i);
      row[2] = std::to_string(i + 1);
      doc->m_arRows.push_back(row);
    }
    doc->m_arScaled.assign(doc->m_arRows.size(), 1);
    doc->CalcFormulaColumns();
    v->SetupLayout();
    v->RecalcLayout(true);
  }
};

TEST_F(ForthView, LaysOutFromTheDocumentsTemplateAndReadsCellsThroughIt) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->m_bTemplateLaidOut);
  EXPECT_TRUE(v->m_bEditable);
  EXPECT_EQ(v->m_nColumns, doc->m_nColNum);
  EXPECT_EQ(v->m_arColumnWidth, std::vector<int>({10, 20, 12, 12}));
  EXPECT_EQ(v->m_nHeadFormRows, 1);
  // The value field "主体名" (position 10 %, 20 characters) is the head
  // row's only cell.
  ASSERT_EQ(v->m_nHeadRows, 1);
  EXPECT_EQ(v->m_arHeadCells[0], (std::vector<std::pair<int, int>>{{100, 20}}));
  EXPECT_EQ(v->m_nBodyRows, 2);
  std::string text, type;
  int l1 = 0, l2 = 0;
  v->GetCellData(0, 1, "TEXT", text, type, l1, l2, 0);
  EXPECT_EQ(text, "现金");
  v->SetCellData(1, 1, "TEXT", "存款");
  EXPECT_EQ(doc->m_arRows[1][1], "存款");
  EXPECT_TRUE(v->IsNumberColumn(2));
  EXPECT_FALSE(v->IsNumberColumn(1));
  v->resize(800, 400);
  gridtest::saveShot(v->renderToImage(), "forth_view_demo.png");
}

TEST_F(ForthView, TotalSpansFollowPagesAndThePerPageFlag) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(v, doc, 30);
  ASSERT_EQ(v->m_nBodyRows, 30);
  // 20 body rows a printed page: the row spacing is chosen to give that.
  QImage page(100, 100, QImage::Format_RGB32);
  QPainter painter(&page);
  platform::DrawContext printer(painter, true);
  platform::DrawContext screen(painter, false);
  v->m_dPrintUnitsX = v->m_dPrintUnitsY = 1.0;
  v->m_dPrintFontScale = 1.0;
  auto twentyRows = [&] {
    for (int pr = 1; pr < 400 && v->GetVisibleRowCount(true) != 20; ++pr) v->m_pageSetup.PageRow = pr;
    return v->GetVisibleRowCount(true);
  };
  auto spansAt = [&](int firstRow) {
    printer.setViewportOrigin(QPoint(0, -firstRow));
    return v->GetTotalSpans(&printer);
  };
  struct Case {
    int footRows;
    bool perPage;
    int page;  // 0 the screen
    std::vector<QzTotalSpan> spans;
  };
  const std::vector<Case> cases = {
      {1, false, 0, {{0, 29, 0, 0, "合"}}},
      {2, false, 0, {{0, 29, 0, 1, "合"}}},
      {1, false, 1, {{0, 19, 0, 0, "累"}}},
      {1, false, 2, {{0, 29, 0, 0, "累"}}},
      {1, true, 1, {{0, 19, 0, 0, "合"}}},
      {1, true, 2, {{20, 29, 0, 0, "合"}}},
      {2, false, 1, {{0, 19, 0, 0, "合"}, {0, 19, 1, 1, "累"}}},
      {2, false, 2, {{20, 29, 0, 0, "合"}, {0, 29, 1, 1, "累"}}},
      {2, true, 2, {{20, 29, 0, 1, "合"}}},
  };
  for (const Case& c : cases) {
    v->m_nFootFormRows = c.footRows;
    ASSERT_EQ(twentyRows(), 20);
    doc->m_entry.nMarker = c.perPage ? 1 : 0;
    const auto spans = c.page == 0 ? v->GetTotalSpans(&screen) : spansAt((c.page - 1) * 20);
    EXPECT_EQ(spans, c.spans) << "F=" << c.footRows << " perPage=" << c.perPage << " page=" << c.page;
  }
  // The totals of those ranges: the amounts 1..20 and 21..30.
  EXPECT_EQ(v->GetTotalTexts(0, 19)[2], "210");
  EXPECT_EQ(v->GetTotalTexts(20, 29)[2], "255");
  // The computed column takes its formula over the sums; text columns get
  // no total.
  EXPECT_EQ(v->GetTotalTexts(0, 29)[3], "930");
  EXPECT_EQ(v->GetTotalTexts(0, 29)[1], "");
}

TEST_F(ForthView, TotalsAreCachedUntilTheDataChange) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(v, doc, 3);
  EXPECT_EQ(v->GetTotalTexts(0, 2)[2], "6");
  v->SetCellData(0, 2, "TEXT", "10");
  EXPECT_EQ(v->GetTotalTexts(0, 2)[2], "15");
  doc->m_arRows[1][2] = "20";  // behind the view's back: the cache stands
  EXPECT_EQ(v->GetTotalTexts(0, 2)[2], "15");
  v->RedrawTotals();
  EXPECT_EQ(v->GetTotalTexts(0, 2)[2], "33");
}

// Amounts of tens of billions with cents and products of tens of trillions
// total to the cent, with no remainder of the last bits of a double and no
// "-0" where the rows cancel.
TEST_F(ForthView, TotalsOfLargeAmountsAreExactToTheirDecimals) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  struct Case {
    std::vector<std::string> amounts;
    std::string total;
  };
  const std::vector<Case> cases = {
      {{"90000000000.01", "0.01", "-90000000000.02"}, DoubleToText(0)},
      {{"90000000000.01", "90000000000.01", "90000000000.01"}, "270000000000.03"},
      {{"12345678901234.57", "12345678901234.57", "12345678901234.57"}, "37037036703703.71"},
      {{"0.1", "0.2", "-0.3"}, DoubleToText(0)},
      {{"-1.5", "", "0.25"}, "-1.25"},
  };
  for (const Case& c : cases) {
    FillRows(v, doc, 3);
    for (int i = 0; i < 3; ++i)
      doc->m_arRows[static_cast<size_t>(i)][2] = c.amounts[static_cast<size_t>(i)];
    v->RedrawTotals();
    EXPECT_EQ(v->GetTotalTexts(0, 2)[2], c.total) << c.amounts[0] << " " << c.amounts[1];
  }
}

// Typing into a cell makes the document modified (closing asks before the
// typed data are dropped); a read-only view changes nothing.
TEST_F(ForthView, TypedCellMakesTheDocumentModified) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(v, doc, 2);
  doc->setModifiedFlag(false);
  v->setFocus();
  v->SetCaretCell(0, 2, 0, "TEXT");
  QTest::keyClicks(v, "7");
  EXPECT_EQ(doc->m_arRows[0][2], "71");
  EXPECT_TRUE(doc->isModified());

  doc->setModifiedFlag(false);
  v->m_bEditable = false;
  v->SetCaretCell(1, 2, 0, "TEXT");
  QTest::keyClicks(v, "7");
  EXPECT_EQ(doc->m_arRows[1][2], "2");
  EXPECT_FALSE(doc->isModified());
}

// An input method hands a whole word over at once: the cell keeps what fits
// it and drops the rest, character by character, as typing it key by key
// does (the code column is 10 wide, the amount has at most 2 decimals).
TEST_F(ForthView, AWordFromTheInputMethodKeepsWhatTheCellTakes) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(v, doc, 2);
  v->resize(900, 400);
  v->show();
  v->setFocus();
  struct Case {
    int col;
    std::string before;
    QString word;
    std::string after;
  };
  const std::vector<Case> cases = {
      {0, "102", QStringLiteral("一二三四五"), "102一二三"},
      {0, "1024", QStringLiteral("一二三a"), "1024一二三"},
      {1, "", QStringLiteral("银行存款"), "银行存款"},
      {2, "300", QStringLiteral("。25"), "300.25"},
      {2, "300", QStringLiteral(".256"), "300.25"},
      {2, "", QStringLiteral("12a3"), "123"},
  };
  for (const Case& c : cases) {
    doc->m_arRows[0][static_cast<size_t>(c.col)] = c.before;
    v->SetCaretCell(0, c.col, 0, "TEXT");
    QTest::keyClick(v, Qt::Key_End);
    QInputMethodEvent ev;
    ev.setCommitString(c.word);
    QApplication::sendEvent(v, &ev);
    EXPECT_EQ(doc->m_arRows[0][static_cast<size_t>(c.col)], c.after) << c.word.toStdString();
    EXPECT_EQ(v->m_nCaretPos, platform::text::gbkWidth(c.after)) << c.word.toStdString();
  }
  // Undo takes the kept characters back one by one.
  v->UndoRedo(true);
  EXPECT_EQ(doc->m_arRows[0][2], "12");
  EXPECT_TRUE(messages.texts().empty());
}

// Saving the document turns the save command of its windows' context menu
// off until the next edit; a failed save leaves it on.
TEST_F(ForthView, SavingTurnsTheWindowsSaveCommandOff) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  v->setFocus();
  v->SetCaretCell(0, 2, 0, "TEXT");
  QTest::keyClicks(v, "7");
  ASSERT_EQ(doc->m_arRows[0][2], "71200.5");
  EXPECT_TRUE(v->IsContextCommandEnabled(platform::cmd::FileSave));
  script().saveResult = false;
  doc->onCommand(platform::cmd::FileSave);
  EXPECT_TRUE(v->IsContextCommandEnabled(platform::cmd::FileSave));
  script().saveResult = true;
  doc->onCommand(platform::cmd::FileSave);
  EXPECT_EQ(script().saves, 2);
  EXPECT_FALSE(doc->isModified());
  EXPECT_FALSE(v->IsContextCommandEnabled(platform::cmd::FileSave));
  QTest::keyClicks(v, "1");
  EXPECT_TRUE(v->IsContextCommandEnabled(platform::cmd::FileSave));
}

// A block pasted over cells writes what falls on the table; what falls
// below its last row or right of its last column is counted and said.
TEST_F(ForthView, PastedValuesOutsideTheTableAreSaid) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
  struct Case {
    int row, col;
    std::string block;
    std::vector<std::string> row1;  // row 1 afterwards
    std::string message;            // empty: none
  };
  const std::vector<Case> cases = {
      {1,
       1,
       "甲\t10\r\n乙\t20\r\n丙\t30\r\n",
       {"101", "甲", "10", "4"},
       "有4个单元格的内容落在表格之外，没有粘贴。"},
      {1, 2, "5\t6\t7\n", {"101", "项目1", "5", "6"}, "有1个单元格的内容落在表格之外，没有粘贴。"},
      // Empty lines and cells outside lose nothing.
      {1, 1, "丁\t\n\t\n", {"101", "丁", "", "4"}, ""},
  };
  for (const Case& c : cases) {
    FillRows(v, doc, 2);
    doc->m_arRows[1][0] = "101";
    messages.shown.clear();
    v->SetCaretCell(c.row, c.col, 0, "TEXT");
    SetClipboardText(c.block, CF_TEXT);
    v->Paste();
    ASSERT_EQ(doc->m_arRows.size(), 2u) << c.block;
    doc->m_arRows[1].resize(4);
    EXPECT_EQ(doc->m_arRows[1], c.row1) << c.block;
    EXPECT_EQ(messages.texts(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.block;
  }
  // A block as wide as the table at its first column is inserted as rows;
  // what stands right of the last column is said too.
  FillRows(v, doc, 2);
  messages.shown.clear();
  v->SetCaretCell(1, 0, 0, "TEXT");
  SetClipboardText("201\t甲\t10\t20\t备注\n202\t乙\t5\t10\t\n", CF_TEXT);
  v->Paste();
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(doc->m_arRows[1][0], "201");
  EXPECT_EQ(doc->m_arRows[2][2], "5");
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"有1个单元格的内容落在表格之外，没有粘贴。"});
}

// A block whose first line is very wide over many short lines is read only
// as far as each line goes, pasted over cells or inserted as rows: the
// cells looked at follow the text's size, not lines times the first line's
// width, and what is written and said stays the same.
TEST_F(ForthView, AWideFirstLineOverManyShortLinesIsReadLineByLine) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
  const int n = 2000;
  std::string block = "a" + std::string(n, '\t') + "\n";
  for (int i = 0; i < n; ++i) block += "b\n";
  struct Case {
    int col;                        // caret column on row 1
    std::size_t rowsAfter;          // rows of the document afterwards
    std::vector<std::string> row1;  // row 1 afterwards
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      // Over cells: the lines below the table are counted.
      {1, 2, {"101", "a", "", ""}, {"有2000个单元格的内容落在表格之外，没有粘贴。"}},
      // At the first column, as wide as the table: inserted as rows.
      {0, 2 + n + 1, {"a", "", "", ""}, {}},
  };
  for (const Case& c : cases) {
    FillRows(v, doc, 2);
    doc->m_arRows[1][0] = "101";
    messages.shown.clear();
    v->SetCaretCell(1, c.col, 0, "TEXT");
    SetClipboardText(block, CF_TEXT);
    v->Paste();
    ASSERT_EQ(doc->m_arRows.size(), c.rowsAfter) << c.col;
    doc->m_arRows[1].resize(4);
    EXPECT_EQ(doc->m_arRows[1], c.row1) << c.col;
    if (c.col == 0) {
      EXPECT_EQ(doc->m_arRows[2][0], "b");
    }
    EXPECT_EQ(messages.texts(), c.messages) << c.col;
    EXPECT_LT(v->m_nPasteCellsRead, 10 * n) << c.col;
  }
}

// A computed column whose formula cannot be read is said once, when the
// rows are computed; the totals, made again at every repaint after an edit,
// say nothing more.
TEST_F(ForthView, AFormulaThatCannotBeReadIsSaidOnceNotAtEveryRepaint) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  v->resize(900, 400);
  v->show();
  v->setFocus();
  doc->m_arFormula[3] = "#c3 \"a{b";
  messages.shown.clear();
  doc->CalcFormulaColumns();
  ASSERT_EQ(messages.texts(), std::vector<std::string>{"栏公式：“#c3 \"a{b”出错！"});
  v->SetCaretCell(0, 2, 0, "TEXT");
  for (const char* key : {"1", "2"}) {
    QTest::keyClicks(v, key);
    v->viewport()->repaint();
  }
  EXPECT_EQ(doc->m_arRows[0][2], "121200.5");
  EXPECT_EQ(messages.shown.size(), 1u);
  // The amounts are still summed.
  EXPECT_EQ(v->GetTotalTexts(0, 1)[2], "121500.5");
}

// A whole-row delete moves the rows under it up with everything they hold:
// the cells behind the shown columns and the row marks go with the shown
// cells.
TEST_F(ForthView, DeletedRowsTakeNothingOfTheRowsMovedUp) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  doc->m_nExtraCells = 1;
  FillRows(v, doc, 4);
  const std::size_t hidden = static_cast<std::size_t>(doc->m_nColNum);
  doc->m_arRowMark.clear();
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(doc->m_arRows[i].size(), hidden + 1);
    doc->m_arRows[i][hidden] = "隐" + std::to_string(i);
    doc->m_arRowMark.push_back(std::string(hidden, '0'));
  }
  doc->m_arRowMark[2][1] = '1';
  v->setFocus();
  v->SelectBlock(1, 0, "TEXTL");
  QTest::keyClick(v, Qt::Key_Delete);
  ASSERT_EQ(doc->m_arRows.size(), 3u);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < doc->m_arRows.size(); ++i)
    rows.push_back(doc->m_arRows[i][1] + "|" + doc->m_arRows[i][hidden] + "|" + doc->m_arRowMark[i]);
  const std::string blank(hidden - 2, '0');
  EXPECT_EQ(rows, (std::vector<std::string>{"项目0|隐0|00" + blank, "项目2|隐2|01" + blank,
                                            "项目3|隐3|00" + blank}));
}

TEST_F(ForthView, LabelsAndNumberDisplay) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  // The label column is the widest text column before the number columns.
  EXPECT_EQ(v->GetLabelColumn(), 1);
  doc->m_arWidth[1] = 10;
  EXPECT_EQ(v->MakeTotalLabel("合"), "合  计");
  EXPECT_EQ(v->MakeTotalLabel("累"), "累  计");
  doc->m_arWidth[1] = 6;
  doc->m_arWidth[0] = 5;
  EXPECT_EQ(v->MakeTotalLabel("合"), "合计");
  // Number display: rounded to the most decimals, cut to the least,
  // thousands separated, zero empty.
  EXPECT_EQ(FormatNumber(StrToDouble("1234.5"), 0, 2, 4, 0, ""), "1,234.50");
  EXPECT_EQ(FormatNumber(StrToDouble("0"), 0, 2, 4, 0, ""), "");
}

// A paint device that keeps every text drawn on it, where the text starts
// and the clip it is drawn in.
class DrawnTextDevice : public QPaintDevice {
 public:
  struct Drawn {
    std::string text;
    double left;
    QRectF clip;  // empty: no clip
  };
  std::vector<Drawn> drawn;
  QPaintEngine* paintEngine() const override { return &m_engine; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 2000;
      case PdmHeight:
        return 1500;
      case PdmWidthMM:
        return 529;
      case PdmHeightMM:
        return 397;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(m);
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawnTextDevice* device) : QPaintEngine(AllFeatures), m_device(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      m_device->drawn.push_back(
          {item.text().toStdString(), p.x(),
           painter()->hasClipping() ? painter()->clipBoundingRect() : QRectF()});
    }
    Type type() const override { return User; }

   private:
    DrawnTextDevice* m_device;
  };
  mutable Engine m_engine{this};
};

// A number wider than its column shows whole: without its separators when
// that is enough, else as a row of "*", never with its first digits cut
// off by the cell's edge. The body cells and the total row alike.
TEST_F(ForthView, NumbersTooWideForTheirColumnShowWholeOrAsStars) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(v, doc, 3);
  doc->m_arRows[0][2] = "1234567890.12";
  doc->m_arRows[1][2] = "12345678.9";
  doc->m_arRows[2][2] = "5";
  doc->CalcFormulaColumns();
  // The columns share the page: a wide name column leaves the numbers
  // columns of 10 and 5 characters.
  doc->m_arWidth[1] = 100;
  doc->m_arWidth[2] = 10;
  doc->m_arWidth[3] = 5;
  v->SetupLayout();
  v->RecalcLayout(true);
  v->RedrawTotals();
  DrawnTextDevice device;
  {
    QPainter painter(&device);
    platform::DrawContext dc(painter, false);
    v->onDraw(dc);
  }
  const std::set<std::string> values = {"1234567890.12", "12345678.9",   "5",
                                        "2469135780.24", "24691357.8",   "10",
                                        "1246913574.02", "2493827148.04"};
  std::set<std::string> shown;
  int stars = 0;
  for (const DrawnTextDevice::Drawn& d : device.drawn) {
    std::string plain;
    for (char c : d.text)
      if (c != ',') plain += c;
    const bool isStars = !d.text.empty() && d.text.find_first_not_of('*') == std::string::npos;
    if (!values.count(plain) && !isStars) continue;
    SCOPED_TRACE(d.text);
    if (isStars)
      ++stars;
    else
      shown.insert(plain);
    if (!d.clip.isEmpty()) {
      EXPECT_GE(d.left, d.clip.left() - 0.5);
    }
  }
  // The small values show as they are; each of the others shows as itself
  // or as stars.
  EXPECT_TRUE(shown.count("5"));
  EXPECT_TRUE(shown.count("10"));
  EXPECT_EQ(shown.size() + static_cast<std::size_t>(stars), values.size());
  EXPECT_GT(stars, 0);
  v->resize(1000, 300);
  gridtest::saveShot(v->grab().toImage(), "forth_view_narrow_numbers.png");
}

TEST_F(ForthView, ReloadRowsReadsTheTableAgain) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  year.execute("INSERT INTO XM VALUES('103','应收账款',50)");
  v->m_nCaretRow = 1;
  v->m_arUndo.push_back(CQzUndoItem(0, 1, 1, "TEXT", "旧"));
  v->m_arRedo.push_back(CQzUndoItem(0, 0, 1, "TEXT", "新"));
  v->ReloadRows();
  // Undo items of the rows read before go with them.
  EXPECT_TRUE(v->m_arUndo.empty());
  EXPECT_TRUE(v->m_arRedo.empty());
  ASSERT_EQ(doc->m_arRows.size(), 3u);
  EXPECT_EQ(v->m_nBodyRows, 3);
  EXPECT_EQ(doc->m_arRows[2][1], "应收账款");
  EXPECT_EQ(doc->m_arRows[2][3], "100");  // the computed column
}

TEST_F(ForthView, ReopenWithCancelKeepsTheDocumentAndOpensNothing) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const int live = DemoDoc::live();
  doc->setModifiedFlag(true);
  script().dataModified = true;
  messages.answers.push_back(platform::MsgAnswer::Cancel);
  v->ReopenEntry(1);
  processDeletes();
  EXPECT_EQ(DemoDoc::live(), live);
  EXPECT_FALSE(doc->isClosing());
  EXPECT_EQ(doc->firstView(), v);
}

TEST_F(ForthView, ReopenClosesFirstThenOpensTheEntryAnew) {
  DemoDoc* doc = nullptr;
  TotalView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  QPointer<DemoDoc> old(doc);
  calls().clear();
  v->ReopenEntry(1);
  processDeletes();
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(DemoDoc::live(), 1);
  EXPECT_NE(std::find(calls().begin(), calls().end(), "QueryParameters"), calls().end());
}

TEST_F(ForthView, NewDoesNothingMoreForAnOpenOnlyEntry) {
  DemoDoc* doc = open(kKindB, 0, true);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<TotalView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  v->ReopenEntry(0);
  processDeletes();
  EXPECT_EQ(DemoDoc::live(), 0);
}

TEST_F(ForthView, TwoWindowsOfOneDocumentWorkOnItsRows) {
  DemoDoc* doc = nullptr;
  TotalView* a = OpenView(&doc);
  ASSERT_NE(a, nullptr);
  FillRows(a, doc, 4);
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::WindowNew));
  QCoreApplication::processEvents();
  TotalView* b = nullptr;
  for (platform::ScrollView* v : doc->views())
    if (v != a) b = dynamic_cast<TotalView*>(v);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->m_nBodyRows, 4);
  ASSERT_EQ(b->GetTotalTexts(0, 3)[2], "10");
  // A cell changed in window A changes the total window B shows.
  a->SetCellData(0, 2, "TEXT", "5");
  EXPECT_EQ(b->GetTotalTexts(0, 3)[2], "14");
  // Window A fills a new last row; window B takes the row.
  a->SetCaretCell(3, 1, 0, "TEXT");
  a->AppendRowIfFilled();
  a->SetCellData(4, 1, "TEXT", "新行");
  ASSERT_EQ(doc->m_arRows.size(), 5u);
  EXPECT_EQ(b->m_nBodyRows, 5);
  // Window B deletes the first row: the rows move up, A's row is kept.
  b->setFocus();
  b->SelectBlock(0, 0, "TEXTL");
  QTest::keyClick(b, Qt::Key_Delete);
  std::vector<std::string> names;
  for (const auto& row : doc->m_arRows) names.push_back(row[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"项目1", "项目2", "项目3", "新行"}));
  EXPECT_EQ(a->m_nBodyRows, 4);
  // A's caret stood on the row that went: it stays on the last row.
  a->SetCaretCell(3, 1, 0, "TEXT");
  b->SelectBlock(2, 0, "TEXTL");
  QTest::keyClick(b, Qt::Key_Delete);
  EXPECT_EQ(a->m_nBodyRows, 3);
  EXPECT_EQ(a->m_nCaretRow, 2);
}

}  // namespace
}  // namespace formtest

namespace formtest {
namespace {

// A data-bound view whose page setup dialog makes the change `edit` makes
// (a row spacing of 60 unless a test sets another) and answers OK;
// `meanwhile` runs while the dialog is open.
class SetupView : public FootRowsView {
 public:
  static std::function<void()>& meanwhile() {
    static std::function<void()> f;
    return f;
  }
  static std::function<void(CQzPageSetup&)>& edit() {
    static std::function<void(CQzPageSetup&)> f;
    return f;
  }
  int RunPageSetupDialog(CQzPageSetup& copy) override {
    if (meanwhile()) meanwhile()();
    if (edit())
      edit()(copy);
    else
      copy.PageRow = 60;
    return IDOK;
  }
};

class FormPageSetup : public ForthView {
 protected:
  void SetUp() override {
    ForthView::SetUp();
    demoViewFactory() = QzFormViewFactory<SetupView>();
    replacePageSetupTables(year);
  }
  void TearDown() override {
    SetupView::meanwhile() = {};
    SetupView::edit() = {};
    ForthView::TearDown();
  }
  int stored(const std::string& mode) {
    return count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND sFieldMode='" + mode + "'");
  }
};

// A window left open on a copy of a form whose template another program
// deleted or renumbered while the page setup dialog was open: the setup is
// not stored under the old number, where the next template given that
// number would find it.
TEST_F(FormPageSetup, WindowOnATemplateGoneMeanwhileDoesNotStoreItsSetup) {
  year.lockShared();  // the year file as a second program finds it
  platform::db::Database other;
  other.open(year.name());
  struct Case {
    const char* name;
    std::vector<std::string> sql;  // what the other program does
    int result;
    int underOne;
  };
  const std::vector<Case> cases = {
      {"kept", {}, 1, 1},
      {"deleted",
       {"DELETE FROM QzFormList WHERE nFlag=501 AND nForm=1",
        "DELETE FROM QzFormFormula WHERE nFlag=501 AND nForm=1"},
       IDCANCEL,
       0},
      {"renumbered",
       {"UPDATE QzFormList SET nForm=12 WHERE nFlag=501 AND nForm=1",
        "UPDATE QzFormFormula SET nForm=12 WHERE nFlag=501 AND nForm=1"},
       IDCANCEL,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    year.execute("DELETE FROM QZPAGESET");
    DemoDoc* doc = open(kKindA, 1);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=1"), 1);
    auto* v = dynamic_cast<SetupView*>(doc->firstView());
    ASSERT_NE(v, nullptr);
    const int spacing = v->m_pageSetup.PageRow;
    messages.shown.clear();
    // The other program's change commits while this one waits to write.
    SetupView::meanwhile() = [&] {
      if (c.sql.empty()) return;
      other.beginTrans();
      for (const std::string& s : c.sql) other.execute(s);
    };
    // While the message is up, the year file is not kept locked.
    int depthAtMessage = -1;
    messages.onShow = [&](const platform::MessageRequest&) {
      depthAtMessage = year.transactionDepth();
    };
    int result = 0;
    {
      OtherWriter writer(year, other);
      result = v->OnPageSetup();
      EXPECT_EQ(writer.waits > 0, !c.sql.empty());
    }
    messages.onShow = {};
    EXPECT_EQ(depthAtMessage, c.result == IDCANCEL ? 0 : -1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(stored("1"), c.underOne);
    if (c.result == IDCANCEL) {
      EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
                "文档模板已被删除或改号，所作修改不能存盘！");
      EXPECT_EQ(v->m_pageSetup.PageRow, spacing);
    } else {
      EXPECT_EQ(v->m_pageSetup.PageRow, 60);
    }
    app->closeAllDocuments();
    processDeletes();
    for (const char* table : {"QzFormList", "QzFormFormula"})
      year.execute(std::string("DELETE FROM ") + table + " WHERE nFlag=501 AND nForm=12");
  }
}

// The page setup made in one window of a document (窗口 → 新建窗口) is the
// other window's too: it shows and prints with it, and its own page setup
// starts from it instead of storing the former setup over it.
TEST_F(FormPageSetup, SecondWindowTakesThePageSetupOfTheFirst) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* a = dynamic_cast<SetupView*>(doc->firstView());
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::WindowNew));
  QCoreApplication::processEvents();
  SetupView* b = nullptr;
  for (platform::ScrollView* v : doc->views())
    if (v != a) b = dynamic_cast<SetupView*>(v);
  ASSERT_NE(b, nullptr);
  a->resize(600, 400);
  b->resize(600, 400);
  SetupView::edit() = [](CQzPageSetup& ps) {
    ps.PageRow = 60;
    ps.lfText.lfHeight = -20;
  };
  ASSERT_EQ(a->OnPageSetup(), 1);
  EXPECT_EQ(b->m_pageSetup.PageRow, 60);
  EXPECT_EQ(b->m_pageSetup.lfText.lfHeight, -20);
  EXPECT_EQ(b->GetVisibleRowCount(false), a->GetVisibleRowCount(false));
  // Window B changes the margin only: the row spacing stays.
  SetupView::edit() = [](CQzPageSetup& ps) { ps.PageLeft = 300; };
  ASSERT_EQ(b->OnPageSetup(), 1);
  CQzPageSetup stored;
  stored.Load(&year, kKindA, "0");
  EXPECT_EQ(stored.PageRow, 60);
  EXPECT_EQ(stored.lfText.lfHeight, -20);
  EXPECT_EQ(stored.PageLeft, 300);
  EXPECT_EQ(a->m_pageSetup.PageLeft, 300);
}

// File New and File Open inside a window left open on a template deleted
// from the template box or renumbered by another program: the entry is not
// opened again, as that would store a default template under the old
// number (the deleted template back, or a second one beside the renumbered).
TEST_F(ForthView, NewOrOpenInAWindowOnATemplateGoneIsRefused) {
  QWidget host;
  ASSERT_TRUE(module->CreatePane(&host));
  auto* list = qobject_cast<CQzTemplateList*>(module->GetPane());
  ASSERT_NE(list, nullptr);
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"deleted",
       [&] {
         list->ClearSelection();
         list->SetItemSelected(list->FindRow(kKindA, 3), true);
         messages.queueAnswer(platform::MsgAnswer::Yes);
         list->OnDeleteItem();
       }},
      {"renumbered",
       [&] {
         for (const char* table : {"QzFormList", "QzFormFormula", "QzFormTopWord"})
           year.execute(std::string("UPDATE ") + table +
                        " SET nForm=12 WHERE nFlag=501 AND nForm=3");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    year.execute("DELETE FROM QzFormList WHERE nFlag=501 AND nForm<>0");
    // A template the users made: number 3 of kind A.
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 3);
    t.sFna = "用户表";
    t.nOpen = 1;
    t.nTopNum = 1;
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(102, 2020, 0, 0, "名称/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(103, 1212, 0, 2, "金额/NUMBER/RIGHT/10");
    t.arFormula.push_back(f);
    t.StoreWhole();
    module->RefreshPane();
    DemoDoc* doc = open(kKindA, 3);
    ASSERT_NE(doc, nullptr);
    auto* v = dynamic_cast<TotalView*>(doc->firstView());
    ASSERT_NE(v, nullptr);
    c.meanwhile();
    QPointer<DemoDoc> guard(doc);
    for (int open : {0, 1}) {
      messages.shown.clear();
      v->ReopenEntry(open);
      processDeletes();
      ASSERT_FALSE(guard.isNull());
      EXPECT_EQ(DemoDoc::live(), 1);
      EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
      EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
                "文档模板已被删除或改号，不能新建或打开！");
    }
    app->closeAllDocuments();
    processDeletes();
  }
}

}  // namespace
}  // namespace formtest
