// CSecondView laid out from a form template: region counts from the
// template's notes, the fixed texts (title, notes at their positions, head
// blocks), block captions split into lines, the layout caches per device,
// and the context menu and keys of CThirdView.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

// A template view that records the texts it draws.
class TemplateView : public CSecondView {
 public:
  void DrawCellText(int row, int colOrPos, platform::DrawContext* pDC, const std::string& text,
                    const std::string& align, const std::string& region, int offsetY) override {
    drawn.push_back(region + ":" + std::to_string(row) + "@" + std::to_string(colOrPos) + " " + align +
                    " " + text);
    CSecondView::DrawCellText(row, colOrPos, pDC, text, align, region, offsetY);
  }
  void DrawCell(platform::DrawContext* dc, int row, int col, const std::string& region) override {
    if (region == "TEXT" && row < 3) DrawCellText(row, col, dc, "值" + std::to_string(row), "RIGHT", region, 0);
  }
  std::vector<std::string> drawn;
};

CQzFormTemplate MakeTemplate() {
  CQzFormTemplate t;
  t.nFlag = 701;
  t.nForm = 3;
  t.sFna = "现金日记账";
  t.nTopNum = 2;
  CQzFormFormula f;
  for (const char* spec : {"日期/STRING/LEFT/00", "摘要/STRING/LEFT/00", "借方/NUMBER/RIGHT/10"}) {
    f.Set(101, 1010, 0, 2, spec);
    t.arFormula.push_back(f);
  }
  CQzFormTopWord b;
  b.Set(1, 1, 1, 2, "日\\期");
  t.arTopWord.push_back(b);
  b.Set(2, 1, 3, 1, "摘要与金额");
  t.arTopWord.push_back(b);
  b.Set(2, 2, 2, 2, "摘要");
  t.arTopWord.push_back(b);
  b.Set(3, 2, 9, 7, "借方\\\\金额");  // beyond the columns and head rows
  t.arTopWord.push_back(b);
  CQzFormHeadNote n;
  n.Set(0, 0, 2050, 1, 0, "单位", "单位：示例");   // length 20, at 50 %
  t.arHeadNote.push_back(n);
  n.Set(0, 2, 10, 0, 0, "不用", "不套打");         // bIsUse 0
  t.arHeadNote.push_back(n);
  n.Set(1, 1, 5, 1, 0, "制表", "");                 // empty
  t.arHeadNote.push_back(n);
  return t;
}

class TemplateLayout : public ::testing::Test {
 protected:
  std::unique_ptr<TemplateView> Make(const CQzFormTemplate& t) {
    auto v = std::make_unique<TemplateView>();
    v->m_template = t;
    v->InitViewState();
    for (int i = 0; i < 4; ++i) {
      v->m_pageSetup.Font(i).lfFaceName = kFixedFace;
      v->m_pageSetup.Font(i).lfHeight = i == 0 ? -28 : -14;
    }
    v->resize(700, 420);
    return v;
  }
};

TEST_F(TemplateLayout, RegionCountsComeFromTheNotes) {
  auto v = Make(MakeTemplate());
  EXPECT_TRUE(v->m_bTemplateDriven);
  EXPECT_FALSE(v->m_bFullGrid);
  EXPECT_EQ(v->m_nColumns, 3);
  EXPECT_EQ(v->m_arColumnWidth, std::vector<int>({8, 8, 8}));
  EXPECT_EQ(v->m_nHeadFormRows, 2);
  EXPECT_EQ(v->m_nHeadRows, 3);  // notes on head rows 0 and 2
  EXPECT_EQ(v->m_nFootRows, 2);  // a note on foot row 1
  EXPECT_EQ(v->m_pageSetup.sFieldMode, "3");
  // Without columns, or without column-head rows, the demonstration
  // layout stays.
  CQzFormTemplate none = MakeTemplate();
  none.arFormula.clear();
  auto w = Make(none);
  EXPECT_FALSE(w->m_bTemplateDriven);
  EXPECT_EQ(w->m_arColumnWidth, std::vector<int>({20, 10, 6, 12, 18}));
  CQzFormTemplate flat = MakeTemplate();
  flat.nTopNum = 0;
  EXPECT_FALSE(Make(flat)->m_bTemplateDriven);
}

TEST_F(TemplateLayout, BlockCaptionsSplitAtBackslashes) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"借方", {"借方"}},
      {"借方\\金额", {"借方", "金额"}},
      {"a\\\\b", {"a\\b"}},
      {"a\\\\\\b", {"a\\", "b"}},
      {"\\", {"", ""}},
      {"", {""}},
      {"一\\二\\三", {"一", "二", "三"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(CSecondView::SplitBlockLines(text), lines) << text;
}

TEST_F(TemplateLayout, FixedTextsAtTheirPositions) {
  auto v = Make(MakeTemplate());
  v->show();
  QImage image = v->renderToImage(QSize(700, 420));
  saveShot(image, "template_view.png");
  // Only the note in use with a text is drawn, at (nColPecent mod 100) × 10.
  std::vector<std::string> notes;
  for (const std::string& d : v->drawn)
    if (d.rfind("HEAD", 0) == 0 || d.rfind("FOOT", 0) == 0) notes.push_back(d);
  EXPECT_EQ(notes, std::vector<std::string>({"HEAD:0@500 PERCENT 单位：示例"}));
  // The note starts in the middle of the inner page width.
  int L, T, R, B;
  v->GetMargins(false, L, T, R, B);
  const int inner = v->GetPageExtent(false).width() - L - R;
  EXPECT_EQ(v->GetColumnLeft(500, false, "HEAD", 0, false), L + inner / 2);
  // The blocks are drawn inside the table, nothing right of its last
  // column line.
  const int right = v->GetTextLeft(3, false, "TEXT", 0);
  const int top = v->GetRowTop(0, nullptr, "FORMHEAD");
  const int bottom = v->GetRowTop(0, nullptr, "TEXT");
  for (int y = top + 2; y < bottom - 2; ++y)
    for (int x = right + 4; x < image.width(); ++x)
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(TemplateLayout, CachesAreKeptPerDevice) {
  auto v = Make(MakeTemplate());
  v->show();
  const int screen = v->GetColumnLeft(3, false, "TEXT", 0, true);
  v->m_dPrintUnitsX = v->m_dPrintUnitsY = 4.7244;
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::DrawContext paper(painter, true);
  v->RefreshCaches(&paper);
  const int printed = v->GetColumnLeft(3, true, "TEXT", 0, true);
  EXPECT_NE(printed, screen);
  // A printed page does not change the screen's answers, and a change of
  // widths is seen at once.
  EXPECT_EQ(v->GetColumnLeft(3, false, "TEXT", 0, true), screen);
  v->m_arColumnWidth = {8, 8, 20};
  EXPECT_GT(v->GetColumnLeft(3, true, "TEXT", 0, true), v->GetColumnLeft(2, true, "TEXT", 0, true));
  EXPECT_EQ(v->GetColumnLeft(2, false, "TEXT", 0, true), v->CQzFormView::GetColumnLeft(2, false, "TEXT", 0, true));
  // On paper the last boundary is the page extent less the right margin.
  int L, T, R, B;
  v->GetMargins(true, L, T, R, B);
  EXPECT_EQ(printed, v->GetPageExtent(true).width() - R);
}

}  // namespace
}  // namespace gridtest

namespace formtest {
namespace {

class MenuView : public CForthView {
 public:
  bool IsCommandEnabled(int id) override { return id != refused; }
  void PrepareContextMenu(platform::Menu* popup) override {
    prepared = static_cast<int>(popup->size());
  }
  bool OnEnterKey() override {
    ++enters;
    return true;
  }
  void OnDoubleClick() override {
    ++doubleClicks;
    if (onDoubleClick) onDoubleClick();
  }
  std::function<void()> onDoubleClick;
  bool Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return OnKeyDown(key, mods); }
  int refused = 0;
  int prepared = 0;
  int enters = 0;
  int doubleClicks = 0;
};

class ThirdMenu : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<MenuView>();
    FormFixture::SetUp();
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
};

TEST_F(ThirdMenu, ContextMenuItemsKeysAndDoubleClick) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<MenuView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  const platform::Menu& popup = v->ContextPopup();
  std::vector<int> ids;
  for (const auto& item : popup) ids.push_back(item.separator ? 0 : item.id);
  EXPECT_EQ(ids, std::vector<int>({43412, 43413, 0, 57635, 57634, 57637, 43401, 43402, 43403, 43404,
                                   43007, 57642, 0, 57636, 57640, 57641}));
  EXPECT_EQ(v->prepared, static_cast<int>(popup.size()));
  // Enabled by the caret and the selection.
  v->SetCaretCell(0, 1, 0, "TEXT");
  EXPECT_FALSE(v->IsContextItemEnabled(57634));  // nothing selected
  EXPECT_TRUE(v->IsContextItemEnabled(43403));
  EXPECT_FALSE(v->IsContextItemEnabled(57640));  // nothing searched yet
  v->m_strFind = "现金";
  EXPECT_TRUE(v->IsContextItemEnabled(57640));
  v->refused = 43403;
  EXPECT_FALSE(v->IsContextItemEnabled(43403));
  v->m_bEditable = false;
  EXPECT_FALSE(v->IsContextItemEnabled(43404));
  EXPECT_TRUE(v->IsContextItemEnabled(43412));
  v->m_bEditable = true;
  // Parity items toggle and show their state.
  v->onCommand(kQzCmdPrintOdd);
  platform::CommandUi ui;
  ui.id = kQzCmdPrintOdd;
  v->onUpdateCommand(ui);
  EXPECT_TRUE(ui.checked);
  v->onCommand(kQzCmdPrintEven);
  EXPECT_EQ(v->m_nPrintParity, 2);
  // Keys: Enter goes to the hook first; F2 and a double click to the
  // double-click hook; Delete is the delete command.
  EXPECT_TRUE(v->Key(Qt::Key_Return));
  EXPECT_EQ(v->enters, 1);
  v->onCommand(kQzCmdCellAction);
  EXPECT_EQ(v->doubleClicks, 1);
  // F2 through the frame's accelerators, and a double click.
  QTest::keyClick(v, Qt::Key_F2);
  EXPECT_EQ(v->doubleClicks, 2);
  const QPoint inCell(v->GetTextLeft(1, false, "TEXT", 0) + 8, v->GetTextTop(0, nullptr, "TEXT") + 4);
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, inCell);
  EXPECT_EQ(v->doubleClicks, 3);
  v->SetCaretCell(0, 1, 0, "TEXT");
  v->Key(Qt::Key_A, Qt::ControlModifier);  // select all
  EXPECT_TRUE(v->IsContextItemEnabled(57634));
  v->SetCaretCell(0, 1, 0, "TEXT");
  v->Key(Qt::Key_Delete);
  EXPECT_EQ(doc->m_arRows[0][1], "金");
}

// A double click acts on the cell it lands on. One on a column border, a
// column title, a row's left margin or the empty area beside the rows is
// no cell's action: the cell the caret stood on elsewhere is not filled or
// acted on.
TEST_F(ThirdMenu, DoubleClickOutsideTheCellsRunsNoCellAction) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<MenuView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  v->resize(700, 400);
  QApplication::processEvents();
  // The first point of the viewport, row by row, that hits a zone.
  auto pointIn = [v](const std::string& zone) -> std::optional<QPoint> {
    for (int y = 0; y < v->viewport()->height(); ++y)
      for (int x = 0; x < v->viewport()->width(); ++x) {
        int row = 0, col = 0;
        if (v->HitTestPage(x + v->horizontalScrollBar()->value(), y + v->GetFirstRow(), row, col,
                           nullptr) == zone)
          return QPoint(x, y);
      }
    return std::nullopt;
  };
  int tried = 0;
  for (const char* zone : {"TEXTH", "FORMHEAD", "TEXTL", "OUTCLIENT"}) {
    SCOPED_TRACE(zone);
    const std::optional<QPoint> at = pointIn(zone);
    if (!at) continue;
    ++tried;
    v->SetCaretCell(1, 1, 0, "TEXT");
    v->doubleClicks = 0;
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, *at);
    EXPECT_EQ(v->doubleClicks, 0);
  }
  EXPECT_GE(tried, 3);
  // A right double click is no cell action either.
  const QPoint inCell(v->GetTextLeft(1, false, "TEXT", 0) + 8,
                      v->GetTextTop(0, nullptr, "TEXT") + 4);
  v->doubleClicks = 0;
  QTest::mouseDClick(v->viewport(), Qt::RightButton, Qt::NoModifier, inCell);
  EXPECT_EQ(v->doubleClicks, 0);
  // On a cell it runs, with the caret on that cell.
  v->SetCaretCell(1, 0, 0, "TEXT");
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, inCell);
  EXPECT_EQ(v->doubleClicks, 1);
  EXPECT_EQ(v->m_nCaretRow, 0);
  EXPECT_EQ(v->m_nCaretCol, 1);
}

// A double click that opens a dialog (the account list of the entry
// windows): the button comes up over the dialog, so the grid never sees the
// release. Moving the mouse over the grid afterwards, no button held, is no
// drag: the caret stays on the clicked cell and nothing gets selected.
TEST_F(ThirdMenu, ADoubleClickWhoseReleaseWentToADialogLeavesNoDragBehind) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<MenuView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  v->onDoubleClick = [v] {
    QDialog dlg(v);
    QTimer::singleShot(0, &dlg, [&dlg] {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), dlg.mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &release);
      dlg.accept();
    });
    dlg.exec();
  };
  const QPoint inCell(v->GetTextLeft(1, false, "TEXT", 0) + 8,
                      v->GetTextTop(0, nullptr, "TEXT") + 4);
  const QPoint other(v->GetTextLeft(0, false, "TEXT", 0) + 8,
                     v->GetTextTop(1, nullptr, "TEXT") + 4);
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, inCell);
  ASSERT_EQ(v->doubleClicks, 1);
  QMouseEvent hover(QEvent::MouseMove, QPointF(other), v->viewport()->mapToGlobal(QPointF(other)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &hover);
  EXPECT_EQ(v->m_nCaretRow, 0);
  EXPECT_EQ(v->m_nCaretCol, 1);
  EXPECT_FALSE(v->HasSelection());
  // A drag with the button held still selects.
  v->onDoubleClick = nullptr;
  QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::NoModifier, inCell);
  QMouseEvent drag(QEvent::MouseMove, QPointF(other), v->viewport()->mapToGlobal(QPointF(other)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &drag);
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier, other);
  EXPECT_TRUE(v->HasSelection());
  EXPECT_EQ(v->m_nCaretRow, 1);
}

TEST_F(ThirdMenu, FillFromNeighbourTakesTheNearestTextOfTheColumn) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<MenuView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  doc->m_arRows[0][1] = "";
  v->SetCaretCell(0, 1, 0, "TEXT");
  v->FillFromNeighbour();
  EXPECT_EQ(doc->m_arRows[0][1], "银行存款");
  // A cell with a text is left alone.
  v->SetCaretCell(1, 0, 0, "TEXT");
  v->FillFromNeighbour();
  EXPECT_EQ(doc->m_arRows[1][0], "102");
}

// A cell emptied with Backspace and then filled from its neighbour: undo
// does not write the deleted characters back over the filled text, as the
// fill is no step of its own; undo steps of other cells still undo.
TEST_F(ThirdMenu, UndoAfterAFillFromTheNeighbourKeepsTheFilledText) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<MenuView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  v->SetCaretCell(1, 0, 3, "TEXT");
  v->Key(Qt::Key_Backspace);  // 102 -> 10, in another cell
  v->SetCaretCell(0, 1, 4, "TEXT");
  v->Key(Qt::Key_Backspace);
  v->Key(Qt::Key_Backspace);
  ASSERT_EQ(doc->m_arRows[0][1], "");
  v->FillFromNeighbour();
  ASSERT_EQ(doc->m_arRows[0][1], "银行存款");
  v->onCommand(platform::cmd::EditUndo);
  EXPECT_EQ(doc->m_arRows[0][1], "银行存款");
  EXPECT_EQ(doc->m_arRows[1][0], "102");
}

}  // namespace
}  // namespace formtest
