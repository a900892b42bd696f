/*
 * Checks the evaluator's built-in functions from the outside: a formula goes into CCaculate, and
 * the value text, type and error code that come out are compared with fixed expectations. Most
 * checks are table rows that pass one by one through a single parameterized test under a frozen
 * clock. The other tests call the argument helpers directly, because offsets and split pieces
 * cannot be seen in a formula's value, or push lengths, nesting and widths to their limits.
 */
#include <string>

#include <gtest/gtest.h>

#include "formula/caculate.h"
#include "formula/tests/formula_case.h"
#include "platform/services/fakes.h"

namespace {

// Carries one Case per test instance. A row reads as formula, whether it succeeds, value text,
// type (4 number, 5 text) and error code; failing rows hold an empty value and type 0.
class BuiltinTable : public ::testing::TestWithParam<Case> {};

TEST_P(BuiltinTable, Evaluates) {
  const Case& c = GetParam();
  // The time has to be fixed before the formula runs: date() is compared with 20240115, which a
  // real clock would give on one day only.
  platform::FixedClock clock({2024, 1, 15, 9, 30, 0, 1});
  platform::ScopedClock scoped(&clock);
  CCaculate calc;
  runCase(calc, c);
}

// The functions here give six decimals, while arithmetic on a result drops trailing zeros:
// sqrt(4)+1 is 3. absz keeps the positive part and absf the size of the negative part, so absz(-2)
// is 0 and absf(-2) is 2. int cuts toward zero: -3.7 becomes -3, not -4. An error inside an
// argument becomes the error of the whole formula, as abs(1/0) shows.
INSTANTIATE_TEST_SUITE_P(
    Math, BuiltinTable,
    ::testing::Values(
        Case{"sqrt(4)", true, "2.000000", 4, 0}, Case{"sqrt(2)", true, "1.414214", 4, 0},
        Case{"sqrt(-1)", false, "", 0, -15}, Case{"ln(-1)", false, "", 0, -15},
        Case{"log(-0.5)", false, "", 0, -15}, Case{"log(100)", true, "2.000000", 4, 0},
        Case{"int(-3.7)", true, "-3.000000", 4, 0}, Case{"int(3.7)", true, "3.000000", 4, 0},
        Case{"abs(-2.5)", true, "2.500000", 4, 0}, Case{"absz(-2)", true, "0.000000", 4, 0},
        Case{"absz(3)", true, "3.000000", 4, 0}, Case{"absf(-2)", true, "2.000000", 4, 0},
        Case{"absf(3)", true, "0.000000", 4, 0}, Case{"sign(-0.00000001)", true, "0.000000", 4, 0},
        Case{"sign(-5)", true, "-1.000000", 4, 0}, Case{"exp(0)", true, "1.000000", 4, 0},
        Case{"ln(1)", true, "0.000000", 4, 0}, Case{"sin(0)", true, "0.000000", 4, 0},
        Case{"cos(0)", true, "1.000000", 4, 0}, Case{"tg(0)", true, "0.000000", 4, 0},
        Case{"arctg(1)", true, "0.785398", 4, 0}, Case{"arcsin(1)", true, "1.570796", 4, 0},
        Case{"arccos(1)", true, "0.000000", 4, 0}, Case{"abs(\"a\")", false, "", 0, -14},
        Case{"abs()", false, "", 0, -11}, Case{"abs(1,2)", false, "", 0, -12},
        Case{"abs(1/0)", false, "", 0, -2}, Case{"sqrt(4)+1", true, "3", 4, 0},
        // No number to show: a domain error, not a text that reads as 0.
        Case{"ln(0)", false, "", 0, -15}, Case{"log(0)+1", false, "", 0, -15},
        Case{"ctg(0)", false, "", 0, -15}, Case{"arcsin(2)", false, "", 0, -15},
        Case{"exp(1000)", false, "", 0, -15}, Case{"exp(-1000)", true, "0.000000", 4, 0}));

// caseif adds up bracket by bracket, caseone only picks the rate. For 1500 with thresholds 0 and
// 1000 and rates 0.1 and 0.2, caseif gives 1000*0.1 + 500*0.2 = 200 and caseone 0.2. With three
// brackets 5000 gives 100 + 400 + 600 = 1100. Below the first threshold the first rate applies, so
// -10 gives -1. iif evaluates just the chosen branch, so 1/0 in the other one does not fail.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, BuiltinTable,
    ::testing::Values(
        Case{"iif(1>0, 2, 1/0)", true, "2", 4, 0}, Case{"iif(0, 1/0, \"no\")", true, "no", 5, 0},
        Case{"iif(\"a\", 1, 2)", false, "", 0, -14}, Case{"iif(1, 2)", false, "", 0, -11},
        Case{"iif(1,2,3,4)", false, "", 0, -12}, Case{"iif( , 2, 3)", false, "", 0, -11},
        Case{"iif(1, , 3)", false, "", 0, -11}, Case{"iif(0, , 3)", true, "3", 4, 0},
        Case{"iif(0.00000001, 1, 2)", true, "2", 4, 0},
        Case{"caseif(1500, 0, 1000, 0.1, 0.2)", true, "200.000000", 4, 0},
        Case{"caseone(1500, 0, 1000, 0.1, 0.2)", true, "0.200000", 4, 0},
        Case{"caseone(500, 0, 1000, 0.1, 0.2)", true, "0.100000", 4, 0},
        Case{"caseif(500, 0, 1000, 0.1, 0.2)", true, "50.000000", 4, 0},
        Case{"caseif(-10, 0, 1000, 0.1, 0.2)", true, "-1.000000", 4, 0},
        Case{"caseif(5000, 0, 1000, 3000, 0.1, 0.2, 0.3)", true, "1100.000000", 4, 0},
        Case{"caseif()", true, "0", 4, 0}, Case{"caseif(7)", true, "7", 4, 0},
        Case{"caseif(5, 1)", false, "", 0, -11},
        Case{"caseif(5, \"a\", 1)", false, "", 0, -14}));

// A Chinese character counts as two, and a half character at a cut is dropped. str counts from 0,
// so str("中文字", 1, 4) covers the second half of 中, all of 文 and the first half of 字, which leaves
// 文. formatcode fills on the left, and a code longer than the width is error -3 instead of being
// cut. Unquoted numbers are normalized first: len(007) is 1. A number rounded to zero shows as
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Texts, BuiltinTable,
    ::testing::Values(
        Case{"strrepl(\"a,b,c\", \",\", \";\")", true, "a;b;c", 5, 0},
        Case{"strrepl(123, 2, \"x\")", true, "1x3", 5, 0},
        Case{"strrepl(\"abc\", , \"x\")", false, "", 0, -11},
        Case{"strrepl(\"a\", \"b\")", false, "", 0, -11},
        Case{"formatcode(7, 3)", true, "007", 5, 0},
        Case{"formatcode(7, 3, \" \")", true, "  7", 5, 0},
        Case{"formatcode(\"ab\", 2)", true, "ab", 5, 0},
        Case{"formatcode(\"中\", 4, \"*\")", true, "**中", 5, 0},
        Case{"formatcode(7, \"a\")", false, "", 0, -14},
        Case{"formatcode(7, )", false, "", 0, -11},
        Case{"formatcode(7, 3, )", false, "", 0, -11},
        Case{"formatcode(7, 3, \"ab\")", false, "", 0, -14},
        Case{"formatcode(1234, 3)", false, "", 0, -3},
        Case{"formatcode(7)", false, "", 0, -11},
        Case{"round(2.345, 2)", true, "2.35", 4, 0}, Case{"round(2.5)", true, "3", 4, 0},
        Case{"round(2.5, 0, 2)", true, "2.5", 4, 0}, Case{"round(0.001, 2)", true, "", 4, 0},
        Case{"round(1234567.891, 2)", true, "1234567.89", 4, 0},
        Case{"round(2, 2)", true, "2.00", 4, 0}, Case{"round(2.9, 1.9)", true, "2.9", 4, 0},
        Case{"round()", false, "", 0, -11}, Case{"round(1,2,3,4)", false, "", 0, -12},
        Case{"round(\"a\")", false, "", 0, -14}, Case{"round(1, \"a\")", false, "", 0, -14},
        Case{"len(007)", true, "1", 4, 0}, Case{"len(\"abc\")", true, "3", 4, 0},
        Case{"len(\"中文a\")", true, "5", 4, 0}, Case{"len(0)", true, "0", 4, 0},
        Case{"len()", false, "", 0, -11}, Case{"len(1,2)", false, "", 0, -12},
        Case{"val(\"12.50abc\")", true, "12.5", 4, 0}, Case{"val(\"abc\")", true, "", 4, 0},
        Case{"left(12.50, 2)", true, "12", 5, 0}, Case{"left(\"abc\", 10)", true, "abc", 5, 0},
        Case{"left(\"abc\")", true, "abc", 5, 0}, Case{"left(\"中文\", 3)", true, "中", 5, 0},
        Case{"left(\"abc\", -1)", true, "", 5, 0}, Case{"left(\"abc\", \"x\")", false, "", 0, -14},
        Case{"left(\"a[1]b\", 3)", true, "a[1", 5, 0},
        Case{"left[\"(x)\", 2]", true, "(x", 5, 0},
        Case{"right(\"abcdef\", 2)", true, "ef", 5, 0}, Case{"right(\"中文\", 3)", true, "文", 5, 0},
        Case{"right(\"ab\", 5)", true, "ab", 5, 0}, Case{"right()", false, "", 0, -11},
        Case{"str(12.50)", true, "12.5", 5, 0}, Case{"str(\"abcdef\", 2)", true, "cdef", 5, 0},
        Case{"str(\"abcdef\", 2, 3)", true, "cde", 5, 0},
        Case{"str(\"abcdef\", 2, 3, 4)", false, "", 0, -12},
        Case{"str(\"abcdef\", 10)", true, "", 5, 0}, Case{"str(\"中文字\", 2, 2)", true, "文", 5, 0},
        Case{"str(\"中文字\", 1, 4)", true, "文", 5, 0},
        Case{"str(\"abc\", \"x\")", false, "", 0, -14}, Case{"str(\"abc\", -5)", true, "abc", 5, 0},
        Case{"trim(\"  a b \")", true, "a b", 5, 0}, Case{"trim(007.50)", true, "7.5", 5, 0},
        Case{"triml(\"  a \")", true, "a ", 5, 0}, Case{"trimr(\"  a \")", true, "  a", 5, 0},
        Case{"trim()", false, "", 0, -11}, Case{"trim(1, 2)", false, "", 0, -12}));

// The selector of date picks year, month or day of the fixed clock, with its fraction cut. day
// follows the Gregorian rule: February has 29 days in 2024 but 28 in 1900, a century year not
// divisible by 400. num writes digit by digit and drops the fraction; money spells the amount,
// with a single 零 for the two zeros inside 1005.
INSTANTIATE_TEST_SUITE_P(
    DatesAndNumerals, BuiltinTable,
    ::testing::Values(
        Case{"date()", true, "20240115", 5, 0}, Case{"date(0)", true, "2024", 4, 0},
        Case{"date(1)", true, "1", 4, 0}, Case{"date(1.9)", true, "1", 4, 0},
        Case{"date(2)", true, "15", 4, 0}, Case{"date(1, 2)", false, "", 0, -12},
        Case{"date(\"a\")", false, "", 0, -14},
        Case{"day(2024, 2)", true, "29", 4, 0}, Case{"day(1900, 2)", true, "28", 4, 0},
        Case{"day(2024, 13)", false, "", 0, -17}, Case{"day(2024, 0)", false, "", 0, -17},
        Case{"day(-1, 1)", false, "", 0, -16}, Case{"day(\"2024\", 1)", false, "", 0, -14},
        Case{"day(2024)", false, "", 0, -11},
        Case{"changeday(\"20240115\")", true, "2024年01月15日", 5, 0},
        Case{"changeday(202401)", true, "2024年01月", 5, 0},
        Case{"num(2024)", true, "二○二四", 5, 0}, Case{"num(\"12.9\")", true, "一二", 5, 0},
        Case{"num(\"abc\")", true, "○", 5, 0},
        // Numbers beyond the int range keep their own digits.
        Case{"num(13800138000)", true, "一三八○○一三八○○○", 5, 0},
        Case{"num(-3000000000.7)", true, "-三○○○○○○○○○", 5, 0},
        Case{"num(2147483647)", true, "二一四七四八三六四七", 5, 0},
        Case{"money(1005.2)", true, "壹仟零伍元贰角整", 5, 0},
        Case{"money(-5)", true, "负伍元整", 5, 0}, Case{"money(0)", true, "零元整", 5, 0},
        Case{"money()", false, "", 0, -11}));

// Names are matched with their case, so Left is unknown (-7) although left exists. Commas and
// brackets inside quotes belong to the text and must not split arguments.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, BuiltinTable,
    ::testing::Values(
        Case{"IIF(1, 2, 3)", false, "", 0, -7}, Case{"Left(\"a\", 1)", false, "", 0, -7},
        Case{"left(iif(1, \"x,y\", \"z\"), 3)", true, "x,y", 5, 0},
        Case{"strrepl(\"a(b,c)\", \"(\", \"[\")", true, "a[b,c)", 5, 0},
        Case{"len(left(str(\"abcdef\", 1), 3))", true, "3", 4, 0},
        Case{"iif(len(trim(\"  ab  \"))=2, round(1/3, 2), 0)", true, "0.33", 4, 0},
        Case{"left(\"abc\" {note}, 1)", true, "a", 5, 0},
        Case{"abs(1", false, "", 0, -5}));

// Huge decimal counts are limited instead of building enormous texts.
TEST(BuiltinRound, DecimalsAreLimited) {
  CCaculate calc;
  std::string value;
  int type = 0;
  ASSERT_TRUE(calc.Calculate(value, type, "round(1, 1000000000)"));
  // The 342 characters are the 1, the point and 340 decimals; the larger request is cut down and
  // the call still succeeds.
  EXPECT_EQ(value.size(), 342u);
  EXPECT_EQ(value.substr(0, 3), "1.0");
}

TEST(BuiltinArgs, CountAndSplit) {
  CCaculate calc;
  // A blank list has no arguments, but a lone comma separates two empty ones.
  EXPECT_EQ(calc.GetArgCount(""), 0);
  EXPECT_EQ(calc.GetArgCount(" \t\r\n"), 0);
  EXPECT_EQ(calc.GetArgCount("1"), 1);
  EXPECT_EQ(calc.GetArgCount("1, 2"), 2);
  EXPECT_EQ(calc.GetArgCount(","), 2);
  // The commas inside quotes and brackets do not separate, which leaves three arguments. In [3,4)
  // a bracket is closed by the other kind and still counts as closed.
  EXPECT_EQ(calc.GetArgCount("\"a,b\", f(1,2), [3,4)"), 3);

  int start = 0;
  int end = 0;
  // Offsets count from 0 and end is one past the last character: the second argument runs from 2
  // to 9 with both its blanks, and args[9] is the comma. An index past the last argument gives
  // start -1, which tells it apart from a blank argument.
  const std::string args = "a, \"x,y\" ,f(1,[2,3)),  ";
  EXPECT_EQ(calc.GetArgText(args, 0, start, end), "a");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(calc.GetArgText(args, 1, start, end), " \"x,y\" ");
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(calc.GetArgText(args, 2), "f(1,[2,3))");
  EXPECT_EQ(calc.GetArgText(args, 3, start, end), "  ");
  EXPECT_EQ(calc.GetArgText(args, 4, start, end), "");
  EXPECT_EQ(start, -1);

  EXPECT_TRUE(calc.CheckArgCount("1,2", 2));
  EXPECT_FALSE(calc.CheckArgCount("1", 2));
  EXPECT_EQ(calc.GetErrorCode(), -11);
  EXPECT_FALSE(calc.CheckArgRange("1,2,3", 1, 2));
  EXPECT_EQ(calc.GetErrorCode(), -12);
  EXPECT_TRUE(calc.CheckArgRange("", 0, 1));
}

TEST(BuiltinArgs, EvalArgAsNumberAndWithComments) {
  CCaculate calc;
  std::string value;
  int type = 0;
  // The fourth parameter asks for a number: without it the constant keeps its spelling 007.50,
  // with it the value becomes 7.5 and a text fails with -14. The fifth lets a comment stand in the
  // argument.
  ASSERT_TRUE(calc.EvalArg("007.50", value, &type, false, false));
  EXPECT_EQ(value, "007.50");
  EXPECT_EQ(type, 4);
  ASSERT_TRUE(calc.EvalArg("007.50", value, nullptr, true, false));
  EXPECT_EQ(value, "7.5");
  ASSERT_TRUE(calc.EvalArg("1+1 // c", value, &type, false, true));
  EXPECT_EQ(value, "2");
  EXPECT_FALSE(calc.EvalArg("\"a\"", value, nullptr, true, false));
  EXPECT_EQ(calc.GetErrorCode(), -14);
  EXPECT_FALSE(calc.EvalArg("nope(1)", value, &type, false, false));
  EXPECT_EQ(calc.GetErrorCode(), -7);
  EXPECT_EQ(calc.m_strToken, "nope(1)");
}

// A bare word argument (a cell or an area) gives what evaluating it as a
// formula gives; a word that is not one name is still evaluated.
TEST(BuiltinArgs, BareWordsGiveWhatTheirFormulaGives) {
  for (const char* word : {"B1:BG1", "A1", "abc", "x9:y", "Zz", "A1:B2:C3", "B1+1", "1A", "a_b"}) {
    SCOPED_TRACE(word);
    // A separate evaluator gives the reference result, so nothing left behind by the first call
    // can influence it. The outputs are compared on failure too.
    CCaculate calc, whole;
    std::string value, expected;
    int type = 0, expectedType = 0;
    const bool ok = calc.EvalArg(word, value, &type, false, false);
    EXPECT_EQ(ok, whole.Calculate(expected, expectedType, word));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(type, expectedType);
  }
}

}  // namespace

namespace {

// Long argument lists and deep nesting give their results and error codes
// (their time is measured by bench/formula_limits).
TEST(BuiltinLimits, ManyArgumentsAndDeepNesting) {
  CCaculate calc;
  std::string value;
  int type = 0;
  // caseif(x, t1..tk, r1..rk) with k = 25000 brackets of rate 1 from 0.
  const int k = 25000;
  // Thresholds run from 0 to 24999, so x = 7 fills seven brackets of width 1 at rate 1, and the
  // sum is 7.
  std::string f = "caseif(7";
  for (int j = 0; j < k; ++j) f += "," + std::to_string(j);
  for (int j = 0; j < k; ++j) f += ",1";
  f += ")";
  ASSERT_TRUE(calc.Calculate(value, type, f)) << calc.GetErrorCode();
  EXPECT_EQ(value, "7.000000");
  EXPECT_EQ(calc.GetArgTexts(" 1, (2,3) ,\"a,b\"").size(), 3u);
  EXPECT_EQ(calc.GetArgTexts(" 1, (2,3) ,\"a,b\"")[1], " (2,3) ");
  EXPECT_TRUE(calc.GetArgTexts("  ").empty());

  // This depth has to end in an error code; recursion without a limit could exhaust the stack
  // first.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "abs(";
  deep += "1";
  deep.append(100000, ')');
  EXPECT_FALSE(calc.Calculate(value, type, deep));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrTooDeep);
  // Brackets inside a quoted text do not nest.
  EXPECT_TRUE(calc.Calculate(value, type, "len(\"" + std::string(500, '(') + "\")"));
  EXPECT_EQ(value, "500");
}

// A width beyond any code is a bad argument, not gigabytes of fill.
TEST(BuiltinLimits, FormatCodeWidthIsCapped) {
  CCaculate calc;
  std::string value;
  int type = 0;
  // 2147483647 still fits an int and 99999999999 does not, so both a huge width and one beyond the
  // int range have to be refused.
  EXPECT_FALSE(calc.Calculate(value, type, "formatcode(7, 2147483647)"));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrType);
  EXPECT_FALSE(calc.Calculate(value, type, "formatcode(7, 99999999999)"));
  ASSERT_TRUE(calc.Calculate(value, type, "formatcode(7, 4096)"));
  EXPECT_EQ(value.size(), 4096u);
}

}  // namespace
