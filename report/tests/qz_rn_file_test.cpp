#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "report/qz_rn_archive.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace {

// Bytes of a report file, built by hand.
struct Bytes {
  std::string s;
  Bytes& i32(std::int32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
    return *this;
  }
  // A text of raw (GB18030) bytes with its length prefix.
  Bytes& text(const std::string& raw) {
    const std::size_t n = raw.size();
    if (n < 255) {
      s += static_cast<char>(n);
    } else {
      s += '\xFF';
      s += static_cast<char>(n & 0xFF);
      s += static_cast<char>((n >> 8) & 0xFF);
    }
    s += raw;
    return *this;
  }
};

// The golden report file: 1 row, 1 column, a 300-byte cell text (150
// characters "中", D6 D0 in GB18030), one variable and landscape paper
// stored unrotated.
std::string GoldenReport() {
  std::string zhong;
  for (int i = 0; i < 150; ++i) zhong += "\xD6\xD0";
  Bytes b;
  b.text("Qzrn-> 1.0").text("w1").text("r2");
  b.i32(1).i32(1);                        // columns, rows
  b.text(zhong);                          // cell texts
  b.i32(2).i32(1).i32(0).i32(0).i32(0).i32(0);  // align, span start, span end
  b.i32(0xCCFFFF);                        // background
  b.i32(0).i32(2);                        // number format
  for (int p = 0; p < 4; ++p) b.i32(p).i32(1);           // grid lines
  for (int p = 0; p < 4; ++p) b.i32(0xC0C0C0).i32(255);  // grid colours
  b.i32(250);                             // column width
  b.i32(90);                              // row height
  b.i32(80).i32(110);                     // print scale, zoom
  b.i32(0).i32(0);                        // current cell
  b.i32(1).i32(3).i32(1);                 // text first, caret, selection mode
  b.i32(1).i32(3);                        // text selection
  b.i32(0).i32(0).i32(0).i32(0);          // range selection
  b.i32(1).i32(0).i32(0).i32(0).i32(0);   // one extra area
  b.i32(200).i32(250).i32(200).i32(200);  // margins
  b.i32(1).i32(2).i32(1).i32(1);          // fixed rows and columns
  b.i32(2100).i32(2970);                  // paper, unrotated
  b.i32(1).i32(0);                        // one column break
  b.i32(0);                               // no row breaks
  b.i32(2);                               // landscape
  b.i32(1).text("#a").text("get(A1)+1").i32(4).text("\xB1\xB8\xD7\xA2");  // 备注
  return b.s;
}

class QzrnFileTest : public ::testing::Test {
 protected:
  qztest::TempDir dir{"qzrnfile"};
  ScopedMessages messages;
};

TEST_F(QzrnFileTest, GoldenReportReadsAndWritesBackByteIdentical) {
  const std::string golden = GoldenReport();
  WriteBytes(dir.file("g.RVN"), golden);
  CQzrnData d;
  ASSERT_TRUE(d.LoadFile(dir.file("g.RVN")));
  EXPECT_EQ(messages.texts(), "");
  EXPECT_EQ(d.m_nRows, 1);
  EXPECT_EQ(d.m_nCols, 1);
  EXPECT_EQ(d.m_strWritePsd, "w1");
  EXPECT_EQ(d.m_strReadPsd, "r2");
  std::string zhong;
  for (int i = 0; i < 150; ++i) zhong += "中";
  EXPECT_EQ(d.m_cellTexts[0], zhong);
  EXPECT_EQ(d.m_cellAligns[0], (QzCellPair{2, 1}));
  EXPECT_EQ(d.m_cellBkColors[0], 0xCCFFFF);
  EXPECT_EQ(d.m_gridLines[3], (QzCellPair{3, 1}));
  EXPECT_EQ(d.m_colWidths[0], 250);
  EXPECT_EQ(d.m_rowHeights[0], 90);
  EXPECT_EQ(d.m_nLpFact, 80);
  EXPECT_EQ(d.m_nScrFact, 110);
  EXPECT_EQ(d.m_nCaretPos, 3);
  EXPECT_EQ(d.m_selAreas.size(), 1u);
  EXPECT_EQ(d.m_colBreaks, std::vector<std::int32_t>{0});
  EXPECT_EQ(d.m_nPrintFlags, 2);
  EXPECT_EQ(d.m_sizePaper, (QzSize{2970, 2100}));  // oriented again in memory
  ASSERT_EQ(d.m_vars.items.size(), 1u);
  EXPECT_EQ(d.m_vars.items[0], (CQzVarItem{"#a", "get(A1)+1", 4, "备注"}));

  ASSERT_TRUE(d.SaveFile(dir.file("copy.rvn")));
  EXPECT_EQ(ReadBytes(dir.file("copy.rvn")), golden);
}

// A small report file whose page geometry is out of every range (sizes,
// paper and margins near the 32-bit limits, fixed counts beyond the sheet,
// breaks on missing columns, scale 0): it loads with that geometry brought
// into range, and its page grid stays within the sheet.
TEST_F(QzrnFileTest, OutOfRangeGeometryIsBroughtIntoRange) {
  CQzrnData wild;
  QzrnSizeSheet(wild, 2, 3);
  for (auto& w : wild.m_colWidths) w = 0x7FFFFFFF;
  for (auto& h : wild.m_rowHeights) h = -5;
  wild.m_colWidths[1] = 300;
  wild.m_sizePaper = {0x7FFFFFFF, 2970};
  wild.m_rectBound = {-0x7FFFFFFF, 250, 0x7FFFFFFF, 200};
  wild.m_rectStatic = {4, -0x7FFFFFFF, 5, 0x7FFFFFF0};
  wild.m_colBreaks = {-1, 2, 2, 99};
  wild.m_rowBreaks = {0x7FFFFFFF, 3};
  wild.m_nLpFact = 0;
  wild.m_nScrFact = 100000;
  wild.m_nCurCol = -9;
  wild.m_nCurRow = 5000;
  wild.m_rectSel = {-1, -1, 1000, 1000};
  wild.m_spanEnds[0] = {0x7FFFFFFF, -3};
  const std::string path = dir.file("wild.RVN");
  ASSERT_TRUE(wild.SaveFile(path));
  EXPECT_LT(std::filesystem::file_size(path), 1536u);

  CQzrnData d;
  ASSERT_TRUE(d.LoadFile(path));
  EXPECT_EQ(d.m_colWidths, (std::vector<std::int32_t>{kQzrnMaxCellSize, 300, kQzrnMaxCellSize}));
  EXPECT_EQ(d.m_rowHeights, std::vector<std::int32_t>(2, 0));
  EXPECT_EQ(d.m_sizePaper, (QzSize{kQzrnMaxPaper, 2970}));
  EXPECT_EQ(d.m_rectBound, (QzRect{0, 250, kQzrnMaxPaper, 200}));
  // Fixed counts beyond the sheet stay (printing refuses such a sheet),
  // within the largest sheet.
  EXPECT_EQ(d.m_rectStatic, (QzRect{4, 0, 5, kQzrnMaxRows}));
  EXPECT_EQ(d.m_colBreaks, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(d.m_nLpFact, kQzrnMinScale);
  EXPECT_EQ(d.m_nScrFact, kQzrnMaxZoom);
  EXPECT_EQ(d.m_nCurCol, 0);
  EXPECT_EQ(d.m_nCurRow, 1);
  EXPECT_EQ(d.m_rectSel, (QzRect{0, 0, 2, 1}));
  EXPECT_EQ(d.m_spanEnds[0], (QzCellPair{2, 0}));
  {
    // Its page grid is counted at once; it has no body to print.
    CQzrnDoc doc;
    doc.m_data.CopyFrom(d);
    EXPECT_EQ(doc.CountPages(doc.PrintScale()), (std::pair<int, int>{0, 0}));
    doc.m_data.m_rectStatic = {0, 0, 0, 0};
    doc.m_data.m_rectBound = {100, 100, 100, 100};
    const auto [across, down] = doc.CountPages(doc.PrintScale());
    EXPECT_GE(across, 1);
    EXPECT_LE(across, 4);
    EXPECT_GE(down, 1);
    EXPECT_LE(down, 3);
  }
  // Values in range are kept as they were.
  CQzrnData sample;
  QzrnMakeSampleReport(sample, 30, 8);
  ASSERT_TRUE(sample.SaveFile(dir.file("sample.RVN")));
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(dir.file("sample.RVN")));
  EXPECT_EQ(back.m_colWidths, sample.m_colWidths);
  EXPECT_EQ(back.m_rowHeights, sample.m_rowHeights);
  EXPECT_EQ(back.m_rectStatic, sample.m_rectStatic);
  EXPECT_EQ(back.m_colBreaks, sample.m_colBreaks);
  EXPECT_EQ(back.m_rowBreaks, sample.m_rowBreaks);
  EXPECT_EQ(back.m_sizePaper, sample.m_sizePaper);
}

TEST_F(QzrnFileTest, TextLengthPrefixes) {
  const struct {
    std::size_t length;
    std::string prefix;
  } cases[] = {
      {254, std::string("\xFE", 1)},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, std::string("\xFF\xFD\xFF", 3)},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
  };
  for (const auto& c : cases) {
    CQzrnArchive out;
    out.WriteText(std::string(c.length, 'a'));
    EXPECT_EQ(out.Bytes().substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(out.Bytes().size(), c.prefix.size() + c.length);
    CQzrnArchive in(out.Bytes());
    EXPECT_EQ(in.ReadText().size(), c.length);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST_F(QzrnFileTest, SampleReportRoundTripsThroughBothFileKinds) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 30, 8);
  a.m_nCurCol = 3;
  a.m_nCurRow = 7;
  a.m_rectSel = {1, 2, 3, 4};
  ASSERT_TRUE(a.SaveFile(dir.file("s.RVN")));
  CQzrnData b;
  ASSERT_TRUE(b.LoadFile(dir.file("s.RVN")));
  EXPECT_TRUE(b.EqualTexts(a));
  EXPECT_TRUE(b.EqualPage(a));
  EXPECT_TRUE(b.EqualBreaks(a));
  EXPECT_TRUE(b.EqualSizes(a));
  EXPECT_TRUE(b.EqualVariables(a));
  EXPECT_EQ(b.m_gridLines, a.m_gridLines);
  EXPECT_EQ(b.m_gridColors, a.m_gridColors);
  EXPECT_EQ(b.m_cellAligns, a.m_cellAligns);
  EXPECT_EQ(b.m_spanEnds, a.m_spanEnds);
  EXPECT_EQ(b.m_cellFormats, a.m_cellFormats);
  EXPECT_EQ(b.m_cellBkColors, a.m_cellBkColors);
  EXPECT_EQ(b.m_nCurCol, 3);
  EXPECT_EQ(b.m_nCurRow, 7);
  EXPECT_EQ(b.m_rectSel, a.m_rectSel);
  // The report file does not hold the name, title, report-up number or note.
  EXPECT_EQ(b.m_strName, "");
  EXPECT_EQ(b.m_strNote, "");

  // A child-table file replaces only the size and the cell texts.
  ASSERT_TRUE(a.SaveFile(dir.file("s.qdx")));
  CQzrnData c;
  QzrnMakeSampleReport(c, 2, 2);
  const auto widths = c.m_colWidths;
  ASSERT_TRUE(c.LoadFile(dir.file("s.qdx")));
  EXPECT_EQ(c.m_nRows, 30);
  EXPECT_EQ(c.m_nCols, 8);
  EXPECT_EQ(c.m_cellTexts, a.m_cellTexts);
  EXPECT_EQ(c.m_colWidths, widths);
}

TEST_F(QzrnFileTest, ReportWithoutVariablesReadsBackWithTheDefaults) {
  CQzrnData a;
  QzrnSizeSheet(a, 1, 1);
  ASSERT_TRUE(a.SaveFile(dir.file("v.RVN")));
  CQzrnData b;
  ASSERT_TRUE(b.LoadFile(dir.file("v.RVN")));
  CQzVarSet defaults;
  defaults.SetDefault();
  EXPECT_FALSE(defaults.items.empty());
  EXPECT_EQ(b.m_vars.items, defaults.items);
}

TEST_F(QzrnFileTest, HeaderOnlyReadsSignatureAndPasswords) {
  WriteBytes(dir.file("g.RVN"), GoldenReport());
  CQzrnData d;
  QzrnSizeSheet(d, 2, 2);
  d.m_cellTexts[0] = "mine";
  ASSERT_TRUE(d.LoadFile(dir.file("g.RVN"), true));
  EXPECT_EQ(d.m_strWritePsd, "w1");
  EXPECT_EQ(d.m_strReadPsd, "r2");
  EXPECT_EQ(d.m_nRows, 2);
  EXPECT_EQ(d.m_cellTexts[0], "mine");
}

TEST_F(QzrnFileTest, RefusedFilesLeaveTheSheetUnchanged) {
  const std::string golden = GoldenReport();
  std::string badSignature = golden;
  badSignature[1] = 'q';  // "qzrn" in lower case
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty.RVN", "", ""},
      {"sig.RVN", badSignature, "非Ravonel报表软件！"},
      {"cols0.QDX", Bytes().i32(0).i32(3).s, "空文件！"},
      {"rowsneg.QDX", Bytes().i32(2).i32(-1).s, "空文件！"},
      {"cols61.QDX", Bytes().i32(61).i32(1).s, "非预期的文件格式。"},
      {"rows901.QDX", Bytes().i32(1).i32(901).s, "非预期的文件格式。"},
      {"huge.QDX", Bytes().i32(0x7FFFFFFF).i32(0x7FFFFFFF).s, "非预期的文件格式。"},
      {"fewtexts.QDX", Bytes().i32(60).i32(900).text("a").s, "非预期的文件格式。"},
      // A text whose 32-bit length runs far past the end.
      {"longtext.QDX", Bytes().i32(1).i32(1).s + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + "abc",
       "非预期的文件格式。"},
      {"other.TXT", golden, ""},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.file(c.name), c.bytes);
    CQzrnData d;
    QzrnMakeSampleReport(d, 3, 2);
    const CQzrnData before = d;
    messages.service.shown.clear();
    EXPECT_FALSE(d.LoadFile(dir.file(c.name))) << c.name;
    EXPECT_EQ(messages.texts(), c.message) << c.name;
    EXPECT_TRUE(d.EqualTexts(before)) << c.name;
    EXPECT_TRUE(d.EqualAttributes(before)) << c.name;
    EXPECT_EQ(d.m_strSignature, "Qzrn-> 1.0") << c.name;
  }

  // Every truncation of the golden file, and huge counts in each counted
  // field, are refused without reading past the end.
  CQzrnData d;
  for (std::size_t n = 1; n < golden.size(); ++n) {
    WriteBytes(dir.file("cut.RVN"), golden.substr(0, n));
    messages.service.shown.clear();
    EXPECT_FALSE(d.LoadFile(dir.file("cut.RVN"))) << n;
    EXPECT_EQ(messages.texts(), "非预期的文件格式。") << n;
  }
  EXPECT_EQ(d.m_nRows, 0);
  // The counts of extra areas, page breaks and variables sit at known
  // offsets from the end of the golden file.
  const std::size_t tail = 4 /*flags*/ + 4 + 3 + 10 + 4 + 5 /*variable*/;
  const std::size_t varCount = golden.size() - tail + 4;
  const std::size_t rowBreaks = golden.size() - tail - 4;
  const std::size_t colBreaks = rowBreaks - 8;
  const std::size_t areas = colBreaks - 8 - 16 - 16 - 20;
  for (std::size_t offset : {varCount, rowBreaks, colBreaks, areas}) {
    for (std::int32_t n : {0x7FFFFFFF, 0x10000000, 1000}) {
      std::string bytes = golden;
      for (int k = 0; k < 4; ++k) bytes[offset + static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
      WriteBytes(dir.file("count.RVN"), bytes);
      messages.service.shown.clear();
      EXPECT_FALSE(d.LoadFile(dir.file("count.RVN"))) << offset << " " << n;
      EXPECT_EQ(messages.texts(), "非预期的文件格式。") << offset;
    }
  }
}

TEST_F(QzrnFileTest, EmptySheetIsWrittenButRefusedOnReading) {
  CQzrnData a;
  ASSERT_TRUE(a.SaveFile(dir.file("e.RVN")));
  CQzrnData b;
  EXPECT_FALSE(b.LoadFile(dir.file("e.RVN")));
  EXPECT_EQ(messages.texts(), "空文件！");
}

TEST_F(QzrnFileTest, FailedSavesKeepTheOldFile) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 20, 10);
  const std::string path = dir.file("keep.RVN");
  WriteBytes(path, "old report");

  // An unknown extension is refused, nothing written.
  EXPECT_FALSE(a.SaveFile(dir.file("keep.TXT")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("keep.TXT")));
  EXPECT_EQ(messages.texts(), "无效的文件名。");

  // A negative size writes nothing.
  CQzrnData bad;
  bad.m_nRows = -1;
  messages.service.shown.clear();
  EXPECT_FALSE(bad.SaveFile(path));
  EXPECT_EQ(messages.texts(), "空文件，不予存盘");
  EXPECT_EQ(ReadBytes(path), "old report");

  // A write that fails half-way (the file size limit stands in for a full
  // disk, and works for root as well).
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  messages.service.shown.clear();
  const bool saved = a.SaveFile(path);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_NE(messages.texts().find("保存文档失败。"), std::string::npos);
  EXPECT_EQ(ReadBytes(path), "old report");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // A file made read-only is not replaced, for root as well.
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  messages.service.shown.clear();
  EXPECT_FALSE(a.SaveFile(path));
  EXPECT_EQ(messages.texts(), "不能写文件“" + path + "”：" + std::strerror(EACCES) + "。");
  EXPECT_EQ(ReadBytes(path), "old report");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  // A folder that may not be written (not for root, who may write anyway).
  if (::geteuid() != 0) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(a.SaveFile(path));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(path), "old report");
  }

  ASSERT_TRUE(a.SaveFile(path));
  CQzrnData b;
  EXPECT_TRUE(b.LoadFile(path));
  EXPECT_TRUE(b.EqualTexts(a));
}

}  // namespace
