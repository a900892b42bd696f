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
#include <QCheckBox>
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
#include "report/bb_save_dlg.h"
#include "report/bb_sum_dlg.h"
#include "report_edit/bb_exchange_dlg.h"
#include "testsupport/temp_dir.h"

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

// The dates of business month `month` ("01".."12") as the year file's
// calendar sets them: from its start day to the day before the next
// month's start (the year end for the twelfth).
std::string InMonth(platform::db::Database* db, const std::string& month) {
  const int m = std::stoi(month);
  const auto row = [&](int n) {
    return DaoQueryString(
        db, "Select RTrim(CsVal) From SysCsTab Where CS=4 And CSN=" + std::to_string(n));
  };
  const std::string end = m < 12 ? "T<'" + row(m + 1) + "'" : "T<='" + row(13) + "'";
  return "(T>='" + row(m) + "' And " + end + ")";
}

// The figures of `account` (with its sub-accounts) in `month` ("01".."12"),
// debit positive, from the counted records of the year file by their
// dates: opening rows have no voucher status and count from the first
// month on.
Figures Worked(platform::db::Database* db, const std::string& account, const std::string& month) {
  const std::string who = "(KNO='" + account + "' Or KNO Like '" + account + "-%')";
  const std::string counted = " From PX Where MK='4' And " + who;
  const std::string start =
      DaoQueryString(db, "Select RTrim(CsVal) From SysCsTab Where CS=4 And CSN=" +
                             std::to_string(std::stoi(month)));
  const std::string in = InMonth(db, month);
  Figures f;
  f.opening =
      DaoQueryDouble(db, "Select Total(F*MY)" + counted + " And (CER='' Or T<'" + start + "')");
  f.debit = DaoQueryDouble(db, "Select Total(MY)" + counted + " And CER<>'' And F=1 And " + in);
  f.credit = DaoQueryDouble(db, "Select Total(MY)" + counted + " And CER<>'' And F=-1 And " + in);
  f.closing = f.opening + f.debit - f.credit;
  return f;
}

int RecordsIn(platform::db::Database* db, const std::string& month) {
  return DaoQueryInt(db,
                     "Select Count(*) From PX Where MK='4' And CER<>'' And " + InMonth(db, month));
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

// A report as its designer lays it out: captions, fetch and audit formulas.
struct Design {
  std::vector<std::vector<std::string>> texts;
  std::vector<CellFormula> fetch, audit;
};

Design FundReport() {
  Design d;
  for (const auto& row : kTexts) d.texts.emplace_back(std::begin(row), std::end(row));
  d.fetch = FetchFormulas();
  d.audit = AuditFormulas();
  return d;
}

// Designs a report in a new window from the tree's root and saves it in
// the year file as `name`.
bool DesignReport(QzProgram& p, CQzrnTree* tree, const std::string& name,
                  const Design& design = FundReport()) {
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  if (!view) return false;
  view->setFocus();
  const int rows = static_cast<int>(design.texts.size()),
            cols = static_cast<int>(design.texts[0].size());
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, std::to_string(rows));
    Type(dlg, CBbRowColDlg::IDC_COLS, std::to_string(cols));
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  if (!TakeMenuCommand(p, 43302)) return false;
  view->setFocus();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (!design.texts[r][c].empty()) {
        GoCell(view, c, r);
        qzprog::TypeKeys(view, design.texts[r][c]);
      }
  QTest::keyClick(view, Qt::Key_F4);
  // Formulas holding SQL texts are typed into the cell: the formula editor
  // refuses the single quote.
  for (const CellFormula& f : design.fetch) {
    GoCell(view, f.col, f.row);
    if (f.text.find('\'') == std::string::npos)
      EnterFormula(view, f.text);
    else
      qzprog::TypeKeys(view, f.text);
  }
  if (!design.audit.empty()) {
    if (!TakeMenuCommand(p, 43315)) return false;
    view->setFocus();
    for (const CellFormula& f : design.audit) {
      GoCell(view, f.col, f.row);
      qzprog::TypeKeys(view, f.text);
    }
  }
  if (!SaveInYearFile(view, name)) return false;
  CloseActiveWindow(p);
  return true;
}

// The figures of the fund report for `month`, worked out from the records,
// cell by cell (row-major; 0 where the report shows no figure).
std::vector<double> Expected(QzProgram& p, const std::string& month) {
  platform::db::Database* db = p.app.GetYearDatabase();
  std::vector<double> out(kRows * kCols, 0.0);
  const auto at = [&](int col, int row) -> double& {
    return out[static_cast<size_t>(row * kCols + col)];
  };
  const char* accounts[3] = {"1", "2", "3"};
  for (int i = 0; i < 3; ++i) {
    Figures f = Worked(db, accounts[i], month);
    if (i == 2) f = {-f.opening, f.debit, f.credit, -f.closing};  // credit side
    const double figures[4] = {f.opening, f.debit, f.credit, f.closing};
    for (int c = 0; c < 4; ++c) {
      at(c + 1, i + 1) = figures[c];
      if (i < 2) at(c + 1, 4) += figures[c];
    }
  }
  at(1, 5) = RecordsIn(db, month);
  for (int m = 1; m <= std::stoi(month); ++m) {
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    at(3, 5) += Worked(db, "1", mm).debit + Worked(db, "2", mm).debit;
  }
  return out;
}

// The figures a month table of the fund report shows, against those
// worked out from the records of `month`.
void ExpectFigures(QzProgram& p, CQzrnDoc* doc, const std::string& month) {
  const std::vector<double> expected = Expected(p, month);
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c < kCols; ++c) {
      if (r == 5 && c == 2) continue;  // a caption
      EXPECT_EQ(doc->GetCellText(c, r, 3), Shown(expected[static_cast<size_t>(r * kCols + c)]))
          << "month " << month << " cell " << static_cast<char>('A' + c) << r + 1;
    }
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

// F5 with the run started and confirmed; every formula calculated (the fund
// report has 18).
bool CalculateAll(CQzrnView* view, int formulas = 18) {
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    Click(dlg, CBbCalcDlg::IDC_START);
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_HINT),
              "计算完毕：已计算 " + std::to_string(formulas) + " 个公式。");
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  return calculated;
}

// Closes the active report window, its changes thrown away.
void CloseWithoutSaving(QzProgram& p, Session& s) {
  s.messages.queueAnswer(platform::MsgAnswer::No);
  CloseActiveWindow(p);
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
    BeforeRecords();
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

  // Settings made before the records are entered.
  virtual void BeforeRecords() {}

  Session s;
  QzProgram p{QzProgram::kWithoutDesktop};
  CQzrnTree* tree = nullptr;
};

// The same account set with business months that end on the 25th: month 1
// runs from 26 December to 25 January, month 12 ends on 25 December.
class ReportFiguresMonthsEndOn25th : public ReportFigures {
 protected:
  void BeforeRecords() override {
    platform::db::Database* db = p.app.GetYearDatabase();
    db->execute("Update SysCsTab Set CsVal='20251226' Where CS=4 And CSN=1");
    for (int n = 2; n <= 12; ++n)
      db->execute("Update SysCsTab Set CsVal='2026" + std::string(n - 1 < 10 ? "0" : "") +
                  std::to_string(n - 1) + "26' Where CS=4 And CSN=" + std::to_string(n));
    db->execute("Update SysCsTab Set CsVal='20261225' Where CS=4 And CSN=13");
  }
};

// 28 January belongs to month 2 there, and so do the turnovers booked on it.
TEST_F(ReportFiguresMonthsEndOn25th, EachMonthTableTakesTheDatesOfItsBusinessMonth) {
  platform::db::Database* db = p.app.GetYearDatabase();
  ASSERT_EQ(InMonth(db, "02"), "(T>='20260126' And T<'20260226')");
  EXPECT_EQ(Worked(db, "1", "01").credit, 0);
  EXPECT_EQ(Worked(db, "1", "02").credit, 120.35);
  for (const char* month : {"01", "02", "03"}) {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", std::to_string(std::stoi(month)));
    ASSERT_NE(view, nullptr) << month;
    ASSERT_TRUE(CalculateAll(view));
    ExpectFigures(p, view->GetDocument(), month);
    CloseWithoutSaving(p, s);
  }
}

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

// F5 run cell by cell: "&N.下一个" from the first cell (a caption without
// formula) to the last, then "&S.确认".
bool CalculateStepwise(CQzrnView* view) {
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    int steps = 0;
    while (dlg->GetDlgItem(CBbCalcDlg::IDC_NEXT)->isEnabled() && steps++ < kRows * kCols)
      Click(dlg, CBbCalcDlg::IDC_NEXT);
    EXPECT_EQ(steps, kRows * kCols);
    EXPECT_EQ(qzprog::Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&S.确认");
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  return calculated;
}

// F5 with "在公式错误处暂停": one step, then the shown cell's formula
// mistyped and the run continued; it stops on that cell, the formula is
// put right and the run continued to the end.
bool CalculatePausedAndCorrected(CQzrnView* view) {
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    auto* pause = qobject_cast<QCheckBox*>(dlg->GetDlgItem(CBbCalcDlg::IDC_PAUSE));
    ASSERT_NE(pause, nullptr);
    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(pause->isChecked());
    for (int i = 0; i < 7; ++i) Click(dlg, CBbCalcDlg::IDC_NEXT);
    ASSERT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "C2");
    const std::string formula = dlg->GetDlgItemText(CBbCalcDlg::IDC_FORMULA);
    EXPECT_EQ(formula, "xmf(\"1\")");
    dlg->SetDlgItemText(CBbCalcDlg::IDC_FORMULA, "xmf(\"1\",\"13\")");
    Click(dlg, CBbCalcDlg::IDC_START);
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_CELL), "C2");
    EXPECT_EQ(qzprog::Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&C.继续");
    EXPECT_NE(dlg->GetDlgItemText(CBbCalcDlg::IDC_HINT), "正确!");
    dlg->SetDlgItemText(CBbCalcDlg::IDC_FORMULA, formula);
    Click(dlg, CBbCalcDlg::IDC_START);
    EXPECT_EQ(qzprog::Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&S.确认");
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  return calculated;
}

TEST_F(ReportFigures, StepwiseAndPausedRunsEndWithTheFiguresOfF5) {
  struct Run {
    const char* month;
    bool (*calculate)(CQzrnView*);
  } runs[] = {{"1", CalculateStepwise}, {"2", CalculatePausedAndCorrected}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.month);
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", run.month);
    ASSERT_NE(view, nullptr);
    CQzrnDoc* doc = view->GetDocument();
    ASSERT_TRUE(run.calculate(view));
    const std::string month = std::string("0") + run.month;
    ExpectFigures(p, doc, month);
    const std::vector<std::string> stepped = Values(doc);
    // The corrected formula is the one kept.
    EXPECT_EQ(CQzrnDocModel::GetPlainLayer(doc->m_data.m_cellTexts[7], 1), "xmf(\"1\")");
    // F5 over the same table gives the same figures.
    ASSERT_TRUE(CalculateAll(view));
    EXPECT_EQ(Values(doc), stepped);
    CloseWithoutSaving(p, s);
  }
}

// F7 run to its end: each listed cell with its outcome.
using Findings = std::vector<std::pair<std::string, std::string>>;
Findings Audit(CQzrnView* view) {
  Findings out;
  WhenShown<CBbAuditDlg>([&](CBbAuditDlg* dlg) {
    Click(dlg, CBbAuditDlg::IDC_START);
    QTreeWidget* list = dlg->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out.emplace_back(list->topLevelItem(i)->text(0).toStdString(),
                       list->topLevelItem(i)->text(2).toStdString());
    Click(dlg, CBbAuditDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F7);
  return out;
}

TEST_F(ReportFigures, AuditReportsTheWrongCheckAndAWrongFigureOnly) {
  CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", "1");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(CalculateAll(view));
  // January's bank has credits (500.00), which the check of D3 leaves out.
  EXPECT_EQ(
      Audit(view),
      (Findings{
          {"E2", "正确!"}, {"D3", "错误!"}, {"E3", "正确!"}, {"E4", "正确!"}, {"E5", "正确!"}}));
  // A closing cash figure typed over by hand: its row and the total fail.
  CQzrnDoc* doc = view->GetDocument();
  ASSERT_EQ(doc->m_nEditState, 3);
  GoCell(view, 4, 1);
  QTest::keyClick(view, Qt::Key_End);
  for (int i = 0; i < 8; ++i) QTest::keyClick(view, Qt::Key_Backspace);
  qzprog::TypeKeys(view, "1397.65");
  GoCell(view, 0, 0);
  ASSERT_EQ(doc->GetCellText(4, 1, 3), "1397.65");
  EXPECT_EQ(
      Audit(view),
      (Findings{
          {"E2", "错误!"}, {"D3", "错误!"}, {"E3", "正确!"}, {"E4", "正确!"}, {"E5", "错误!"}}));
  CloseWithoutSaving(p, s);
}

TEST_F(ReportFigures, RecalculatedAfterRecordsChangeFollowsTheRecords) {
  for (const char* month : {"1", "2"}) {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", month);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(CalculateAll(view));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    CloseActiveWindow(p);
  }
  // A late January receipt in cash, and a February day with a cash payment.
  OpenLedgerTab(p);
  ASSERT_TRUE(Enter(
      p, {"1", "30", {{"收款", "1", "0007", "88.8", ""}, {"收款", "3", "0007", "", "88.8"}}}));
  ASSERT_TRUE(Enter(
      p, {"2", "25", {{"付费", "4", "0008", "45.67", ""}, {"付费", "1", "0008", "", "45.67"}}}));
  // The cash drawn on 5 January was 650, not 500: both rows typed over.
  {
    CQzlvView2* day = OpenByDate(p, "1", "5");
    ASSERT_NE(day, nullptr);
    CQzlvDoc2* doc = day->Doc();
    for (const auto& [row, code] :
         {std::pair{0, CQzlvDoc2::kDebit}, std::pair{1, CQzlvDoc2::kCredit}}) {
      ClickCell(day, row, doc->FindShownColumn(code));
      for (int i = 0; i < 8; ++i) QTest::keyClick(day, Qt::Key_Backspace);
      qzprog::TypeKeys(day, "650");
    }
    ClickCell(day, 0, doc->FindShownColumn(CQzlvDoc2::kSummary));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }
  tree = OpenReportTab(p);
  for (const char* month : {"1", "2"}) {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", month);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(CalculateAll(view));
    ExpectFigures(p, view->GetDocument(), std::string("0") + month);
    CloseWithoutSaving(p, s);
  }
  EXPECT_EQ(Shown(Worked(p.app.GetYearDatabase(), "1", "02").opening), "1618.45");
}

// Calculates month tables of the fund report with F5 and saves them.
void CalculateAndSave(QzProgram& p, CQzrnTree*& tree, const std::vector<std::string>& months) {
  for (const std::string& month : months) {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", month);
    ASSERT_NE(view, nullptr) << month;
    ASSERT_TRUE(CalculateAll(view));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(view->GetDocument()->isModified());
    CloseActiveWindow(p);
    tree = OpenReportTab(p);
  }
}

// A figure of a cell as a number of cents; the text must be a number or
// empty.
long long Cents(const std::string& text) {
  if (text.empty()) return 0;
  size_t used = 0;
  const double x = std::stod(text, &used);
  EXPECT_EQ(used, text.size()) << text;
  return std::llround(x * 100);
}

TEST_F(ReportFigures, SecondReportReadsTheFundReportOfItsMonth) {
  CalculateAndSave(p, tree, {"1", "2"});
  Design summary;
  summary.texts = {{"月末资金", ""}, {"本月收入", ""}, {"两月借方", ""}};
  summary.fetch = {{1, 0, "get(\"E5\",#z+\"\\1\\\"+dirt())"},
                   {1, 1, "sum(\"D4\",#z+\"\\1\\\"+dirt())"},
                   {1, 2, "sum(\"C5\",#z+\"\\1\\1\";#z+\"\\1\\2\")"}};
  ASSERT_TRUE(DesignReport(p, tree, "资金摘要", summary));
  ClickItem(tree, FindItem(tree, "(2)资金摘要"));
  ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdMonths));
  const double bothDebits = Expected(p, "01")[4 * kCols + 2] + Expected(p, "02")[4 * kCols + 2];
  for (const std::string month : {"1", "2"}) {
    CQzrnView* view = OpenMonth(p, tree, "(2)资金摘要", month);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(CalculateAll(view, 3));
    const std::vector<double> fund = Expected(p, "0" + month);
    CQzrnDoc* doc = view->GetDocument();
    EXPECT_EQ(doc->GetCellText(1, 0, 3), Shown(fund[4 * kCols + 4])) << month;
    EXPECT_EQ(doc->GetCellText(1, 1, 3), Shown(fund[3 * kCols + 3])) << month;
    EXPECT_EQ(doc->GetCellText(1, 2, 3), Shown(bothDebits)) << month;
    CloseWithoutSaving(p, s);
  }
}

TEST_F(ReportFigures, QuarterTableAggregatesTheMonthTables) {
  CalculateAndSave(p, tree, {"1", "2", "3"});
  // A table numbered 13, "一季度", below the report.
  ClickItem(tree, FindItem(tree, "(1)资金月报"));
  bool added = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    added = true;
    Type(dlg, CBbSaveDlg::IDC_CHILD_NO, "13");
    Type(dlg, CBbSaveDlg::IDC_CHILD_NAME, "一季度");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(added);
  CQzrnView* view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  // F8: the sources generated from the program, summed.
  const auto aggregate = [&](CQzrnView* table) {
    std::string sources;
    WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
      dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, "开始\r\n  母表号 1\r\n  子表号 1;2;3\r\n结束");
      Click(dlg, CBbSumDlg::IDC_GENERATE);
      sources = dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT);
      Click(dlg, IDOK);
      if (dlg->isVisible()) dlg->reject();
    });
    table->setFocus();
    QTest::keyClick(table, Qt::Key_F8);
    return sources;
  };
  // The figures of the quarter table against the sums of the months'.
  const auto expectQuarter = [&](CQzrnDoc* doc) {
    std::vector<double> sum(kRows * kCols, 0.0);
    for (const char* month : {"01", "02", "03"}) {
      const std::vector<double> e = Expected(p, month);
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += e[i];
    }
    for (int r = 1; r < kRows; ++r)
      for (int c = 1; c < kCols; ++c) {
        if (r == 5 && c == 2) continue;  // a caption
        EXPECT_EQ(Cents(doc->GetCellText(c, r, 3)),
                  std::llround(sum[static_cast<size_t>(r * kCols + c)] * 100))
            << static_cast<char>('A' + c) << r + 1 << " " << doc->GetCellText(c, r, 3);
      }
  };
  const std::string year = p.app.GetYearDatabase()->name();
  EXPECT_EQ(aggregate(view), year + "\\1\\1\n" + year + "\\1\\2\n" + year + "\\1\\3\n");
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  expectQuarter(view->GetDocument());
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  CloseActiveWindow(p);

  // A February payment booked late, February and March (whose opening
  // balances it changes) calculated again, and the quarter aggregated
  // again: the sums follow, nothing is counted twice.
  OpenLedgerTab(p);
  ASSERT_TRUE(Enter(
      p, {"2", "27", {{"付费", "4", "0009", "19.99", ""}, {"付费", "2", "0009", "", "19.99"}}}));
  tree = OpenReportTab(p);
  CalculateAndSave(p, tree, {"2", "3"});
  view = OpenMonth(p, tree, "(1)资金月报", "13");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(aggregate(view).empty());
  expectQuarter(view->GetDocument());
  CloseWithoutSaving(p, s);
}

// "导出报表 ...": the report and its January table into `file`, as report 1
// and its table 1.
bool ExportFundReport(Session& s, CQzrnTree* tree, const std::string& file) {
  bool exported = false;
  WhenShown<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    QTreeWidgetItem* report = FindItem(dlg->m_tree, "(1)资金月报");
    ASSERT_NE(report, nullptr);
    dlg->m_tree->expandAll();
    for (QTreeWidgetItem* item : {report, report->child(0)}) {
      ClickItem(dlg->m_tree, item);
      QTest::keyClick(dlg->m_tree, Qt::Key_O, Qt::ControlModifier);
    }
    ASSERT_EQ(dlg->m_list->GetItemCount(), 2);
    for (const auto& [row, upNo] : {std::pair{0, "1"}, std::pair{1, "1\\1"}}) {
      ClickRow(dlg->m_list, row);
      QTest::keyClick(dlg->m_list->reportView(), Qt::Key_M, Qt::ControlModifier);
      ASSERT_NE(dlg->m_list->LabelEditor(), nullptr);
      TypeInto(dlg->m_list->LabelEditor(), upNo);
      QTest::keyClick(dlg->m_list->LabelEditor(), Qt::Key_Return);
    }
    ChooseFileInDialog(file);
    Click(dlg, CBbExChangeDlg::IDC_BROWSE);
    Click(dlg, IDOK);
    exported = !s.messages.shown.empty() &&
               s.messages.shown.back().text == "已成功地将报表卸出到文件：\n\t" + file + "！";
    Click(dlg, IDCANCEL);
    if (dlg->isVisible()) dlg->reject();
  });
  ClickItem(tree, FindItem(tree, "(1)资金月报"));
  return TreeMenuCommand(tree, kQzrnCmdExport) && exported;
}

// "载入报表 ...": what `file` holds, into the open year file; the message
// that tells the outcome.
std::string LoadReports(Session& s, CQzrnTree* tree, const std::string& file) {
  std::string loaded;
  WhenShown<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    ChooseFileInDialog(file);
    Click(dlg, CBbExChangeDlg::IDC_BROWSE);
    Click(dlg, IDOK);
    loaded = s.messages.shown.empty() ? "" : s.messages.shown.back().text;
    Click(dlg, IDCANCEL);
    if (dlg->isVisible()) dlg->reject();
  });
  return TreeMenuCommand(tree, kQzrnCmdLoad) ? loaded : "";
}

TEST_F(ReportFigures, ExchangedToABranchAndAggregatedOverBothAccountSets) {
  CalculateAndSave(p, tree, {"1"});
  std::vector<std::string> officeJanuary;
  {
    CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", "1");
    ASSERT_NE(view, nullptr);
    officeJanuary = Values(view->GetDocument());
    CloseActiveWindow(p);
  }
  const std::vector<double> office = Expected(p, "01");
  qztest::TempDir out;
  const std::string file = out.file("资金月报.bbdata");
  ASSERT_TRUE(ExportFundReport(s, tree, file));

  // The branch: its own accounts and January records; the report loaded.
  const std::string root = s.home.home() + "/Ravonel数据";
  ASSERT_TRUE(LogInToNewAccountSetByRelogin(p, s.messages, root + "/分部"));
  OpenLedgerTab(p);
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "250.4"},
                                {"2", "银行存款", true, "6000"},
                                {"3", "收入", false, ""},
                                {"4", "费用", true, ""}}));
  ASSERT_TRUE(Enter(
      p, {"1", "9", {{"收款", "2", "0001", "777.77", ""}, {"收款", "3", "0001", "", "777.77"}}}));
  ASSERT_TRUE(
      Enter(p, {"1", "19", {{"提现", "1", "0002", "100", ""}, {"提现", "2", "0002", "", "100"}}}));
  tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  // The first load brings the report; its table needs the report there
  // beforehand, so the second load brings the table too.
  EXPECT_EQ(LoadReports(s, tree, file),
            "数据载入完毕！\n有1行没有载入：上报表号不合适、目标报表不存在或表的内容无效。");
  EXPECT_EQ(LoadReports(s, tree, file), "数据载入完毕！");
  tree = OpenReportTab(p);
  CQzrnView* view = OpenMonth(p, tree, "(1)资金月报", "1");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Values(view->GetDocument()), officeJanuary);
  // Calculated in the branch, the same formulas give the branch's figures.
  ASSERT_TRUE(CalculateAll(view));
  ExpectFigures(p, view->GetDocument(), "01");
  const std::vector<double> branch = Expected(p, "01");
  // The checks came along: the branch's bank has credits too.
  EXPECT_EQ(
      Audit(view),
      (Findings{
          {"E2", "正确!"}, {"D3", "错误!"}, {"E3", "正确!"}, {"E4", "正确!"}, {"E5", "正确!"}}));
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  CloseActiveWindow(p);

  // Back in the head office: a table 13 aggregating table 1 of both.
  ASSERT_TRUE(LogInToYearFile(p, "报表单位", "2026"));
  tree = OpenReportTab(p);
  ClickItem(tree, FindItem(tree, "(1)资金月报"));
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    Type(dlg, CBbSaveDlg::IDC_CHILD_NO, "13");
    Type(dlg, CBbSaveDlg::IDC_CHILD_NAME, "两单位一月");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  std::string sources;
  WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    dlg->SetDlgItemText(
        CBbSumDlg::IDC_TEXT,
        "开始\r\n  账套位置 " + root + "\r\n  年度 2026\r\n  母表号 1\r\n  子表号 1\r\n结束");
    Click(dlg, CBbSumDlg::IDC_GENERATE);
    sources = dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  s.messages.shown.clear();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F8);
  EXPECT_EQ(sources, root + "/分部/2026.lvd\\1\\1\n" + root + "/报表单位/2026.lvd\\1\\1\n");
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  CQzrnDoc* doc = view->GetDocument();
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c < kCols; ++c) {
      if (r == 5 && c == 2) continue;  // a caption
      const size_t i = static_cast<size_t>(r * kCols + c);
      EXPECT_EQ(Cents(doc->GetCellText(c, r, 3)), std::llround((office[i] + branch[i]) * 100))
          << static_cast<char>('A' + c) << r + 1 << " " << doc->GetCellText(c, r, 3);
    }
  CloseWithoutSaving(p, s);
}

TEST_F(ReportFigures, QuarterTablesTakeTheMonthsOfTheirQuarter) {
  Design quarter;
  quarter.texts = {{"借方", ""}, {"贷方", ""}, {"季末", ""}};
  quarter.fetch = {
      {1, 0, "xmf(\"1;2\",#y2)"}, {1, 1, "xmfd(\"1;2\",#y2)"}, {1, 2, "xmy(\"1;2\",str(3*#y))"}};
  ASSERT_TRUE(DesignReport(p, tree, "资金季报", quarter));
  ClickItem(tree, FindItem(tree, "(2)资金季报"));
  ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdQuarters));
  platform::db::Database* db = p.app.GetYearDatabase();
  for (int q = 1; q <= 4; ++q) {
    double debit = 0, credit = 0;
    for (int m = 3 * q - 2; m <= 3 * q; ++m)
      for (const char* account : {"1", "2"}) {
        const Figures f = Worked(db, account, (m < 10 ? "0" : "") + std::to_string(m));
        debit += f.debit;
        credit += f.credit;
      }
    const std::string last = (3 * q < 10 ? "0" : "") + std::to_string(3 * q);
    const double closing = Worked(db, "1", last).closing + Worked(db, "2", last).closing;
    CQzrnView* view = OpenMonth(p, tree, "(2)资金季报", std::to_string(q));
    ASSERT_NE(view, nullptr) << q;
    ASSERT_TRUE(Calculate(view));
    CQzrnDoc* doc = view->GetDocument();
    EXPECT_EQ(doc->GetCellText(1, 0, 3), Shown(debit)) << "quarter " << q;
    EXPECT_EQ(doc->GetCellText(1, 1, 3), Shown(credit)) << "quarter " << q;
    EXPECT_EQ(doc->GetCellText(1, 2, 3), Shown(closing)) << "quarter " << q;
    CloseWithoutSaving(p, s);
  }
}

}  // namespace report_figures_test
