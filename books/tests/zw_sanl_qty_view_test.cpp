// The quantity-amount and foreign-currency account books opened from the
// ledger module's entry "会计账簿": the figures of every row against the
// records, and the book's workbook export and print against the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

#include <algorithm>
#include <string>
#include <vector>

#include "books/tests/books_window_fixture.h"
#include "books/zw_sanl_view.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/sheet_row.h"

namespace qty_books_test {

using books_test::Account;

// One row of a book as the window shows it, by column.
struct Shown {
  std::string summary, debitQty, debitPrice, debit, creditQty, creditPrice, credit, side, qty,
      price, balance;
};

class QtyBooks : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    db.execute("Insert Into WBT(WNO,NA,HO) Values('01','美元','')");
    Accounts({Account("1403", "原材料"), Account("1403-1", "钢材", 0, 0, "1", "吨"),
              Account("1002", "外币存款", 0, 0, "2", "01")});
  }
  CZwSanLView* OpenAccount(const std::string& account) {
    return OpenBook([account](CZwSanLDoc& d) {
      d.m_strStartMonth = "01";
      d.m_strEndMonth = "02";
      d.m_arrAccounts = {account};
      d.m_strAccount = account;
      d.m_bOwnBook = 0;
      return true;
    });
  }
  static Shown RowOf(CZwSanLDoc* doc, std::size_t row) {
    auto cell = [&](int code) {
      const int c = doc->FindShownColumn(code);
      return c < 0 ? std::string("<hidden>")
                   : doc->m_arRows.at(row).at(static_cast<std::size_t>(c));
    };
    return {cell(kZwColSummary),      cell(kZwColDebitQty),  cell(kZwColDebitPrice),
            cell(kZwColDebit),        cell(kZwColCreditQty), cell(kZwColCreditPrice),
            cell(kZwColCredit),       cell(kZwColDirection), cell(kZwColBalanceQty),
            cell(kZwColBalancePrice), cell(kZwColBalance)};
  }
  static void ExpectRows(CZwSanLDoc* doc, const std::vector<Shown>& expected) {
    ASSERT_EQ(doc->m_arRows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Shown s = RowOf(doc, i), e = expected[i];
      const std::vector<std::string> got{s.summary,   s.debitQty,    s.debitPrice, s.debit,
                                         s.creditQty, s.creditPrice, s.credit,     s.side,
                                         s.qty,       s.price,       s.balance};
      const std::vector<std::string> want{e.summary,   e.debitQty,    e.debitPrice, e.debit,
                                          e.creditQty, e.creditPrice, e.credit,     e.side,
                                          e.qty,       e.price,       e.balance};
      EXPECT_EQ(got, want) << "row " << i << " " << e.summary;
    }
  }
};

// A stock account whose quantity and amount cross zero at different
// records: a return booked as a negative credit, a freight charge without
// quantity, a stock gain without amount. The balance side is the amount's;
// a quantity that runs the other way keeps its sign (0.75 tons in stock on
// a credit balance read 贷 -0.75, as in the balance table), and no unit
// price is shown where quantity and amount disagree in sign.
TEST_F(QtyBooks, QuantityBalanceKeepsItsSignAgainstTheAmountsSide) {
  Add({{"20260101", "", "1403-1", 1, 1050, 10.5, "上年结转"},
       {"20260105", "0", "1403-1", 1, 236.25, 2.25, "购入", "0001"},
       {"20260110", "0", "1403-1", -1, 2000, 20, "领用", "0002"},
       {"20260112", "0", "1403-1", 1, 50, 0, "运费", "0003"},
       {"20260203", "0", "1403-1", -1, -300, -3, "退回", "0004"},
       {"20260210", "0", "1403-1", 1, 0, 5, "盘盈", "0005"},
       {"20260215", "0", "1403-1", 1, 363.75, 0, "调账", "0006"},
       {"20260220", "0", "1403-1", -1, 0, 3.75, "盘亏", "0007"},
       {"20260222", "0", "1403-1", 1, 100, 0, "补价", "0008"}});
  CZwSanLView* view = OpenAccount("1403-1");
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  EXPECT_EQ(doc->m_entry.nForm, 1);
  EXPECT_EQ(doc->m_strUnitOrCurrency, "吨");
  ExpectRows(
      doc,
      {
          {"上年结转", "", "", "", "", "", "", "借", "10.5", "100", "1050"},
          {"购入", "2.25", "105", "236.25", "", "", "", "借", "12.75", "100.8824", "1286.25"},
          {"领用", "", "", "", "20", "100", "2000", "贷", "7.25", "98.4483", "713.75"},
          {"运费", "", "", "50", "", "", "", "贷", "7.25", "91.5517", "663.75"},
          {"  本 月 合 计", "2.25", "127.2222", "286.25", "20", "100", "2000", "贷", "7.25",
           "91.5517", "663.75"},
          {"退回", "", "", "", "-3", "100", "-300", "贷", "4.25", "85.5882", "363.75"},
          {"盘盈", "5", "", "", "", "", "", "贷", "-0.75", "", "363.75"},
          {"调账", "", "", "363.75", "", "", "", "平", "0.75", "", ""},
          {"盘亏", "", "", "", "3.75", "", "", "平", "-3", "", ""},
          {"补价", "", "", "100", "", "", "", "借", "-3", "", "100"},
          {"  本 月 合 计", "5", "92.75", "463.75", "0.75", "", "-300", "借", "-3", "", "100"},
          {"  本 年 累 计", "7.25", "103.4483", "750", "20.75", "81.9277", "1700", "", "", "", ""},
      });

  // The workbook holds the figures the window shows.
  const std::string xlsx = dir.file("钢材.xlsx");
  ASSERT_TRUE(view->ExportExcel(xlsx)) << view->GetExportError();
  bool found = false;
  for (int r = 1; r < 40 && !found; ++r) {
    const auto cells = qztest::sheetRow(xlsx, r);
    const bool gain =
        std::any_of(cells.begin(), cells.end(), [](const auto& c) { return c.second == "盘盈"; });
    if (!gain) continue;
    found = true;
    std::vector<std::string> values;
    for (const auto& c : cells) values.push_back(c.second);
    EXPECT_NE(std::find(values.begin(), values.end(), "-0.75"), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "363.75"), values.end());
  }
  EXPECT_TRUE(found);

  // And so does the printed book.
  const std::string pdf = dir.file("钢材.pdf");
  qzprog::AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  view->onCommand(platform::cmd::FilePrint);
  platform::setPrintDialogs(nullptr);
  std::string text = qzprog::PdfText(pdf);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  EXPECT_NE(text.find("盘盈"), std::string::npos) << text;
  EXPECT_NE(text.find("-0.75"), std::string::npos) << text;
}

// A record another program dated with separators ("2026-2-5") stands on
// the day it names, among its month's records: each month is closed once,
// in order, with its own records, and the running balances follow.
TEST_F(QtyBooks, RecordDatedWithSeparatorsStandsOnItsDay) {
  Add({{"20260101", "", "1403-1", 1, 1000, 10, "上年结转"},
       {"20260105", "0", "1403-1", 1, 200, 2, "购入一", "0001"},
       {"20260120", "0", "1403-1", -1, 100, 1, "领用一", "0002"},
       {"20260203", "0", "1403-1", -1, 100, 1, "领用二", "0003"},
       {"2026-2-5", "0", "1403-1", 1, 300, 3, "购入二", "0004"},
       {"20260220", "0", "1403-1", -1, 200, 2, "领用三", "0005"}});
  db.execute("Update PX Set TT='02' Where T='2026-2-5'");
  CZwSanLView* view = OpenAccount("1403-1");
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  std::vector<std::vector<std::string>> got;
  for (std::size_t i = 0; i < doc->m_arRows.size(); ++i) {
    const Shown r = RowOf(doc, i);
    got.push_back({r.summary, r.debitQty, r.creditQty, r.qty, r.balance});
  }
  const std::vector<std::vector<std::string>> want{
      {"上年结转", "", "", "10", "1000"},  {"购入一", "2", "", "12", "1200"},
      {"领用一", "", "1", "11", "1100"},   {"  本 月 合 计", "2", "1", "11", "1100"},
      {"领用二", "", "1", "10", "1000"},   {"购入二", "3", "", "13", "1300"},
      {"领用三", "", "2", "11", "1100"},   {"  本 月 合 计", "3", "3", "11", "1100"},
      {"  本 年 累 计", "5", "4", "", ""},
  };
  EXPECT_EQ(got, want);
}

}  // namespace qty_books_test
