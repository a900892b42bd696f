/*
 * Exercises CCaculateChild on a year file database: formulas with variables, the functions that
 * read data files, and the helpers that turn month and code lists into SQL conditions. The fixture
 * supplies the open file, a folder for further files and an application object whose module
 * function and data root the tests replace. A formula goes through Calculate, which takes
 * #-variables from the evaluator's own set and binds the file that sql() or co() names, or the one
 * #z gives. Open files and the last error stay on the evaluator between calls, so the order of
 * statements within a test matters.
 */
#include "formula/caculate_child.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/dao_query.h"
#include "foundation/qz_local_path.h"
#include "year_fixture.h"

namespace {

// Gives each test its own evaluator, already holding the three general variables. eval and fail
// record an unexpected outcome with EXPECT and go on, so one test can report several wrong
// formulas; errorText reads the message of the latest failure and must be called before the next
// formula.
class ChildTest : public YearFileTest {
 protected:
  ChildTest() {
    calc.m_vars.SetDefault();  // #z = zw(), #y = pzt(1), #y1 = "1:"+str(pzt(1))
  }

  // Evaluates and expects success.
  std::string eval(const std::string& formula, int* typeOut = nullptr) {
    std::string value;
    int type = -1;
    EXPECT_TRUE(calc.Calculate(value, type, formula))
        << formula << " failed with " << calc.GetErrorCode() << " " << errorText();
    if (typeOut) *typeOut = type;
    return value;
  }
  // Evaluates and expects failure; returns the code.
  int fail(const std::string& formula) {
    std::string value;
    int type = -1;
    EXPECT_FALSE(calc.Calculate(value, type, formula)) << formula << " gave " << value;
    return calc.GetErrorCode();
  }
  std::string errorText() {
    int code = 0, position = 0;
    std::string text;
    calc.GetErrorText(code, text, position);
    return text;
  }
  // Type 100 accepts any value, while 4 or 5 makes a value of the other type an error. The item is
  // appended without a check for duplicates, and FindItem returns the first match.
  void addVar(const std::string& name, const std::string& expression, int type = 100) {
    calc.m_vars.Add(CQzVarItem(name, expression, type, ""));
  }

  CCaculateChild calc;
};

// ---- Variables --------------------------------------------------------------

TEST_F(ChildTest, VariablesAreFormulasWithTypes) {
  addVar("#a", "2*3", 4);
  addVar("#b", "#a+1 // a comment", 100);
  addVar("#c", "{note} \"x\"+#a", 5);
  addVar("#n", "\"text\"", 4);
  int type = 0;
  // A variable enters as a finished value, not as text: (2*3+1)*2 is 14, whereas pasting the
  // expression in would give 2*3+1*2 = 8.
  EXPECT_EQ(eval("#b*2", &type), "14");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(eval("#c", &type), "x6");
  EXPECT_EQ(type, 5);
  // The expression itself is valid; it fails because #n is declared a number and gives a text.
  EXPECT_EQ(fail("#n"), kCalcErrType);
  EXPECT_EQ(fail("#missing"), kCalcErrVariable);
  EXPECT_EQ(eval("#z"), year.name());
}

TEST_F(ChildTest, ConstantVariablesFollowTheirSetBetweenEvaluations) {
  // One evaluator reads constant variables formula after formula, while
  // the set may change between evaluations.
  addVar("#k", "3", 4);
  addVar("#t", "\"3\"", 100);
  // Edits the items in place without telling the evaluator, so a value remembered from an earlier
  // formula may be used only while expression and type are still the same.
  const auto change = [this](const std::string& name, const std::string& expression, int type) {
    for (CQzVarItem& item : calc.m_vars.items)
      if (item.name == name) {
        item.expression = expression;
        item.type = type;
      }
  };
  int type = 0;
  EXPECT_EQ(eval("#k*2"), "6");
  // #t is a quoted 3 and therefore a text, so + joins the two to 33 instead of adding them to 6.
  EXPECT_EQ(eval("#k+#t", &type), "33");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(eval("#t", &type), "3");
  EXPECT_EQ(type, 5);
  change("#k", "4", 4);
  EXPECT_EQ(eval("#k*2"), "8");
  change("#k", "2+3", 4);
  EXPECT_EQ(eval("#k*2"), "10");
  // The text the other variable just gave, now declared a number.
  change("#k", "\"3\"", 4);
  EXPECT_EQ(fail("#k"), kCalcErrType);
  change("#k", "\"3\"", 100);
  EXPECT_EQ(eval("#k", &type), "3");
  EXPECT_EQ(type, 5);
  change("#k", "0.50", 100);
  // A constant read alone keeps its spelling 0.50; only arithmetic normalizes it, so twice the
  // value is 1.
  EXPECT_EQ(eval("#k", &type), "0.50");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(eval("#k*2"), "1");
}

TEST_F(ChildTest, DefaultMonthVariablesNeedAModuleForPzt) {
  // #y is defined as pzt(1), a function the evaluator does not know by itself; until a module
  // function is set, the variable fails as an unknown function.
  EXPECT_EQ(fail("#y"), kCalcErrFunction);
  // The return value tells the evaluator what happened: 0 means the name is not known here, 1 that
  // value and type are filled in, 2 that the function failed and has set the error itself.
  app.moduleFunction = [](CCaculateChild* c, const std::string& name, const std::string& args,
                          std::string* value, int* type) {
    if (name == "pzt") {
      *value = args == "1" ? "3" : "";
      *type = 4;
      return 1;
    }
    if (name == "bad") {
      c->SetError(kCalcErrMonth);
      return 2;
    }
    return 0;
  };
  EXPECT_EQ(eval("#y"), "3");
  EXPECT_EQ(eval("#y1"), "1:3");
  EXPECT_EQ(fail("bad()"), kCalcErrMonth);
  EXPECT_EQ(fail("nosuch()"), kCalcErrFunction);
}

TEST_F(ChildTest, VariableCyclesEndWithAnError) {
  // The cycle #a, #b, #c, #a passes through arguments of iif and left, so the evaluators of
  // arguments must know which variables their caller is already resolving. The message names the
  // variable that is met again.
  addVar("#a", "#b+1");
  addVar("#b", "iif(1, #c, 0)");
  addVar("#c", "left(#a, 1)");
  addVar("#s", "#s");
  EXPECT_EQ(fail("#s"), kCalcErrVarCycle);
  EXPECT_EQ(errorText(), "#s：变量循环引用！");
  EXPECT_EQ(fail("1+#a"), kCalcErrVarCycle);
  EXPECT_EQ(errorText(), "#a：变量循环引用！");
  // The same variable used twice side by side is no cycle.
  addVar("#d", "#e+#e");
  addVar("#e", "2");
  EXPECT_EQ(eval("#d"), "4");
}

TEST_F(ChildTest, DeepVariableChainsStopAtTheNestingLimit) {
  for (int i = 0; i < 300; ++i)
    addVar("#v" + std::to_string(i), "#v" + std::to_string(i + 1) + "+1");
  addVar("#v300", "1");
  // #v0 would need 301 variables resolved inside one another. #v290 needs 11 and gives the 1 of
  // #v300 plus ten additions, so the limit lies between the two depths.
  EXPECT_EQ(fail("#v0"), kCalcErrTooDeep);
  EXPECT_EQ(eval("#v290"), "11");
}

// ---- Data files -------------------------------------------------------------

TEST_F(ChildTest, SqlOnTheYearFile) {
  int type = 0;
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR\")", &type), "3");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(calc.GetCurrentDatabase(), &year);  // zw() names the year file itself
  // A count of zero shows as empty text but keeps the number type, unlike a text result that is
  // empty.
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR Where OPNO='999'\", 0)", &type), "");
  EXPECT_EQ(type, 4);
  // Just the first column of the first row becomes the value. The second argument chooses how it
  // is read: 0 as a whole number, 1 with decimals, 2 as text.
  EXPECT_EQ(eval("sql(\"Select Rtrim(NA), KJ From SYSTAB\", 2)", &type), "第一单位");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(eval("sql(\"Select 1234567.25+0\", 1)", &type), "1234567.25");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(eval("sql(\"Select 1234567\")"), "1234567");
  // A blank statement is treated like a missing one, hence the same code as for sql() without
  // arguments.
  EXPECT_EQ(fail("sql(\"  \")"), kCalcErrTooFewArgs);
  EXPECT_EQ(fail("sql()"), kCalcErrTooFewArgs);
  EXPECT_EQ(fail("sql(1,2,3,4)"), kCalcErrTooManyArgs);
}

TEST_F(ChildTest, CompanyInformation) {
  int type = 0;
  EXPECT_EQ(eval("co()", &type), "第一单位");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(eval("co(1)"), "李会计");
  // The selector is cut to a whole number, so 2.9 reads the same field as 2. A selector such as 7
  // falls back to the unit name.
  EXPECT_EQ(eval("co(2.9)"), "甲");
  EXPECT_EQ(eval("co(3)"), "张三");
  EXPECT_EQ(eval("co(7)"), "第一单位");
  EXPECT_EQ(fail("co(\"a\")"), kCalcErrType);
  // With the table present but empty, co() gives an empty text and no error.
  year.execute("DELETE FROM SYSTAB");
  EXPECT_EQ(eval("co()"), "");
}

TEST_F(ChildTest, SecondFileByPathAndByWindowsSpelling) {
  const std::string second = makeYearFile("2023.lvd", "第二单位", "王", "乙", 5);
  addVar("#f", "\"" + second + "\"");
  EXPECT_EQ(eval("co(0, #f)"), "第二单位");
  // Kept to compare with the database bound further down: the same pointer shows that the file was
  // not opened a second time.
  platform::db::Database* bound = calc.GetCurrentDatabase();
  ASSERT_NE(bound, nullptr);
  EXPECT_NE(bound, &year);
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR\", 0, #f)"), "5");
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR\")"), "3");  // back on #z
  // The file stays open for the run: naming it again, also spelt another
  // way, binds the same database.
  std::string upper = second;
  // The last 8 characters are the file name, so this changes only the case of the extension and
  // leaves the folder as it is.
  upper.replace(upper.size() - 8, 8, "2023.LVD");
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR\", 0, \"" + upper + "\")"), "5");
  EXPECT_EQ(calc.GetCurrentDatabase(), bound);
  // Argument evaluators share the open files of their caller.
  EXPECT_EQ(eval("str(co(0, #f), 0, 4)+left(sql(\"Select Trim(NA) From SYSTAB\", 2, #f), 4)"),
            "第二第二");
}

TEST_F(ChildTest, BindingWithoutAnAccountFileVariable) {
  const std::string second = makeYearFile("b.lvd", "B", "", "", 1);
  // This also removes #z. Without it, binding another file succeeds but leaves the current
  // database as it was: null at first, and the year file once that has been bound.
  calc.m_vars.RemoveAll();
  EXPECT_TRUE(calc.BindDatabase(second));
  EXPECT_EQ(calc.GetCurrentDatabase(), nullptr);
  EXPECT_TRUE(calc.BindDatabase(yearPath));
  EXPECT_EQ(calc.GetCurrentDatabase(), &year);
  EXPECT_TRUE(calc.BindDatabase(second));
  EXPECT_EQ(calc.GetCurrentDatabase(), &year);
  // co() reads #z, which does not exist.
  EXPECT_EQ(fail("co()"), kCalcErrVariable);
}

TEST_F(ChildTest, FilesThatCannotBeOpened) {
  const std::string missing = file("2019.lvd");
  EXPECT_EQ(fail("sql(\"Select 1\", 0, \"" + missing + "\")"), kCalcErrOpenDatabase);
  EXPECT_EQ(errorText(), "打开数据库失败！");
  // A failed open must not leave a new empty database behind under the mistyped name.
  EXPECT_FALSE(std::filesystem::exists(missing));
  calc.m_vars.RemoveAll();
  addVar("#z", "1/0");
  // BindDatabase evaluates #z and reports its failure as an account file error, although the named
  // file is missing as well. OpenDatabase does not depend on #z and reports the open error.
  EXPECT_FALSE(calc.BindDatabase(missing));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrAccountFile);
  EXPECT_FALSE(calc.OpenDatabase(missing));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrOpenDatabase);
}

TEST_F(ChildTest, FormulasOpenOnlyYearFilesOfTheAccountSets) {
  // The data root holds the account sets; the open year file lies outside
  // it (its own folder counts too).
  const std::filesystem::path root = dir / "数据";
  // One file lies deep below the data root, one beside the open year file and one in a folder that
  // belongs to neither; the first two may be opened, the third may not.
  std::filesystem::create_directories(root / "乙单位" / "下级");
  std::filesystem::create_directories(dir / "别处");
  app.dataRoot = root.string();
  const std::string below = makeYearFile("数据/乙单位/下级/2024.lvd", "乙", "", "", 2);
  const std::string beside = makeYearFile("2023.lvd", "旁", "", "", 4);
  const std::string outside = makeYearFile("别处/2024.lvd", "外", "", "", 6);
  const std::string notYear = makeYearFile("数据/乙单位/notes.lvd", "非", "", "", 7);
  // The link lies below the root but leads out of it, so the check must follow links and not just
  // compare the spelling of the path.
  std::filesystem::create_directory_symlink(dir / "别处", root / "链接");
  auto count = [&](const std::string& path) { return "sql(\"Select Count(*) From OPR\", 0, \"" + path + "\")"; };
  EXPECT_EQ(eval(count(below)), "2");
  EXPECT_EQ(eval(count(beside)), "4");
  // Another year of the same set through "..", as the default #z1 names it.
  EXPECT_EQ(eval(count(yearPath + "\\..\\2023.lvd")), "4");
  EXPECT_EQ(eval(count(root.string() + "/乙单位/下级/../下级/2024.lvd")), "2");
  // In turn: a file outside both folders, a name that is not a year, a climb out of the root
  // through "..", the link, and a relative path that leaves the open file's folder.
  for (const std::string& path :
       {outside, notYear, root.string() + "/乙单位/../../别处/2024.lvd", (root / "链接" / "2024.lvd").string(),
        std::string("../别处/2024.lvd")}) {
    EXPECT_EQ(fail(count(path)), kCalcErrFileRefused) << path;
    EXPECT_EQ(errorText(), "公式只能打开账套根文件夹“" + root.string() + "”下的年度数据文件，不能打开：" +
                               QzLocalPath(path))
        << path;
    EXPECT_EQ(fail("co(0, \"" + path + "\")"), kCalcErrFileRefused) << path;
  }
  // Without a data root only the open year file's folder.
  app.dataRoot.clear();
  EXPECT_EQ(eval(count(beside)), "4");
  EXPECT_EQ(fail(count(below)), kCalcErrFileRefused);
  EXPECT_EQ(errorText(), "公式只能打开本账套的年度数据文件，不能打开：" + below);
}

TEST_F(ChildTest, FormulaSqlReadsNoPasswords) {
  // year is also the database the formulas read through, so hiding these columns must be tied to
  // the formula's statement: the direct query at the end still has to see the value.
  year.execute("Update OPR Set PSD='secret-hash'");
  year.execute("Create Table bbInfo(nNo Long, sNa Char(60), sWritePsd Char(20), sReadPsd Char(20))");
  year.execute("Insert Into bbInfo(nNo,sNa,sWritePsd,sReadPsd) Values(1,'表','w1','r1')");
  // The passwords read as NULL wherever the statement names them; the
  // rest of the tables stays readable.
  EXPECT_EQ(eval("sql(\"Select Max(hex(PSD)) From OPR\", 2)"), "");
  // The column name is spelt in another case here and used only in the condition. If it were
  // readable, the pattern would match all three rows and the count would give the value away.
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR Where Psd Like 'sec*'\")"), "");  // no row: 0 shows empty
  EXPECT_EQ(eval("sql(\"Select Count(*) From OPR Where PSD Is Null\")"), "3");
  EXPECT_EQ(eval("sql(\"Select Max(Trim(NA)) From OPR\", 2)"), "op");
  EXPECT_EQ(eval("sql(\"Select Max(sWritePsd)+Max(sReadPsd)+'' From bbInfo\", 2)"), "");
  EXPECT_EQ(eval("sql(\"Select Max(Trim(sNa)) From bbInfo\", 2)"), "表");
  // Also in another file a formula may open.
  const std::string second = makeYearFile("2023.lvd", "第二单位", "", "", 2);
  // A second connection writes the value directly, since formulas cannot change data; it is closed
  // before the formula opens the same file.
  platform::db::Database other;
  other.open(second, platform::db::Sharing::Shared, platform::db::Access::ReadWrite, GetCurrentDbPassword());
  other.execute("Update OPR Set PSD='other-hash'");
  other.close();
  EXPECT_EQ(eval("sql(\"Select Max(PSD) From OPR\", 2, \"" + second + "\")"), "");
  // The program's own statements still read them.
  EXPECT_EQ(DaoQueryString(&year, "Select Max(Trim(PSD)) From OPR"), "secret-hash");
}

TEST_F(ChildTest, DatabaseErrorsBecomeFormulaErrors) {
  EXPECT_EQ(fail("1+sql(\"Select Count(*) From NoSuchTable\")"), kCalcErrDatabase);
  EXPECT_NE(errorText().find("NoSuchTable"), std::string::npos) << errorText();
  // A statement that would change data is refused and changes nothing.
  EXPECT_EQ(fail("sql(\"Delete From OPR\")"), kCalcErrDatabase);
  EXPECT_FALSE(errorText().empty());
  // An error code alone would not prove that the rows survived, so they are counted again through
  // a direct query.
  EXPECT_EQ(DaoQueryInt(&year, "Select Count(*) From OPR"), 3);
  // Also from a variable, through the argument evaluators.
  addVar("#q", "sql(\"Select x From SYSTAB\")");
  // The error arises two levels down, in a variable inside an argument, and must arrive at the
  // outer evaluator with both its code and its message.
  EXPECT_EQ(fail("iif(1, #q, 0)"), kCalcErrDatabase);
  EXPECT_FALSE(errorText().empty());
  // A missing table is a database error, unlike the empty table, for which co() gives an empty
  // text.
  year.execute("DROP TABLE SYSTAB");
  EXPECT_EQ(fail("co()"), kCalcErrDatabase);
}

// ---- Conditions ---------------------------------------------------------------

TEST_F(ChildTest, MonthRanges) {
  // A reversed range is put in order, so 5:3 gives 3 and 5, and an empty text gives 0 and 0.
  // Blanks are accepted around the whole text but not before the colon. 13 passes, so this
  // function does not limit months to 12.
  struct Case {
    const char* text;
    bool ok;
    int first, second;
  } cases[] = {
      {"5:3", true, 3, 5}, {" 7\t\r\n", true, 7, 7}, {"", true, 0, 0}, {"1:12", true, 1, 12},
      {"13", true, 13, 13}, {":3", false, 0, 0},  {"3:", false, 0, 0}, {"1a", false, 0, 0},
      {"-1", false, 0, 0},  {"1::2", false, 0, 0}, {"1 :2", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the zeros of the empty text are really written by the call.
    int months[2] = {-1, -1};
    EXPECT_EQ(calc.ParseMonthRange(c.text, months), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(months[0], c.first) << c.text;
      EXPECT_EQ(months[1], c.second) << c.text;
    } else {
      EXPECT_EQ(calc.GetErrorCode(), kCalcErrMonth) << c.text;
    }
  }
}

TEST_F(ChildTest, MonthListConditions) {
  // Mode 0 selects the listed months, 1 those before the month, 2 those up to it; 1 refuses lists
  // and 2 refuses real ranges, though 4:4 counts as one month. Months become two digits because
  // they are compared as text, where '2' would sort after '11'. In mode 1 field2 adds the rows of
  // the month itself where that field is empty; in mode 0 it keeps only rows where it is filled.
  struct Case {
    const char* list;
    int mode;
    const char* field2;
    bool ok;
    const char* result;  // or the error code as text
    int code;
  } cases[] = {
      {"1;3:4", 0, "", true, "(M='01' OR (M>='03' AND M<='04'))", 0},
      {"1;3:4", 1, "", false, "", kCalcErrList},
      {"3:4", 2, "", false, "", kCalcErrBlock},
      {"4:4", 2, "", true, "(M<='04')", 0},
      {"3", 1, "", true, "(M<'03')", 0},
      {"3", 1, "CER", true, "(M<'03' OR (M='03' AND CER=''))", 0},
      {"2;11", 0, "CER", true, "((M='02' OR M='11') AND CER<>'')", 0},
      {"#y1", 0, "", true, "((M>='01' AND M<='03'))", 0},
      {"\"2;5\"", 0, "", false, "", kCalcErrMonth},
      {"x1", 0, "", false, "", kCalcErrMonth},
  };
  app.moduleFunction = [](CCaculateChild*, const std::string& name, const std::string&,
                          std::string* value, int* type) {
    if (name != "pzt") return 0;
    *value = "3";
    *type = 4;
    return 1;
  };
  for (const Case& c : cases) {
    // The list is both input and output: on success the condition replaces it, so each row needs
    // its own copy.
    std::string list = c.list;
    EXPECT_EQ(calc.MakeListCondition(list, c.mode, "M", c.field2), c.ok) << c.list;
    if (c.ok)
      EXPECT_EQ(list, c.result) << c.list;
    else
      EXPECT_EQ(calc.GetErrorCode(), c.code) << c.list;
  }
}

TEST_F(ChildTest, CodeListConditions) {
  const char* const kBoth = "(KNO='1001' Or KNO Like '1001-*' OR KNO='1002' Or KNO Like '1002-*')";
  // With a separator a code matches itself and whatever follows it after the separator, so 101
  // takes 101-1 but not 1011; with an empty one it is a plain prefix. Codes with * or ? are
  // compared by Like even for the code itself. A quote inside a code is doubled, as in a''b, or it
  // would end the SQL text early.
  struct Case {
    const char* codes;
    const char* separator;
    const char* result;
  } cases[] = {
      {"101;2*", "-", "(KNO='101' Or KNO Like '101-*' OR Rtrim(KNO) Like '2*' Or KNO Like '2*-*')"},
      {"101", "", "(KNO Like '101*')"},
      {"1?1", "-", "(Rtrim(KNO) Like '1?1' Or KNO Like '1?1-*')"},
      {"\"102\"", "-", "(KNO='102' Or KNO Like '102-*')"},
      {"#k", "-", "(KNO='1001' Or KNO Like '1001-*' OR KNO='1002' Or KNO Like '1002-*')"},
      {"#q", "", "(KNO Like 'a''b*')"},
      // Blanks and tabs beside ";" belong to no code, in a list as written
      // and in a variable's value; variables and formulas may stand beside
      // plain codes.
      {"1001;1002", "-", kBoth},
      {"1001; 1002", "-", kBoth},
      {"1001 ;1002", "-", kBoth},
      {"\t1001 ;\t1002 ", "-", kBoth},
      {"\"1001\"; 1002", "-", kBoth},
      {"#s", "-", kBoth},
      {"1001;#t", "-", kBoth},
      {"\"10\"+\"01\";1002", "-", kBoth},
      // A list written in quotes names each of its codes.
      {"\"1001;1002\"", "-", kBoth},
      {"\"1001; 1002\"", "-", kBoth},
      {"#k ; 2*", "", "(KNO Like '1001*' OR KNO Like '1002*' OR KNO Like '2**')"},
  };
  addVar("#k", "\"1001;1002\"");
  addVar("#q", "\"a'b\"");
  addVar("#s", "\"1001 ; 1002\"");
  addVar("#t", "\"1002\"");
  for (const Case& c : cases) {
    std::string codes = c.codes;
    EXPECT_TRUE(calc.MakeCodeCondition(codes, "KNO", c.separator)) << c.codes;
    EXPECT_EQ(codes, c.result) << c.codes;
  }
  std::string bad = "#nothing";
  EXPECT_FALSE(calc.MakeCodeCondition(bad, "KNO", "-"));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrVariable);
}

TEST(NormalizeText, LedgerAmountNames) {
  // The result is 1 for a known name in small letters, 0 when it starts with a capital, and -1 for
  // an unknown one, which is left unchanged. Known names are rewritten to one form: jf becomes fj,
  // yd becomes ydm, and the extra letter of tjmx is dropped.
  struct Case {
    const char* name;
    int result;
    const char* normal;
  } cases[] = {
      {"jf", 1, "fj"},   {"YD", 0, "ydm"},  {"x", -1, "x"},     {"f", 1, "fj"},
      {"N", 0, "nj"},    {"nd", 1, "nd"},   {"fx", -1, "fx"},   {"y", 1, "yjm"},
      {"T", 0, "tjm"},   {"yc", 1, "yjc"},  {"ydc", 1, "ydc"},  {"tjmx", 1, "tjm"},
      {"yd", 1, "ydm"},  {"ya", -1, "ya"},  {"yda", -1, "yda"}, {"ymj", 1, "yjm"},
      {"ab", -1, "ab"},  {"Fj", 0, "fj"},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(CCaculateChild::NormalizeText(name), c.result) << c.name;
    EXPECT_EQ(name, c.normal) << c.name;
  }
}

TEST_F(ChildTest, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {kCalcErrArea, "报表区域参数出错！"},     {kCalcErrNoDefaultReport, "未设置默认报表！"},
      {kCalcErrNoReport, "无此报表！"},         {kCalcErrTwoFiles, "文件名参数不能多于两个文件！"},
      {kCalcErrOpenDatabase, "打开数据库失败！"}, {kCalcErrMonth, "月参数出错！"},
      {kCalcErrBlock, "不能使用块参数！"},       {kCalcErrList, "不能使用并列参数！"},
      {kCalcErrSameEntry, "同类分录出错！"},     {kCalcErrDefaultReport, "默认表名出错！"},
      {kCalcErrAccountFile, "默认账务文件名出错！"},
  };
  for (const Case& c : cases) {
    // A token is set on purpose: if the message were built as for the base codes, it would begin
    // with "tok：" and the comparison would fail.
    calc.m_strToken = "tok";
    calc.SetError(c.code);
    int code = 0, position = -1;
    std::string text;
    EXPECT_TRUE(calc.GetErrorText(code, text, position));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);  // no token before the evaluator's own messages
  }
  // Codes of the base keep the token before the message.
  EXPECT_EQ(fail("1+nosuch(2)"), kCalcErrFunction);
  EXPECT_EQ(errorText(), "nosuch(2)：函数名出错！");
  EXPECT_EQ(fail("day(1, 13)"), kCalcErrDayMonth);
}

}  // namespace
