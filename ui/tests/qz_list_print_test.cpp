// List printing: the settings rows in a real data file, pagination and page
// texts, and a Chinese list printed to PDF through the list's own command.

#include "ui/qz_list_print.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/qz_dbset.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "ui/qz_list_commands.h"
#include "ui/tests/print_test_support.h"

namespace {

using qztest::kPointsPerTenthMm;

// Rows (CsNA, CsVal) of the settings of a key, by code.
std::vector<std::pair<std::string, std::string>> settingRows(platform::db::Database& db, int key) {
  // Two text columns are bound by name before Open and read back by the same index in m_strValue,
  // so the names must follow the order of the Select list.
  QZ_Dbset rs(0, 0, 2, &db);
  rs.m_strTextName[0] = "CsNA";
  // RTrim(CsVal) is an expression without a name of its own, so it is bound under the generated
  // name of the second column.
  rs.m_strTextName[1] = "Expr1001";
  // The codes are stored as text. Val sorts them as numbers, so 3 comes before 10 and 12 before
  // 113; a plain text sort would put 113 before 12 and break tests that read rows by position.
  rs.Open("Select CsNA,RTrim(CsVal) From SysCsTab Where Cs=9002 And CsN=" + std::to_string(key) +
          " Order By Val(CsNA)");
  std::vector<std::pair<std::string, std::string>> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) rows.emplace_back(rs.m_strValue[0], rs.m_strValue[1]);
  return rows;
}

class ListSettings : public ::testing::Test {
 protected:
  ListSettings() {
    db.create(dir.file("list.lvd"));
    db.execute(qz_syscs::kCreateTable);
  }
  // Declared before db, so it is destroyed after it: the data file is closed before its directory
  // goes.
  qztest::TempDir dir{"qzlistset"};
  platform::db::Database db;
};

// The usable height is the length less margins, title, and head and foot lines; it is divided by
// the row height, rounded down, and one row goes to the captions. For 1560: 1560 - 400 - 120 - 80
// - 80 = 880, which is 11 rows, 10 of them data. One tenth of a millimetre less gives 879, 10 rows
// and 9 of data. 839 leaves room for the captions alone, hence 0.
TEST(ListPagination, RowsAndPages) {
  struct Case {
    int length, headLines, footLines, perPage;
  };
  // Defaults: margins 200, title 120, head, foot and body 80.
  for (const Case c : {Case{1560, 1, 1, 10}, Case{1559, 1, 1, 9}, Case{1720, 2, 2, 10},
                       Case{900, 1, 1, 1}, Case{839, 1, 1, 0}, Case{2970, 1, 1, 27}}) {
    CQzListPageSetup s;
    s.m_nLength = c.length;
    EXPECT_EQ(CQzListPrintJob::RowsPerPage(s, c.headLines, c.footLines), c.perPage) << c.length;
  }
  struct Pages {
    int items, perPage, pages;
  };
  // Pages are rounded up, so 11 rows at 10 a page need 2. An empty list still counts as one page.
  for (const Pages p : {Pages{25, 10, 3}, Pages{0, 10, 1}, Pages{10, 10, 1}, Pages{11, 10, 2},
                        Pages{1, 27, 1}}) {
    EXPECT_EQ(CQzListPrintJob::PageCount(p.items, p.perPage), p.pages) << p.items;
  }
}

// %0 becomes the first number (the page, 2) and %1 the second (the page count, 3). Before any
// other character the percent sign is dropped and the character kept, so %% yields one percent
// sign; a percent sign at the end vanishes.
TEST(ListPagination, PageTexts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case c : {Case{"   第 %0/%1 页", "   第 2/3 页"}, Case{"%x", "x"}, Case{"合计%", "合计"},
                       Case{"100%%", "100%"}, Case{"", ""}, Case{"%1%0", "32"}}) {
    EXPECT_EQ(QzExpandPageText(c.text, 2, 3), c.expected) << c.text;
  }
  // The split never returns an empty vector: an empty text is one empty line, and a closing line
  // break adds an empty last line. Each of these lines counts towards the head or foot height.
  EXPECT_EQ(QzSplitCrLf(""), std::vector<std::string>{""});
  EXPECT_EQ(QzSplitCrLf("单位：\r\n日期：\r\n"), (std::vector<std::string>{"单位：", "日期：", ""}));
}

// Save leaves out values equal to their defaults, apart from title, head and foot, which get the
// rows 10, 11 and 12. Load has to fill in the rest from the defaults.
TEST_F(ListSettings, DefaultsLeaveOnlyTheThreeTexts) {
  CQzListPageSetup s;
  s.m_nKey = 4711;
  s.m_strTitle = "账户列表";
  s.Save(&db);
  const auto rows = settingRows(db, 4711);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"10", "账户列表"}));
  EXPECT_EQ(rows[1].first, "11");
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"12", "   第 %0/%1 页"}));

  CQzListPageSetup back;
  back.m_nKey = 4711;
  // A different title beforehand shows that Load overwrites what the object already holds.
  back.m_strTitle = "别的";
  back.Load(&db);
  EXPECT_EQ(back.m_strTitle, "账户列表");
  EXPECT_EQ(back.m_strFoot, "   第 %0/%1 页");
  EXPECT_EQ(back.m_fonts[0].lfFaceName, "黑体");
  EXPECT_EQ(back.m_fonts[0].lfHeight, 22);
  LOGFONT body;
  CQzFileHelper().GetDefaultFont(body);
  EXPECT_EQ(back.m_fonts[3], body);
  EXPECT_EQ(back.m_fonts[3].lfHeight, 14);
}

// Row codes follow from the member and its index: heights[3] is code 3, colors[1] is 41, and the
// face name of fonts[2] is 313, where the hundreds digit is the font index plus one. Changing a
// code would orphan rows already stored in data files.
TEST_F(ListSettings, ValuesRoundTripWithTheirCodes) {
  CQzListPageSetup s;
  s.m_nKey = 12;
  // The apostrophe has to survive the trip through SQL, and the line break has to stay inside one
  // value.
  s.m_strHead = "单位：O'Neil\r\n第二行";
  s.m_nWidth = 1840;
  s.m_nLength = 2600;
  s.m_nOrientation = 1;
  s.m_heights[3] = 95;
  s.m_colors[1] = 0x0000FF;
  s.m_fonts[2].lfFaceName = "仿宋_GB2312";
  s.m_fonts[2].lfWeight = 700;
  s.m_nRight = 150;
  s.Save(&db);
  const auto rows = settingRows(db, 12);
  std::map<std::string, std::string> byCode(rows.begin(), rows.end());
  EXPECT_EQ(byCode["30"], "1840");
  EXPECT_EQ(byCode["31"], "2600");
  EXPECT_EQ(byCode["50"], "1");
  EXPECT_EQ(byCode["3"], "95");
  EXPECT_EQ(byCode["41"], "255");
  EXPECT_EQ(byCode["22"], "150");
  EXPECT_EQ(byCode["313"], "仿宋_GB2312");
  EXPECT_EQ(byCode["304"], "700");
  // heights[0] and the face name of fonts[0] were left at their defaults, so their codes 0 and 113
  // have no rows.
  EXPECT_EQ(byCode.count("0"), 0u);
  EXPECT_EQ(byCode.count("113"), 0u);

  CQzListPageSetup back;
  back.m_nKey = 12;
  back.Load(&db);
  // Landscape: loaded turned.
  EXPECT_EQ(back.m_nWidth, 2600);
  EXPECT_EQ(back.m_nLength, 1840);
  EXPECT_EQ(back.m_nOrientation, 1);
  EXPECT_EQ(back.m_strHead, "单位：O'Neil\r\n第二行");
  EXPECT_EQ(back.m_heights[3], 95);
  EXPECT_EQ(back.m_colors[1], 255);
  EXPECT_EQ(back.m_fonts[2].lfFaceName, "仿宋_GB2312");
  EXPECT_EQ(back.m_fonts[2].lfWeight, 700);
  EXPECT_EQ(back.m_nRight, 150);

  // Another key is untouched by a save; unknown codes are ignored.
  db.execute("Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,12,'77','5')");
  CQzListPageSetup other;
  other.m_nKey = 13;
  other.Save(&db);
  // The one extra row is the code 77 inserted by hand; saving key 13 neither removed nor added
  // rows under key 12.
  EXPECT_EQ(settingRows(db, 12).size(), rows.size() + 1);
  CQzListPageSetup again;
  again.m_nKey = 12;
  again.Load(&db);
  EXPECT_EQ(again.m_heights[3], 95);
}

// Save is all or nothing. The new title would fit its column by itself, so finding the old title
// after Load shows that the whole save was undone, not just the row that failed.
TEST_F(ListSettings, AFailedSaveKeepsTheOldRows) {
  CQzListPageSetup s;
  s.m_nKey = 5;
  s.m_strTitle = "旧标题";
  s.Save(&db);
  // A foot text wider than the column holds (201 bytes) fails the save.
  s.m_strTitle = "新标题";
  s.m_strFoot = std::string(201, 'x');
  EXPECT_THROW(s.Save(&db), platform::db::Error);
  CQzListPageSetup back;
  back.m_nKey = 5;
  back.Load(&db);
  EXPECT_EQ(back.m_strTitle, "旧标题");
  EXPECT_EQ(back.m_strFoot, "   第 %0/%1 页");
}

// A list of the year file that prints under key 31.
class PrintableList : public CQzListCtrl {
 public:
  // The key selects the settings rows used for printing. The title serves when no settings are
  // stored for the key, which the empty list test relies on.
  bool GetPrintKey(int* key, std::string* title) override {
    *key = 31;
    *title = "现金账户余额表";
    return true;
  }
};

class ListPrintPdf : public qztest::PdfPrintFixture {
 protected:
  ListPrintPdf() {
    db.create(dir.file("year.lvd"));
    db.execute(qz_syscs::kCreateTable);
    // The application's year database and the list's data file name must point to the same
    // database, or the settings saved by the tests would not be found when printing.
    app.yearDb = &db;
    list.m_strDataFile = db.name();
    list.InsertColumns({80, 160, 100}, {"编号", "账户名称", "余额"});
    for (int i = 1; i <= 25; ++i)
      list.AddRow({"K" + std::to_string(100 + i), "账户甲乙" + std::to_string(i),
                   std::to_string(i * 1000) + ".50"});
  }
  platform::db::Database db;
  PrintableList list;
};

TEST_F(ListPrintPdf, EveryRowOnceOnThreePages) {
  // Ten rows a page: 2970 - 400 - 120 - 80 - 80 - 200 = 2090 of 200 high rows.
  CQzListPageSetup s;
  s.m_nKey = 31;
  s.m_heights[3] = 200;
  s.m_strTitle = "现金账户余额表";
  s.m_strHead = "单位：测试单位";
  s.m_nLeft = 250;
  // Top and bottom differ but still add up to 400, so the page count stays as computed while a
  // mix-up of the two would shift every checked position.
  s.m_nTop = 300;
  s.m_nBottom = 100;
  s.Save(&db);

  ASSERT_TRUE(list.OnCommand(qz_list_cmd::kPrintDirect));
  // The streamed text is evaluated only when the assertion fails, so shown[0] is not read while
  // the list is empty.
  ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  ASSERT_EQ(qztest::pdfPages(pdf), 3);
  std::filesystem::copy_file(pdf, "/tmp/qz_list_print.pdf",
                             std::filesystem::copy_options::overwrite_existing);

  const std::string all = qztest::pdfText(pdf);
  for (int i = 1; i <= 25; ++i) {
    const std::string id = "K" + std::to_string(100 + i);
    size_t count = 0;
    // All codes have exactly three digits, so none is the beginning of another and a plain
    // substring count is exact.
    for (size_t at = all.find(id); at != std::string::npos; at = all.find(id, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << id;
  }
  for (int p = 1; p <= 3; ++p) {
    const std::string page = qztest::pdfText(pdf, p);
    EXPECT_NE(page.find("现金账户余额表"), std::string::npos) << p;
    EXPECT_NE(page.find("第 " + std::to_string(p) + "/3 页"), std::string::npos) << page;
    EXPECT_NE(page.find("账户名称"), std::string::npos) << p;
  }
  const std::string third = qztest::pdfText(pdf, 3);
  EXPECT_NE(third.find("K121"), std::string::npos);
  EXPECT_NE(third.find("K125"), std::string::npos);
  // K120 is the twentieth row and so the last one of page two.
  EXPECT_EQ(third.find("K120"), std::string::npos);

  // Positions from the paper's edges, in points.
  const auto words = qztest::pdfWords(pdf, 1);
  const auto title = words.find("现金账户余额表");
  ASSERT_NE(title, words.end());
  // The title centres between the margins (250 left, 200 right).
  EXPECT_NEAR((title->second.xMin + title->second.xMax) / 2, (250 + 2100 - 200) / 2.0 * kPointsPerTenthMm, 3);
  // Vertical bands add up from the top edge: margin to 300, title to 420, head to 500, captions to
  // 700, first data row to 900.
  EXPECT_GT(title->second.yMin, 300 * kPointsPerTenthMm);
  EXPECT_LT(title->second.yMax, 420 * kPointsPerTenthMm);
  // The caption row: below title (120) and head (80), inside its 200-high row.
  const auto caption = words.find("编号");
  ASSERT_NE(caption, words.end());
  EXPECT_GT(caption->second.yMin, 500 * kPointsPerTenthMm);
  EXPECT_LT(caption->second.yMax, 700 * kPointsPerTenthMm);
  // The first row's first cell starts just inside the left margin.
  const auto first = words.find("K101");
  ASSERT_NE(first, words.end());
  EXPECT_GT(first->second.xMin, 250 * kPointsPerTenthMm);
  EXPECT_LT(first->second.xMin, 265 * kPointsPerTenthMm);
  EXPECT_GT(first->second.yMin, 700 * kPointsPerTenthMm);
  EXPECT_LT(first->second.yMax, 900 * kPointsPerTenthMm);
  // Amounts align right in their column (the list's third column is left
  // aligned here: its text starts after the second column).
  const auto head = words.find("单位：测试单位");
  ASSERT_NE(head, words.end());
  // The head text starts on the margin itself, while cell text is set in a little, hence the two
  // different checks.
  EXPECT_NEAR(head->second.xMin, 250 * kPointsPerTenthMm, 1.5);
}

// The printer is asked for the sheet as chosen, 2100 by 2970, and the finished PDF page is the
// turned one. Of the 17 rows that fit, one holds the captions, so 16 are left for data and 25 rows
// take two pages.
TEST_F(ListPrintPdf, LandscapeAsksForThePaperAsChosen) {
  CQzListPageSetup s;
  s.m_nKey = 31;
  s.m_nOrientation = 1;
  s.Save(&db);
  ASSERT_TRUE(list.OnCommand(qz_list_cmd::kPrintDirect));
  EXPECT_EQ(asked[0], 2100);
  EXPECT_EQ(asked[1], 2970);
  const std::string info = qztest::commandOutput("pdfinfo '" + pdf + "'");
  double w = 0, h = 0;
  std::sscanf(info.c_str() + info.find("Page size:"), "Page size: %lf x %lf", &w, &h);
  EXPECT_NEAR(w, 2970 * kPointsPerTenthMm, 1);
  EXPECT_NEAR(h, 2100 * kPointsPerTenthMm, 1);
  // 25 rows fit on one landscape page of 80-high rows? 2100-400-280 = 1420: 17 rows.
  EXPECT_EQ(qztest::pdfPages(pdf), 2);
}

// 2970 - 2600 - 120 - 80 - 80 = 90 leaves one 80-high row, which the captions need. With 0 data
// rows a page the job stops with its message before the printer is prepared.
TEST_F(ListPrintPdf, TooShortPaperPrintsNothing) {
  CQzListPageSetup s;
  s.m_nKey = 31;
  s.m_nTop = 1300;
  s.m_nBottom = 1300;
  s.Save(&db);
  // The command may still report itself as handled; what counts is that no page came out.
  EXPECT_FALSE(list.OnCommand(qz_list_cmd::kPrintDirect) && qztest::pdfPages(pdf) > 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "纸张长度太小！");
  EXPECT_EQ(prepared, 0);
}

// No settings are saved here, so the title comes from GetPrintKey and the foot from the defaults.
TEST_F(ListPrintPdf, AnEmptyListPrintsOnePage) {
  list.DeleteAllItems();
  ASSERT_TRUE(list.OnCommand(qz_list_cmd::kPrintDirect));
  EXPECT_EQ(qztest::pdfPages(pdf), 1);
  EXPECT_NE(qztest::pdfText(pdf).find("第 1/1 页"), std::string::npos);
  EXPECT_NE(qztest::pdfText(pdf).find("现金账户余额表"), std::string::npos);
}

}  // namespace
