// Account books exported to a workbook, read back and compared cell by cell
// with what the window shows.

#include <gtest/gtest.h>

#include <QApplication>

#include <map>
#include <regex>

#include "books/books_module.h"
#include "books/tests/books_window_fixture.h"
#include "books/zw_sanl_view.h"
#include "foundation/qz_number.h"
#include "testsupport/temp_dir.h"

using books_test::Account;

namespace {

// One written cell: its text, or its number as written in the file.
struct SheetCell {
  bool number = false;
  std::string text;
};

// Every cell of a workbook's first sheet by (row, column), both from 1.
std::map<std::pair<int, int>, SheetCell> ReadSheet(const std::string& xlsx) {
  const std::string strings = qztest::unzipMember(xlsx, "xl/sharedStrings.xml");
  std::vector<std::string> shared;
  const std::regex si("<si><t[^>]*>([^<]*)</t></si>");
  for (std::sregex_iterator it(strings.begin(), strings.end(), si), end; it != end; ++it)
    shared.push_back((*it)[1]);
  const std::string xml = qztest::unzipMember(xlsx, "xl/worksheets/sheet1.xml");
  std::map<std::pair<int, int>, SheetCell> out;
  const std::regex cell(
      "<c r=\"([A-Z]+)([0-9]+)\"([^>]*?)(/>|>(?:<f>[^<]*</f>)?(?:<v>([^<]*)</v>)?</c>)");
  for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it) {
    int col = 0;
    for (const char c : (*it)[1].str()) col = col * 26 + (c - 'A' + 1);
    SheetCell x;
    const std::string v = (*it)[5];
    if ((*it)[3].str().find("t=\"s\"") != std::string::npos) {
      if (!v.empty()) x.text = shared.at(std::stoul(v));
    } else if (!v.empty()) {
      x.number = true;
      x.text = v;
    }
    out[{std::stoi((*it)[2]), col}] = x;
  }
  return out;
}

class BookExportCells : public books_test::BooksWindowTest {
 protected:
  void SetUp() override {
    BooksWindowTest::SetUp();
    Accounts({Account("1001", "现金"), Account("5", "管理费用"), Account("5-1", "工资薪金", 1, 6),
              Account("5-2", "办公费用"), Account("5-3", "差旅费"),
              Account("5-4", "费用退回", -1, 6)});
    // Summaries a spreadsheet would read as a formula or a number; a
    // payment that turns the cash balance to the credit side.
    Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
         {"20260105", "0", "1001", 1, 200, 0, "=SUM(A1)", "0001"},
         {"20260120", "0", "1001", -1, 1500.25, 0, "支付运费", "0002"},
         {"20260210", "0", "1001", 1, 100, 0, "001", "0003"},
         {"20260106", "0", "5-1", 1, 8000, 0, "一月工资", "0004"},
         {"20260108", "0", "5-2", 1, 300, 0, "1e5", "0005"},
         {"20260115", "0", "5-3", 1, 1200, 0, "出差北京", "0006"},
         {"20260118", "0", "5-4", -1, 100, 0, "退回多付", "0007"}});
  }
  static std::function<bool(CZwSanLDoc&)> Query(std::vector<std::string> accounts, int multi) {
    return [accounts, multi](CZwSanLDoc& d) {
      d.m_strStartMonth = "01";
      d.m_strEndMonth = "02";
      d.m_arrAccounts = accounts;
      d.m_strAccount = accounts.front();
      d.m_bOwnBook = 0;
      d.m_bMultiColumn = multi;
      d.m_nFirstPageColumns = 5;
      return true;
    };
  }
  // Exports the book of `accounts` and checks its body cell by cell: a
  // number column holds numbers that its format shows as the window does,
  // every other column the window's text. The written sheet is returned.
  std::map<std::pair<int, int>, SheetCell> ExportAndCompare(std::vector<std::string> accounts,
                                                            int multi) {
    CZwSanLView* view = OpenBook(Query(std::move(accounts), multi));
    EXPECT_NE(view, nullptr);
    if (!view) return {};
    const std::string path = out.file("账簿" + std::to_string(multi) + ".xlsx");
    EXPECT_TRUE(view->ExportExcel(path)) << view->GetExportError();
    const auto sheet = ReadSheet(path);
    CQzDoc* doc = view->GetDocument();
    const int first = view->m_nHeadRows + doc->m_template.nTopNum + 2;
    for (int i = 0; i < static_cast<int>(doc->m_arRows.size()); ++i) {
      for (int j = 0; j < doc->m_nColNum; ++j) {
        const bool number = view->IsNumberColumn(j);
        std::string shown = view->GetShownCellText(i, j);
        if (number) shown = view->FitNumber(StrToDouble(shown), j, 1 << 20, "TEXT", nullptr);
        const auto it = sheet.find({first + i, j + 1});
        std::string written;
        if (it != sheet.end()) {
          EXPECT_TRUE(!it->second.number || number) << i << "," << j << ": " << it->second.text;
          written = it->second.number
                        ? FormatNumber(StrToDouble(it->second.text), 0, view->GetColumnLess(j),
                                       view->GetColumnMore(j), 0, "")
                        : it->second.text;
        }
        EXPECT_EQ(written, shown) << "row " << i << ", column " << j;
      }
    }
    app->closeAllDocuments();
    QApplication::processEvents();
    return sheet;
  }
  qztest::TempDir out{"bookexportcells"};
};

// The cash book (debit and credit sides, a credit balance with 贷) and the
// multi-column book of expenses: every body cell as on the screen, texts
// like "=SUM(A1)", "001" and "1e5" as written.
TEST_F(BookExportCells, BodiesHoldWhatTheWindowShows) {
  ExportAndCompare({"1001"}, 0);
  ExportAndCompare({"5"}, 1);
}

// Head fields of the multi-column book that land in one column of the
// sheet, the account code and the period, stay apart; a prompt and its
// value ("账户名称：" and the name) are joined.
TEST_F(BookExportCells, HeadFieldsSharingAColumnStayApart) {
  const auto sheet = ExportAndCompare({"5"}, 1);
  std::vector<std::string> head;
  for (const auto& [pos, cell] : sheet)
    if (pos.first == 2 || pos.first == 3) head.push_back(cell.text);
  const auto has = [&](const std::string& text) {
    return std::find(head.begin(), head.end(), text) != head.end();
  };
  EXPECT_TRUE(has("5    2026 年 01 月至 02 月"));
  EXPECT_FALSE(has("52026 年 01 月至 02 月"));
  EXPECT_TRUE(has("账户代码：") || has("账户代码：5"));
  EXPECT_TRUE(has("管理费用") || has("账户名称：管理费用"));
}

}  // namespace
