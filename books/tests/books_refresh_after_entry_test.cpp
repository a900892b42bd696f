// An account book left open while records of its account are entered,
// changed, deleted and moved to another month with the entry's save: each
// refresh shows the book the year file now holds, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/tests/books_window_fixture.h"
#include "books/zw_sanl_view.h"
#include "ledger/xm_entry_rows.h"

using books_test::Account;

namespace {

class BooksRefreshAfterEntryTest : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    Accounts({Account("1002", "银行存款"), Account("1002-01", "工行")});
    Add({{"20260101", "", "1002-01", 1, 1000, 0, "上年结转"},
         {"20260115", "0", "1002-01", 1, 200, 0, "一月收", "0001"},
         {"20260305", "0", "1002-01", -1, 15, 0, "三月付", "0002"},
         {"20260305", "0", "1002-01", 1, 40, 0, "三月收", "0003"}});
  }
  // The rows of the account's month as the entry by account loads them.
  std::vector<CEntryRow> Month(const std::string& month) {
    std::vector<CEntryRow> rows;
    LoadEntryRows("1002-01", month, rows, &db, true);
    return rows;
  }
  static CEntryRow Row(const std::string& date, int f, double my, const std::string& summary,
                       const std::string& voucher) {
    CEntryRow r;
    r.T = date;
    r.KNO = "1002-01";
    r.F = f;
    r.MY = my;
    r.MRY = summary;
    r.DZ = voucher;
    r.CER = "0";
    return r;
  }
  // Each body row as "月-日|凭证|摘要|借|贷|方向|余额".
  std::vector<std::string> Lines(CZwSanLDoc* doc) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc->m_arRows.size(); ++i) {
      auto cell = [&](int code) {
        const int c = doc->FindShownColumn(code);
        return c < 0 ? std::string("?") : doc->m_arRows[i].at(static_cast<std::size_t>(c));
      };
      out.push_back(cell(kZwColMonth) + "-" + cell(kZwColDay) + "|" + cell(kZwColVoucher) + "|" +
                    cell(kZwColSummary) + "|" + cell(kZwColDebit) + "|" + cell(kZwColCredit) + "|" +
                    cell(kZwColDirection) + "|" + cell(kZwColBalance));
    }
    return out;
  }
};

// A book of February and March of a bank account, open while March is
// entered: records typed after the stored ones of their day come after
// them; the first record of March deleted and the one after it moved to
// February; an amount changed; January emptied, so the opening line loses
// its turnover. Every line worked out by hand from the records.
TEST_F(BooksRefreshAfterEntryTest, RefreshShowsWhatTheEntrySaved) {
  CZwSanLView* view = OpenBook([](CZwSanLDoc& d) {
    d.m_strStartMonth = "02";
    d.m_strEndMonth = "03";
    d.m_arrAccounts = {"1002-01"};
    d.m_strAccount = "1002-01";
    d.m_bOwnBook = 1;
    return true;
  });
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  const std::string opening = "02-01||期 初 余 额 汇 总|200||借|1200";
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{opening, "03-05|0002|三月付||15|借|1185",
                                                  "03-05|0003|三月收|40||借|1225",
                                                  "03-31||  本 月 合 计|40|15|借|1225"}));

  std::vector<CEntryRow> march = Month("202603");
  march.push_back(Row("20260305", 1, 7, "三月又收", "0004"));
  march.push_back(Row("20260302", -1, 3, "三月初付", "0005"));
  ASSERT_TRUE(SaveEntryRows("1002-01", "202603", march, &db, true));
  view->onCommand(kZwCmdRefresh);
  EXPECT_EQ(Lines(doc),
            (std::vector<std::string>{
                opening, "03-02|0005|三月初付||3|借|1197", "03-05|0002|三月付||15|借|1182",
                "03-05|0003|三月收|40||借|1222", "03-05|0004|三月又收|7||借|1229",
                "03-31||  本 月 合 计|47|18|借|1229"}));

  march = Month("202603");
  ASSERT_EQ(march.size(), 4u);
  CEntryRow moved = march[1];
  ASSERT_EQ(moved.MRY, "三月付");
  march.erase(march.begin(), march.begin() + 2);
  ASSERT_TRUE(SaveEntryRows("1002-01", "202603", march, &db, true));
  moved.T = "20260227";
  ASSERT_TRUE(SaveEntryRows("1002-01", "202602", {moved}, &db, true));
  view->onCommand(kZwCmdRefresh);
  // February's single record gets no month total; March, the second month
  // of the book, its year to date.
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                            opening, "02-27|0002|三月付||15|借|1185",
                            "03-05|0003|三月收|40||借|1225", "03-05|0004|三月又收|7||借|1232",
                            "03-31||  本 月 合 计|47||借|1232", "03-31||  本 年 累 计|247|15||"}));

  march = Month("202603");
  march[0].MY = 8;
  ASSERT_TRUE(SaveEntryRows("1002-01", "202603", march, &db, true));
  ASSERT_TRUE(SaveEntryRows("1002-01", "202601", {}, &db, true));
  view->onCommand(kZwCmdRefresh);
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                            "02-01||期 初 余 额 汇 总|||借|1000", "02-27|0002|三月付||15|借|985",
                            "03-05|0003|三月收|8||借|993", "03-05|0004|三月又收|7||借|1000",
                            "03-31||  本 月 合 计|15||借|1000", "03-31||  本 年 累 计|15|15||"}));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
