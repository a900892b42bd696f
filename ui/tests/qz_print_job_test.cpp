// The print job on the framework's loop: page order, the application's
// printer preparation through the Qt printer service, fixed items at their
// millimetre positions in a PDF file, and the paper row.

#include "ui/qz_print_job.h"

#include <QPrinter>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"
#include "ui/tests/print_test_support.h"

namespace {

using platform::PrintInfo;

// The shell's printer preparation over the Qt printer service and its PDF
// printer, with print dialogs that answer by themselves.
using PrintFixture = qztest::PdfPrintFixture;

// A job of several pages that records the hooks it was called with.
class PagesJob : public CQzPrintJob {
 public:
  bool OnPreparePrinting(PrintInfo* info) override {
    calls.push_back("prepare");
    if (!CQzPrintJob::OnPreparePrinting(info)) return false;
    info->maxPage = 5;
    return true;
  }
  bool DoPreparePrinting(PrintInfo* info) override {
    info->maxPage = 5;
    return CQzPrintJob::DoPreparePrinting(info);
  }
  void OnBeginPrinting(platform::DrawContext*, PrintInfo*) override { calls.push_back("begin"); }
  void OnPrepareDC(platform::DrawContext*, PrintInfo* info) override {
    calls.push_back("dc" + std::to_string(info->currentPage));
  }
  void OnPrint(platform::DrawContext* dc, PrintInfo* info) override {
    pages.push_back(info->currentPage);
    CQzPrintJob::OnPrint(dc, info);
  }
  void OnEndPrinting(platform::DrawContext*, PrintInfo*) override { calls.push_back("end"); }
  std::vector<int> pages;
  std::vector<std::string> calls;
};

TEST_F(PrintFixture, PagesPrintDownwardWhenFromIsAboveTo) {
  PagesJob job;
  dialogs.from = 5;
  dialogs.to = 3;
  EXPECT_TRUE(job.Print(CQzPrintJob::kPrint));
  EXPECT_EQ(job.pages, (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(job.calls, (std::vector<std::string>{"prepare", "begin", "dc5", "dc4", "dc3", "end"}));
  EXPECT_EQ(dialogs.shown, 1);
  // The application was asked for the job's paper: A4, no margins wanted.
  EXPECT_EQ(asked[0], 2100);  // outputs overwrite the rest
  EXPECT_EQ(prepared, 1);

  // Directly: no dialog, every page.
  job.pages.clear();
  EXPECT_TRUE(job.Print(CQzPrintJob::kPrintDirect));
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(job.pages, (std::vector<int>{1, 2, 3, 4, 5}));

  // A cancelled dialog prints nothing.
  job.pages.clear();
  dialogs.cancel = true;
  EXPECT_FALSE(job.Print(CQzPrintJob::kPrint));
  EXPECT_TRUE(job.pages.empty());
}

TEST_F(PrintFixture, FailedPaperPreparationEndsTheJobQuietly) {
  app.printerDC = [](std::array<int, 10>& record) {
    EXPECT_EQ(record[4], -1);
    EXPECT_EQ(record[8], 0);
    return false;
  };
  CQzPrintJob job;
  EXPECT_FALSE(job.Print(CQzPrintJob::kPrint));
  EXPECT_EQ(dialogs.shown, 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintFixture, DocumentNameIsTheMainCaptionCut) {
  platform::Application application;
  platform::MainFrame frame;
  frame.setWindowTitle("Ravonel单项账簿－[现金日记账二〇二四年十二月]");
  application.setMainFrame(&frame);
  // 30 bytes: the next character would end at 32.
  EXPECT_EQ(CQzPrintJob::DocumentName(), "Ravonel单项账簿－[现金日记账二");
  CQzPrintJob job;
  EXPECT_TRUE(job.Print(CQzPrintJob::kPrintDirect));
  EXPECT_EQ(platform::appPrinter().docName().toStdString(), CQzPrintJob::DocumentName());
  EXPECT_TRUE(frame.isEnabled());  // enabled again after the job
  application.setMainFrame(nullptr);
}

double pageSizeLine(const std::string& pdf, int which) {
  const std::string info = qztest::commandOutput("pdfinfo '" + pdf + "'");
  double w = 0, h = 0;
  const auto at = info.find("Page size:");
  if (at == std::string::npos) return -1;
  std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
  return which == 0 ? w : h;
}

constexpr double kPointsPerMm = 72 / 25.4;

TEST_F(PrintFixture, ItemsLandAtTheirMillimetrePositions) {
  struct Paper {
    int width, length;
  };
  for (const Paper paper : {Paper{2100, 2970}, Paper{2400, 1400}}) {
    SCOPED_TRACE(std::to_string(paper.width) + "x" + std::to_string(paper.length));
    CQzPrintJob job;
    job.m_nPaperWidth = paper.width;
    job.m_nPaperLength = paper.length;
    struct Expect {
      std::string word;
      int number, x, y, height, width;
    };
    const std::vector<Expect> expected = {
        {"ABC123", 1, 250, 300, 14, 0},
        {"金额合计", 2, 1200, 450, 14, 0},
        {"Payee", 3, 400, 900, 40, 0},
        {"收款单位", 1000, 1500, 1100, 40, 0},
    };
    for (const Expect& e : expected) {
      CQzPrintItem item;
      item.m_nNumber = e.number;
      if (e.number >= 1000)
        item.m_strName = e.word;
      else
        item.m_strText = e.word;
      item.m_nX = e.x;
      item.m_nY = e.y;
      item.m_nHeight = e.height;
      item.m_nWidth = e.width;
      job.m_items.push_back(item);
    }
    std::remove(pdf.c_str());  // each paper into a new file: an earlier one would be asked about
    ASSERT_TRUE(job.Print(CQzPrintJob::kPrintDirect));
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    // The page is the paper of the record.
    EXPECT_NEAR(pageSizeLine(pdf, 0), paper.width / 10.0 * kPointsPerMm, 0.5);
    EXPECT_NEAR(pageSizeLine(pdf, 1), paper.length / 10.0 * kPointsPerMm, 0.5);

    const auto words = qztest::pdfWords(pdf, 1);
    for (const Expect& e : expected) {
      SCOPED_TRACE(e.word);
      const auto it = words.find(e.word);
      ASSERT_NE(it, words.end());
      const double x = (e.x + app.printOffsetX) / 10.0 * kPointsPerMm;
      const double y = (e.y + app.printOffsetY) / 10.0 * kPointsPerMm;
      EXPECT_NEAR(it->second.xMin, x, 0.5 * kPointsPerMm);
      EXPECT_NEAR(it->second.yMin, y, 0.5 * kPointsPerMm);
      // The height is in hundredths of an inch: the box is about that high.
      EXPECT_NEAR(it->second.yMax - it->second.yMin, e.height * 0.72, e.height * 0.72 * 0.25);
    }
  }
}

TEST_F(PrintFixture, WrappedLinesCentreOnTheItemsPosition) {
  CQzPrintJob job;
  CQzPrintItem item;
  item.m_nNumber = 1;
  item.m_strText = "AAAABBBBCCCC";
  item.m_nWidth = 4;  // three lines, the middle one at y
  item.m_nX = 500;
  item.m_nY = 1000;
  item.m_nHeight = 30;
  job.m_items.push_back(item);
  ASSERT_TRUE(job.Print(CQzPrintJob::kPrintDirect));
  const auto words = qztest::pdfWords(pdf, 1);
  ASSERT_EQ(words.count("AAAA"), 1u);
  ASSERT_EQ(words.count("BBBB"), 1u);
  ASSERT_EQ(words.count("CCCC"), 1u);
  const double y = (1000 + app.printOffsetY) / 10.0 * kPointsPerMm;
  const qztest::WordBox a = words.find("AAAA")->second;
  const qztest::WordBox b = words.find("BBBB")->second;
  const qztest::WordBox c = words.find("CCCC")->second;
  EXPECT_NEAR(b.yMin, y, 0.5 * kPointsPerMm);
  EXPECT_NEAR(b.yMin - a.yMin, c.yMin - b.yMin, 0.3);
  EXPECT_GT(c.yMin - b.yMin, 30 * 0.72 * 0.8);
  EXPECT_NEAR(a.xMin, b.xMin, 0.1);
}

// The file and the system's reason are named.
TEST_F(PrintFixture, AJobThatCannotStartSaysSo) {
  pdf = dir.file("missing-folder/job.pdf");
  CQzPrintJob job;
  EXPECT_FALSE(job.Print(CQzPrintJob::kPrintDirect));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "不能写文件“" + pdf + "”：" + std::strerror(ENOENT) + "，文件没有打印出来。");
}

TEST_F(PrintFixture, PaperRowOfAKind) {
  platform::db::Database db;
  db.create(dir.file("year.lvd"));
  db.execute(qz_syscs::kCreateTable);
  CQzPrintJob job;
  job.LoadPaper(9300, &db);  // no row: unchanged
  EXPECT_EQ(job.m_nPaperWidth, 2100);
  EXPECT_EQ(job.m_nPaperLength, 2970);
  job.m_nPaperWidth = 2400;
  job.m_nPaperLength = 1400;
  job.SavePaper(9300, &db);
  job.SavePaper(9300, &db);
  CQzPrintJob other;
  other.LoadPaper(9300, &db);
  EXPECT_EQ(other.m_nPaperWidth, 2400);
  EXPECT_EQ(other.m_nPaperLength, 1400);
  CQzSysCs row;
  EXPECT_EQ(CQzSysCs().Read(9300, 0, row, &db), 1);
  EXPECT_EQ(row.m_strCsNa, "纸张尺寸");
  EXPECT_EQ(row.m_strCsVal, "2400 1400");
  std::vector<CQzSysCs> rows;
  EXPECT_EQ(CQzSysCs().ReadAll(9300, rows, &db), 1);

  // Only a width: the length is kept.
  CQzSysCs half;
  half.Set(9301, 0, "纸张尺寸", "1800");
  half.Insert(half, &db);
  other.LoadPaper(9301, &db);
  EXPECT_EQ(other.m_nPaperWidth, 1800);
  EXPECT_EQ(other.m_nPaperLength, 1400);
}

}  // namespace
