// The amount limit of the record search as its caption shows it and its
// SQL compares with: two decimals, and a limit that rounds to zero is
// written as 0.00, never with a minus sign.
#include <gtest/gtest.h>

#include "books/rec_search.h"

namespace {

TEST(RecSearchAmountText, LimitsThatRoundToZeroHaveNoMinusSign) {
  struct Case {
    const char* from;
    const char* to;
    const char* caption;
    const char* where;  // the amount part of the SQL
  } cases[] = {
      {"-0.001", "", " 限制金额 = 0.00", "abs(A-(0.00))<0.00001"},
      {"", "-0.004", " 限制金额 = 0.00", "abs(A-(0.00))<0.00001"},
      {"-0.004", "5", " 金额在[0.00 ～ 5.00]内", "A-(0.00)>=-0.000001 And A-(5.00)<=0.000001"},
      {"-5", "-0.001", " 金额在[-5.00 ～ 0.00]内", "A-(-5.00)>=-0.000001 And A-(0.00)<=0.000001"},
      // Other amounts keep their sign and two decimals, without separators.
      {"-0.005", "", " 限制金额 = -0.01", "abs(A-(-0.01))<0.00001"},
      {"1234567.891", "", " 限制金额 = 1234567.89", "abs(A-(1234567.89))<0.00001"},
  };
  const std::string amount = "Iif(Trim(CER)='' And MY<0,-MY,MY)";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to);
    CRecSearchCriteria k;
    k.m_strYearText = "2026";
    k.m_strStartMonth = k.m_strEndMonth = "4";
    k.m_strAmountFrom = c.from;
    k.m_strAmountTo = c.to;
    EXPECT_EQ(k.Caption(nullptr), std::string("  2026 年 4 月") + c.caption);
    std::string where = c.where;
    for (std::size_t at = where.find('A'); at != std::string::npos; at = where.find('A', at)) {
      if (where.compare(at, 3, "And") == 0) {
        at += 3;
        continue;
      }
      where.replace(at, 1, amount);
      at += amount.size();
    }
    EXPECT_EQ(k.FromWhere(), " From PX Where Val(TT)>=4 And Val(TT)<=4 And MK='4' And " + where);
  }
}

}  // namespace
