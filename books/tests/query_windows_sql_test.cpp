// The balance-and-turnover table and the record search opened from the
// running program through their dialogs, over a year whose business months
// start on the 26th, with three account levels, quantity and foreign-currency
// accounts, openings on both sides, negative amounts and accounts without
// records: each window's lines and totals against figures worked out here
// straight from the record table.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "books/bal_query_dlg.h"
#include "books/rec_search_dlg.h"
#include "books/tests/books_fixture.h"
#include "books/velky.h"
#include "books/zw_fasheng_view.h"
#include "books/zw_tables_install.h"
#include "foundation/qz_column.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/sheet_row.h"
#include "testsupport/temp_dir.h"

namespace query_sql_test {

using books_test::Account;

// A record of PX as the program stores it, with its business month.
struct Row {
  const char* date;
  const char* cer;  // "" an opening row (row number 0)
  const char* code;
  // 1 puts the amount on the debit side and -1 on the credit side, so F*MY summed over records
  // gives a signed balance with debit positive.
  int f;
  // May be negative on either side: a credit of -80 lowers the credit turnover and raises the
  // balance by 80.
  double my;
  double nu;
  const char* summary;
  const char* voucher;
  const char* tt;
  // Records marked "4" are the ones both windows normally count. The one row given "0" must stay
  // out of the search and out of every balance case except the one with counter set.
  const char* mk = "4";
};

std::string InsertRow(const Row& r, int rn) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%d,%.4f,%.4f", r.f, r.my, r.nu);
  // Texts go through SqlQuote because one summary, O'Neil付款, contains a quote that would otherwise
  // end the SQL literal early.
  return std::string("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(") +
         SqlQuote(r.date) + "," + SqlQuote(r.cer) + "," + std::to_string(*r.cer ? rn : 0) + "," +
         SqlQuote(r.voucher) + "," + SqlQuote(r.summary) + "," + SqlQuote(r.code) + "," + numbers +
         "," + SqlQuote(r.mk) + "," + SqlQuote(r.tt) + ",'101','0','0')";
}

// One value (or rows of values) read by plain SQLite, not through the
// program's SQL dialect.
std::vector<std::vector<std::string>> RawRows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::vector<std::vector<std::string>> rows;
  // A statement that doesn't compile is reported as a test failure and yields no rows, so RawValue
  // then gives 0 and the calling test runs on to its own comparisons.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    return rows;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // SQLite returns a null pointer for a NULL column; it becomes an empty string here, as
      // building a std::string from null is undefined.
      const unsigned char* t = sqlite3_column_text(st, i);
      row.push_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

double RawValue(sqlite3* db, const std::string& sql) {
  const auto rows = RawRows(db, sql);
  // Callers use Total(), which gives 0.0 and not NULL when no record matches, so an account
  // without records reads as zero.
  return rows.empty() || rows[0].empty() ? 0 : std::atof(rows[0][0].c_str());
}

std::string Money(double v) {
  char buf[64];
  // Rounds to cents, halves away from zero. Adding 0.0 turns a negative zero into a plain one:
  // -0.004 becomes -0.4, rounds to -0 and prints as 0.00.
  std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100) / 100 + 0.0);
  return std::string(buf) == "-0.00" ? "0.00" : buf;
}

class QueryWindowsSql : public qzprog::ProgramTest<> {
 protected:
  // The year file is filled through a database object of its own that goes out of scope before the
  // program starts. The factories and the registrar are set before StartProgram, so that the tests
  // can open entries 126 and 127 afterwards.
  void SetUp() override {
    MakeFolder("单位乙");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::MonthsFromThe26th(db);
      // The codes are chosen to catch mistakes in matching and sorting: 10021 starts like 1002
      // without belonging to it, and 1002-1-10 must come after 1002-1-2. 1002-2 has no records at
      // all.
      xm_test::Exec(
          db,
          {Account("1001", "现金"), Account("1002", "银行存款"), Account("1002-1", "工行"),
           Account("1002-1-1", "工行甲户"), Account("1002-1-2", "工行乙户"),
           Account("1002-1-10", "工行丙户"), Account("1002-2", "建行"),
           Account("10021", "其他货币资金"), Account("1101", "美元户", 0, 0, "2", "0001"),
           Account("1243", "库存商品", 0, 0, "1", "件"), Account("1243-1", "甲货", 0, 0, "1", "件"),
           Account("2001", "短期借款"), Account("5001", "管理费用")});
      // Whatever MakeYearFile granted, OPNO 102 is left with exactly the two PWR rows added below.
      db.execute("Delete From PWR Where OPNO='102'");
      for (const char* power : {"0206", "0207"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      // Dates sit on the edges of the business months: 20260125 closes month 1 and 20260126 opens
      // month 2. TT must agree with the date, since the balance expectations select by T and the
      // search expectations by TT. Records 0009 and 0010 cancel each other on one day, and
      // 1002-1-2 comes to exactly zero by the end of month 3 (-300+80+220).
      const Row rows[] = {
          {"20251226", "", "1001", 1, 500, 0, "上 年 结 转", "", "01"},
          {"20251226", "", "1002-1-1", 1, 2000, 0, "上 年 结 转", "", "01"},
          {"20251226", "", "1002-1-2", -1, 300, 0, "上 年 结 转", "", "01"},
          {"20251226", "", "1243-1", 1, 1000, 10, "上 年 结 转", "", "01"},
          {"20251226", "", "2001", 1, -5000, 0, "上 年 结 转", "", "01"},  // as carried
          {"20251226", "", "1101", 1, 720, 100, "上 年 结 转", "", "01"},
          {"20251226", "0", "1001", 1, 100, 0, "收到%货款", "0001", "01"},
          {"20260125", "0", "1001", -1, 50, 0, "支付_运费", "0002", "01"},
          {"20260126", "0", "1002-1-1", 1, 300, 0, "存入*现金", "0003", "02"},
          {"20260225", "0", "1002-1-2", -1, -80, 0, "冲销?错账", "0004", "02"},
          {"20260226", "0", "1243-1", 1, 500, 5, "购入[甲]货", "0005", "03"},
          {"20260325", "0", "1243-1", -1, 300, 3, "销售“甲”货", "0006", "03"},
          {"20260310", "0", "1101", -1, 72, 10, "结汇", "0007", "03"},
          {"20260315", "0", "2001", 1, 1000, 0, "归还借款", "0008", "03"},
          {"20260320", "0", "1001", 1, 100, 0, "收到%货款", "0009", "03"},
          {"20260320", "0", "1001", 1, -100, 0, "收到货款红冲", "0010", "03"},
          {"20261225", "0", "1001", 1, 100, 0, "年末#收入", "0011", "12"},
          {"20260321", "0", "1002-1-1", -1, 100, 0, "O'Neil付款", "0012", "03"},
          {"20260322", "0", "1001", 1, 999, 0, "对方记录", "0013", "03", "0"},
          {"20260323", "0", "1002-1-1", 1, 55.55, 0, "ＡＢＣ全角", "0014", "03"},
          {"20260324", "0", "1002-1-2", 1, 220, 0, "收到货款", "0015", "03"},
          // Codes that share a prefix with another account's code.
          {"20260301", "0", "10021", 1, 40, 0, "存出保证金", "0016", "03"},
          {"20260302", "0", "1002-1-10", -1, 60, 0, "转出", "0017", "03"},
      };
      int rn = 1;
      // The counter also runs over the six opening rows, which are stored with RN 0 regardless, so
      // the first booked record gets RN 7.
      for (const Row& r : rows) db.execute(InsertRow(r, rn++));
    }
    MakeApp();
    clock.time = {2026, 3, 20, 9, 0, 0, 2};
    ZwTablesRegisterFactories();
    // Entry 127 is opened by the search tests and cast to CVelkyDoc, so its document and view
    // factories have to be in place first.
    CXmDataType::SetFactories(
        127, [] { return new CVelkyDoc; }, [] { return new CVelkyView; });
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
    // with a null raw handle.
    ASSERT_TRUE(StartProgram());
    // Borrowed from the running program's year database: the expectations read the same data as
    // the windows, and the fixture must not close the handle.
    raw = app->GetYearDatabase()->handle();
  }

  CXmDataType ledger;
  sqlite3* raw = nullptr;
};

// ---------------------------------------------------------------------------
// The balance-and-turnover table

struct BalanceCase {
  const char* start;  // YYYYMMDD
  const char* end;
  // Empty starts from the level-1 accounts; otherwise the accounts below this one are listed,
  // without the account itself.
  const char* account;
  bool allLevels;
  // With this set the start date and dropTurnover have no effect: they aren't entered in the
  // dialog, and the expectation ignores them.
  bool balanceOnly;
  bool counter;  // 对方账户: rows of any mark
  bool dropClosing;
  bool dropTurnover;
};

struct BalanceLine {
  std::string code;
  // open, close and closeQty are signed, debit positive and credit negative. debit and credit are
  // sums per side, and go below zero when negative amounts outweigh the rest.
  double open = 0, debit = 0, credit = 0, close = 0, closeQty = 0;
};

// The lines the table must show, worked out from the record table.
std::vector<BalanceLine> ExpectedBalance(sqlite3* raw, const BalanceCase& c) {
  const std::string account = c.account;
  // The level of a code is its number of dashes. For 1002-1 depth is 1, so the next level has two
  // dashes: 1002-1-1, 1002-1-2 and 1002-1-10.
  int depth = 0;
  for (char ch : account) depth += ch == '-';
  std::string where;
  if (account.empty())
    where = c.allLevels ? "1=1" : "KNO Not Like '%-%'";
  else
    where =
        "KNO Like " + SqlQuote(account + "-%") +
        (c.allLevels ? ""
                     : " And Length(KNO)-Length(Replace(KNO,'-',''))=" + std::to_string(depth + 1));
  auto accounts = RawRows(raw, "Select Trim(KNO),Trim(FZ) From XM Where " + where);
  // In code order, part by part as numbers: a parent before its sub-accounts.
  const auto parts = [](const std::string& code) {
    // Splits 1002-1-10 into 1002, 1, 10. Compared as vectors, it follows 1002-1-2, where text
    // order would put it first, and a parent precedes its children because a shorter vector with
    // equal parts is the smaller one.
    std::vector<long> p;
    for (std::size_t at = 0; at <= code.size();) {
      const std::size_t dash = code.find('-', at);
      p.push_back(std::atol(code.substr(at, dash - at).c_str()));
      if (dash == std::string::npos) break;
      at = dash + 1;
    }
    return p;
  };
  std::sort(accounts.begin(), accounts.end(),
            [&](const auto& a, const auto& b) { return parts(a[0]) < parts(b[0]); });
  // A balance table has no period, so its turnover sums cover just the end day and aren't compared
  // with anything.
  const std::string start = c.balanceOnly ? c.end : c.start;
  const std::string mark = c.counter ? "" : " And MK='4'";
  std::vector<BalanceLine> lines;
  for (const auto& a : accounts) {
    // The dash before the wildcard keeps strangers out: 10021 would match 1002% but doesn't match
    // 1002-%.
    const std::string subtree =
        "(KNO=" + SqlQuote(a[0]) + " Or KNO Like " + SqlQuote(a[0] + "-%") + ")";
    // Opening rows have a blank CER and are dated on the first day of the year. Without this test
    // they would count as turnover of any period that starts on 20251226.
    const std::string booked = " And Trim(CER)<>'' And T>='" + start + "' And T<='" + c.end + "'";
    BalanceLine l;
    l.code = a[0];
    // Everything up to the end date counts here, openings included, so this is the closing balance
    // whatever the start of the period.
    l.close = RawValue(
        raw, "Select Total(F*MY) From PX Where " + subtree + mark + " And T<='" + c.end + "'");
    // Accounts whose FZ is 0 get no quantity. For 1243 at the end of month 3 the sum is 10+5-3 =
    // 12.
    l.closeQty = a[1] == "0" ? 0
                             : RawValue(raw, "Select Total(F*NU) From PX Where " + subtree + mark +
                                                 " And T<='" + c.end + "'");
    l.debit = RawValue(raw, "Select Total(MY) From PX Where F=1 And " + subtree + mark + booked);
    l.credit = RawValue(raw, "Select Total(MY) From PX Where F=-1 And " + subtree + mark + booked);
    // Worked backwards from the closing balance. For 1001 in month 1: the close is 500+100-50 =
    // 550, so the opening is 550-100+50 = 500, the carried amount.
    l.open = l.close - l.debit + l.credit;
    // An account with a zero amount but some quantity left stays. In the second case 1002-1-2 goes
    // because its records cancel out, and 1002-2 because it has none.
    if (c.dropClosing && std::fabs(l.close) + std::fabs(l.closeQty) <= 0.00001) continue;
    // The test is on the sums, not on whether records exist. On 20260320 account 1001 has debits
    // of 100 and -100, which make zero, so it is dropped like the accounts that didn't move.
    if (c.dropTurnover && !c.balanceOnly && std::fabs(l.debit) + std::fabs(l.credit) <= 0.00001)
      continue;
    lines.push_back(l);
  }
  return lines;
}

TEST_F(QueryWindowsSql, BalanceTableAgreesWithTheRecords) {
  const BalanceCase cases[] = {
      // The first business month, first to last day, the level-1 accounts.
      {"20251226", "20260125", "", false, false, false, false, false},
      // Month 2 over every level below 1002, dropping the level balances.
      {"20260126", "20260325", "1002", true, false, false, true, false},
      // Month 3 one level below 1002-01, dropping zero turnover.
      {"20260226", "20260325", "1002-1", false, false, false, false, true},
      // A balance table at the end of month 3 over every account.
      {"20260325", "20260325", "", true, true, false, true, false},
      // The whole year below the quantity account, and counterpart rows.
      {"20251226", "20261225", "1243", false, false, false, false, false},
      {"20260226", "20260325", "", false, false, true, false, false},
      // A balance table of the level-1 accounts at the end of month 1.
      {"20260125", "20260125", "", false, true, false, false, false},
      // A period of one day inside a month.
      {"20260320", "20260320", "", false, false, false, false, true},
  };
  // Each case goes through the dialog afresh and closes its document at the end, with the program
  // and its data shared by all of them.
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end + " " + c.account +
                 (c.allLevels ? " all" : " next"));
    bool asked = false;
    // Emptied so that a message quoted in a failure belongs to this case.
    messages.shown.clear();
    // This has to be set up before OpenEntry, which brings up the dialog; the callback then fills
    // it in and presses OK. asked records that the dialog really appeared.
    qzprog::WhenShownClosing<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
      asked = true;
      const std::string s = c.start, e = c.end;
      dlg->Item<QRadioButton>(c.balanceOnly ? CBalQueryDlg::IDC_BALANCE_ONLY
                                            : CBalQueryDlg::IDC_TURNOVER)
          ->click();
      if (!c.balanceOnly) {
        qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_START_YEAR), s.substr(0, 4));
        qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_START_MONTH), s.substr(4, 2));
        qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_START_DAY), s.substr(6, 2));
      }
      qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_END_YEAR), e.substr(0, 4));
      qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_END_MONTH), e.substr(4, 2));
      qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_END_DAY), e.substr(6, 2));
      qzprog::TypeInto(dlg->GetDlgItem(CBalQueryDlg::IDC_ACCOUNT), c.account);
      dlg->Item<QRadioButton>(c.allLevels ? CBalQueryDlg::IDC_ALL_LEVELS
                                          : CBalQueryDlg::IDC_NEXT_LEVEL)
          ->click();
      dlg->Item<QCheckBox>(CBalQueryDlg::IDC_COUNTER)->setChecked(c.counter);
      dlg->Item<QCheckBox>(CBalQueryDlg::IDC_DROP_CLOSING)->setChecked(c.dropClosing);
      if (!c.balanceOnly)
        dlg->Item<QCheckBox>(CBalQueryDlg::IDC_DROP_TURNOVER)->setChecked(c.dropTurnover);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    // The cast gives null both when no document was opened and when it is of another type; the
    // assertion below then prints the last message.
    auto* doc = qobject_cast<CZwFaShengEDoc*>(ledger.OpenEntry(126, 0, {}));
    ASSERT_TRUE(asked);
    ASSERT_NE(doc, nullptr) << LastMessage();
    auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
    ASSERT_NE(view, nullptr);
    const std::vector<BalanceLine> expected = ExpectedBalance(raw, c);
    // Columns can be hidden depending on the kind of table, so cells are found by column code. The
    // marker text makes a hidden column differ from any real value.
    auto cell = [&](std::size_t row, int code) {
      const int col = doc->FindShownColumn(code);
      return col < 0 ? std::string("<hidden>") : doc->m_arRows[row][static_cast<std::size_t>(col)];
    };
    // Each row carries further values behind its m_nColNum ordinary columns. These hold the signed
    // amounts, whereas the visible cells hold the size and name the side separately.
    auto extra = [&](std::size_t row, int e) {
      return doc->m_arRows[row][static_cast<std::size_t>(doc->m_nColNum + e)];
    };
    std::vector<std::string> shownCodes, expectedCodes;
    for (std::size_t r = 0; r < doc->m_arRows.size(); ++r)
      shownCodes.push_back(cell(r, CZwFaShengEDoc::kCode));
    for (const BalanceLine& l : expected) expectedCodes.push_back(l.code);
    // The one-day case ends up here: its only two records cancel, so every account is dropped, and
    // the table has to show a single blank row.
    if (expected.empty()) expectedCodes.push_back("");  // one blank row
    // Fatal on purpose: the loops below index the document's rows by the position of the expected
    // line, which needs both lists to match.
    ASSERT_EQ(shownCodes, expectedCodes);
    // In the order opening, debit, credit, closing, each signed as in BalanceLine.
    double totals[4] = {};
    for (std::size_t r = 0; r < expected.size(); ++r) {
      const BalanceLine& l = expected[r];
      SCOPED_TRACE(l.code);
      EXPECT_EQ(extra(r, CZwFaShengEDoc::kExtraCloseAmount), Money(l.close));
      EXPECT_NEAR(StrToDouble(cell(r, CZwFaShengEDoc::kCloseAmount)), std::fabs(l.close), 0.005);
      // The sign of the amount decides the side. At a zero amount the sign of the quantity does,
      // and with both zero the cell is empty.
      EXPECT_EQ(cell(r, CZwFaShengEDoc::kCloseSide), l.close > 0.00001       ? "借"
                                                     : l.close < -0.00001    ? "贷"
                                                     : l.closeQty > 0.00001  ? "借"
                                                     : l.closeQty < -0.00001 ? "贷"
                                                                             : "");
      // Quantity cells are compared just for tables that have kinds, to half a unit of the fourth
      // decimal.
      if (doc->m_nKinds != 0) {
        EXPECT_NEAR(StrToDouble(cell(r, CZwFaShengEDoc::kCloseQty)), std::fabs(l.closeQty),
                    0.00005);
      }
      if (!c.balanceOnly) {
        EXPECT_EQ(extra(r, CZwFaShengEDoc::kExtraOpenAmount), Money(l.open));
        EXPECT_NEAR(StrToDouble(cell(r, CZwFaShengEDoc::kDebit)), l.debit, 0.005);
        EXPECT_NEAR(StrToDouble(cell(r, CZwFaShengEDoc::kCredit)), l.credit, 0.005);
      } else {
        // A balance table must leave the turnover columns out altogether, not merely show them
        // empty.
        EXPECT_EQ(cell(r, CZwFaShengEDoc::kDebit), "<hidden>");
      }
      totals[0] += l.open;
      totals[1] += l.debit;
      totals[2] += l.credit;
      totals[3] += l.close;
    }
    // With all levels listed a parent's line already includes its children, so adding up the lines
    // would count 1002-1-1 again in 1002-1 and 1002. The plain sum holds as an expected total only
    // when the lines are of one level.
    if (!c.allLevels && !expected.empty()) {
      // The range takes in every row of the table. The second call leaves just the texts of the
      // shown columns, which is why FindShownColumn can index them.
      const std::vector<std::string> shown = view->GetShownTotalTexts(
          view->GetTotalTexts(0, static_cast<int>(doc->m_arRows.size()) - 1));
      auto total = [&](int code) {
        const int col = doc->FindShownColumn(code);
        return col < 0 ? std::string("<hidden>") : shown[static_cast<std::size_t>(col)];
      };
      auto side = [](double v) { return v > 1e-6 ? "借" : v < -1e-6 ? "贷" : ""; };
      EXPECT_NEAR(StrToDouble(total(CZwFaShengEDoc::kCloseAmount)), std::fabs(totals[3]), 0.005);
      // The side is checked only for a total that differs from zero; at zero the amount alone is
      // compared.
      if (std::fabs(totals[3]) > 1e-6) {
        EXPECT_EQ(total(CZwFaShengEDoc::kCloseSide), side(totals[3]));
      }
      if (!c.balanceOnly) {
        EXPECT_NEAR(StrToDouble(total(CZwFaShengEDoc::kOpenAmount)), std::fabs(totals[0]), 0.005);
        if (std::fabs(totals[0]) > 1e-6) {
          EXPECT_EQ(total(CZwFaShengEDoc::kOpenSide), side(totals[0]));
        }
        EXPECT_NEAR(StrToDouble(total(CZwFaShengEDoc::kDebit)), totals[1], 0.005);
        EXPECT_NEAR(StrToDouble(total(CZwFaShengEDoc::kCredit)), totals[2], 0.005);
      }
    }
    doc->onCloseDocument();
  }
}

// ---------------------------------------------------------------------------
// The record search

struct SearchCase {
  // Blanks in it don't count: 收 到 货 款 must find the same records as 收到货款.
  const char* summary;  // typed as the user types it
  const char* account;
  // An empty limit and a typed 0 differ: 0 to 100 is a range, while an empty one with 100 asks for
  // exactly 100.
  const char* from;
  const char* to;
  const char* startMonth;
  const char* endMonth;
  int direction;  // 1 debit, 2 credit, 3 any
  // Matters in the dialog only when an account is given, so the cases without an account leave it
  // false.
  bool byAccount;
};

struct FoundLine {
  // amount is text with two decimals and no thousands separators, as the window's cells are
  // expected to read.
  std::string voucher, side, amount;
};

std::vector<FoundLine> ExpectedSearch(sqlite3* raw, const SearchCase& c, double* total) {
  const std::string summary = StrRemoveSet(c.summary, " ");
  // An opening carried as a negative amount is shown turned round: 2001 with F 1 and -5000 becomes
  // a credit of 5000. It is therefore found by 5000 on the credit side and not by the range -5000
  // to 0. Booked negative records keep their side and sign.
  const std::string side = "(Case When Trim(CER)='' And MY<0 Then -F Else F End)";
  const std::string amount = "(Case When Trim(CER)='' And MY<0 Then -MY Else MY End)";
  std::string sql = "Select Trim(DZ)," + side + "," + amount +
                    " From PX Where MK='4' And Cast(TT As Integer) Between " + c.startMonth +
                    " And " + c.endMonth;
  // Instr compares literally, so %, _, * and ? in the typed text stand for themselves, which Like
  // or Glob wouldn't give.
  if (!summary.empty()) sql += " And Instr(MRY," + SqlQuote(summary) + ")>0";
  // Takes the account itself or codes starting with it and a dash. For 1002-1 the first 7
  // characters must be 1002-1-.
  if (*c.account)
    sql += " And (KNO=" + SqlQuote(c.account) + " Or Substr(KNO,1," +
           std::to_string(std::string(c.account).size() + 1) +
           ")=" + SqlQuote(std::string(c.account) + "-") + ")";
  // Filters on the side after openings are turned round, so the carried -5000 counts as a credit.
  if (c.direction == 1) sql += " And " + side + "=1";
  if (c.direction == 2) sql += " And " + side + "=-1";
  const double from = std::atof(c.from), to = std::atof(c.to);
  const auto r2 = [](double v) { return std::round(v * 100) / 100; };
  // Two different limits make a range with a little slack for rounding. Otherwise a single nonzero
  // limit, or two equal ones, asks for that exact amount, and no nonzero limit means no filter.
  // The exact comparison puts the number in brackets because subtracting -80 without them would
  // write two dashes, which start an SQL comment.
  if (*c.from && *c.to && std::fabs(from - to) > 0.00001)
    sql += " And " + amount + ">=" + std::to_string(r2(from)) + "-0.000001 And " + amount +
           "<=" + std::to_string(r2(to)) + "+0.000001";
  else if (std::fabs(from) > 0.00001)
    sql += " And Abs(" + amount + "-(" + std::to_string(r2(from)) + "))<0.00001";
  else if (std::fabs(to) > 0.00001)
    sql += " And Abs(" + amount + "-(" + std::to_string(r2(to)) + "))<0.00001";
  // RN comes last to settle the order of records alike in month, voucher and date; the rows are
  // compared in sequence.
  sql += c.byAccount ? " Order By KNO,Cast(TT As Integer),DZ,T,RN"
                     : " Order By Cast(TT As Integer),DZ,T,RN";
  std::vector<FoundLine> lines;
  *total = 0;
  for (const auto& r : RawRows(raw, sql)) {
    const int f = std::atoi(r[1].c_str());
    const double my = std::atof(r[2].c_str());
    *total += f * my;
    lines.push_back({r[0], f > 0 ? "借" : "贷", StrRemoveSet(FormatNumber(my, 0, 0, 2, 0), ",")});
  }
  return lines;
}

TEST_F(QueryWindowsSql, RecordSearchAgreesWithTheRecords) {
  const SearchCase cases[] = {
      // Texts with characters that are wildcards elsewhere: taken as they stand.
      {"%", "", "", "", "1", "12", 3, false},
      {"_", "", "", "", "1", "12", 3, false},
      {"*", "", "", "", "1", "12", 3, false},
      {"?", "", "", "", "1", "12", 3, false},
      {"#", "", "", "", "1", "12", 3, false},
      {"收到%", "", "", "", "1", "12", 3, false},
      {"收 到 货 款", "", "", "", "1", "12", 3, false},
      {"“甲”", "", "", "", "1", "12", 3, false},
      {"ＡＢＣ", "", "", "", "1", "12", 3, false},
      {"Neil", "", "", "", "1", "12", 3, false},
      // Account subtrees, sides, sorts and months.
      {"", "1002", "", "", "1", "12", 3, true},
      {"", "1002-1", "", "", "2", "3", 1, true},
      {"", "1002", "", "", "1", "12", 2, false},
      {"", "1001", "", "", "3", "3", 3, true},
      {"", "1001", "", "", "12", "12", 3, true},
      // Amounts: one, a range, negative, equal bounds, zero as a bound.
      {"", "", "100", "", "1", "12", 3, false},
      {"", "", "", "100", "1", "12", 3, false},
      {"", "", "-100", "", "1", "12", 3, false},
      {"", "", "-100", "100", "1", "12", 3, false},
      {"", "", "100", "100.00", "1", "12", 3, false},
      {"", "", "-80", "-80", "1", "12", 3, false},
      {"", "", "0", "100", "1", "12", 3, false},
      {"", "", "-5000", "0", "1", "12", 3, false},
      {"", "", "55.55", "300", "1", "3", 1, false},
      {"", "", "5000", "", "1", "12", 2, false},
      {"货款", "1001", "50", "100", "1", "12", 1, true},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.summary) + "|" + c.account + "|" + c.from + "|" + c.to + "|" +
                 c.startMonth + "-" + c.endMonth + "|" + std::to_string(c.direction));
    double total = 0;
    // Worked out before the window opens, since it also decides whether a document or a message is
    // to be expected.
    const std::vector<FoundLine> expected = ExpectedSearch(raw, c, &total);
    bool asked = false;
    messages.shown.clear();
    qzprog::WhenShownClosing<CRecSearchDlg>([&](CRecSearchDlg* dlg) {
      asked = true;
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_SUMMARY), c.summary);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_ACCOUNT), c.account);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_AMOUNT_FROM), c.from);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_AMOUNT_TO), c.to);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_START_MONTH), c.startMonth);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_END_MONTH), c.endMonth);
      dlg->Item<QRadioButton>(c.direction == 1   ? CRecSearchDlg::IDC_DEBIT
                              : c.direction == 2 ? CRecSearchDlg::IDC_CREDIT
                                                 : CRecSearchDlg::IDC_ANY)
          ->click();
      // The sort buttons are clicked only with an account typed in; without one the expected order
      // is by month and voucher.
      if (*c.account)
        dlg->Item<QRadioButton>(c.byAccount ? CRecSearchDlg::IDC_BY_ACCOUNT
                                            : CRecSearchDlg::IDC_BY_DATE)
            ->click();
      QTest::mouseClick(dlg->Item<QPushButton>(CRecSearchDlg::IDC_OPEN), Qt::LeftButton);
    });
    auto* doc = qobject_cast<CVelkyDoc*>(ledger.OpenEntry(127, 0, {}));
    ASSERT_TRUE(asked);
    // A search without results must open no window and say so. A document that appears all the
    // same is closed so that it can't disturb the next case.
    if (expected.empty()) {
      EXPECT_EQ(doc, nullptr);
      EXPECT_EQ(LastMessage(), "没有满足条件的记录");
      if (doc) doc->onCloseDocument();
      continue;
    }
    ASSERT_NE(doc, nullptr) << LastMessage();
    auto cell = [&](std::size_t row, int code) {
      const int col = doc->FindShownColumn(code);
      return col < 0 ? std::string("<hidden>") : doc->m_arRows[row][static_cast<std::size_t>(col)];
    };
    std::vector<std::string> shown, wanted;
    for (std::size_t r = 0; r < doc->m_arRows.size(); ++r)
      shown.push_back(cell(r, kVkColVoucher) + " " + cell(r, kVkColDirection) + " " +
                      cell(r, kVkColAmount));
    for (const FoundLine& l : expected) wanted.push_back(l.voucher + " " + l.side + " " + l.amount);
    // A total line follows two or more records, not a single one. The text % finds 0001 and 0009,
    // so a third line with an empty voucher, 借 and 200.00 is expected, while _ finds just 0002 and
    // gets none. A zero total is marked 平.
    if (expected.size() > 1)
      wanted.push_back(std::string(" ") +
                       (total > 0.00001    ? "借"
                        : total < -0.00001 ? "贷"
                                           : "平") +
                       " " + StrRemoveSet(FormatNumber(std::fabs(total), 0, 0, 2, 0), ","));
    EXPECT_EQ(shown, wanted);
    doc->onCloseDocument();
  }
}

// Limits typed the wrong way round, one of them 0, are said to be so and the
// caret goes to the second; the dialog stays open with what was typed.
TEST_F(QueryWindowsSql, RecordSearchRefusesLimitsTheWrongWayRound) {
  // In each pair the second limit is the smaller. Typed zeros count as real limits here, and -0
  // must be treated as zero yet stay in the field as typed.
  const std::pair<const char*, const char*> cases[] = {{"100", "0"}, {"0", "-50"}, {"-0", "-80"}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(std::string(from) + " ~ " + to);
    messages.shown.clear();
    bool refused = false;
    qzprog::WhenShownClosing<CRecSearchDlg>([&](CRecSearchDlg* dlg) {
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_AMOUNT_FROM), from);
      qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_AMOUNT_TO), to);
      QTest::mouseClick(dlg->Item<QPushButton>(CRecSearchDlg::IDC_OPEN), Qt::LeftButton);
      // Looked at inside the callback, right after the click, while the dialog would still be
      // open. Once OpenEntry returns there is no dialog left to examine.
      refused = dlg->isVisible() &&
                QApplication::focusWidget() == dlg->GetDlgItem(CRecSearchDlg::IDC_AMOUNT_TO) &&
                dlg->GetDlgItemText(CRecSearchDlg::IDC_AMOUNT_FROM) == from;
    });
    EXPECT_EQ(ledger.OpenEntry(127, 0, {}), nullptr);
    EXPECT_TRUE(refused);
    // Comparing the whole list also makes sure that the message appears exactly once and no other
    // comes with it.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"后一个金额应不小于前一个金额"});
  }
}

// The workbook of the search results holds each cell as the window shows
// it, and the print shows the amounts with their signs and the total.
TEST_F(QueryWindowsSql, RecordSearchExportsAndPrintsWhatItShows) {
  qzprog::WhenShownClosing<CRecSearchDlg>([&](CRecSearchDlg* dlg) {
    qzprog::TypeInto(dlg->GetDlgItem(CRecSearchDlg::IDC_ACCOUNT), "1002");
    QTest::mouseClick(dlg->Item<QPushButton>(CRecSearchDlg::IDC_OPEN), Qt::LeftButton);
  });
  auto* doc = qobject_cast<CVelkyDoc*>(ledger.OpenEntry(127, 0, {}));
  ASSERT_NE(doc, nullptr) << LastMessage();
  auto* view = dynamic_cast<CVelkyView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  // Two openings and six booked records under 1002, plus the total line. The 10021 record isn't
  // among them.
  ASSERT_EQ(doc->m_arRows.size(), 9u);
  // Printed: a red-ink amount keeps its sign, the total its side.
  EXPECT_TRUE(view->filePrint(57608));
  const std::string printed = qzprog::PdfText(app->pdf);
  EXPECT_NE(printed.find("冲销?错账"), std::string::npos) << printed;
  // Record 0004, a credit of -80: printed with its sign, not moved to the debit side.
  EXPECT_NE(printed.find("-80.00"), std::string::npos) << printed;
  // 2000-300+300+80-100+55.55+220-60 = 2195.55, a debit, printed with a thousands separator unlike
  // the cells in the window.
  EXPECT_NE(std::regex_search(printed, std::regex("合 +计 +借 +2,195\\.55")), false) << printed;
  qztest::TempDir dir{"search"};
  const std::string path = dir.file("搜索结果.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  // The sheet row of the first record, below the view's head rows and the template's top lines;
  // the loop adds the document's row index to it.
  const int firstBody = view->m_nHeadRows + view->m_template.nTopNum + 2;
  for (int r = 0; r < static_cast<int>(doc->m_arRows.size()); ++r) {
    std::map<std::string, std::string> sheet = qztest::sheetRow(path, firstBody + r);
    for (int c = 0; c < doc->m_nColNum; ++c) {
      std::string shown = view->GetShownCellText(r, c);
      // A cell missing from the sheet comes back from the map as an empty string, so it equals a
      // cell shown blank.
      std::string exported = sheet[ExcelColumnLetters(c)];
      // Numbers are read back without fixed decimals, so 300 is formatted to 300.00 before it is
      // compared with the shown text. Empty cells are left alone, as they would turn into 0.00.
      if (view->IsNumberColumn(c) && !exported.empty())
        exported = StrRemoveSet(FormatNumber(StrToDouble(exported), 0, 0, 2, 0), ",");
      EXPECT_EQ(StrTrimSet(exported, " "), StrTrimSet(shown, " "))
          << "row " << r << " column " << c;
    }
  }
  doc->onCloseDocument();
}

}  // namespace query_sql_test
