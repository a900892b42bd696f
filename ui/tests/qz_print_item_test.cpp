// Fixed-position print items: line splitting and their parameter rows.

#include "ui/qz_print_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qz_file_helper.h"
#include "foundation/qz_sys_cs.h"
#include "testsupport/temp_dir.h"

namespace {

// Checks how a print item breaks its text into lines and how its settings travel through a
// parameter row. Splitting is tested on items in memory, and reading on rows built by hand,
// including short and malformed ones. The last test saves items to a database and loads them back
// singly and as a list.
TEST(PrintItemSplit, LinesOfTheGivenWidth) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"ABCDEF", 0, {"ABCDEF"}},
      {"ABCDEF", 4, {"ABCD", "EF"}},
      {"ABCDEF", 1, {"AB", "CD", "EF"}},  // 1 counts as 2
      {"中文", 3, {"中", "文"}},           // a character never straddles a line end
      {"中文字", 1, {"中", "文", "字"}},
      {"a中b", 2, {"a", "中", "b"}},
      {"", 0, {""}},
      {"", 5, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.width));
    CQzPrintItem item;
    item.m_nNumber = 3;  // a module field prints its text
    item.m_strName = "名称";
    item.m_strText = c.text;
    item.m_nWidth = c.width;
    std::vector<std::string> lines;
    // The result is the number of lines, and empty text still gives one empty line.
    EXPECT_EQ(item.SplitLines(lines), static_cast<int>(c.lines.size()));
    EXPECT_EQ(lines, c.lines);
  }
}

// From number 1000 on, the name is printed and the text is ignored.
TEST(PrintItemSplit, UserFieldPrintsItsName) {
  CQzPrintItem item;
  item.m_nNumber = 1000;
  item.m_strName = "收款人";
  item.m_strText = "不打印";
  std::vector<std::string> lines;
  item.SplitLines(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"收款人"});
}

TEST(PrintItemRow, ReadsUpToSixNumbersAndTheFace) {
  LOGFONT def;
  // Expected values for missing parts come from the default font itself, so the cases don't depend
  // on what that font is.
  CQzFileHelper().GetDefaultFont(def);
  struct Case {
    std::string value;
    // The row holds x, y, height, weight, italic and a sixth number that packs two settings: its
    // last digit is the underline and the rest is the width. So 121 reads as width 12 with
    // underline, and 30 as width 3 without.
    int x, y, height, weight, italic, underline, width;
    std::string face;
  };
  const std::vector<Case> cases = {
      {"100 200 14 400 0 121 黑体", 100, 200, 14, 400, 0, 1, 12, "黑体"},
      // Read back trimmed: the sixth number has no blank after it.
      {"1 2 3 4 5 121", 1, 2, 3, 4, 5, 1, 12, def.lfFaceName},
      {"  7   8 20 700 1 30   楷体_GB2312", 7, 8, 20, 700, 1, 0, 3, "楷体_GB2312"},
      // A missing sixth number: default width, no underline.
      {"100 200", 100, 200, def.lfHeight, def.lfWeight, 0, 0, 0, def.lfFaceName},
      {"100 200 16 400 1", 100, 200, 16, 400, 1, 0, 0, def.lfFaceName},
      // Reading stops at the first text that is not a number.
      {"5 x 9", 5, 0, def.lfHeight, def.lfWeight, 0, 0, 0, def.lfFaceName},
      {"", 0, 0, def.lfHeight, def.lfWeight, 0, 0, 0, def.lfFaceName},
      {"-10 -20 14 400 0 0 Face With Blanks", -10, -20, 14, 400, 0, 0, 0, "Face With Blanks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CQzSysCs row;
    row.Set(700, 4, "日期", c.value);
    CQzPrintItem item;
    // A leftover value, to show that reading a row clears the text instead of keeping what the
    // item held before.
    item.m_strText = "旧值";
    item.FromSysCs(row);
    EXPECT_EQ(item.m_nNumber, 4);
    EXPECT_EQ(item.m_strName, "日期");
    EXPECT_EQ(item.m_strText, "");
    EXPECT_EQ(item.m_nX, c.x);
    EXPECT_EQ(item.m_nY, c.y);
    EXPECT_EQ(item.m_nHeight, c.height);
    // In "5 x 9" the 9 after the bad text is not picked up for a later setting, so height and
    // weight keep their defaults.
    EXPECT_EQ(item.m_nWeight, c.weight);
    EXPECT_EQ(item.m_nItalic, c.italic);
    EXPECT_EQ(item.m_nUnderline, c.underline);
    EXPECT_EQ(item.m_nWidth, c.width);
    EXPECT_EQ(item.m_strFace, c.face);
  }
}

// Gives a test an empty parameter table in a temporary year file. The directory is declared first
// and so outlives the database in it.
class PrintItemDbTest : public ::testing::Test {
 protected:
  PrintItemDbTest() {
    db.create(dir.file("year.lvd"));
    db.execute(qz_syscs::kCreateTable);
  }
  qztest::TempDir dir{"qzprintitem"};
  platform::db::Database db;
};

TEST_F(PrintItemDbTest, RowsRoundTripAndLoadAllSkipsThePaper) {
  CQzPrintItem a;
  a.m_nNumber = 2;
  a.m_strName = "金额";
  a.m_strText = "不保存";
  a.m_nX = 1234;
  a.m_nY = 567;
  a.m_nHeight = 20;
  a.m_nWeight = 700;
  a.m_nItalic = 1;
  a.m_nUnderline = 1;
  a.m_nWidth = 12;
  a.m_strFace = "黑体";
  CQzPrintItem b;  // no face: stored with a trailing blank that reads back trimmed
  b.m_nNumber = 1001;
  b.m_strName = "自定义";
  b.m_nWidth = 7;
  b.m_strFace.clear();
  a.Save(9300, &db);
  b.Save(9300, &db);
  CQzSysCs paper;
  // Number 0 under the same kind holds the paper size, not a field, so the list must leave it out.
  paper.Set(9300, 0, "纸张尺寸", "2400 1400");
  ASSERT_EQ(paper.Insert(paper, &db), 1);
  CQzSysCs other;
  // A well-formed row under the neighbouring kind, which must not turn up in the list for 9300.
  other.Set(9301, 1, "别的", "1 1 1 1 1 1 x");
  ASSERT_EQ(other.Insert(other, &db), 1);

  CQzPrintItem loaded;
  EXPECT_EQ(loaded.Load(9300, 2, &db), 1);
  a.m_strText.clear();
  EXPECT_EQ(loaded.m_strName, a.m_strName);
  EXPECT_EQ(loaded.m_nX, 1234);
  EXPECT_EQ(loaded.m_nY, 567);
  EXPECT_EQ(loaded.m_nHeight, 20);
  EXPECT_EQ(loaded.m_nWeight, 700);
  EXPECT_EQ(loaded.m_nItalic, 1);
  EXPECT_EQ(loaded.m_nUnderline, 1);
  EXPECT_EQ(loaded.m_nWidth, 12);
  EXPECT_EQ(loaded.m_strFace, "黑体");
  // Load tells its outcomes apart: 1 for a row found, 0 for no such number and -1 without a
  // database.
  EXPECT_EQ(loaded.Load(9300, 77, &db), 0);
  EXPECT_EQ(loaded.Load(9300, 2, nullptr), -1);

  std::vector<CQzPrintItem> items;
  EXPECT_EQ(CQzPrintItem::LoadAll(9300, items, &db), 2);
  ASSERT_EQ(items.size(), 2u);
  // The list comes in ascending field number.
  EXPECT_EQ(items[0].m_nNumber, 2);
  EXPECT_EQ(items[1].m_nNumber, 1001);
  EXPECT_EQ(items[1].m_nWidth, 7);  // kept although the row ends in the sixth number
  // An empty face is not restored as empty: the item loads with the face a new item has.
  EXPECT_EQ(items[1].m_strFace, CQzPrintItem().m_strFace);
}

}  // namespace
