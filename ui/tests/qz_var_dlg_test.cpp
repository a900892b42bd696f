// The variable dialogs 820 and 822: new, modify, delete, defaults, copy and
// paste, hostile clipboard texts and saving the returned set.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_clipboard.h"
#include "platform/db/database.h"
#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "platform/text/gbk.h"
#include "testsupport/active_window.h"
#include "ui/qz_edit.h"
#include "ui/qz_var_dlg.h"
#include "ui/tests/ui_test_support.h"

namespace {

using platform::MsgAnswer;

// Types are stored as numbers: 4 is a number, 5 a text and 100 automatic. The three rows cover
// each type once, and "#b" has an empty note. Many tests compare whole items or whole sets with
// this one, so a change here changes their expected values too.
CQzVarSet sampleSet() {
  CQzVarSet set;
  set.Add(CQzVarItem("#a", "1+1", 4, "甲"));
  set.Add(CQzVarItem("#b", "\"x\"", 5, ""));
  set.Add(CQzVarItem("#c", "iif(1,2,3)", 100, "丙"));
  return set;
}

// Keeps the order of the set and any doubled name, so a comparison with it checks the position of
// the variables as well as their presence.
std::vector<std::string> names(const CQzVarSet& set) {
  std::vector<std::string> out;
  for (const auto& item : set.items) out.push_back(item.name);
  return out;
}

// Members are built in the order they are declared, which matters here: the application folder is
// redirected before the fake application is built, and clip and app exist before the scopes that
// are given their addresses. Destruction runs the other way round, so each scope ends before the
// object it points to.
class VarDlgTest : public ::testing::Test {
 protected:
  // The message service is registered in the constructor body, when messages is already built, and
  // unregistered in the destructor body, before messages is destroyed. The global pointer
  // therefore does not outlive the object.
  VarDlgTest() : clipScope(&clip), appScope(&app) { platform::setMessageService(&messages); }
  ~VarDlgTest() override { platform::setMessageService(nullptr); }

  QPushButton* button(CQzDlg& dlg, int id) { return dlg.Item<QPushButton>(id); }

  uitest::ScopedAppFolder folder;
  platform::MemoryClipboard clip;
  platform::ScopedClipboard clipScope;
  platform::RecordingMessageService messages;
  FakeQzApp app;
  ScopedQzApp appScope;
};

TEST_F(VarDlgTest, ListShowsTheVariablesAndButtonsFollowTheSelection) {
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  CQzVarList* list = dlg.m_pList;
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(1, 0), "#b");
  EXPECT_EQ(list->GetItemText(0, 2), "数值");
  EXPECT_EQ(list->GetItemText(1, 2), "字符");
  EXPECT_EQ(list->GetItemText(2, 2), "自动");
  EXPECT_EQ(list->GetItemText(0, 3), "甲");
  EXPECT_FALSE(dlg.GetDlgItem(CQzVarTableDlg::kModify)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CQzVarTableDlg::kDelete)->isEnabled());
  // One selected row enables Modify. With all three selected below, Modify goes off again, as it
  // works on a single variable, while Delete stays on.
  list->SetItemSelected(0, true);
  EXPECT_TRUE(dlg.GetDlgItem(CQzVarTableDlg::kModify)->isEnabled());
  list->SelectAll();
  EXPECT_FALSE(dlg.GetDlgItem(CQzVarTableDlg::kModify)->isEnabled());
  EXPECT_TRUE(dlg.GetDlgItem(CQzVarTableDlg::kDelete)->isEnabled());
  // The context menu offers the defaults instead of cut.
  std::unique_ptr<QMenu> menu(list->BuildContextMenu());
  EXPECT_NE(QzMenuFindCommand(menu.get(), ID_QZ_VAR_DEFAULTS), nullptr);
  EXPECT_EQ(QzMenuFindCommand(menu.get(), qz_list_cmd::kCut), nullptr);
  // Paste is disabled because this test has put no variables on the fixture's own clipboard.
  EXPECT_FALSE(QzMenuFindCommand(menu.get(), qz_list_cmd::kPaste)->isEnabled());
}

TEST_F(VarDlgTest, NewVariableStartsFromTheSelectedRow) {
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  dlg.m_pList->SetItemSelected(1, true);
  std::string caption, name, value;
  bool textType = false;
  // The action must be registered before the click that opens the dialog. The click returns only
  // once the dialog has closed, and until then a timer finds the modal window and runs the action.
  // The action must close the dialog, or the click would not return. The locals captured by
  // reference are still alive when it runs.
  uitest::onNextModal([&](QWidget* w) {
    auto* edit = static_cast<CQzVarEditDlg*>(w);
    caption = edit->windowTitle().toStdString();
    name = edit->GetDlgItemText(CQzVarEditDlg::kName);
    value = edit->GetDlgItemText(CQzVarEditDlg::kValue);
    textType = edit->Item<QRadioButton>(CQzVarEditDlg::kText)->isChecked();
    edit->SetDlgItemText(CQzVarEditDlg::kName, "#d1");
    edit->Item<QRadioButton>(CQzVarEditDlg::kNumber)->click();
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
  });
  button(dlg, CQzVarTableDlg::kNew)->click();
  EXPECT_EQ(caption, "新增变量");
  EXPECT_EQ(name, "#");
  EXPECT_EQ(value, "\"x\"");
  EXPECT_TRUE(textType);
  ASSERT_EQ(dlg.m_pList->m_set.GetSize(), 4);
  const CQzVarItem added = dlg.m_pList->m_set.GetAt(3);
  // Only the name and type were changed, so the value taken over from "#b" remains. A quoted text
  // is accepted under type 4: the dialog does not match the value against the chosen type.
  EXPECT_EQ(added, CQzVarItem("#d1", "\"x\"", 4, ""));
  // The new variable goes to the end, row 3, and the selection moves there from row 1.
  EXPECT_EQ(dlg.m_pList->GetSelectedRows(), std::vector<int>{3});
  // OK hands the edited set back; the caller's set is untouched until then.
  button(dlg, IDOK)->click();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(names(dlg.m_resultSet), (std::vector<std::string>{"#a", "#b", "#c", "#d1"}));
}

// The arrow keys on a type button choose the type they move to, round the
// group, so that OK keeps the type the user left the focus on.
TEST_F(VarDlgTest, ArrowKeysChooseTheTypeTheyMoveTo) {
  struct Case {
    std::vector<Qt::Key> keys;
    int focused;
    int type;
  };
  // The group runs number, automatic, text and wraps round at both ends, and each case starts on
  // number. Right twice gives automatic, then text; Up twice goes back over the end to text, then
  // automatic.
  const Case cases[] = {
      {{Qt::Key_Right}, CQzVarEditDlg::kAuto, 100},
      {{Qt::Key_Down}, CQzVarEditDlg::kAuto, 100},
      {{Qt::Key_Left}, CQzVarEditDlg::kText, 5},
      {{Qt::Key_Right, Qt::Key_Right}, CQzVarEditDlg::kText, 5},
      {{Qt::Key_Up, Qt::Key_Up}, CQzVarEditDlg::kAuto, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(c.keys.size());
    CQzVarTableDlg dlg(sampleSet());
    dlg.show();
    dlg.m_pList->SetItemSelected(0, true);  // "#a", a number
    bool focused = false, ticked = false;
    uitest::onNextModal([&](QWidget* w) {
      auto* edit = static_cast<CQzVarEditDlg*>(w);
      // QApplication::focusWidget() gives a widget only while its window is active, so the dialog
      // is activated before the focus is set and checked.
      testsupport::MakeActiveWindow(edit);
      auto* number = edit->Item<QRadioButton>(CQzVarEditDlg::kNumber);
      number->setFocus();
      // Keys go to the window and not to a fixed button, so that Qt hands each one to whichever
      // button has the focus by then. With two keys, the second must start from the button the
      // first one reached.
      for (Qt::Key key : c.keys) QTest::keyClick(edit->windowHandle(), key);
      focused = QApplication::focusWidget() == edit->GetDlgItem(c.focused);
      // Focus alone would not show that the type changed, as OK stores the checked button. The
      // target must be checked and the number button cleared.
      ticked = edit->Item<QRadioButton>(c.focused)->isChecked() && !number->isChecked();
      edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
    });
    button(dlg, CQzVarTableDlg::kModify)->click();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(dlg.m_pList->m_set.GetAt(0), CQzVarItem("#a", "1+1", c.type, "甲"));
  }
}

TEST_F(VarDlgTest, RenamingOntoAnotherNameIsRefused) {
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  dlg.m_pList->SetItemSelected(0, true);
  bool stayedOpen = false;
  std::string caption;
  uitest::onNextModal([&](QWidget* w) {
    auto* edit = static_cast<CQzVarEditDlg*>(w);
    caption = edit->windowTitle().toStdString();
    edit->SetDlgItemText(CQzVarEditDlg::kName, "#b");
    // This OK is refused, so the dialog is still open and the action can go on. The message goes
    // to the recording service, which lets the test continue without a message box to close.
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
    stayedOpen = edit->isVisible();
    EXPECT_EQ(edit->focusWidget(), edit->GetDlgItem(CQzVarEditDlg::kName));
    // A check that counted the variable being modified as a duplicate of itself would refuse this
    // too. The single message expected below shows that the second OK raised none.
    edit->SetDlgItemText(CQzVarEditDlg::kName, "#a");  // its own name again
    edit->SetDlgItemText(CQzVarEditDlg::kValue, "2+2");
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
  });
  button(dlg, CQzVarTableDlg::kModify)->click();
  EXPECT_EQ(caption, "修改变量");
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "变量名“#b”已被使用！");
  EXPECT_EQ(dlg.m_pList->m_set.GetAt(0), CQzVarItem("#a", "2+2", 4, "甲"));
}

TEST_F(VarDlgTest, NameRule) {
  // A valid name is "#" followed by one to nine letters or digits, ten characters in all.
  // "#abcdefghi" has exactly ten and passes; "#abcdefghij" has eleven and fails.
  const std::pair<const char*, bool> cases[] = {
      {"x", false}, {"##", false}, {"#", false}, {"#a#b", false}, {"", false},
      {"#1", true}, {"#A1", true}, {"#abcdefghi", true}, {"#abcdefghij", false},
  };
  for (const auto& [name, ok] : cases) {
    SCOPED_TRACE(name);
    // Messages are cleared for each case, so a count of one below belongs to the name being
    // checked.
    messages.shown.clear();
    CQzVarEditDlg edit("新增变量", "", nullptr, nullptr);
    // The member is set directly and the dialog is not shown, so this tests CheckData by itself.
    // Through the edit box some of these names could not be entered, as it cuts at ten columns.
    edit.m_strName = name;
    EXPECT_EQ(edit.CheckData(), ok);
    if (!ok) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text,
                "变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。");
      EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    }
  }
}

TEST_F(VarDlgTest, EditsKeepToTheColumnWidths) {
  CQzVarEditDlg edit("新增变量", "", nullptr, nullptr);
  edit.show();
  auto* name = edit.Item<CQzEdit>(CQzVarEditDlg::kName);
  name->setFocus();
  // Of these 15 keys the quote and the blank are dropped, which leaves 13. The first ten are kept,
  // and "jkl" falls past the limit.
  QTest::keyClicks(name, "#abc'def ghijkl");
  EXPECT_EQ(name->GetWindowText(), "#abcdefghi");  // no quote or blank, 10 columns
  auto* note = edit.Item<CQzEdit>(CQzVarEditDlg::kNote);
  note->setText(QString(40, QChar(0x4E2D)));  // 80 columns: 60 are taken
  EXPECT_EQ(note->GetWindowText(), QString(30, QChar(0x4E2D)).toStdString());
  // Exactly at the limit: 30 characters of two columns each make 60, and none is cut.
  note->setText(QString(30, QChar(0x4E2D)));
  EXPECT_EQ(platform::text::gbkWidth(note->GetWindowText()), 60);
}

// A note pasted by Ctrl+V that is wider than the note column is taken as far
// as it fits, never half a Chinese character, and the variable keeps that.
TEST_F(VarDlgTest, ANotePastedOverTheColumnWidthKeepsWhatFits) {
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  const QString longNote = QStringLiteral("x") + QString(40, QChar(0x4E2D));  // 81 columns
  std::string shown;
  uitest::onNextModal([&](QWidget* w) {
    auto* edit = static_cast<CQzVarEditDlg*>(w);
    edit->SetDlgItemText(CQzVarEditDlg::kName, "#n");
    auto* note = edit->Item<CQzEdit>(CQzVarEditDlg::kNote);
    note->setFocus();
    // The edit box pastes from Qt's clipboard. The fixture's clip serves the list's copy and paste
    // of whole variables, so text set there would not reach this box.
    QApplication::clipboard()->setText(longNote);
    QTest::keyClick(note, Qt::Key_V, Qt::ControlModifier);
    shown = note->GetWindowText();
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
  });
  button(dlg, CQzVarTableDlg::kNew)->click();
  // The "x" takes one column and 29 Chinese characters take 58, together 59. A thirtieth would
  // need columns 60 and 61, so the last column stays empty.
  const std::string expected = longNote.left(30).toStdString();  // "x" and 29 of 30 columns
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(platform::text::gbkWidth(shown), 59);
  ASSERT_EQ(dlg.m_pList->m_set.GetSize(), 4);
  EXPECT_EQ(dlg.m_pList->m_set.GetAt(3).note, expected);
}

// A value is an expression, which a cut could make compute another value: a
// text pasted (Ctrl+V), dropped or composed that would make it wider than
// 200 bytes is refused whole, with a message giving the limit, and the
// value the user had stays. Typed keys past the limit are only dropped.
TEST_F(VarDlgTest, AValuePastedOverTheExpressionWidthIsRefusedWhole) {
  using How = uitest::BringBy;
  constexpr How kPaste = How::kPaste, kDrop = How::kDrop, kCompose = How::kCompose;
  struct Case {
    const char* name;
    QString start;   // the value before, the caret at its end
    bool selectAll;  // the whole value is replaced
    How how;
    QString brought;   // what the user brings in
    QString expected;  // the value after
    int wouldBe;       // the width named in the message, 0 no message
  };
  const QString ones = QString(198, u'1');
  const QString wide = QStringLiteral("1+") + ones + QStringLiteral("+1");  // 202 bytes
  // Width is counted in GBK bytes, two for a Chinese character. The same text is 288 bytes in
  // UTF-8, so a check on the UTF-8 length would give other numbers than those expected here.
  const QString han = QString(96, QChar(0x4E2D));                           // 192 bytes
  // The width named is that of the whole value after the insertion. A replaced selection does not
  // count: 0 + 202 = 202. Otherwise the old text is added: 10 + 193 = 203 for "iif(1,2,3)", and 3
  // + 202 = 205 for the drop. A line break counts as one byte: "1+\n1" is 4, and 4 + 198 = 202.
  // The last case makes 2 + 198 = 200, which is still allowed.
  const Case cases[] = {
      {"replacing the value", "1+1", true, kPaste, wide, "1+1", 202},
      {"added to the value", "iif(1,2,3)", false, kPaste, "+" + han, "iif(1,2,3)", 203},
      {"on a second line", "1+\n1", false, kPaste, "+" + han + "+1234", "1+\n1", 202},
      {"dropped", "1+1", false, kDrop, wide, "1+1", 205},
      {"composed", "#a+", false, kCompose, han + "+12345", "#a+", 201},
      {"composed on a second line", "1\n+", false, kCompose, han + "+12345", "1\n+", 201},
      {"just fitting", "1+", false, kPaste, QString(198, u'2'), "1+" + QString(198, u'2'), 0},
  };
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  dlg.m_pList->SetItemSelected(0, true);
  // The checks inside the action would be skipped silently if no dialog opened, so this flag makes
  // that a failure.
  bool opened = false;
  uitest::onNextModal([&](QWidget* w) {
    opened = true;
    auto* edit = static_cast<CQzVarEditDlg*>(w);
    auto* value = edit->Item<CQzMultiEdit>(CQzVarEditDlg::kValue);
    value->setFocus();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      messages.shown.clear();
      value->SetWindowText(c.start.toStdString());
      EXPECT_EQ(value->toPlainText(), c.start);
      // To select everything, the caret goes to the start and is then moved to the end with the
      // anchor kept. In the other cases it just goes to the end, with no selection.
      value->moveCursor(c.selectAll ? QTextCursor::Start : QTextCursor::End);
      if (c.selectAll) value->moveCursor(QTextCursor::End, QTextCursor::KeepAnchor);
      uitest::BringText(value, c.how, c.brought);
      EXPECT_EQ(value->toPlainText(), c.expected);
      if (c.wouldBe == 0) {
        EXPECT_TRUE(messages.shown.empty());
      } else {
        // Comparing the whole list also proves that one refused insertion gives exactly one
        // message.
        EXPECT_EQ(messages.texts(),
                  std::vector<std::string>{
                      "文字太长，未能放入：最多200个字节（一个汉字占两个字节），放入后有" +
                      std::to_string(c.wouldBe) + "个字节！"});
      }
    }
    // At the limit a typed key, on one line or two, is dropped without a word.
    messages.shown.clear();
    // Both texts are exactly 200 bytes wide, the second as 99 + 1 for the line break + 100. A
    // limit applied to each line separately would let the keys into the second.
    for (const QString& full :
         {QString(200, u'3'), QString(99, u'3') + "\n" + QString(100, u'3')}) {
      value->SetWindowText(full.toStdString());
      value->moveCursor(QTextCursor::End);
      QTest::keyClicks(value, "+4");
      EXPECT_EQ(value->toPlainText(), full);
    }
    EXPECT_TRUE(messages.shown.empty());
    // The value left is the one kept.
    value->SetWindowText("#b+1");
    // The paste would bring the value to 4 + 202 = 206 bytes and is refused, so OK stores "#b+1".
    QApplication::clipboard()->setText(wide);
    QTest::keyClick(value, Qt::Key_V, Qt::ControlModifier);
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
  });
  button(dlg, CQzVarTableDlg::kModify)->click();
  ASSERT_TRUE(opened);
  EXPECT_EQ(dlg.m_pList->m_set.GetAt(0).expression, "#b+1");
}

TEST_F(VarDlgTest, DeletingSelectsTheRowAtTheFirstRemovedPlace) {
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  CQzVarList* list = dlg.m_pList;
  list->SetItemSelected(1, true);
  list->SetItemSelected(2, true);
  // Rows 1 and 2 go, and the first removed place is row 1. Only one row is left, so the selection
  // falls back to row 0.
  button(dlg, CQzVarTableDlg::kDelete)->click();
  EXPECT_EQ(names(list->m_set), std::vector<std::string>{"#a"});
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{0});  // the new last row
  // This second click works without selecting anything first, because the deletion above left row
  // 0 selected. Once the list is empty there is nothing to select, and both buttons go off.
  button(dlg, CQzVarTableDlg::kDelete)->click();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetSelectedCount(), 0);
  EXPECT_FALSE(dlg.GetDlgItem(CQzVarTableDlg::kModify)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CQzVarTableDlg::kDelete)->isEnabled());
  EXPECT_TRUE(messages.shown.empty());  // nothing asked
  // Cancel returns nothing.
  button(dlg, IDCANCEL)->click();
  EXPECT_EQ(dlg.result(), IDCANCEL);
  // The list's own set is empty by now, but m_resultSet still equals the set the dialog was built
  // with. Only OK passes the edits on to it.
  EXPECT_EQ(dlg.m_resultSet, sampleSet());
}

TEST_F(VarDlgTest, DefaultsAskFirstWhenTheSetHoldsVariables) {
  {
    CQzVarTableDlg dlg(sampleSet());
    dlg.show();
    // Answers must be queued before the command that asks, as the question is answered during the
    // call. No leaves the set as it was; the second run asks again and gets Yes.
    messages.queueAnswer(MsgAnswer::No);
    dlg.m_pList->OnCommand(ID_QZ_VAR_DEFAULTS);
    EXPECT_EQ(dlg.m_pList->m_set, sampleSet());
    messages.queueAnswer(MsgAnswer::Yes);
    dlg.m_pList->OnCommand(ID_QZ_VAR_DEFAULTS);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "取默认值时将先清除当前变量表，继续吗？");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Question);
    // The defaults replace the old variables and are not added to them, and the row text checked
    // next shows that the list was refilled as well.
    EXPECT_EQ(names(dlg.m_pList->m_set), (std::vector<std::string>{"#z", "#y", "#y1"}));
    EXPECT_EQ(dlg.m_pList->GetItemText(2, 0), "#y1");
  }
  messages.shown.clear();
  // The braces are needed: with round brackets, C++ would read this line as the declaration of a
  // function.
  CQzVarTableDlg empty{CQzVarSet()};
  empty.show();
  empty.m_pList->OnCommand(ID_QZ_VAR_DEFAULTS);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(empty.m_pList->GetItemCount(), 3);
}

TEST_F(VarDlgTest, CopyAndPasteBetweenTwoDialogs) {
  CQzVarTableDlg from(sampleSet());
  from.show();
  from.m_pList->SetItemSelected(0, true);
  from.m_pList->SetItemSelected(2, true);
  from.m_pList->OnCommand(qz_list_cmd::kCopy);
  std::string text;
  ASSERT_TRUE(clip.data(kQzVarClipFormat, text));
  // Each variable is written as four lines: name, expression, type number and note. The unselected
  // "#b" is left out.
  EXPECT_EQ(text, "#a\n1+1\n4\n甲\n#c\niif(1,2,3)\n100\n丙\n");

  CQzVarSet other;
  other.nSoft = 3;
  other.Add(CQzVarItem("#c", "old", 5, "旧"));
  CQzVarTableDlg to(other);
  to.show();
  EXPECT_TRUE(to.m_pList->IsCommandEnabled(qz_list_cmd::kPaste));
  // One answer is enough: "#a" is new to this set and comes in without a question, and only "#c"
  // is already there.
  messages.queueAnswer(MsgAnswer::No);  // keep the existing #c
  EXPECT_TRUE(to.m_pList->OnCommand(qz_list_cmd::kPaste));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "变量“#c”已存在，覆盖它吗？");
  EXPECT_EQ(messages.shown[0].caption, "黄牌警告：");
  EXPECT_EQ(messages.shown[0].defaultButton, 1);
  EXPECT_EQ(to.m_pList->m_set.GetAt(0), CQzVarItem("#c", "old", 5, "旧"));
  EXPECT_EQ(to.m_pList->m_set.GetAt(1), CQzVarItem("#a", "1+1", 4, "甲"));
  // Only the row that came in is selected; the refused "#c" is not.
  EXPECT_EQ(to.m_pList->GetSelectedRows(), std::vector<int>{1});
  // Both names now exist, so two questions follow, in the order of the clipboard text: "#a" first,
  // then "#c".
  messages.queueAnswer(MsgAnswer::Yes);  // #a onto itself
  messages.queueAnswer(MsgAnswer::Yes);  // #c replaced
  to.m_pList->OnCommand(qz_list_cmd::kPaste);
  // Replaced variables keep their places, so "#c" is still before "#a" although the clipboard has
  // them the other way round.
  EXPECT_EQ(names(to.m_pList->m_set), (std::vector<std::string>{"#c", "#a"}));
  EXPECT_EQ(to.m_pList->m_set.GetAt(0), CQzVarItem("#c", "iif(1,2,3)", 100, "丙"));
  // The copied text does not carry nSoft, and the set pasted into keeps its own.
  EXPECT_EQ(to.m_pList->m_set.nSoft, 3);
}

TEST_F(VarDlgTest, PastingOverADoubledNameReplacesTheVariableFormulasUse) {
  // Another program stored #a twice; formulas take the first. A paste that
  // replaces #a must replace that one, or the formulas keep the old value.
  CQzVarSet doubled;
  doubled.Add(CQzVarItem("#a", "1", 4, "用"));
  doubled.Add(CQzVarItem("#a", "2", 4, "重"));
  CQzVarTableDlg dlg(doubled);
  dlg.show();
  clip.setData(kQzVarClipFormat, "#a\n3\n4\n新\n");
  messages.queueAnswer(MsgAnswer::Yes);
  dlg.m_pList->OnPaste();
  // FindItem gives the first match. Had the paste replaced the second "#a", the value found here
  // would still be "1".
  const CQzVarItem* used = dlg.m_pList->m_set.FindItem("#a");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(*used, CQzVarItem("#a", "3", 4, "新"));
  // The replacement neither adds a row nor removes the double.
  EXPECT_EQ(dlg.m_pList->m_set.GetSize(), 2);
}

TEST_F(VarDlgTest, AFormulaOverSeveralLinesIsCopiedWhole) {
  // Enter in the value edit starts a new line of the formula.
  CQzVarSet set;
  set.Add(CQzVarItem("#a", "1+1", 4, "甲"));
  CQzVarTableDlg from(set);
  from.show();
  uitest::onNextModal([&](QWidget* w) {
    auto* edit = static_cast<CQzVarEditDlg*>(w);
    edit->SetDlgItemText(CQzVarEditDlg::kName, "#m");
    QWidget* value = edit->GetDlgItem(CQzVarEditDlg::kValue);
    QTest::keyClicks(value, "iif(1,");
    QTest::keyClick(value, Qt::Key_Return);
    QTest::keyClicks(value, "\"ab");
    QTest::keyClick(value, Qt::Key_Return);
    QTest::keyClicks(value, "cd\",3)");
    edit->Item<QPushButton>(CQzVarEditDlg::kOk)->click();
  });
  button(from, CQzVarTableDlg::kNew)->click();
  ASSERT_EQ(from.m_pList->m_set.GetSize(), 2);
  const CQzVarItem multi = from.m_pList->m_set.GetAt(1);
  EXPECT_EQ(multi.expression, "iif(1,\n\"ab\ncd\",3)");
  // This goes straight into the set, past the dialog, so Refill has to bring the rows into line
  // before SelectAll and the copy work on them.
  from.m_pList->m_set.Add(CQzVarItem("#z", "9", 4, "后"));
  from.m_pList->Refill();

  // Every variable comes across, the lines of the formula as typed, those
  // after it as well.
  from.m_pList->SelectAll();
  // The expression of "#m" has three lines. Written out plainly in a record of four lines, its
  // second line would stand where the type belongs, and "#z" after it would be read from the wrong
  // place.
  from.m_pList->OnCommand(qz_list_cmd::kCopy);
  CQzVarTableDlg to{CQzVarSet()};
  to.show();
  to.m_pList->OnPaste();
  EXPECT_EQ(names(to.m_pList->m_set), (std::vector<std::string>{"#a", "#m", "#z"}));
  EXPECT_EQ(to.m_pList->m_set, from.m_pList->m_set);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(VarDlgTest, AHostileClipboardAddsNothingInvalid) {
  // One over the limit in each case: 200 bytes for an expression and, below, 60 columns for a
  // note.
  const std::string longExpression(201, '1');
  const std::string longNote(61, 'n');
  const std::string texts[] = {
      "#a#b\n1\n4\n\n",                   // two "#"
      "x\n1\n4\n\n",                      // no "#"
      "#\n1\n4\n\n",                      // "#" alone
      "#abcdefghijk\n1\n4\n\n",           // 12 columns
      "#a'\n1\n4\n\n",                    // a quote in the name
      "#中\n1\n4\n\n",                    // a character outside the name set
      "#e\n" + longExpression + "\n4\n\n",
      "#f\n1\n4\n" + longNote + "\n",
      "#g\n1\n7\n\n",                     // no such type
      "#h\n1\nx\n\n",
      std::string("#i\n\xff\xfe\n4\n\n"),  // not UTF-8
      "no line end",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 20));
    clip.setData(kQzVarClipFormat, t);
    // A new dialog for each text, so that an entry wrongly let in would be reported for its own
    // text and not for the later ones.
    CQzVarTableDlg dlg(sampleSet());
    dlg.show();
    dlg.m_pList->OnPaste();
    EXPECT_EQ(dlg.m_pList->m_set, sampleSet());
  }
  // Good entries among bad ones still come in.
  clip.setData(kQzVarClipFormat, "#x#\n1\n4\n\n#ok\n2*3\n4\n好\n");
  // The bad entry takes up its four lines, the empty note included, so reading goes on at "#ok".
  CQzVarTableDlg dlg(sampleSet());
  dlg.show();
  dlg.m_pList->OnPaste();
  EXPECT_EQ(names(dlg.m_pList->m_set), (std::vector<std::string>{"#a", "#b", "#c", "#ok"}));
  // The messages are not cleared anywhere in this test, so this covers the texts above too: bad
  // entries are dropped without a message.
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(VarDlgTest, ReturnedSetSavesIntoAYearFile) {
  qztest::TempDir dir("qz-var");
  platform::db::Database year;
  year.create(dir.file("2024.lvd"));
  // The column widths of 10, 200 and 60 are the limits that the dialogs hold name, expression and
  // note to.
  year.execute(
      "CREATE TABLE QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE "
      "LONG)");
  year.execute("Create Index QZVAR On QZVAR(nSoft,nNo)");
  CQzVarSet start = sampleSet();
  CQzVarTableDlg dlg(start);
  dlg.show();
  // The name fits and the expression is exactly at its limit, so the note alone keeps this entry
  // out.
  clip.setData(kQzVarClipFormat, "#long9\n" + std::string(200, '9') + "\n4\n" +
                                     std::string(30, 'n') + std::string("说明说明说明说明说明说明说明说明说明说明说明说明说明说明说明") + "\n");
  dlg.m_pList->OnPaste();
  button(dlg, IDOK)->click();
  ASSERT_EQ(dlg.result(), IDOK);
  dlg.m_resultSet.Save(&year);
  CQzVarSet loaded;
  loaded.Load(&year);
  EXPECT_EQ(names(loaded), (std::vector<std::string>{"#a", "#b", "#c"}));  // note too long
  // A pasted variable at the widths' limits saves.
  clip.setData(kQzVarClipFormat, "#abcdefghi\n" + std::string(200, '9') + "\n4\n" +
                                     std::string(30, 'n') + "说明说明说明说明说明说明说明说" +
                                     "\n");  // 60 columns
  CQzVarTableDlg again(loaded);
  again.show();
  again.m_pList->OnPaste();
  button(again, IDOK)->click();
  EXPECT_NO_THROW(again.m_resultSet.Save(&year));
  CQzVarSet reloaded;
  reloaded.Load(&year);
  // The file already held three variables when four were saved. Four on reloading, and not seven,
  // shows that Save replaces the stored set.
  EXPECT_EQ(reloaded.GetSize(), 4);
}

TEST_F(VarDlgTest, ScreenshotsShowChineseText) {
  CQzVarTableDlg table(sampleSet());
  table.show();
  table.m_pList->SetItemSelected(0, true);
  EXPECT_EQ(table.windowTitle(), QStringLiteral("变量的增加、修改及删除"));
  // The picture is written only when QZ_SCREENSHOT_DIR is set. Without it the test still checks
  // the captions and the type button.
  uitest::saveShot(table.grab().toImage(), "var820.png");
  CQzVarEditDlg edit("修改变量", "#a", nullptr, nullptr);
  // The members are filled before show(), which carries them into the controls; the number button
  // checked below comes from SetType(4).
  edit.m_strName = "#a";
  edit.m_strValue = "1+1";
  edit.m_strNote = "甲";
  edit.SetType(4);
  edit.show();
  EXPECT_EQ(edit.windowTitle(), QStringLiteral("修改变量"));
  EXPECT_TRUE(edit.Item<QRadioButton>(CQzVarEditDlg::kNumber)->isChecked());
  uitest::saveShot(edit.grab().toImage(), "var822.png");
}

}  // namespace
