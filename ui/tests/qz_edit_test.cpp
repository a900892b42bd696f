// Typed edits: the keystroke filter, input-method text, the repair of other
// changes, kept stored values and F12.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/services/fakes.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_edit.h"
#include "ui/tests/ui_test_support.h"

namespace {

struct TypingCase {
  const char* type;
  int first, second;
  const char* start;  // text before typing
  int selStart, selLength;  // selection (length 0: caret at selStart)
  const char* typed;
  const char* expected;
};

class EditTest : public ::testing::Test {
 protected:
  QWidget window;
  CQzEdit* edit = new CQzEdit(&window);
  void SetUp() override {
    window.show();
    edit->setFocus();
  }
};

TEST_F(EditTest, KeystrokesAreCheckedAsTheTextTheyWouldMake) {
  const TypingCase cases[] = {
      {"MDBSTRING", -1, -1, "ab", 2, 0, "'", "ab"},
      {"MDBSTRING", -1, -1, "ab", 2, 0, "|", "ab"},
      {"MDBSTRING", -1, -1, "ab", 2, 0, "[", "ab"},
      {"MDBSTRING", -1, -1, "ab", 2, 0, "]", "ab"},
      {"MDBSTRING", -1, -1, "ab", 1, 0, "c", "acb"},
      {"NUMBER", 5, 2, "12345", 2, 1, "9", "12945"},     // over the selected 3
      {"NUMBER", 3, 2, "123", 3, 0, "4", "123"},         // four integer digits
      {"NUMBER", 3, 2, "12.34", 5, 0, "5", "12.34"},     // three decimals
      {"NUMBER", 3, 2, "123", 0, 3, "7", "7"},           // over the whole text
      {"STRING", 4, -1, "abcd", 4, 0, "e", "abcd"},      // longest text 4
      {"", -1, -1, "x", 1, 0, "'", "x'"},                // no type: anything
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.start + " + " + c.typed);
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->SetInputType(c.type, c.first, c.second);
    e->SetWindowText(c.start);
    e->setSelection(c.selStart, c.selLength);
    if (c.selLength == 0) e->setCursorPosition(c.selStart);
    QTest::keyClicks(e, c.typed);
    EXPECT_EQ(e->GetWindowText(), c.expected);
    delete e;
  }
}

TEST_F(EditTest, MdbStringIsStoredAsTheForbiddenSet) {
  edit->SetInputType("MDBSTRING");
  EXPECT_EQ(edit->m_strInputType, "STRING NOT |[]'");
  EXPECT_EQ(edit->m_nFirstNumber, -1);
  EXPECT_EQ(edit->m_nSecondNumber, -1);
}

TEST_F(EditTest, PastesAndProgramTextsThatDoNotFitAreRepaired) {
  edit->SetInputType("MDBSTRING");
  edit->SetWindowText("name");
  edit->setText("na'me");  // a program text
  EXPECT_EQ(edit->GetWindowText(), "name");
  edit->SetWindowText("x]y");
  EXPECT_EQ(edit->GetWindowText(), "name");
  edit->selectAll();
  edit->insert("a|b");  // what a paste does
  EXPECT_EQ(edit->GetWindowText(), "name");
  edit->setText("other");
  EXPECT_EQ(edit->GetWindowText(), "other");
  EXPECT_EQ(edit->m_strLastValid, "other");
  // Backspace always reaches the edit.
  edit->setCursorPosition(5);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), "othe");
}

TEST_F(EditTest, AStoredValueThatNoLongerFitsIsShownAsItIs) {
  edit->SetInputType("STRING", 4);
  edit->SetWindowText("abcdefg");  // stored before the limit was lowered
  EXPECT_EQ(edit->GetWindowText(), "abcdefg");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClicks(edit, "h");  // still refused
  EXPECT_EQ(edit->GetWindowText(), "abcdefg");
  QTest::keyClick(edit, Qt::Key_Backspace);  // the user may shorten it
  EXPECT_EQ(edit->GetWindowText(), "abcdef");
  EXPECT_EQ(edit->CheckFinal("abcd"), 1);
  EXPECT_EQ(edit->CheckFinal("abcdef"), 0);
  // The same for a text set by a dialog before it is shown.
  CQzEdit hidden;
  hidden.SetInputType("MDBSTRING");
  hidden.setText("O'Brien");
  EXPECT_EQ(hidden.GetWindowText(), "O'Brien");
  hidden.setText("x[y");  // a later invalid text is repaired
  EXPECT_EQ(hidden.GetWindowText(), "O'Brien");
}

TEST_F(EditTest, InputMethodTextIsCheckedWithGbkWidths) {
  edit->SetInputType("STRING", 6);
  edit->SetWindowText("ab");
  edit->setCursorPosition(2);
  QInputMethodEvent compose(QStringLiteral("zhong"), {});
  QApplication::sendEvent(edit, &compose);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文"));  // 4 columns: 2 + 4 = 6 fits
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->GetWindowText(), "ab中文");
  QInputMethodEvent more;
  more.setCommitString(QStringLiteral("字"));  // 8 columns: refused
  QApplication::sendEvent(edit, &more);
  EXPECT_EQ(edit->GetWindowText(), "ab中文");
  QInputMethodEvent ascii;
  ascii.setCommitString(QStringLiteral("x"));  // 7 columns: refused too
  QApplication::sendEvent(edit, &ascii);
  EXPECT_EQ(edit->GetWindowText(), "ab中文");

  // A composed text wider than the room left is taken in whole characters
  // as far as it fits: 1 + 2 + 2 columns of 5, the third character not.
  CQzEdit* narrow = new CQzEdit(&window);
  narrow->SetInputType("STRING", 5);
  narrow->SetWindowText("a");
  narrow->setCursorPosition(1);
  QInputMethodEvent phrase;
  phrase.setCommitString(QStringLiteral("中文字"));
  QApplication::sendEvent(narrow, &phrase);
  EXPECT_EQ(narrow->GetWindowText(), "a中文");

  CQzEdit* mdb = new CQzEdit(&window);
  mdb->SetInputType("MDBSTRING");
  QInputMethodEvent quote;
  quote.setCommitString(QStringLiteral("'"));
  QApplication::sendEvent(mdb, &quote);
  EXPECT_EQ(mdb->GetWindowText(), "");
}

// One key press that types `text` whole (a character beyond the plane is
// two UTF-16 units, which QTest::keyClicks would send apart).
void typeWhole(QWidget* w, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

// A character refused for itself is named; other refusals stay silent.
TEST_F(EditTest, RefusedCharactersAreNamedWhenTypedPastedOrComposed) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  auto lastText = [&messages] { return messages.shown.empty() ? std::string() : messages.shown.back().text; };
  edit->SetInputType("MDBSTRING");
  edit->SetWindowText("");
  QTest::keyClicks(edit, "It's");
  EXPECT_EQ(edit->GetWindowText(), "Its");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(lastText(), "字符“'”不能用在这里。");
  EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Warning);

  edit->selectAll();
  edit->insert("O'Brien [x]");  // a paste: put back, and its characters named
  EXPECT_EQ(edit->GetWindowText(), "Its");
  EXPECT_EQ(lastText(), "字符“'”“[”“]”不能用在这里。");

  // Outside GBK: refused by any type, typed or committed by an input method.
  edit->SetInputType("STRING", 20);
  typeWhole(edit, QStringLiteral("😀"));
  EXPECT_EQ(edit->GetWindowText(), "Its");
  EXPECT_EQ(lastText(), "字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("𠀀"));
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->GetWindowText(), "Its");
  EXPECT_NE(lastText().find("U+20000"), std::string::npos);
  typeWhole(edit, QStringLiteral("€"));  // the euro sign is in GBK
  EXPECT_EQ(edit->GetWindowText(), "Its€");

  // A refusal for the length says nothing.
  const std::size_t before = messages.shown.size();
  edit->SetInputType("STRING", 5);
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(edit->GetWindowText(), "Its€");
  EXPECT_EQ(messages.shown.size(), before);

  // An edit without a type (a path) takes any character.
  CQzEdit* path = new CQzEdit(&window);
  path->show();
  QTest::keyClicks(path, "/home/");
  typeWhole(path, QStringLiteral("😀"));
  EXPECT_EQ(path->GetWindowText(), "/home/😀");
  EXPECT_EQ(messages.shown.size(), before);

  // The multi-line edit says so as well.
  CQzMultiEdit* multi = new CQzMultiEdit(&window);
  multi->show();
  multi->SetInputType("STRING NOT |[]'\"");
  multi->setFocus();
  QTest::keyClicks(multi, "say \"hi\"");
  EXPECT_EQ(multi->GetWindowText(), "say hi");
  EXPECT_EQ(lastText(), "字符“\"”不能用在这里。");
}

// A pasted text with a control character (a NUL in the middle, the ESC of a
// terminal's colours) is put back and the character named by its code; a
// tab stays, as in a typed field, and a path edit still takes anything.
TEST_F(EditTest, APastedControlCharacterIsRefusedAndNamed) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  struct PasteCase {
    const char* type;
    QString clip;
    const char* expected;
    const char* told;
  } const cases[] = {
      {"MDBSTRING", QStringLiteral("现金") + QChar(0) + QStringLiteral("收入"), "备注",
       "字符（U+0000）不能用在这里。"},
      {"STRING NOT |[]'\"", QStringLiteral("\x1b[31m红字"), "备注",
       "字符（U+001B）“[”不能用在这里。"},
      {"STRING NOT |[]'\"", QStringLiteral("a\tb"), "备注a\tb", nullptr},
      {"", QStringLiteral("a\001b"), "备注a\001b", nullptr},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.type);
    messages.shown.clear();
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->setFocus();
    e->SetInputType(c.type, 40, -1);
    e->SetWindowText("备注");
    e->setCursorPosition(static_cast<int>(e->text().size()));
    testsupport::PasteKeys(e, c.clip);
    EXPECT_EQ(e->GetWindowText(), c.expected);
    if (c.told) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown.back().text, c.told);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    delete e;
  }
}

TEST_F(EditTest, MultiLineEditFiltersOneLineAndRepairsSeveral) {
  CQzMultiEdit* multi = new CQzMultiEdit(&window);
  multi->show();
  multi->SetInputType("MDBSTRING");
  multi->setFocus();
  QTest::keyClicks(multi, "a'b");
  EXPECT_EQ(multi->GetWindowText(), "ab");
  QTest::keyClick(multi, Qt::Key_Return);  // keeps Enter: a second line
  QTest::keyClicks(multi, "c");
  EXPECT_EQ(multi->GetWindowText(), "ab\nc");
  QTest::keyClicks(multi, "'");  // not filtered on two lines, but repaired
  EXPECT_EQ(multi->GetWindowText(), "ab\nc");
  multi->setPlainText("x[y");
  EXPECT_EQ(multi->GetWindowText(), "ab\nc");
}

// A text the program gives an edit is read from its start: a long path or
// name shows its beginning, with the caret before it and nothing selected,
// also when the user had gone to the end of the text before. Tab into the
// edit still selects the whole text.
TEST_F(EditTest, AProgramTextShowsItsStartAndTabStillSelectsItAll) {
  const QString path =
      QStringLiteral("/home/会计/Ravonel数据/北京市海淀区某某科技发展有限责任公司财务部/备份");
  QApplication::setActiveWindow(&window);
  CQzEdit* narrow = new CQzEdit(&window);
  narrow->resize(narrow->fontMetrics().horizontalAdvance(path) / 3, narrow->sizeHint().height());
  narrow->show();
  for (const char* before : {"", "之前的文字"}) {
    SCOPED_TRACE(before);
    narrow->SetWindowText(before);
    narrow->setFocus();
    narrow->end(false);
    narrow->grab();  // painted: the view follows the caret
    narrow->SetWindowText(path.toStdString());
    EXPECT_EQ(narrow->cursorPosition(), 0);
    EXPECT_FALSE(narrow->hasSelectedText());
    narrow->grab();
    EXPECT_LT(narrow->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
              narrow->width() / 4);
  }
  // Tab from the other edit into it.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), narrow);
  EXPECT_EQ(narrow->selectedText(), path);

  // A multi-line edit scrolled to the end of its text shows the start of a new one.
  CQzMultiEdit* multi = new CQzMultiEdit(&window);
  multi->resize(200, multi->fontMetrics().height() * 3);
  multi->show();
  QStringList lines;
  for (int i = 1; i <= 30; ++i) lines << QStringLiteral("第%1行").arg(i);
  multi->SetWindowText(lines.join(u'\n').toStdString());
  multi->moveCursor(QTextCursor::End);
  ASSERT_GT(multi->verticalScrollBar()->value(), 0);
  lines[0] = QStringLiteral("第一行");
  multi->SetWindowText(lines.join(u'\n').toStdString());
  EXPECT_EQ(multi->textCursor().position(), 0);
  EXPECT_FALSE(multi->textCursor().hasSelection());
  EXPECT_EQ(multi->verticalScrollBar()->value(), 0);
}

// F12: the calculator opens with the edit's number; OK writes its result back
// into a writable edit only.
TEST_F(EditTest, F12RunsTheCalculatorWithTheEditsNumber) {
  edit->SetInputType("NUMBER", 8, 2);
  edit->SetWindowText("2.50");
  std::string offered;
  bool sendEnabled = false;
  uitest::onNextModal([&](QWidget* w) {
    auto* calc = static_cast<CQzCalcDlg*>(w);
    offered = calc->GetDlgItemText(CQzCalcDlg::kExpression);
    sendEnabled = calc->GetDlgItem(CQzCalcDlg::kSend)->isEnabled();
    calc->SetDlgItemText(CQzCalcDlg::kExpression, "2.5*3");
    static_cast<QPushButton*>(calc->GetDlgItem(CQzCalcDlg::kSend))->click();
  });
  QTest::keyClick(edit, Qt::Key_F12);
  EXPECT_EQ(offered, "2.5");
  EXPECT_TRUE(sendEnabled);
  EXPECT_EQ(edit->GetWindowText(), "7.5");

  CQzEdit* empty = new CQzEdit(&window);
  empty->show();
  uitest::onNextModal([&](QWidget* w) {
    offered = static_cast<CQzCalcDlg*>(w)->GetDlgItemText(CQzCalcDlg::kExpression);
    static_cast<QDialog*>(w)->reject();
  });
  QTest::keyClick(empty, Qt::Key_F12);
  EXPECT_EQ(offered, "");
}

// F12 and 送数 with `expression`: what the edit shows afterwards.
std::string sendFromCalculator(CQzEdit* edit, const char* expression) {
  uitest::onNextModal([expression](QWidget* w) {
    auto* calc = static_cast<CQzCalcDlg*>(w);
    calc->SetDlgItemText(CQzCalcDlg::kExpression, expression);
    static_cast<QPushButton*>(calc->GetDlgItem(CQzCalcDlg::kSend))->click();
  });
  QTest::keyClick(edit, Qt::Key_F12);
  return edit->GetWindowText();
}

// The calculator's six decimals are rounded to the edit's; a result that
// still does not fit is named, and the text stays.
TEST_F(EditTest, F12ResultIsRoundedToTheEditsDecimalsOrNamed) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  edit->SetInputType("NUMBER", 13, 2);
  edit->SetWindowText("100");
  EXPECT_EQ(sendFromCalculator(edit, "100/3"), "33.33");
  EXPECT_EQ(sendFromCalculator(edit, "-2/3"), "-0.67");
  EXPECT_EQ(sendFromCalculator(edit, "1.005"), "1.01");  // halves away from zero
  EXPECT_TRUE(messages.shown.empty());

  CQzEdit* whole = new CQzEdit(&window);
  whole->show();
  whole->SetInputType("NUMBER 1", 4, 0);
  whole->SetWindowText("8");
  EXPECT_EQ(sendFromCalculator(whole, "5/2"), "3");
  EXPECT_EQ(sendFromCalculator(whole, "9999*2"), "3");  // five digits
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown.back().text, "“19998”不合适！");

  CQzEdit* name = new CQzEdit(&window);
  name->show();
  name->SetInputType("STRING", 4);
  name->SetWindowText("ab");
  EXPECT_EQ(sendFromCalculator(name, "1/7"), "ab");  // 0.142857: too long
  EXPECT_EQ(messages.shown.back().text, "“0.142857”不合适！");
}

TEST_F(EditTest, F12InAReadOnlyEditKeepsItsText) {
  edit->SetWindowText("4");
  edit->setReadOnly(true);
  bool sendEnabled = true;
  uitest::onNextModal([&](QWidget* w) {
    auto* calc = static_cast<CQzCalcDlg*>(w);
    sendEnabled = calc->GetDlgItem(CQzCalcDlg::kSend)->isEnabled();
    calc->SetDlgItemText(CQzCalcDlg::kExpression, "9");
    calc->OnOK();  // even an OK writes nothing back
  });
  QTest::keyClick(edit, Qt::Key_F12);
  EXPECT_FALSE(sendEnabled);
  EXPECT_EQ(edit->GetWindowText(), "4");
}

// A text pasted into a line edit is taken up to its first line break: a
// cell copied from a spreadsheet ends with one, and a name must not keep it.
TEST_F(EditTest, APastedTextIsTakenUpToItsFirstLineBreak) {
  struct PasteCase {
    const char* type;
    int first, second, limit;
    const char* start;
    int selStart, selLength;
    const char* clip;
    const char* expected;
  } const cases[] = {
      {"NUMBER", 13, 2, 0, "5", 0, 1, "123.45\r\n", "123.45"},
      {"NUMBER", 13, 2, 0, "5", 1, 0, "0\n", "50"},
      {"STRING NOT |[]'\"", -1, -1, 8, "", 0, 0, "张三\r\n", "张三"},
      {"", -1, -1, 0, "abcd", 2, 0, "x\ny\n", "abxcd"},
      {"NUMBER", 13, 2, 0, "5", 0, 1, "abc\n", "5"},         // the first line is still checked
      {"STRING", 4, -1, 0, "ab", 2, 0, "中文\r\n", "ab中"},  // and cut to its width
      {"NUMBER", 13, 2, 4, "", 0, 0, "12345\r\n", ""},       // a number is never cut
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.start + " + " + c.clip);
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->setFocus();
    e->SetInputType(c.type, c.first, c.second);
    e->SetLimitText(c.limit);
    e->SetWindowText(c.start);
    e->setSelection(c.selStart, c.selLength);
    if (c.selLength == 0) e->setCursorPosition(c.selStart);
    testsupport::PasteKeys(e, QString::fromUtf8(c.clip));
    EXPECT_EQ(e->GetWindowText(), c.expected);
    delete e;
  }
  // A text the program sets is kept whole, line breaks and all.
  edit->SetWindowText("a\nb");
  EXPECT_EQ(edit->GetWindowText(), "a\nb");
}

}  // namespace

namespace {

// An edit that keeps its text whole (a formula, a folder), or holds no free
// text (a code, a number), would change its meaning if a pasted text of
// several lines kept only the first: such a text is refused with a message;
// one that only ends with a line break (a spreadsheet cell) is taken
// without it. A free-text edit still takes the first line.
TEST_F(EditTest, AWholeOrCodeEditRefusesAPastedTextOfSeveralLines) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  struct PasteCase {
    const char* type;
    int first, second;
    bool keepWhole;
    const char* start;
    const char* clip;
    const char* expected;
    bool told;
  } const cases[] = {
      {"MDBSTRING", 200, -1, true, "", "a>0\r\nand b>0", "", true},
      {"MDBSTRING", 200, -1, true, "x=1", "\nand y=2", "x=1", true},
      {"MDBSTRING", 200, -1, true, "", "a>0 \r\n \t\r\nb>0\r\n", "", true},
      {"MDBSTRING", 200, -1, true, "", "a>0\r\n", "a>0", false},
      {"MDBSTRING", 200, -1, true, "", "a>0\n\n", "a>0", false},
      {"CLASSNOSTRING", -1, -1, false, "", "1001\r\n1002\r\n", "", true},
      {"NUMBER", 13, 2, false, "", "12.50\r\n3.00", "", true},
      {"MDBSTRING", 200, -1, false, "", "现金\r\n银行存款", "现金", false},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.start + " + " + c.clip);
    messages.shown.clear();
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->setFocus();
    e->SetInputType(c.type, c.first, c.second);
    e->SetKeepWhole(c.keepWhole);
    e->SetWindowText(c.start);
    e->setCursorPosition(static_cast<int>(e->text().size()));
    testsupport::PasteKeys(e, QString::fromUtf8(c.clip));
    EXPECT_EQ(e->GetWindowText(), c.expected);
    if (c.told) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown.back().text,
                "文字有多行，未能放入：这里只能放一行，只取第一行会改变它的意思！");
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    delete e;
  }
}

}  // namespace

namespace {

// A text pasted over a selection that ends with the characters the earlier
// text ended with ("12345678901" over "001", a second line "/账套" over a
// folder ending in "/账套") is still one text brought in: it is cut at its
// own end to fit, or taken up to its own first line break, or refused
// whole, and never read as its start with the earlier text's end kept
// after it ("1234567801", "abcxyz").
TEST_F(EditTest, APastedTextEndingAsTheEarlierOneIsCutAtItsOwnEnd) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  const QString yi = QString(19, QChar(u'乙'));
  struct PasteCase {
    const char* name;
    bool multiLine;
    const char* type;
    int width;
    bool keepWhole;
    const char* start;  // all of it selected
    QString clip;
    QString expected;
    const char* told;
  } const cases[] = {
      {"free text cut to its width", false, "MDBSTRING", 10, false, "001",
       QStringLiteral("12345678901"), QStringLiteral("1234567890"), nullptr},
      {"a name cut to its width", false, "MDBSTRING", 40, false, "甲公司",
       yi + QStringLiteral("公司"), yi + QStringLiteral("公"), nullptr},
      {"the first of several lines", false, "MDBSTRING", 40, false, "xyz",
       QStringLiteral("abc\nxyz"), QStringLiteral("abc"), nullptr},
      {"several lines kept whole", false, "STRING NOT *?\"<>|", 260, true, "/data/账套",
       QStringLiteral("/home\n/账套"), QStringLiteral("/data/账套"),
       "文字有多行，未能放入：这里只能放一行，只取第一行会改变它的意思！"},
      {"a box of several lines cut to its width", true, "STRING", 10, false, "001",
       QStringLiteral("12345678901"), QStringLiteral("1234567890"), nullptr},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    if (c.multiLine) {
      auto* e = new CQzMultiEdit(&window);
      e->show();
      e->setFocus();
      e->SetInputType(c.type, c.width);
      e->SetWindowText(c.start);
      e->selectAll();
      testsupport::PasteKeys(e, c.clip);
      EXPECT_EQ(e->toPlainText(), c.expected);
      delete e;
    } else {
      auto* e = new CQzEdit(&window);
      e->show();
      e->setFocus();
      e->SetInputType(c.type, c.width);
      e->SetKeepWhole(c.keepWhole);
      e->SetWindowText(c.start);
      e->selectAll();
      testsupport::PasteKeys(e, c.clip);
      EXPECT_EQ(e->text(), c.expected);
      delete e;
    }
    if (c.told) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown.back().text, c.told);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
}

}  // namespace
