// Logging in to a year file whose information row another program wrote
// with empty or impossible numbers: nothing shows the empty-number marker.

#include <gtest/gtest.h>

#include "shell/qz_environment.h"
#include "shell/tests/year_tools_fixture.h"

namespace environment_odd_rows_test {

// Starts the program on a year file changed by `sql`.
bool StartChanged(qzshell_test::RunningProgram& program, const std::string& sql) {
  program.MakeYear(2006);
  {
    platform::db::Database db;
    if (!OpenDaoDatabase(&db, program.YearPath(2006))) return false;
    db.execute(sql);
  }
  return program.Start(2006);
}

// A year left empty or written as no year is named as such, never as a year
// to rename the file to.
TEST(EnvironmentOddRows, AnEmptyOrImpossibleYearIsNamedAndRefused) {
  for (const char* year : {"Null", "0", "206"}) {
    SCOPED_TRACE(year);
    qzshell_test::RunningProgram program;
    EXPECT_FALSE(StartChanged(program, std::string("Update SYSTAB Set PY=") + year));
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "环境信息中没有有效的账务年度！");
  }
}

// An empty month reads as 0, as in a new year file.
TEST(EnvironmentOddRows, AnEmptyMonthReadsAsZero) {
  qzshell_test::RunningProgram program;
  ASSERT_TRUE(StartChanged(program, "Update SYSTAB Set MM=Null"));
  EXPECT_EQ(program.app.m_env.GetSysTabMonth(), 0);
  EXPECT_EQ(program.app.m_env.GetYear(), 2006);
  EXPECT_TRUE(program.messages.shown.empty());
}

// An operator another program left without a code (empty or blank) is never
// taken as the default operator.
TEST(EnvironmentOddRows, AnOperatorWithoutCodeIsNotTheDefault) {
  for (const char* code : {"Null", "''", "'   '"}) {
    SCOPED_TRACE(code);
    qzshell_test::RunningProgram program;
    program.MakeYear(2006);
    {
      platform::db::Database db;
      ASSERT_TRUE(OpenDaoDatabase(&db, program.YearPath(2006)));
      db.execute(std::string("Insert Into OPR(OPNO,NA,PSD) Values(") + code + ",'无号',Null)");
    }
    CQzEnvironment env;
    ASSERT_TRUE(env.Open(program.YearPath(2006), "", false, "lvd"));
    EXPECT_EQ(env.GetOperatorNo(), "102");
    EXPECT_EQ(env.GetOperatorName(), "×××");
  }
}

}  // namespace environment_odd_rows_test
