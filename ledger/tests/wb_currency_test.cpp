// Currencies and exchange rates on real year files: numbering, the
// renumbering cascade, deletion, copying, the duplicate checks (also
// between two connections) and the rate lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class WbCurrency : public ::testing::Test {
 protected:
  void SetUp() override { xm_test::MakeYearFile(db, dir.file("2026.lvd"), 2026); }

  CWbtCurrency Currency(const std::string& no, const std::string& name,
                        const std::string& ho = "") {
    return {no, name, ho};
  }
  CWbrRate Rate(const std::string& t, double my1, double my2) {
    CWbrRate r;
    r.T = t, r.MY1 = my1, r.MY2 = my2;
    return r;
  }

  qztest::TempDir dir{"wb-currency"};
  platform::db::Database db;
};

TEST_F(WbCurrency, NumbersAndLoading) {
  EXPECT_EQ(GetNextCurrencyNo(&db), 1);
  EXPECT_EQ(FormatCurrencyNo(12), "0012");
  ASSERT_EQ(InsertCurrency(Currency("0010", "日元"), &db), 1);
  ASSERT_EQ(InsertCurrency(Currency("0003", "美元", "5-1"), &db), 1);
  EXPECT_EQ(GetNextCurrencyNo(&db), 11);
  std::vector<CWbtCurrency> all;
  EXPECT_EQ(LoadCurrencies(all, &db), 2);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].WNO, "0003");
  EXPECT_EQ(all[0].HO, "5-1");
  EXPECT_EQ(all[1].NA, "日元");
  EXPECT_EQ(FindCurrency("0010", all), 1);
  EXPECT_EQ(FindCurrency("0099", all), 0);
  // The highest number proposes beyond the range; the dialog caps it.
  ASSERT_EQ(InsertCurrency(Currency("9999", "欧元"), &db), 1);
  EXPECT_EQ(GetNextCurrencyNo(&db), 10000);
  // A repeated number is refused and nothing is written.
  const auto before = Rows(db, "Select * From Wbt Order By WNO");
  EXPECT_EQ(InsertCurrency(Currency("0003", "港币"), &db), 0);
  EXPECT_EQ(Rows(db, "Select * From Wbt Order By WNO"), before);
  // Quotes in a name are stored as typed.
  EXPECT_EQ(InsertCurrency(Currency("0020", "O'K"), &db), 1);
  EXPECT_EQ(Rows(db, "Select NA From Wbt Where WNO='0020'"), std::vector<std::string>{"O'K"});
}

TEST_F(WbCurrency, RenumberingMovesRatesAndCurrencyAccountsOnly) {
  Exec(db, {Account("1", "美元户", "0", "2", "0001"), Account("2", "材料", "0", "1", "0001"),
            Account("3", "日元户", "0", "2", "0002")});
  ASSERT_EQ(InsertCurrency(Currency("0001", "美元"), &db), 1);
  ASSERT_EQ(InsertCurrency(Currency("0002", "日元"), &db), 1);
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260101", 100, 720), &db), 1);
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260601", 100, 710), &db), 1);
  ASSERT_EQ(InsertWbrRate("0002", Rate("20260101", 100, 5), &db), 1);

  // A name change touches nothing else.
  ASSERT_EQ(UpdateCurrency("0001", Currency("0001", "美金"), &db), 1);
  EXPECT_EQ(Rows(db, "Select KNO,FZN From XM Order By KNO"),
            (std::vector<std::string>{"1|0001", "2|0001", "3|0002"}));

  ASSERT_EQ(UpdateCurrency("0001", Currency("0003", "美金"), &db), 1);
  EXPECT_EQ(Rows(db, "Select WNO,NA From Wbt Order By WNO"),
            (std::vector<std::string>{"0002|日元", "0003|美金"}));
  EXPECT_EQ(Rows(db, "Select WNO,T From Wbr Order By WNO,T"),
            (std::vector<std::string>{"0002|20260101", "0003|20260101", "0003|20260601"}));
  // The quantity account whose unit reads "0001" keeps it.
  EXPECT_EQ(Rows(db, "Select KNO,FZN From XM Order By KNO"),
            (std::vector<std::string>{"1|0003", "2|0001", "3|0002"}));

  // Renumbering onto an existing number is refused and changes nothing.
  const std::string before = xm_test::Dump(db);
  EXPECT_EQ(UpdateCurrency("0003", Currency("0002", "美金"), &db), 0);
  EXPECT_EQ(xm_test::Dump(db), before);
}

TEST_F(WbCurrency, DeleteRefusesUsedCurrencyAndTakesRates) {
  Exec(db, {Account("1", "美元户", "0", "2", "0001"), Account("2", "材料", "0", "1", "0002")});
  for (const char* no : {"0001", "0002"}) ASSERT_EQ(InsertCurrency(Currency(no, "币"), &db), 1);
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260101", 100, 720), &db), 1);
  ASSERT_EQ(InsertWbrRate("0002", Rate("20260101", 100, 5), &db), 1);
  EXPECT_TRUE(IsCurrencyUsed("0001", &db));
  EXPECT_EQ(DeleteCurrency("0001", &db), 0);
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbr Where WNO='0001'"), std::vector<std::string>{"1"});
  // A quantity account with the unit "0002" does not hold the currency.
  EXPECT_FALSE(IsCurrencyUsed("0002", &db));
  EXPECT_EQ(DeleteCurrency("0002", &db), 1);
  EXPECT_EQ(Rows(db, "Select WNO From Wbt"), std::vector<std::string>{"0001"});
  EXPECT_EQ(Rows(db, "Select WNO From Wbr"), std::vector<std::string>{"0001"});
}

TEST_F(WbCurrency, CopyBetweenFiles) {
  platform::db::Database other;
  xm_test::MakeYearFile(other, dir.file("2027.lvd"), 2027);
  ASSERT_EQ(InsertCurrency(Currency("0001", "美元", "6"), &db), 1);
  EXPECT_EQ(CopyCurrencies("0001", &other, &db), 1);
  EXPECT_EQ(CopyCurrencies("0001", &other, &db), 0);  // already there
  EXPECT_EQ(CopyCurrencies("0005", &other, &db), 0);  // no such currency
  EXPECT_EQ(Rows(other, "Select WNO,NA,HO From Wbt"), std::vector<std::string>{"0001|美元|6"});
}

TEST_F(WbCurrency, RatesStoreTwoDecimalsAndRefuseRepeatedDates) {
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260101", 100.004, 710.505), &db), 1);
  std::vector<CWbrRate> rates;
  ASSERT_EQ(LoadWbrRates("0001", rates, &db), 1);
  EXPECT_DOUBLE_EQ(rates[0].MY1, 100.0);
  EXPECT_NEAR(rates[0].MY2, 710.51, 1e-9);
  EXPECT_EQ(LoadWbrRates("", rates, &db), 0);
  EXPECT_EQ(InsertWbrRate("0001", Rate("20260101", 1, 7), &db), 0);
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbr"), std::vector<std::string>{"1"});
  EXPECT_TRUE(Rate("20260101", 1, 2).IsSame(Rate("20260101", 1.000001, 2)));
  EXPECT_FALSE(Rate("20260101", 1, 2).IsSame(Rate("20260102", 1, 2)));

  // Moving a rate onto an existing date keeps the old one, also inside an
  // outer transaction that goes on.
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260601", 100, 700), &db), 1);
  {
    platform::db::Transaction outer(db);
    EXPECT_EQ(ModifyWbrRate("0001", "20260601", Rate("20260101", 100, 1), &db), 0);
    outer.commit();
  }
  EXPECT_EQ(Rows(db, "Select T,MY2 From Wbr Order By T"),
            (std::vector<std::string>{"20260101|710.51", "20260601|700.0"}));
  EXPECT_EQ(ModifyWbrRate("0001", "20260601", Rate("20260701", 100, 1), &db), 1);
  rates.clear();
  LoadWbrRates("0001", rates, &db);
  EXPECT_EQ(FindWbrRate("20260701", rates), 1);
  DeleteWbrRate("0001", "20260701", &db);
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbr"), std::vector<std::string>{"1"});
}

TEST_F(WbCurrency, RateLookup) {
  Exec(db, {Account("1", "美元户", "0", "2", "0001"), Account("2", "上级", "0", "2", "0001"),
            Account("2-1", "下级", "0", "2", "0001"), Account("3", "材料", "0", "1", "0001"),
            Account("4", "零汇率", "0", "2", "0002"), Account("5", "无汇率", "0", "2", "0003")});
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260101", 100, 720), &db), 1);
  ASSERT_EQ(InsertWbrRate("0001", Rate("20260601", 100, 710), &db), 1);
  db.execute("Insert Into Wbr(WNO,T,MY1,MY2) Values('0002','20260101',0,5)");
  ASSERT_EQ(InsertWbrRate("0002", Rate("20260301", 1, 5), &db), 1);
  struct Case {
    const char* date;
    const char* code;
    double rate;
  } cases[] = {
      {"20260531", "1", 7.2},  {"20260601", "1", 7.1}, {"20261231", "1", 7.1},
      {"20251231", "1", 0},    {"20260101", "1", 7.2}, {"20260701", "2", 0},  // has sub-accounts
      {"20260701", "2-1", 7.1}, {"20260701", "3", 0},                         // quantity account
      {"20260701", "", 0},     {"20260701", "9", 0},                          // unknown
      {"20260201", "4", 0},    {"20260301", "4", 5},                          // MY1 0, then 1 = 5
      {"20260701", "5", 0},                                                   // no rates
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GetWbrRate(c.date, c.code, &db, 0), c.rate, 1e-9) << c.date << " " << c.code;
  // The double-entry table is read by its flag; this file has none.
  EXPECT_EQ(GetWbrRate("20260701", "1", &db, 1), 0);
}

// Rates another program stored twice on one date: the list shows them in
// the order written, the lookup takes the first, and one row is changed or
// deleted alone, also one of two alike rows and one with an empty amount.
TEST_F(WbCurrency, TwoRatesOnOneDate) {
  Exec(db, {Account("1", "美元户", "0", "2", "0001"),
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,730)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260301',Null,5)",
            "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260401',100,700)"});
  std::vector<CWbrRate> rates;
  ASSERT_EQ(LoadWbrRates("0001", rates, &db), 5);
  EXPECT_DOUBLE_EQ(rates[0].MY2, 730);
  EXPECT_DOUBLE_EQ(rates[3].MY1, 0);
  EXPECT_NEAR(GetWbrRate("20260115", "1", &db, 0), 7.3, 1e-9);

  const std::string all = "Select T,MY1,MY2 From Wbr Order By T,MY2";
  // Moving onto a date that has a rate changes nothing.
  EXPECT_EQ(ModifyWbrRate("0001", rates[1], Rate("20260401", 100, 1), &db), 0);
  EXPECT_EQ(Rows(db, "Select Count(*) From Wbr"), std::vector<std::string>{"5"});
  // One of two alike rows goes; the row with an empty amount is found.
  DeleteWbrRate("0001", rates[2], &db);
  DeleteWbrRate("0001", rates[3], &db);
  EXPECT_EQ(Rows(db, all), (std::vector<std::string>{"20260101|100.0|720.0", "20260101|100.0|730.0",
                                                     "20260401|100.0|700.0"}));
  // The first of the date changed on its date stays first; the lookup
  // follows it.
  EXPECT_EQ(ModifyWbrRate("0001", rates[0], Rate("20260101", 100, 740.456), &db), 1);
  EXPECT_NEAR(GetWbrRate("20260115", "1", &db, 0), 7.4046, 1e-9);
  // Moved to a free date, the other rate of its old date stays.
  EXPECT_EQ(ModifyWbrRate("0001", rates[1], Rate("20260201", 100, 721), &db), 1);
  EXPECT_EQ(Rows(db, all),
            (std::vector<std::string>{"20260101|100.0|740.46", "20260201|100.0|721.0",
                                      "20260401|100.0|700.0"}));
}

// Two programs adding the same number at once: one row is stored, the other
// insert is refused.
TEST_F(WbCurrency, TwoConnectionsAddingOneNumber) {
  const std::string path = db.name();
  db.close();
  std::atomic<int> stored{0}, ready{0};
  auto add = [&](const char* name) {
    platform::db::Database own;
    if (!OpenDaoDatabase(&own, path)) return;
    ++ready;
    while (ready < 2) std::this_thread::yield();
    for (int i = 0; i < 20; ++i)
      stored += InsertCurrency({FormatCurrencyNo(i + 1), name, ""}, &own);
  };
  std::thread a(add, "甲"), b(add, "乙");
  a.join();
  b.join();
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  EXPECT_EQ(stored.load(), 20);
  EXPECT_EQ(Rows(db, "Select Count(*),Count(Distinct WNO) From Wbt"),
            std::vector<std::string>{"20|20"});
}

}  // namespace
