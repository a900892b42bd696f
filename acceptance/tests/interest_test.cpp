// Scenario 5: interest. Two accounts with opening balances and a transfer
// typed by date; the interest calculation table of the first quarter
// (actual days, 0.3 per mille a day) shows the interest this test works
// out itself; with the account-code column shown through the document's
// properties, "记账" of the table's context menu posts it, and the posted
// record appears in the bank's ledger.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include <chrono>
#include <cmath>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "books/interest_dlg.h"
#include "books/qzlv_doc3.h"
#include "forms/qz_doc.h"
#include "forms/qz_property_pages.h"
#include "forms/qz_public_sheet.h"

namespace {

using namespace acceptance;

// Days from one date to another (YYYYMMDD), by the calendar.
int DaysBetween(const std::string& from, const std::string& to) {
  using namespace std::chrono;
  auto day = [](const std::string& d) {
    return sys_days(year_month_day(year(std::stoi(d.substr(0, 4))), month(static_cast<unsigned>(std::stoi(d.substr(4, 2)))),
                                   std::chrono::day(static_cast<unsigned>(std::stoi(d.substr(6, 2))))));
  };
  return static_cast<int>((day(to) - day(from)).count());
}

// One amount on the books of an account from a date on (debit positive).
struct Amount {
  std::string account, date;
  double value;
};

// The interest of an account up to the end date: every amount counts on
// each day from its date to the day before the end, at a daily rate in
// per mille, rounded to cents.
double Interest(const std::vector<Amount>& amounts, const std::string& account, const std::string& end,
                double perMille) {
  double product = 0;
  for (const Amount& a : amounts)
    if (a.account == account) product += a.value * DaysBetween(a.date, end);
  return std::round(product * perMille / 1000 * 100) / 100;
}

TEST(Acceptance, InterestComputedPostedAndInTheLedger) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/第一单位";
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "10000"}}));
  {
    CQzlvView2* view = OpenByDate(p, "2", "1");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols,
             {{"取款", "1", "0001", "1000", ""}, {"取款", "2", "0001", "", "1000"}});
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }
  const std::vector<Amount> amounts = {{"1", "20260101", 1000}, {"2", "20260101", 10000},
                                       {"1", "20260201", 1000}, {"2", "20260201", -1000}};
  const double cashInterest = Interest(amounts, "1", "20260331", 0.3);
  const double bankInterest = Interest(amounts, "2", "20260331", 0.3);
  s.messages.shown.clear();

  // ---- the table of the first quarter ----
  bool asked = false;
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    asked = true;
    Type(dlg, CInterestDlg::IDC_END_MONTH, "3");
    Type(dlg, CInterestDlg::IDC_END_DAY, "31");
    Type(dlg, CInterestDlg::IDC_RATE, "0.3");
    ClickRadio(dlg, CInterestDlg::IDC_ACTUAL_MONTHS);
    dlg->grab().save("/tmp/acceptance_866.png");
    Click(dlg, CInterestDlg::IDC_OK);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 128);
  ASSERT_TRUE(asked);
  auto* view = ActiveView<CQzlvView3>(p);
  ASSERT_NE(view, nullptr);
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  CQzlvDoc3* doc = view->GetDoc();
  const int interest = doc->FindShownColumn(CQzlvDoc3::kInterest);
  ASSERT_GE(interest, 0);
  ASSERT_GE(doc->m_arRows.size(), 2u);
  EXPECT_DOUBLE_EQ(std::stod(doc->m_arRows[0][static_cast<size_t>(interest)]), cashInterest);
  EXPECT_DOUBLE_EQ(std::stod(doc->m_arRows[1][static_cast<size_t>(interest)]), bankInterest);
  Shot(view, "interest_table");

  // The code column is hidden by default: no posting yet.
  EXPECT_FALSE(ContextCommand(view, 1, interest, CQzlvView3::kPost));

  // ---- the code column shown through the document's properties ----
  bool sheetShown = false;
  WhenShown<CQzPublicSheet>([&](CQzPublicSheet* sheet) {
    sheetShown = true;
    sheet->m_pTabs->setCurrentWidget(sheet->m_pPage2);
    CQzColumnList* columns = sheet->m_pPage2->m_pList;
    int row = -1;
    for (int r = 0; r < columns->GetItemCount() && row < 0; ++r)
      for (int c = 0; c < columns->GetColumnCount(); ++c)
        if (columns->GetItemText(r, c).find("账户代码") != std::string::npos) row = r;
    EXPECT_GE(row, 0);
    if (row >= 0) {
      EXPECT_FALSE(columns->IsItemChecked(row));
      EXPECT_TRUE(columns->SetItemImageState(row, 1));
    }
    sheet->grab().save("/tmp/acceptance_sheet_columns.png");
    // The column head leaves the new column uncovered: store all the same.
    s.messages.queueAnswer(platform::MsgAnswer::Yes);
    // Every path closes the sheet, so that a failure cannot hang the test.
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    EXPECT_NE(buttons, nullptr);
    if (buttons)
      for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
    if (sheet->isVisible()) sheet->reject();
  });
  s.messages.shown.clear();
  ASSERT_TRUE(TakeMenuCommand(p, kQzCmdDocProperties));
  ASSERT_TRUE(sheetShown);
  ASSERT_EQ(s.messages.shown.size(), 1u);
  EXPECT_EQ(s.messages.shown[0].text, "警告：栏头单元块未定义完备！ 存盘吗？");
  // The stored template takes effect when the table is opened again; the
  // dialog keeps the last answers.
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  asked = false;
  WhenShown<CInterestDlg>([&](CInterestDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_END_MONTH), "03");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestDlg::IDC_RATE), "0.3");
    Click(dlg, CInterestDlg::IDC_OK);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 128);
  ASSERT_TRUE(asked);
  view = ActiveView<CQzlvView3>(p);
  ASSERT_NE(view, nullptr);
  doc = view->GetDoc();
  ASSERT_GE(doc->FindShownColumn(CQzlvDoc3::kCode), 0);
  Shot(view, "interest_table_codes");

  // ---- 记账 through dialog 867 ----
  bool posting = false;
  WhenShown<CInterestPostDlg>([&](CInterestPostDlg* dlg) {
    posting = true;
    EXPECT_EQ(dlg->GetDlgItemText(CInterestPostDlg::IDC_MONTH), "3");
    EXPECT_EQ(dlg->GetDlgItemText(CInterestPostDlg::IDC_DAY), "31");
    Type(dlg, CInterestPostDlg::IDC_SUMMARY, "一季度利息");
    dlg->grab().save("/tmp/acceptance_867.png");
    Click(dlg, CInterestPostDlg::IDC_OK);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  s.messages.shown.clear();
  ASSERT_TRUE(ContextCommand(view, 1, doc->FindShownColumn(CQzlvDoc3::kInterest), CQzlvView3::kPost));
  ASSERT_TRUE(posting);
  ASSERT_FALSE(s.messages.shown.empty());
  EXPECT_EQ(s.messages.shown.back().text, "记账完毕！");
  EXPECT_FALSE(ContextCommand(view, 1, 0, CQzlvView3::kPost));  // once only
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- the bank's ledger holds the posted interest ----
  auto* book = OpenBook<CZwSanLView>(p, "2", "1", "3");
  ASSERT_NE(book, nullptr);
  CZwSanLDoc* books = book->GetBooksDoc();
  Shot(book, "interest_ledger");
  const int summary = books->FindShownColumn(kZwColSummary);
  const int debit = books->FindShownColumn(kZwColDebit);
  ASSERT_GE(summary, 0);
  bool found = false;
  for (const auto& row : books->m_arRows) {
    if (row[static_cast<size_t>(summary)] != "一季度利息") continue;
    found = true;
    EXPECT_DOUBLE_EQ(std::stod(row[static_cast<size_t>(debit)]), bankInterest);
  }
  EXPECT_TRUE(found);
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  const auto posted = Records(folder + "/2026.lvd");
  EXPECT_EQ(std::count_if(posted.begin(), posted.end(),
                          [](const std::string& r) { return r.find("一季度利息") != std::string::npos; }),
            2);
}

}  // namespace
