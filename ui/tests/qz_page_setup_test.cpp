// The page setup record against a year file with its three tables.

#include "ui/qz_page_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/error.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

// These tests save a page setup record into a new database file, read it back and check both the
// record and the rows behind it. The fixture builds the database with its tables again for each
// test, so row counts can be taken over whole tables. Rows are found by a number and a field mode,
// and one save spreads over QZPAGESET, QZFONT (four rows) and FIELDWIDTH (a row per width).
// Several tests change the rows with plain SQL between Save and Load, to show what Load makes of
// data that Save did not write.
class PageSetupTest : public ::testing::Test {
 protected:
  PageSetupTest() {
    database.create(dir.file("2024.lvd"));
    CQzPageSetup::CreatePageTables(&database);
    CQzPageSetup::CreateFontTable(&database);
  }
  // The condition is pasted into the SQL as it stands, so callers quote their own literals. The
  // default 1=1 counts the whole table.
  int count(const std::string& table, const std::string& where = "1=1") {
    return DaoQueryInt(&database, "Select Count(*) From " + table + " Where " + where);
  }
  // A record that differs from the defaults everywhere.
  static CQzPageSetup sample() {
    // PageWidth, PageLength and PageCopies are not set here; the landscape test counts on the
    // default 2100 by 2970.
    CQzPageSetup ps;
    ps.AllPage = 0;
    ps.SelectPage = 1;
    ps.MaxPage = 9;
    ps.FromPage = 2;
    ps.ToPage = 3;
    ps.PageRow = 40;
    ps.PageLeft = 150;
    ps.PageTop = 160;
    ps.PageRight = 170;
    ps.PageBottom = 180;
    ps.TopicColor = 0x0000FF;
    ps.HeadColor = 0x00FF00;
    ps.TextColor = 0xFF0000;
    ps.TailColor = 0x808080;
    ps.OutBox = 0x123456;
    ps.FormLine = 0x654321;
    ps.lfHead.lfItalic = 1;
    ps.lfText.lfWeight = 700;
    ps.lfTail.lfUnderline = 1;
    ps.lfTail.lfStrikeOut = 1;
    ps.lfTopic.lfFaceName = "仿宋_GB2312";
    const int widths[] = {60, 120, 80};
    ps.SetWidths(3, widths);
    return ps;
  }

  // Members are destroyed in reverse order, so the folder must be declared before the database
  // whose file lies in it, and app before the scope that holds its address.
  qztest::TempDir dir{"qzpagesetup"};
  db::Database database;
  FakeQzApp app;
  ScopedQzApp scope{&app};
};

TEST_F(PageSetupTest, DefaultsAreBlackWithTheFourFonts) {
  CQzPageSetup ps;
  EXPECT_EQ(ps.PageWidth, 2100);
  EXPECT_EQ(ps.PageLength, 2970);
  EXPECT_EQ(ps.PageCopies, 1);
  EXPECT_EQ(ps.PageRow, 25);
  EXPECT_EQ(ps.MaxPage, 5);
  // The OR of the six colours is 0 only if each of them is 0.
  EXPECT_EQ(ps.TopicColor | ps.HeadColor | ps.TextColor | ps.TailColor | ps.OutBox | ps.FormLine, 0);
  EXPECT_EQ(ps.lfTopic.lfHeight, -29);
  EXPECT_EQ(ps.lfTopic.lfFaceName, "黑体");
  EXPECT_EQ(ps.lfHead.lfFaceName, "楷体_GB2312");
  EXPECT_EQ(ps.lfText.lfHeight, -14);
  EXPECT_EQ(ps.lfTail.lfFaceName, "楷体_GB2312");
  EXPECT_EQ(ps.lfText.lfCharSet, 134);
  EXPECT_EQ(ps.lfText.lfWeight, 400);
  EXPECT_EQ(ps.lfText.lfPitchAndFamily, 32);
  EXPECT_TRUE(ps.nWidths.empty());
  EXPECT_TRUE(ps.sFieldMode.empty());
}

TEST_F(PageSetupTest, SchemaHasTheColumnsInOrder) {
  const auto page = database.fields("QZPAGESET");
  // An ASSERT, because indexing up to page[20] is valid only with 21 columns.
  ASSERT_EQ(page.size(), 21u);
  EXPECT_EQ(page[1].name, "sFieldMode");
  EXPECT_EQ(page[1].type, db::FieldType::Text);
  EXPECT_EQ(page[1].size, 20);
  EXPECT_EQ(page[20].name, "FormLine");
  EXPECT_EQ(page[20].type, db::FieldType::Long);
  const auto font = database.fields("QZFONT");
  ASSERT_EQ(font.size(), 17u);
  EXPECT_EQ(font[16].name, "lfFaceName");
  EXPECT_EQ(font[16].size, 60);
  EXPECT_EQ(font[15].name, "lfPitchAndFamily");
  EXPECT_EQ(database.fields("FIELDWIDTH").size(), 4u);
}

TEST_F(PageSetupTest, RoundTripAndLandscapeExchange) {
  CQzPageSetup ps = sample();
  ps.PageCopies = 0;  // landscape: stored as the paper's own width and length
  ps.Save(&database, 301, "0");
  // Save exchanges the sides in the row only and Load exchanges them back: 2100 by 2970 is stored
  // as 2970 by 2100 and read as 2100 by 2970 again.
  EXPECT_EQ(DaoQueryInt(&database, "Select Max(PageWidth) From QZPAGESET Where nFlag=301"), 2970);
  EXPECT_EQ(DaoQueryInt(&database, "Select Max(PageLength) From QZPAGESET Where nFlag=301"), 2100);
  EXPECT_EQ(count("QZFONT", "nFlag=301"), 4);
  EXPECT_EQ(count("FIELDWIDTH", "nFlag=301"), 3);

  CQzPageSetup loaded;
  loaded.Load(&database, 301, "0");
  EXPECT_EQ(loaded.PageWidth, 2100);
  EXPECT_EQ(loaded.PageLength, 2970);
  EXPECT_FALSE(loaded != ps);
  // Checked separately because the comparison above leaves sFieldMode out.
  EXPECT_EQ(loaded.sFieldMode, "0");
  EXPECT_EQ(loaded.nWidths, (std::vector<int>{60, 120, 80}));
  EXPECT_EQ(loaded.lfTopic.lfFaceName, "仿宋_GB2312");
  EXPECT_EQ(loaded.lfTail.lfStrikeOut, 1);

  // Saving again replaces the rows; no widths leaves none.
  loaded.nWidths.clear();
  loaded.Save(&database, 301, "0");
  EXPECT_EQ(count("QZPAGESET"), 1);
  EXPECT_EQ(count("QZFONT"), 4);
  EXPECT_EQ(count("FIELDWIDTH"), 0);
}

TEST_F(PageSetupTest, MissingRowGivesTheModuleDefault) {
  int calls = 0;
  app.defaultPageSetup = [&](int nFlag, const std::string& mode, CQzPageSetup* r) {
    ++calls;
    EXPECT_EQ(nFlag, 410);
    EXPECT_EQ(mode, "2");
    r->PageCopies = 0;  // the module's forms are landscape
    r->PageLeft = 100;
    r->SetWidths(std::vector<int>{1, 2});
  };
  CQzPageSetup ps = sample();
  ps.lfHead.lfFaceName = "保留";
  // No row matches, so Load takes the reset values and calls the module's hook once. It still goes
  // by the width table afterwards, which is why the hook's widths 1 and 2 do not survive.
  ps.Load(&database, 410, "2");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ps.PageWidth, 2970);  // the default paper, exchanged for landscape
  EXPECT_EQ(ps.PageLength, 2100);
  EXPECT_EQ(ps.PageLeft, 100);
  EXPECT_EQ(ps.PageRow, 25);
  EXPECT_EQ(ps.TopicColor, 0);
  EXPECT_EQ(ps.lfHead.lfFaceName, "楷体_GB2312");  // the reset font: no font rows either
  EXPECT_TRUE(ps.nWidths.empty());                 // no width rows
  EXPECT_EQ(ps.sFieldMode, "2");

  // Reset keeps the widths and the field mode.
  ps.SetWidths(std::vector<int>{5});
  // Reset runs the hook again, so 5 gives way to 1 and 2. Unlike after Load, they stay.
  ps.Reset(410, "2");
  EXPECT_EQ(ps.nWidths, (std::vector<int>{1, 2}));
  EXPECT_EQ(ps.sFieldMode, "2");
}

TEST_F(PageSetupTest, MissingFontRowKeepsTheFont) {
  sample().Save(&database, 5, "0");
  // nOrd 1 is the head font. The page row still exists, so nothing is reset and the face set
  // before Load remains.
  database.execute("Delete From QZFONT Where nOrd=1");
  CQzPageSetup ps;
  ps.lfHead.lfFaceName = "保留";
  ps.Load(&database, 5, "0");
  EXPECT_EQ(ps.lfHead.lfFaceName, "保留");
  EXPECT_EQ(ps.lfTopic.lfFaceName, "仿宋_GB2312");
}

TEST_F(PageSetupTest, ComparisonIgnoresOnlyTheFieldMode) {
  CQzPageSetup a = sample();
  CQzPageSetup b = a;
  b.sFieldMode = "other";
  EXPECT_FALSE(a != b);
  b.lfText.lfFaceName = "宋体x";
  EXPECT_TRUE(a != b);
  // Copying a again before each change leaves one difference at a time, so each check proves that
  // its own member is compared.
  b = a;
  b.nWidths.push_back(1);
  EXPECT_TRUE(a != b);
  b = a;
  b.FormLine = 1;
  EXPECT_TRUE(a != b);
  b = a;
  b.lfTail.lfQuality = 2;
  EXPECT_TRUE(a != b);
  b = a;
  b.AllPage = 7;
  EXPECT_TRUE(a != b);

  // SetWidths with nothing keeps the widths.
  EXPECT_EQ(b.SetWidths(0, nullptr), 0);
  EXPECT_EQ(b.nWidths.size(), 3u);
}

TEST_F(PageSetupTest, FieldModeWithQuoteOrBlanksDoesNotPileUp) {
  for (const std::string mode : {"O'K", " 3 ", "3"}) {
    SCOPED_TRACE(mode);
    CQzPageSetup ps = sample();
    ps.PageRow = 50;
    ps.Save(&database, 7, mode);
    ps.PageRow = 60;
    ps.Save(&database, 7, mode);
    CQzPageSetup loaded;
    loaded.Load(&database, 7, mode);
    EXPECT_EQ(loaded.PageRow, 60);
    EXPECT_EQ(loaded.nWidths.size(), 3u);
  }
  // " 3 " and "3" are the same layout.
  EXPECT_EQ(count("QZPAGESET"), 2);
  // Two layouts remain after six saves: 2 x 4 fonts and 2 x 3 widths.
  EXPECT_EQ(count("QZFONT"), 8);
  EXPECT_EQ(count("FIELDWIDTH"), 6);
  EXPECT_EQ(count("QZPAGESET", "sFieldMode='O''K'"), 1);

  // Rows left untrimmed by an older save are replaced too.
  database.execute("Update QZPAGESET Set sFieldMode=' 3' Where sFieldMode='3'");
  // The row now holds ' 3', so Save has to match it by its trimmed value; otherwise a third page
  // row would appear.
  sample().Save(&database, 7, "3");
  EXPECT_EQ(count("QZPAGESET"), 2);
}

TEST_F(PageSetupTest, ByteMembersKeepTheirLowByte) {
  sample().Save(&database, 8, "0");
  // 257 is 256 + 1 and reads as 1, 390 is 256 + 134 and reads as 134, and -1 reads as 255. The
  // weight is no byte member, so 700 stays whole.
  database.execute(
      "Update QZFONT Set lfItalic=257, lfCharSet=390, lfPitchAndFamily=-1 Where nOrd=2");
  CQzPageSetup ps;
  ps.Load(&database, 8, "0");
  EXPECT_EQ(ps.lfText.lfItalic, 1);
  EXPECT_EQ(ps.lfText.lfCharSet, 134);
  EXPECT_EQ(ps.lfText.lfPitchAndFamily, 255);
  EXPECT_EQ(ps.lfText.lfWeight, 700);
}

TEST_F(PageSetupTest, NumbersAnotherProgramLeftEmptyReadAsZeroAndAreNotSavedBack) {
  CQzPageSetup stored = sample();
  stored.nWidths = {60, 120};
  stored.Save(&database, 11, "0");
  database.execute("Update QZPAGESET Set PageRow=Null, PageLeft=Null Where nFlag=11");
  database.execute("Update QZFONT Set lfHeight=Null, lfWeight=Null, lfItalic=Null Where nOrd=2");
  // NFIELD counts from 0, so this empties the second width, 120.
  database.execute("Update FIELDWIDTH Set NWIDTH=Null Where NFLAG=11 And NFIELD=1");
  CQzPageSetup ps;
  ps.Load(&database, 11, "0");
  EXPECT_EQ(ps.PageRow, 0);
  EXPECT_EQ(ps.PageLeft, 0);
  EXPECT_EQ(ps.lfText.lfHeight, 0);
  EXPECT_EQ(ps.lfText.lfWeight, 0);
  EXPECT_EQ(ps.lfText.lfItalic, 0);
  EXPECT_EQ(ps.nWidths, (std::vector<int>{60, 0}));
  ps.Save(&database, 11, "0");
  // The sample's own numbers are far below 1000 (the largest width left is 60), so a large number
  // written in place of an empty cell would show.
  for (const char* sql : {"Select Max(PageRow) From QZPAGESET Where nFlag=11",
                          "Select Max(lfHeight) From QZFONT Where nFlag=11",
                          "Select Max(NWIDTH) From FIELDWIDTH Where NFLAG=11"})
    EXPECT_LT(DaoQueryInt(&database, sql), 1000) << sql;
}

TEST_F(PageSetupTest, FailingSaveLeavesTheStoredRows) {
  CQzPageSetup stored = sample();
  stored.Save(&database, 9, "0");

  // Counts whole tables, so it holds only while the rows of mode "0" are the only ones and
  // FIELDWIDTH exists.
  auto expectUnchanged = [&] {
    CQzPageSetup loaded;
    loaded.Load(&database, 9, "0");
    EXPECT_FALSE(loaded != stored);
    EXPECT_EQ(count("QZPAGESET"), 1);
    EXPECT_EQ(count("QZFONT"), 4);
    EXPECT_EQ(count("FIELDWIDTH"), 3);
  };

  CQzPageSetup wide = stored;
  wide.PageRow = 99;
  // With two bytes to a Chinese character the face is longer than the 60 that lfFaceName holds.
  wide.lfTail.lfFaceName = std::string(31, 'F') + "宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体";
  try {
    wide.Save(&database, 9, "0");
    ADD_FAILURE() << "a face too wide was saved";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), db::errc::kFieldTooSmall);
  }
  expectUnchanged();

  wide = stored;
  // sFieldMode holds 20, so ten characters just fit and eleven do not.
  EXPECT_THROW(wide.Save(&database, 9, "一二三四五六七八九十一"), db::Error);  // 22 bytes
  EXPECT_NO_THROW(wide.Save(&database, 9, "一二三四五六七八九十"));          // 20 bytes
  // Removes the layout the 20-byte save added, or the total counts below would be doubled.
  database.execute("Delete From QZPAGESET Where nFlag=9 And sFieldMode<>'0'");
  database.execute("Delete From QZFONT Where nFlag=9 And sFieldMode<>'0'");
  database.execute("Delete From FIELDWIDTH Where nFlag=9 And sFieldMode<>'0'");
  expectUnchanged();

  // A statement failing part-way (the widths table is gone) rolls back the
  // page and font rows.
  database.execute("DROP TABLE FIELDWIDTH");
  wide = stored;
  wide.PageRow = 99;
  wide.lfText.lfFaceName = "黑体";
  EXPECT_THROW(wide.Save(&database, 9, "0"), db::Error);
  // Queried directly, since a Load would need the dropped table. 40 is the stored PageRow; 99
  // would mean the page row outlived the failed save.
  EXPECT_EQ(DaoQueryInt(&database, "Select Max(PageRow) From QZPAGESET Where nFlag=9"), 40);
  EXPECT_EQ(count("QZFONT", "nFlag=9"), 4);
  EXPECT_EQ(count("QZFONT", "lfFaceName='黑体'"), 0);
}

}  // namespace
