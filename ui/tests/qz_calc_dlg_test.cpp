// The calculator dialog 800.
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/qz_calc_dlg.h"
#include "ui/qz_edit.h"
#include "ui/tests/ui_test_support.h"

namespace {

class CalcTest : public ::testing::Test {
 protected:
  uitest::ScopedAppFolder folder;
};

TEST_F(CalcTest, ResultsAndErrorTexts) {
  struct Case {
    const char* expression;
    bool ok;
    const char* result;
  } const cases[] = {
      {"1+2*3", true, "7"},
      {"10/3", true, "3.333333"},
      {"1-1", true, ""},
      {"1234567*10", true, "12345670"},
      {"1/0", false, "除数为零！"},
      {"\"abc\"", false, "数据类型不匹配！"},
      {"#x", false, "#x："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    CQzCalcDlg dlg(false, c.expression);
    dlg.show();
    EXPECT_EQ(dlg.Calculate(), c.ok);
    const std::string shown = dlg.GetDlgItemText(CQzCalcDlg::kResult);
    if (c.ok) {
      EXPECT_EQ(shown, c.result);
    } else {
      // The message, after "token：" when a token was read.
      EXPECT_NE(shown.find(c.result), std::string::npos) << shown;
    }
  }
}

// An amount pasted with a blank in it ("1 234.50") is no expression the
// calculator can take whole: evaluating stops before "234.50", and the 1
// before it must not become the result that is sent into the field.
TEST_F(CalcTest, TextAfterACompleteExpressionIsRefused) {
  struct Case {
    const char* expression;
    const char* rest;  // named in the result
  } const cases[] = {
      {"1 234.50", "234.50"},       {"(1+2)3", "3"},
      {"(5)\u3000", "\u3000"},  // a full-width blank after the bracket
      {"2*3 \"元\"", "\"元\""},     {"2*3 \"\"", "\"\""},
      {"abs(-3) abs(4)", "abs(4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    CQzCalcDlg dlg(true, c.expression);
    dlg.show();
    EXPECT_FALSE(dlg.Calculate());
    const std::string shown = dlg.GetDlgItemText(CQzCalcDlg::kResult);
    EXPECT_EQ(shown.rfind(std::string(c.rest) + "：", 0), 0u) << shown;
    static_cast<QPushButton*>(dlg.GetDlgItem(CQzCalcDlg::kSend))->click();
    EXPECT_TRUE(dlg.isVisible());  // nothing was sent
  }
  // Blanks and line breaks around a whole expression are no rest.
  CQzCalcDlg blanks(true, " 1 + 2 \n");
  blanks.show();
  EXPECT_TRUE(blanks.Calculate());
  EXPECT_EQ(blanks.GetDlgItemText(CQzCalcDlg::kResult), "3");
}

// An input method in full-width mode writes digits, signs and brackets the
// language does not know; the refusal names the first of them.
TEST_F(CalcTest, FullWidthCharactersAreNamed) {
  struct Case {
    const char* expression;
    const char* named;
  } const cases[] = {
      {"１２３．４５", "１"}, {"12。5", "。"},         {"（1+2）*3", "（"},
      {"－5", "－"},          {"(5)\u3000", "\u3000"}, {"max(1，2)", "，"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    CQzCalcDlg dlg(true, c.expression);
    dlg.show();
    EXPECT_FALSE(dlg.Calculate());
    const std::string shown = dlg.GetDlgItemText(CQzCalcDlg::kResult);
    EXPECT_NE(shown.find(std::string("（“") + c.named + "”是全角字符，请改用半角字符）"),
              std::string::npos)
        << shown;
    uitest::saveShot(dlg.grab().toImage(), "calc800_full_width.png");
  }
  // A thousands separator outside brackets makes the number a text: the
  // refusal says so. Commas between arguments are no such separator.
  for (const char* expression : {"1,234.50", "2*1,234", "1,234+(1)"}) {
    SCOPED_TRACE(expression);
    CQzCalcDlg dlg(true, expression);
    dlg.show();
    EXPECT_FALSE(dlg.Calculate());
    const std::string shown = dlg.GetDlgItemText(CQzCalcDlg::kResult);
    EXPECT_NE(shown.find("（数字中不能有千分位逗号“,”）"), std::string::npos) << shown;
  }
  CQzCalcDlg args(false, "max(1,2,\"a,b\")+\",\"");
  args.show();
  EXPECT_FALSE(args.Calculate());
  EXPECT_EQ(args.GetDlgItemText(CQzCalcDlg::kResult).find("千分位"), std::string::npos);
  // A failure without such a character keeps its message alone, and a
  // full-width text in quotes that computes is no failure.
  CQzCalcDlg plain(false, "1/0");
  plain.show();
  EXPECT_FALSE(plain.Calculate());
  EXPECT_EQ(plain.GetDlgItemText(CQzCalcDlg::kResult).find("全角"), std::string::npos);
  CQzCalcDlg quoted(false, "len(\"（１）\")");
  quoted.show();
  EXPECT_TRUE(quoted.Calculate());
  EXPECT_EQ(quoted.GetDlgItemText(CQzCalcDlg::kResult), "6");
}

TEST_F(CalcTest, EnterCalculatesWithoutSendAndSendsWithIt) {
  CQzCalcDlg plain(false, "10/3");
  plain.show();
  QApplication::setActiveWindow(&plain);
  EXPECT_FALSE(plain.GetDlgItem(CQzCalcDlg::kSend)->isEnabled());
  EXPECT_EQ(plain.focusWidget(), plain.GetDlgItem(CQzCalcDlg::kExpression));
  QTest::keyClick(plain.GetDlgItem(CQzCalcDlg::kExpression), Qt::Key_Return);
  EXPECT_EQ(plain.GetDlgItemText(CQzCalcDlg::kResult), "3.333333");
  EXPECT_EQ(plain.GetDlgItemText(CQzCalcDlg::kExpression), "10/3");  // no new line
  EXPECT_TRUE(plain.isVisible());

  CQzCalcDlg send(true, "2*4");
  send.show();
  QTest::keyClick(send.GetDlgItem(CQzCalcDlg::kExpression), Qt::Key_Return);
  EXPECT_FALSE(send.isVisible());
  EXPECT_EQ(send.result(), IDOK);
  EXPECT_EQ(send.m_strResult, "8");

  // A failing send keeps the dialog open with the error.
  CQzCalcDlg bad(true, "1/0");
  bad.show();
  static_cast<QPushButton*>(bad.GetDlgItem(CQzCalcDlg::kSend))->click();
  EXPECT_TRUE(bad.isVisible());
  EXPECT_NE(bad.GetDlgItemText(CQzCalcDlg::kResult).find("除数为零！"), std::string::npos);
}

TEST_F(CalcTest, ClearEmptiesBothAndFocusesTheExpression) {
  CQzCalcDlg dlg(false, "5+5");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.Calculate();
  static_cast<QPushButton*>(dlg.GetDlgItem(CQzCalcDlg::kClear))->click();
  EXPECT_EQ(dlg.GetDlgItemText(CQzCalcDlg::kExpression), "");
  EXPECT_EQ(dlg.GetDlgItemText(CQzCalcDlg::kResult), "");
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CQzCalcDlg::kExpression));
}

TEST_F(CalcTest, ScreenshotShowsChineseText) {
  CQzCalcDlg dlg(true, "10/3");
  dlg.show();
  dlg.Calculate();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Ravonel计算器"));
  const QImage image = dlg.grab().toImage();
  EXPECT_FALSE(image.isNull());
  uitest::saveShot(image, "calc800.png");
}

}  // namespace
