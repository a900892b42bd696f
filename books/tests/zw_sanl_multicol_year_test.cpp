// A multi-column book over a year whose business months start on the 26th:
// a parent of thirteen sub-accounts opened through the query dialog, every
// line's columns, balance and direction against sums of the year file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "books/tests/books_window_fixture.h"
#include "books/zw_sanl_view.h"
#include "foundation/dao_query.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/null_value.h"
#include "shell/tests/qz_program_fixture.h"

using books_test::Account;
using books_test::Rec;

namespace multicol_year_test {

class MultiColumnYear : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    xm_test::MonthsFromThe26th(db);
    Accounts(
        {Account("1001", "现金"), Account("6602", "管理费用"), Account("6602-01", "工资", 1, 6),
         Account("6602-02", "办公费"), Account("6602-03", "差旅费及交通补贴", 1, 8),
         Account("6602-03-01", "差旅"), Account("6602-03-02", "交通"), Account("6602-04", "水电费"),
         Account("6602-05", "修理费"), Account("6602-06", "折旧费"), Account("6602-07", "招待费"),
         Account("6602-08", "邮电费"), Account("6602-09", "保险费"), Account("6602-10", "租赁费"),
         Account("6602-11", "费用冲回", -1, 6), Account("6602-12", "其他收回", -1, 0),
         Account("6602-13", "未用科目")});
  }
  // A record as the program stores it: TT the business month, an opening
  // row (empty status) with row number 0.
  void R(const std::string& date, const std::string& tt, const std::string& code, int f, double my,
         const std::string& summary = "摘要", const std::string& cer = "0") {
    const int row = cer.empty() ? 0 : ++rn;
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.2f", my);
    db.execute("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" +
               SqlQuote(date) + "," + SqlQuote(cer) + "," + std::to_string(row) + "," +
               SqlQuote(cer.empty() ? "" : std::to_string(1000 + row)) + "," + SqlQuote(summary) +
               "," + SqlQuote(code) + "," + std::to_string(f) + "," + amount + ",0,'4'," +
               SqlQuote(tt) + ",'101','0','0')");
  }
  void Year() {
    R("20251226", "01", "6602-01", 1, 500, "上年结转", "");
    R("20251226", "01", "6602-11", -1, 300, "上年结转", "");
    R("20251226", "01", "6602-03-02", 1, 80, "上年结转", "");
    R("20251226", "01", "6602-02", 1, 100);
    R("20260110", "01", "6602-11", -1, 50);
    R("20260115", "01", "6602-11", 1, 20);
    R("20260120", "01", "6602-03-01", 1, 40);
    R("20260125", "01", "6602-02", -1, 30);
    R("20260126", "02", "6602-04", 1, 60);
    R("20260601", "06", "6602-05", 1, 10);
    R("20260602", "06", "6602-12", -1, 15);
    R("20260603", "06", "6602-12", 1, 5.5);
    R("20261201", "12", "6602-01", -1, 0.01);
    R("20261225", "12", "6602-10", 1, 99.99);
  }
  // Opens the book of `account` through the query dialog.
  CZwSanLView* OpenThroughDialog(const std::string& account, bool multi, int firstPage = 5,
                                 const std::string& first = "01", const std::string& last = "12") {
    CZwSanLDoc::SetQueryFunction({});
    bool shown = false;
    qzprog::WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
      shown = true;
      dlg->SetDlgItemText(CQzAccountDlg::IDC_FIRST_MONTH, first);
      dlg->SetDlgItemText(CQzAccountDlg::IDC_LAST_MONTH, last);
      dlg->m_list.ClearSelection();
      dlg->m_list.SelectItemByText(account);
      auto* box = dlg->Item<QCheckBox>(CQzAccountDlg::IDC_MULTI_COLUMN);
      EXPECT_EQ(box->isVisible(), multi);
      if (box->isChecked() != multi) QTest::mouseClick(box, Qt::LeftButton);
      auto* own = dlg->Item<QCheckBox>(CQzAccountDlg::IDC_OWN_BOOK);
      if (own->isChecked()) QTest::mouseClick(own, Qt::LeftButton);
      dlg->Item<QComboBox>(CQzAccountDlg::IDC_COLUMNS)->setCurrentIndex(firstPage - 3);
      QTest::mouseClick(dlg->Item<QPushButton>(CQzAccountDlg::IDC_OPEN), Qt::LeftButton);
    });
    CQzTemplateEntry entry;
    CQzDocTemplate* t = xm.FindEntry(&entry, 122, 0);
    if (!t) return nullptr;
    auto* doc = t->OpenEntry(entry, true, true, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown);
    return doc ? dynamic_cast<CZwSanLView*>(doc->firstView()) : nullptr;
  }
  // Each month total and year total of the book on `doc` (every column, the
  // balance and its direction) against sums of the year file; counts them.
  void ExpectTotalsOfTheYearFile(CZwSanLDoc* doc, const std::string& parent, int* monthRows,
                                 int* yearRows) {
    auto sum = [this](const std::string& code, const std::string& months) {
      return platform::db::orZero(DaoQueryDouble(
          &db, "Select Sum(F*MY) From PX Where (KNO=" + SqlQuote(code) + " Or KNO Like " +
                   SqlQuote(code + "-*") + ") And (" + months + ")"));
    };
    auto amount = [](double v) {
      return std::fabs(v) < 0.005 ? std::string() : StrRemoveSet(FormatNumber(v, 0, 0, 2, 0), ",");
    };
    const std::size_t hidden = static_cast<std::size_t>(doc->m_nColNum);
    const int direction = doc->FindShownColumn(kZwColDirection);
    const int balance = doc->FindShownColumn(kZwColBalance);
    for (const auto& row : doc->m_arRows) {
      const std::string caption = StrRemoveSet(row[hidden + 2], " ");
      const bool month = caption == "本月合计", year = caption == "本年累计";
      if (!month && !year) continue;
      ++*(month ? monthRows : yearRows);
      // Month-end dates of this calendar are the 25th of the month they end.
      const std::string mm = row[hidden].substr(4, 2);
      SCOPED_TRACE(caption + " " + mm);
      const std::string months =
          month ? "CER<>'' And TT=" + SqlQuote(mm) : "CER='' Or TT<=" + SqlQuote(mm);
      for (int j = 0; j < doc->m_nMultiColumnCount; ++j) {
        const double sign = j < doc->m_nDebitColumnCount ? 1 : -1;
        EXPECT_EQ(row[static_cast<std::size_t>(doc->m_nBalanceColumnPos + j)],
                  amount(sign * sum(doc->m_arrColumnCodes[static_cast<std::size_t>(j)], months)))
            << doc->m_arrColumnCodes[static_cast<std::size_t>(j)];
      }
      if (month) {
        const double b = sum(parent, "CER='' Or TT<=" + SqlQuote(mm));
        EXPECT_EQ(row[static_cast<std::size_t>(balance)], amount(std::fabs(b)));
        EXPECT_EQ(row[static_cast<std::size_t>(direction)], b > 0 ? "借" : b < 0 ? "贷" : "平");
      } else {
        EXPECT_EQ(row[static_cast<std::size_t>(balance)], "");
      }
    }
  }
  int rn = 0;
};

// Every month total and year total of the record-line and the monthly book,
// each column, and the balance with its direction agree with sums of the
// year file: opening rows on both sides, a grandchild adding to its
// child's column, a record on the first and the last day of business months
// that straddle calendar months, and a credit-side column showing a debit
// as a negative amount.
TEST_F(MultiColumnYear, MonthAndYearTotalsAgreeWithTheYearFile) {
  Year();
  CZwSanLView* view = OpenThroughDialog("6602", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  // Sub-accounts without records are hidden; the credit side comes last.
  ASSERT_EQ(doc->m_arrColumnCodes,
            (std::vector<std::string>{"6602-01", "6602-02", "6602-03", "6602-04", "6602-05",
                                      "6602-10", "6602-11", "6602-12"}));
  ASSERT_EQ(doc->m_nDebitColumnCount, 6);
  ASSERT_EQ(doc->m_nColumnPageCount, 1);
  for (int choice : {kZwCmdOutputDetail, kZwCmdOutputSummary}) {
    view->onCommand(choice);
    SCOPED_TRACE(choice == kZwCmdOutputDetail ? "records" : "months");
    int monthRows = 0, yearRows = 0;
    ExpectTotalsOfTheYearFile(doc, "6602", &monthRows, &yearRows);
    // Months 01, 02, 06 and 12; month 02 (one record) has no month total
    // among the records.
    EXPECT_EQ(yearRows, 4);
    EXPECT_EQ(monthRows, choice == kZwCmdOutputDetail ? 3 : 4);
  }
}

// A parent of credit-side sub-accounts: its balance reads 贷 while the
// credits stand, 平 once they are paid, and 借 after a debit beyond them; the
// credit-side columns show credits as positive and payments as negative.
TEST_F(MultiColumnYear, CreditBalanceTurnsLevelAndThenDebit) {
  Accounts({Account("2202", "应付账款"), Account("2202-01", "甲公司", -1, 6),
            Account("2202-02", "乙公司", -1, 6), Account("2202-03", "预付丙公司", 1, 6)});
  R("20251226", "01", "2202-01", -1, 300, "上年结转", "");
  R("20260110", "01", "2202-02", -1, 200);
  R("20260226", "03", "2202-01", 1, 300);
  R("20260325", "03", "2202-02", 1, 200);
  R("20260326", "04", "2202-03", 1, 50);
  CZwSanLView* view = OpenThroughDialog("2202", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  ASSERT_EQ(doc->m_arrColumnCodes, (std::vector<std::string>{"2202-03", "2202-01", "2202-02"}));
  ASSERT_EQ(doc->m_nDebitColumnCount, 1);
  const int direction = doc->FindShownColumn(kZwColDirection);
  for (int choice : {kZwCmdOutputDetail, kZwCmdOutputSummary}) {
    view->onCommand(choice);
    SCOPED_TRACE(choice == kZwCmdOutputDetail ? "records" : "months");
    int monthRows = 0, yearRows = 0;
    ExpectTotalsOfTheYearFile(doc, "2202", &monthRows, &yearRows);
    EXPECT_EQ(yearRows, 3);
    EXPECT_EQ(monthRows, choice == kZwCmdOutputDetail ? 1 : 3);
    std::string sides;
    for (const auto& row : doc->m_arRows) sides += row[static_cast<std::size_t>(direction)];
    EXPECT_EQ(sides, choice == kZwCmdOutputDetail ? "贷贷贷平平借" : "贷贷平借");
  }
}

// A record another program dated with separators ("2026-6-2") stands on
// the day it names, among the records of its month, as in the detail
// ledger: each month is closed once, in order, with its own records.
TEST_F(MultiColumnYear, RecordDatedWithSeparatorsStandsOnItsDay) {
  Year();
  R("2026-6-2", "06", "6602-01", 1, 8);
  R("2026-1-2", "01", "6602-04", -1, 4);
  CZwSanLView* view = OpenThroughDialog("6602", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  const std::size_t hidden = static_cast<std::size_t>(doc->m_nColNum);
  std::vector<std::string> days;
  for (const auto& row : doc->m_arRows)
    if (!row[hidden + 1].empty()) days.push_back(LedgerDateKey(row[hidden]));
  EXPECT_EQ(days,
            (std::vector<std::string>{"20251226", "20260102", "20260110", "20260115", "20260120",
                                      "20260125", "20260126", "20260601", "20260602", "20260602",
                                      "20260603", "20261201", "20261225"}));
  int monthRows = 0, yearRows = 0;
  ExpectTotalsOfTheYearFile(doc, "6602", &monthRows, &yearRows);
  EXPECT_EQ(yearRows, 4);
  EXPECT_EQ(monthRows, 3);
}

// A sub-account whose multi-column side or width another program left
// empty gets a column of the standard width: an empty side is the debit
// side, an empty width on either side the standard five characters.
TEST_F(MultiColumnYear, SubAccountWithoutSideOrWidthGetsAStandardColumn) {
  Year();
  db.execute("Update XM Set DLF=Null,DLW=Null Where KNO='6602-02'");
  db.execute("Update XM Set DLW=Null Where KNO='6602-11'");
  CZwSanLView* view = OpenThroughDialog("6602", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  EXPECT_EQ(doc->m_arrColumnCodes,
            (std::vector<std::string>{"6602-01", "6602-02", "6602-03", "6602-04", "6602-05",
                                      "6602-10", "6602-11", "6602-12"}));
  EXPECT_EQ(doc->m_nDebitColumnCount, 6);
  const std::vector<int> widths{12, 10, 16, 10, 10, 10, 10, 10};
  EXPECT_EQ(doc->m_arrColumnWidths, widths);
  // The window's columns after the balance column, each with its title.
  ASSERT_EQ(view->m_arColumnWidth.size(),
            static_cast<std::size_t>(doc->m_nBalanceColumnPos) + widths.size());
  EXPECT_EQ(std::vector<int>(view->m_arColumnWidth.begin() + doc->m_nBalanceColumnPos,
                             view->m_arColumnWidth.end()),
            widths);
  std::string heads;
  for (const CQzFormTopWord& w : doc->m_template.arTopWord) heads += w.sWords + "|";
  EXPECT_NE(heads.find("|办公费|"), std::string::npos) << heads;
  EXPECT_NE(heads.find("|费用冲回|"), std::string::npos) << heads;
  if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR"))
    view->window()->grab().save(
        QString::fromStdString(std::string(shots) + "/multicol_empty_width.png"));
}

// A sub-account whose name holds a "/" ("水/电费") has an amount column like
// the others, right-aligned, with its name as it is in the head.
TEST_F(MultiColumnYear, SubAccountNamedWithASlashGetsAnAmountColumn) {
  Year();
  db.execute("Update XM Set NA='水/电费' Where KNO='6602-04'");
  db.execute("Update XM Set NA='冲回/收回' Where KNO='6602-11'");
  CZwSanLView* view = OpenThroughDialog("6602", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  ASSERT_EQ(doc->m_nMultiColumnCount, 8);
  for (int j = 0; j < doc->m_nMultiColumnCount; ++j) {
    const int col = doc->m_nBalanceColumnPos + j;
    SCOPED_TRACE(doc->m_arrColumnTitles[static_cast<std::size_t>(j)]);
    EXPECT_EQ(view->GetColumnType(col), "NUMBER");
    EXPECT_EQ(view->GetColumnAlign(col), "RIGHT");
  }
  std::string heads;
  for (const CQzFormTopWord& w : doc->m_template.arTopWord) heads += w.sWords + "|";
  EXPECT_NE(heads.find("|水/电费|"), std::string::npos) << heads;
  EXPECT_NE(heads.find("|冲回/收回|"), std::string::npos) << heads;
  if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR"))
    view->window()->grab().save(
        QString::fromStdString(std::string(shots) + "/multicol_slash_name.png"));
}

// "自动选择输出方式" after "输出汇总记录" shows a multi-column book as it
// opens, with its record lines, and a refresh keeps it so.
TEST_F(MultiColumnYear, AutomaticOutputShowsTheRecordLinesAsTheBookOpens) {
  Year();
  CZwSanLView* view = OpenThroughDialog("6602", true, 20);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->GetKind(), 9);
  const auto opened = doc->m_arRows;
  ASSERT_EQ(opened.size(), 19u);
  view->onCommand(kZwCmdOutputSummary);
  EXPECT_EQ(doc->m_arRows.size(), 9u);
  view->onCommand(kZwCmdOutputAuto);
  EXPECT_EQ(doc->m_bDetail, 1);
  EXPECT_EQ(doc->m_arRows, opened);
  view->onCommand(kZwCmdRefresh);
  EXPECT_EQ(doc->m_arRows, opened);
  EXPECT_EQ(doc->Parameters()[3], "0");
  EXPECT_EQ(doc->Parameters()[4], "1");
}

}  // namespace multicol_year_test
