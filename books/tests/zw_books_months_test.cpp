// The account books of a year whose business months start on the 26th of
// the calendar month before (the year from 26 December 2025 to 25 December
// 2026): the printed rules between months and the figures of the detail
// book, the general ledger and the balance table against each other.
#include <gtest/gtest.h>

#include <cstdio>

#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_doc.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_month.h"
#include "platform/services/fakes.h"

namespace books_months_test {

using books_test::Account;

class BooksOverBusinessMonths : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    platform::setMessageService(&messages);
    xm_test::MonthsFromThe26th(db);
    Accounts({Account("1001", "现金"), Account("1002", "银行存款")});
    // 1001: an opening balance on the year's first day, a month 01 from
    // December into January that ends in credit, a month 02 from January
    // into February.
    Rec("20251226", "", "1001", 1, 100, "01");
    Rec("20251228", "0", "1001", 1, 10, "01", "0001");
    Rec("20260105", "0", "1001", 1, 20, "01", "0002");
    Rec("20260125", "0", "1001", -1, 200, "01", "0003");
    Rec("20260126", "0", "1001", 1, 5, "02", "0004");
    Rec("20260210", "0", "1001", 1, 7, "02", "0005");
    // 1002: one record in month 01 and one in month 02, both in January.
    Rec("20260120", "0", "1002", 1, 10, "01", "0011");
    Rec("20260127", "0", "1002", 1, 10, "02", "0012");
  }
  void TearDown() override { platform::setMessageService(nullptr); }
  // A record of PX as the program stores it: TT is the business month, an
  // opening row (empty status) has row number 0.
  void Rec(const std::string& date, const std::string& cer, const std::string& code, int f,
           double my, const std::string& tt, const std::string& voucher = "") {
    db.execute("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" +
               SqlQuote(date) + "," + SqlQuote(cer) + "," + std::to_string(cer.empty() ? 0 : ++rn) +
               "," + SqlQuote(voucher) + ",'摘要'," + SqlQuote(code) + "," + std::to_string(f) +
               "," + std::to_string(my) + ",0,'4'," + SqlQuote(tt) + ",'101','0','0')");
  }
  // The book of an account for months start..end (detail or general).
  void Open(CZwSanLDoc& doc, const std::string& account, const std::string& start,
            const std::string& end, int choice = 1) {
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
    doc.MakeTitle();
    doc.m_strAccount = account;
    doc.m_arrAccounts = {account};
    doc.m_strStartMonth = start;
    doc.m_strEndMonth = end;
    doc.m_bOwnBook = 0;
    doc.m_nBookChoice = choice;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
  }
  static std::string Cell(const CQzDoc& doc, std::size_t row, int code) {
    const int col = doc.FindShownColumn(code);
    return col < 0 ? "<hidden>" : doc.m_arRows.at(row).at(static_cast<std::size_t>(col));
  }
  std::vector<bool> Rules(const CZwSanLDoc& doc, const std::vector<QzNameTriple>& months) {
    std::vector<bool> rules;
    for (int r = 0; r < static_cast<int>(doc.m_arRows.size()); ++r)
      rules.push_back(doc.RuleUnderRow(r, months));
    return rules;
  }

  int rn = 0;
  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
};

// The printed book rules off the last record of each business month, not of
// each calendar month.
TEST_F(BooksOverBusinessMonths, PrintedRulesFollowTheBusinessMonths) {
  std::vector<QzNameTriple> months;
  QzLoadMonths(months, &db);
  CZwSanLDoc cash;
  Open(cash, "1001", "01", "12");
  ASSERT_EQ(cash.m_arRows.size(), 9u);
  EXPECT_EQ(Cell(cash, 4, kZwColSummary), "  本 月 合 计");
  EXPECT_EQ(Cell(cash, 8, kZwColSummary), "  本 年 累 计");
  // Opening row; 0001 (28 December) and 0002 (5 January) are one month;
  // 0003 ends month 01 before its total; 0004 (26 January) and 0005
  // (10 February) are month 02.
  EXPECT_EQ(Rules(cash, months),
            (std::vector<bool>{false, false, false, true, true, false, true, true, true}));

  // Month 01 ends on 25 January, month 02 begins on 27 January: no total
  // line between the two single records, yet a rule.
  CZwSanLDoc bank;
  Open(bank, "1002", "01", "12");
  ASSERT_EQ(bank.m_arRows.size(), 3u);
  EXPECT_EQ(Rules(bank, months), (std::vector<bool>{true, true, true}));
  // Without a calendar the dates' calendar months decide.
  EXPECT_EQ(Rules(bank, {}), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(bank.RuleUnderRow(3, months));
  EXPECT_FALSE(bank.RuleUnderRow(-1, months));
}

// Over a calendar checked once for a page the rules are those found when
// each row checks it: the business months when it is sound, none between
// two voucher rows when it is damaged (it places no date), the calendar
// months without it.
TEST_F(BooksOverBusinessMonths, RulesOverACalendarCheckedOnceForThePage) {
  std::vector<QzNameTriple> sound;
  QzLoadMonths(sound, &db);
  std::vector<QzNameTriple> damaged = sound;
  damaged.back().strValue = "2026125";  // the year end is no date
  CZwSanLDoc cash, bank;
  Open(cash, "1001", "01", "12");
  Open(bank, "1002", "01", "12");
  ASSERT_EQ(cash.m_arRows.size(), 9u);
  ASSERT_EQ(bank.m_arRows.size(), 3u);
  struct Case {
    const char* what;
    const std::vector<QzNameTriple>* months;
    std::vector<bool> cashRules, bankRules;
  } cases[] = {
      {"sound",
       &sound,
       {false, false, false, true, true, false, true, true, true},
       {true, true, true}},
      {"damaged",
       &damaged,
       {false, false, false, true, true, false, true, true, true},
       {false, true, true}},
      {"none",
       nullptr,
       {false, true, false, true, true, true, true, true, true},
       {false, true, true}},
  };
  const std::vector<QzNameTriple> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<QzNameTriple>& months = c.months ? *c.months : none;
    std::string damage;
    const bool placesDates = months.empty() || QzCheckMonths(months, 0, damage);
    EXPECT_EQ(placesDates, c.months != &damaged);
    for (const CZwSanLDoc* doc : {&cash, &bank}) {
      const std::vector<bool>& rules = doc == &cash ? c.cashRules : c.bankRules;
      std::vector<bool> checkedOnce;
      for (int r = 0; r < static_cast<int>(doc->m_arRows.size()); ++r)
        checkedOnce.push_back(doc->RuleUnderRow(r, months, placesDates));
      EXPECT_EQ(checkedOnce, rules) << doc->m_strAccount;
      EXPECT_EQ(Rules(*doc, months), rules) << doc->m_strAccount;
    }
  }
}

// Month 01 begins in the previous calendar year and its balance crosses to
// credit: the detail book, the general ledger and the balance table give
// the same turnover and balance for each month.
TEST_F(BooksOverBusinessMonths, BooksAgreeOnMonthsThatSpanCalendarMonths) {
  CZwSanLDoc detail;
  Open(detail, "1001", "01", "12");
  EXPECT_EQ(Cell(detail, 0, kZwColBalance), "100");
  EXPECT_EQ(Cell(detail, 3, kZwColDirection), "贷");
  EXPECT_EQ(Cell(detail, 3, kZwColBalance), "70");
  EXPECT_EQ(Cell(detail, 4, kZwColDebit), "30");
  EXPECT_EQ(Cell(detail, 4, kZwColCredit), "200");
  EXPECT_EQ(Cell(detail, 4, kZwColMonth), "01");  // month 01 ends on 25 January
  EXPECT_EQ(Cell(detail, 4, kZwColDay), "25");

  CZwSanLDoc general;
  Open(general, "1001", "02", "02", 2);
  ASSERT_EQ(general.m_arRows.size(), 2u);
  EXPECT_EQ(Cell(general, 0, kZwColDebit), "30");  // the turnover of month 01
  EXPECT_EQ(Cell(general, 0, kZwColCredit), "200");
  EXPECT_EQ(Cell(general, 0, kZwColBalance), "70");
  EXPECT_EQ(Cell(general, 1, kZwColDebit), "12");
  EXPECT_EQ(Cell(general, 1, kZwColDirection), "贷");
  EXPECT_EQ(Cell(general, 1, kZwColBalance), "58");

  struct Case {
    const char *start, *end, *open, *debit, *credit, *closeSide, *close;
  } cases[] = {
      {"20251226", "20260125", "100", "30", "200", "贷", "70"},
      {"20260126", "20260225", "70", "12", "", "贷", "58"},
      {"20251226", "20261225", "100", "42", "200", "贷", "58"},
  };
  for (const Case& c : cases) {
    CZwFaShengEDoc table;
    table.m_pDatabase = &db;
    table.m_nSoft = 2;
    table.m_nFlag = 126;
    table.MakeTitle();
    table.m_nTurnover = 1;
    table.m_entry.nForm = 1;
    table.LoadTemplate();
    table.m_strAccount = "";
    table.m_strLevel = "1";
    table.m_nOwnBook = 0;
    table.m_strStartDate = c.start;
    table.m_strEndDate = c.end;
    table.LoadRows();
    ASSERT_GE(table.m_arRows.size(), 1u) << c.start;
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kCode), "1001");
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kOpenAmount), c.open) << c.start;
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kDebit), c.debit) << c.start;
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kCredit), c.credit) << c.start;
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kCloseSide), c.closeSide) << c.start;
    EXPECT_EQ(Cell(table, 0, CZwFaShengEDoc::kCloseAmount), c.close) << c.start;
  }
}

}  // namespace books_months_test
