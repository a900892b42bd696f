#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/qz_app_fake.h"
#include "formula/caculate_child.h"
#include "platform/db/database.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace {

class BbFunctionsTest : public ::testing::Test {
 protected:
  BbFunctionsTest() {
    year.create(dir.file("2024.lvd"));
    for (const auto& sql : QzrnCreateStatements()) year.execute(sql);
    year.execute("Create Table QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
    app.yearDb = &year;
    app.moduleFunction = [this](CCaculateChild* calc, const std::string& name, const std::string& args,
                                std::string* value, int* type) {
      return module.CallFunction(calc, name, args, value, type);
    };
    QzSetApp(&app);
    QzSetReportLoader(&QzrnGetReportLoader());
    // The report being calculated: 3 columns, 2 rows.
    calc.m_rptDefault.SetReport(ownPath(), 2, 3, {"1", "2", "3", "x", "4", "1234.50"});
    calc.m_nCurCol = 1;
    calc.m_nCurRow = 2;
  }
  ~BbFunctionsTest() override {
    QzSetReportLoader(nullptr);
    QzSetApp(nullptr);
  }
  // The current report: child table 1\2 of report 3 of the year file.
  std::string ownPath() const { return year.name() + "\\3\\1\\2"; }

  struct Outcome {
    bool ok;
    std::string value;
    int type;
    int error;
  };
  Outcome eval(const std::string& formula) {
    std::string value;
    int type = 0;
    const bool ok = calc.Calculate(value, type, formula);
    return {ok, value, type, calc.GetErrorCode()};
  }
  // A report file of one row whose cells hold the texts.
  std::string writeReport(const std::string& name, const std::vector<std::string>& texts) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 1, static_cast<int>(texts.size()));
    sheet.m_cellTexts = texts;
    const std::string path = dir.file(name);
    EXPECT_TRUE(sheet.SaveFile(path));
    return path;
  }

  qztest::TempDir dir{"bbfunc"};
  platform::db::Database year;
  FakeQzApp app;
  CBbDataType module;
  CCaculateChild calc;
  ScopedMessages messages;
};

TEST_F(BbFunctionsTest, FunctionTable) {
  struct Case {
    const char* formula;
    bool ok;
    const char* value;  // checked when ok
    int type;           // result type when ok, error code when not
  };
  const Case cases[] = {
      {"row()", true, "3", 4},
      {"col()", true, "2", 4},
      {"row(1)", false, "", -12},
      {"char(1)", true, "A", 5},
      {"char(27)", true, "AA", 5},
      {"char(0)", true, "", 5},
      {"char(\"a\")", false, "", -14},
      {"char()", false, "", -11},
      {"sum(A1:B2)", true, "7.000000", 4},
      {"count(A1:B2)", true, "4.000000", 4},
      // Column B is skipped by the condition.
      {"sum(A1:C1,,horz()-2)", true, "4.000000", 4},
      // An area far larger than the 3 x 2 report walks only its 6 cells.
      {"count(A1:Z99)", true, "6.000000", 4},
      {"sum(B2:A1)", true, "7.000000", 4},
      {"sum(A1;B1)", true, "3.000000", 4},
      {"sum(A1:B1;C1)", true, "6.000000", 4},
      {"sum(1A)", false, "", -200},
      {"sum()", false, "", -11},
      {"sum(A1,,1,2)", false, "", -12},
      {"get(C2)", true, "1234.5", 4},
      {"get(A2)", true, "x", 5},
      {"get(A1:B2)", false, "", -200},
      {"get(A1;B1)", false, "", -200},
      {"get(D1)", false, "", -200},
      {"get(A3)", false, "", -200},
      {"get(\"A\"+\"1\")", true, "1", 4},
      {"get(A01)", true, "1", 4},
      {"get(A001)", true, "1", 4},
      {"get(A0001)", false, "", -200},
      {"get(A\xef\xbc\x91)", false, "", -200},  // a full-width 1
      // A full-width character counts two columns of the three a row may
      // take; the row is the digits before it.
      {"get(A1\xef\xbc\x91)", true, "1", 4},
      {"get(A11\xef\xbc\x91)", false, "", -200},
      {"page()", true, "\x14", 5},
      {"totalpage()", true, "\x15", 5},
      {"page(1)", false, "", -12},
      {"vert()", true, "1", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    calc.m_nHorzIndex = calc.m_nVertIndex = 0;
    const Outcome out = eval(c.formula);
    EXPECT_EQ(out.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(out.value, c.value);
      EXPECT_EQ(out.type, c.type);
    } else {
      EXPECT_EQ(out.error, c.type);
    }
  }
}

// A quoted cell name alone is read without evaluating the argument; it
// must give what the same name gives as a full argument formula.
TEST_F(BbFunctionsTest, QuotedCellNamesReadAsTheirArgumentFormula) {
  const char* const names[] = {"A1", "C2", "A2", "B1", "A01",  "D1",    "A3",
                               "A0", "a1", "",   "1A", "AAA1", "A0001", "B"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string quoted = "\"" + std::string(name) + "\"";
    const Outcome direct = eval("get(" + quoted + ")");
    std::string directText;
    int code = 0, position = 0;
    calc.GetErrorText(code, directText, position);
    const Outcome general = eval("get( " + quoted + " )");
    std::string generalText;
    calc.GetErrorText(code, generalText, position);
    EXPECT_EQ(direct.ok, general.ok);
    EXPECT_EQ(direct.value, general.value);
    EXPECT_EQ(direct.type, general.type);
    EXPECT_EQ(direct.error, general.error);
    EXPECT_EQ(directText, generalText);
  }
  // The values themselves.
  EXPECT_EQ(eval("get(\"C2\")").value, "1234.5");
  EXPECT_EQ(eval("get(\"A2\")").type, 5);
  EXPECT_EQ(eval("get(\"A3\")").error, kCalcErrArea);
}

TEST_F(BbFunctionsTest, AreaWalkLeavesTheLastCellAndZeroGetsEmpty) {
  EXPECT_TRUE(eval("sum(A1:C2)").ok);
  EXPECT_EQ(calc.m_nHorzIndex, 2);
  EXPECT_EQ(calc.m_nVertIndex, 1);
  EXPECT_EQ(eval("horz()").value, "3");
  EXPECT_EQ(eval("vert()").value, "2");
  calc.m_rptDefault.SetReport(ownPath(), 1, 1, {"0"});
  const Outcome zero = eval("get(A1)");
  EXPECT_TRUE(zero.ok);
  EXPECT_EQ(zero.value, "");
  EXPECT_EQ(zero.type, 4);
  // A condition that is no number fails the walk.
  EXPECT_EQ(eval("sum(A1,,\"a\")").error, -14);
}

TEST_F(BbFunctionsTest, NumbersWithThousandsSeparatorsReadAlikeInSumAndGet) {
  // Texts with "," that are numbers without them are those numbers; other
  // texts keep their reading: sum adds the number a text begins with, get
  // gives the text.
  calc.m_rptDefault.SetReport(ownPath(), 1, 7,
                              {"1,234.50", "-1,000", "12abc", "1.", "abc", "", ","});
  struct Case {
    const char* cell;
    const char* sum;
    const char* get;
    int getType;
  } cases[] = {
      {"A1", "1234.500000", "1234.5", 4}, {"B1", "-1000.000000", "-1000", 4},
      {"C1", "12.000000", "12abc", 5},    {"D1", "1.000000", "1", 4},
      {"E1", "0.000000", "abc", 5},       {"F1", "0.000000", "", 4},
      {"G1", "0.000000", ",", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(eval(std::string("sum(") + c.cell + ")").value, c.sum);
    const Outcome got = eval(std::string("get(") + c.cell + ")");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.value, c.get);
    EXPECT_EQ(got.type, c.getType);
  }
  EXPECT_EQ(eval("sum(A1:G1)").value, "247.500000");
  EXPECT_EQ(eval("count(A1:G1)").value, "7.000000");
  EXPECT_EQ(eval("get(A1)+get(B1)").value, "234.5");
}

TEST_F(BbFunctionsTest, GetGivesCellNumbersAsTheyReadBack) {
  struct Case {
    const char* text;
    const char* value;
    int type;
  } cases[] = {
      {"42", "42", 4},
      {"-42", "-42", 4},
      {"007", "7", 4},
      {"-0", "", 4},
      {"0", "", 4},
      {"-", "", 4},
      {"2.50", "2.5", 4},
      {"123456789012345", "123456789012345", 4},
      {"-123456789012345", "-123456789012345", 4},
      {"1234567890123456", "1234567890123456", 4},
      {"+5", "+5", 5},
      {" 7", " 7", 5},
      {"7 ", "7 ", 5},
      {"1,000", "1000", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    calc.m_rptDefault.SetReport(ownPath(), 1, 1, {c.text});
    const Outcome got = eval("get(A1)");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.type, c.type);
  }
}

TEST_F(BbFunctionsTest, ReportFileCellsAreReadWithoutTheirFurtherLayers) {
  // A report file keeps a cell's formula layers after its value: sums and
  // gets read the value alone, also where the value has separators.
  const std::string a = writeReport("layers.RVN", {"1,234\x01"
                                                   "x,5\x01\x01",
                                                   "3\x01"
                                                   "7"});
  EXPECT_EQ(eval("sum(A1:B1,\"" + a + "\")").value, "1237.000000");
  EXPECT_EQ(eval("get(A1,\"" + a + "\")").value, "1234");
  EXPECT_EQ(eval("get(B1,\"" + a + "\")").value, "3");
  // The same texts in a report of the year file are values as they stand.
  calc.m_rptDefault.SetReport(ownPath(), 1, 2,
                              {"1,234\x01"
                               "x,5\x01\x01",
                               "3\x01"
                               "7"});
  EXPECT_EQ(eval("sum(A1:B1)").value, "4.000000");
}

TEST_F(BbFunctionsTest, UnknownNamesAreLeftToTheEvaluator) {
  std::string value;
  int type = 0;
  EXPECT_EQ(module.CallFunction(&calc, "len", "\"ab\"", &value, &type), 0);
  EXPECT_EQ(eval("len(\"ab\")").value, "2");
}

TEST_F(BbFunctionsTest, PathFunctions) {
  const std::string file = year.name();
  struct Case {
    const char* formula;
    std::string value;
    int type;
  };
  const Case cases[] = {
      {"dir()", ownPath(), 5},
      {"dir(1)", file + "\\3\\1", 5},
      {"dir(3)", file, 5},
      {"dirt()", "2", 5},
      {"dirt(1)", "1", 5},
      {"dirn()", "2", 4},
      {"dirt(0,\"\\5\")", "5", 5},
      {"bbxh()", "3", 100},
      {"bbxh(1)", "1", 100},
      {"bbxh(2)", "2", 100},
      {"bbxh(3)", "", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Outcome out = eval(c.formula);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.type, c.type);
  }
  EXPECT_EQ(eval("dir(\"x\")").error, -14);
  EXPECT_EQ(eval("dir(1,2,3)").error, -12);
  EXPECT_EQ(eval("dirn(0,\"a\\b\")").error, -14);
}

TEST_F(BbFunctionsTest, BbnaReadsTheCatalogueOfTheYearFile) {
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1','一月','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'','资产表','')");
  EXPECT_EQ(eval("bbna()").value, "一月");
  EXPECT_EQ(eval("bbna(dir(2))").value, "资产表");
  EXPECT_EQ(eval("bbna(dir())").value, "");
  // A report file has no catalogue row: a failure with a message.
  const Outcome file = eval("bbna(\"/tmp/a.RVN\")");
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.error, -202);
  int code = 0, pos = 0;
  std::string text;
  calc.GetErrorText(code, text, pos);
  EXPECT_EQ(text, "无此报表！");
}

TEST_F(BbFunctionsTest, BbnaOfAMotherTableAndOfAnotherYearFile) {
  // Report 3's mother row as another program leaves it, without a child
  // path: it is still the report's name, as its window and loads read it.
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1','一月','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,Null,'资产表','')");
  EXPECT_EQ(eval("bbna(dir(2))").value, "资产表");
  EXPECT_EQ(eval("bbna(dir(2)+\"\\\")").value, "资产表");

  // Last year's file holds report 3 under other names: a path into it is
  // answered from it, not from the year file that is open.
  platform::db::Database last;
  last.create(dir.file("2023.lvd"));
  for (const auto& sql : QzrnCreateStatements()) last.execute(sql);
  last.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'','去年资产表','')");
  last.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1','去年一月','')");
  last.close();
  const std::string lastYear = "\"" + dir.file("2023.lvd") + "\\3";
  EXPECT_EQ(eval("bbna(" + lastYear + "\")").value, "去年资产表");
  EXPECT_EQ(eval("bbna(" + lastYear + "\\1\")").value, "去年一月");
  EXPECT_EQ(eval("bbna(" + lastYear + "\\7\")").value, "");
  // A data file that is not there names no report.
  const Outcome none = eval("bbna(\"" + dir.file("1999.lvd") + "\\3\")");
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, -202);
  EXPECT_FALSE(std::filesystem::exists(dir.file("1999.lvd")));
  // Nor is a file that is no year file opened.
  std::filesystem::copy_file(dir.file("2023.lvd"), dir.file("other.db"));
  EXPECT_EQ(eval("bbna(\"" + dir.file("other.db") + "\\3\")").error, -202);
  // The year file itself, written with "/" or as it is, is still read.
  EXPECT_EQ(eval("bbna(zw()+\"/3/1\")").value, "一月");
}

TEST_F(BbFunctionsTest, OtherReportsThroughTheInstalledLoader) {
  const std::string a = writeReport("a.RVN", {"10", "20"});
  const std::string b = writeReport("b.RVN", {"1", "2"});
  EXPECT_EQ(eval("get(B1,\"" + a + "\")").value, "20");
  EXPECT_EQ(eval("sum(A1:B1,\"" + a + "\";\"" + b + "\")").value, "33.000000");
  EXPECT_EQ(eval("get(A1,\"" + a + "\";\"" + b + "\")").error, -203);
  EXPECT_EQ(eval("get(A1,\"" + dir.file("none.RVN") + "\")").error, -202);

  // A child table of a report kept in the year file.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "利润表";
  ASSERT_TRUE(sheet.SaveToDatabase(7, "", false, &year));
  sheet.m_cellTexts = {"5", "", "", "6.5"};
  ASSERT_TRUE(sheet.SaveToDatabase(7, "4", true, &year));
  const std::string ref = "\"" + year.name() + "\\7\\4\"";
  EXPECT_EQ(eval("get(B2," + ref + ")").value, "6.5");
  EXPECT_EQ(eval("sum(A1:B2," + ref + ")").value, "11.500000");
  EXPECT_EQ(eval("get(A1,\"" + year.name() + "\\8\")").error, -202);

  // Last year's file beside this one is read; a copy of it under another
  // name is no year file, and a formula (in a report received from
  // elsewhere, say) may not read it, as sql() may not: the refusal says so.
  year.close();
  std::filesystem::copy_file(dir.file("2024.lvd"), dir.file("2023.lvd"));
  std::filesystem::copy_file(dir.file("2024.lvd"), dir.file("secret.db"));
  year.open(dir.file("2024.lvd"));
  EXPECT_EQ(eval("get(B2,\"" + dir.file("2023.lvd") + "\\7\\4\")").value, "6.5");
  const std::string other = "\"" + dir.file("secret.db") + "\\7\\4\"";
  for (const std::string& formula :
       {"get(B2," + other + ")", "sum(A1:B2," + other + ")", "rownum(" + other + ")"}) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(eval(formula).error, -215);
    int code = 0, pos = 0;
    std::string text;
    calc.GetErrorText(code, text, pos);
    EXPECT_NE(text.find("secret.db"), std::string::npos) << text;
  }
}

TEST_F(BbFunctionsTest, DefaultVariables) {
  CQzVarSet set;
  module.GetDefaultVars(set);
  ASSERT_EQ(set.GetSize(), 25);
  EXPECT_EQ(set.GetAt(0).name, "#z");
  EXPECT_EQ(set.GetAt(1).expression, "zw()+\"\\..\\\"+str(#n-1)+right(zw(),4)");
  EXPECT_EQ(set.GetAt(24).name, "#jc");
  CQzVarItem t;
  ASSERT_TRUE(set.Find("#t", t));
  EXPECT_EQ(t.type, 100);
  year.execute("Create Table BmYs(A Long)");
  CQzVarSet withUnits;
  module.GetDefaultVars(withUnits);
  ASSERT_EQ(withUnits.GetSize(), 27);
  EXPECT_EQ(withUnits.GetAt(26).name, "#dwa");

  // The defaults work in a formula: the cell's own coordinates.
  calc.m_vars = set;
  EXPECT_EQ(eval("#u").value, "B3");
  EXPECT_EQ(eval("#y").value, "2");
  EXPECT_EQ(eval("#h").value, "1");
}

}  // namespace
