/*
 * Runs CQzEnvironment against real year files in a temporary home, from the checks on a file's
 * name and mode to the operator, rights and settings of a login. The fixture makes a sound 2006
 * file, and the tests copy it or change its tables by SQL before opening it. Results are compared
 * through the getters and through the message texts, which a recording service collects in order
 * for the whole test. Much of what is pinned is the state left behind by a failed or repeated open
 * on the same environment object.
 */
#include "shell/qz_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/qz_registry.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/tests/year_file.h"

namespace {

namespace fs = std::filesystem;
using qzshell_test::Execute;
using qzshell_test::MakeYearFile;

class Environment : public ::testing::Test {
 protected:
  // The recorder is installed before the year file is made, so it is in place for everything a
  // test does afterwards.
  void SetUp() override {
    platform::setMessageService(&messages);
    folder = home.mkdir("Ravonel数据/单位甲");
    MakeYearFile(folder + "/2006.lvd", 2006);
  }
  // TearDown runs before the fixture's members are destroyed, so the service pointer is dropped
  // while the recorder still exists.
  void TearDown() override { platform::setMessageService(nullptr); }
  // Gives just the code of the check. The path is copied because the argument is const, and a new
  // environment per call keeps one check from influencing the next.
  int Check(const std::string& path, const std::string& ext = "lvd") {
    CQzEnvironment env;
    env.SetExtension(ext);
    std::string p = path, f;
    int year = 0;
    return env.CheckFileCode(p, f, year);
  }
  // Holds the texts since the start of the test or the last clear, so an exact comparison also
  // proves that no other step showed a message.
  std::vector<std::string> Shown() const { return messages.texts(); }

  TempHome home;
  platform::RecordingMessageService messages;
  std::string folder;
};

TEST_F(Environment, OpensTheFileByYearWithOrWithoutTheExtension) {
  // Three spellings of one file: no extension, a bare trailing dot and the full name. Each must
  // end at the path of 2006.lvd.
  for (const std::string& path : {folder + "/2006", folder + "/2006.", folder + "/2006.lvd"}) {
    CQzEnvironment env;
    ASSERT_TRUE(env.Open(path, "", true, "lvd")) << path;
    EXPECT_TRUE(env.IsOpened());
    EXPECT_EQ(env.GetPath(), folder + "/2006.lvd");
    EXPECT_EQ(env.GetFolder(), folder);
    EXPECT_EQ(env.GetYear(), 2006);
    EXPECT_EQ(env.GetUnitName(), "××单位");
    EXPECT_EQ(env.GetSupervisorName(), "×××");
    EXPECT_EQ(env.GetLegalRepresentative(), "×××");
    EXPECT_EQ(env.GetIdentCode(), "");
    EXPECT_EQ(env.GetSysTabT13(), "");
    EXPECT_EQ(env.GetSysTabMonth(), 0);
    EXPECT_EQ(env.GetExtension(), "lvd");
    // Close keeps what was read.
    env.Close();
    // IsOpened tells that a year was loaded, not that the database is connected: after Close it
    // stays true while isOpen is false.
    EXPECT_TRUE(env.IsOpened());
    EXPECT_FALSE(env.GetDatabase()->isOpen());
    EXPECT_EQ(env.GetOperatorNo(), "102");
  }
  // The opens above ran with messages switched on, so success is silent.
  EXPECT_TRUE(messages.shown.empty());

  // Another extension is taken from the path; a Windows path is mapped and
  // the real name is kept when it differs in case.
  fs::copy_file(folder + "/2006.lvd", folder + "/2005.MDB");
  // The copy still holds 2006 in PY. Without this update the open would be refused, because the
  // name says 2005.
  Execute(folder + "/2005.MDB", {"Update SYSTAB Set PY=2005"});
  CQzEnvironment env;
  // The typed extension wins over the "lvd" passed in. GetExtension gives it as typed, "mdb",
  // while GetPath gives the name on disk, "2005.MDB".
  ASSERT_TRUE(env.Open("C:\\Ravonel数据\\单位甲\\2005.mdb", "", true, "lvd"));
  EXPECT_EQ(env.GetExtension(), "mdb");
  EXPECT_EQ(env.GetPath(), folder + "/2005.MDB");
  EXPECT_EQ(env.GetYear(), 2005);
}

TEST_F(Environment, FileChecksGiveTheirCodesAndMessages) {
  home.touch("Ravonel数据/单位甲/1989.lvd");
  // The third character is the letter O, not a zero, so the name only looks like a year.
  home.touch("Ravonel数据/单位甲/20O6.lvd");
  home.touch("Ravonel数据/单位甲/.2006.lvd");
  home.touch("Ravonel数据/单位甲/2008.lvd", "not a database");
  // A folder that carries the name of a year file must be told apart from a file.
  home.mkdir("Ravonel数据/单位甲/2009.lvd");
  fs::copy_file(folder + "/2006.lvd", folder + "/2007.lvd");
  ::chmod((folder + "/2007.lvd").c_str(), 0444);

  // Some entries would fit two codes, and the expected one fixes which check wins: ".2006.lvd" is
  // not a plain year either, yet it is reported as hidden. 1989 has four digits but is not an
  // accepted year.
  const std::pair<std::string, int> cases[] = {
      {"", CQzEnvironment::kEmptyPath},
      {folder + "/2010", CQzEnvironment::kNoFile},
      {folder + "/200*", CQzEnvironment::kNoFile},  // no wildcard expansion
      {folder + "/2009", CQzEnvironment::kFolder},
      {folder + "/2007", CQzEnvironment::kReadOnly},
      {folder + "/.2006.lvd", CQzEnvironment::kHidden},
      {folder + "/1989", CQzEnvironment::kBadYearName},
      {folder + "/20O6", CQzEnvironment::kBadYearName},
      {folder + "/2008", CQzEnvironment::kCannotOpen},
      {folder + "/2006", 1},
  };
  for (const auto& [path, code] : cases) EXPECT_EQ(Check(path), code) << path;

  // With messages each failure shows its text once.
  CQzEnvironment env;
  std::string path = folder + "/1989.lvd", f;
  // Starts at -1 so that the 0 expected below can only have been written by the failing check.
  int year = -1;
  EXPECT_FALSE(env.CheckFile(path, f, year, true));
  EXPECT_EQ(year, 0);
  path = folder + "/2007.lvd";
  EXPECT_FALSE(env.CheckFile(path, f, year, true));
  path = folder + "/1989.lvd";
  // Same failure as the first call but with messages off, so the list below holds two texts for
  // three failed checks.
  EXPECT_FALSE(env.CheckFile(path, f, year, false));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"文件名不是由有效年度构成！",
                                               "Ravonel账务数据文件不能是只读文件！"}));
  EXPECT_EQ(env.CheckMessage(CQzEnvironment::kSystemFile), "Ravonel账务数据文件不能是系统文件！");
  EXPECT_EQ(env.CheckMessage(CQzEnvironment::kCannotOpen), "无法打开此文件！");

  // The checks' own open is kept when asked for, and only for a file that
  // passes them.
  for (const auto& [path, code] : cases) {
    CQzEnvironment checker;
    checker.SetExtension("lvd");
    platform::db::Database kept;
    std::string p = path, f;
    int y = 0;
    EXPECT_EQ(checker.CheckFileCode(p, f, y, &kept), code) << path;
    // The caller's database must stay closed for every failing code, even for 2008, whose name is
    // valid and whose content is not a database.
    EXPECT_EQ(kept.isOpen(), code == 1) << path;
    if (code == 1) {
      EXPECT_EQ(kept.name(), folder + "/2006.lvd");
    }
  }
  // Opening from a closed environment: a file that cannot be opened shows
  // its message and leaves the environment closed.
  CQzEnvironment closed;
  EXPECT_FALSE(closed.Open(folder + "/2008", "", true, "lvd"));
  EXPECT_FALSE(closed.GetDatabase()->isOpen());
  EXPECT_FALSE(closed.IsOpened());
  EXPECT_EQ(Shown().back(), "无法打开此文件！");
}

TEST_F(Environment, YearOfTheFileMustMatchSysTab) {
  // A plain copy keeps PY=2006 under the name 2007.lvd, which gives the mismatch and the suggested
  // name "2006.lvd".
  fs::copy_file(folder + "/2006.lvd", folder + "/2007.lvd");
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(folder + "/2006", "101", false, "lvd"));
  EXPECT_FALSE(env.Open(folder + "/2007", "101", true, "lvd"));
  // The mismatch ends the session that was open on 2006, unlike the failed file check further
  // down, which leaves the open database alone.
  EXPECT_FALSE(env.IsOpened());
  EXPECT_EQ(env.GetYear(), 2006);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "文件名中的年度与实际账务年度不相符！\n文件名应当改为：“2006.lvd”"}));

  // A failing file check keeps the database that was open.
  ASSERT_TRUE(env.Open(folder + "/2006", "101", false, "lvd"));
  // There is no 1999.lvd, so this open already fails at the file check.
  EXPECT_FALSE(env.Open(folder + "/1999", "101", false, "lvd"));
  EXPECT_TRUE(env.GetDatabase()->isOpen());
  EXPECT_EQ(env.GetDatabase()->name(), folder + "/2006.lvd");
}

TEST_F(Environment, EmptyOrDamagedTablesGiveTheirCodes) {
  Execute(folder + "/2006.lvd", {"Delete From OPR"});
  // Copied after the delete, so 2007.lvd has no operators either and then loses its SYSTAB row as
  // well.
  fs::copy_file(folder + "/2006.lvd", folder + "/2007.lvd");
  Execute(folder + "/2007.lvd", {"Delete From SYSTAB"});
  CQzEnvironment env;
  EXPECT_FALSE(env.Open(folder + "/2006", "101", true, "lvd"));
  EXPECT_FALSE(env.Open(folder + "/2007", "101", true, "lvd"));
  // The first open gives two texts: 101 is not found, then no default operator is found either.
  // The second gives only the missing row, although its operators are missing too, so that row is
  // checked before them.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"无此操作员！", "本账套无操作员！", "无环境信息！"}));
}

TEST_F(Environment, DefaultOperatorRules) {
  struct Case {
    std::vector<std::string> statements;
    std::string given;
    std::string expected;
  };
  // Without a valid code, 101 is taken only when no other operator is left. 102 is preferred to
  // it, and so is 001, so the choice follows neither the lowest nor the highest code.
  const Case cases[] = {
      {{}, "", "102"},
      {{}, "101", "101"},
      {{"Delete From OPR Where OPNO='102'"}, "", "101"},
      {{"Update OPR Set OPNO='001' Where OPNO='102'"}, "", "001"},
      {{}, "999", "102"},      // unknown: the default operator
      {{}, "1'0", "102"},      // a quote stays inside the text
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = folder + "/" + std::to_string(2010 + n++) + ".lvd";
    // n was already raised in the line above, so 2009 + n matches the name: the first case gives
    // 2010.lvd and year 2010.
    MakeYearFile(path, 2009 + n);
    Execute(path, c.statements);
    CQzEnvironment env;
    ASSERT_TRUE(env.Open(path, c.given, false, "lvd")) << path;
    EXPECT_EQ(env.GetOperatorNo(), c.expected) << c.given;
  }
  // With messages an unknown operator is told, and the login goes on.
  messages.shown.clear();
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(folder + "/2006", "999", true, "lvd"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"无此操作员！"});
  EXPECT_EQ(env.GetOperatorNo(), "102");
  EXPECT_EQ(env.GetOperatorName(), "×××");
}

TEST_F(Environment, RightsText) {
  Execute(folder + "/2006.lvd", {"Insert Into OPR(OPNO,NA,PSD) Values('103','王五','')"});
  CQzEnvironment env;
  EXPECT_FALSE(env.LoadRights());  // nothing open
  ASSERT_TRUE(env.Open(folder + "/2006", "101", false, "lvd"));
  EXPECT_TRUE(env.LoadRights());
  // Every code is followed by a blank, the last one too, and the codes of 102 below are not in
  // numeric order. The comparisons fix both.
  EXPECT_EQ(env.GetRights(), "0001 ");
  ASSERT_TRUE(env.Open(folder + "/2006", "102", false, "lvd"));
  EXPECT_TRUE(env.LoadRights());
  EXPECT_EQ(env.GetRights(), "0006 0003 0004 0005 0007 0012 ");
  ASSERT_TRUE(env.Open(folder + "/2006", "103", false, "lvd"));
  // 103 was inserted without any rights, so loading reports false and the text of 102 must not
  // remain.
  EXPECT_FALSE(env.LoadRights());
  EXPECT_EQ(env.GetRights(), "");
}

TEST_F(Environment, OpeningAsAnotherOperatorHoldsNoRightsUntilRead) {
  // A login that stops between the open and the reading of the rights (an
  // older file whose upgrade fails) must not leave the new operator with the
  // rights of the one logged in before.
  MakeYearFile(folder + "/2007.lvd", 2007);
  Execute(folder + "/2007.lvd", {"Insert Into OPR(OPNO,NA,PSD) Values('103','王五','')"});
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(folder + "/2006", "101", false, "lvd"));
  ASSERT_TRUE(env.LoadRights());
  ASSERT_EQ(env.GetRights(), "0001 ");
  ASSERT_TRUE(env.OpenAsOperator(folder + "/2007", "103", false, "lvd"));
  EXPECT_EQ(env.GetOperatorNo(), "103");
  EXPECT_EQ(env.GetRights(), "");
  // A file that fails its checks leaves the session as it was.
  ASSERT_TRUE(env.Open(folder + "/2006", "101", false, "lvd"));
  ASSERT_TRUE(env.LoadRights());
  // No 2009.lvd exists here, so the open stops at the file check and both operator 101 and his
  // rights stand.
  EXPECT_FALSE(env.Open(folder + "/2009", "102", false, "lvd"));
  EXPECT_EQ(env.GetRights(), "0001 ");
}

TEST_F(Environment, AdjacentYearFiles) {
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(folder + "/2006", "", false, "lvd"));
  // True asks for the year before, false for the year after. An empty text means there is no such
  // file.
  EXPECT_EQ(env.GetAdjacentYearFile(true), "");
  EXPECT_EQ(env.GetAdjacentYearFile(false), "");
  MakeYearFile(folder + "/2005.lvd", 2005);
  MakeYearFile(folder + "/2007.LVD", 2007);
  // Both files were made after the open, so the folder is searched at the time of the call. The
  // extension matches in either case and the name comes back as it is on disk.
  EXPECT_EQ(env.GetAdjacentYearFile(true), folder + "/2005.lvd");
  EXPECT_EQ(env.GetAdjacentYearFile(false), folder + "/2007.LVD");
}

TEST_F(Environment, RefreshingGettersReadSysTabAgain) {
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(folder + "/2006", "", false, "lvd"));
  // Changes the table through a separate call, behind the back of the open environment, which
  // still holds the old texts.
  Execute(folder + "/2006.lvd", {"Update SYSTAB Set NA='新单位',AN='A1  ',T13='x'"});
  EXPECT_EQ(env.GetUnitName(), "××单位");
  // The argument 1 forces a new read; the call without it above still gave the old name.
  EXPECT_EQ(env.GetUnitName(1), "新单位");
  // The blanks at the end of 'A1  ' are cut off.
  EXPECT_EQ(env.GetIdentCode(), "A1");
  EXPECT_EQ(env.GetSysTabT13(), "x");
  env.SetSysTabTexts("甲", "乙", "丙", "丁");
  EXPECT_EQ(env.GetSupervisorName(), "乙");
}

TEST_F(Environment, LoginSettings) {
  CQzEnvironment env;
  std::string path = "p", opno = "o", root = CQzEnvironment::DefaultDataRoot();
  // Both start with values other than the 0 and 3 written below, so the later checks show that
  // they were really read.
  int openMode = 1, listStyle = 0;
  EXPECT_EQ(root, home.home() + "/Ravonel数据");
  // Nothing is stored yet: the result is false and the caller's values stay as they were.
  EXPECT_FALSE(env.ReadSettings(path, opno, "Qzlv", "V1", root, openMode, listStyle));
  EXPECT_EQ(path, "p");

  ASSERT_TRUE(env.WriteSettings(folder + "/2006.lvd", "102", "Qzlv", "V1", "/data", 0, 3));
  EXPECT_TRUE(env.ReadSettings(path, opno, "Qzlv", "V1", root, openMode, listStyle));
  EXPECT_EQ(path, folder + "/2006.lvd");
  EXPECT_EQ(opno, "102");
  EXPECT_EQ(root, "/data");
  EXPECT_EQ(openMode, 0);
  EXPECT_EQ(listStyle, 3);
  // The number is stored as text, under a key built from the two names passed in.
  EXPECT_EQ(home.settings().value("Software\\VeZaruv\\Qzlv\\V1", "IsFileDialogOpenMode"), "0");

  // Without RootDir: false, and the caller's root stands.
  CQzRegKey key;
  ASSERT_TRUE(key.DeleteValue(HKEY_CURRENT_USER, "Software\\VeZaruv\\Qzlv\\V1", "RootDir"));
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, "Software\\VeZaruv\\Qzlv\\V1", "ListStyle", "x"), 1);
  // The root and the list style get values that differ from the stored "/data" and 3, so a
  // leftover from the earlier read cannot pass.
  root = "/default";
  listStyle = 7;
  EXPECT_FALSE(env.ReadSettings(path, opno, "Qzlv", "V1", root, openMode, listStyle));
  EXPECT_EQ(root, "/default");
  EXPECT_EQ(listStyle, 7);  // not a number: unchanged
}

}  // namespace
