// sql() over statements whose value is empty (NULL): a sum or maximum over no
// rows, or a column left empty.
#include <string>

#include <gtest/gtest.h>

#include "formula/caculate_child.h"
#include "year_fixture.h"

namespace sql_null_test {

class SqlNullTest : public YearFileTest {
 protected:
  SqlNullTest() { calc.m_vars.SetDefault(); }

  std::string eval(const std::string& formula) {
    std::string value;
    int type = -1;
    if (!calc.Calculate(value, type, formula))
      return "error " + std::to_string(calc.GetErrorCode());
    return value + (type == kCalcTypeNumber ? "" : " (text)");
  }

  CCaculateChild calc;
};

TEST_F(SqlNullTest, EmptyValuesCountAsZero) {
  year.execute("INSERT INTO SYSTAB(NA,KJ,AN,PY,MM,JT,T1,T13) VALUES('空',NULL,'',NULL,1,'','','')");
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      // 0 shows as the empty text, as without a row.
      {"sql(\"Select Sum(PY) From SYSTAB Where PY>9999\")", ""},
      {"sql(\"Select Max(PY) From SYSTAB Where NA='空'\", 0)", ""},
      {"sql(\"Select Sum(PY) From SYSTAB Where 1=0\", 0)+1", "1"},
      {"sql(\"Select Sum(PY) From SYSTAB\")", "2024"},
      {"sql(\"Select Sum(PY*1.5) From SYSTAB Where PY>9999\", 1)", ""},
      {"sql(\"Select Max(PY/2) From SYSTAB Where NA='空'\", 1)+2.5", "2.5"},
      {"sql(\"Select Sum(PY/2) From SYSTAB\", 1)", "1012"},
      // Texts stay empty.
      {"sql(\"Select Max(KJ) From SYSTAB Where NA='空'\", 2)", " (text)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.value) << c.formula;
}

}  // namespace sql_null_test
