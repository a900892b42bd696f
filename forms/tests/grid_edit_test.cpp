// Grid view operation: keys across regions, typing in place (keys and input
// methods), deletion, the clipboard, undo and redo, mouse selection, border
// dragging and appending rows.

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_clipboard.h"
#include "grid_fixture.h"
#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"

namespace gridtest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class GridEdit : public ::testing::Test {
 protected:
  template <class V = MemGridView>
  std::unique_ptr<V> Make(int rows, std::vector<int> widths = {10, 10, 8},
                          std::vector<std::string> types = {"STRING", "STRING", "NUMBER"},
                          QSize size = QSize(700, 500)) {
    auto v = std::make_unique<V>(widths, types);
    v->Fill(rows);
    v->InitViewState();
    v->UseFixedFonts();
    v->m_bEditable = true;
    v->resize(size);
    v->show();
    v->onInitialUpdate();
    v->activateWindow();
    v->setFocus();
    QApplication::processEvents();
    return v;
  }
  void Type(MemGridView* v, const QString& text) {
    QInputMethodEvent ev;
    ev.setCommitString(text);
    QApplication::sendEvent(v, &ev);
  }
  static std::string Caret(const MemGridView& v) {
    return v.m_strCaretRegion + ":" + std::to_string(v.m_nCaretRow) + "," +
           std::to_string(v.m_nCaretCol) + "@" + std::to_string(v.m_nCaretPos);
  }
  // Mouse events at a page point of the view.
  void Mouse(MemGridView* v, QEvent::Type type, int x, int y, Qt::MouseButton button,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF p(x - v->horizontalScrollBar()->value(), y - v->GetFirstRow());
    QMouseEvent ev(type, p, v->viewport()->mapToGlobal(p),
                   type == QEvent::MouseMove ? Qt::NoButton : button,
                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
    QApplication::sendEvent(v->viewport(), &ev);
  }
  // The middle of a cell, page coordinates.
  static QPoint Mid(MemGridView* v, int row, int col, const std::string& region = "TEXT") {
    const platform::Rect rc = v->GetCellRect(row, col, region, nullptr);
    return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  }

  FakeQzApp app;
  ScopedQzApp scoped{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
};

TEST_F(GridEdit, KeysMoveAcrossRegions) {
  auto v = Make(4);
  v->placed[{"HEAD", 0, 2}] = "单位";
  EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
  QTest::keyClick(v.get(), Qt::Key_Right);  // editable: over "行" (two columns)
  EXPECT_EQ(Caret(*v), "TEXT:0,0@2");
  QTest::keyClick(v.get(), Qt::Key_Right);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@3");
  QTest::keyClick(v.get(), Qt::Key_End);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@6");  // "行0列0"
  QTest::keyClick(v.get(), Qt::Key_Home);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
  QTest::keyClick(v.get(), Qt::Key_Tab);
  EXPECT_EQ(Caret(*v), "TEXT:0,1@0");
  QTest::keyClick(v.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
  EXPECT_FALSE(v->HasSelection());
  // Up from the first body row: the head row, column limited to its cells.
  v->SetCaretCell(0, 2, 0, "TEXT");
  QTest::keyClick(v.get(), Qt::Key_Up);
  EXPECT_EQ(Caret(*v), "HEAD:0,2@0");
  QTest::keyClick(v.get(), Qt::Key_Down);
  EXPECT_EQ(Caret(*v), "TEXT:0,2@0");
  // Enter in the last cell of a row: the first cell of the next row.
  QTest::keyClick(v.get(), Qt::Key_Return);
  EXPECT_EQ(Caret(*v), "TEXT:1,0@0");
  // Down from the last row of an empty last row: into the foot.
  v->rows[3] = {"", "", ""};
  v->SetCaretCell(3, 2, 0, "TEXT");
  QTest::keyClick(v.get(), Qt::Key_Down);
  EXPECT_EQ(Caret(*v), "FOOT:0,1@0");
  EXPECT_EQ(v->m_nBodyRows, 4);
  QTest::keyClick(v.get(), Qt::Key_Up);
  EXPECT_EQ(Caret(*v), "TEXT:3,1@0");
  // Ctrl+End and Ctrl+Home.
  QTest::keyClick(v.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Caret(*v), "TEXT:3,2@0");
  QTest::keyClick(v.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
  // A view that is not editable: Home and End go to the row's ends.
  v->m_bEditable = false;
  QTest::keyClick(v.get(), Qt::Key_End);
  EXPECT_EQ(Caret(*v), "TEXT:0,2@0");
  QTest::keyClick(v.get(), Qt::Key_Home);
  EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
}

TEST_F(GridEdit, PageKeysScrollByWholePages) {
  auto v = Make(100);
  const int u = v->GetVisibleRowCount(false);
  ASSERT_GT(u, 3);
  ASSERT_LT(u, 100);
  v->SetCaretCell(2, 1, 0, "TEXT");
  QTest::keyClick(v.get(), Qt::Key_PageDown);
  EXPECT_EQ(v->m_nCaretRow, 2 + u);
  EXPECT_EQ(v->GetFirstRow(), u);
  QTest::keyClick(v.get(), Qt::Key_PageUp);
  EXPECT_EQ(v->m_nCaretRow, 2);
  EXPECT_EQ(v->GetFirstRow(), 0);
  QTest::keyClick(v.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(v->m_nCaretRow, 99);
  EXPECT_EQ(v->GetFirstRow(), 100 - u);
  QTest::keyClick(v.get(), Qt::Key_PageDown);
  EXPECT_EQ(v->m_nCaretRow, 99);
  // The wheel: one row per notch.
  QWheelEvent wheel(QPointF(50, 50), v->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v->viewport(), &wheel);
  EXPECT_EQ(v->GetFirstRow(), 100 - u - 1);
}

TEST_F(GridEdit, TypingInPlaceWithKeysAndInputMethods) {
  auto v = Make(2);
  v->rows[0] = {"", "", ""};
  QTest::keyClicks(v.get(), "ab");
  EXPECT_EQ(v->rows[0][0], "ab");
  Type(v.get(), QStringLiteral("中文"));
  EXPECT_EQ(v->rows[0][0], "ab中文");
  EXPECT_EQ(v->m_nCaretPos, 6);
  EXPECT_TRUE(v->m_bModified);
  // The candidate window goes to the caret.
  EXPECT_TRUE(v->inputMethodQuery(Qt::ImCursorRectangle).toRectF().isValid());
  // Backspace removes the whole character.
  QTest::keyClick(v.get(), Qt::Key_Backspace);
  EXPECT_EQ(v->rows[0][0], "ab中");
  EXPECT_EQ(v->m_nCaretPos, 4);
  QTest::keyClick(v.get(), Qt::Key_Left);
  EXPECT_EQ(v->m_nCaretPos, 2);
  QTest::keyClick(v.get(), Qt::Key_Delete);
  EXPECT_EQ(v->rows[0][0], "ab");
  // "。" in a NUMBER cell is a decimal point; a letter is refused.
  v->SetCaretCell(0, 2, 0, "TEXT");
  Type(v.get(), QStringLiteral("12"));
  Type(v.get(), QStringLiteral("。"));
  Type(v.get(), QStringLiteral("5"));
  QTest::keyClicks(v.get(), "x");
  EXPECT_EQ(v->rows[0][2], "12.5");
  // Typing over several selected cells changes nothing.
  v->m_nAnchorRow = 1;
  v->m_nAnchorCol = 0;
  QTest::keyClicks(v.get(), "z");
  EXPECT_EQ(v->rows[0][2], "12.5");
  EXPECT_EQ(v->rows[1][0], "行1列0");
}

TEST_F(GridEdit, UndoAndRedoSingleCellEdits) {
  auto v = Make(2);
  v->rows[0] = {"", "", ""};
  QTest::keyClicks(v.get(), "ab");
  ASSERT_EQ(v->rows[0][0], "ab");
  EXPECT_EQ(v->m_arUndo.size(), 2u);
  v->UndoRedo(true);
  EXPECT_EQ(v->rows[0][0], "a");
  EXPECT_EQ(v->m_nCaretPos, 1);
  v->UndoRedo(true);
  EXPECT_EQ(v->rows[0][0], "");
  v->UndoRedo(true);  // nothing left
  EXPECT_EQ(v->rows[0][0], "");
  v->UndoRedo(false);
  EXPECT_EQ(v->rows[0][0], "a");
  v->UndoRedo(false);
  EXPECT_EQ(v->rows[0][0], "ab");
  EXPECT_TRUE(v->m_arRedo.empty());
  // An edit that changes nothing is not recorded.
  const size_t n = v->m_arUndo.size();
  v->PushUndo(CQzUndoItem(v->m_nCaretPos, 0, 0, "TEXT", "ab"));
  EXPECT_EQ(v->m_arUndo.size(), n);
  // Undo of a cell that no longer exists is dropped.
  v->m_arUndo.push_back(CQzUndoItem(0, 50, 0, "TEXT", "x"));
  v->UndoRedo(true);
  EXPECT_EQ(v->m_arUndo.size(), n);
  // A new edit clears the redo stack; the caret stays inside a changed text.
  v->UndoRedo(true);
  EXPECT_FALSE(v->m_arRedo.empty());
  QTest::keyClicks(v.get(), "c");
  EXPECT_TRUE(v->m_arRedo.empty());
  v->SetCaretCell(0, 0, 99, "TEXT");
  EXPECT_EQ(v->m_nCaretPos, static_cast<int>(v->rows[0][0].size()));
  v->rows[0][0] = "中";
  v->onUpdate(nullptr, 0);
  EXPECT_EQ(v->m_nCaretPos, 2);
}

// Undo items name their cells by row: once rows are inserted or deleted
// they are dropped, so that an undo never writes into another row.
TEST_F(GridEdit, RowsInsertedOrDeletedEmptyTheUndoStacks) {
  const std::vector<std::pair<const char*, std::function<void(MemGridView*)>>> cases = {
      {"blank row at the caret", [](MemGridView* v) { v->OnInsertRow(false); }},
      {"blank row after the caret", [](MemGridView* v) { v->OnInsertRow(true); }},
      {"whole row deleted",
       [](MemGridView* v) {
         v->m_nAnchorRow = 0;
         v->m_nAnchorCol = 2;
         v->DeleteSelection();
       }},
      {"rows pasted",
       [](MemGridView* v) {
         SetClipboardText("新\t行\t7\n", CF_TEXT);
         v->Paste();
       }},
  };
  for (const auto& [name, op] : cases) {
    SCOPED_TRACE(name);
    auto v = Make(5);
    v->SetCaretCell(2, 1, 0, "TEXT");
    Type(v.get(), "Y");
    Type(v.get(), "Z");
    v->UndoRedo(true);  // something on both stacks
    ASSERT_EQ(v->rows[2][1], "Y行2列1");
    ASSERT_FALSE(v->m_arUndo.empty());
    ASSERT_FALSE(v->m_arRedo.empty());
    v->SetCaretCell(0, 0, 0, "TEXT");
    op(v.get());
    EXPECT_TRUE(v->m_arUndo.empty());
    EXPECT_TRUE(v->m_arRedo.empty());
    const Rows after = v->rows;
    v->UndoRedo(true);
    EXPECT_EQ(v->rows, after);
    v->UndoRedo(false);
    EXPECT_EQ(v->rows, after);
  }
}

// An undone or redone cell is left like a typed one: leaving it reports its
// new text, so that cells computed from it follow.
TEST_F(GridEdit, UndoneTextIsReportedWhenTheCellIsLeft) {
  auto v = Make(2);
  v->SetCaretCell(0, 2, 1, "TEXT");
  v->changes.clear();
  Type(v.get(), "5");
  v->SetCaretCell(1, 1, 0, "TEXT");
  EXPECT_EQ(v->changes, (std::vector<std::string>{"TEXT:0,2=25"}));
  v->changes.clear();
  v->UndoRedo(true);
  EXPECT_EQ(v->rows[0][2], "2");
  EXPECT_EQ(Caret(*v), "TEXT:0,2@1");
  EXPECT_TRUE(v->changes.empty());  // not before the cell is left
  v->SetCaretCell(1, 0, 0, "TEXT");
  EXPECT_EQ(v->changes, (std::vector<std::string>{"TEXT:0,2=2"}));
  v->changes.clear();
  v->UndoRedo(false);
  EXPECT_EQ(v->rows[0][2], "25");
  v->SetCaretCell(1, 0, 0, "TEXT");
  EXPECT_EQ(v->changes, (std::vector<std::string>{"TEXT:0,2=25"}));
  // A cell being typed in is reported when an undo takes the caret away.
  v->changes.clear();
  v->SetCaretCell(1, 1, 0, "TEXT");
  Type(v.get(), "q");
  v->m_arUndo.push_back(CQzUndoItem(0, 0, 0, "TEXT", "旧"));
  v->UndoRedo(true);
  EXPECT_EQ(v->changes, (std::vector<std::string>{"TEXT:1,1=q行1列1"}));
  EXPECT_EQ(v->rows[0][0], "旧");
}

// A Shift used for the last key (a capital letter, a selection) is not
// held any more when a command moves the caret later: undo from the menu or
// the tool bar collapses the selection, and what is typed next goes in.
TEST_F(GridEdit, ShiftOfAnEarlierKeyDoesNotSelectOnLaterCommands) {
  // A key pressed with Shift, then Shift let go, as a keyboard sends them.
  auto shifted = [](MemGridView* v, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier, text);
    QApplication::sendEvent(v, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ShiftModifier, text);
    QApplication::sendEvent(v, &release);
    QTest::keyRelease(v, Qt::Key_Shift);
    ASSERT_FALSE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
  };
  {
    SCOPED_TRACE("undo into another cell after a capital letter");
    auto v = Make(2);
    v->rows[0] = {"", "", ""};
    v->rows[1] = {"", "", ""};
    QTest::keyClicks(v.get(), "x");
    QTest::keyClick(v.get(), Qt::Key_Down);
    shifted(v.get(), Qt::Key_B, QStringLiteral("B"));
    ASSERT_EQ(v->rows[1][0], "B");
    v->onCommand(platform::cmd::EditUndo);
    v->onCommand(platform::cmd::EditUndo);
    EXPECT_EQ(v->rows[0][0], "");
    EXPECT_EQ(Caret(*v), "TEXT:0,0@0");
    EXPECT_FALSE(v->HasSelection());
    Type(v.get(), "q");
    EXPECT_EQ(v->rows[0][0], "q");
  }
  {
    SCOPED_TRACE("undo in the cell after a Shift selection was typed over");
    auto v = Make(2);
    v->rows[0][0] = "中文ab";
    v->SetCaretCell(0, 0, 0, "TEXT");
    shifted(v.get(), Qt::Key_Right);
    shifted(v.get(), Qt::Key_Right);
    ASSERT_TRUE(v->HasSelection());
    Type(v.get(), "Z");
    ASSERT_EQ(v->rows[0][0], "Zab");
    v->onCommand(platform::cmd::EditUndo);
    ASSERT_EQ(v->rows[0][0], "ab");
    EXPECT_FALSE(v->HasSelection());
    Type(v.get(), "Q");  // goes in front, takes nothing away
    EXPECT_EQ(v->rows[0][0], "Qab");
  }
}

TEST_F(GridEdit, CopyCutAndPaste) {
  auto v = Make(4);
  v->rows = {{"a", "b", "1"}, {"c", "d", "2"}, {"e", "f", "3"}, {"g", "h", "4"}};
  v->SetCaretCell(0, 0, 0, "TEXT");
  v->m_nAnchorRow = 1;
  v->m_nAnchorCol = 1;
  ASSERT_TRUE(v->Copy());
  std::string text;
  ASSERT_TRUE(GetClipboardText(text, CF_TEXT));
  EXPECT_EQ(text, "a\tb\nc\td\n");

  // A block narrower than the table overwrites cells from the caret.
  v->SetCaretCell(2, 0, 0, "TEXT");
  SetClipboardText("x\ty\nz\tw", CF_TEXT);  // the last line has no line break
  v->Paste();
  EXPECT_EQ(v->rows[2], (std::vector<std::string>{"x", "y", "3"}));
  EXPECT_EQ(v->rows[3], (std::vector<std::string>{"z", "w", "4"}));
  EXPECT_EQ(v->m_nBodyRows, 4);
  // A NUMBER cell refuses a text.
  v->SetCaretCell(0, 1, 0, "TEXT");
  SetClipboardText("p\tq\n", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[0], (std::vector<std::string>{"a", "p", "1"}));
  // A block as wide as the table in column 0 inserts rows at the caret.
  v->SetCaretCell(1, 0, 0, "TEXT");
  SetClipboardText("n1\tm1\t5\nn2\tm2\t6", CF_TEXT);
  v->Paste();
  ASSERT_EQ(v->m_nBodyRows, 6);
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"n1", "m1", "5"}));
  EXPECT_EQ(v->rows[2], (std::vector<std::string>{"n2", "m2", "6"}));
  EXPECT_EQ(v->rows[3][0], "c");
  EXPECT_EQ(Caret(*v), "TEXT:3,0@0");
  // One field goes in at the caret and can be undone.
  v->SetCaretCell(0, 0, 1, "TEXT");
  SetClipboardText("中", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[0][0], "a中");
  EXPECT_EQ(v->m_nCaretPos, 3);
  v->UndoRedo(true);
  EXPECT_EQ(v->rows[0][0], "a");
  // Cut a range within a cell.
  v->rows[0][1] = "hello";
  v->SetCaretCell(0, 1, 1, "TEXT");
  v->m_nAnchorPos = 4;
  v->Cut();
  ASSERT_TRUE(GetClipboardText(text, CF_TEXT));
  EXPECT_EQ(text, "ell");
  EXPECT_EQ(v->rows[0][1], "ho");
  EXPECT_EQ(v->m_nCaretPos, 1);
}

// Text selected within the caret cell is not what a pasted block replaces:
// a block of whole rows goes in above the caret row, which moves down with
// all its text, and a block in the head, where blocks are not pasted, leaves
// the head cell as it was. Nothing is lost that undo could not bring back.
TEST_F(GridEdit, ABlockPastedOverSelectedTextKeepsThatText) {
  auto v = Make(3);
  v->rows[1][0] = "甲乙丙丁";
  v->placed[{"HEAD", 0, 1}] = "表头文字";
  struct Case {
    const char* name;
    const char* region;
    int row, col;
    const char* block;
  };
  const std::vector<Case> cases = {
      {"whole rows", "TEXT", 1, 0, "n1\tm1\t5\nn2\tm2\t6\n"},
      {"head", "HEAD", 0, 1, "x\ty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rowsBefore = v->rows;
    const auto placedBefore = v->placed;
    v->SetCaretCell(c.row, c.col, 2, c.region);
    v->m_nAnchorPos = 6;  // 乙丙 or 头文 selected
    SetClipboardText(c.block, CF_TEXT);
    v->Paste();
    EXPECT_EQ(v->placed, placedBefore);
    if (std::string(c.region) == "TEXT") {
      ASSERT_EQ(v->rows.size(), rowsBefore.size() + 2);
      EXPECT_EQ(v->rows[1], (std::vector<std::string>{"n1", "m1", "5"}));
      EXPECT_EQ(v->rows[3], rowsBefore[1]);
    } else {
      EXPECT_EQ(v->rows, rowsBefore);
    }
  }
}

// A cell holding a line break or a tab (another program wrote it) is copied
// in a block as one cell: a spreadsheet gets one cell for it, and the block
// pasted back fills the same cells and leaves the row under it alone.
TEST_F(GridEdit, CopiedBlockKeepsOneCellPerCellForCellsWithBreaks) {
  auto v = Make(5);
  v->rows[0] = {"甲\r\n乙", "a\tb", "1"};
  v->rows[1] = {"丙", "c\nd", "2"};
  v->SetCaretCell(0, 0, 0, "TEXT");
  v->m_nAnchorRow = 1;
  v->m_nAnchorCol = 1;
  ASSERT_TRUE(v->Copy());
  std::string text;
  ASSERT_TRUE(GetClipboardText(text, CF_TEXT));
  EXPECT_EQ(text, "甲  乙\ta b\n丙\tc d\n");
  const std::vector<std::string> below = v->rows[4];
  v->SetCaretCell(2, 0, 0, "TEXT");
  v->Paste();
  EXPECT_EQ(v->rows[2], (std::vector<std::string>{"甲  乙", "a b", "22"}));
  EXPECT_EQ(v->rows[3], (std::vector<std::string>{"丙", "c d", "32"}));
  EXPECT_EQ(v->rows[4], below);
}

// A block pasted or emptied over several cells is no undo step; the undo
// and redo steps of the cells it wrote end with it, since they would write
// an earlier text over the new value and leave the block half pasted. Steps
// of other cells still undo.
TEST_F(GridEdit, BlockEditsEndTheUndoStepsOfTheCellsTheyWrite) {
  const std::vector<std::pair<const char*, std::function<void(MemGridView*)>>> cases = {
      {"block pasted",
       [](MemGridView* v) {
         SetClipboardText("x\ty\nz\tw\n", CF_TEXT);
         v->Paste();
       }},
      {"block emptied",
       [](MemGridView* v) {
         v->m_nAnchorRow = 2;
         v->m_nAnchorCol = 1;
         v->DeleteSelection();
       }},
  };
  for (const auto& [name, op] : cases) {
    SCOPED_TRACE(name);
    auto v = Make(5);
    v->SetCaretCell(4, 0, 0, "TEXT");
    Type(v.get(), "Q");  // outside the block
    v->SetCaretCell(2, 1, 0, "TEXT");
    Type(v.get(), "Y");  // inside it
    Type(v.get(), "Z");
    v->onCommand(platform::cmd::EditUndo);  // Z waits to be redone
    ASSERT_EQ(v->rows[2][1], "Y行2列1");
    v->SetCaretCell(1, 0, 0, "TEXT");
    op(v.get());
    const Rows after = v->rows;
    ASSERT_NE(after[2][1], "Y行2列1");
    v->onCommand(platform::cmd::EditRedo);
    EXPECT_EQ(v->rows, after);
    v->onCommand(platform::cmd::EditUndo);
    Rows expected = after;
    expected[4][0] = "行4列0";
    EXPECT_EQ(v->rows, expected);
    v->onCommand(platform::cmd::EditUndo);
    EXPECT_EQ(v->rows, expected);
  }
}

// Characters a cell does not take are named: typed, composed or pasted
// into one cell, or left out of a pasted block (with the count of cells).
TEST_F(GridEdit, CharactersACellRefusesAreNamed) {
  auto v = Make(3, {10, 10, 8}, {"MDBSTRING", "STRING", "NUMBER"});
  v->rows = {{"", "", "1"}, {"a", "b", "2"}, {"c", "d", "3"}};
  auto last = [this] { return messages.shown.empty() ? std::string() : messages.shown.back().text; };
  v->SetCaretCell(0, 0, 0, "TEXT");
  QTest::keyClicks(v.get(), "It's");
  EXPECT_EQ(v->rows[0][0], "Its");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(last(), "字符“'”不能用在这里。");
  // Outside GBK, in a cell of any text type.
  v->SetCaretCell(0, 1, 0, "TEXT");
  // The characters of the word the cell takes are kept.
  Type(v.get(), QStringLiteral("好😀"));
  EXPECT_EQ(v->rows[0][1], "好");
  EXPECT_EQ(last(), "字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。");
  // A letter in a number cell is no character the cell refuses by itself.
  const std::size_t before = messages.shown.size();
  v->SetCaretCell(0, 2, 1, "TEXT");
  QTest::keyClicks(v.get(), "x");
  EXPECT_EQ(v->rows[0][2], "1");
  EXPECT_EQ(messages.shown.size(), before);
  // One field pasted at the caret.
  v->SetCaretCell(1, 0, 1, "TEXT");
  SetClipboardText("O'Brien", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[1][0], "a");
  EXPECT_EQ(last(), "字符“'”不能用在这里。");
  // A block: the refused cell stays as it was, the others are written.
  v->SetCaretCell(1, 0, 0, "TEXT");
  SetClipboardText("x'\ty\nz\tw", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"a", "y", "2"}));
  EXPECT_EQ(v->rows[2], (std::vector<std::string>{"z", "w", "3"}));
  EXPECT_EQ(last(), "字符“'”不能用在这里。\n有1个单元格的内容因此没有粘贴。");
}

// Values a cell does not take for their form or length are reported too:
// the first of them is named, with the count of every cell left out.
TEST_F(GridEdit, ValuesACellRefusesAreReported) {
  auto v = Make(1, {10, 10, 8}, {"MDBSTRING", "STRING", "NUMBER"});
  auto last = [this] { return messages.shown.empty() ? std::string() : messages.shown.back().text; };
  // Rows from a spreadsheet: a grouped amount and one with too many digits.
  v->SetCaretCell(0, 0, 0, "TEXT");
  SetClipboardText("甲\t工资\t1,234.50\n乙\t房租\t12345678901234\n", CF_TEXT);
  v->Paste();
  ASSERT_EQ(v->m_nBodyRows, 3);
  EXPECT_EQ(v->rows[0], (std::vector<std::string>{"甲", "工资", ""}));
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"乙", "房租", ""}));
  EXPECT_EQ(last(), "“1,234.50”不合适！\n有2个单元格的内容因此没有粘贴。");
  // Characters and values in one block.
  v->SetCaretCell(0, 0, 0, "TEXT");
  SetClipboardText("x'\ty\tz\n", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[0], (std::vector<std::string>{"", "y", ""}));
  EXPECT_EQ(last(), "字符“'”不能用在这里。\n“z”不合适！\n有2个单元格的内容因此没有粘贴。");
  // Every cell taken: nothing is shown.
  const std::size_t shown = messages.shown.size();
  v->SetCaretCell(0, 1, 0, "TEXT");
  SetClipboardText("a\t3.5\n", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[0], (std::vector<std::string>{"", "a", "3.5"}));
  EXPECT_EQ(messages.shown.size(), shown);
}

// One value pasted into one cell that does not take it says why, as a block
// does: an amount copied from a bank statement is not dropped without a word.
TEST_F(GridEdit, OneValuePastedIntoACellThatRefusesItIsNamed) {
  auto v = Make(1, {10, 10, 8}, {"MDBSTRING", "STRING", "NUMBER"});
  struct Case {
    const char* before;  // the cell, the caret at its end
    const char* pasted;
    const char* after;
    const char* message;  // empty: none
  };
  const Case cases[] = {
      {"", "1,234.50", "", "“1,234.50”不合适！"},
      {"", "１２３", "", "“１２３”不合适！"},
      {"", " 12", "", "“ 12”不合适！"},
      {"", "abc", "", "“abc”不合适！"},
      // The value fits by itself but not after what the cell holds.
      {"12", "-5", "12", "“12-5”不合适！"},
      {"1", "2.5", "12.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    v->rows[0][2] = c.before;
    messages.shown.clear();
    v->SetCaretCell(0, 2, static_cast<int>(std::string(c.before).size()), "TEXT");
    SetClipboardText(c.pasted, CF_TEXT);
    v->Paste();
    EXPECT_EQ(v->rows[0][2], c.after);
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
}

// A control character pasted into a text cell (the ESC of a terminal's
// colours, a Ctrl+A another program left in its text) would stand unseen in
// the data and in its exports: the cell keeps its text and the character is
// named by its code, for one value as for a block.
TEST_F(GridEdit, AControlCharacterPastedIntoATextCellIsNamed) {
  auto v = Make(1, {10, 10, 8}, {"MDBSTRING", "STRING", "NUMBER"});
  v->rows[0][0] = "现金";
  v->SetCaretCell(0, 0, 4, "TEXT");
  SetClipboardText("\x1b[1m", CF_TEXT);
  v->Paste();
  EXPECT_EQ(v->rows[0][0], "现金");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "字符（U+001B）“[”不能用在这里。");

  messages.shown.clear();
  v->SetCaretCell(0, 0, 0, "TEXT");
  SetClipboardText("a\001b\tc\n", CF_TEXT);
  v->Paste();
  bool pastedC = false;
  for (const auto& row : v->rows)
    for (const std::string& cell : row) {
      EXPECT_EQ(cell.find('\001'), std::string::npos);
      pastedC = pastedC || cell == "c";
    }
  EXPECT_TRUE(pastedC);  // the other cell of the block goes in
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "字符（U+0001）不能用在这里。\n有1个单元格的内容因此没有粘贴。");
}

// Full-width digits typed (an input method's number mode) into an amount
// cell are no key the user sees as wrong: they are named, with what a number
// is written with. A wrong half-width key is only dropped.
TEST_F(GridEdit, FullWidthDigitsTypedIntoANumberCellAreNamed) {
  auto v = Make(1, {10, 10, 8}, {"MDBSTRING", "STRING", "NUMBER"});
  const std::string words =
      "不是数字！请只用半角的数字、小数点和负号，不要带千分位逗号、空格或其他符号。";
  v->rows[0][2] = "1";
  v->SetCaretCell(0, 2, 1, "TEXT");
  Type(v.get(), QStringLiteral("２３"));
  EXPECT_EQ(v->rows[0][2], "1");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“２３”" + words);
  // Over selected text, which stays.
  messages.shown.clear();
  v->SetCaretCell(0, 2, 0, "TEXT");
  v->m_nAnchorPos = 1;
  Type(v.get(), QStringLiteral("５"));
  EXPECT_EQ(v->rows[0][2], "1");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“５”" + words);
  // A half-width letter is only dropped; a digit typed after it is kept.
  messages.shown.clear();
  v->SetCaretCell(0, 2, 1, "TEXT");
  Type(v.get(), QStringLiteral("x"));
  Type(v.get(), QStringLiteral("2"));
  EXPECT_EQ(v->rows[0][2], "12");
  EXPECT_TRUE(messages.shown.empty());
}

// A view whose calculator sends a preset result.
class CalcView : public MemGridView {
 public:
  using MemGridView::MemGridView;
  bool RunCalculator(bool send, const std::string&, std::string& result) override {
    if (!send) return false;
    result = answer;
    return true;
  }
  std::string answer;
};

// The calculator's result goes into the cell rounded to its decimals and
// only when the cell's own check takes it.
TEST_F(GridEdit, CalculatorResultIsRoundedAndChecked) {
  auto v = Make<CalcView>(1, {10, 10, 16}, {"STRING", "NUMBER 0", "NUMBER"});
  struct Case {
    int col;
    const char* answer;
    const char* stored;   // the cell afterwards
    const char* message;  // empty: none
  };
  const Case cases[] = {
      {2, "0.333333", "0.33", ""},
      {2, "0.666667", "0.67", ""},
      {2, "12.5", "12.5", ""},
      {2, "1234567890123", "2", "“1234567890123”不合适！"},  // 13 integer digits
      {1, "-5", "1", "“-5”不合适！"},                        // no negative value
      {1, "7.125", "7.13", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    v->rows[0] = {"", "1", "2"};
    messages.shown.clear();
    v->SetCaretCell(0, c.col, 0, "TEXT");
    v->answer = c.answer;
    v->OnCalculator();
    EXPECT_EQ(v->rows[0][static_cast<std::size_t>(c.col)], c.stored);
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
  // A stored result can be undone.
  v->UndoRedo(true);
  EXPECT_EQ(v->rows[0][1], "1");
}

TEST_F(GridEdit, DeleteSelectionThreeCases) {
  auto v = Make(5);
  // 1. A range within one cell.
  v->rows[0][0] = "甲乙丙";
  v->SetCaretCell(0, 0, 2, "TEXT");
  v->m_nAnchorPos = 6;
  v->DeleteSelection();
  EXPECT_EQ(v->rows[0][0], "甲");
  EXPECT_EQ(v->m_arUndo.size(), 1u);
  // 2. Several cells, not whole rows: emptied and reported.
  v->SetCaretCell(1, 0, 0, "TEXT");
  v->m_nAnchorRow = 2;
  v->m_nAnchorCol = 1;
  v->locked.insert({"TEXT", 2, 0});
  v->DeleteSelection();
  EXPECT_EQ(v->rows[1], (std::vector<std::string>{"", "", "12"}));
  EXPECT_EQ(v->rows[2], (std::vector<std::string>{"行2列0", "", "22"}));
  EXPECT_EQ(Caret(*v), "TEXT:1,0@0");
  EXPECT_FALSE(v->HasSelection());
  v->locked.clear();
  // 3. Whole rows: removed, the rows under them move up.
  v->Fill(5);
  v->InitRegions(5, 1, 1, 1, 1);
  v->SetCaretCell(1, 0, 0, "TEXT");
  v->m_nAnchorRow = 2;
  v->m_nAnchorCol = 2;
  v->DeleteSelection();
  ASSERT_EQ(v->m_nBodyRows, 3);
  ASSERT_EQ(v->rows.size(), 3u);
  EXPECT_EQ(v->rows[0][0], "行0列0");
  EXPECT_EQ(v->rows[1][0], "行3列0");
  EXPECT_EQ(v->rows[2][0], "行4列0");
  EXPECT_EQ(Caret(*v), "TEXT:1,0@0");
  EXPECT_TRUE(v->m_bModified);
  // Every row selected: one blank row stays.
  v->SelectBlock(0, 0, "FORMHEADL");
  v->DeleteSelection();
  EXPECT_EQ(v->m_nBodyRows, 1);
  EXPECT_EQ(v->rows, (Rows{{"", "", ""}}));
}

TEST_F(GridEdit, MouseSelectsAndDragsBorders) {
  auto v = Make(5);
  // A click into a cell puts the caret there; a drag selects a rectangle.
  QPoint p = Mid(v.get(), 1, 0);
  Mouse(v.get(), QEvent::MouseButtonPress, p.x(), p.y(), Qt::LeftButton);
  QPoint q = Mid(v.get(), 2, 1);
  Mouse(v.get(), QEvent::MouseMove, q.x(), q.y(), Qt::LeftButton);
  Mouse(v.get(), QEvent::MouseButtonRelease, q.x(), q.y(), Qt::LeftButton);
  EXPECT_EQ(v->m_nCaretRow, 2);
  EXPECT_EQ(v->m_nCaretCol, 1);
  EXPECT_EQ(v->m_nAnchorRow, 1);
  EXPECT_EQ(v->m_nAnchorCol, 0);
  // A right click inside the selection keeps it; outside it moves the caret.
  Mouse(v.get(), QEvent::MouseButtonPress, p.x(), p.y(), Qt::RightButton);
  EXPECT_EQ(v->m_nAnchorRow, 1);
  EXPECT_TRUE(v->IsMultiCellSelection());
  // The hit zones of the table.
  int row = 0, col = 0;
  const int border = v->GetTextLeft(1, false, "TEXT", 0);
  const int yMid = Mid(v.get(), 0, 0).y();
  EXPECT_EQ(v->HitTestPage(border, yMid, row, col, nullptr), "TEXTH");
  EXPECT_EQ(col, 1);
  EXPECT_EQ(v->HitTestPage(Mid(v.get(), 0, 1).x(), Mid(v.get(), 0, 1, "FORMHEAD").y(), row, col, nullptr),
            "FORMHEAD");
  EXPECT_EQ(v->HitTestPage(v->GetTextLeft(0, false, "TEXT", 0) - 3, yMid, row, col, nullptr), "TEXTL");

  // Dragging the border between columns 0 and 1 three characters right.
  const int w = v->GetCharWidth("TEXT", false);
  Mouse(v.get(), QEvent::MouseButtonPress, border, yMid, Qt::LeftButton);
  EXPECT_EQ(v->m_nMouseState, 2);
  Mouse(v.get(), QEvent::MouseMove, border + 3 * w, yMid, Qt::LeftButton);
  saveShot(v->renderToImage(), "grid_drag.png");
  Mouse(v.get(), QEvent::MouseButtonRelease, border + 3 * w, yMid, Qt::LeftButton);
  EXPECT_EQ(v->m_arColumnWidth[0], 13);
  EXPECT_EQ(v->m_nMouseState, 0);
  // Dragged left by more than its width: 0 characters.
  const int border2 = v->GetTextLeft(1, false, "TEXT", 0);
  Mouse(v.get(), QEvent::MouseButtonPress, border2, yMid, Qt::LeftButton);
  Mouse(v.get(), QEvent::MouseButtonRelease, border2 - 20 * w, yMid, Qt::LeftButton);
  EXPECT_EQ(v->m_arColumnWidth[0], 0);
  // A row border dragged up never makes the spacing less than 3 pixels.
  const int rowBorder = v->GetRowTop(2, nullptr, "TEXT");
  const int x = Mid(v.get(), 2, 1).x();
  EXPECT_EQ(v->HitTestPage(x, rowBorder, row, col, nullptr), "TEXTV");
  Mouse(v.get(), QEvent::MouseButtonPress, x, rowBorder, Qt::LeftButton);
  Mouse(v.get(), QEvent::MouseButtonRelease, x, rowBorder - 50, Qt::LeftButton);
  EXPECT_EQ(v->GetRowSpacing(false), 3);
}

TEST_F(GridEdit, RowsAreAppendedOnKeysAndClicksNeverOnHover) {
  auto v = Make(3);
  ASSERT_GT(v->GetVisibleRowCount(false), 5);
  // Hovering under the filled last row changes nothing.
  const int under = Mid(v.get(), 3, 1).y();
  const int x = Mid(v.get(), 3, 1).x();
  for (int i = 0; i < 3; ++i) Mouse(v.get(), QEvent::MouseMove, x, under + i, Qt::NoButton);
  int row = 0, col = 0;
  v->HitTestPage(x, under, row, col, nullptr);
  EXPECT_EQ(v->m_nBodyRows, 3);
  EXPECT_EQ(v->rows.size(), 3u);
  // Down from the filled last row appends one and moves into it.
  v->SetCaretCell(2, 1, 0, "TEXT");
  QTest::keyClick(v.get(), Qt::Key_Down);
  EXPECT_EQ(v->m_nBodyRows, 4);
  EXPECT_EQ(Caret(*v), "TEXT:3,1@0");
  // Down from the new, empty last row appends nothing.
  QTest::keyClick(v.get(), Qt::Key_Down);
  EXPECT_EQ(v->m_nBodyRows, 4);
  // A click under a filled last row appends a row.
  v->rows[3][0] = "丁";
  const QPoint below = Mid(v.get(), 4, 0);
  Mouse(v.get(), QEvent::MouseButtonPress, below.x(), below.y(), Qt::LeftButton);
  Mouse(v.get(), QEvent::MouseButtonRelease, below.x(), below.y(), Qt::LeftButton);
  EXPECT_EQ(v->m_nBodyRows, 5);
  EXPECT_EQ(Caret(*v), "TEXT:4,0@0");
}

TEST_F(GridEdit, CommandsAreEnabledByIdAndTheCaretIsDrawn) {
  auto v = Make(3);
  EXPECT_FALSE(v->IsContextCommandEnabled(57634));  // nothing selected
  EXPECT_FALSE(v->IsContextCommandEnabled(57637));  // nothing on the clipboard
  SetClipboardText("x", CF_TEXT);
  EXPECT_TRUE(v->IsContextCommandEnabled(57637));
  v->m_nAnchorRow = 1;
  EXPECT_TRUE(v->IsContextCommandEnabled(57634));
  EXPECT_TRUE(v->IsContextCommandEnabled(57635));
  v->m_bEditable = false;
  EXPECT_FALSE(v->IsContextCommandEnabled(57635));
  EXPECT_FALSE(v->IsContextCommandEnabled(57637));
  ASSERT_EQ(v->ContextMenu().size(), 1u);
  EXPECT_EQ(v->ContextMenu()[0].items.size(), 3u);
  v->m_bEditable = true;
  // Typing a Chinese text shows it with the caret after it.
  v->m_nAnchorRow = 0;
  v->rows[0][1] = "";
  v->SetCaretCell(0, 1, 0, "TEXT");
  Type(v.get(), QStringLiteral("现金日记账"));
  EXPECT_TRUE(v->hasCaret());
  saveShot(v->grab().toImage(), "grid_typing.png");
}

}  // namespace
}  // namespace gridtest
