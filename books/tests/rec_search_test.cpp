// The account-book record search: criteria checks, SQL and caption, the
// search with its total line, dialog 871 and the results document.
#include <gtest/gtest.h>

#include <tuple>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "books/bal_query_dlg.h"
#include "books/books_module.h"
#include "books/rec_search.h"
#include "books/rec_search_dlg.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_carry.h"
#include "platform/services/fakes.h"
#include "testsupport/active_window.h"
#include "testsupport/paste_keys.h"
#include "testsupport/wait_window_probe.h"

using books_test::Account;
using books_test::Rec;

namespace {

class RecSearchTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    Accounts({Account("1001", "Cash"), Account("1002", "银行存款"), Account("1002-01", "工行")});
    Add({{"20260305", "0", "1001", 1, 100, 0, "收 到 O'Brien 货款", "0001"},
         {"20260406", "0", "1001", -1, 250, 0, "支付运费", "0002"},
         {"20260407", "0", "1002-01", 1, 100.004, 0, "存入", "0003"},
         {"20260408", "0", "1002-01", -1, -100, 0, "冲回", "0004"},
         {"20260409", "0", "1001", 1, 999, 0, "未复核", "0005", "0"}});
  }
  CRecSearchCriteria Criteria() {
    CRecSearchCriteria c;
    c.m_strYearText = "2026";
    return c;
  }
  std::vector<CSearchRow> Search(CRecSearchCriteria c) {
    std::string message;
    std::vector<CSearchRow> lines;
    if (c.Check(&db, &message, false) != 0) ADD_FAILURE() << message;
    RunRecordSearch(c.SearchSql(), &lines, &db, c.AccountTable());
    return lines;
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
};

TEST_F(RecSearchTest, SqlAndCaptionOfTheCriteria) {
  CRecSearchCriteria c = Criteria();
  c.m_strAccount = "1001";
  c.m_strStartMonth = "3";
  c.m_strEndMonth = "5";
  c.m_nDirection = 1;
  c.m_bSortByAccount = true;
  EXPECT_EQ(c.Caption(&db), "账户：Cash  2026 年 3 月 至 5 月(借方)");
  const std::string side = "Iif(Trim(CER)='' And MY<0,-F,F)";
  const std::string amount = "Iif(Trim(CER)='' And MY<0,-MY,MY)";
  EXPECT_EQ(c.SearchSql(),
            "Select " + side + "," + amount +
                ",Rtrim(T),Rtrim(DZ),Rtrim(KNO),Rtrim(MRY),Val(TT),Rtrim(KNO) From PX Where "
                "Val(TT)>=3 And "
                "Val(TT)<=5 And MK='4' And " +
                side + "=1 And (KNO='1001' Or KNO Like '1001-*') Order By KNO,Val(TT),DZ,T,RN");
  // A negative range and a summary with a quote: numbers in brackets, the
  // text quoted with the quote doubled.
  c = Criteria();
  c.m_strAmountFrom = "-100";
  c.m_strAmountTo = "-50.5";
  c.m_strSummary = "O'Brien";
  EXPECT_EQ(c.FromWhere(),
            " From PX Where Val(TT)>=1 And Val(TT)<=12 And MK='4' And Instr(1,MRY,'O''Brien',0)>0 "
            "And " +
                amount + "-(-100.00)>=-0.000001 And " + amount + "-(-50.50)<=0.000001");
  EXPECT_EQ(c.Caption(&db), "  2026 年 1 月 至 12 月 金额在[-100.00 ～ -50.50]内 摘要包含“O'Brien”");
  c.m_strAmountTo.clear();
  EXPECT_EQ(c.FromWhere(),
            " From PX Where Val(TT)>=1 And Val(TT)<=12 And MK='4' And Instr(1,MRY,'O''Brien',0)>0 "
            "And abs(" +
                amount + "-(-100.00))<0.00001");
  c.m_strStartMonth = c.m_strEndMonth = "4";
  c.m_nDirection = 2;
  EXPECT_EQ(c.Caption(&db), "  2026 年 4 月 限制金额 = -100.00(贷方) 摘要包含“O'Brien”");
  c.m_bDoubleEntry = true;
  EXPECT_EQ(c.SearchSql().rfind("Select " + side + "," + amount +
                                    ",Rtrim(T),Rtrim(CER),Rtrim(KNO),Rtrim(MRY),Val(TT),'' From P0",
                                0),
            0u);
}

TEST_F(RecSearchTest, ChecksInOrder) {
  // Amounts too long for a number: refused, not searched as 0.00.
  const std::string kHuge = "1" + std::string(400, '0');
  const std::string kHugeNeg = "-" + std::string(309, '9') + ".5";
  const std::string kLong = "1" + std::string(300, '0');  // a number still: searched, no match
  struct Case {
    const char* account;
    const char* from;
    const char* to;
    const char* start;
    const char* end;
    int control;
    const char* message;
  } cases[] = {
      {"9", "", "", "1", "12", 1019, "给定的科代码不存在，请重输!"},
      {"1001' Or '1'='1", "", "", "1", "12", 1019, "给定的科代码不存在，请重输!"},
      {"", "1x", "", "1", "12", 1187, "非法的金额，请重输!"},
      {"", "1", "2-", "1", "12", 1105, "非法的金额，请重输!"},
      // Only the start of an amount: not taken as 0 (a range from 0 to 100).
      {"", "-", "100", "1", "12", 1187, "非法的金额，请重输!"},
      {"", "100", ".", "1", "12", 1105, "非法的金额，请重输!"},
      {"", "-.", "", "1", "12", 1187, "非法的金额，请重输!"},
      {"", "250.", "", "1", "12", 0, ""},
      {"", "200", "100", "1", "12", 1105, "后一个金额应不小于前一个金额"},
      // A limit of 0 typed is a limit of the range, not an empty box.
      {"", "100", "0", "1", "12", 1105, "后一个金额应不小于前一个金额"},
      {"", "0", "-50", "1", "12", 1105, "后一个金额应不小于前一个金额"},
      {"", "100", "", "1", "12", 0, ""},
      {"", "", "-100", "1", "12", 0, ""},
      {"", "100", "", "0", "12", 1112, "起始月份不合理，请重输!"},
      {"", "100", "", "5", "4", 1113, "终止月份不合理，请重输!"},
      {"", "100", "", "5", "13", 1113, "终止月份不合理，请重输!"},
      {"", "123", "", "1", "12", 1018, "没有满足条件的记录"},
      {"1002", "100", "", "1", "12", 1018, "没有满足条件的记录"},  // 100.004 is no match
      {"1002", "-100", "", "1", "12", 0, ""},
      {"", kHuge.c_str(), "", "1", "12", 1187, "非法的金额，请重输!"},
      {"", "1", kHuge.c_str(), "1", "12", 1105, "非法的金额，请重输!"},
      {"", kHugeNeg.c_str(), "", "1", "12", 1187, "非法的金额，请重输!"},
      {"", kLong.c_str(), "", "1", "12", 1018, "没有满足条件的记录"},
  };
  for (const Case& k : cases) {
    CRecSearchCriteria c = Criteria();
    c.m_strAccount = k.account;
    c.m_strAmountFrom = k.from;
    c.m_strAmountTo = k.to;
    c.m_strStartMonth = k.start;
    c.m_strEndMonth = k.end;
    std::string message;
    EXPECT_EQ(c.Check(&db, &message), k.control) << k.account << k.from << k.to;
    EXPECT_EQ(message, k.message) << k.account << k.from << k.to;
  }
}

TEST_F(RecSearchTest, OneRecordHasNoTotalTwoGetANetTotal) {
  CRecSearchCriteria c = Criteria();
  c.m_strSummary = "收到 O'Brien";  // typed with spaces: searched without them
  Add({{"20260310", "0", "1001", 1, 1, 0, "收到O'Brien尾款", "0006"}});
  std::vector<CSearchRow> lines = Search(c);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_strSummary, "收到O'Brien尾款");
  EXPECT_EQ(lines[0].m_strAccountName, "Cash");

  c = Criteria();
  c.m_strAccount = "1001";
  lines = Search(c);
  ASSERT_EQ(lines.size(), 4u);  // three records (the unreviewed one left out) and the total
  EXPECT_EQ(lines[3].m_strSummary, "  合      计");
  EXPECT_EQ(lines[3].m_nDirection, -1);
  EXPECT_DOUBLE_EQ(lines[3].m_dAmount, 149);

  // An amount near 100: 100.004 is outside 0.00001 of 100.00, -100 is not.
  c = Criteria();
  c.m_strAmountFrom = "100";
  lines = Search(c);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_strMonth, "03");
  // A negative range: the statement is not cut short by "--".
  c = Criteria();
  c.m_strAmountFrom = "-100";
  c.m_strAmountTo = "-99";
  lines = Search(c);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_strVoucher, "0004");
}

// Records of tens of billions that net to nothing to the cent: the total
// is a sum whose last bits (90000000000.01 + 0.01 - 90000000000.02 is not 0
// in binary) must not put it on a side with no figure.
TEST_F(RecSearchTest, ATotalOfBillionsThatNetsToNothingHasNoSide) {
  Accounts({Account("1009", "其他货币资金")});
  Add({{"20260105", "0", "1009", 1, 90000000000.01, 0, "存入", "0101"},
       {"20260106", "0", "1009", 1, 0.01, 0, "利息", "0102"},
       {"20260120", "0", "1009", -1, 90000000000.02, 0, "划出", "0103"}});
  CRecSearchCriteria c = Criteria();
  c.m_strAccount = "1009";
  const std::vector<CSearchRow> lines = Search(c);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].m_strSummary, "  合      计");
  EXPECT_EQ(lines[3].m_nDirection, 0);
  EXPECT_EQ(lines[3].m_dAmount, 0);
}

// A credit balance carried from the previous year is written as a debit
// row with a negative amount; the search shows, totals and finds it on the
// credit side with a positive amount, as the books show it. A red-ink
// reversal entered in the journal keeps its side and negative amount.
TEST_F(RecSearchTest, CarriedCreditOpeningIsOnTheCreditSide) {
  platform::db::Database previous;
  xm_test::MakeYearFile(previous, dir.file("2025.lvd"), 2025);
  xm_test::Exec(previous, {Account("1001", "Cash"), Account("2001", "短期借款")});
  previous.execute(books_test::Insert({"20251010", "0", "2001", -1, 5000, 0, "借入", "0009"}, 1));
  previous.execute(books_test::Insert({"20251011", "0", "1001", 1, 300, 0, "收款", "0010"}, 2));
  Accounts({Account("2001", "短期借款")});
  CarryForwardBalances(0, &previous, &db, nullptr);
  Add({{"20260410", "0", "2001", 1, -30, 0, "红字冲销", "0007"},
       {"20260411", "0", "2001", -1, 5000, 0, "再借入", "0008"}});

  struct Case {
    const char* account;
    int direction;
    const char* from;
    std::vector<std::pair<int, double>> found;  // side and amount of each line, total last
  } cases[] = {
      {"2001", 3, "", {{-1, 5000}, {1, -30}, {-1, 5000}, {-1, 10030}}},
      {"1001", 3, "", {{1, 300}, {1, 100}, {-1, 250}, {1, 150}}},
      {"2001", 2, "", {{-1, 5000}, {-1, 5000}, {-1, 10000}}},
      {"2001", 1, "", {{1, -30}}},
      {"", 3, "5000", {{-1, 5000}, {-1, 5000}, {-1, 10000}}},
      {"", 3, "-30", {{1, -30}}},
  };
  for (const Case& k : cases) {
    CRecSearchCriteria c = Criteria();
    c.m_strAccount = k.account;
    c.m_nDirection = k.direction;
    c.m_strAmountFrom = k.from;
    const std::vector<CSearchRow> lines = Search(c);
    std::vector<std::pair<int, double>> found;
    for (const CSearchRow& l : lines) found.emplace_back(l.m_nDirection, l.m_dAmount);
    EXPECT_EQ(found, k.found) << k.account << " " << k.direction << " " << k.from;
  }
  CRecSearchCriteria c = Criteria();
  c.m_strAccount = "2001";
  c.m_strAmountFrom = "-5000";
  std::string message;
  EXPECT_EQ(c.Check(&db, &message), CRecSearchCriteria::kSummary);
  EXPECT_EQ(message, "没有满足条件的记录");
}

// Records another program wrote with the date's parts separated, with no
// date or with no side: the date shows by its parts (two digits for month
// and day) or not at all, a record without a side is on neither side and
// not in the total, and the stored rows stay as they are.
TEST_F(RecSearchTest, DatesAndSidesWrittenByAnotherProgram) {
  xm_test::Exec(db, {"Delete From PX"});
  const auto peer = [](const std::string& t, const std::string& f, const std::string& voucher) {
    return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + t + ",'0',1,'" +
           voucher + "','','1001'," + f + ",10,0,'4','01','101','0','0')";
  };
  xm_test::Exec(
      db, {peer("'20260105'", "1", "1"), peer("'2026-1-5'", "1", "2"), peer("'2026/1/6'", "1", "3"),
           peer("'26-01-05'", "1", "4"), peer("'2026-0-5'", "1", "5"), peer("NULL", "1", "6"),
           peer("'20260107'", "NULL", "7")});
  const std::vector<std::string> stored = xm_test::Rows(db, "Select * From PX Order By DZ");
  const std::vector<CSearchRow> lines = Search(Criteria());
  std::vector<std::string> shown;
  for (const CSearchRow& l : lines)
    shown.push_back(l.m_strVoucher + "|" + l.m_strYear + "|" + l.m_strMonth + "|" + l.m_strDay +
                    "|" + std::to_string(l.m_nDirection));
  EXPECT_EQ(shown,
            (std::vector<std::string>{"1|2026|01|05|1", "2|2026|01|05|1", "3|2026|01|06|1",
                                      "4||||1", "5||||1", "6||||1", "7|2026|01|07|0", "||||1"}));
  EXPECT_DOUBLE_EQ(lines.back().m_dAmount, 60);
  EXPECT_EQ(xm_test::Rows(db, "Select * From PX Order By DZ"), stored);
}

// A month another program wrote with one digit lists in its month, not
// after December, in either order.
TEST_F(RecSearchTest, OneDigitMonthsListInMonthOrder) {
  xm_test::Exec(db, {"Delete From PX"});
  const auto rec = [](const std::string& code, const std::string& tt, const std::string& voucher) {
    const std::string month = tt.size() == 1 ? "0" + tt : tt;
    return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('2026" + month +
           "01','0',1,'" + voucher + "','','" + code + "',1,10,0,'4','" + tt + "','101','0','0')";
  };
  xm_test::Exec(db, {rec("1002-01", "12", "1"), rec("1001", "4", "2"), rec("1002-01", "05", "3"),
                     rec("1001", "10", "4"), rec("1002-01", "9", "5")});
  const auto order = [this](bool byAccount) {
    CRecSearchCriteria c = Criteria();
    c.m_bSortByAccount = byAccount;
    std::string shown;
    for (const CSearchRow& l : Search(c)) shown += l.m_strVoucher + l.m_strMonth + " ";
    return shown;
  };
  EXPECT_EQ(order(false), "204 305 509 410 112  ");
  EXPECT_EQ(order(true), "204 410 305 509 112  ");
}

// Records alike in month and voucher (vouchers left blank, the rows of one
// voucher) list by date and row number, in either sort, whatever order they
// were written in; an account's records with blank vouchers then come in
// the order of its detail ledger. A date another program wrote with
// separators ("2026-3-7") lists on the day it names.
TEST_F(RecSearchTest, RecordsOfOneMonthAndVoucherListInTheBooksOrder) {
  xm_test::Exec(db, {"Delete From PX"});
  const auto rec = [](const std::string& date, int rn, const std::string& code,
                      const std::string& voucher, const std::string& summary) {
    return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('" + date +
           "','0'," + std::to_string(rn) + ",'" + voucher + "','" + summary + "','" + code +
           "',1,10,0,'4','03','101','0','0')";
  };
  xm_test::Exec(db,
                {rec("20260320", 1, "1001", "", "c"), rec("20260305", 2, "1002-01", "", "b"),
                 rec("20260310", 1, "1001", "", "d"), rec("20260305", 3, "1001", "", "a3"),
                 rec("20260309", 1, "1002-01", "0007", "v2"), rec("20260305", 1, "1001", "", "a1"),
                 rec("20260302", 4, "1002-01", "0007", "v1"), rec("2026-3-7", 2, "1001", "", "s")});
  const auto order = [this](bool byAccount, const std::string& account) {
    CRecSearchCriteria c = Criteria();
    c.m_strAccount = account;
    c.m_strStartMonth = "3";
    c.m_strEndMonth = "3";
    c.m_strAmountFrom = "10";
    c.m_bSortByAccount = byAccount;
    std::string shown;
    for (const CSearchRow& l : Search(c))
      if (l.m_strSummary.size() <= 2) shown += l.m_strSummary + " ";  // not the total line
    return shown;
  };
  EXPECT_EQ(order(false, ""), "a1 b a3 s d c v1 v2 ");
  EXPECT_EQ(order(true, ""), "a1 a3 s d c b v1 v2 ");
  EXPECT_EQ(order(true, "1001"), "a1 a3 s d c ");
  std::vector<CLedgerLine> lines;
  CLedgerLine("PX").BuildDetailLedger(0, 0, "1001", "03", "03", &lines, &db);
  std::string book;
  for (const CLedgerLine& l : lines) {
    const std::string summary = l.m_strSummary.substr(0, l.m_strSummary.find('\t'));
    if (summary.size() <= 2) book += summary + " ";  // not the month's lines
  }
  EXPECT_EQ(book, "a1 a3 s d c ");
}

TEST_F(RecSearchTest, DialogReadsSettingsChecksAndGivesTheQuery) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  CRecSearchDlg::SetAccountPicker(nullptr);  // no account list installed
  CRecSearchDlg dlg({"", "1001", "", "", "2026", "3", "5", "1", "1"}, false, &db);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.Item<QRadioButton>(CRecSearchDlg::IDC_BY_ACCOUNT)->isChecked());
  EXPECT_TRUE(dlg.Item<QRadioButton>(CRecSearchDlg::IDC_DEBIT)->isChecked());
  EXPECT_FALSE(dlg.GetDlgItem(CRecSearchDlg::IDC_BROWSE)->isEnabled());
  dlg.show();
  dlg.grab().save("/tmp/qz_rec_search_871.png");
  // Clearing the account disables 打开 (nothing else given) and the sort.
  auto* account = dlg.Item<QLineEdit>(CRecSearchDlg::IDC_ACCOUNT);
  account->selectAll();
  QTest::keyClick(account, Qt::Key_Delete);
  EXPECT_FALSE(dlg.GetDlgItem(CRecSearchDlg::IDC_OPEN)->isEnabled());
  EXPECT_FALSE(dlg.m_criteria.m_bSortByAccount);
  QTest::keyClicks(account, "1001");
  EXPECT_TRUE(dlg.GetDlgItem(CRecSearchDlg::IDC_OPEN)->isEnabled());
  EXPECT_TRUE(dlg.m_criteria.m_bSortByAccount);
  // A code corrected in its middle: the caret stays where the user types.
  dlg.SetDlgItemText(CRecSearchDlg::IDC_ACCOUNT, "1002-1");
  account->setCursorPosition(4);
  QTest::keyClick(account, Qt::Key_Backspace);
  QTest::keyClicks(account, "3");
  EXPECT_EQ(account->text().toStdString(), "1003-1");
  EXPECT_EQ(account->cursorPosition(), 4);
  EXPECT_EQ(dlg.m_criteria.m_strAccount, "1003-1");
  account->selectAll();
  QTest::keyClicks(account, "1001");
  dlg.SetDlgItemText(CRecSearchDlg::IDC_END_MONTH, "2");
  dlg.UpdateData(true);
  EXPECT_FALSE(dlg.CheckData());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "终止月份不合理，请重输!");
  EXPECT_EQ(messages.shown[0].caption, "Ravonel软件");
  dlg.SetDlgItemText(CRecSearchDlg::IDC_END_MONTH, "5");
  dlg.UpdateData(true);
  EXPECT_TRUE(dlg.CheckData());
  EXPECT_EQ(dlg.Settings(), (std::vector<std::string>{"", "1001", "", "", "2026", "3", "5", "1", "1"}));
}

// A month pasted too long for its two digits is refused whole: cut short,
// "2026-03" would search from month "20" and "123" up to month 12.
TEST_F(RecSearchTest, TooLongMonthPasteIsRefusedWhole) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  CRecSearchDlg::SetAccountPicker(nullptr);
  CRecSearchDlg dlg({"", "1001", "", "", "2026", "3", "5", "1", "1"}, false, &db);
  dlg.OnInitDialog();
  dlg.show();
  for (const auto& [id, pasted, kept] : std::vector<std::tuple<int, QString, std::string>>{
           {CRecSearchDlg::IDC_START_MONTH, "2026-03", "3"},
           {CRecSearchDlg::IDC_END_MONTH, "123", "5"}}) {
    messages.shown.clear();
    auto* edit = dlg.Item<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    testsupport::PasteKeys(edit, pasted);
    EXPECT_EQ(dlg.GetDlgItemText(id), kept) << pasted.toStdString();
    ASSERT_EQ(messages.shown.size(), 1u) << pasted.toStdString();
    EXPECT_EQ(messages.shown[0].text.rfind("文字太长，未能放入：最多2个字节", 0), 0u)
        << messages.shown[0].text;
  }
}

// A limit typed only as far as its sign or point and confirmed with Enter:
// the dialog says so, stays open with the caret in that box, and keeps the
// text for the user to finish.
TEST_F(RecSearchTest, DialogRefusesALimitLeftAtItsSign) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  CRecSearchDlg::SetAccountPicker(nullptr);
  CRecSearchDlg dlg({"", "", "", "", "2026", "1", "12", "0", "3"}, false, &db);
  dlg.OnInitDialog();
  dlg.show();
  testsupport::MakeActiveWindow(&dlg);
  auto* from = dlg.Item<QLineEdit>(CRecSearchDlg::IDC_AMOUNT_FROM);
  auto* to = dlg.Item<QLineEdit>(CRecSearchDlg::IDC_AMOUNT_TO);
  from->setFocus();
  QTest::keyClicks(from, "-");
  QTest::keyClick(from, Qt::Key_Tab);
  QTest::keyClicks(to, "250");
  QTest::keyClick(to, Qt::Key_Return);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "非法的金额，请重输!");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), from);
  EXPECT_EQ(from->text().toStdString(), "-");
  // Finished, the amount is searched as typed.
  from->selectAll();
  QTest::keyClicks(from, "-250");
  QTest::keyClick(from, Qt::Key_Return);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_criteria.Caption(&db), "  2026 年 1 月 至 12 月 金额在[-250.00 ～ 250.00]内");
}

// Counting the matching records reads the year's records: the wait window
// is up for that count, and gone before "没有满足条件的记录" is said.
TEST_F(RecSearchTest, CountsTheMatchesUnderTheWaitWindow) {
  struct Case {
    const char* summary;
    int result;
    std::vector<std::string> messages;
  } cases[] = {{"Brien", IDOK, {}}, {"Smith", 0, {"没有满足条件的记录"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.summary);
    platform::RecordingMessageService messages;
    platform::ScopedMessageService installed(&messages);
    bool waitUnderMessage = false;
    messages.onShow = [&](const platform::MessageRequest&) {
      waitUnderMessage = waitUnderMessage || testsupport::WaitWindowShown();
    };
    CRecSearchDlg::SetAccountPicker(nullptr);
    CRecSearchDlg dlg({"", "", "", "", "2026", "1", "12", "0", "3"}, false, &db);
    dlg.OnInitDialog();
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* summary = dlg.Item<QLineEdit>(CRecSearchDlg::IDC_SUMMARY);
    summary->setFocus();
    QTest::keyClicks(summary, QString::fromStdString(k.summary));
    testsupport::RecordReads probe(db.handle());
    QTest::keyClick(summary, Qt::Key_Return);
    EXPECT_GT(probe.reads, 0);
    EXPECT_EQ(probe.readsUnseen, 0);
    EXPECT_EQ(messages.texts(), k.messages);
    EXPECT_FALSE(waitUnderMessage);
    EXPECT_FALSE(testsupport::WaitWindowShown());
    EXPECT_EQ(dlg.result(), k.result);
  }
}

// Whether a record matches is all the check needs before the results open:
// on a busy year a broad condition opens them without reading every
// matching record first.
TEST_F(RecSearchTest, OpensWithoutCountingEveryMatch) {
  constexpr int kRecords = 5000;
  xm_test::Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                     "With Recursive n(i) As (Select 1 Union All Select i+1 From n Where i<5000) "
                     "Select '20260310','0',i,'','O''Brien','1001',1,10,0,'4','03','101','0','0' "
                     "From n"});
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  CRecSearchDlg::SetAccountPicker(nullptr);
  CRecSearchDlg dlg({"", "", "", "", "2026", "1", "12", "0", "3"}, false, &db);
  dlg.OnInitDialog();
  dlg.show();
  testsupport::MakeActiveWindow(&dlg);
  auto* summary = dlg.Item<QLineEdit>(CRecSearchDlg::IDC_SUMMARY);
  summary->setFocus();
  QTest::keyClicks(summary, "Brien");
  testsupport::RecordTableSteps read(db.handle());
  QTest::keyClick(summary, Qt::Key_Return);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_GT(read.steps, 0);
  EXPECT_LT(read.steps, kRecords);
}

// The arrow keys on an option button choose the option they move to,
// within its group and round it, so that Enter searches by the option the
// user left the focus on.
TEST_F(RecSearchTest, ArrowKeysChooseTheOptionTheyMoveTo) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  CRecSearchDlg::SetAccountPicker(nullptr);
  struct Case {
    int from;
    Qt::Key key;
    int to;
    const char* sort;
    const char* direction;
  };
  const Case cases[] = {
      {CRecSearchDlg::IDC_DEBIT, Qt::Key_Right, CRecSearchDlg::IDC_CREDIT, "0", "2"},
      {CRecSearchDlg::IDC_CREDIT, Qt::Key_Down, CRecSearchDlg::IDC_ANY, "0", "3"},
      {CRecSearchDlg::IDC_CREDIT, Qt::Key_Left, CRecSearchDlg::IDC_DEBIT, "0", "1"},
      {CRecSearchDlg::IDC_DEBIT, Qt::Key_Up, CRecSearchDlg::IDC_ANY, "0", "3"},
      {CRecSearchDlg::IDC_ANY, Qt::Key_Right, CRecSearchDlg::IDC_DEBIT, "0", "1"},
      {CRecSearchDlg::IDC_BY_DATE, Qt::Key_Right, CRecSearchDlg::IDC_BY_ACCOUNT, "1", "1"},
      {CRecSearchDlg::IDC_BY_ACCOUNT, Qt::Key_Left, CRecSearchDlg::IDC_BY_DATE, "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
    SCOPED_TRACE(c.from);
    const bool byAccount = c.from == CRecSearchDlg::IDC_BY_ACCOUNT;
    const std::string direction = c.from == CRecSearchDlg::IDC_CREDIT ? "2"
                                  : c.from == CRecSearchDlg::IDC_ANY  ? "3"
                                                                      : "1";
    CRecSearchDlg dlg({"", "1001", "", "", "2026", "1", "12", byAccount ? "1" : "0", direction},
                      false, &db);
    dlg.OnInitDialog();
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    auto* to = dlg.Item<QRadioButton>(c.to);
    ASSERT_TRUE(from->isChecked());
    from->setFocus();
    QTest::keyClick(dlg.windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), to);
    EXPECT_TRUE(to->isChecked());
    EXPECT_FALSE(from->isChecked());
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.Settings(), (std::vector<std::string>{"", "1001", "", "", "2026", "1", "12",
                                                        c.sort, c.direction}));
  }
  // Without an account the sort is not to be chosen: the keys keep to the
  // direction group and leave the sort as it is.
  CRecSearchDlg dlg({"存入", "", "", "", "2026", "1", "12", "0", "3"}, false, &db);
  dlg.OnInitDialog();
  dlg.show();
  testsupport::MakeActiveWindow(&dlg);
  dlg.Item<QRadioButton>(CRecSearchDlg::IDC_ANY)->setFocus();
  QTest::keyClick(dlg.windowHandle(), Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(CRecSearchDlg::IDC_DEBIT));
  EXPECT_FALSE(dlg.Item<QRadioButton>(CRecSearchDlg::IDC_BY_DATE)->hasFocus());
  QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.Settings(),
            (std::vector<std::string>{"存入", "", "", "", "2026", "1", "12", "0", "1"}));
  EXPECT_TRUE(messages.shown.empty());
}

// Once the books are registered, "浏览科目..." opens the account list in its
// picking mode and the chosen code lands in the account field.
TEST_F(RecSearchTest, BrowseOpensTheAccountListAndTakesItsChoice) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService installed(&messages);
  QzRegisterBooks();
  CRecSearchDlg dlg({"", "", "", "", "2026", "3", "5", "1", "1"}, false, &db);
  dlg.OnInitDialog();
  dlg.show();
  auto* browse = dlg.Item<QPushButton>(CRecSearchDlg::IDC_BROWSE);
  ASSERT_TRUE(browse->isEnabled());
  int mode = -1;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* list = qobject_cast<CQzAccountDlg*>(QApplication::activeModalWidget());
    if (!list || seen) return;
    seen = true;
    mode = list->m_nMode;
    list->m_strCode = "1001";
    list->EndDialog(IDOK);
  });
  poll.start(20);
  QTest::mouseClick(browse, Qt::LeftButton);
  poll.stop();
  EXPECT_TRUE(seen);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(dlg.GetDlgItemText(CRecSearchDlg::IDC_ACCOUNT), "1001");
  CRecSearchDlg::SetAccountPicker(nullptr);
  CBalQueryDlg::AccountPicker() = nullptr;
}

}  // namespace
