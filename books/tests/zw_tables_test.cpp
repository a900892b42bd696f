// The account table and the balance-and-turnover table without windows:
// rows, form variants, level moves, the period carried into another year
// and the checks of the query dialog 870.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>

#include "books/bal_query_dlg.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_doc.h"
#include "books/zw_subt_prn.h"
#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"
#include "ui/qz_edit.h"

using books_test::Account;
using books_test::Rec;

namespace {

// Each test drives a document or dialog straight against the fixture's database, with the
// application object, message service and clock replaced by fakes. A document is prepared by
// MakeTitle, then LoadTemplate, then LoadRows, and the tests read m_arRows and the members
// afterwards.
class ZwTables : public books_test::BooksTest {
 protected:
  // The base SetUp runs first. The clock stands at 15 March 2026 inside business year 2026, so
  // defaults taken from the current date come out the same on every run.
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    platform::setMessageService(&messages);
    platform::setClock(&clock);
    clock.time = {2026, 3, 15, 9, 0, 0, 0};
  }
  // The fakes are members of the fixture and die with it, so the global service pointers are
  // cleared before they can dangle.
  void TearDown() override {
    platform::setMessageService(nullptr);
    platform::setClock(nullptr);
  }
  // Returns an empty string when no message was shown, so a missing message fails the comparison
  // instead of calling back() on an empty vector.
  std::string LastMessage() const {
    return messages.shown.empty() ? std::string() : messages.shown.back().text;
  }
  // A balance-and-turnover document on the fixture file, its template loaded.
  void Open(CZwFaShengEDoc& doc, int turnover, int form) {
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 126;
    doc.MakeTitle();
    // Turnover and form are set after MakeTitle, which fills the query members from the stored
    // parameter list and would overwrite the turnover. They come before LoadTemplate so that the
    // template belongs to the requested form.
    doc.m_nTurnover = turnover;
    doc.m_entry.nForm = form;
    doc.LoadTemplate();
  }
  std::vector<std::string> Captions(const CQzDoc& doc) {
    std::vector<std::string> out;
    for (const CQzFormTopWord& w : doc.m_template.arTopWord) out.push_back(w.sWords);
    return out;
  }
  // Finds a cell by column code rather than position, since hidden columns shift the positions.
  // The marker "<hidden>" keeps a hidden column apart from a shown but empty cell. The row is not
  // range-checked, so tests assert the row count first.
  std::string Cell(const CQzDoc& doc, std::size_t row, int code) {
    const int col = doc.FindShownColumn(code);
    return col < 0 ? "<hidden>" : doc.m_arRows[row][static_cast<std::size_t>(col)];
  }

  FakeQzApp app;
  // Declared after app, so it is destroyed before the object it points to.
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
  platform::FixedClock clock;
};

TEST_F(ZwTables, FillRowsSidesOpeningAndPrices) {
  CZwFaShengEDoc doc;
  Open(doc, 1, 5);  // turnover with quantities: 16 columns
  ASSERT_EQ(doc.m_template.arFormula.size(), 16u);
  ASSERT_EQ(doc.m_nColNum, 15);  // the name column starts hidden
  CLedgerSums sums;
  // Adds one account to the sums. The order of v must match the array indices of CLedgerSums, and
  // all arrays must stay equally long, since FillRows reads them in parallel with the codes and
  // names.
  auto add = [&](double debit, double debitQty, double credit, double creditQty, double close,
                 double closeQty) {
    const double v[] = {debit, debitQty, credit, creditQty, close, closeQty};
    for (int k = 0; k < CLedgerSums::kCount; ++k) sums.m_arr[k].push_back(v[k]);
  };
  add(0, 0, 0, 0, -150, 0);
  add(0, 0, 0, 0, 0, -3);
  add(30, 0, 10, 0, 100, 0);
  // The opening is worked back from the closing: 0 - 100 + 10 = -90 for the amount and 0 - 8 + 3 =
  // -5 for the quantity. Prices divide amount by quantity: 100 / 8 = 12.5, 10 / 3 = 3.3333 and -90
  // / -5 = 18.
  add(100, 8, 10, 3, 0, 0);
  doc.FillRows({"1", "2", "3", "4"}, {"甲", "乙", "丙", "丁"}, sums);
  ASSERT_EQ(doc.m_arRows.size(), 4u);
  // Behind the shown columns each row carries extra cells, addressed as n plus an offset. They
  // hold the signed figures, while the visible cell shows the absolute value beside its side.
  const int n = doc.m_nColNum;
  using D = CZwFaShengEDoc;
  EXPECT_EQ(Cell(doc, 0, D::kCloseSide), "贷");
  EXPECT_EQ(Cell(doc, 0, D::kCloseAmount), "150");
  EXPECT_EQ(doc.m_arRows[0][static_cast<std::size_t>(n + D::kExtraCloseAmount)], "-150.00");
  // The amount is zero here, so the side comes from the sign of the quantity, -3. The amount cell
  // stays blank rather than showing 0.
  EXPECT_EQ(Cell(doc, 1, D::kCloseSide), "贷");
  EXPECT_EQ(Cell(doc, 1, D::kCloseQty), "3.00");
  EXPECT_EQ(Cell(doc, 1, D::kCloseAmount), "");
  EXPECT_EQ(doc.m_arRows[1][static_cast<std::size_t>(n + D::kExtraCloseQty)], "-3.0000");
  // Opening = closing - debit + credit: 100 - 30 + 10 = 80, positive and so on the debit side.
  EXPECT_EQ(Cell(doc, 2, D::kOpenAmount), "80");
  EXPECT_EQ(Cell(doc, 2, D::kOpenSide), "借");
  EXPECT_EQ(Cell(doc, 3, D::kDebitPrice), "12.5");
  EXPECT_EQ(Cell(doc, 3, D::kCreditPrice), "3.3333");
  EXPECT_EQ(Cell(doc, 3, D::kOpenPrice), "18");  // (10-100)/(3-8)
  EXPECT_EQ(Cell(doc, 2, D::kDebitPrice), "");    // no quantity
  // The name column is hidden in the turnover table: the name is extra cell 0.
  EXPECT_EQ(doc.FindShownColumn(D::kName), -1);
  EXPECT_EQ(doc.m_arRows[0][static_cast<std::size_t>(n + D::kExtraName)], "甲");

  // Without a side column the amount keeps its sign.
  CZwFaShengEDoc noSide;
  Open(noSide, 0, 0);
  // Reducing the type to its last two digits drops the part that marks the column as shown. The
  // changed template only counts after it is stored and loaded again, which the next lines do for
  // form 0.
  for (CQzFormFormula& f : noSide.m_template.arFormula)
    if (f.nType % 100 == D::kCloseSide) f.nType = D::kCloseSide;
  noSide.m_entry.nForm = 0;
  CQzFormTemplate::DeleteStored(126, 0, &db);
  noSide.m_template.StoreWhole();
  noSide.LoadTemplate();
  ASSERT_EQ(noSide.FindShownColumn(D::kCloseSide), -1);
  CLedgerSums one;
  for (int k = 0; k < CLedgerSums::kCount; ++k) one.m_arr[k].push_back(k == CLedgerSums::kBalance ? -150 : 0);
  noSide.FillRows({"1"}, {"甲"}, one);
  EXPECT_EQ(Cell(noSide, 0, D::kCloseAmount), "-150");
  // No account kept: one blank row.
  noSide.FillRows({}, {}, CLedgerSums{});
  EXPECT_EQ(noSide.m_arRows.size(), 1u);
}

TEST_F(ZwTables, FormNumberFollowsTheAccountsFound) {
  Accounts({Account("1", "现金"), Account("2", "材料"), Account("2-1", "钢材", 0, 0, "1", "吨"),
            Account("2-2", "木材"), Account("3", "外汇"), Account("3-1", "美元户", 0, 0, "2", "0001"),
            Account("3-2", "港币户", 0, 0, "2", "0002"), Account("4", "混合"),
            Account("4-1", "数量", 0, 0, "1", "件"), Account("4-2", "外币", 0, 0, "2", "0001")});
  Add({{"20260105", "0", "1", 1, 500}, {"20260106", "0", "2-1", 1, 100, 8},
       {"20260107", "0", "3-1", 1, 720, 100}, {"20260108", "0", "4-1", 1, 10, 1}});
  // The form number is the turnover flag plus 4 for quantities, 8 for foreign currency or 12 for
  // both. Account 3 with turnover gives 1 + 8 = 9, and account 2 without it gives 0 + 4 = 4. Only
  // the accounts listed count: at the top none has the attribute itself, so the plain form 0
  // stays.
  struct Case {
    std::string account;
    int turnover, form, columns;
    std::vector<std::string> captions;  // expected among the head blocks
  } cases[] = {
      {"", 0, 0, 4, {"期末余额"}},
      {"2", 0, 4, 6, {"数量", "单价"}},
      {"3", 1, 9, 16, {"外币", "汇率", "借方发生额"}},
      {"4", 1, 13, 16, {"数量或外币", "单价或汇率"}},
      {"1-9", 1, 1, 8, {}},  // nothing kept
  };
  for (const Case& c : cases) {
    // A fresh document for each case, so that a form chosen by one account cannot carry over to
    // the next.
    CZwFaShengEDoc doc;
    Open(doc, c.turnover, 0);
    doc.m_strAccount = c.account;
    doc.m_strStartDate = "20260101";
    doc.m_strEndDate = "20261231";
    doc.m_nTurnover = c.turnover;
    // LoadRows picks the form from the accounts it finds and changes the template with it, which
    // is why the column count is checked after it and not after Open.
    doc.LoadRows();
    EXPECT_EQ(doc.m_entry.nForm, c.form) << c.account;
    EXPECT_EQ(static_cast<int>(doc.m_template.arFormula.size()), c.columns) << c.account;
    const auto caps = Captions(doc);
    for (const std::string& cap : c.captions)
      EXPECT_NE(std::find(caps.begin(), caps.end(), cap), caps.end()) << c.account << " " << cap;
  }
  // A later load without quantity accounts switches 5 back to 1.
  CZwFaShengEDoc doc;
  Open(doc, 1, 0);
  doc.m_strAccount = "2";
  doc.m_strStartDate = "20260101";
  doc.m_strEndDate = "20261231";
  doc.LoadRows();
  EXPECT_EQ(doc.m_entry.nForm, 5);
  EXPECT_EQ(doc.m_strAccountName, "材料");
  // The same document is used on purpose: the form must go from 5 to 13 and then down to 1, so
  // each load has to start from the plain form and not add to the last one.
  doc.m_strAccount = "4";
  doc.LoadRows();
  EXPECT_EQ(doc.m_entry.nForm, 13);
  // With FZ at 0 neither sub-account of 4 keeps quantities or currency any more, so the mixed form
  // has to give way to the plain one of 8 columns.
  db.execute("Update XM Set FZ='0' Where KNO Like '4-*'");
  doc.LoadRows();
  EXPECT_EQ(doc.m_entry.nForm, 1);
  EXPECT_EQ(static_cast<int>(doc.m_template.arFormula.size()), 8);
}

TEST_F(ZwTables, LevelsAndAccountMoves) {
  Accounts({Account("101", "现金"), Account("101-1", "人民币"), Account("101-1-1", "库存"),
            Account("102", "银行")});
  CZwFaShengEDoc doc;
  Open(doc, 0, 0);
  doc.m_strStartDate = doc.m_strEndDate = "20261231";
  // Level "0" lists all levels and "1" only the top one, hence four rows and then two. Names are
  // indented by two spaces for each level below the first, so the third-level name gets four.
  doc.m_strLevel = "0";
  doc.LoadRows();
  ASSERT_EQ(doc.m_arRows.size(), 4u);
  EXPECT_EQ(Cell(doc, 1, CZwFaShengEDoc::kCode), "101-1");
  EXPECT_EQ(Cell(doc, 2, CZwFaShengEDoc::kName), "    库存");
  doc.m_strLevel = "1";
  doc.LoadRows();
  EXPECT_EQ(doc.m_arRows.size(), 2u);

  std::string code;
  // At the top there is no parent to go to, so the call fails.
  EXPECT_FALSE(doc.GetParentAccount(&code, true));
  // An account without sub-accounts cannot be entered, and a refused move leaves m_strAccount as
  // it was.
  EXPECT_FALSE(doc.EnterAccount("102", true));
  EXPECT_EQ(doc.m_strAccount, "");
  // The second argument tells whether to move: false only answers whether the move is possible,
  // true carries it out.
  EXPECT_TRUE(doc.EnterAccount("101-1", false));
  EXPECT_EQ(doc.m_strAccount, "");
  EXPECT_TRUE(doc.EnterAccount("101-1", true));
  EXPECT_EQ(doc.m_strAccount, "101-1");
  EXPECT_TRUE(doc.GetParentAccount(&code, true));
  // The code handed back is the account just left, not the parent; the parent becomes
  // m_strAccount.
  EXPECT_EQ(code, "101-1");
  EXPECT_EQ(doc.m_strAccount, "101");
  EXPECT_TRUE(doc.GetParentAccount(&code, false));
  EXPECT_EQ(doc.m_strAccount, "101");
  EXPECT_TRUE(doc.GetParentAccount(&code, true));
  EXPECT_EQ(doc.m_strAccount, "");
}

// A date moves by whole years until it lies in the new business year; putting in the new year
// number is not enough. 20251226 becomes 20261226, since 20271226 would fall after the last day,
// 20271225. 29 February becomes the 28th in a common year, and without a calendar the year number
// alone decides.
TEST_F(ZwTables, StoredPeriodMovesByWholeBusinessYears) {
  struct Case {
    const char *stored, *first, *last;
    int year;
    const char* expected;
  } cases[] = {
      {"20050301", "20060101", "20061231", 2006, "20060301"},
      // A business year of 2026 from 26 December 2025, reopened in 2027's.
      {"20251226", "20261226", "20271225", 2027, "20261226"},
      {"20261225", "20261226", "20271225", 2027, "20271225"},
      {"20260315", "20261226", "20271225", 2027, "20270315"},
      {"20240229", "20250101", "20251231", 2025, "20250228"},
      {"20260315", "", "", 2027, "20270315"},  // no calendar
  };
  for (const Case& c : cases)
    EXPECT_EQ(QzMoveDateIntoYear(c.stored, c.first, c.last, c.year), c.expected) << c.stored;

  // Through the document: the calendar of the open file decides.
  db.execute("Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1");
  db.execute("Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13");
  CZwFaShengEDoc doc;
  doc.m_pDatabase = &db;
  doc.m_nFlag = 126;
  app.year = 2026;
  // The list must be filled before MakeTitle, which reads it into the members. Its first two
  // entries are the period.
  doc.Parameters() = {"20241226", "20251225", "", "1", "0", "1", "0", "0", "1"};
  doc.MakeTitle();
  EXPECT_EQ(doc.m_strStartDate, "20251226");
  EXPECT_EQ(doc.m_strEndDate, "20261225");
  EXPECT_EQ(doc.m_nTurnover, 1);
  // A list of another length is reset to the defaults: this month.
  doc.Parameters() = {"x"};
  doc.MakeTitle();
  EXPECT_EQ(doc.m_strLevel, "1");
  EXPECT_EQ(doc.m_nOwnBook, 1);
  // The defaults are also written back, so the list has its full nine entries again.
  EXPECT_EQ(doc.Parameters().size(), 9u);
}

TEST_F(ZwTables, QueryDialogChecks) {
  Accounts({Account("101", "现金"), Account("101-1", "人民币"), Account("102", "银行")});
  CBalQueryDlg dlg(false, &db, "20260301", "20260331", "", "1", 0, 1, 0, 1, false);
  // isVisible() is false for children of a window that is not shown, so the dialog must be on
  // screen before its controls are checked.
  dlg.show();
  QApplication::processEvents();
  EXPECT_FALSE(dlg.GetDlgItem(CBalQueryDlg::IDC_UNREVIEWED)->isVisible());
  EXPECT_TRUE(dlg.GetDlgItem(CBalQueryDlg::IDC_COUNTER)->isVisible());
  EXPECT_TRUE(dlg.Item<QRadioButton>(CBalQueryDlg::IDC_TURNOVER)->isChecked());
  dlg.grab().save("/tmp/qz_dlg870.png");
  // Every case breaks one rule and expects a text different from the one before, so a message left
  // from the previous round cannot pass for the new one.
  struct Case {
    const char *sy, *sm, *sd, *ey, *em, *ed, *account, *message;
  } cases[] = {
      {"2026", "2", "30", "2026", "3", "31", "", "起始日不合理，请重输！"},
      {"2026", "13", "1", "2026", "3", "31", "", "起始月份不合理，请重输！"},
      {"2026", "3", "1", "2026", "3", "32", "", "终止日不合理，请重输！"},
      {"2026", "3", "1", "2027", "1", "5", "", "输入时间已不在当前会计年度内，请重输！"},
      {"2026", "4", "1", "2026", "3", "31", "", "起始时间大于终止时间，请重输！"},
      {"2026", "3", "1", "2026", "3", "31", "102", "科目“102”不存在或没有子科目，请重输！"},
      {"2026", "3", "1", "2026", "3", "31", "9", "科目“9”不存在或没有子科目，请重输！"},
  };
  for (const Case& c : cases) {
    const int ids[] = {CBalQueryDlg::IDC_START_YEAR, CBalQueryDlg::IDC_START_MONTH,
                       CBalQueryDlg::IDC_START_DAY,  CBalQueryDlg::IDC_END_YEAR,
                       CBalQueryDlg::IDC_END_MONTH,  CBalQueryDlg::IDC_END_DAY,
                       CBalQueryDlg::IDC_ACCOUNT};
    const char* texts[] = {c.sy, c.sm, c.sd, c.ey, c.em, c.ed, c.account};
    // All seven fields are written each time, so the bad value of one case does not reach the
    // next.
    for (int i = 0; i < 7; ++i) dlg.SetDlgItemText(ids[i], texts[i]);
    dlg.OnOK();
    EXPECT_EQ(LastMessage(), c.message) << c.message;
    // A refused entry leaves the dialog open for correction.
    EXPECT_TRUE(dlg.isVisible());
  }
  // The balance table: no start date, no drop-zero-turnover; start = end.
  dlg.Item<QCheckBox>(CBalQueryDlg::IDC_DROP_TURNOVER)->setChecked(true);
  // click() emits clicked() as a user's press does; setChecked() would not.
  dlg.Item<QRadioButton>(CBalQueryDlg::IDC_BALANCE_ONLY)->click();
  EXPECT_FALSE(dlg.GetDlgItem(CBalQueryDlg::IDC_START_YEAR)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CBalQueryDlg::IDC_DROP_TURNOVER)->isEnabled());
  EXPECT_FALSE(dlg.Item<QCheckBox>(CBalQueryDlg::IDC_DROP_TURNOVER)->isChecked());
  // 30 February would be refused for a turnover table. Here the start fields are ignored and the
  // start date is taken from the end date, still 31 March from the last case.
  dlg.SetDlgItemText(CBalQueryDlg::IDC_START_DAY, "30");
  dlg.SetDlgItemText(CBalQueryDlg::IDC_START_MONTH, "2");
  dlg.SetDlgItemText(CBalQueryDlg::IDC_ACCOUNT, "101");
  dlg.Item<QRadioButton>(CBalQueryDlg::IDC_ALL_LEVELS)->setChecked(true);
  dlg.Item<QCheckBox>(CBalQueryDlg::IDC_COUNTER)->setChecked(true);
  dlg.grab().save("/tmp/qz_dlg870_balance.png");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_TRUE(dlg.m_bBalanceOnly);
  EXPECT_EQ(dlg.m_strStartDate, "20260331");
  EXPECT_EQ(dlg.m_strEndDate, "20260331");
  EXPECT_EQ(dlg.m_strLevel, "0");
  // The tick set in IDC_COUNTER comes back in m_bUnreviewed; the IDC_UNREVIEWED box itself is
  // hidden in this dialog.
  EXPECT_TRUE(dlg.m_bUnreviewed);
  EXPECT_FALSE(dlg.m_bDropZeroTurnover);
}

TEST_F(ZwTables, QueryDialogRefusesAnEmptyAccountTable) {
  CBalQueryDlg dlg(false, &db, "20260301", "20260331", "", "1", 0, 1, 0, 0, false);
  // No account was added, so DoModal has to give up by itself with the message; nobody is there to
  // close a dialog that opened.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(LastMessage(), "本年度尚未建立会计科目");
}

TEST_F(ZwTables, AccountTableRows) {
  xm_test::Exec(db, {Account("101", "现金"), Account("101-1", "材料", 0, 0, "1", "吨"),
                     Account("101-2", "美元", 0, 0, "2", "0001"), Account("102", "费用", 0, 0),
                     Account("102-1", "工资", -1), Account("102-2", "福利", 1),
                     Account("102-2-1", "午餐", -1), Account("103", "往来"), Account("103-1", "甲", -1)});
  // DL = '1' makes 102 a multi-column account. The side is shown only directly beneath such an
  // account: 102-1 and 102-2 get theirs, while 102-2-1 and 103-1 stay blank although they carry -1
  // too.
  db.execute("Update XM Set DL='1' Where KNO='102'");
  db.execute("Update XM Set DL='' Where KNO='103'");
  CZwSubtPrnDoc doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 130;
  doc.MakeTitle();
  EXPECT_TRUE(doc.QueryParameters(0));
  doc.LoadTemplate();
  // Code, name and level shown; the three attribute columns under one block.
  ASSERT_EQ(doc.m_nColNum, 6);
  const auto caps = Captions(doc);
  EXPECT_NE(std::find(caps.begin(), caps.end(), "辅  助  核  算"), caps.end());
  doc.LoadRows();
  ASSERT_EQ(doc.m_arRows.size(), 9u);
  using D = CZwSubtPrnDoc;
  std::vector<std::string> got;
  for (std::size_t r = 0; r < doc.m_arRows.size(); ++r)
    got.push_back(Cell(doc, r, D::kCode) + "|" + Cell(doc, r, D::kName) + "|" + Cell(doc, r, D::kLevel) +
                  "|" + Cell(doc, r, D::kMulti) + "|" + Cell(doc, r, D::kSide) + "|" + Cell(doc, r, D::kAux));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "101|现金|1|||", "101-1|  材料|2|||数量核算", "101-2|  美元|2|||外币核算",
                     "102|费用|1|多栏||", "102-1|  工资|2||贷|", "102-2|  福利|2||借|",
                     "102-2-1|    午餐|3|||", "103|往来|1|||", "103-1|  甲|2|||"}));
  // Browsing a multi-column account shows its sub-accounts' sides.
  doc.SetBrowsedCode("102");
  doc.LoadRows();
  ASSERT_EQ(doc.m_arRows.size(), 3u);
  // The indent follows the account's own level, not its depth below the browsed account, so 102-1
  // keeps its two spaces.
  EXPECT_EQ(Cell(doc, 0, D::kName), "  工资");
  EXPECT_EQ(Cell(doc, 0, D::kSide), "贷");
  EXPECT_TRUE(doc.HasSubAccounts("102-2"));
  EXPECT_FALSE(doc.HasSubAccounts("102-1"));

  db.execute("Delete From XM");
  EXPECT_FALSE(doc.QueryParameters(0));
  EXPECT_EQ(LastMessage(), "本年度尚未建立账户目录");
}

// The account browsed last is remembered across year files and account
// sets. Opened where that account has no sub-accounts (another set's code,
// a leaf, a deleted account), the table opens at the nearest account above
// it that has them, or at the top, not as an empty list.
TEST_F(ZwTables, AccountTableOpensWhereTheRememberedAccountHasSubAccounts) {
  xm_test::Exec(db, {Account("101", "现金"), Account("102", "费用"), Account("102-1", "工资"),
                     Account("102-2", "福利"), Account("102-2-1", "午餐")});
  const struct {
    const char* remembered;
    const char* opened;
    std::size_t rows;
  } cases[] = {
      {"102-2", "102-2", 1},  // still has its sub-accounts: kept
      {"102-1", "102", 3},    // a leaf here: its parent
      {"102-9-4", "102", 3},  // not here, nor its parent: the nearest above
      {"9-1", "", 5},         // another set's code: the top
      {"", "", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered);
    CZwSubtPrnDoc doc;
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 130;
    doc.SetBrowsedCode(c.remembered);
    // Clearing the member leaves only the remembered code, so the assertion after MakeTitle proves
    // that it was read back from there.
    doc.m_strCode.clear();
    doc.MakeTitle();
    ASSERT_EQ(doc.m_strCode, c.remembered);
    // QueryParameters does the climbing: for 102-9-4 neither it nor 102-9 has sub-accounts, but
    // 102 does. It must run before LoadRows, which lists what lies below m_strCode.
    ASSERT_TRUE(doc.QueryParameters(0));
    EXPECT_EQ(doc.m_strCode, c.opened);
    doc.LoadTemplate();
    doc.LoadRows();
    EXPECT_EQ(doc.m_arRows.size(), c.rows);
  }
}

// Accounts of tens of billions whose balance is nothing to the cent: the
// sums leave last bits (90000000000.01 + 0.01 - 90000000000.02 is not 0 in
// binary), which must show no side, no figure and no negative zero.
TEST_F(ZwTables, BalancesOfBillionsThatNetToNothingShowNoSide) {
  Accounts({Account("1", "银行存款"), Account("2", "往来")});
  // Near 9e10 neighbouring doubles lie about 0.000015 apart, so the cents are rounded when stored
  // and the sum can miss zero by a tiny amount. Account 1 gets the large sum as its opening,
  // account 2 as turnover in the period, so both the closing and the worked-back opening are
  // tested.
  const double big = 90000000000.01, out = 90000000000.02;
  Add({{"20260101", "", "1", 1, big, 0, "上年结转"},
       {"20260105", "0", "1", 1, 0.01, 0, "利息", "0001"},
       {"20260120", "0", "1", -1, out, 0, "划出", "0002"},
       {"20260105", "0", "2", 1, big, 0, "借出", "0003"},
       {"20260106", "0", "2", 1, 0.01, 0, "利息", "0004"},
       {"20260120", "0", "2", -1, out, 0, "收回", "0005"}});
  CZwFaShengEDoc doc;
  Open(doc, 1, 0);
  doc.m_strAccount = "";
  doc.m_strStartDate = "20260101";
  doc.m_strEndDate = "20261231";
  doc.LoadRows();
  ASSERT_EQ(doc.m_arRows.size(), 2u);
  using D = CZwFaShengEDoc;
  const auto n = static_cast<std::size_t>(doc.m_nColNum);
  for (std::size_t r = 0; r < doc.m_arRows.size(); ++r) {
    std::string row;
    for (const std::string& c : doc.m_arRows[r]) row += c + "|";
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(doc, r, D::kCloseSide), "");
    EXPECT_EQ(Cell(doc, r, D::kCloseAmount), "");
    // The extra cell is formatted from the signed figure, where a tiny negative rest would
    // otherwise print as "-0.00".
    EXPECT_EQ(doc.m_arRows[r][n + D::kExtraCloseAmount], "0.00");
  }
  EXPECT_EQ(Cell(doc, 0, D::kOpenSide), "借");
  EXPECT_EQ(Cell(doc, 0, D::kOpenAmount), "90000000000.01");
  EXPECT_EQ(Cell(doc, 1, D::kOpenSide), "");
  EXPECT_EQ(Cell(doc, 1, D::kOpenAmount), "");
  EXPECT_EQ(doc.m_arRows[1][n + D::kExtraOpenAmount], "0.00");

  // Asked to leave out the accounts whose closing balance is level, the
  // table leaves them out and keeps the one with a balance.
  Accounts({Account("3", "库存现金")});
  Add({{"20260105", "0", "3", 1, 5, 0, "收款", "0006"}});
  // The filter has to treat the tiny rest as zero too; an exact comparison could keep accounts 1
  // and 2 in the table. Their turnover does not save them, as only the closing balance counts
  // here.
  doc.m_nDropClosing = 1;
  doc.LoadRows();
  ASSERT_EQ(doc.m_arRows.size(), 1u);
  EXPECT_EQ(Cell(doc, 0, D::kCode), "3");
}

}  // namespace
