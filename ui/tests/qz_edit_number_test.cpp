// Number fields: what a text pasted, dropped or composed into them that
// they refuse does to the field, and what the user is told.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/services/fakes.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_edit.h"

namespace {

const char* const kNotNumber =
    "”不是数字！请只用半角的数字、小数点和负号，不要带千分位逗号、空格或其他符号。";

class NumberEditTest : public ::testing::Test {
 protected:
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  QWidget window;
  void SetUp() override { window.show(); }

  // A shown amount field holding `start`, with its whole text selected.
  CQzEdit* amountField(const char* type, int first, int second, const char* start) {
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->setFocus();
    e->SetInputType(type, first, second);
    e->SetWindowText(start);
    e->selectAll();
    return e;
  }
  std::string lastMessage() const {
    return messages.shown.empty() ? std::string() : messages.shown.back().text;
  }
};

// Ctrl+V as the window system sends it.
void paste(CQzEdit* e, const char* clip) { testsupport::PasteKeys(e, QString::fromUtf8(clip)); }

TEST_F(NumberEditTest, ARefusedPasteKeepsTheTextAndSaysWhy) {
  const std::string kTooLong = "文字太长，未能放入：最多";
  struct Case {
    const char* type;
    int first, second;
    const char* clip;
    const char* expectedText;
    std::string message;  // empty: nothing is shown
  } const cases[] = {
      // Copied from a workbook: thousands separators, blanks, a plus sign.
      {"NUMBER", 13, 2, "1,234.50", "5", std::string("“1,234.50") + kNotNumber},
      {"NUMBER", 13, 2, "1,234.50\r\n", "5", std::string("“1,234.50") + kNotNumber},
      {"NUMBER", 13, 2, " 123.45 ", "5", std::string("“ 123.45 ") + kNotNumber},
      {"NUMBER", 13, 2, "+5", "5", std::string("“+5") + kNotNumber},
      {"NUMBER", 13, 2, "1e5", "5", std::string("“1e5") + kNotNumber},
      // Full-width digits and point, as a Chinese input method writes them.
      {"NUMBER", 13, 2, "１２３．５", "5", std::string("“１２３．５") + kNotNumber},
      // A number that does not fit the field.
      {"NUMBER", 13, 2, "12345678901234", "5", "“12345678901234”不合适！"},
      {"NUMBER", 13, 2, "0.125", "5", "“0.125”不合适！"},
      {"NUMBER 0 100", -1, -1, "150", "5", "“150”不合适！"},
      {"NUMBER 0123456789.", -1, -1, "-3", "5", "“-3”不合适！"},
      // What fits is taken, and nothing is said.
      {"NUMBER", 13, 2, "1234.50", "1234.50", ""},
      {"NUMBER", 13, 2, "-0.00", "-0.00", ""},
      // A text field takes what fits its width, and says nothing.
      {"STRING", 4, -1, "abcdef", "abcd", ""},
      {"STRING NOT |[]'", 4, -1, "甲乙丙", "甲乙", ""},
      // A field of digits or of listed characters (a year, a code, a
      // password) is not cut to another value: it says what it takes.
      {"STRING DIGIT", 4, -1, "20261", "5",
       kTooLong + "4个字节（一个汉字占两个字节），放入后有5个字节！"},
      {"STRING 0123456789abcdefghijklmnopqrstuvwxyz", 10, -1, "secret12345", "5",
       kTooLong + "10个字节（一个汉字占两个字节），放入后有11个字节！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " + " + c.clip);
    CQzEdit* e = amountField(c.type, c.first, c.second, "5");
    const std::size_t before = messages.shown.size();
    paste(e, c.clip);
    EXPECT_EQ(e->GetWindowText(), c.expectedText);
    if (c.message.empty()) {
      EXPECT_EQ(messages.shown.size(), before);
    } else {
      ASSERT_EQ(messages.shown.size(), before + 1);
      EXPECT_EQ(lastMessage(), c.message);
      EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Warning);
    }
    delete e;
  }
}

TEST_F(NumberEditTest, FullWidthDigitsTypedOrComposedAreNamed) {
  CQzEdit* e = amountField("NUMBER", 13, 2, "");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("１２３"));
  QApplication::sendEvent(e, &commit);
  EXPECT_EQ(e->GetWindowText(), "");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(lastMessage(), std::string("“１２３") + kNotNumber);

  // A full-width digit arriving as a key press is named as well.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("５"));
  QApplication::sendEvent(e, &press);
  EXPECT_EQ(e->GetWindowText(), "");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(lastMessage(), std::string("“５") + kNotNumber);

  // Keys typed wrong on the keyboard are only dropped, as before.
  QTest::keyClicks(e, "12,3a4.567");
  EXPECT_EQ(e->GetWindowText(), "1234.56");
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(NumberEditTest, UndoneDeletionsAndProgramTextsSayNothing) {
  // Deleting the point of 12.34 would leave four integer digits: undone, silently.
  CQzEdit* e = amountField("NUMBER", 3, 2, "12.34");
  e->setCursorPosition(3);
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->GetWindowText(), "12.34");
  // A text the program sets that does not fit is put back without a word.
  e->SetWindowText("1,000");
  EXPECT_EQ(e->GetWindowText(), "12.34");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
