#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_file_helper.h"
#include "report/qz_rn_doc_model.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace {

const std::string kSep(1, kQzrnLayerSep);

class QzrnExportTest : public ::testing::Test {
 protected:
  QzrnExportTest() { QzSetApp(&app); }
  ~QzrnExportTest() override { QzSetApp(nullptr); }

  // A 2 x 2 sheet: codes in the display texts, an empty display text with
  // fetch and audit formulas.
  void MakeSmall(CQzrnData& d) {
    QzrnSizeSheet(d, 2, 2);
    d.m_cellTexts = {"\x1bG" "甲" "\x1bH", "1234.5" + kSep + "f", "", " " + kSep + "get(A1)" + kSep + "A1>0"};
  }

  qztest::TempDir dir{"qzrnexport"};
  FakeQzApp app;
  ScopedMessages messages;
};

TEST_F(QzrnExportTest, TextExport) {
  CQzrnData d;
  MakeSmall(d);
  ASSERT_TRUE(d.ExportText(dir.file("a.txt"), 0));
  // GB18030 bytes, tabs between cells, CR LF between rows, no final break.
  EXPECT_EQ(ReadBytes(dir.file("a.txt")), "\xBC\xD7\t1234.5\r\n\t ");
  ASSERT_TRUE(d.ExportText(dir.file("b.txt"), 1));
  EXPECT_EQ(ReadBytes(dir.file("b.txt")), "\xBC\xD7\t1234.5\r\n\tget(A1)");
  ASSERT_TRUE(d.ExportText(dir.file("c.txt"), 2));
  EXPECT_EQ(ReadBytes(dir.file("c.txt")), "\xBC\xD7\t1234.5\r\n\tA1>0");

  // An existing file is replaced only when that was confirmed.
  EXPECT_FALSE(d.ExportText(dir.file("a.txt"), 1));
  EXPECT_NE(messages.texts().find("已经存在"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.file("a.txt")), "\xBC\xD7\t1234.5\r\n\t ");
  EXPECT_TRUE(d.ExportText(dir.file("a.txt"), 1, true));
  EXPECT_EQ(ReadBytes(dir.file("a.txt")), "\xBC\xD7\t1234.5\r\n\tget(A1)");
}

// A formula of several lines (pasted into the formula dialog) or a value
// with a tab keeps the file's rows and columns: each tab and line break in
// it is written as a blank.
TEST_F(QzrnExportTest, TextExportKeepsOneRowPerSheetRow) {
  CQzrnData d;
  QzrnSizeSheet(d, 2, 2);
  d.m_cellTexts = {"甲", kSep + "sum(A1)\r\n+1", "a\tb", " " + kSep + "get(A1)\n*2"};
  ASSERT_TRUE(d.ExportText(dir.file("lines.txt"), 1)) << messages.texts();
  EXPECT_EQ(platform::text::fromGbk(ReadBytes(dir.file("lines.txt"))),
            "甲\tsum(A1)  +1\r\na b\tget(A1) *2");
}

TEST_F(QzrnExportTest, ExportAsksLogsOnlyAfterSuccessAndNeedsTheRight) {
  CQzrnData d;
  MakeSmall(d);
  std::string proposed;
  QzrnExportTarget answer;
  bool answerYes = false;
  auto chooser = [&](const std::string& title, QzrnExportTarget& target) {
    proposed = title;
    target = answer;
    return answerYes;
  };
  // Cancelled: nothing written, nothing logged.
  answer = {dir.file("x.txt"), 0, false};
  d.Export(0, chooser);
  EXPECT_EQ(proposed, "Ravonel报表");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.txt")));
  EXPECT_TRUE(app.logRows.empty());

  answerYes = true;
  d.Export(0, chooser);
  ASSERT_EQ(app.logRows.size(), 1u);
  EXPECT_EQ(app.logRows[0].first, 29);
  EXPECT_EQ(app.logRows[0].second, "“Ravonel报表”导出：“" + dir.file("x.txt") + "”");

  // A failed export (the file exists and replacing it was not confirmed)
  // writes no log line; an unknown type exports nothing.
  d.m_strName = "月报";
  d.Export(0, chooser);
  answer.type = 2;
  answer.path = dir.file("y.txt");
  d.Export(0, chooser);
  EXPECT_FALSE(std::filesystem::exists(dir.file("y.txt")));
  EXPECT_EQ(app.logRows.size(), 1u);

  answer = {dir.file("y.xlsx"), 1, false};
  d.Export(0, chooser);
  EXPECT_TRUE(std::filesystem::exists(dir.file("y.xlsx")));
  ASSERT_EQ(app.logRows.size(), 2u);
  EXPECT_EQ(app.logRows[1].second, "“月报”导出：“" + dir.file("y.xlsx") + "”");

  // The installed chooser serves the command's form; none installed: cancelled.
  answer = {dir.file("z.txt"), 0, false};
  d.Export(0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("z.txt")));
  QzrnSetExportChooser(chooser);
  d.Export(0);
  QzrnSetExportChooser(nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.file("z.txt")));
  EXPECT_EQ(app.logRows.size(), 3u);

  // Without the export right nothing is asked.
  app.allPowers = false;
  proposed.clear();
  d.Export(0, chooser);
  EXPECT_EQ(proposed, "");
  app.powers = "0012";
  d.Export(0, chooser);
  EXPECT_EQ(proposed, "月报");
}

TEST_F(QzrnExportTest, FontAtLeadingCodesAndAfterVisibleBytes) {
  CQzrnData d;
  LOGFONT font;
  std::uint32_t color = 1;
  d.GetFontAt("ab", 0, font, color);
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(color, 0u);
  const std::string text = "\x1bO黑体\x1c\x1bP20\x1c\x1bQ255\x1c\x1b" "A中\x1bG\x1b" "Cx\x1b" "E";
  d.GetFontAt(text, 0, font, color);
  EXPECT_EQ(font.lfFaceName, "黑体");
  EXPECT_EQ(font.lfHeight, 20);
  EXPECT_EQ(color, 255u);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_EQ(font.lfWeight, 400);
  d.GetFontAt(text, 1, font, color);  // the double-byte character is taken whole
  EXPECT_EQ(font.lfWeight, 400);
  d.GetFontAt(text, 3, font, color);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_TRUE(font.lfUnderline);
  EXPECT_FALSE(font.lfStrikeOut);
  // A value code without FS is the ESC alone.
  d.GetFontAt("\x1bP20", 0, font, color);
  EXPECT_EQ(font.lfHeight, 14);
}

TEST_F(QzrnExportTest, ExcelWorkbookCarriesTheLayout) {
  CQzrnData d;
  QzrnSizeSheet(d, 2, 5);
  d.m_rowHeights = {80, 100};
  d.m_colWidths = {200, 300, 200, 200, 200};
  d.m_cellTexts = {"\x1bP20\x1c\x1bG标题", "跨栏", "hidden", "hidden too", "-7",
                   "1234.5", "0012", "=SUM(A1)", "", "x"};
  // B1:D1 is one text span.
  for (int c = 1; c <= 3; ++c) {
    d.m_cellAligns[static_cast<std::size_t>(c)] = {6, 0};
    d.m_spanStarts[static_cast<std::size_t>(c)] = {1, 0};
    d.m_spanEnds[static_cast<std::size_t>(c)] = {3, 0};
  }
  d.m_gridLines[static_cast<std::size_t>(d.PointIndex(4, 0))] = {2, 1};  // right edge of the span: thick
  d.m_gridLines[static_cast<std::size_t>(d.PointIndex(1, 1))] = {1, 3};  // bottom of the span: dotted
  d.m_cellFormats[0] = {-1, 2};  // A1 text
  d.m_cellFormats[5] = {2, 2};   // A2 #,##0.00
  d.m_cellFormats[6] = {-1, 2};  // B2 text: stays "0012"
  d.m_cellFormats[7] = {0, 2};   // C2 #,##0.00, the formula text stays text
  d.m_cellFormats[8] = {1, 3};   // D2 #,##0.0##
  d.m_cellAligns[5] = {1, 1};
  d.m_cellAligns[6] = {0, 2};
  const std::string path = dir.file("r.xlsx");
  ASSERT_TRUE(d.ExportExcel(path, 0)) << messages.texts();

  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string styles = qztest::unzipMember(path, "xl/styles.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  // Heights 80 -> 22 points, 100 -> 28; widths 200 -> 9, 300 -> 13.
  EXPECT_NE(xml.find("ht=\"22\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("ht=\"28\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<col min=\"1\" max=\"1\" width=\"9.7"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<col min=\"2\" max=\"2\" width=\"13.7"), std::string::npos) << xml;
  // One merge for the span; its other cells hold nothing.
  EXPECT_NE(xml.find("<mergeCell ref=\"B1:D1\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<mergeCell ", xml.find("<mergeCell ") + 1), std::string::npos) << xml;
  EXPECT_EQ(strings.find("hidden"), std::string::npos) << strings;
  // Numbers in number cells become numbers; text cells and "=" texts stay text.
  EXPECT_NE(xml.find("<c r=\"A2\" s=\""), std::string::npos);
  EXPECT_NE(xml.find("<v>1234.5</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>-7</v>"), std::string::npos) << xml;
  EXPECT_NE(strings.find(">0012<"), std::string::npos) << strings;
  EXPECT_NE(strings.find(">=SUM(A1)<"), std::string::npos) << strings;
  EXPECT_EQ(xml.find("<f>"), std::string::npos) << xml;
  // Formats, borders, alignments and fonts.
  EXPECT_NE(styles.find("formatCode=\"#,##0.00;-#,##0.00;\""), std::string::npos) << styles;
  // Decimals the sheet shows are never rounded away: no whole-number format.
  EXPECT_EQ(styles.find("formatCode=\"#,##0;"), std::string::npos) << styles;
  EXPECT_NE(styles.find("formatCode=\"#,##0.0##;-#,##0.0##;\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("numFmtId=\"49\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<right style=\"thick\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<bottom style=\"dotted\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<left style=\"thin\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("horizontal=\"right\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<alignment horizontal=\"right\"/>"), std::string::npos) << styles;  // bottom is the default
  EXPECT_NE(styles.find("vertical=\"top\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<sz val=\"15\"/>"), std::string::npos) << styles;  // height 20
  EXPECT_NE(styles.find("<sz val=\"10\"/>"), std::string::npos) << styles;  // the default 14
  EXPECT_NE(styles.find("<b/>"), std::string::npos) << styles;

  // An existing workbook is replaced only when that was confirmed.
  EXPECT_FALSE(d.ExportExcel(path, 0));
  EXPECT_TRUE(d.ExportExcel(path, 0, true));
}

TEST_F(QzrnExportTest, ExcelExportOfSizesAndFontsAWorkbookCannotHold) {
  CQzrnData d;
  QzrnSizeSheet(d, 3, 3);
  // 200 mm is the tallest row the size dialog allows: above the 409 points
  // of a workbook row. A width read from a file may be as wild.
  d.m_rowHeights = {2000, 80, -5};
  d.m_colWidths = {200, 100000, -300};
  const std::string longFace = "\x1bO" + std::string(200, 'x') + "\x1c";
  d.m_cellTexts = {"\x1bO\x1c无字体名", longFace + "长字体名", "2", "", "", "", "", "", ""};
  const std::string path = dir.file("big.xlsx");
  ASSERT_TRUE(d.ExportExcel(path, 0)) << messages.texts();
  EXPECT_TRUE(messages.texts().empty()) << messages.texts();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  EXPECT_NE(xml.find("ht=\"409\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("ht=\"22\""), std::string::npos) << xml;
  const std::size_t row3 = xml.find("<row r=\"3\"");
  ASSERT_NE(row3, std::string::npos) << xml;
  EXPECT_EQ(xml.substr(row3, xml.find('>', row3) - row3).find("ht="), std::string::npos) << xml;
  EXPECT_NE(xml.find("<col min=\"2\" max=\"2\" width=\"255.7"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<col min=\"3\""), std::string::npos) << xml;
  EXPECT_NE(strings.find("无字体名"), std::string::npos) << strings;
  EXPECT_NE(strings.find("长字体名"), std::string::npos) << strings;
}

// A cell with a number format shows a text as a number only when it is a
// plain decimal number; the workbook holds such a text as that number and
// any other text as written, as the sheet shows it. A dash or point without
// a digit is a word on the sheet (a dash for "none"), not a zero that the
// workbook would show blank.
TEST_F(QzrnExportTest, ExcelNumberCellsHoldNumbersOnlyWhereTheSheetShowsThem) {
  const struct {
    const char* text;
    const char* value;  // the number written, or nullptr for the text as written
  } cases[] = {
      {"1234.5", "1234.5"}, {"-7", "-7"},     {"007.50", "7.5"}, {"0", "0"},
      {"1e5", nullptr},     {"+86", nullptr}, {" 12", nullptr},  {"1,234", nullptr},
      {"2E3", nullptr},     {"12 ", nullptr}, {"甲1", nullptr},  {"-", nullptr},
      {".", nullptr},       {"-.", nullptr},
  };
  const int n = static_cast<int>(std::size(cases));
  CQzrnData d;
  QzrnSizeSheet(d, n, 1);
  for (int r = 0; r < n; ++r) {
    d.m_cellTexts[static_cast<std::size_t>(r)] = cases[r].text;
    d.m_cellFormats[static_cast<std::size_t>(r)] = {2, 2};
  }
  const std::string path = dir.file("numbers.xlsx");
  ASSERT_TRUE(d.ExportExcel(path, 0)) << messages.texts();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  for (int r = 0; r < n; ++r) {
    const std::string ref = "A" + std::to_string(r + 1);
    const std::size_t at = xml.find("<c r=\"" + ref + "\"");
    ASSERT_NE(at, std::string::npos) << ref;
    const std::string cell = xml.substr(at, xml.find("</c>", at) - at);
    if (cases[r].value) {
      EXPECT_EQ(cell.find("t=\"s\""), std::string::npos) << cases[r].text << ": " << cell;
      EXPECT_NE(cell.find("<v>" + std::string(cases[r].value) + "</v>"), std::string::npos)
          << cases[r].text << ": " << cell;
    } else {
      EXPECT_NE(cell.find("t=\"s\""), std::string::npos) << cases[r].text << ": " << cell;
      EXPECT_NE(strings.find(">" + std::string(cases[r].text) + "<"), std::string::npos)
          << cases[r].text;
    }
  }
}

// Spans anywhere on the sheet: a span keeps only the dimensions its
// alignment codes lay text across, and stores 0 in the other one.
TEST_F(QzrnExportTest, ExcelMergesSpansAwayFromTheFirstRowAndColumn) {
  CQzrnData d;
  QzrnSizeSheet(d, 4, 4);
  struct Span {
    int c0, r0, c1, r1;
    QzCellPair align, start, end;
  };
  const Span spans[] = {
      {1, 0, 2, 1, {4, 4}, {1, 0}, {2, 1}},  // B1:C2, both ways
      {3, 0, 3, 2, {1, 4}, {0, 0}, {0, 2}},  // D1:D3, across rows only
      {0, 3, 2, 3, {5, 0}, {0, 0}, {2, 0}},  // A4:C4, across columns only
  };
  for (const Span& sp : spans)
    for (int r = sp.r0; r <= sp.r1; ++r)
      for (int c = sp.c0; c <= sp.c1; ++c) {
        const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
        d.m_cellAligns[i] = sp.align;
        d.m_spanStarts[i] = sp.start;
        d.m_spanEnds[i] = sp.end;
        d.m_cellTexts[i] = c == sp.c0 && r == sp.r0 ? "span" + std::to_string(c) + std::to_string(r) : "hidden";
      }
  const std::string path = dir.file("spans.xlsx");
  ASSERT_TRUE(d.ExportExcel(path, 0)) << messages.texts();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  for (const char* ref : {"B1:C2", "D1:D3", "A4:C4"})
    EXPECT_NE(xml.find(std::string("<mergeCell ref=\"") + ref + "\"/>"), std::string::npos) << ref << xml;
  EXPECT_NE(xml.find("<mergeCells count=\"3\">"), std::string::npos) << xml;
  EXPECT_EQ(strings.find("hidden"), std::string::npos) << strings;
  for (const char* text : {">span10<", ">span30<", ">span03<"}) EXPECT_NE(strings.find(text), std::string::npos) << text;
}

// The default face is 宋体 in data and files: a font change in that face
// writes no face code, report files and workbooks name 宋体 where a cell has
// no face of its own, and a face the user chose stays as chosen.
TEST_F(QzrnExportTest, TheDefaultFaceIsSongTiInCellTextsFilesAndWorkbooks) {
  LOGFONT font;
  CQzFileHelper().GetDefaultFont(font);
  EXPECT_EQ(font.lfFaceName, "宋体");
  std::string bold = "甲乙";
  CQzrnDocModel::ApplyFontToText(bold, 0, 4, font, 0, "\x1bO\x1bG");  // face and bold as the format bar sends them
  EXPECT_EQ(bold, "\x1bG甲乙");
  std::string chosen = "丙";
  LOGFONT kai = font;
  kai.lfFaceName = "楷体_GB2312";
  CQzrnDocModel::ApplyFontToText(chosen, 0, 2, kai, 0, "\x1bO");
  EXPECT_EQ(chosen, "\x1bO楷体_GB2312\x1c丙");

  CQzrnData d;
  QzrnSizeSheet(d, 1, 2);
  d.m_cellTexts = {bold, chosen};
  ASSERT_TRUE(d.SaveFile(dir.file("f.RVN")));
  const std::string bytes = ReadBytes(dir.file("f.RVN"));
  EXPECT_EQ(bytes.find("WenQuanYi"), std::string::npos);
  EXPECT_NE(bytes.find("\x1bO" + platform::text::toGbk("楷体_GB2312") + "\x1c"), std::string::npos);
  ASSERT_TRUE(d.ExportExcel(dir.file("f.xlsx"), 0));
  const std::string styles = qztest::unzipMember(dir.file("f.xlsx"), "xl/styles.xml");
  EXPECT_NE(styles.find("<name val=\"宋体\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<name val=\"楷体_GB2312\"/>"), std::string::npos) << styles;
  EXPECT_EQ(styles.find("WenQuanYi"), std::string::npos) << styles;
}

// Report files and text exports hold GBK for the original: the euro sign is
// the byte 0x80 both ways; a character without GBK form (kept from before)
// is written as "?", never as four GB18030 bytes, and the text export
// names it.
TEST_F(QzrnExportTest, ReportFilesAndTextExportsHoldGbk) {
  CQzrnData d;
  QzrnSizeSheet(d, 1, 2);
  d.m_cellTexts = {"€5", "笑😀"};
  ASSERT_TRUE(d.SaveFile(dir.file("e.RVN")));
  const std::string bytes = ReadBytes(dir.file("e.RVN"));
  EXPECT_NE(bytes.find(std::string("\x02\x80" "5", 3)), std::string::npos);
  EXPECT_NE(bytes.find("\x03\xD0\xA6?"), std::string::npos);
  EXPECT_EQ(bytes.find("\x94\x39\xFC\x36"), std::string::npos);
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(dir.file("e.RVN")));
  EXPECT_EQ(back.m_cellTexts[0], "€5");
  EXPECT_EQ(back.m_cellTexts[1], "笑?");
  messages.service.shown.clear();
  ASSERT_TRUE(d.ExportText(dir.file("e.txt"), 0));
  EXPECT_EQ(ReadBytes(dir.file("e.txt")), "\x80" "5\t\xD0\xA6?");
  // The export says which character became "?".
  ASSERT_EQ(messages.service.shown.size(), 1u);
  EXPECT_EQ(messages.service.shown[0].text,
            "“" + dir.file("e.txt") +
                "”已导出，但字符“😀”（U+1F600）不在GBK字符集内，文本文件中写为“?”。");
  EXPECT_EQ(messages.service.shown[0].icon, platform::MsgIcon::Warning);
  // Text GBK holds whole is exported without a word.
  messages.service.shown.clear();
  d.m_cellTexts = {"€5", "笑"};
  ASSERT_TRUE(d.ExportText(dir.file("e.txt"), 0, true));
  EXPECT_TRUE(messages.service.shown.empty()) << messages.texts();
}

}  // namespace
