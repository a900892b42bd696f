// Aggregation: the note text's settings, the source-report program over a
// folder tree of account sets, and summing with clearing and retries.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "report/bb_sum.h"
#include "report/qz_rn_loader.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace {

namespace fs = std::filesystem;
using rntest::ReportFixture;

TEST(BbSumNote, SettingsPrefixAndDefaultProgram) {
  BbSumSettings s = BbReadSumNote("");
  EXPECT_EQ(s.nScale, 0);
  EXPECT_EQ(s.nDecimals, 2);
  EXPECT_TRUE(s.bClearTarget);
  s.program = BbDefaultSumProgram();
  EXPECT_EQ(BbWriteSumNote(s), "");  // defaults and the default program: nothing stored
  s.nScale = 3;
  s.bClearTarget = false;
  s.program = "开始 年度 2024 结束";
  const std::string note = BbWriteSumNote(s);
  EXPECT_EQ(note, std::string("320\x1b") + "开始 年度 2024 结束");
  const BbSumSettings back = BbReadSumNote(note);
  EXPECT_EQ(back.nScale, 3);
  EXPECT_EQ(back.nDecimals, 2);
  EXPECT_FALSE(back.bClearTarget);
  EXPECT_EQ(back.program, "开始 年度 2024 结束");
  // Digits out of range are clamped; an ESC elsewhere only ends a prefix.
  EXPECT_EQ(BbReadSumNote("99\x31\x1bx").nScale, 6);
  EXPECT_EQ(BbReadSumNote("99\x31\x1bx").nDecimals, 6);
  EXPECT_EQ(BbReadSumNote("ab\x1bp").program, "p");
  EXPECT_EQ(BbReadSumNote("ab\x1bp").nDecimals, 2);
}

TEST(BbSumNote, SourceListSplitsTrimsAndDropsDuplicates) {
  EXPECT_EQ(BbSplitSourceList("  a.RVN\r\n\r\nB.rvn\rA.rvn\n\tc.QDX  "),
            (std::vector<std::string>{"a.RVN", "B.rvn", "c.QDX"}));
}

class BbSum : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    QzSetReportLoader(&QzrnGetReportLoader());
  }
  void TearDown() override {
    QzSetReportLoader(nullptr);
    ReportFixture::TearDown();
  }
  // An account set's year file holding child tables 1 and 2 of report 3.
  std::string MakeSet(const std::string& folder, const std::vector<std::string>& values) {
    fs::create_directories(folder);
    const std::string path = folder + "/2024.lvd";
    rntest::MakeYearFile(path);
    platform::db::Database db;
    EXPECT_TRUE(OpenDaoDatabase(&db, path));
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 1, 3);
    sheet.m_strName = "汇总表";
    EXPECT_TRUE(sheet.SaveToDatabase(3, "", false, &db));
    for (const char* sub : {"1", "2"}) {
      CQzrnData child = sheet;
      // The child table's values are the fourth layer of its cell texts.
      child.m_cellTexts.clear();
      for (const std::string& v : values) child.m_cellTexts.push_back(std::string("\x01\x01\x01") + v);
      child.m_strName = child.m_strTitle = std::string("子") + sub;
      EXPECT_TRUE(child.SaveToDatabase(3, sub, false, &db));
    }
    db.close();
    return path;
  }
  // A source-report program run from child table `sub` of report 3 in the
  // open year file.
  CBbSumProgram ProgramFrom(const char* sub) {
    CBbSumProgram program;
    program.m_strYearFile = year.name();
    program.m_nNo = 3;
    program.m_sSubNo = sub;
    return program;
  }
};

TEST_F(BbSum, ProgramFindsEveryAccountSetOnceAndSumsTwiceAlike) {
  // Three account sets below a folder of mixed-case names, one folder a
  // link back up (a loop that must not be followed).
  const std::string root = dir.file("Zhang");
  const std::string a = MakeSet(root + "/SetA", {"100", "1.5", "x"});
  const std::string b = MakeSet(root + "/setB/Inner", {"-40", "abc", "7"});
  const std::string c = MakeSet(root + "/SETC", {"10", "", "7"});
  fs::create_directory_symlink(root, root + "/SetA/loop");

  CBbSumProgram program = ProgramFrom("1");
  std::vector<std::string> list;
  // Relative place, in other case than on disk; "." is the open child table.
  ASSERT_TRUE(program.Parse("// 汇总三个账套\r\n开始\r\n  账套位置 zhang\r\n  年度 2024\r\n  子表号 .\r\n结束\r\n"
                            "开始 账套位置 ZHANG/setb 子表号 1 结束",
                            list))
      << program.m_strError;
  std::vector<std::string> want{a + "\\3\\1", b + "\\3\\1", c + "\\3\\1"};
  std::vector<std::string> got = list;
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  // Target: the third column has no number format and never changes.
  CQzrnData target;
  QzrnSizeSheet(target, 1, 3);
  target.m_cellFormats = {{0, 2}, {0, 2}, {-1, 0}};
  std::vector<std::string> totals[2];
  for (auto& result : totals) {
    CBbSumRun run("目标", 1, 3, {"5", "2", "t"}, target.m_cellFormats);
    run.ClearTarget();
    for (const std::string& name : list) {
      CQzReportRef source;
      ASSERT_TRUE(run.Open(name, source)) << name;
      run.Add(source, 0, 2);
    }
    result = run.m_target.GetCells();
    EXPECT_EQ(run.m_nSkipped, 1);  // "abc"
  }
  EXPECT_EQ(totals[0], (std::vector<std::string>{"70", "1.5", "t"}));
  EXPECT_EQ(totals[1], totals[0]);
}

// A place whose folders have blanks in their names (a home "/home/张 三")
// is found; blanks around it, around ';', at the start of a continued line
// and in the other values are left out as before.
TEST_F(BbSum, PlacesWithBlanksInTheirNamesAreFound) {
  const std::string root = dir.file("张 三");
  const std::string a = MakeSet(root + "/Ravonel 数据/甲  单位", {"1", "2", "3"});
  const std::string b = MakeSet(dir.file("乙") + "/单位", {"1", "2", "3"});
  struct Case {
    std::string place;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases{
      {root + "/Ravonel 数据/甲  单位", {a}},
      {"  " + root + "/Ravonel 数据  //甲", {a}},
      {root + "/Ravonel 数据 ; " + dir.file("乙"), {a, b}},
      {dir.file("乙") + ";\r\n     " + root, {a, b}},
      {dir.file("乙") + "/\r\n  单位", {b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    CBbSumProgram program = ProgramFrom("1");
    std::vector<std::string> list;
    ASSERT_TRUE(program.Parse(
        "开始\r\n  账套位置 " + c.place + "\r\n  年度 20 24 \r\n  子表号 1\r\n结束", list))
        << program.m_strError;
    std::vector<std::string> want;
    for (const std::string& f : c.found) want.push_back(f + "\\3\\1");
    std::sort(list.begin(), list.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(list, want);
  }
}

TEST_F(BbSum, ChildNumbersTakeTheWildcardsOfLike) {
  const std::string path = MakeSet(dir.file("Wild"), {"1", "2", "3"});
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, path));
    CQzrnData child;
    ASSERT_TRUE(child.LoadFromDatabase(3, "", false, &db));
    for (const char* sub : {"11", "1\\2"}) {
      child.m_strTitle = sub;
      child.SaveSubtableCells(3, sub, true, &db);
    }
  }
  CBbSumProgram program = ProgramFrom("2");
  struct Case {
    const char* children;
    const char* tables;
  };
  const Case cases[] = {
      {"*", ";1;11;1\\2;2;"},  // the mother table's empty number matches too
      {"1?", "11;"},
      {"1*", "1;11;1\\2;"},
      {"#", "1;2;"},
      {"[!1]", "2;"},
      {"1", "1;"},
      {"%", ""},  // not a wildcard here: no table has that number
  };
  for (const Case& c : cases) {
    std::vector<std::string> list;
    ASSERT_TRUE(program.Parse(std::string("开始 账套位置 wild 子表号 ") + c.children + " 结束", list))
        << program.m_strError;
    std::string tables;
    for (const std::string& name : list) {
      ASSERT_EQ(name.compare(0, path.size() + 3, path + "\\3\\"), 0) << name;
      tables += name.substr(path.size() + 3) + ";";
    }
    EXPECT_EQ(tables, c.tables) << c.children;
  }
}

TEST_F(BbSum, OtherDatabasesAmongTheYearFilesArePassedOverAndNamed) {
  // Beside a real account set: a year file's name on a database of another
  // kind (no report tables) and on a file that is no database at all.
  const std::string good = MakeSet(dir.file("Sets/A"), {"1", "2", "3"});
  fs::create_directories(dir.file("Sets/B"));
  const std::string other = dir.file("Sets/B/2024.lvd");
  {
    platform::db::Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, other));
    db.execute("Create Table bbInfo(nNo Long)");
  }
  fs::create_directories(dir.file("Sets/C"));
  const std::string junk = dir.file("Sets/C/2024.lvd");
  {
    std::ofstream out(junk, std::ios::binary);
    out << std::string(4096, 'x');
  }
  CBbSumProgram program = ProgramFrom("1");
  std::vector<std::string> list;
  ASSERT_TRUE(program.Parse("开始 账套位置 sets 子表号 * 结束", list)) << program.m_strError;
  EXPECT_EQ(list, (std::vector<std::string>{good + "\\3\\", good + "\\3\\1", good + "\\3\\2"}));
  EXPECT_EQ(program.m_openFailures, (std::vector<std::string>{"打开数据库" + other + "失败！",
                                                              "打开数据库" + junk + "失败！"}));
}

TEST_F(BbSum, MotherNumberRangesListTheReportsTheyHold) {
  const std::string path = MakeSet(dir.file("Range"), {"1", "2", "3"});
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, path));
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 1, 1);
    sheet.m_strName = "另一表";
    ASSERT_TRUE(sheet.SaveToDatabase(12, "", false, &db));
    ASSERT_TRUE(sheet.SaveToDatabase(12, "1", false, &db));
  }
  CBbSumProgram program = ProgramFrom("1");
  struct Case {
    const char* numbers;
    const char* tables;
  };
  const Case cases[] = {
      {"3", "3\\1;"},
      {"03:3", "03\\1;"},  // the first number as written
      {"1:11", "3\\1;"},
      {"3:12", "3\\1;12\\1;"},
      {"12;3", "12\\1;3\\1;"},
      {"0:999999999", "3\\1;12\\1;"},  // a range far wider than the reports held
      {"4:11", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list;
    ASSERT_TRUE(program.Parse(
        std::string("开始 账套位置 range 母表号 ") + c.numbers + " 子表号 1 结束", list))
        << program.m_strError;
    std::string tables;
    for (const std::string& name : list) {
      ASSERT_EQ(name.compare(0, path.size() + 1, path + "\\"), 0) << name;
      tables += name.substr(path.size() + 1) + ";";
    }
    EXPECT_EQ(tables, c.tables) << c.numbers;
  }
}

TEST_F(BbSum, ProgramErrorsNameTheirLine) {
  CBbSumProgram program = ProgramFrom("1");
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"开始\n年度 2005:2004\n结束", "第2行错误：\n\n年度错误！"},
      {"开始\n\n年度 05\n结束", "第3行错误：\n\n年度错误！"},
      {"开始\n母表号 9:x\n结束", "第2行错误：\n\n母表号错误！"},
      {"开始 开始", "第1行错误：\n\n“开始”无“”配对！"},
      {"\n结束", "第2行错误：\n\n“结束”无“开始”配对！"},
      {"x 开始 结束", "第1行错误：\n\n无先导词！"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list;
    EXPECT_FALSE(program.Parse(c.text, list)) << c.text;
    EXPECT_EQ(program.m_strError, c.error);
  }
}

TEST_F(BbSum, ScaleAndCancellingValues) {
  CQzReportRef s1, s2;
  s1.SetReport("a", 1, 2, std::vector<std::string>{"12345", "100"});
  s2.SetReport("b", 1, 2, std::vector<std::string>{"0", "-100"});
  CBbSumRun run("t", 1, 2, {"9", "9"}, {{0, 2}, {0, 2}});
  run.ClearTarget();
  run.Add(s1, 3, 2);
  run.Add(s2, 3, 2);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"12.35", ""}));
}

TEST_F(BbSum, TotalsAreRoundedOnceNotAtEverySource) {
  struct Case {
    const char* value;  // of every source
    int sources, scale, decimals;
    const char* total;
  };
  const Case cases[] = {
      {"4000", 10, 4, 0, "4"},      // 0.4 each at 一万倍: none alone shows
      {"12345", 2, 3, 2, "24.69"},  // 12.345 twice, not 12.35 + 12.345
      {"0.004", 3, 0, 2, "0.01"},   // 0.012
      {"-0.4", 3, 0, 0, "-1"},      // -1.2
      {"1.25", 4, 0, 1, "5"},
  };
  for (const Case& c : cases) {
    CQzReportRef source;
    source.SetReport("s", 1, 2, std::vector<std::string>{c.value, "x"});
    // The target's second cell keeps its text; the first starts from 0.
    CBbSumRun run("t", 1, 2, {"0", "7"}, {{0, 2}, {-1, 0}});
    for (int i = 0; i < c.sources; ++i) run.Add(source, c.scale, c.decimals);
    EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{c.total, "7"})) << c.value;
  }
  // Without clearing, the total starts from the target's own value.
  CQzReportRef source;
  source.SetReport("s", 1, 1, std::vector<std::string>{"0.4"});
  CBbSumRun run("t", 1, 1, {"1,000.3"}, {{0, 2}});
  run.Add(source, 0, 0);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"1001"}));
  run.Add(source, 0, 0);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"1001"}));  // 1001.1
  run.Add(source, 0, 0);
  run.Add(source, 0, 0);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"1002"}));  // 1001.9
}

TEST_F(BbSum, ValuesAreReadAlikeWhenClearingSummingAndCounting) {
  // A unit's whole report saved as a file: its cells carry formula layers
  // after their values.
  CQzrnData unit;
  QzrnSizeSheet(unit, 1, 4);
  unit.m_strName = "单位一";
  unit.m_cellTexts = {std::string("5\x01get(\"B1\")+1"), "1,234",
                      std::string("-2.5\x01\x01" "b1>0"), "abc"};
  const std::string file = dir.file("单位一.RVN");
  ASSERT_TRUE(unit.SaveFile(file));
  CQzReportRef other;
  other.SetReport("b", 1, 4, std::vector<std::string>{"10", "-1,000.5", "0.25", "1"});

  // The target's "2,000" is a number: emptied first, never added in.
  CBbSumRun run("目标", 1, 4, {"2,000", "7", "3", "4"}, {{0, 2}, {0, 2}, {0, 2}, {0, 2}});
  run.ClearTarget();
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"", "", "", ""}));
  CQzReportRef source;
  ASSERT_TRUE(run.Open(file, source));
  run.Add(source, 0, 2);
  run.Add(other, 0, 2);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"15", "233.5", "-2.25", "1"}));
  // Only "abc" was passed over; the numbers with separators were summed.
  EXPECT_EQ(run.m_nSkipped, 1);
}

TEST_F(BbSum, ASourceFileAnotherProgramIsWritingIsNamedAsBusy) {
  const std::string good = MakeSet(dir.file("Busy/A"), {"1", "2", "3"});
  const std::string held = MakeSet(dir.file("Busy/B"), {"4", "5", "6"});
  // Another program in the middle of its commit keeps even readers out.
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(held));
  CBbSumProgram program = ProgramFrom("1");
  std::vector<std::string> list;
  ASSERT_TRUE(program.Parse("开始 账套位置 busy 子表号 1 结束", list)) << program.m_strError;
  EXPECT_EQ(list, (std::vector<std::string>{good + "\\3\\1"}));
  EXPECT_EQ(program.m_openFailures, (std::vector<std::string>{BbBusyFileMessage(held)}));
  EXPECT_NE(BbBusyFileMessage(held).find("正被其他用户使用"), std::string::npos);

  CBbSumRun run("t", 1, 3, {"", "", ""}, {{0, 2}, {0, 2}, {0, 2}});
  CQzReportRef source;
  bool busy = false;
  EXPECT_FALSE(run.Open(held + "\\3\\1", source, &busy));
  EXPECT_TRUE(busy);
  // A report that is not there is no busy file.
  EXPECT_FALSE(run.Open(good + "\\3\\9", source, &busy));
  EXPECT_FALSE(busy);
  // Once the write has ended the file reads as before.
  other.Release();
  ASSERT_TRUE(run.Open(held + "\\3\\1", source, &busy));
  EXPECT_FALSE(busy);
  run.Add(source, 0, 2);
  EXPECT_EQ(run.m_target.GetCells(), (std::vector<std::string>{"4", "5", "6"}));
}

}  // namespace
