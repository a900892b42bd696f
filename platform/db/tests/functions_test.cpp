// The Jet functions and operators as the translated statements run them.

#include <gtest/gtest.h>

#include "platform/db/jet_like.h"
#include "sqlite_fixture.h"

namespace {

struct FunctionCase {
  const char* expr;
  const char* result;
};

TEST(JetFunctions, GiveJetResults) {
  RawDb db;
  const FunctionCase cases[] = {
      // Text functions count characters.
      {"Left('管理费用',2)", "管理"},
      {"Left('ab',5)", "ab"},
      {"Right('管理费用',2)", "费用"},
      {"Right('abc',0)", ""},
      {"Right('abc',5)", "abc"},
      {"Mid('1001-02',6)", "02"},
      {"Mid('管理费用',2,2)", "理费"},
      {"Mid('abc',5)", ""},
      {"Len('管理a')", "3"},
      {"Len(Null)", "NULL"},
      {"Mid(Null,1)", "NULL"},
      {"Trim('  a b  ')", "a b"},
      {"RTrim('  a  ')", "  a"},
      {"LTrim('  a  ')", "a  "},
      // Val reads the number a text begins with, blanks skipped.
      {"Val('  12 34abc')", "1234.0"},
      {"Val('-1.5e2x')", "-150.0"},
      {"Val('1.2.3')", "1.2"},
      {"Val('1e')", "1.0"},
      {"Val('3d2')", "300.0"},
      {"Val('&H10')", "16.0"},
      {"Val('&HFFFF')", "-1.0"},
      {"Val('&O17')", "15.0"},
      {"Val('abc')", "0.0"},
      {"Val('')", "0.0"},
      {"Val(12)", "12.0"},
      // Instr: 2 and 4 arguments, binary or text comparison.
      {"Instr('abcabc','c')", "3"},
      {"Instr(4,'abcabc','c',0)", "6"},
      {"Instr(1,'ABC','b',0)", "0"},
      {"Instr(1,'ABC','b',1)", "2"},
      {"Instr('ABC','b')", "2"},
      {"Instr(1,'管理-费','-',0)", "3"},
      {"Instr(1,'','a',0)", "0"},
      {"Instr(2,'abc','',0)", "2"},
      {"Instr(9,'abc','a',0)", "0"},
      {"Instr(1,Null,'a',0)", "NULL"},
      // StrComp: binary keeps case, text does not; trailing blanks never count.
      {"StrComp('AB','ab',0)", "-1"},
      {"StrComp('AB','ab',1)", "0"},
      {"StrComp('','    ',0)", "0"},
      {"StrComp('b','a')", "1"},
      {"StrComp('啊','吧',0)", "-1"},
      {"StrComp(Null,'a',0)", "NULL"},
      // + and the arithmetic operators.
      {"'2001'+Mid('1001-02',5)", "2001-02"},
      {"1+2", "3"},
      {"7/2", "3.5"},
      {"6/3", "2.0"},
      {"7\\2", "3"},
      {"7 Mod 3", "1"},
      {"'a' & Null & 'b'", "ab"},
      {"Abs(-2)", "2"},
      // Two signs in a row are two negations, never the start of a comment.
      {"- -1", "1"},
      {"3 - - -2", "1"},
      {"1 + --2 + 1", "4"},
      {"iif(1>0,'yes','no')", "yes"},
      {"iif(Null,'yes','no')", "no"},
  };
  for (const FunctionCase& c : cases)
    EXPECT_EQ(db.query(std::string("Select ") + c.expr), c.result) << c.expr;
}

TEST(JetFunctions, PlusDecidesOnTheValuesOfColumns) {
  RawDb db;
  db.exec("CREATE TABLE t(s TEXT COLLATE QZTEXT, n INTEGER, d REAL)");
  db.exec("INSERT INTO t VALUES('2001',5,1.5)");
  EXPECT_EQ(db.query("Select s+n, n+n, n+d, s+s, n+Null From t"), "20015|10|6.5|20012001|NULL");
}

// A number met as a text (&, + decided at run time, the text functions, Like) is
// written as a recordset shows it: a floating-point value with 15 significant
// digits and no ".0" when whole; integers and texts as they are. & gives Null
// only when both sides are Null.
TEST(JetFunctions, NumbersAsTextsAreWrittenAsRecordsetsShowThem) {
  RawDb db;
  db.exec("CREATE TABLE t(id INTEGER, d REAL, n INTEGER, s TEXT COLLATE QZTEXT)");
  db.exec(
      "INSERT INTO t VALUES(1,3,3,'3'),(2,2.5,-7,'ab'),(3,-0.5,0,'管理'),(4,1e20,12,' x '),"
      "(5,0.1+0.2,NULL,NULL),(6,NULL,5,'')");
  const FunctionCase cases[] = {  // one result per row, rows joined by ";"
      {"d & ''", "3;2.5;-0.5;1e+20;0.3;"},
      {"'<' & d & '>'", "<3>;<2.5>;<-0.5>;<1e+20>;<0.3>;<>"},
      {"d & Null", "3;2.5;-0.5;1e+20;0.3;NULL"},
      {"s & d", "33;ab2.5;管理-0.5; x 1e+20;0.3;"},
      {"Null & s & Null", "3;ab;管理; x ;NULL;"},
      {"s + d", "33;ab2.5;管理-0.5; x 1e+20;NULL;NULL"},
      {"Len(d)", "1;3;4;5;3;NULL"},
      {"Left(d,2)", "3;2.;-0;1e;0.;NULL"},
      {"Right(d,2)", "3;.5;.5;20;.3;NULL"},
      {"Mid(d,2,1) & '|'", "|;.|;0|;e|;.|;|"},
      {"Instr(d,'.')", "0;2;3;0;2;NULL"},
      {"StrComp(d,'3',0)", "0;-1;-1;-1;-1;NULL"},
      {"d Like '3'", "1;0;0;0;0;NULL"},
      {"d Like '#'", "1;0;0;0;0;NULL"},
      {"d Like '*.5'", "0;1;1;0;0;NULL"},
      {"Trim(d)", "3;2.5;-0.5;1e+20;0.3;NULL"},
      {"LTrim(d) & '|' & RTrim(d)", "3|3;2.5|2.5;-0.5|-0.5;1e+20|1e+20;0.3|0.3;|"},
      {"UCase(d) & '|' & LCase(d)", "3|3;2.5|2.5;-0.5|-0.5;1E+20|1e+20;0.3|0.3;|"},
      // Integers and texts as before.
      {"n & ''", "3;-7;0;12;;5"},
      {"n & s", "33;-7ab;0管理;12 x ;NULL;5"},
      {"'#' + n", "#3;#-7;#0;#12;NULL;#5"},
      {"Len(n) & '|' & Len(s)", "1|1;2|2;1|2;2|3;|;1|0"},
      {"Left(n,1) & Left(s,1)", "33;-a;0管;1 ;NULL;5"},
      {"n Like '#'", "1;0;1;0;NULL;1"},
      {"s Like '#'", "1;0;0;0;NULL;0"},
      {"'[' & Trim(s) & '|' & LTrim(s) & '|' & RTrim(s) & ']'",
       "[3|3|3];[ab|ab|ab];[管理|管理|管理];[x|x | x];[||];[||]"},
      {"UCase(s) & '|' & LCase(UCase(s)) & '|' & Trim(n)",
       "3|3|3;AB|ab|-7;管理|管理|0; X | x |12;||;||5"},
  };
  for (const FunctionCase& c : cases)
    EXPECT_EQ(db.query(std::string("Select ") + c.expr + " From t Order By id"), c.result)
        << c.expr;
  EXPECT_EQ(db.query("Select Null & Null, Sum(d) & '' From t Where id<=3"), "NULL|5");
}

TEST(JetFunctions, ComputedTextsSortAsColumns) {
  RawDb db;
  db.exec("CREATE TABLE t(k TEXT COLLATE QZTEXT)");
  db.exec("INSERT INTO t VALUES('b '),('A'),('C'),('a')");
  EXPECT_EQ(db.query("Select Rtrim(k) From t Where StrComp(k,'a',0)<>0 Order By Rtrim(k)"), "A;b;C");
  EXPECT_EQ(db.query("Select Max(Rtrim(k)), Min(Left(k,1)) From t"), "C|A");
  EXPECT_EQ(db.query("Select Count(*) From t Group By Rtrim(k) Order By 1"), "1;1;2");
  EXPECT_EQ(db.query("Select Count(*) From (Select Distinct Rtrim(k) From t)"), "3");
  EXPECT_EQ(db.query("Select Count(*) From t Where Rtrim(k) In ('B','x')"), "1");
  EXPECT_EQ(db.query("Select Count(*) From t Where Rtrim(k) Between 'a' And 'B'"), "3");
}

TEST(JetFunctions, BadArgumentsAreErrors) {
  RawDb db;
  for (const char* e : {"Mid('abc',0)", "Mid('abc',1,-1)", "Left('abc',-1)", "Instr(0,'a','a',0)",
                        "jet_like('a','[ab')"})
    EXPECT_THROW(db.query(std::string("Select ") + e), std::runtime_error) << e;
}

// A number beyond the 64-bit integers has no integer to take: an overflow,
// not a value made up by the conversion.
TEST(JetFunctions, NumbersBeyondTheIntegersOverflow) {
  RawDb db;
  for (const char* e : {"1e19 Mod 3", "-1e300 \\ 7", "Left('abc',1e19)", "Right('abc',-1e19)",
                        "Mid('abc',1e30)", "Mid('abc',1,1e300)", "Instr(1e19,'a','a',0)",
                        "StrComp('a','A',1e19)"})
    EXPECT_THROW(db.query(std::string("Select ") + e), std::runtime_error) << e;
  EXPECT_EQ(db.query("Select 9e18 Mod 7, Left('abc',9e18)"), "2|abc");
}

TEST(JetFunctions, AggregateGuardGivesZeroOnEmptySets) {
  RawDb db;
  db.exec("CREATE TABLE PX(KNO TEXT COLLATE QZTEXT, MY REAL, F INTEGER)");
  const char* guarded = "Select iif(Count(*)>0,Sum(MY),0), Max(MY) From PX Where KNO='1001'";
  EXPECT_EQ(db.query(guarded), "0|NULL");
  db.exec("INSERT INTO PX VALUES('1001',2.5,1),('1001 ',1.25,-1),('1002',9,1)");
  EXPECT_EQ(db.query(guarded), "3.75|2.5");
  EXPECT_EQ(db.query("Select iif(Count(*)>0,Sum(F*MY),0) From PX Where KNO='1001'"), "1.25");
}

// Like: the matcher itself.
TEST(LikePatternTest, MatchesJetWildcards) {
  struct L {
    const char* value;
    const char* pattern;
    bool match;
  };
  const L cases[] = {
      {"1001-01", "1001-*", true},
      {"1001", "1001-*", false},
      {"ABC", "a?c", true},
      {"abc  ", "abc", true},
      {"abc", "abc ", false},
      {"a1c", "a#c", true},
      {"abc", "a#c", false},
      {"abc", "a[a-c]c", true},
      {"aBc", "a[a-c]c", true},
      {"adc", "a[!a-c]c", true},
      {"abc", "a[!a-c]c", false},
      {"a*c", "a[*]c", true},
      {"abc", "a[*]c", false},
      {"管理费用", "管?费*", true},
      {"管理费用", "*费用", true},
      {"", "*", true},
      {"x", "", false},
      {"1\\2\\3", "1\\*\\*", true},
      {"1\\2", "1\\*\\*", false},
      {"aaa", "*a*a*a*", true},
      {"aa", "*a*a*a*", false},
      // A range spans its ends in the order texts sort in (common Chinese
      // characters by pinyin): 刘 (liu) lies between 李 (li) and 王 (wang),
      // 张 (zhang) and 杨 (yang) outside, whatever their code points.
      {"刘备", "[李-王]*", true},
      {"张飞", "[李-王]*", false},
      {"杨过", "[李-王]*", false},
      {"刘备", "[!李-王]*", false},
      {"张飞", "[!李-王]*", true},
      {"Ｂ", "[Ａ-Ｚ]", true},
  };
  for (const L& c : cases)
    EXPECT_EQ(platform::db::LikePattern(c.pattern).matches(c.value), c.match)
        << c.value << " Like " << c.pattern;
  EXPECT_FALSE(platform::db::LikePattern("a[bc").valid());
}

// Like through the translation: the range rewrite selects exactly what the
// matcher selects, on text and on number columns, and uses the index.
TEST(LikeRewrite, SelectsWhatTheMatcherSelects) {
  RawDb db;
  db.exec("CREATE TABLE t(k TEXT COLLATE QZTEXT, n INTEGER)");
  db.exec("CREATE INDEX tk ON t(k)");
  db.exec("CREATE INDEX tn ON t(n)");
  const char* values[] = {"1",      "10",    "100",     "1001",    "1001-",  "1001-01",
                          "1001-01  ", "1001.5", "10010", "1002",  "2",      "abc",
                          "ABD",    "abz",   "ABZ1",    "ab{",     "ab[",    "a管理",
                          "管理费", "管理",  "1\\",    "1\\2",    "1\\2\\3", "@a",
                          "[x",     "z",     "Z9",      "{",       "",       "   "};
  const int numbers[] = {1, 10, 100, 1001, 2, 21, -1, 15};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const int n = numbers[i % std::size(numbers)];
    db.exec(std::string("INSERT INTO t VALUES('") + values[i] + "'," + std::to_string(n) + ")");
  }
  const char* patterns[] = {"1*",  "10*",  "1001*", "1001-*", "1001-0*", "ab*", "AB*",
                            "abz*", "a*",  "管*",   "a管*",   "1\\*",    "@*",  "z*",
                            "[[]*", "1001", "abc",  "1001-01", "-*",     "2*",
                            // On the number column a bound that is no number ("9" to ":",
                            // "1." to "1/") or a numeric range ("1" to "2") must not stand
                            // for the texts of the numbers.
                            "9*",   "1.*",  "19*",  "-1*"};
  for (const char* p : patterns) {
    const platform::db::LikePattern pat(p);
    int expectK = 0, expectN = 0;
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (pat.matches(values[i])) ++expectK;
      if (pat.matches(std::to_string(numbers[i % std::size(numbers)]))) ++expectN;
    }
    const std::string where = std::string(" Like '") + p + "'";
    EXPECT_EQ(db.query("Select Count(*) From t Where k" + where), std::to_string(expectK)) << p;
    EXPECT_EQ(db.query("Select Count(*) From t Where n" + where), std::to_string(expectN)) << p;
    EXPECT_EQ(db.query("Select Count(*) From t Where k Not" + where),
              std::to_string(std::size(values) - expectK))
        << p;
  }
  for (const char* p : {"1001-*", "10*", "ab*", "1\\*", "a管*"}) {
    const std::string plan = db.plan(std::string("Select Count(*) From t Where k Like '") + p + "'");
    EXPECT_NE(plan.find("USING COVERING INDEX tk"), std::string::npos) << p << ": " << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << p << ": " << plan;
  }
}

}  // namespace
