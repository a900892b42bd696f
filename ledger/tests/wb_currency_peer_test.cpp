// Currencies and rates that another program wrote into a year file made by
// this one: empty (NULL) values, numbers padded with blanks, dates not in
// eight digits and foreign amounts that leave no usable rate.
#include <gtest/gtest.h>

#include <cmath>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency.h"
#include "ledger/zw_subt.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class WbCurrencyPeer : public ::testing::Test {
 protected:
  void SetUp() override { xm_test::MakeYearFile(db, dir.file("2026.lvd"), 2026); }

  qztest::TempDir dir{"wb-currency-peer"};
  platform::db::Database db;
};

TEST_F(WbCurrencyPeer, RateLookupOverRatesWrittenElsewhere) {
  Exec(db, {Account("1", "美元户", "0", "2", "0001"), Account("2", "日元户", "0", "2", "0002"),
            Account("3", "港币户", "0", "2", "0003"), Account("4", "欧元户", "0", "2", "0004"),
            Account("5", "英镑户", "0", "2", "0005"),
            // A June rate dated with dashes and a good January rate.
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','2026-6-1',100,700)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
            // Only a dashed date: no rate.
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0002','2026-6-1',100,5)",
            // Empty amounts.
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0003','20260101',Null,90)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0004','20260101',100,Null)",
            // A foreign amount so small that the division overflows.
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0005','20260101',1e-320,700)"});
  const struct {
    const char* date;
    const char* code;
    double rate;
  } cases[] = {
      {"20260105", "1", 7.2}, {"20260701", "1", 7.2}, {"20260105", "2", 0}, {"20260701", "2", 0},
      {"20260105", "3", 0},   {"20260105", "4", 0},   {"20260105", "5", 0},
  };
  for (const auto& c : cases) {
    const double rate = GetWbrRate(c.date, c.code, &db, 0);
    EXPECT_TRUE(std::isfinite(rate)) << c.date << " " << c.code;
    EXPECT_NEAR(rate, c.rate, 1e-9) << c.date << " " << c.code;
  }
}

TEST_F(WbCurrencyPeer, NextNumberOverCurrenciesWithoutANumber) {
  Exec(db, {"Insert Into Wbt(WNO,NA,HO) Values(Null,'无号',Null)"});
  EXPECT_EQ(GetNextCurrencyNo(&db), 1);
  Exec(db, {"Insert Into Wbt(WNO,NA,HO) Values('0005','美元',Null)"});
  EXPECT_EQ(GetNextCurrencyNo(&db), 6);
}

// A number stored as " 12" is listed as "12"; every change of "12" reaches
// that row, its rates and its accounts.
TEST_F(WbCurrencyPeer, BlankPaddedNumberIsTheListedCurrency) {
  Exec(db, {"Insert Into Wbt(WNO,NA,HO) Values(' 12','美元',Null)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values(' 12','20260101',100,720)",
            Account("1", "美元户", "0", "2", " 12")});
  std::vector<CWbtCurrency> all;
  ASSERT_EQ(LoadCurrencies(all, &db), 1);
  ASSERT_EQ(all[0].WNO, "12");
  std::vector<CWbrRate> rates;
  EXPECT_EQ(LoadWbrRates("12", rates, &db), 1);
  EXPECT_NEAR(GetWbrRate("20260301", "1", &db, 0), 7.2, 1e-9);
  for (const char* number : {"12", " 12", "12  "})
    EXPECT_EQ(GetCurrencyName(number, &db), "美元") << "[" << number << "]";

  // A second rate on the same date is refused.
  CWbrRate rate;
  rate.T = "20260101", rate.MY1 = 100, rate.MY2 = 700;
  EXPECT_EQ(InsertWbrRate("12", rate, &db), 0);
  EXPECT_EQ(InsertCurrency({"12", "港币", ""}, &db), 0);

  // Used by an account: kept.
  EXPECT_TRUE(IsCurrencyUsed("12", &db));
  EXPECT_EQ(DeleteCurrency("12", &db), 0);

  // A renumbering takes the rates and the account along.
  ASSERT_EQ(UpdateCurrency("12", {"0013", "美元", ""}, &db), 1);
  EXPECT_EQ(Rows(db, "Select WNO From Wbt"), std::vector<std::string>{"0013"});
  EXPECT_EQ(Rows(db, "Select WNO From Wbr"), std::vector<std::string>{"0013"});
  EXPECT_EQ(Rows(db, "Select FZN From XM Where KNO='1'"), std::vector<std::string>{"0013"});

  // Once unused, the delete takes the currency and its rates.
  Exec(db,
       {"Update Wbt Set WNO=' 12'", "Update Wbr Set WNO=' 12'", "Delete From XM Where KNO='1'"});
  ASSERT_EQ(DeleteCurrency("12", &db), 1);
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbt"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbr"), std::vector<std::string>{"0"});
}

}  // namespace
