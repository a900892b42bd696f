// The account books from the ledger module's entry "会计账簿" (template
// 122): the document and its grid view, account and column-page stepping,
// output choices, the carry rows of printing and a screenshot.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <map>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include "books/books_module.h"
#include "books/tests/books_window_fixture.h"
#include "books/velky.h"
#include "books/zw_sanl_view.h"
#include "forms/form_resources.h"
#include "forms/tests/form_demo.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_window_probe.h"

using books_test::Account;
using books_test::Rec;

namespace {

class ZwSanLViewTest : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    Accounts({Account("1001", "现金"), Account("5", "管理费用"), Account("5-1", "工资薪金", 1, 6),
              Account("5-2", "办公费用"), Account("5-3", "差旅费"), Account("5-4", "费用退回", -1, 6)});
    Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
         {"20260105", "0", "1001", 1, 200, 0, "收到货款", "0001"},
         {"20260120", "0", "1001", -1, 50, 0, "支付运费", "0002"},
         {"20260210", "0", "1001", 1, 100, 0, "收到货款", "0003"},
         {"20260106", "0", "5-1", 1, 8000, 0, "一月工资", "0004"},
         {"20260108", "0", "5-2", 1, 300, 0, "购买文具", "0005"},
         {"20260115", "0", "5-3", 1, 1200, 0, "出差北京", "0006"},
         {"20260118", "0", "5-4", -1, 100, 0, "退回多付", "0007"},
         {"20260206", "0", "5-1", 1, 8000, 0, "二月工资", "0008"}});
  }
  CZwSanLView* Open(std::function<bool(CZwSanLDoc&)> query) { return OpenBook(std::move(query)); }
  static std::function<bool(CZwSanLDoc&)> Query(std::vector<std::string> accounts, int multi = 0,
                                                int firstPage = 5) {
    return [accounts, multi, firstPage](CZwSanLDoc& d) {
      d.m_strStartMonth = "01";
      d.m_strEndMonth = "02";
      d.m_arrAccounts = accounts;
      d.m_strAccount = accounts.front();
      d.m_bOwnBook = 0;
      d.m_bMultiColumn = multi;
      d.m_nFirstPageColumns = firstPage;
      return true;
    };
  }
  // 80 more records of 1001 in February: a book of several printed pages.
  void AddLongCashBook() { AddLongBook("1001", 80); }
  // Opens "账簿记录搜索" (template 127) with the records of account 5
  // sorted by account.
  CVelkyDoc* OpenSearchOfAccount5() {
    CVelkyDoc::SetQueryFunction([](CVelkyDoc& doc, std::string* caption, std::string* sql,
                                   std::vector<std::string>* settings) {
      CRecSearchCriteria c;
      c.m_strYearText = doc.m_strYearText;
      c.m_strAccount = "5";
      c.m_bSortByAccount = true;
      std::string message;
      if (c.Check(doc.m_pDatabase, &message) != 0) return false;
      *caption = c.Caption(doc.m_pDatabase);
      *sql = c.SearchSql();
      *settings = {"", "5", "", "", c.m_strYearText, "1", "12", "1", "3"};
      return true;
    });
    CQzTemplateEntry entry;
    CQzDocTemplate* t = xm.FindEntry(&entry, 127, 0);
    if (!t) return nullptr;
    auto* doc = dynamic_cast<CVelkyDoc*>(t->OpenEntry(entry, true, true, false));
    QCoreApplication::processEvents();
    return doc;
  }
  std::string Cell(CZwSanLDoc* doc, int row, int code) {
    const int c = doc->FindShownColumn(code);
    return c < 0 ? "<hidden>" : doc->m_arRows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(c));
  }
};

TEST_F(ZwSanLViewTest, OpensTheDetailLedgerAndStepsAccounts) {
  CZwSanLView* view = Open(Query({"1001", "5"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  EXPECT_EQ(doc->m_strAccount, "1001");
  EXPECT_EQ(doc->m_strAccountName, "现金");
  ASSERT_EQ(doc->m_arRows.size(), 6u);
  EXPECT_EQ(Cell(doc, 5, kZwColSummary), "  本 年 累 计");
  EXPECT_EQ(doc->m_template.sFna, "一级明细账");
  EXPECT_TRUE(view->IsCommandEnabled(kZwCmdNextAccount));
  EXPECT_FALSE(view->IsCommandEnabled(kZwCmdPrevAccount));
  EXPECT_FALSE(view->IsCommandEnabled(kZwCmdVoucher));  // no double-entry module
  view->resize(960, 560);
  view->grab().save("/tmp/qz_books_detail.png");

  view->setFocus();
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(doc->m_nAccountIndex, 1);
  EXPECT_EQ(doc->m_strAccount, "5");
  EXPECT_EQ(doc->m_strAccountName, "管理费用");
  EXPECT_EQ(doc->m_bDetail, 0);  // an account with sub-accounts: the general ledger
  EXPECT_EQ(Cell(doc, 0, kZwColSummary), "本 月 合 计");
  std::string text;
  std::string type;
  int a = 0, b = 0;
  view->GetCellData(0, doc->FindShownColumn(kZwColBalance), "TEXT", text, type, a, b);
  EXPECT_EQ(text, "9400");
  // Output choices rebuild the book.
  view->onCommand(kZwCmdOutputDetail);
  EXPECT_EQ(doc->m_bDetail, 1);
  EXPECT_EQ(doc->Parameters()[3], "1");
  EXPECT_GT(doc->m_arRows.size(), 4u);
  view->onCommand(kZwCmdOutputAuto);
  EXPECT_EQ(doc->m_bDetail, 0);
  QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(doc->m_strAccount, "1001");
}

// The book of a busy account reads many records: the wait window is up
// from the first read of the records, for a detail book, a general ledger
// and a multi-column book, when the book opens and when it is refreshed.
TEST_F(ZwSanLViewTest, ReadsTheRecordsUnderTheWaitWindow) {
  struct Case {
    const char* account;
    int multi;
  };
  for (const Case& c : {Case{"1001", 0}, Case{"5", 0}, Case{"5", 1}}) {
    SCOPED_TRACE(std::string(c.account) + " " + std::to_string(c.multi));
    CZwSanLView* view = nullptr;
    {
      testsupport::RecordReads probe(db.handle());
      view = Open(Query({c.account}, c.multi));
      ASSERT_NE(view, nullptr);
      EXPECT_GT(probe.reads, 0);
      EXPECT_EQ(probe.readsUnseen, 0);
    }
    const std::size_t rows = view->GetBooksDoc()->m_arRows.size();
    {
      testsupport::RecordReads probe(db.handle());
      view->onCommand(kZwCmdRefresh);
      EXPECT_GT(probe.reads, 0);
      EXPECT_EQ(probe.readsUnseen, 0);
    }
    EXPECT_FALSE(testsupport::WaitWindowShown());
    EXPECT_EQ(view->GetBooksDoc()->m_arRows.size(), rows);
    app->closeAllDocuments();
    formtest::processDeletes();
  }
}

TEST_F(ZwSanLViewTest, MultiColumnBookPagesWithControlArrows) {
  CZwSanLView* view = Open(Query({"5"}, 1, 3));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  EXPECT_EQ(doc->GetKind(), 9);
  EXPECT_EQ(doc->m_nMultiColumnCount, 4);
  ASSERT_EQ(doc->m_nColumnPageCount, 2);
  EXPECT_EQ(doc->m_nColumnPage, 0);
  view->resize(960, 560);
  view->grab().save("/tmp/qz_books_multi_page1.png");
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(doc->m_nColumnPage, 1);
  EXPECT_EQ(view->m_nColumns, doc->m_nColNum);
  view->grab().save("/tmp/qz_books_multi_page2.png");
  CQzFormHeadNote page;
  page.sNote = "页码";
  page.sWords = "第 #pc#pp 页";
  view->PrepareHeadNote(page);
  EXPECT_EQ(page.sWords, "第 2-#pp 页");
  QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);  // the last page: nothing
  EXPECT_EQ(doc->m_nColumnPage, 1);
  QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(doc->m_nColumnPage, 0);
}

TEST_F(ZwSanLViewTest, ContextMenuItemsAndRefresh) {
  CZwSanLView* view = Open(Query({"1001", "5"}));
  ASSERT_NE(view, nullptr);
  platform::Menu popup{platform::MenuItem::command(platform::cmd::EditCut, "剪切"),
                       platform::MenuItem::command(platform::cmd::EditSelectAll, "全选")};
  view->PrepareContextMenu(&popup);
  std::vector<int> ids;
  for (const auto& m : popup) ids.push_back(m.separator ? -1 : m.id);
  EXPECT_EQ(ids, (std::vector<int>{43509, 43510, 43511, -1, 43513, 43512, -1, 43012, 43013, -1,
                                   platform::cmd::EditCut, 43112, platform::cmd::EditSelectAll}));
  CZwSanLDoc* doc = view->GetBooksDoc();
  view->onCommand(kZwCmdOwnBook);
  EXPECT_EQ(doc->m_bOwnBook, 1);
  view->onCommand(kZwCmdCounter);
  EXPECT_EQ(doc->m_bCounterOrUnreviewed, 1);
  // Only status-2 records with both options: none of these books' records.
  EXPECT_EQ(doc->m_arRows.size(), 1u);
}

// The carry rows at printed page ends, and their removal.
TEST_F(ZwSanLViewTest, CarryRowsAtPageEnds) {
  CZwSanLView* view = Open(Query({"1001"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  const auto before = doc->m_arRows;
  // Rows: opening, two January records, January total, February record,
  // year to date. Pages of 3 rows: row 2 (a record after a record) ends a
  // page; row 5 would be the year line (no record): nothing there.
  std::vector<int> inserted = doc->InsertCarryRows(3);
  EXPECT_EQ(inserted, (std::vector<int>{2, 3}));
  EXPECT_EQ(Cell(doc, 2, kZwColSummary), "  过  次  页");
  EXPECT_EQ(Cell(doc, 3, kZwColSummary), "  承  前  页");
  EXPECT_EQ(Cell(doc, 2, kZwColDebit), "200");  // the sums since the opening row
  EXPECT_EQ(Cell(doc, 2, kZwColVoucher), "");
  EXPECT_EQ(Cell(doc, 2, kZwColBalance), "1200");  // the balance of the row before
  doc->RemoveCarryRows(&inserted);
  EXPECT_EQ(doc->m_arRows, before);
  // A record after a total row at a page end gets a blank row instead.
  inserted = doc->InsertCarryRows(5);
  EXPECT_EQ(inserted, (std::vector<int>{4}));
  EXPECT_EQ(Cell(doc, 4, kZwColSummary), "");
  doc->RemoveCarryRows(&inserted);
  EXPECT_EQ(doc->m_arRows, before);
  // Summary books get none.
  doc->m_bDetail = 0;
  EXPECT_TRUE(doc->InsertCarryRows(3).empty());
}

// "账簿记录搜索" lists the found records with the criteria in its head.
TEST_F(ZwSanLViewTest, RecordSearchListsTheFoundRecords) {
  CVelkyDoc* doc = OpenSearchOfAccount5();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CVelkyView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 6u);  // five records and the total
  const int summary = doc->FindShownColumn(kVkColSummary);
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(summary)], "一月工资");
  EXPECT_EQ(doc->m_arRows[5][static_cast<std::size_t>(summary)], "  合      计");
  EXPECT_EQ(doc->m_arRows[5][static_cast<std::size_t>(doc->FindShownColumn(kVkColAmount))],
            "17400");
  EXPECT_EQ(doc->m_strCaption, "账户：管理费用  2026 年 1 月 至 12 月");
  EXPECT_EQ(doc->Settings()[1], "5");
  // The foot names the supervisor and the operator who made the table.
  std::map<std::string, std::string> foot;
  for (std::size_t r = 0; r < doc->m_arFootNote.size(); ++r)
    for (std::size_t f = 0; f < doc->m_arFootNote[r].size(); ++f)
      foot[doc->m_template.arHeadNote[static_cast<std::size_t>(doc->m_arFootNote[r][f])].sNote] =
          doc->m_arFootText[r][f];
  ASSERT_FALSE(QzGetApp().GetOperatorName().empty());
  EXPECT_EQ(foot["主管名"], QzGetApp().GetSupervisorName());
  EXPECT_EQ(foot["操作员(制表)"], QzGetApp().GetOperatorName());
  EXPECT_FALSE(view->IsCommandEnabled(43111));
  view->resize(960, 420);
  view->grab().save("/tmp/qz_rec_search_results.png");
}

// "刷新" of the search results shows the rows as the opening did: the
// amount in the template's scale, the computed column filled.
TEST_F(ZwSanLViewTest, RecordSearchRefreshKeepsScaleAndComputedColumns) {
  CVelkyDoc* doc = OpenSearchOfAccount5();
  ASSERT_NE(doc, nullptr);
  // The stored template edited: the amount in hundreds, a column of twice
  // the amount.
  const int amount = doc->FindShownColumn(kVkColAmount);
  ASSERT_GE(amount, 0);
  for (CQzFormFormula& f : doc->m_template.arFormula)
    if (f.nType % 100 == kVkColAmount) f.sFormula = "金      额/NUMBER/RIGHT/10/-2";
  CQzFormFormula twice;
  twice.Set(100, 1212, 2, 2, "两倍/NUMBER/RIGHT/12/0/#c" + std::to_string(amount + 1) + "*2");
  doc->m_template.arFormula.push_back(twice);
  doc->m_template.StoreWhole();
  app->closeAllDocuments();
  formtest::processDeletes();

  doc = OpenSearchOfAccount5();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CVelkyView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int computed = doc->FindShownColumn(0);
  ASSERT_EQ(computed, amount + 1);
  auto cells = [&](std::size_t row) {
    const std::vector<std::string>& r = doc->m_arRows.at(row);
    return std::make_pair(r.at(static_cast<std::size_t>(amount)),
                          r.at(static_cast<std::size_t>(computed)));
  };
  const auto opened = std::make_pair(std::string("80"), std::string("16000"));
  ASSERT_EQ(doc->m_arRows.size(), 6u);
  EXPECT_EQ(cells(0), opened);  // 一月工资 8000
  view->onCommand(kZwCmdRefresh);
  ASSERT_EQ(doc->m_arRows.size(), 6u);
  EXPECT_EQ(cells(0), opened);
  EXPECT_EQ(cells(5).first, "174");  // the total
}

// The book exported through the view's Excel export keeps its balances.
TEST_F(ZwSanLViewTest, ExcelExportKeepsTheBalances) {
  CZwSanLView* view = Open(Query({"1001"}));
  ASSERT_NE(view, nullptr);
  const std::string path = dir.file("现金日记账.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  for (const char* balance : {"<v>1000</v>", "<v>1200</v>", "<v>1150</v>", "<v>1250</v>"})
    EXPECT_NE(xml.find(balance), std::string::npos) << balance;
  for (const char* text : {"上年结转", "本 月 合 计", "本 年 累 计", "2026年", "余      额"})
    EXPECT_NE(strings.find(text), std::string::npos) << text;
}

using qzprog::AnsweringDialogs;
using qzprog::PdfText;

// A long book printed to PDF: carry rows at the page ends on paper, none
// left in the document afterwards.
TEST_F(ZwSanLViewTest, PrintedBookCarriesSumsOverPageEnds) {
  AddLongCashBook();
  const std::string pdf = dir.file("books.pdf");
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  CZwSanLView* view = Open(Query({"1001"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  const auto before = doc->m_arRows;
  view->onCommand(platform::cmd::FilePrint);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(doc->m_arRows, before);
  EXPECT_TRUE(view->m_arrInsertedRows.empty());
  QFile::remove("/tmp/qz_books_print.pdf");
  QFile::copy(QString::fromStdString(pdf), "/tmp/qz_books_print.pdf");
  std::string text = PdfText(pdf);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  EXPECT_NE(text.find("过次页"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("承前页"), std::string::npos);
  EXPECT_NE(text.find("2,050.00"), std::string::npos);  // the closing balance
}

// A preview that renders its pages twice (a refresh, then printing from it),
// each pass into a PDF file of its own.
class TwicePreviewDialogs : public AnsweringDialogs {
 public:
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    for (const std::string& file : files) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(file));
      render(&printer);
    }
  }
  std::vector<std::string> files;
};

// Every pass of the preview draws the carry rows; none stay in the document.
TEST_F(ZwSanLViewTest, EveryPreviewPassCarriesSumsOverPageEnds) {
  AddLongCashBook();
  TwicePreviewDialogs dialogs;
  dialogs.files = {dir.file("pass1.pdf"), dir.file("pass2.pdf")};
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(dir.file("unused.pdf"));
  CZwSanLView* view = Open(Query({"1001"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  const auto before = doc->m_arRows;
  view->onCommand(platform::cmd::FilePrintPreview);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(doc->m_arRows, before);
  EXPECT_TRUE(view->m_arrInsertedRows.empty());
  std::string first = PdfText(dialogs.files[0]), second = PdfText(dialogs.files[1]);
  for (std::string* text : {&first, &second})
    text->erase(std::remove(text->begin(), text->end(), ' '), text->end());
  EXPECT_NE(first.find("承前页"), std::string::npos) << first.substr(0, 2000);
  EXPECT_NE(second.find("过次页"), std::string::npos) << second.substr(0, 2000);
  EXPECT_NE(second.find("承前页"), std::string::npos);
  EXPECT_TRUE(first == second) << "the passes print different pages";
}

// Printing all accounts of a book into one PDF file: one print dialog, the
// accounts and column pages in order, the view back on the first account.
TEST_F(ZwSanLViewTest, PrintsAllAccountsIntoOnePdf) {
  Accounts({Account("6", "其他收入")});
  Add({{"20260110", "0", "6", -1, 321, 0, "利息收入", "0101"}});
  const std::string pdf = dir.file("all.pdf");
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  CZwSanLView* view = Open(Query({"1001", "5", "6"}, 1, 3));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  view->onCommand(platform::cmd::FilePrint);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(doc->m_nAccountIndex, 0);
  EXPECT_EQ(doc->m_strAccount, "1001");
  EXPECT_EQ(doc->m_nColumnPage, 0);
  EXPECT_TRUE(view->m_arrInsertedRows.empty());
  std::string text = PdfText(pdf);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  // 1001, then both column pages of 5, then 6, each with its balance.
  const std::size_t cash = text.find("1,250.00");
  const std::size_t firstPage = text.find("17,400.00");
  const std::size_t secondPage = text.find("工资薪金");
  const std::size_t income = text.find("321.00");
  ASSERT_NE(cash, std::string::npos) << text;
  ASSERT_NE(firstPage, std::string::npos) << text;
  ASSERT_NE(secondPage, std::string::npos) << text;
  ASSERT_NE(income, std::string::npos) << text;
  EXPECT_LT(cash, firstPage);
  EXPECT_LT(firstPage, secondPage);
  EXPECT_LT(secondPage, income);
  // Nothing the run wrote is left beside the file.
  for (const QString& name :
       QDir(QString::fromStdString(dir.file(""))).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// A run over every account stopped with the cancel button of its progress
// window stops there: no later account is printed, the view stays on the
// account that was printing, the carry rows leave the book and the file
// chosen keeps what it held.
TEST_F(ZwSanLViewTest, PrintingAllAccountsStopsWhereTheUserCancels) {
  AddLongCashBook();
  const std::string pdf = dir.file("all.pdf");
  {
    QFile old(QString::fromStdString(pdf));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier file");
  }
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  // The book of 5 fits one page; the cash book of 1001 runs over several.
  CZwSanLView* view = Open(Query({"5", "1001"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  platform::RecordingProgress progress;
  progress.cancelAt = 2;  // pressed while the cash book prints its second page
  {
    platform::ScopedProgressSink scopeProgress(&progress);
    view->onCommand(platform::cmd::FilePrint);
  }
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(progress.positions, (std::vector<int>{1, 2}));
  EXPECT_TRUE(progress.ended);
  EXPECT_EQ(doc->m_strAccount, "1001");
  EXPECT_TRUE(view->m_arrInsertedRows.empty());
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("earlier file"));
  for (const QString& name :
       QDir(QString::fromStdString(dir.file(""))).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// A year file that fails while a later account of the run is read stops
// the run: the read says its error once, no empty book of that account is
// printed, and the file chosen keeps what it held (no part of the run goes
// under its name, and nothing is left beside it).
TEST_F(ZwSanLViewTest, PrintingAllAccountsStopsWhenAnAccountCannotBeRead) {
  Accounts({Account("6", "其他收入")});
  Add({{"20260110", "0", "6", -1, 321, 0, "利息收入", "0101"}});
  const std::string pdf = dir.file("out/all.pdf");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("out"))));
  {
    QFile old(QString::fromStdString(pdf));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier file");
  }
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  CZwSanLView* view = Open(Query({"1001", "5", "6"}));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  ASSERT_EQ(doc->m_strAccount, "1001");
  messages.shown.clear();
  // The records' table goes away once the first book is on screen.
  db.execute("Drop Table PX");
  view->onCommand(platform::cmd::FilePrint);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(dialogs.shown, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "会计账簿");
  EXPECT_NE(messages.shown[0].text.find("PX"), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(doc->m_strAccount, "5");  // the view stays on the account not read
  EXPECT_TRUE(view->m_arrInsertedRows.empty());
  QFile after(QString::fromStdString(pdf));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), QByteArray("earlier file"));
  EXPECT_EQ(QDir(QString::fromStdString(dir.file("out")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"all.pdf"});
}

// A book on screen whose records could not be read is not printed: the
// print reads it again, says the error once more, and writes no file.
TEST_F(ZwSanLViewTest, ABookThatCouldNotBeReadIsNotPrinted) {
  const std::string pdf = dir.file("cash.pdf");
  AnsweringDialogs dialogs;
  platform::setPrintDialogs(&dialogs);
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters(&printers);
  PrintToPdf(pdf);
  CZwSanLView* view = Open(Query({"1001"}));
  ASSERT_NE(view, nullptr);
  db.execute("Drop Table PX");
  view->Refresh();
  ASSERT_EQ(messages.shown.size(), 1u);
  view->onCommand(platform::cmd::FilePrint);
  platform::setPrintDialogs(nullptr);
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown, 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// The search results exported to a workbook name the accounts as the
// screen does: the code column shows the account's name while the name
// column is hidden.
TEST_F(ZwSanLViewTest, RecordSearchExportsTheAccountNamesItShows) {
  CVelkyDoc* doc = OpenSearchOfAccount5();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CVelkyView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int code = doc->FindShownColumn(kVkColAccount);
  ASSERT_GE(code, 0);
  ASSERT_LT(doc->FindShownColumn(kVkColName), 0);
  EXPECT_EQ(view->GetShownCellText(0, code), "工资薪金");
  EXPECT_EQ(view->GetShownCellText(5, code), "");  // the total line
  const std::string path = dir.file("搜索结果.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  for (const char* name : {"工资薪金", "办公费用", "差旅费", "费用退回"})
    EXPECT_NE(strings.find(name), std::string::npos) << name;
  EXPECT_EQ(strings.find(">5-1<"), std::string::npos);
}

// A second window of the book ("新建窗口") follows the book that the first
// window steps to: its columns are those of the new book's kind, its rows
// the new book's rows.
TEST_F(ZwSanLViewTest, SecondWindowFollowsTheBookOfTheFirst) {
  CZwSanLView* view = Open(Query({"1001", "5"}, 1, 3));
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  main->onCommand(platform::cmd::WindowNew);
  QCoreApplication::processEvents();
  CZwSanLView* other = nullptr;
  for (platform::ScrollView* v : doc->views())
    if (v != view) other = dynamic_cast<CZwSanLView*>(v);
  ASSERT_NE(other, nullptr);
  std::string text, type;
  int a = 0, b = 0;
  // 1001's amount book, then 5's multi-column book on its two column pages,
  // then 1001 again.
  for (int command : {kZwCmdNextAccount, kZwCmdRightPage, kZwCmdPrevAccount}) {
    view->onCommand(command);
    QCoreApplication::processEvents();
    SCOPED_TRACE(command);
    EXPECT_EQ(other->m_nColumns, doc->m_nColNum);
    EXPECT_EQ(other->m_nColumns, view->m_nColumns);
    EXPECT_EQ(other->m_nBodyRows, static_cast<int>(doc->m_arRows.size()));
    other->GetCellData(0, other->m_nColumns - 1, "TEXT", text, type, a, b);
    EXPECT_EQ(text, doc->m_arRows[0][static_cast<std::size_t>(doc->m_nColNum - 1)]);
  }
  EXPECT_EQ(doc->m_strAccount, "1001");
}

// Refreshing and printing every account while another copy of the program
// holds the year file whole: one wait and one message each, for the plain
// and the multi-column book, nothing printed; once the file is free the
// book is read again.
TEST_F(ZwSanLViewTest, HeldFileIsWaitedForOnceByRefreshAndPrintRun) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  for (int multi : {0, 1}) {
    SCOPED_TRACE(multi);
    CZwSanLView* view = Open(multi ? Query({"5"}, 1) : Query({"1001", "5-1", "5-2", "5-3"}));
    ASSERT_NE(view, nullptr);
    CZwSanLDoc* doc = view->GetBooksDoc();
    const std::size_t rows = doc->m_arRows.size();
    ASSERT_GT(rows, 1u);
    testsupport::HeldFile other;
    ASSERT_TRUE(other.Hold(path));
    // Each time the year file's connection meets it busy counts as one
    // usual wait (none is slept).
    int waits = 0;
    testsupport::CountBusyWaits(db.handle(), &waits);
    const std::string pdf = dir.file("all" + std::to_string(multi) + ".pdf");
    PrintToPdf(pdf);
    for (const auto& run : std::vector<std::function<void()>>{[&] { view->Refresh(); },
                                                              [&] { view->PrintAllAccounts(0); }}) {
      waits = 0;
      messages.shown.clear();
      app->runGuarded(run);
      EXPECT_EQ(waits, 1);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u);
      EXPECT_TRUE(doc->m_bReadFailed);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));

    other.Release();
    db.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
    messages.shown.clear();
    app->runGuarded([&] { view->Refresh(); });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(doc->m_bReadFailed);
    EXPECT_EQ(doc->m_arRows.size(), rows);
    app->closeAllDocuments();
    formtest::processDeletes();
  }
}

}  // namespace
