// The account books document without a window: parameters, book choice,
// titles and the rows of the amount and quantity books.
#include <gtest/gtest.h>

#include "books/tests/books_fixture.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"

using books_test::Account;
using books_test::Rec;

namespace {

class ZwSanLDocTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    Accounts({Account("1001", "现金"), Account("1002", "银行存款"), Account("1002-01", "工行"),
              Account("1002-01-01", "活期"), Account("1403", "原材料"),
              Account("1403-01", "钢材", 0, 0, "1", "吨"), Account("2202", "应付账款")});
    Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
         {"20260105", "0", "1001", 1, 200, 0, "收款", "0001"},
         {"20260120", "0", "1001", -1, 50, 0, "付款", "0002"},
         {"20260210", "0", "1001", 1, 100, 0, "收款", "0003"},
         {"20260101", "", "1403-01", 1, 1000, 10, "上年结转"},
         {"20260110", "0", "1403-01", 1, 200, 2, "购入", "0004"},
         {"20260111", "0", "1403-01", 1, 30, 0, "运费", "0005"},
         {"20260115", "0", "2202", -1, 300, 0, "赊购", "0006"}});
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
  }
  // Opens the book of an account for months 01 to 02 as the program does
  // after the query.
  void Open(const std::string& account, const std::string& end = "02") {
    doc.MakeTitle();
    doc.m_strAccount = account;
    doc.m_arrAccounts = {account};
    doc.m_strEndMonth = end;
    doc.m_bOwnBook = 0;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
  }
  std::string Cell(int row, int code) {
    const int c = doc.FindShownColumn(code);
    if (c < 0) return "<hidden>";
    return doc.m_arRows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(c));
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
  CZwSanLDoc doc;
};

TEST_F(ZwSanLDocTest, ParametersAndDefaults) {
  doc.Parameters() = {"03", "05"};  // not 13 strings: the defaults
  doc.MakeTitle();
  EXPECT_EQ(doc.Parameters().size(), 13u);
  EXPECT_EQ(doc.m_strStartMonth, "01");
  EXPECT_EQ(doc.m_strEndMonth, "12");
  EXPECT_EQ(doc.m_bOwnBook, 1);
  EXPECT_EQ(doc.m_bHideEmptyColumns, 1);
  EXPECT_EQ(doc.m_nFirstPageColumns, 5);
  EXPECT_TRUE(doc.m_arrAccounts.empty());
  EXPECT_EQ(doc.m_strPeriod, "2026 年 01 月至 12 月");
  EXPECT_EQ(doc.m_nExtraCells, 4);

  doc.Parameters() = {"02", "04", "1002", "2", "0", "1", "0", "1", "0", "1", "8", "1",
                      "1001;1002"};
  doc.MakeTitle();
  EXPECT_EQ(doc.m_strStartMonth, "02");
  EXPECT_EQ(doc.m_strAccount, "1002");
  EXPECT_EQ(doc.m_nBookChoice, 2);
  EXPECT_EQ(doc.m_bDetail, 0);
  EXPECT_EQ(doc.m_bCounterOrUnreviewed, 1);
  EXPECT_EQ(doc.m_bOwnBook, 0);
  EXPECT_EQ(doc.m_bMultiColumn, 1);
  EXPECT_EQ(doc.m_bRepeatDateSummary, 1);
  EXPECT_EQ(doc.m_nFirstPageColumns, 8);
  EXPECT_EQ(doc.m_bWithSubAccounts, 1);
  EXPECT_EQ(doc.m_arrAccounts, (std::vector<std::string>{"1001", "1002"}));
}

TEST_F(ZwSanLDocTest, OpenParametersFromAnotherModule) {
  struct Case {
    std::vector<std::string> params;
    bool accepted;
  } cases[] = {
      {{"01", "12", "1001"}, true},
      {{"03", "03", "1001"}, true},
      {{"03", "02", "1001"}, false},  // start after end
      {{"01", "12", ""}, false},      // no account
      {{"00", "12", "1001"}, false},
      {{"01", "13", "1001"}, false},
      {{"1", "12", "1001"}, false},   // months are two digits
      {{"01", "12"}, false},
      {{"01", "12", "1001", "x"}, false},
  };
  for (int soft : {1, 2})
    for (const Case& c : cases) {
      CZwSanLDoc d;
      d.m_nSoft = soft;
      d.m_bMultiColumn = 1;
      d.m_bOwnBook = 0;
      EXPECT_EQ(d.SetParameters(c.params), c.accepted) << c.params.size();
      if (c.accepted) {
        EXPECT_EQ(d.m_arrAccounts, std::vector<std::string>{c.params[2]});
        EXPECT_EQ(d.m_bOwnBook, 1);
        // Double-entry books with the unreviewed vouchers; single-entry
        // books with the own records alone.
        EXPECT_EQ(d.m_bCounterOrUnreviewed, soft == 1 ? 1 : 0) << soft;
        EXPECT_EQ(d.m_bMultiColumn, 0);
      }
    }
}

// "查账" from another module opens the single-entry book of the account with
// its opening line and its ordinary records.
TEST_F(ZwSanLDocTest, BookOpenedWithParametersShowsTheOwnRecords) {
  Add({{"20260125", "2", "1001", 1, 7, 0, "已对账", "0007"}});
  doc.MakeTitle();
  ASSERT_TRUE(doc.SetParameters({"01", "12", "1001"}));
  doc.AcceptQuery();
  doc.LoadTemplate();
  doc.LoadRows();
  ASSERT_GE(doc.m_arRows.size(), 5u);
  EXPECT_EQ(Cell(0, kZwColSummary), "上年结转");
  EXPECT_EQ(Cell(0, kZwColBalance), "1000");
  EXPECT_EQ(Cell(1, kZwColVoucher), "0001");
  EXPECT_EQ(Cell(1, kZwColDebit), "200");
  EXPECT_EQ(Cell(2, kZwColVoucher), "0002");
  EXPECT_EQ(Cell(2, kZwColCredit), "50");
  EXPECT_EQ(Cell(3, kZwColVoucher), "0007");
  EXPECT_EQ(Cell(3, kZwColBalance), "1157");
  EXPECT_EQ(Cell(4, kZwColSummary), "  本 月 合 计");
  EXPECT_EQ(Cell(5, kZwColVoucher), "0003");
}

TEST_F(ZwSanLDocTest, TopicTitles) {
  struct Case {
    int soft, kind;
    const char* account;
    const char* topic;
    const char* title;
  } cases[] = {
      {2, 0, "1002-01-01", "", "三级明细账"},
      {2, 0, "1002", "", "一级明细账"},
      {1, 0, "1002", "", "总分类账"},
      {1, 1, "1002", "", "一级明细账"},
      {2, 0, "1002-01", "  #userdefine 单位 #dyntopic \r\n", "单位 二级明细账"},
      {2, 0, "1002-01", "ignored without the marker", "二级明细账"},
  };
  for (const Case& c : cases) {
    doc.m_nSoft = c.soft;
    doc.m_strAccount = c.account;
    doc.m_strTopic = c.topic;
    doc.MakeTopic(c.kind);
    EXPECT_EQ(doc.m_template.sFna, c.title) << c.account;
  }
}

TEST_F(ZwSanLDocTest, BookChoiceKindsAndCaptions) {
  Open("1002");  // with sub-accounts: the general ledger
  EXPECT_EQ(doc.GetKind(), 0);
  EXPECT_EQ(doc.m_bHasSubAccounts, 1);
  EXPECT_EQ(doc.m_bDetail, 0);
  EXPECT_EQ(doc.m_strAccountName, "银行存款");
  Open("1002-01-01");
  EXPECT_EQ(doc.m_bDetail, 1);
  EXPECT_EQ(doc.m_strAccountName, "银行存款/工行/活期");
  Open("1403-01", "01");
  EXPECT_EQ(doc.GetKind(), 1);
  EXPECT_EQ(doc.m_strUnitOrCurrency, "吨");
  EXPECT_EQ(doc.m_strPeriod, "2026 年 01 月");
  EXPECT_NE(doc.FindShownColumn(kZwColDebitQty), -1);
  EXPECT_EQ(doc.m_template.arFormula[static_cast<std::size_t>(doc.FindColumn(kZwColDebitQty))]
                .sFormula,
            "数  量/NUMBER/RIGHT");
  Open("1002");
  doc.m_bMultiColumn = 1;
  doc.LoadRows();
  EXPECT_EQ(doc.GetKind(), 9);
  EXPECT_EQ(doc.m_bDetail, 1);
}

TEST_F(ZwSanLDocTest, AmountRows) {
  Open("1001");
  ASSERT_EQ(doc.m_arRows.size(), 6u);
  EXPECT_EQ(Cell(0, kZwColSummary), "上年结转");
  EXPECT_EQ(Cell(0, kZwColDirection), "借");
  EXPECT_EQ(Cell(0, kZwColBalance), "1000");
  EXPECT_EQ(Cell(1, kZwColDebit), "200");
  EXPECT_EQ(Cell(1, kZwColCredit), "");
  EXPECT_EQ(Cell(1, kZwColVoucher), "0001");
  EXPECT_EQ(Cell(3, kZwColSummary), "  本 月 合 计");
  EXPECT_EQ(Cell(5, kZwColSummary), "  本 年 累 计");
  EXPECT_EQ(Cell(5, kZwColDirection), "");  // no balance on year-to-date lines
  EXPECT_EQ(Cell(5, kZwColBalance), "");
  // Hidden cells after the shown ones: date, voucher, summary, status.
  const std::size_t n = static_cast<std::size_t>(doc.m_nColNum);
  EXPECT_EQ(doc.m_arRows[1][n], "20260105");
  EXPECT_EQ(doc.m_arRows[1][n + 2], "收款\t0");
  EXPECT_EQ(doc.m_arRows[1][n + 3], "0");
  // Heads carry the year.
  bool year = false;
  for (const CQzFormTopWord& w : doc.m_template.arTopWord) year = year || w.sWords == "2026年";
  EXPECT_TRUE(year);

  Open("2202");  // a credit balance
  EXPECT_EQ(Cell(0, kZwColDirection), "贷");
  EXPECT_EQ(Cell(0, kZwColBalance), "300");
}

TEST_F(ZwSanLDocTest, CarryRowOnlyWithANextYearFileAndAnOpenBalance) {
  Open("1001", "12");
  EXPECT_EQ(doc.m_arRows.size(), 6u);
  app.nextYearFile = dir.file("2027.lvd");
  Open("1001", "12");
  ASSERT_EQ(doc.m_arRows.size(), 7u);
  EXPECT_EQ(Cell(6, kZwColSummary), "  结 转 下 年");
  EXPECT_EQ(Cell(6, kZwColMonth), "12");
  EXPECT_EQ(Cell(6, kZwColBalance), "");
  // A level account gets none.
  Accounts({Account("3001", "平")});
  Add({{"20260105", "0", "3001", 1, 5, 0, "a", "0009"}, {"20260106", "0", "3001", -1, 5, 0, "b", "0010"}});
  Open("3001", "12");
  EXPECT_EQ(Cell(static_cast<int>(doc.m_arRows.size()) - 1, kZwColSummary), "  本 月 合 计");
}

// The carry line says that the book's closing balance goes to the next
// year: only a book that runs to the year's last month gets it. A book of
// January alone (or of January and February) ends without it, in amount,
// quantity and multi-column books alike.
TEST_F(ZwSanLDocTest, CarryRowOnlyWhenTheBookRunsToTheYearEnd) {
  app.nextYearFile = dir.file("2027.lvd");
  struct Case {
    const char* account;
    int multiColumn;
    const char* end;
    bool carry;
  };
  for (const Case& c :
       {Case{"1001", 0, "01", false}, Case{"1001", 0, "02", false}, Case{"1001", 0, "12", true},
        Case{"1403-01", 0, "01", false}, Case{"1403-01", 0, "12", true},
        Case{"1403", 1, "01", false}, Case{"1403", 1, "12", true}}) {
    SCOPED_TRACE(std::string(c.account) + " to " + c.end);
    doc.MakeTitle();
    doc.m_strAccount = c.account;
    doc.m_arrAccounts = {c.account};
    doc.m_strEndMonth = c.end;
    doc.m_bOwnBook = 0;
    doc.m_bMultiColumn = c.multiColumn;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
    ASSERT_FALSE(doc.m_arRows.empty());
    const std::string last = Cell(static_cast<int>(doc.m_arRows.size()) - 1, kZwColSummary);
    EXPECT_EQ(last == "  结 转 下 年", c.carry) << last;
  }
}

// Records typed without a voucher number are records all the same: the
// printed book rules off the last record of each month, not a record
// before one without a number, nor one whose summary starts with "本".
TEST_F(ZwSanLDocTest, PrintedRulesTakeRecordsWithoutVoucherNumbers) {
  Accounts({Account("1012", "其他货币资金")});
  Add({{"20260105", "0", "1012", 1, 500, 0, "收款", "0011"},
       {"20260110", "0", "1012", -1, 80, 0, "本月房租"},
       {"20260120", "2", "1012", 1, 3, 0, "利息"},
       {"20260210", "0", "1012", -1, 40, 0, "付款", "0012"}});
  Open("1012");
  ASSERT_EQ(doc.m_arRows.size(), 6u);
  EXPECT_EQ(Cell(1, kZwColSummary), "本月房租");
  EXPECT_EQ(Cell(3, kZwColSummary), "  本 月 合 计");
  EXPECT_EQ(Cell(5, kZwColSummary), "  本 年 累 计");
  std::vector<bool> rules;
  for (int r = 0; r < 6; ++r) rules.push_back(doc.RuleUnderRow(r, {}));
  EXPECT_EQ(rules, (std::vector<bool>{false, false, true, true, true, true}));
}

TEST_F(ZwSanLDocTest, QuantityRows) {
  Open("1403-01", "01");
  ASSERT_EQ(doc.m_arRows.size(), 4u);
  EXPECT_EQ(Cell(0, kZwColBalanceQty), "10");
  EXPECT_EQ(Cell(0, kZwColBalancePrice), "100.00");
  EXPECT_EQ(Cell(1, kZwColDebitQty), "2");
  EXPECT_EQ(Cell(1, kZwColDebitPrice), "100.00");
  EXPECT_EQ(Cell(2, kZwColDebitQty), "");
  EXPECT_EQ(Cell(2, kZwColDebitPrice), "");  // quantity 0: no price
  EXPECT_EQ(Cell(2, kZwColDebit), "30");
  EXPECT_EQ(Cell(2, kZwColBalance), "1230");
  EXPECT_EQ(Cell(3, kZwColSummary), "  本 月 合 计");
}

TEST_F(ZwSanLDocTest, QueryAcceptedWithSubAccountsAndTooLongLists) {
  doc.MakeTitle();
  doc.m_strAccount = "1002";
  doc.m_arrAccounts = {"1001"};
  doc.m_bWithSubAccounts = 1;
  doc.m_bOwnBook = 0;
  doc.AcceptQuery();
  // The current account goes first; the list becomes the accounts with
  // records (none below 1002 here, 1001 itself).
  EXPECT_EQ(doc.m_arrAccounts, (std::vector<std::string>{"1001"}));
  EXPECT_EQ(doc.Parameters()[12], "1001");
  EXPECT_EQ(doc.Parameters()[2], "1002");
  std::string message;
  EXPECT_TRUE(CZwSanLDoc::AccountListFits({"1001", "1002"}, &message));
  EXPECT_FALSE(CZwSanLDoc::AccountListFits(std::vector<std::string>(60, "1002-01"), &message));
  EXPECT_FALSE(message.empty());
}

TEST_F(ZwSanLDocTest, DatabaseErrorKeepsTheBookAndShowsOneMessage) {
  Open("1001");
  db.execute("Drop Table PX");
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  doc.LoadRows();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.m_arRows.size(), 1u);  // one blank row
}

}  // namespace
