// Scenario 4: the account books of records typed through the entry grids.
// The detail ledger of a bank sub-account, the general ledger of the bank,
// the balance-and-turnover table, a record search and the account table
// are opened from the module box, printed on the PDF printer and exported
// to .xlsx; the balances in the PDF text and in the workbook equal the
// sums this test makes of the opening balances and rows it typed.

#include <gtest/gtest.h>

#include <QRadioButton>

#include <filesystem>
#include <map>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_output.h"
#include "books/bal_query_dlg.h"
#include "books/rec_search_dlg.h"
#include "books/velky.h"
#include "books/zw_fasheng_view.h"
#include "books/zw_subt_prn.h"

namespace {

using namespace acceptance;

// One typed amount of an account: debit positive, credit negative.
struct Move {
  std::string account;
  double amount;
};

// The balance of an account (debit positive) after the opening balances
// and the moves: its own and its sub-accounts'.
double Balance(const std::vector<OpeningAccount>& accounts, const std::vector<Move>& moves,
               const std::string& code) {
  auto within = [&](const std::string& c) { return c == code || c.rfind(code + "-", 0) == 0; };
  double sum = 0;
  for (const OpeningAccount& a : accounts)
    if (within(a.code) && !a.amount.empty()) sum += (a.debit ? 1 : -1) * std::stod(a.amount);
  for (const Move& m : moves)
    if (within(m.account)) sum += m.amount;
  return sum;
}

// Prints and exports the active window; every amount must be in both.
void PrintAndExport(QzProgram& p, Session& s, PdfPrinting& printing, const std::string& name,
                    const std::vector<double>& amounts, const std::vector<std::string>& texts = {}) {
  SCOPED_TRACE(name);
  s.messages.shown.clear();
  const std::string pdf = s.home.home() + "/" + name + ".pdf";
  const std::string text = printing.Print(p, pdf);
  std::filesystem::copy_file(pdf, "/tmp/acceptance_" + name + ".pdf",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_FALSE(text.empty());
  std::string xlsx = s.home.home() + "/" + name + ".xlsx";
  ASSERT_TRUE(ExportAs(p, xlsx));
  std::filesystem::copy_file(xlsx, "/tmp/acceptance_" + name + ".xlsx",
                             std::filesystem::copy_options::overwrite_existing);
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  const std::multiset<double> numbers = XlsxNumbers(xlsx);
  for (double a : amounts) {
    EXPECT_NE(text.find(Money(a)), std::string::npos) << Money(a) << "\n" << text;
    EXPECT_GT(numbers.count(std::round(a * 100) / 100), 0u) << a;
  }
  const std::string strings = qztest::unzipMember(xlsx, "xl/sharedStrings.xml");
  for (const std::string& t : texts) {
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    EXPECT_NE(strings.find(t), std::string::npos) << t;
  }
}

TEST(Acceptance, BooksPrintedAndExported) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/第一单位";
  const std::vector<OpeningAccount> accounts = {
      {"1", "现金", true, "1000"},        {"2", "银行存款", true, ""},
      {"2-1", "工商银行", true, "5000"},  {"2-2", "建设银行", true, "2000"},
      {"3", "应付账款", false, "3000"}};
  const Cells jan5 = {{"提取现金", "1", "0001", "520", ""}, {"提取现金", "2-1", "0001", "", "520"}};
  const Cells jan20 = {{"支付货款", "3", "0002", "1230", ""}, {"支付货款", "2-2", "0002", "", "1230"}};
  const Cells feb = {{"10", "收到货款", "0003", "3000", ""}, {"25", "支付费用", "0004", "", "870"}};
  // The same rows as the test reads them.
  const std::vector<Move> moves = {{"1", 520},    {"2-1", -520}, {"3", 1230},
                                   {"2-2", -1230}, {"2-1", 3000}, {"2-1", -870}};

  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  ASSERT_TRUE(SetUpAccounts(p, accounts));
  s.messages.shown.clear();
  for (const auto& [day, rows] : std::vector<std::pair<std::string, Cells>>{{"5", jan5}, {"20", jan20}}) {
    CQzlvView2* view = OpenByDate(p, "1", day);
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols, rows);
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }
  {
    CQzlvView1* view = OpenByAccount(p, "2", "2-1");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kAccountCols, feb);
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  ASSERT_EQ(Records(folder + "/2026.lvd").size(), 6u);
  s.messages.shown.clear();

  PdfPrinting printing(p);

  // ---- the detail ledger of 2-1 ----
  auto* detail = OpenBook<CZwSanLView>(p, "2-1");
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->GetBooksDoc()->m_bDetail, 1);
  Shot(detail, "books_detail");
  {
    // F1 in the book opens the manual's section on account books.
    platform::RecordingHelpService help;
    platform::ScopedHelpService scopedHelp(&help);
    detail->setFocus();
    QTest::keyClick(detail, Qt::Key_F1);
    EXPECT_EQ(help.topics, (std::vector<std::string>{"anchor:form-122"}));
  }
  PrintAndExport(p, s, printing, "明细账", {5000, 3000, 870, Balance(accounts, moves, "2-1")},
                 {"收到货款", "支付费用"});
  // The preview shows the page's ruling lines, also those thinner than a
  // pixel of the preview.
  {
    const QImage preview = PreviewImage(p, printing);
    ASSERT_FALSE(preview.isNull());
    preview.save("/tmp/acceptance_books_detail_preview.png");
    // Across an empty ruled row: the borders and the rules between 月|日,
    // 日|凭证号码, 凭证号码|摘要, 摘要|借方, 借方|贷方, 贷方|借/贷 and
    // 借/贷|余额.
    int most = 0;
    for (int y = preview.height() / 2; y < preview.height() * 2 / 3; ++y)
      most = std::max(most, DarkRunsAlong(preview, y));
    EXPECT_EQ(most, 9);
  }
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- the general ledger of 2 ----
  auto* general = OpenBook<CZwSanLView>(p, "2");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetBooksDoc()->m_bDetail, 0);
  Shot(general, "books_general");
  PrintAndExport(p, s, printing, "总账", {Balance(accounts, {}, "2"), Balance(accounts, moves, "2")});
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- the balance-and-turnover table of January and February ----
  bool asked = false;
  WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
    asked = true;
    // With turnover the start date is asked too.
    ClickRadio(dlg, CBalQueryDlg::IDC_TURNOVER);
    Type(dlg, CBalQueryDlg::IDC_START_MONTH, "01");
    Type(dlg, CBalQueryDlg::IDC_START_DAY, "01");
    Type(dlg, CBalQueryDlg::IDC_END_MONTH, "02");
    Type(dlg, CBalQueryDlg::IDC_END_DAY, "28");
    dlg->grab().save("/tmp/acceptance_870.png");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 126);
  ASSERT_TRUE(asked);
  auto* table = ActiveView<CZwFaShengEView>(p);
  ASSERT_NE(table, nullptr);
  Shot(table, "books_balance_table");
  PrintAndExport(p, s, printing, "余额表",
                 {Balance(accounts, moves, "1"), Balance(accounts, moves, "2"), -Balance(accounts, moves, "3"),
                  Balance(accounts, {}, "2")});
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- the records of the bank, opening rows included ----
  asked = false;
  WhenShown<CRecSearchDlg>([&](CRecSearchDlg* dlg) {
    asked = true;
    Type(dlg, CRecSearchDlg::IDC_ACCOUNT, "2");
    dlg->grab().save("/tmp/acceptance_871.png");
    Click(dlg, CRecSearchDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 127);
  ASSERT_TRUE(asked);
  auto* search = ActiveView<CVelkyView>(p);
  ASSERT_NE(search, nullptr);
  Shot(search, "books_search");
  PrintAndExport(p, s, printing, "搜索", {3000, 870, 1230, Balance(accounts, moves, "2")}, {"支付货款", "收到货款"});
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- the account table ----
  OpenFromModuleBox(p, 130);
  auto* list = ActiveView<CZwSubtPrnView>(p);
  ASSERT_NE(list, nullptr);
  Shot(list, "books_accounts");
  PrintAndExport(p, s, printing, "账户表", {}, {"工商银行", "建设银行", "应付账款"});
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
}

}  // namespace
