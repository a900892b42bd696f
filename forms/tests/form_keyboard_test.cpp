// Filling in a document of the demo module by keyboard in its form window:
// text selected within one cell and the keys that remove it, and blocks
// pasted from a spreadsheet.

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "foundation/qz_clipboard.h"
#include "platform/services/clipboard.h"

namespace formtest {
namespace keyboardtest {

class FormKeyboard : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<FootRowsView>();
    FootRowsView::footRows() = 1;
    FormFixture::SetUp();
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  // Opens the demo document (rows 101 现金 1200.5 and 102 银行存款 300) and
  // gives its window the keyboard.
  FootRowsView* OpenView(DemoDoc** docOut) {
    DemoDoc* doc = open(kKindA, 0);
    if (!doc) return nullptr;
    *docOut = doc;
    auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
    if (!v) return nullptr;
    v->resize(900, 400);
    v->show();
    v->setFocus();
    return v;
  }
  static void Commit(QWidget* v, const QString& text) {
    QInputMethodEvent ev;
    ev.setCommitString(text);
    QApplication::sendEvent(v, &ev);
  }

  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
};

// Text selected within a cell with Shift and the arrow keys (行存 of
// 银行存款) goes as a whole with Backspace, with Delete and when a character
// is typed over it, and each can be undone.
TEST_F(FormKeyboard, KeysRemoveTheTextSelectedInACell) {
  DemoDoc* doc = nullptr;
  FootRowsView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  struct Case {
    const char* name;
    std::function<void()> key;
    std::string after;
    int caret;
  };
  const std::vector<Case> cases = {
      {"Backspace", [v] { QTest::keyClick(v, Qt::Key_Backspace); }, "银款", 2},
      {"Delete", [v] { QTest::keyClick(v, Qt::Key_Delete); }, "银款", 2},
      {"typed", [v] { Commit(v, QStringLiteral("子")); }, "银子款", 4},
  };
  for (const Case& c : cases) {
    doc->m_arRows[1][1] = "银行存款";
    v->SetCaretCell(1, 1, 0, "TEXT");
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(v->m_nAnchorPos, 2) << c.name;
    ASSERT_EQ(v->m_nCaretPos, 6) << c.name;
    c.key();
    EXPECT_EQ(doc->m_arRows[1][1], c.after) << c.name;
    EXPECT_EQ(v->m_nCaretPos, c.caret) << c.name;
    EXPECT_EQ(v->m_nAnchorPos, c.caret) << c.name;
    v->UndoRedo(true);
    if (std::string(c.name) == "typed") v->UndoRedo(true);
    EXPECT_EQ(doc->m_arRows[1][1], "银行存款") << c.name;
  }
  // A selection made with Shift+Home from the end of the text: Backspace
  // empties the cell, and a second Backspace has nothing left to remove.
  v->SetCaretCell(0, 2, 0, "TEXT");
  QTest::keyClick(v, Qt::Key_End);
  QTest::keyClick(v, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(v, Qt::Key_Backspace);
  EXPECT_EQ(doc->m_arRows[0][2], "");
  QTest::keyClick(v, Qt::Key_Backspace);
  EXPECT_EQ(doc->m_arRows[0][2], "");
  EXPECT_EQ(doc->m_arRows[0][1], "现金");
}

// A character or a pasted value that the cell refuses, typed or pasted over
// a selection, leaves the selected text where it is, as a letter typed
// anywhere else in an amount changes nothing.
TEST_F(FormKeyboard, ARefusedCharacterTypedOverASelectionKeepsIt) {
  DemoDoc* doc = nullptr;
  FootRowsView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  v->SetCaretCell(1, 2, 0, "TEXT");
  QTest::keyClick(v, Qt::Key_End);
  QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(v->m_nAnchorPos, 3);
  ASSERT_EQ(v->m_nCaretPos, 1);
  QTest::keyClicks(v, "x");
  EXPECT_EQ(doc->m_arRows[1][2], "300");
  EXPECT_EQ(v->m_nAnchorPos, 3);
  EXPECT_EQ(v->m_nCaretPos, 1);
  // So does a pasted value the cell refuses.
  ASSERT_EQ(SetClipboardText("12a", CF_TEXT), 1);
  QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_arRows[1][2], "300");
  // A digit takes the selection's place.
  QTest::keyClicks(v, "5");
  EXPECT_EQ(doc->m_arRows[1][2], "35");
  // A pasted value too; undo brings the selected text back.
  v->SetCaretCell(0, 1, 0, "TEXT");
  QTest::keyClick(v, Qt::Key_End, Qt::ShiftModifier);
  ASSERT_EQ(SetClipboardText("银行", CF_TEXT), 1);
  QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_arRows[0][1], "银行");
  EXPECT_EQ(v->m_nCaretPos, 4);
  v->UndoRedo(true);
  v->UndoRedo(true);
  EXPECT_EQ(doc->m_arRows[0][1], "现金");
}

// A block copied from a spreadsheet in which a cell holds a line break (or
// a tab, or quotes) has that cell quoted: it is pasted into one cell, and
// the rows under it stay where they belong. A block of whole rows is
// inserted as that many rows.
TEST_F(FormKeyboard, SpreadsheetCellsWithLineBreaksStayOneCell) {
  DemoDoc* doc = nullptr;
  FootRowsView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  using Rows = std::vector<std::vector<std::string>>;
  auto shown = [doc] {
    Rows rows;
    for (const auto& r : doc->m_arRows) rows.push_back({r[0], r[1], r[2]});
    return rows;
  };
  // Over the cells from the caret (three columns of four).
  ASSERT_EQ(SetClipboardText("201\t\"库存\r\n现金\"\t50\r\n202\t\"\"\"工行\"\"\"\t60\r\n", CF_TEXT),
            1);
  v->SetCaretCell(0, 0, 0, "TEXT");
  QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown(), (Rows{{"201", "库存 现金", "50"}, {"202", "\"工行\"", "60"}}));
  // Whole rows, inserted at the caret row.
  ASSERT_EQ(SetClipboardText("301\t\"甲\n乙\"\t1\t\n302\t丙\t2\t\n", CF_TEXT), 1);
  v->SetCaretCell(1, 0, 0, "TEXT");
  QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown(), (Rows{{"201", "库存 现金", "50"},
                           {"301", "甲 乙", "1"},
                           {"302", "丙", "2"},
                           {"202", "\"工行\"", "60"}}));
  // One quoted cell goes in at the caret.
  ASSERT_EQ(SetClipboardText("\"上\n下\"\n", CF_TEXT), 1);
  v->SetCaretCell(2, 1, 2, "TEXT");
  QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_arRows[2][1], "丙上 下");
  EXPECT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_TRUE(messages.texts().empty());
}

}  // namespace keyboardtest
}  // namespace formtest
