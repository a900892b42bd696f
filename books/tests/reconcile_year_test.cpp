// A cashier's year of reconciliation in the running program: a bank account
// in a business year from 26 December to 25 December, its records marked in
// journal entry by account, the balance reconciliation table and the
// accountant-versus-cashier check opened from the module box, printed and
// exported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "books/balance_adjust_dlg.h"
#include "books/balance_adjust_install.h"
#include "books/books_module.h"
#include "books/cash_check_dlg.h"
#include "books/qzlv_doc4.h"
#include "books/tests/books_fixture.h"
#include "books/zw_xm_desh_doc.h"
#include "forms/form_data_type.h"
#include "forms/qz_template_list.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"

namespace reconcile_year {

using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

// The records of the bank account 1-1, as (date, mark, direction, amount,
// summary, voucher); a mark "1" is a bank item and so not counted (MK 0).
const std::vector<Rec> kRecords = {
    {"20251226", "", "1-1", 1, 1000, 0, "上年结转"},
    {"20251226", "0", "1-1", 1, 500, 0, "首日收款", "1"},
    {"20260125", "0", "1-1", 1, 200, 0, "月末收款", "A-3"},
    {"20260126", "0", "1-1", 1, 200, 0, "月初收款", " 12"},
    {"20261225", "0", "1-1", -1, 300.01, 0, "末日付款", "12 "},
    {"20260301", "0", "1-1", -1, 80, 0, "付租金"},
    {"20260125", "1", "1-1", 1, 200.01, 0, "银行收款", "", "0"},
    {"20261225", "1", "1-1", -1, 15.5, 0, "手续费", "", "0"},
    {"20251226", "1", "1-1", -1, 0.01, 0, "短款", "", "0"},
    {"20260301", "1", "1-1", -1, 80, 0, "银行付租金", "", "0"},
    {"20260301", "2", "1-1", 1, 1234.56, 0, "回款", "7"},
    {"20260302", "2", "1-1", -1, 99.99, 0, "付货款", "8"},
    {"20260302", "0", "1-10", 1, 5000, 0, "别的账户"},
    {"20260302", "0", "2", 1, 7000, 0, "现金"},
};

// A module descriptor with the double-entry module's number and nothing
// else: what the accountant-versus-cashier check needs to open.
class DoubleEntryStandIn : public CFormDataType {
 public:
  void Register() override {
    m_nSoft = 1;
    m_strLabel = "复式账";
    AddTemplate(nullptr);
  }
};

// Fixture that writes a year file with the records above, starts the program on it and leaves the
// main frame and the module list ready. The tests reach the statement through the list, and the
// journal entry windows through ledger.
class ReconcileYear : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位丁");
    {
      // The file is filled through a Database object of its own, and this inner scope ends that
      // object before the program is built and started.
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::MonthsFromThe26th(db);
      xm_test::Exec(db, {Account("1", "银行存款"), Account("1-1", "工商银行"),
                         Account("1-10", "建设银行"), Account("2", "现金")});
      // These two rights exist before the program starts. A right inserted later, as the cashier
      // check test does with 0215, is followed by a call to LoadRights on the running program.
      for (const char* power : {"0213", "0214"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      // Records are numbered from 1 by their position in kRecords, so the fourteen take 1 to 14.
      // Rows added by a test need numbers outside that range.
      int rn = 1;
      for (const Rec& r : kRecords) db.execute(books_test::Insert(r, rn++));
      // Business months as the program writes them.
      db.execute("Update PX Set TT='01' Where T<'20260126'");
      // The bounds follow the 26th, not the calendar: 月末收款 of 20260125 falls in month 01 and 月初收款
      // of 20260126, one day later, in 02. Dates from 20260226 to 20261125 are touched by none of
      // the three updates and keep the month written with the record.
      db.execute("Update PX Set TT='02' Where T>='20260126' And T<'20260226'");
      db.execute("Update PX Set TT='12' Where T>='20261126'");
      db.execute("Update PX Set OPNO='102'");
    }
    MakeApp();
    // The day lies after 20261225, the last day of the business year, so no record is dated in the
    // future.
    clock.time = {2026, 12, 28, 9, 0, 0, 1};
    // The factories and the ledger's registrar are put in place before StartProgram; the search
    // below for the list with soft number 2 comes after it.
    QzRegisterBooks();
    BalanceAdjustRegisterFactories();
    XmRegisterEntryFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
    frame = dynamic_cast<CQzMainFrm*>(app->GetMainFrame());
    ASSERT_NE(frame, nullptr);
    for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
      if (l->GetSoft() == 2) list = l;
    ASSERT_NE(list, nullptr);
  }

  // "余额调节表" from the module box with the account and balance typed.
  CQzlvView4* OpenStatement(const std::string& code, const std::string& balance) {
    // The handler is set up before the entry is opened, because the dialog has to be filled in and
    // closed while OnOpenItem is still running. Selecting all first makes the typed text replace
    // whatever the field already holds.
    WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* dlg) {
      for (auto [id, text] : {std::pair{CBalanceAdjustDlg::IDC_ACCOUNT, code},
                              std::pair{CBalanceAdjustDlg::IDC_OTHER_BALANCE, balance}}) {
        dlg->Item<QLineEdit>(id)->selectAll();
        QTest::keyClicks(dlg->Item<QLineEdit>(id), QString::fromStdString(text));
      }
      QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
      // A dialog that refused the input would stay open and hold up the test, so it is reported
      // with the last message and then cancelled.
      if (dlg->isVisible()) {
        ADD_FAILURE() << "still open: " << LastMessage();
        dlg->EndDialog(IDCANCEL);
      }
    });
    // The views are counted before and after, so a statement that did not open gives nullptr and
    // not a view left from an earlier call.
    const auto before = frame->findChildren<CQzlvView4*>().size();
    list->SelectEntry(129, 0);
    list->OnOpenItem();
    QApplication::processEvents();
    auto views = frame->findChildren<CQzlvView4*>();
    return views.size() > before ? views.back() : nullptr;
  }

  CXmDataType ledger;
  // Initialized only by the cashier check test; the other tests run without this module.
  DoubleEntryStandIn doubleEntry;
  // Both pointers are set in SetUp once the program has started. They point into the program's
  // window tree and are not deleted here.
  CQzMainFrm* frame = nullptr;
  CQzTemplateList* list = nullptr;
};

// Rounding to two places first hides the binary error of summed doubles. 15.5 becomes "15.50" and
// then "15.5"; 3000 becomes "3000.00", then "3000." and "3000", as the loop stops at the point and
// leaves the zeros before it alone. A tiny negative remainder such as -0.001 gives "-0" and so an
// empty text.
std::string Cents(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // As the table writes amounts: no trailing zeros, zero as an empty cell.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "0" || s == "-0" ? "" : s;
}

// Joins the first six cells of each row: date, summary and amount of the own side, then the same
// for the other side. The cells are read without a check, so a row must have at least six; an
// empty cell shows as two bars side by side.
std::vector<std::string> Lines(const CQzDoc& doc) {
  std::vector<std::string> out;
  for (const auto& row : doc.m_arRows)
    out.push_back(row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "|" + row[4] + "|" +
                  row[5]);
  return out;
}

// The figures worked out from the records themselves: the book balance is
// every counted record up to the end, the open items the marks 1 and 0.
struct Expected {
  // book is the balance before adjustment; r1 and p1 are the receipts and payments marked "1", r2
  // and p2 those marked "0". For kRecords and account 1-1 they are 2654.56, 200.01, 95.51, 900 and
  // 380.01.
  double book = 0, r1 = 0, p1 = 0, r2 = 0, p2 = 0;
};
Expected Work(const std::vector<Rec>& recs, const std::string& code, const std::string& end) {
  Expected e;
  for (const Rec& r : recs) {
    // The code is compared whole, so 1-10 is not taken for 1-1. Dates are eight digits, so text
    // order is date order, and the end day itself counts. There is no lower bound, which lets the
    // opening balance in.
    if (r.code != code || r.date > end) continue;
    // A record marked "0" counts twice over: in the book balance here, and below as an item the
    // other side has not booked yet. Amounts in kRecords are positive, so the sign comes from the
    // direction alone.
    if (r.cer != "1") e.book += r.f * r.my;
    if (r.cer == "1") (r.f > 0 ? e.r1 : e.p1) += r.my;
    if (r.cer == "0") (r.f > 0 ? e.r2 : e.p2) += r.my;
  }
  return e;
}

// Own side: 2654.56 + 200.01 - 95.51 = 2759.06. Other side: 3000 + 900 - 380.01 = 3519.99. The two
// need not agree; the test checks the sums, not a match.
TEST_F(ReconcileYear, StatementOverTheBusinessYearAddsUpToTheCent) {
  CQzlvView4* view = OpenStatement("1-1", "3000");
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc4* doc = view->GetDoc();
  EXPECT_EQ(doc->m_strPeriod, "2025年12月26日至2026年12月25日");
  const Expected e = Work(kRecords, "1-1", "20261225");
  // The two halves fill downwards independently. The left has one open receipt and reaches its
  // payments heading in the fourth row; the right has three and reaches it in the sixth. Items
  // stand in date order under their heading, and records marked "2" are not listed.
  EXPECT_EQ(Lines(*doc), (std::vector<std::string>{
                             "|调节前本账户余额|" + Cents(e.book) + "||调节前对方账户余额|3000",
                             "|加：未达收入|" + Cents(e.r1) + "||加：未达收入|" + Cents(e.r2),
                             "2026.01.25|银行收款|200.01|2025.12.26|首日收款|500",
                             "|减：未达支出|" + Cents(e.p1) + "|2026.01.25|月末收款|200",
                             "2025.12.26|短款|0.01|2026.01.26|月初收款|200",
                             "2026.03.01|银行付租金|80||减：未达支出|" + Cents(e.p2),
                             "2026.12.25|手续费|15.5|2026.03.01|付租金|80",
                             "|||2026.12.25|末日付款|300.01",
                             "|调节后本账户余额|" + Cents(e.book + e.r1 - e.p1) +
                                 "||调节后对方账户余额|" + Cents(3000 + e.r2 - e.p2),
                         }));
  // A figure fixed by hand, so that the expected lines do not rest on Work alone.
  EXPECT_EQ(Cents(e.book + e.r1 - e.p1), "2759.06");
  view->window()->resize(1100, 600);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/reconcile_year.png");
  // The printed form writes amounts with thousands separators and two decimals, so the cell 15.5
  // is looked for as "15.50" and 2654.56 as "2,654.56".
  ASSERT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s : {"2,654.56", "2,759.06", "3,519.99", "200.01", "0.01", "15.50", "300.01",
                        "2025.12.26", "2026.12.25"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  const std::string path = home.home() + "/余额调节表.xlsx";
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  // Inside the workbook, numbers stand in the sheet itself and texts in the shared strings. The
  // amounts are therefore looked for as plain values without separators, the dates as text.
  const std::string sheet = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("2025.12.26"), std::string::npos) << strings;
  for (const char* v : {"<v>2654.56</v>", "<v>2759.06</v>", "<v>3519.99</v>", "<v>0.01</v>"})
    EXPECT_NE(sheet.find(v), std::string::npos) << v << "\n" << sheet;
  doc->onCloseDocument();
}

// The marks the cashier types in journal entry by account, over the
// calendar months that hold the first days of the business year, changed
// back and forth, saved, and read again after the window is reopened; the
// statement then adds up what was saved.
TEST_F(ReconcileYear, MarksTypedBackAndForthAreKeptAndCounted) {
  // A copy that follows each mark typed, so the stored rows and the statement can be worked out
  // from it afterwards.
  std::vector<Rec> recs = kRecords;
  // Opens the entry window for one calendar month of account 1-1, types the marks in the order
  // given, saves and closes. An ASSERT in here leaves only this lambda, which is why the test
  // looks at HasFailure after each call.
  auto setMark = [&](const std::string& month,
                     std::vector<std::pair<std::string, std::string>> marks) {
    auto* entry = qobject_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {month, "1-1"}));
    ASSERT_NE(entry, nullptr) << LastMessage();
    auto* grid = dynamic_cast<CQzlvView1*>(entry->firstView());
    ASSERT_NE(grid, nullptr);
    const int summary = entry->FindShownColumn(CQzlvDoc1::kSummary);
    const int mark = entry->FindShownColumn(CQzlvDoc1::kMark);
    ASSERT_GE(mark, 0);
    grid->setFocus();
    for (const auto& [text, to] : marks) {
      // The row is looked up afresh for each mark by its summary, so summaries must be unique
      // within account 1-1. A summary that is not in the month leaves -1 and stops the call.
      int row = -1;
      for (std::size_t r = 0; r < entry->m_arRows.size(); ++r)
        if (entry->m_arRows[r][static_cast<std::size_t>(summary)] == text)
          row = static_cast<int>(r);
      ASSERT_GE(row, 0) << text;
      grid->SetCaretCell(row, mark, 0, "TEXT");
      QTest::keyClick(grid, Qt::Key_Delete);
      QTest::keyClicks(grid, QString::fromStdString(to));
      // The caret is moved off the mark before the cell is compared, so the check sees the value
      // that remains once editing has left it.
      grid->SetCaretCell(row, summary, 0, "TEXT");
      EXPECT_EQ(entry->m_arRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(mark)], to);
      for (Rec& r : recs)
        if (r.summary == text) r.cer = to;
    }
    ASSERT_TRUE(entry->doFileSave()) << LastMessage();
    entry->onCloseDocument();
  };
  // Matched, unmatched, matched again; the bank's receipt taken into the
  // book; in December of the year before, the bank's short amount.
  setMark("202601", {{"月初收款", "2"}, {"月初收款", "0"}, {"月初收款", "2"}, {"银行收款", "2"}});
  if (HasFailure()) return;
  // 首日收款 ends on the mark it began with, while 短款 goes from "1" to "2", so its MK has to change
  // from "0" to "4".
  setMark("202512", {{"短款", "2"}, {"首日收款", "2"}, {"首日收款", "0"}});
  if (HasFailure()) return;
  // Both lists are sorted again below, so the comparison does not depend on how the database
  // orders the summaries.
  const std::string sql =
      "Select T,Rtrim(MRY),Rtrim(CER),MK,TT From PX Where KNO='1-1' And RN>0 Order By T,MRY";
  std::vector<std::string> stored;
  for (const Rec& r : recs)
    if (r.code == "1-1" && !r.cer.empty()) {
      // The calendar month serves only where it equals the business month, as for 20260301 in 03.
      // 短款 of 20251226 belongs to 01 and 末日付款 of 20261225 to 12.
      const std::string tt = r.date < "20260126"    ? "01"
                             : r.date < "20260226"  ? "02"
                             : r.date >= "20261126" ? "12"
                                                    : r.date.substr(4, 2);
      stored.push_back(r.date + "|" + r.summary + "|" + r.cer + "|" + (r.cer == "1" ? "0" : "4") +
                       "|" + tt);
    }
  std::sort(stored.begin(), stored.end());
  std::vector<std::string> rows = xm_test::Rows(*app->GetYearDatabase(), sql);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, stored);
  // Reopened, the grid shows the marks saved.
  auto* entry = qobject_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {"202601", "1-1"}));
  ASSERT_NE(entry, nullptr) << LastMessage();
  const int summary = entry->FindShownColumn(CQzlvDoc1::kSummary);
  const int mark = entry->FindShownColumn(CQzlvDoc1::kMark);
  // January 2026 holds days of business months 01 and 02, so the reopened window must show 月末收款 of
  // the 25th beside 月初收款 of the 26th. Rows without a summary are passed over.
  std::map<std::string, std::string> shown;
  for (const auto& row : entry->m_arRows)
    if (!row[static_cast<std::size_t>(summary)].empty())
      shown[row[static_cast<std::size_t>(summary)]] = row[static_cast<std::size_t>(mark)];
  EXPECT_EQ(shown, (std::map<std::string, std::string>{
                       {"月初收款", "2"}, {"月末收款", "0"}, {"银行收款", "2"}}));
  entry->onCloseDocument();

  // The book balance is now 2654.56 + 200.01 - 0.01 = 2854.56. With 95.5 of open payments left it
  // adjusts to 2759.06 as before, since matching an item only moves it from the open items into
  // the book. The other side, starting below zero, gives -12.5 + 700 - 380.01 = 307.49.
  CQzlvView4* view = OpenStatement("1-1", "-12.5");
  ASSERT_NE(view, nullptr) << LastMessage();
  const Expected e = Work(recs, "1-1", "20261225");
  const auto lines = Lines(*view->GetDoc());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "|调节前本账户余额|" + Cents(e.book) + "||调节前对方账户余额|-12.5");
  EXPECT_EQ(lines[1], "|加：未达收入|" + Cents(e.r1) + "||加：未达收入|" + Cents(e.r2));
  EXPECT_EQ(lines.back(), "|调节后本账户余额|" + Cents(e.book + e.r1 - e.p1) +
                              "||调节后对方账户余额|" + Cents(-12.5 + e.r2 - e.p2));
  view->GetDoc()->onCloseDocument();
}

// A row of the accountant's record table: date, voucher, direction, amount,
// summary, review mark; the business month is given.
std::string P0Row(const std::string& date, const std::string& tt, const std::string& voucher, int f,
                  double my, const std::string& summary, const std::string& mk = "4") {
  // The counter lives across calls, so each row gets a record number of its own; the braced list
  // in the test is evaluated from left to right and numbers its rows in that order.
  static int rn = 0;
  return "Insert Into P0(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + SqlQuote(date) +
         "," + SqlQuote(voucher) + "," + std::to_string(++rn) + ",''," + SqlQuote(summary) +
         ",'3'," + std::to_string(f) + "," + std::to_string(my) + ",0," + SqlQuote(mk) + "," +
         SqlQuote(tt) + ",'101','0','0')";
}

// Business month 3 of this year runs from 26 February to 25 March. Each
// kind of difference once, beside vouchers that agree: the check lists
// exactly the differing vouchers, between the two balance lines.
TEST_F(ReconcileYear, CashierCheckListsExactlyTheDifferences) {
  {
    platform::db::Database& db = *app->GetYearDatabase();
    books_test::CreateDoubleEntryTables(db);
    // Account returns a whole insert statement for XM. Its opening words are cut off and replaced,
    // so Subt receives the same columns and values as the XM row inserted next.
    db.execute("Insert Into Subt" +
               Account("3", "备用金").substr(std::string("Insert Into XM").size()));
    db.execute(Account("3", "备用金"));
    db.execute("Insert Into PWR(OPNO,PWR) Values('102','0215')");
    // The accountant's side; the cashier's comes after, as (voucher, date,
    // mark, direction, amount, summary).
    xm_test::Exec(db, {
                          P0Row("20251226", "01", "", 1, 1000, "期初"),
                          P0Row("20260226", "03", "1", 1, 100, "相符"),
                          P0Row("20260301", "03", "2", 1, 100, "差一分"),
                          P0Row("20260302", "03", "3", 1, 50, "分两笔一"),
                          P0Row("20260302", "03", "3", 1, 50, "分两笔二"),
                          P0Row("20260303", "03", "4", 1, 80, "方向反"),
                          P0Row("20260304", "03", "5", -1, 40, "只在会计账"),
                          P0Row("20260305", "03", "7", 1, 30, "未复核", "0"),
                          P0Row("20260306", "03", "8", 1, 20, "出纳未达"),
                          P0Row("20260307", "03", "9", 1, 10, "同额一"),
                          P0Row("20260308", "03", "9", 1, 10, "同额二"),
                          P0Row("20260325", "03", "A1", -1, 5, "末日"),
                          P0Row("20260326", "04", "1", 1, 999, "下月"),
                      });
    // Starts well above the numbers 1 to 14 that SetUp gave to kRecords.
    int rn = 100;
    for (const Rec& r : std::vector<Rec>{{"20251226", "", "3", 1, 1000, 0, "期初"},
                                         {"20260226", "2", "3", 1, 100, 0, "相符", "1"},
                                         {"20260301", "2", "3", 1, 100.01, 0, "差一分", "2"},
                                         {"20260302", "2", "3", 1, 100, 0, "一笔", "3"},
                                         {"20260303", "0", "3", -1, 80, 0, "方向反", "4"},
                                         {"20260304", "0", "3", 1, 60, 0, "只在出纳账", "6"},
                                         {"20260305", "0", "3", 1, 30, 0, "未复核", "7"},
                                         {"20260306", "1", "3", 1, 20, 0, "出纳未达", "8", "0"},
                                         {"20260307", "2", "3", 1, 10, 0, "同额一", "9"},
                                         {"20260308", "2", "3", 1, 10, 0, "同额二", "9"},
                                         {"20260325", "0", "3", -1, 5, 0, "末日", "A1"},
                                         {"20260326", "0", "3", 1, 999, 0, "下月", "1"}}) {
      db.execute(books_test::Insert(r, rn++));
    }
    // Two bounds are enough here because account 3 has no record in business month 02. 20260325
    // still falls in 03, and 20260326 in 04, which keeps the 999 out of the check.
    db.execute("Update PX Set TT=iif(T<'20260126','01',iif(T<'20260326','03','04')) Where KNO='3'");
    app->m_env.LoadRights();
  }
  doubleEntry.Initialize();
  ledger.RefreshPane();
  WhenShown<CCashCheckDlg>([&](CCashCheckDlg* dlg) {
    // The index counts from 0, so 2 is month 03, as the printed heading confirms. Both ends of the
    // code range are set to 3 to limit the check to that account.
    dlg->Item<QComboBox>(CCashCheckDlg::IDC_MONTH)->setCurrentIndex(2);
    for (int id : {CCashCheckDlg::IDC_CODE0, CCashCheckDlg::IDC_CODE1}) {
      auto* edit = dlg->Item<QLineEdit>(id);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, "3");
    }
    dlg->Item<QCheckBox>(CCashCheckDlg::IDC_INCLUDE0)->setChecked(false);
    dlg->Item<QCheckBox>(CCashCheckDlg::IDC_INCLUDE1)->setChecked(false);
    dlg->Item<QCheckBox>(CCashCheckDlg::IDC_ONLY_DIFFERENCES)->setChecked(true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) {
      ADD_FAILURE() << "still open: " << LastMessage();
      dlg->EndDialog(IDCANCEL);
    }
  });
  list->SelectEntry(131, 0);
  list->OnOpenItem();
  QApplication::processEvents();
  auto views = frame->findChildren<CZwXmDeshView*>();
  ASSERT_FALSE(views.isEmpty()) << LastMessage();
  CZwXmDeshDoc* doc = views.back()->GetDoc();
  std::vector<std::string> lines;
  for (const auto& row : doc->m_arRows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    lines.push_back(line);
  }
  // Vouchers are compared by their total: number 3 is 50 + 50 against a single 100 and is not
  // listed, nor is 9 with its two equal amounts. Number 7 is unreviewed for the accountant and
  // number 8 a bank item for the cashier, so each shows on one side only. The closing lines cover
  // the agreeing vouchers too: the accountant's 1000 + 380 - 5 = 1375, the cashier's 1325.01. The
  // fifth cell is the day of the cashier's date.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "|  期初余额|借|1000||  期初余额|借|1000|",
                       "2|差一分|借|100|01|差一分|借|100.01|20260301",
                       "4|方向反|借|80|03|方向反|贷|80|20260303",
                       "5|只在会计账|贷|40|||||",
                       "6||||04|只在出纳账|借|60|20260304",
                       "7||||05|未复核|借|30|20260305",
                       "8|出纳未达|借|20|||||",
                       "|  期末余额|借|1375||  期末余额|借|1325.01|",
                   }));
  CZwXmDeshView* view = views.back();
  view->window()->resize(1100, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/reconcile_cash.png");
  ASSERT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s :
       {"1,375.00", "1,325.01", "100.01", "只在出纳账", "只在会计账", "2026年03月", "备用金"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  const std::string path = home.home() + "/会计与出纳对账单.xlsx";
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string sheet = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  for (const char* v : {"<v>1375</v>", "<v>1325.01</v>", "<v>100.01</v>"})
    EXPECT_NE(sheet.find(v), std::string::npos) << v << "\n" << sheet;
  // 刷新 while another copy holds the year file says so once and keeps the
  // check's lines.
  {
    testsupport::HeldFile other;
    ASSERT_TRUE(other.Hold(yearFile));
    int waits = 0;
    testsupport::CountBusyWaits(app->GetYearDatabase()->handle(), &waits);
    // Cleared so that the count below covers only what the refresh itself says.
    messages.shown.clear();
    app->dispatchCommand(CZwXmDeshView::kRefresh);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("数据库正被其他用户使用"), std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(doc->m_arRows.size(), lines.size());
    ASSERT_TRUE(view->filePrint(57608));
    EXPECT_NE(qzprog::PdfText(app->pdf).find("1,325.01"), std::string::npos);
  }
  doc->onCloseDocument();
}

// 刷新 while another copy of the program holds the year file: the failure
// is said once and the statement keeps its lines, so that what is printed
// or exported afterwards is the statement, not an empty form.
TEST_F(ReconcileYear, RefreshOnAHeldFileKeepsTheStatement) {
  CQzlvView4* view = OpenStatement("1-1", "3000");
  ASSERT_NE(view, nullptr) << LastMessage();
  CQzlvDoc4* doc = view->GetDoc();
  const std::vector<std::string> shown = Lines(*doc);
  ASSERT_EQ(shown.size(), 9u);
  // The caret is put on the last of the nine rows, where a refresh that emptied or rebuilt the
  // table would be seen to move it.
  view->SetCaretCell(8, 1, 0, "TEXT");
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(yearFile));
  int waits = 0;
  testsupport::CountBusyWaits(app->GetYearDatabase()->handle(), &waits);
  messages.shown.clear();
  app->dispatchCommand(CQzlvView4::kRefresh);
  ASSERT_EQ(messages.shown.size(), 1u);
  // rfind from position 0 tests that the message begins with this sentence; more text may follow
  // it.
  EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
      << messages.shown[0].text;
  EXPECT_EQ(Lines(*doc), shown);
  EXPECT_EQ(view->m_nBodyRows, 9);
  EXPECT_EQ(view->m_nCaretRow, 8);
  ASSERT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s : {"2,654.56", "2,759.06", "3,519.99", "银行收款"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  // Once the file is free, 刷新 reads the marks changed meanwhile.
  other.Release();
  // The bank fee of 15.5 becomes a matched item, so the book balance falls from 2654.56 to
  // 2639.06. Its line leaves the left half, but the right half is longer and keeps the table at
  // nine rows, with the left cells of row 6 empty.
  app->GetYearDatabase()->execute("Update PX Set CER='2' Where MRY='手续费'");
  messages.shown.clear();
  app->dispatchCommand(CQzlvView4::kRefresh);
  EXPECT_TRUE(messages.shown.empty()) << LastMessage();
  const std::vector<std::string> now = Lines(*doc);
  ASSERT_EQ(now.size(), 9u);
  EXPECT_EQ(now[0], "|调节前本账户余额|2639.06||调节前对方账户余额|3000");
  EXPECT_EQ(now[6], "|||2026.03.01|付租金|80");
  doc->onCloseDocument();
}

}  // namespace reconcile_year
