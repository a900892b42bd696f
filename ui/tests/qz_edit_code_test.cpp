// Code fields (account codes and other codes of digit levels): what a text
// pasted or composed into them that they refuse does, and what is said.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/services/fakes.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_edit.h"

namespace {

class CodeEditTest : public ::testing::Test {
 protected:
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  QWidget window;
  void SetUp() override { window.show(); }

  // A shown code field holding `start`, with its whole text selected.
  CQzEdit* codeField(const char* type, const char* start) {
    CQzEdit* e = new CQzEdit(&window);
    e->show();
    e->setFocus();
    e->SetInputType(type, -1, 25);
    e->SetWindowText(start);
    e->selectAll();
    return e;
  }
};

void pasteInto(CQzEdit* e, const char* clip) { testsupport::PasteKeys(e, QString::fromUtf8(clip)); }

const std::string kNoCode = "”不是代码！代码只能由半角的数字和分隔符“";

TEST_F(CodeEditTest, ARefusedPasteKeepsTheCodeAndSaysWhy) {
  struct Case {
    const char* type;
    const char* clip;
    const char* expectedText;
    std::string message;  // empty: nothing is shown
  } const cases[] = {
      // Full-width digits and blanks, as an input method or a copy gives them.
      {"CLASSNOSTRING", "１００１", "101",
       "“１００１" + kNoCode + "-”组成，不要带空格或其他符号。"},
      {"CLASSNOSTRING", " 1001-12", "101",
       "“ 1001-12" + kNoCode + "-”组成，不要带空格或其他符号。"},
      {"CLASSNOSTRING", "1001－12", "101",
       "“1001－12" + kNoCode + "-”组成，不要带空格或其他符号。"},
      {"CLASSNOSTRING .", "1001-12", "101",
       "“1001-12" + kNoCode + ".”组成，不要带空格或其他符号。"},
      // Digits and separators in a form no code has.
      {"CLASSNOSTRING", "1001--12", "101", "“1001--12”不合适！"},
      {"CLASSNOSTRING", "1001-012", "101", "“1001-012”不合适！"},
      {"CLASSNOSTRING", "12345678901234567890123456", "101",
       "“12345678901234567890123456”不合适！"},
      // A code is taken as it is, the line break of a copied cell cut.
      {"CLASSNOSTRING", "1001-12\r\n", "1001-12", ""},
      {"CLASSNOSTRING .", "1001.12", "1001.12", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " + " + c.clip);
    CQzEdit* e = codeField(c.type, "101");
    const std::size_t before = messages.shown.size();
    pasteInto(e, c.clip);
    EXPECT_EQ(e->GetWindowText(), c.expectedText);
    if (c.message.empty()) {
      EXPECT_EQ(messages.shown.size(), before);
    } else {
      ASSERT_EQ(messages.shown.size(), before + 1);
      EXPECT_EQ(messages.shown.back().text, c.message);
    }
    delete e;
  }
}

TEST_F(CodeEditTest, FullWidthDigitsComposedOrKeyedAreNamedAndTypingMistakesAreNot) {
  CQzEdit* e = codeField("CLASSNOSTRING", "");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("１００１"));
  QApplication::sendEvent(e, &commit);
  EXPECT_EQ(e->GetWindowText(), "");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown.back().text, "“１００１" + kNoCode + "-”组成，不要带空格或其他符号。");

  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("５"));
  QApplication::sendEvent(e, &press);
  EXPECT_EQ(e->GetWindowText(), "");
  ASSERT_EQ(messages.shown.size(), 2u);

  // Keys of the keyboard typed wrong are only dropped.
  QTest::keyClicks(e, "10a01--2");
  EXPECT_EQ(e->GetWindowText(), "1001-2");
  EXPECT_EQ(messages.shown.size(), 2u);
}

}  // namespace
