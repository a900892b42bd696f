/*
 * Feeds formula texts to a CCaculate evaluator and checks the value, type, error code, message,
 * note and selector a run leaves behind. Rows of Case go through runCase, first as parameterized
 * tests with a new evaluator per row, later as tables sharing one evaluator, where leftovers of
 * one formula would show in the next. GetErrorText, GetNote and m_nFoundSelector describe the
 * latest run, so they are read before the next one. VarCalc shows how a subclass adds variables
 * and functions and hands them on to the objects that evaluate arguments.
 */
#include "formula/caculate.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "formula/tests/formula_case.h"

namespace {

class OperatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(OperatorTable, Evaluates) {
  CCaculate calc;
  runCase(calc, GetParam());
}

// The unary minus binds tighter than ^, so -2^2 is (-2)^2 = 4, and ^ groups from the right, so
// 2^3^2 is 2^9 = 512. % drops the fractions first: 7.9%2.5 is 7%2 = 1. A computed zero becomes the
// empty text, also after rounding as in 0.0000001*1, while a lone literal such as 007.50 keeps its
// spelling. = allows a small difference, so 1 equals 1.00000001, but >= does not. A false
// comparison of numbers gives "", one of texts gives "0".
INSTANTIATE_TEST_SUITE_P(
    Core, OperatorTable,
    ::testing::Values(
        // Precedence, associativity and brackets.
        Case{"1+2*3", true, "7", 4, 0}, Case{"2^3^2", true, "512", 4, 0},
        Case{"-2^2", true, "4", 4, 0}, Case{"(1+2]", true, "3", 4, 0},
        Case{"[1+2)*2", true, "6", 4, 0}, Case{"10-2-3", true, "5", 4, 0},
        Case{"2*3+4*5", true, "26", 4, 0}, Case{" 1 +\t2\r\n* 3 ", true, "7", 4, 0},
        // Division and remainder.
        Case{"10/4", true, "2.5", 4, 0}, Case{"7%3", true, "1", 4, 0},
        Case{"-7%3", true, "-1", 4, 0}, Case{"7.9%2.5", true, "1", 4, 0},
        Case{"5%1", false, "", 0, -2}, Case{"5%-1", false, "", 0, -2},
        Case{"1/0", false, "", 0, -2}, Case{"1/0.00000001", false, "", 0, -2},
        Case{"0^0", false, "", 0, -10}, Case{"2/3", true, "0.666667", 4, 0},
        // Results that are no number fail instead of reading as 0.
        Case{"0^-1", false, "", 0, -10}, Case{"(1-1)^-2+5", false, "", 0, -10},
        Case{"(-8)^(1/3)", false, "", 0, -10}, Case{"10^400", false, "", 0, -10},
        Case{"10^200*10^200", false, "", 0, -3}, Case{"(-8)^3", true, "-512", 4, 0},
        Case{"4^-0.5", true, "0.5", 4, 0},
        // Numbers as written and as computed.
        Case{"007.50", true, "007.50", 4, 0}, Case{"+007.50", true, "7.5", 4, 0},
        Case{"1-1", true, "", 4, 0}, Case{"0.0000001*1", true, "", 4, 0},
        Case{"1.5*2", true, "3", 4, 0}, Case{"-(3)", true, "-3", 4, 0},
        Case{"!0", true, "1", 4, 0}, Case{"!5", true, "", 4, 0},
        Case{"1e5", true, "1e5", 5, 0}, Case{"12abc", true, "12abc", 5, 0},
        Case{"3000000000+1", true, "3000000001", 4, 0},
        // Comparisons and logic.
        Case{"1=1", true, "1", 4, 0}, Case{"1>2", true, "", 4, 0},
        Case{"\"a\">\"b\"", true, "0", 4, 0}, Case{"\"b\">\"a\"", true, "1", 4, 0},
        Case{"1>=1.00000001", true, "", 4, 0}, Case{"1=1.00000001", true, "1", 4, 0},
        Case{"1!=1.00000001", true, "", 4, 0}, Case{"2<=2", true, "1", 4, 0},
        Case{"1<2&&2<3", true, "1", 4, 0}, Case{"0||0", true, "", 4, 0},
        Case{"1&&0||1", true, "1", 4, 0}, Case{"\"中\">\"a\"", true, "1", 4, 0},
        Case{"\"啊\"<\"吧\"", true, "1", 4, 0},
        // Texts.
        Case{"1+\"a\"", true, "1a", 5, 0}, Case{"\"101\"-\"01\"", true, "101-01", 5, 0},
        Case{"\"a\"*2", false, "", 0, -14}, Case{"\"a\"&&1", false, "", 0, -14},
        Case{"-\"a\"", false, "", 0, -14}, Case{"abc", true, "abc", 5, 0},
        Case{"abc+1", true, "abc1", 5, 0}, Case{"\"中文\"+\"字\"", true, "中文字", 5, 0},
        Case{"\"\"", true, "", 5, 0}, Case{"a.b%c", true, "a.b%c", 5, 0},
        // Errors of the tokenizer and the grammar.
        Case{"#x", false, "", 0, -6}, Case{"#x y", false, "", 0, -6}, Case{"#x,y", false, "", 0, -4},
        Case{"#x.y", false, "", 0, -4}, Case{"foo(1)", false, "", 0, -7},
        Case{"fo.o(1)", false, "", 0, -4}, Case{"IIF(1,2,3)", false, "", 0, -7},
        Case{"1&2", false, "", 0, -9}, Case{"1|2", false, "", 0, -9},
        Case{"1 <> 2", false, "", 0, -8}, Case{"1 == 2", false, "", 0, -8},
        Case{"--1", false, "", 0, -8}, Case{"*2", false, "", 0, -8},
        Case{"\"abc", false, "", 0, -13}, Case{"f(1", false, "", 0, -5},
        Case{"(1", false, "", 0, -1}, Case{"(1))", false, "", 0, -1},
        Case{")", false, "", 0, -1},
        // Text after a complete expression is not examined.
        Case{"1 2", true, "1", 4, 0}, Case{"1+", true, "1", 4, 0}, Case{"", true, "", 4, 0},
        Case{"   ", true, "", 4, 0}));

TEST(Caculate, CommentsNotesAndSelector) {
  const Case cases[] = {
      {"1+2 // comment", true, "3", 4, 0},
      {"\"a//b\"", true, "a//b", 5, 0},
      {"\"http://x\" + \"y\" // z", true, "http://xy", 5, 0},
      {"1/* two */+3", true, "4", 4, 0},
      {"\"/*\"+\"*/\"", true, "/**/", 5, 0},
      {"5{note}", true, "5", 4, 0},
      {"12: 3+4", true, "7", 4, 0},
      {":5", true, ":5", 5, 0},
      {"// only a comment", true, "", 100, 0},
      {"/* only */ {a note}", true, "", 100, 0},
      {"\"a//b", false, "", 0, -13},
      {"\"a/*b", false, "", 0, -13},
      {"1 /* open", true, "1", 4, 0},
      {"1 /* // */ + 2", true, "1", 4, 0},
  };
  CCaculate calc;
  calc.m_bComments = true;
  for (const Case& c : cases) runCase(calc, c);

  std::string value;
  int type = 0;
  ASSERT_TRUE(calc.Calculate(value, type, "5{first}+1{second}"));
  EXPECT_EQ(value, "6");
  EXPECT_EQ(calc.GetNote(), "second");
  ASSERT_TRUE(calc.Calculate(value, type, "5 {unclosed note"));
  EXPECT_EQ(calc.GetNote(), "unclosed note");

  ASSERT_TRUE(calc.Calculate(value, type, "  12: 3+4"));
  EXPECT_EQ(calc.m_nFoundSelector, 12);
  ASSERT_TRUE(calc.Calculate(value, type, "123: 3+4"));
  // Three digits are too many for a selector. The 12 found by the formula before must not survive,
  // so a run that finds none sets the field back to 0.
  EXPECT_EQ(calc.m_nFoundSelector, 0);
  EXPECT_EQ(value, "123:");  // no selector: "123:" is a text token, then evaluation ends
}

TEST(Caculate, WithoutCommentsTheCommentIsPartOfTheFormula) {
  CCaculate calc;
  std::string value;
  int type = 0;
  EXPECT_FALSE(calc.Calculate(value, type, "1 // c"));
  EXPECT_EQ(calc.GetErrorCode(), -8);
  ASSERT_TRUE(calc.Calculate(value, type, "12: 3"));
  EXPECT_EQ(calc.m_nFoundSelector, 0);
}

TEST(Caculate, SelectorFilterSkipsOtherSelectors) {
  CCaculate calc;
  calc.m_bComments = true;
  calc.m_bSelectorFilter = true;
  calc.m_nWantSelector = 2;
  std::string value;
  int type = 0;
  // 1/0 would fail with -2 if it were evaluated. Selector 1 is not the wanted 2, so the formula is
  // skipped, which counts as success; the selector found is still reported.
  ASSERT_TRUE(calc.Calculate(value, type, "1: 1/0"));
  EXPECT_EQ(value, "");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(calc.m_nFoundSelector, 1);
  ASSERT_TRUE(calc.Calculate(value, type, "2: 6*7"));
  EXPECT_EQ(value, "42");
}

TEST(Caculate, ErrorTexts) {
  CCaculate calc;
  std::string value, text;
  int type = 0, code = 0, position = 0;

  EXPECT_FALSE(calc.Calculate(value, type, "1+#x"));
  EXPECT_TRUE(calc.GetErrorText(code, text, position));
  EXPECT_EQ(code, -6);
  EXPECT_EQ(text, "#x：变量名出错！");
  // The position is the offset just behind the failing token: in 1+#x the token #x ends at 4.
  EXPECT_EQ(position, 4);

  EXPECT_FALSE(calc.Calculate(value, type, "foo(1)"));
  calc.GetErrorText(code, text, position);
  EXPECT_EQ(text, "foo(1)：函数名出错！");

  // A failure inside an argument names the innermost failing token.
  EXPECT_FALSE(calc.Calculate(value, type, "iif(1, left(bar(2), 1), 0)"));
  calc.GetErrorText(code, text, position);
  EXPECT_EQ(code, -7);
  EXPECT_EQ(text, "bar(2)：函数名出错！");

  // A message never names a token of an earlier formula.
  EXPECT_FALSE(calc.Calculate(value, type, "\"abc"));
  calc.GetErrorText(code, text, position);
  EXPECT_EQ(text, "引号不配对！");

  ASSERT_TRUE(calc.Calculate(value, type, "1"));
  EXPECT_FALSE(calc.GetErrorText(code, text, position));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(position, 0);

  for (int c = -1; c >= -18; --c) EXPECT_STRNE(CCaculate::ErrorMessage(c), "") << c;
  EXPECT_STREQ(CCaculate::ErrorMessage(-14), "数据类型不匹配！");
}

// One evaluator serves many formulas (the cells of a report): a formula that
// fails before any of its tokens is read names no token of the formula that
// failed before it.
TEST(Caculate, ErrorTextsOfFailuresBeforeTheTokens) {
  CCaculate calc;
  calc.m_bComments = true;
  std::string value, text;
  int type = 0, code = 0, position = 0;
  double x = 0;
  const struct {
    const char* formula;
    // Selects CalculateNumber, which fails on a formula without a value, where Calculate succeeds
    // with type 100.
    bool asNumber;
    int code;
    const char* text;
  } cases[] = {
      {"\"http://a", false, kCalcErrQuote, "引号不配对！"},  // the pre-pass finds it
      {"\"x{y", false, kCalcErrQuote, "引号不配对！"},
      {"{only a note}", true, kCalcErrType, "数据类型不匹配！"},  // no number
  };
  for (const auto& c : cases) {
    // Leaves foo(1) behind as the failing token before each row, so a message that still used it
    // would differ from the expected text.
    ASSERT_FALSE(calc.Calculate(value, type, "foo(1)"));
    const bool ok =
        c.asNumber ? calc.CalculateNumber(c.formula, x) : calc.Calculate(value, type, c.formula);
    EXPECT_FALSE(ok) << c.formula;
    calc.GetErrorText(code, text, position);
    EXPECT_EQ(code, c.code) << c.formula;
    EXPECT_EQ(text, c.text) << c.formula;
  }
}

// A formula is read once and its tokens replayed afterwards: a replayed
// evaluation leaves what reading left, down to the error's position and
// token, the note and the selector.
TEST(Caculate, ReadFormulasGiveTheSameOutcomeEveryTime) {
  struct Outcome {
    bool ok;
    std::string value;
    int type, code;
    std::string text;
    int position;
    std::string note;
    int selector;
    bool operator==(const Outcome&) const = default;
  };
  // Runs one formula and collects what the evaluator reports. A null kept selects the plain
  // Calculate; otherwise the caller's Code is filled or replayed.
  const auto run = [](CCaculate& calc, const std::string& f, CCaculate::Code* kept) {
    Outcome o{};
    o.type = -1;
    o.ok = kept ? calc.Calculate(o.value, o.type, f, *kept) : calc.Calculate(o.value, o.type, f);
    calc.GetErrorText(o.code, o.text, o.position);
    o.note = calc.GetNote();
    o.selector = calc.m_nFoundSelector;
    return o;
  };
  struct Expected {
    const char* formula;
    int code;
    const char* text;
    int position;
  };
  // Positions count in the text the pre-pass leaves: without the selector "2:" the fifth row
  // starts as " 1+#v", where #v ends at 5. In 1+"abc the quote never becomes a token, so the
  // message names the + before it. "a//b already fails in the pre-pass, hence position 0 and no
  // token.
  const Expected cases[] = {
      {"1&2", -9, "&：运算符号出错！", 2},
      {"(1))", -1, ")：括号出错！", 4},
      {"f(1", -5, "f(1：函数无右括号！", 3},
      {"1+\"abc", -13, "+：引号不配对！", 6},
      {"2: 1+#v {why}", -6, "#v：变量名出错！", 5},
      {"\"a//b", -13, "引号不配对！", 0},
      {"3:  4 * (2+1) {n}", 0, "", 0},
      {"  7 ", 0, "", 0},
  };
  for (const Expected& c : cases) {
    // The first evaluator runs once as the yardstick; the second runs the same text three times:
    // without a Code, filling one, and replaying it.
    CCaculate first, again;
    first.m_bComments = again.m_bComments = true;
    CCaculate::Code kept;
    const Outcome a = run(first, c.formula, nullptr);
    EXPECT_EQ(a.code, c.code) << c.formula;
    if (c.code != 0) {
      EXPECT_EQ(a.text, c.text) << c.formula;
      EXPECT_EQ(a.position, c.position) << c.formula;
    }
    EXPECT_EQ(run(again, c.formula, nullptr), a) << c.formula;
    EXPECT_EQ(run(again, c.formula, &kept), a) << c.formula;
    // A Code tests true once it is filled, and a formula that fails fills it too, so errors are
    // replayed as well.
    ASSERT_TRUE(kept) << c.formula;
    EXPECT_EQ(run(again, c.formula, &kept), a) << c.formula;
  }

  CCaculate calc;
  calc.m_bComments = true;
  std::string value;
  int type = 0;
  CCaculate::Code kept;
  ASSERT_TRUE(calc.Calculate(value, type, "1: 5", kept));
  EXPECT_EQ(calc.m_nFoundSelector, 1);
  EXPECT_EQ(value, "5");
  // Kept for another text or another comments setting, it is read again.
  ASSERT_TRUE(calc.Calculate(value, type, "2+2", kept));
  EXPECT_EQ(value, "4");
  calc.m_bComments = false;
  ASSERT_TRUE(calc.Calculate(value, type, "1: 5", kept));
  EXPECT_EQ(value, "1:");  // no pre-pass: a text token, then the end
  EXPECT_EQ(type, 5);
}

TEST(Caculate, CalculateNumber) {
  CCaculate calc;
  double x = 99;
  ASSERT_TRUE(calc.CalculateNumber("10/4", x));
  EXPECT_DOUBLE_EQ(x, 2.5);
  // Calculate gives the empty text for this zero; CalculateNumber has to read that as 0, not as a
  // failure.
  ASSERT_TRUE(calc.CalculateNumber("1-1", x));
  EXPECT_DOUBLE_EQ(x, 0);
  x = 99;
  EXPECT_FALSE(calc.CalculateNumber("\"a\"", x));
  EXPECT_EQ(calc.GetErrorCode(), -14);
  EXPECT_DOUBLE_EQ(x, 0);
}

TEST(Caculate, HelperPredicates) {
  EXPECT_TRUE(CCaculate::CharInSet('+', "+-"));
  // A NUL belongs to no set, although a search with strchr would find the terminator of "+-".
  EXPECT_FALSE(CCaculate::CharInSet('\0', "+-"));
  // Empty text passes, so a caller that needs a name has to check for emptiness itself.
  EXPECT_TRUE(CCaculate::IsVarNameChars(""));
  EXPECT_TRUE(CCaculate::IsVarNameChars("a_1Z"));
  EXPECT_FALSE(CCaculate::IsVarNameChars("a-1"));
  EXPECT_FALSE(CCaculate::IsVarNameChars("变量"));
  EXPECT_FALSE(CCaculate::IsNotBlank(" \t\r\n"));
  EXPECT_TRUE(CCaculate::IsNotBlank(" x "));
}

// Deep nesting fails with an error of its own instead of overflowing the stack.
TEST(Caculate, NestingLimit) {
  CCaculate calc;
  std::string value;
  int type = 0;
  auto nested = [](int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string f;
    for (int i = 0; i < depth; ++i) f += open;
    f += inner;
    for (int i = 0; i < depth; ++i) f += close;
    return f;
  };
  ASSERT_TRUE(calc.Calculate(value, type, nested(50, "(", "1", ")")));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(calc.Calculate(value, type, nested(100000, "(", "1", ")")));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrTooDeep);

  // Going deep needs no brackets: ^ groups from the right, so each further ^1 is one level more.
  std::string powers = "1";
  for (int i = 0; i < 100000; ++i) powers += "^1";
  EXPECT_FALSE(calc.Calculate(value, type, powers));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrTooDeep);

  // Arguments are evaluated in objects of their own, so the depth has to pass from one to the next
  // for the 5000 calls below to stop with an error.
  ASSERT_TRUE(calc.Calculate(value, type, nested(30, "abs(", "-1", ")")));
  EXPECT_EQ(value, "1.000000");
  EXPECT_FALSE(calc.Calculate(value, type, nested(5000, "abs(", "-1", ")")));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrTooDeep);
  EXPECT_FALSE(calc.Calculate(value, type, nested(60, "abs((", "-1", "))")));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrTooDeep);
}

// A subclass with variables and a function of its own; arguments are
// evaluated in objects of the subclass, which take over its settings.
class VarCalc : public CCaculate {
 public:
  // Makes the object that evaluates an argument. Were it a plain CCaculate, #a in twice(#a+1)
  // would be unknown and CopySettingsTo would cast to the wrong class.
  std::unique_ptr<CCaculate> CreateSame() const override { return std::make_unique<VarCalc>(); }
  // Names are looked up with their leading #. One that is not in vars goes to the base class,
  // which fails with -6 for #b.
  bool GetVariable(const std::string& name, std::string& value, int& type) override {
    auto it = vars.find(name);
    if (it == vars.end()) return CCaculate::GetVariable(name, value, type);
    value = it->second.first;
    type = it->second.second;
    return true;
  }
  bool CallFunction(const std::string& name, const std::string& args, std::string& value,
                    int& type) override {
    if (name == "twice") {
      // twice() fails here with -11, before an argument that is not there is fetched.
      if (!CheckArgCount(args, 1)) return false;
      double x = 0;
      std::string text;
      // Fails with -14 when the argument gives a text, as in twice(#t), so std::stod is not handed
      // "x", on which it would throw.
      if (!EvalArg(GetArgText(args, 0), text, nullptr, true, false)) return false;
      // A zero arrives as the empty text, and std::stod throws on that, so it is replaced by "0".
      x = std::stod(text.empty() ? "0" : text);
      value = std::to_string(static_cast<int>(x * 2));
      type = 4;
      return true;
    }
    if (name == "note") {
      // An argument evaluated with comments on keeps its note for the caller
      // only on failure; here it just gives the value.
      return EvalArg(args, value, &type, false, true);
    }
    return CCaculate::CallFunction(name, args, value, type);
  }
  // The target has to be a VarCalc, as CreateSame makes it, because static_cast does not check.
  // The map is copied, so a change made in an argument's object does not come back.
  void CopySettingsTo(CCaculate* target) override {
    static_cast<VarCalc*>(target)->vars = vars;
  }
  // Maps a name with its # to the value text and the type, 4 for a number and 5 for a text.
  std::map<std::string, std::pair<std::string, int>> vars;
};

TEST(Caculate, SubclassVariablesAndFunctions) {
  VarCalc calc;
  calc.vars["#a"] = {"3", 4};
  calc.vars["#t"] = {"x", 5};
  // The iif row succeeds although #nope is unknown, so the branch not chosen is not evaluated.
  // Comments stay off in calc; the braces in note(1+1 {n}) reach the function untouched and are
  // removed there.
  const Case cases[] = {
      {"#a*2", true, "6", 4, 0},
      {"#t+#a", true, "x3", 5, 0},
      {"twice(#a+1)", true, "8", 4, 0},
      {"left(#t+\"yz\", 2)", true, "xy", 5, 0},
      {"iif(#a>2, twice(#a), #nope)", true, "6", 4, 0},
      {"note(1+1 {n})", true, "2", 4, 0},
      {"#b", false, "", 0, -6},
      {"twice(#t)", false, "", 0, -14},
      {"twice()", false, "", 0, -11},
  };
  for (const Case& c : cases) runCase(calc, c);
}

}  // namespace
