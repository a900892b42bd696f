// The column pages of a multi-column book shown and printed from the lines
// read once, and the pages chosen in the print dialog of a run that prints
// every account.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "books/books_module.h"
#include "books/tests/books_window_fixture.h"
#include "books/zw_sanl_view.h"
#include "forms/form_resources.h"
#include "forms/tests/form_demo.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/temp_dir.h"

using books_test::Account;
using books_test::Rec;

namespace {

class ZwSanLPagesTest : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    // Account 5 with seven sub-accounts (two on the credit side): two
    // column pages from a first page of three columns.
    Accounts({Account("1001", "现金"), Account("1002", "银行存款"), Account("1003", "备用金"),
              Account("5", "管理费用"), Account("5-1", "工资薪金", 1, 6),
              Account("5-2", "办公费用"), Account("5-3", "差旅费"), Account("5-4", "水电费"),
              Account("5-5", "修理费"), Account("5-6", "费用退回", -1, 6),
              Account("5-7", "其他冲减", -1, 6)});
    std::vector<Rec> recs{{"20260101", "", "5-1", 1, 500, 0, "上年结转"},
                          {"20260101", "", "5-6", -1, 40, 0, "上年结转"}};
    for (int i = 0; i < 21; ++i)
      recs.push_back({"2026" + std::string(i < 12 ? "01" : "02") + (i % 9 < 9 ? "0" : "") +
                          std::to_string(i % 9 + 1),
                      "0", "5-" + std::to_string(i % 7 + 1), i % 7 >= 5 ? -1 : 1, 100.0 + i * 7.25,
                      0, "费用" + std::to_string(i), std::to_string(100 + i)});
    Add(recs);
  }
  CZwSanLView* Open(std::vector<std::string> accounts, int multi = 0, int repeat = 0,
                    const std::string& end = "02") {
    return OpenBook([accounts, multi, repeat, end](CZwSanLDoc& d) {
      d.m_strStartMonth = "01";
      d.m_strEndMonth = end;
      d.m_arrAccounts = accounts;
      d.m_strAccount = accounts.front();
      d.m_bOwnBook = 0;
      d.m_bMultiColumn = multi;
      d.m_bRepeatDateSummary = repeat;
      d.m_nFirstPageColumns = 3;
      return true;
    });
  }
  // Everything the window shows of the book: the columns with their widths,
  // the head blocks, the head texts, the rows and the paging fields.
  static std::string Shown(CZwSanLView* view) {
    CZwSanLDoc* doc = view->GetBooksDoc();
    std::string s =
        std::to_string(doc->m_nColumnPage) + "/" + std::to_string(doc->m_nColumnPageCount) + " " +
        std::to_string(doc->m_nPageFirstColumn) + "+" + std::to_string(doc->m_nPageColumnCount) +
        " cols " + std::to_string(view->m_nColumns) + " rows " + std::to_string(view->m_nBodyRows) +
        " topic " + doc->m_template.sFna + "\n";
    for (const CQzFormFormula& f : doc->m_template.arFormula)
      s += std::to_string(f.nType) + ":" + std::to_string(f.nFact) + ":" + f.sFormula + "|";
    s += "\n";
    for (int w : view->m_arColumnWidth) s += std::to_string(w) + ",";
    s += "\n";
    for (const CQzFormTopWord& w : doc->m_template.arTopWord)
      s += std::to_string(w.nCol1) + "-" + std::to_string(w.nCol2) + "/" + std::to_string(w.nRow1) +
           "-" + std::to_string(w.nRow2) + " " + w.sWords + "|";
    s += "\n";
    for (const auto& side : {doc->m_arHeadText, doc->m_arFootText})
      for (const auto& row : side)
        for (const std::string& t : row) s += t + "|";
    s += "\n";
    for (std::size_t r = 0; r < doc->m_arRows.size(); ++r) {
      for (const std::string& c : doc->m_arRows[r]) s += c + "|";
      s += (r < doc->m_arRowMark.size() ? doc->m_arRowMark[r] : "?") + "\n";
    }
    return s;
  }
};

// Each column page reached with Ctrl+Right and Ctrl+Left shows exactly what
// a build of that page from the records shows, with or without the repeated
// date and summary columns and the carry line to the next year.
TEST_F(ZwSanLPagesTest, ColumnPageStepsShowWhatABuildOfThePageShows) {
  struct Case {
    int repeat;
    bool nextYear;
  };
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{0, true}, Case{1, true}}) {
    SCOPED_TRACE(std::to_string(c.repeat) + (c.nextYear ? " next year" : ""));
    shell.nextYearFile = c.nextYear ? dir.file("2027.lvd") : std::string();
    // The carry line ends a book that runs to the year's last month.
    CZwSanLView* view = Open({"5"}, 1, c.repeat, c.nextYear ? "12" : "02");
    ASSERT_NE(view, nullptr);
    CZwSanLDoc* doc = view->GetBooksDoc();
    ASSERT_EQ(doc->GetKind(), 9);
    ASSERT_EQ(doc->m_nMultiColumnCount, 7);
    const int pages = doc->m_nColumnPageCount;
    ASSERT_GE(pages, 2);
    view->setFocus();
    // Right to the last page, then left back to the first.
    std::vector<int> order;
    for (int p = 1; p < pages; ++p) order.push_back(p);
    for (int p = pages - 2; p >= 0; --p) order.push_back(p);
    for (int p : order) {
      QTest::keyClick(view, p > doc->m_nColumnPage ? Qt::Key_Right : Qt::Key_Left,
                      Qt::ControlModifier);
      ASSERT_EQ(doc->m_nColumnPage, p);
      const std::string stepped = Shown(view);
      view->Refresh();  // the same page built from the records
      EXPECT_EQ(stepped, Shown(view)) << "page " << p;
    }
    if (c.nextYear) {
      EXPECT_NE(Shown(view).find("结 转 下 年"), std::string::npos);
    }
    EXPECT_TRUE(messages.shown.empty());
    app->closeAllDocuments();
    formtest::processDeletes();
  }
}

// The amount texts of the book's cells are those of the number format, zero
// (of either sign) and amounts that round to zero included.
TEST(ZwSanLAmountText, SameAsTheNumberFormat) {
  for (double v : {0.0, -0.0, 0.004, -0.004, 0.005, -0.005, 1e-12, 1.0, -1.0, 1234.5, -0.01,
                   1234567.891, 99999999.995})
    EXPECT_EQ(LedgerAmountText(v), StrRemoveSet(FormatNumber(v, 0, 0, 2, 0), ",")) << v;
}

// A column-page step shows the book as read: a record another copy of the
// program saves meanwhile shows after a refresh (or on the next account),
// on every column page from then on.
TEST_F(ZwSanLPagesTest, ColumnPageStepIsNoRefresh) {
  CZwSanLView* view = Open({"5", "1001"}, 1);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  auto hasNew = [doc] {
    for (const auto& row : doc->m_arRows)
      for (const std::string& cell : row)
        if (cell.find("新增的记录") != std::string::npos) return true;
    return false;
  };
  const std::size_t rows = doc->m_arRows.size();
  Add({{"20260103", "0", "5-2", 1, 66, 0, "新增的记录", "0999"}});
  view->StepColumnPage(1);
  EXPECT_EQ(doc->m_nColumnPage, 1);
  EXPECT_EQ(doc->m_arRows.size(), rows);
  EXPECT_FALSE(hasNew());
  view->Refresh();
  EXPECT_EQ(doc->m_nColumnPage, 1);
  EXPECT_EQ(doc->m_arRows.size(), rows + 1);
  EXPECT_TRUE(hasNew());
  view->StepColumnPage(-1);
  EXPECT_TRUE(hasNew());
  // The next account and back: read again.
  db.execute("Delete From PX Where DZ='0999'");
  view->StepAccount(1);
  view->StepAccount(-1);
  EXPECT_EQ(doc->m_arRows.size(), rows);
  EXPECT_FALSE(hasNew());
}

// The column pages of a print run print the lines read for the account
// once: a table gone after the book was read stops nothing and says nothing,
// and every column page is printed.
TEST_F(ZwSanLPagesTest, PrintRunPrintsEveryColumnPageOfOneRead) {
  qzprog::AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  const std::string pdf = dir.file("multi.pdf");
  PrintToPdf(pdf);
  CZwSanLView* view = Open({"5"}, 1);
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  const int pages = doc->m_nColumnPageCount;
  ASSERT_EQ(pages, 2);
  db.execute("Drop Table PX");
  view->PrintAllAccounts(0);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(doc->m_nColumnPage, 0);
  std::string text = qzprog::PdfText(pdf);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  for (const char* title :
       {"工资薪金", "办公费用", "差旅费", "水电费", "修理费", "费用退回", "其他冲减"})
    EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text;
  for (int p = 1; p <= pages; ++p)
    EXPECT_NE(text.find("第" + std::to_string(p) + "-1页"), std::string::npos) << p;
}

// The print dialog answered with a page range.
class RangeDialogs : public qzprog::AnsweringDialogs {
 public:
  bool print(QPrinter& printer, platform::PrintInfo& info, QWidget* parent) override {
    AnsweringDialogs::print(printer, info, parent);
    offered = info.maxPage;
    info.fromPage = from;
    info.toPage = to > 0 ? to : info.maxPage;  // 0: all pages
    return true;
  }
  int from = 1, to = 0, offered = 0;
};

int PdfPages(const std::string& pdf) {
  QProcess p;
  p.start("pdfinfo", {QString::fromStdString(pdf)});
  p.waitForFinished(30000);
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  for (const QString& line : out.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return 0;
}

// The page range chosen for a run of every account is the range printed of
// each account's book: "all" (or a range to the last page offered, which is
// the first book's last page) prints each book whole, a range inside it the
// same pages of each book, and a book shorter than the range prints nothing.
TEST_F(ZwSanLPagesTest, PageRangeOfARunAppliesToEveryAccount) {
  AddLongBook("1001", 60);
  AddLongBook("1002", 130);
  Add({{"20260110", "0", "1003", 1, 25, 0, "备用金", "0201"}});
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  // Each book's page count, printed alone.
  std::map<std::string, int> alone;
  for (const std::string code : {"1001", "1002", "1003"}) {
    qzprog::AnsweringDialogs dialogs;
    platform::setPrintDialogs(&dialogs);
    const std::string pdf = dir.file("alone" + code + ".pdf");
    PrintToPdf(pdf);
    CZwSanLView* view = Open({code});
    ASSERT_NE(view, nullptr);
    view->PrintAllAccounts(0);
    platform::setPrintDialogs(nullptr);
    alone[code] = PdfPages(pdf);
    app->closeAllDocuments();
    formtest::processDeletes();
  }
  const int a = alone["1001"], b = alone["1002"];
  ASSERT_GE(a, 2);
  ASSERT_GT(b, a);
  ASSERT_EQ(alone["1003"], 1);

  struct Case {
    int from, to;                    // to 0: all pages; -1: the last page offered
    std::vector<std::string> pages;  // account and page number of each printed page
  };
  auto numbered = [](const std::string& code, int first, int last) {
    std::vector<std::string> out;
    for (int p = first; p <= last; ++p) out.push_back(code + " " + std::to_string(p));
    return out;
  };
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<Case> cases{
      {1, 0, join({numbered("1001", 1, a), numbered("1002", 1, b), numbered("1003", 1, 1)})},
      {2, -1, join({numbered("1001", 2, a), numbered("1002", 2, b)})},
      {2, 2, join({numbered("1001", 2, 2), numbered("1002", 2, 2)})},
      {1, 1, join({numbered("1001", 1, 1), numbered("1002", 1, 1), numbered("1003", 1, 1)})},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    RangeDialogs dialogs;
    dialogs.from = c.from;
    dialogs.to = c.to == -1 ? a : c.to;
    platform::setPrintDialogs(&dialogs);
    const std::string pdf = dir.file("run" + std::to_string(run++) + ".pdf");
    PrintToPdf(pdf);
    CZwSanLView* view = Open({"1001", "1002", "1003"});
    ASSERT_NE(view, nullptr);
    CZwSanLDoc* doc = view->GetBooksDoc();
    view->PrintAllAccounts(0);
    platform::setPrintDialogs(nullptr);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(dialogs.offered, a);
    EXPECT_TRUE(messages.shown.empty());
    // After the whole run: the first account again, nothing left inserted.
    EXPECT_EQ(doc->m_strAccount, "1001");
    EXPECT_TRUE(view->m_arrInsertedRows.empty());
    const int n = PdfPages(pdf);
    std::vector<std::string> printed;
    for (int p = 1; p <= n; ++p) {
      std::string text = qzprog::PdfText(pdf, p);
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      const std::size_t code = text.find("账户代码：");
      const std::size_t number = text.find("第");
      std::string entry = code == std::string::npos ? "?" : text.substr(code + 15, 4);
      if (number != std::string::npos)
        entry += " " + text.substr(number + 3, text.find("页", number) - number - 3);
      printed.push_back(entry);
    }
    EXPECT_EQ(printed, c.pages);
    app->closeAllDocuments();
    formtest::processDeletes();
  }
}

}  // namespace

namespace {

// A multi-column book of twenty columns on a first page of twenty, printed
// on A4 portrait: more amount columns than the page holds at their widths.
class ZwSanLWidePrintTest : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    std::vector<std::string> accounts{Account("5", "管理费用")};
    for (int i = 1; i <= 20; ++i)
      accounts.push_back(Account("5-" + std::to_string(i), "费用" + std::to_string(i)));
    Accounts(accounts);
    std::vector<Rec> recs;
    for (int i = 0; i < 8; ++i)
      recs.push_back({"202601" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), "0",
                      "5-" + std::to_string(i % 20 + 1), 1, 100.0 + i, 0, "报销",
                      std::to_string(100 + i)});
    Add(recs);
  }
  CZwSanLView* Open(int columns) {
    return OpenBook([columns](CZwSanLDoc& d) {
      d.m_strStartMonth = "01";
      d.m_strEndMonth = "01";
      d.m_arrAccounts = {"5"};
      d.m_strAccount = "5";
      d.m_bOwnBook = 0;
      d.m_bMultiColumn = 1;
      d.m_nFirstPageColumns = columns;
      return true;
    });
  }
};

// The words of page 1 of a PDF with their boxes on paper.
struct PdfWord {
  double x0, y0, x1;
  std::string text;
};
std::vector<PdfWord> PdfWords(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {"-f", "1", "-l", "1", "-bbox", QString::fromStdString(pdf), "-"});
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  std::vector<PdfWord> words;
  static const QRegularExpression re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  for (auto it = re.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toStdString()});
  }
  return words;
}

// Eight amount columns on A4 portrait leave less room than the columns'
// widths: the month, day and voucher columns still print their texts whole,
// each in its own cell (a column cut to one character let "01" run into the
// next cell as "0101"), and the summary and amounts are printed beside them.
TEST_F(ZwSanLWidePrintTest, NarrowColumnsKeepTheirTextsOnANarrowPage) {
  qzprog::AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  const std::string pdf = dir.file("wide.pdf");
  PrintToPdf(pdf);
  CZwSanLView* view = Open(20);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetBooksDoc()->m_nPageColumnCount, 8);
  view->PrintAllAccounts(0);
  platform::setPrintDialogs(nullptr);
  EXPECT_TRUE(messages.shown.empty());
  const std::vector<PdfWord> words = PdfWords(pdf);
  ASSERT_FALSE(words.empty());
  for (int i = 0; i < 8; ++i) {
    const std::string day = "0" + std::to_string(i + 1), voucher = std::to_string(100 + i);
    SCOPED_TRACE(day);
    // The line of the record: its voucher number, then the words before it
    // on that line, left to right.
    auto v = std::find_if(words.begin(), words.end(),
                          [&](const PdfWord& w) { return w.text == voucher; });
    ASSERT_NE(v, words.end());
    std::vector<PdfWord> line;
    for (const PdfWord& w : words)
      if (std::abs(w.y0 - v->y0) < 1) line.push_back(w);
    std::sort(line.begin(), line.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.x0 < b.x0; });
    std::vector<std::string> texts;
    for (const PdfWord& w : line) texts.push_back(w.text);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"01", day, voucher, "报销", "借"}));
    for (std::size_t k = 0; k + 1 < line.size(); ++k)
      EXPECT_LE(line[k].x1, line[k + 1].x0) << line[k].text << " runs into " << line[k + 1].text;
    EXPECT_EQ(texts.back(), std::to_string(100 + i) + ".00");
  }
}

}  // namespace
