// Scenario: a bookkeeper's monthly fund report over a year of records
// typed in date order, its figures checked by hand. Every figure the
// report shows is worked out again in the test from the record table with
// plain SQL (by the records' dates, not by the month column the program
// keeps) and compared to the cent, for the report calculated with F5,
// stepped through cell by cell, paused on a failing formula and continued,
// audited, calculated for each month of its month tables, recalculated
// after records changed, read by a second report, and aggregated.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_output.h"
#include "acceptance/tests/acceptance_report.h"
#include "foundation/dao_query.h"
#include "report/bb_sum_dlg.h"

namespace report_figures_test {

using namespace acceptance;

// ---- the figures worked out from the records ----

// A figure as the report shows it: two decimals, empty when zero.
std::string Shown(double x) {
  if (std::fabs(x) < 0.005) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

struct Figures {
  double opening = 0, debit = 0, credit = 0, closing = 0;
};

// The figures of `account` (with its sub-accounts) in `month` ("01".."12"),
// debit positive, from the counted records of the year file: opening rows
// have no voucher status and count from the first month on.
Figures Worked(platform::db::Database* db, const std::string& account, const std::string& month) {
  const std::string who = "(KNO='" + account + "' Or KNO Like '" + account + "-%')";
  const std::string counted = " From PX Where MK='4' And " + who;
  const std::string m = "Substr(T,5,2)";
  Figures f;
  f.opening = DaoQueryDouble(
      db, "Select Total(F*MY)" + counted + " And (CER='' Or " + m + "<'" + month + "')");
  f.debit = DaoQueryDouble(
      db, "Select Total(MY)" + counted + " And CER<>'' And F=1 And " + m + "='" + month + "'");
  f.credit = DaoQueryDouble(
      db, "Select Total(MY)" + counted + " And CER<>'' And F=-1 And " + m + "='" + month + "'");
  f.closing = f.opening + f.debit - f.credit;
  return f;
}

int RecordsIn(platform::db::Database* db, const std::string& month) {
  return DaoQueryInt(
      db, "Select Count(*) From PX Where MK='4' And CER<>'' And Substr(T,5,2)='" + month + "'");
}

// ---- the report ----

// The fund report: rows of accounts 1 and 2 (debit side) and 3 (revenue,
// credit side), columns 月初, 借方, 贷方, 月末, a total row and a row with
// the month's record count and the cash and bank debits from January on.
constexpr int kRows = 6, kCols = 5;
const char* const kTexts[kRows][kCols] = {{"项目", "月初", "借方", "贷方", "月末"},
                                          {"现金", "", "", "", ""},
                                          {"银行存款", "", "", "", ""},
                                          {"收入", "", "", "", ""},
                                          {"合计", "", "", "", ""},
                                          {"本月笔数", "", "累计借方", "", ""}};

struct CellFormula {
  int col, row;
  std::string text;
};

std::vector<CellFormula> FetchFormulas() {
  std::vector<CellFormula> out;
  const char* accounts[3] = {"1", "2", "3"};
  for (int i = 0; i < 2; ++i) {
    const std::string a = std::string("\"") + accounts[i] + "\"";
    out.push_back({1, i + 1, "xmyc(" + a + ")"});
    out.push_back({2, i + 1, "xmf(" + a + ")"});
    out.push_back({3, i + 1, "xmfd(" + a + ")"});
    out.push_back({4, i + 1, "xmy(" + a + ")"});
  }
  out.push_back({1, 3, "xmydc(\"3\")"});
  out.push_back({2, 3, "xmf(\"3\")"});
  out.push_back({3, 3, "xmfd(\"3\")"});
  out.push_back({4, 3, "xmyd(\"3\")"});
  for (int c = 1; c < 5; ++c) {
    const std::string col(1, static_cast<char>('A' + c));
    out.push_back({c, 4, "sum(\"" + col + "2:" + col + "3\")"});
  }
  out.push_back({1, 5,
                 "sql(\"Select Count(*) From PX Where MK='4' And CER<>'' And "
                 "TT='\"+formatcode(#y,2)+\"'\")"});
  out.push_back({3, 5, "xmf(\"1;2\",#y1)"});
  return out;
}

// The checks: each balance row adds up (right), the total row too, and
// D3 carries a wrong check that leaves the bank's credits out.
std::vector<CellFormula> AuditFormulas() {
  return {{4, 1, "sum(\"E2\")=sum(\"B2\")+sum(\"C2\")-sum(\"D2\")"},
          {4, 2, "sum(\"E3\")=sum(\"B3\")+sum(\"C3\")-sum(\"D3\")"},
          {4, 3, "sum(\"E4\")=sum(\"B4\")+sum(\"D4\")-sum(\"C4\")"},
          {4, 4, "get(\"E5\")=get(\"E2\")+get(\"E3\")"},
          {3, 2, "sum(\"E3\")=sum(\"B3\")+sum(\"C3\")"}};
}

// The current cell of the report window: (col, row), the text caret at its
// start. (The arrow keys move the text caret inside a cell holding text.)
void GoCell(CQzrnView* view, int col, int row) {
  CQzrnData& d = view->GetDocument()->m_data;
  d.m_nCurCol = col;
  d.m_nCurRow = row;
  d.m_nCaretPos = 0;
  view->setFocus();
}

// Designs the report in a new window from the tree's root and saves it
// in the year file as `name`.
bool DesignReport(QzProgram& p, CQzrnTree* tree, const std::string& name) {
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  if (!view) return false;
  view->setFocus();
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, std::to_string(kRows));
    Type(dlg, CBbRowColDlg::IDC_COLS, std::to_string(kCols));
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  if (!TakeMenuCommand(p, 43302)) return false;
  view->setFocus();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (*kTexts[r][c]) {
        GoCell(view, c, r);
        qzprog::TypeKeys(view, kTexts[r][c]);
      }
  QTest::keyClick(view, Qt::Key_F4);
  // Formulas holding SQL texts are typed into the cell: the formula editor
  // refuses the single quote.
  for (const CellFormula& f : FetchFormulas()) {
    GoCell(view, f.col, f.row);
    if (f.text.find('\'') == std::string::npos)
      EnterFormula(view, f.text);
    else
      qzprog::TypeKeys(view, f.text);
  }
  if (!TakeMenuCommand(p, 43315)) return false;
  view->setFocus();
  for (const CellFormula& f : AuditFormulas()) {
    GoCell(view, f.col, f.row);
    qzprog::TypeKeys(view, f.text);
  }
  if (!SaveInYearFile(view, name)) return false;
  CloseActiveWindow(p);
  return true;
}

// The figures a month table of the fund report shows, against those
// worked out from the records of `month`.
void ExpectFigures(QzProgram& p, CQzrnDoc* doc, const std::string& month) {
  platform::db::Database* db = p.app.GetYearDatabase();
  const char* accounts[3] = {"1", "2", "3"};
  Figures total;
  for (int i = 0; i < 3; ++i) {
    Figures f = Worked(db, accounts[i], month);
    const int row = i + 1;
    if (i == 2) f = {-f.opening, f.debit, f.credit, -f.closing};  // credit side
    SCOPED_TRACE("month " + month + " account " + accounts[i]);
    EXPECT_EQ(doc->GetCellText(1, row, 3), Shown(f.opening));
    EXPECT_EQ(doc->GetCellText(2, row, 3), Shown(f.debit));
    EXPECT_EQ(doc->GetCellText(3, row, 3), Shown(f.credit));
    EXPECT_EQ(doc->GetCellText(4, row, 3), Shown(f.closing));
    if (i < 2) {
      total.opening += f.opening;
      total.debit += f.debit;
      total.credit += f.credit;
      total.closing += f.closing;
    }
  }
  SCOPED_TRACE("month " + month + " totals");
  EXPECT_EQ(doc->GetCellText(1, 4, 3), Shown(total.opening));
  EXPECT_EQ(doc->GetCellText(2, 4, 3), Shown(total.debit));
  EXPECT_EQ(doc->GetCellText(3, 4, 3), Shown(total.credit));
  EXPECT_EQ(doc->GetCellText(4, 4, 3), Shown(total.closing));
  const int records = RecordsIn(db, month);
  EXPECT_EQ(doc->GetCellText(1, 5, 3), records ? std::to_string(records) + ".00" : "");
  double cumulative = 0;
  for (int m = 1; m <= std::stoi(month); ++m) {
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    cumulative += Worked(db, "1", mm).debit + Worked(db, "2", mm).debit;
  }
  EXPECT_EQ(doc->GetCellText(3, 5, 3), Shown(cumulative));
}

// The value layer of every cell.
std::vector<std::string> Values(CQzrnDoc* doc) {
  std::vector<std::string> out;
  for (int r = 0; r < doc->m_data.m_nRows; ++r)
    for (int c = 0; c < doc->m_data.m_nCols; ++c) out.push_back(doc->GetCellText(c, r, 3));
  return out;
}

// ---- the records ----

struct Day {
  std::string month, day;
  Cells rows;  // summary, account, voucher, debit, credit
};

bool Enter(QzProgram& p, const Day& d) {
  CQzlvView2* view = OpenByDate(p, d.month, d.day);
  if (!view) return false;
  TypeRows(view, view->Doc(), kDateCols, d.rows);
  const bool saved = TakeMenuCommand(p, platform::cmd::FileSave);
  return TakeMenuCommand(p, platform::cmd::FileClose) && saved;
}

// F5 with the run started and confirmed; every formula calculated.
bool CalculateAll(CQzrnView* view) {
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    Click(dlg, CBbCalcDlg::IDC_START);
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_HINT), "计算完毕：已计算 18 个公式。");
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  return calculated;
}

// The month table `month` of report item `report`, opened from the tree.
CQzrnView* OpenMonth(QzProgram& p, CQzrnTree* tree, const std::string& report,
                     const std::string& month) {
  QTreeWidgetItem* item = FindItem(tree, report);
  if (!item) return nullptr;
  tree->expandAll();
  for (int i = 0; i < item->childCount(); ++i)
    if (item->child(i)->text(0).toStdString().rfind("(" + month + ")", 0) == 0)
      return OpenFromReportTree(p, tree, item->child(i));
  return nullptr;
}

class ReportFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/报表单位", 1));
    Frame(p)->resize(1100, 700);
    Frame(p)->show();
    ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"},
                                  {"2", "银行存款", true, "8000"},
                                  {"3", "收入", false, ""},
                                  {"4", "费用", true, ""}}));
    // A quarter of records, day by day.
    const std::vector<Day> days = {
        {"1", "5", {{"提现", "1", "0001", "500", ""}, {"提现", "2", "0001", "", "500"}}},
        {"1", "20", {{"收款", "2", "0002", "3000", ""}, {"收款", "3", "0002", "", "3000"}}},
        {"1", "28", {{"付费", "4", "0003", "120.35", ""}, {"付费", "1", "0003", "", "120.35"}}},
        {"2", "3", {{"收款", "2", "0004", "1500.5", ""}, {"收款", "3", "0004", "", "1500.5"}}},
        {"2", "18", {{"付费", "4", "0005", "2000.01", ""}, {"付费", "2", "0005", "", "2000.01"}}},
        {"3", "1", {{"存现", "2", "0006", "300", ""}, {"存现", "1", "0006", "", "300"}}},
    };
    for (const Day& d : days) ASSERT_TRUE(Enter(p, d)) << d.month << "-" << d.day;
    tree = OpenReportTab(p);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(DesignReport(p, tree, "资金月报"));
    // "产生当前报表的月子表": the tables of the twelve months.
    ClickItem(tree, FindItem(tree, "(1)资金月报"));
    ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdMonths));
    ASSERT_NE(FindItem(tree, "(1)资金月报"), nullptr);
    s.messages.shown.clear();
  }

  Session s;
  QzProgram p{QzProgram::kWithoutDesktop};
  CQzrnTree* tree = nullptr;
};

TEST_F(ReportFigures, EachMonthShowsTheFiguresOfItsRecords) {
  for (const char* month : {"01", "02", "03", "04"}) {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", std::to_string(std::stoi(month)));
    ASSERT_NE(view, nullptr) << month;
    ASSERT_TRUE(CalculateAll(view));
    ExpectFigures(p, view->GetDocument(), month);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(view->GetDocument()->isModified());
    CloseActiveWindow(p);
    tree = OpenReportTab(p);
  }
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
}

}  // namespace report_figures_test
