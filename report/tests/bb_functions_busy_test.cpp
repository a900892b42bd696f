// A report function that reads the year file while another copy of the
// program holds it whole: the formula fails after one wait and its error
// says the file is busy, not a bare database failure.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "formula/caculate_child.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"

namespace {

class BbFunctionsHeldYear : public ::testing::Test {
 protected:
  BbFunctionsHeldYear() {
    year.create(dir.file("2024.lvd"));
    for (const auto& sql : QzrnCreateStatements()) year.execute(sql);
    year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1','一月','')");
    app.yearDb = &year;
    app.moduleFunction = [this](CCaculateChild* c, const std::string& name, const std::string& args,
                                std::string* value, int* type) {
      return module.CallFunction(c, name, args, value, type);
    };
    QzSetApp(&app);
    calc.m_rptDefault.SetReport(year.name() + "\\3\\1\\2", 1, 1, {"1"});
  }
  ~BbFunctionsHeldYear() override { QzSetApp(nullptr); }

  qztest::TempDir dir{"bbfunc-held"};
  platform::db::Database year;
  FakeQzApp app;
  CBbDataType module;
  CCaculateChild calc;
  ScopedMessages messages;
  testsupport::HeldFile other;
};

TEST_F(BbFunctionsHeldYear, TheReportNameOfAHeldFileSaysItIsBusy) {
  std::string value;
  int type = 0;
  ASSERT_TRUE(calc.Calculate(value, type, "bbna()"));
  EXPECT_EQ(value, "一月");

  ASSERT_TRUE(other.Hold(year.name()));
  int waits = 0;
  testsupport::CountBusyWaits(year.handle(), &waits);
  EXPECT_FALSE(calc.Calculate(value, type, "bbna()"));
  EXPECT_EQ(waits, 1);
  int code = 0, pos = 0;
  std::string text;
  calc.GetErrorText(code, text, pos);
  EXPECT_EQ(code, kCalcErrDatabase);
  EXPECT_EQ(text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u) << text;
}

TEST_F(BbFunctionsHeldYear, TheReportNameInLastYearsHeldFileSaysItIsBusy) {
  platform::db::Database last;
  last.create(dir.file("2023.lvd"));
  for (const auto& sql : QzrnCreateStatements()) last.execute(sql);
  last.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,'1','去年一月','')");
  last.close();
  const std::string formula = "bbna(\"" + dir.file("2023.lvd") + "\\3\\1\")";
  std::string value;
  int type = 0;
  ASSERT_TRUE(calc.Calculate(value, type, formula));
  EXPECT_EQ(value, "去年一月");

  // Another copy of the program holds last year's file: the report is
  // there, the formula says the file is busy instead of 无此报表！.
  ASSERT_TRUE(other.Hold(dir.file("2023.lvd")));
  EXPECT_FALSE(calc.Calculate(value, type, formula));
  int code = 0, pos = 0;
  std::string text;
  calc.GetErrorText(code, text, pos);
  EXPECT_EQ(code, kCalcErrDatabase);
  EXPECT_NE(text.find("2023.lvd"), std::string::npos) << text;
  EXPECT_NE(text.find("正被其他用户使用"), std::string::npos) << text;
}

}  // namespace
