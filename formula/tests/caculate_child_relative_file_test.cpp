// Data files named by a relative path in formulas: read from the open year
// file's folder, and held to the same checks as full paths.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "formula/caculate_child.h"
#include "year_fixture.h"

namespace relative_file_test {

class RelativeFileTest : public YearFileTest {
 protected:
  RelativeFileTest() { calc.m_vars.SetDefault(); }

  // The value, or "error N: message".
  std::string eval(const std::string& formula) {
    std::string value;
    int type = -1;
    if (calc.Calculate(value, type, formula)) return value;
    int code = 0, position = 0;
    std::string text;
    calc.GetErrorText(code, text, position);
    return "error " + std::to_string(code) + ": " + text;
  }
  static std::string count(const std::string& file) {
    return "sql(\"Select Count(*) From OPR\", 0, \"" + file + "\")";
  }

  CCaculateChild calc;
};

TEST_F(RelativeFileTest, NamesBesideTheOpenYearFile) {
  makeYearFile("2023.lvd", "上年单位", "", "", 5);
  std::filesystem::create_directories(dir / "数据" / "乙单位");
  makeYearFile("数据/乙单位/2022.lvd", "乙", "", "", 2);
  ASSERT_NE(std::filesystem::current_path(), dir);
  const struct {
    std::string formula;
    std::string value;
  } cases[] = {
      {count("2023.lvd"), "5"},
      {count("2023.LVD"), "5"},
      {count(".\\2023.lvd"), "5"},
      {count("数据\\乙单位\\..\\..\\2023.lvd"), "5"},
      {"co(0, \"2023.lvd\")", "上年单位"},
      // The open year file by its name alone.
      {count("2024.lvd"), "3"},
      // A file the checks refuse stays refused, named as it was written.
      {count("notes.lvd"), "error -215: 公式只能打开本账套的年度数据文件，不能打开：notes.lvd"},
      {count("../2023.lvd"), "error -215: 公式只能打开本账套的年度数据文件，不能打开：../2023.lvd"},
      {count("数据/乙单位/2022.lvd"),
       "error -215: 公式只能打开本账套的年度数据文件，不能打开：数据/乙单位/2022.lvd"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.value) << c.formula;
  // Below the data root of the account sets.
  app.dataRoot = (dir / "数据").string();
  EXPECT_EQ(eval(count("数据\\乙单位\\2022.lvd")), "2");
  EXPECT_EQ(eval("co(0, \"数据/乙单位/2022.lvd\")"), "乙");
}

}  // namespace relative_file_test
