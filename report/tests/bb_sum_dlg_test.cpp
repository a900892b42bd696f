// The aggregation dialog driven as the user drives it: a run stopped with
// cancel applies no sums and keeps a program the user has changed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "foundation/qz_string.h"
#include "report/bb_sum_dlg.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace bbsumdlg {

using rntest::CalcFixture;
namespace fs = std::filesystem;

class BbSumDlgTest : public CalcFixture {
 protected:
  // A child table of report 5 open in the document: one row of two number cells.
  void SetUp() override {
    CalcFixture::SetUp();
    QzrnSizeSheet(doc.m_data, 1, 2);
    doc.m_data.m_cellTexts = {std::string("\x01\x01\x01") + "7", std::string("\x01\x01\x01") + "8"};
    doc.m_data.m_cellFormats = {{0, 2}, {0, 2}};
    doc.m_bSubTable = true;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 5;
    doc.m_sSubNo = "1";
    for (const char* name : {"a.RVN", "b.RVN"}) {
      CQzrnData unit;
      QzrnSizeSheet(unit, 1, 2);
      unit.m_strName = name;
      unit.m_cellTexts = {"10", "20"};
      ASSERT_TRUE(unit.SaveFile(dir.file(name)));
      sources += dir.file(name) + "\r\n";
    }
  }
  static void Click(CBbSumDlg* dlg, int id) {
    qobject_cast<QPushButton*>(dlg->GetDlgItem(id))->click();
  }
  CQzrnDoc doc;
  std::string sources;
};

TEST_F(BbSumDlgTest, AStoppedRunAppliesNothingAndAsksToKeepAChangedProgram) {
  const std::string program = "开始 年度 2023 结束";
  for (const bool keep : {false, true}) {
    doc.m_data.m_strNote.clear();
    doc.m_nChanges = {};
    bool stopped = false;
    rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
      dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, program);
      Click(dlg, CBbSumDlg::IDC_SOURCES);
      dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, sources);
      dlg->m_afterSource = [&](int done, int) {
        if (done != 1) return;
        Click(dlg, IDCANCEL);
        stopped = true;
      };
      Click(dlg, IDOK);
    });
    messages.queueAnswer(keep ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
    const std::size_t shownBefore = messages.shown.size();
    CBbSumDlg dlg(&doc);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(dlg.Result().empty());
    ASSERT_EQ(messages.shown.size(), shownBefore + 1);
    EXPECT_EQ(messages.shown.back().text, "汇总程序被改变，认可吗？");
    EXPECT_EQ(doc.m_data.m_strNote, keep ? program : "") << keep;
    EXPECT_EQ(doc.m_nChanges[9], keep ? 1 : 0) << keep;
  }
  EXPECT_EQ(doc.m_data.m_cellTexts[0], std::string("\x01\x01\x01") + "7");
}

TEST_F(BbSumDlgTest, ASourceAnotherProgramIsWritingIsNamedAndSkippedOnlyWhenTheUserSaysSo) {
  // Child table 1 of report 5 in another account set's year file.
  const std::string held = dir.file("2023.lvd");
  rntest::MakeYearFileWithChild(
      held, 5, "汇总表", "1",
      {std::string("\x01\x01\x01") + "100", std::string("\x01\x01\x01") + "200"});
  const std::string list = held + "\\5\\1\r\n" + sources;
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(held));
  // No: the run stops and the dialog stays for another try; yes: the
  // other sources are summed without it.
  for (const bool skip : {false, true}) {
    messages.shown.clear();
    messages.queueAnswer(skip ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
    bool stayed = false;
    rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
      Click(dlg, CBbSumDlg::IDC_SOURCES);
      dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, list);
      Click(dlg, IDOK);
      stayed = dlg->isVisible();
      if (stayed) dlg->EndDialog(IDCANCEL);
    });
    CBbSumDlg dlg(&doc);
    const int answer = dlg.DoModal();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.front().text,
              held +
                  "\\5\\1\n此报表的数据文件正被其他用户使用（可能正在存盘），暂时不能读取！\n"
                  "跳过此报表，继续汇总吗？");
    EXPECT_EQ(answer, skip ? IDOK : IDCANCEL) << skip;
    EXPECT_EQ(stayed, !skip);
    if (skip) {
      EXPECT_EQ(dlg.Result(), (std::vector<std::string>{"20", "40"}));
    }
  }
}

// The program as the dialog shows it (its lines as the edit gives them
// back) is the program the report holds: closing the dialog, or summing
// from a typed list, neither asks about nor stores an unchanged program.
TEST_F(BbSumDlgTest, AnUnchangedProgramIsNeitherAskedAboutNorStored) {
  const std::string own = "开始\r\n  年度 2023\r\n结束";
  for (const std::string& note : {std::string(), own, std::string("320\x1b") + own}) {
    for (const bool sum : {false, true}) {
      doc.m_data.m_strNote = note;
      doc.m_nChanges = {};
      messages.shown.clear();
      rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
        Click(dlg, CBbSumDlg::IDC_SOURCES);
        dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, sources);
        Click(dlg, CBbSumDlg::IDC_PROGRAM);
        Click(dlg, sum ? IDOK : IDCANCEL);
        if (dlg->isVisible()) dlg->reject();
      });
      CBbSumDlg dlg(&doc);
      EXPECT_EQ(dlg.DoModal(), sum ? IDOK : IDCANCEL);
      EXPECT_EQ(messages.texts(), std::vector<std::string>{}) << note << sum;
      EXPECT_EQ(doc.m_data.m_strNote, note) << sum;
      EXPECT_EQ(doc.m_nChanges[9], 0) << note << sum;
    }
  }
}

// A child table kept in report files, opened in its window and summed with
// F8 from other child files and another unit's report file: the sums reach
// the sheet as one undo step (there is no table number to check in files).
TEST_F(BbSumDlgTest, AChildTableInReportFilesIsSummedWithF8) {
  const std::string mother = dir.file("资金表.RVN");
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "资金表";
  sheet.m_cellTexts = {"现金", "", "银行", ""};
  ASSERT_TRUE(sheet.SaveFile(mother));
  const auto child = [&](const std::string& name, const std::vector<std::string>& values) {
    CQzrnData c;
    c.m_nRows = 2;
    c.m_nCols = 2;
    c.m_cellTexts = values;
    fs::create_directories(dir.file("资金表"));
    EXPECT_TRUE(c.SaveFile(dir.file("资金表/" + name)));
    return dir.file("资金表/" + name);
  };
  const std::string target = child("9.QDX", {"", "5", "", "备注"});
  const std::string list = child("1.QDX", {"", "100.5", "", "20"}) + "\r\n" +
                           child("2.QDX", {"", "1,000", "", "-20"}) + "\r\n" + sources;
  CQzrnDoc* opened = Template()->OpenReport(target.c_str(), false, -1, "", false, true);
  ASSERT_NE(opened, nullptr);
  auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr);
  CQzrnView* view = frame->Panes().front();
  ASSERT_TRUE(opened->m_bSubTable);
  messages.shown.clear();
  bool summed = false;
  rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    Click(dlg, CBbSumDlg::IDC_SOURCES);
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, list);
    Click(dlg, IDOK);
    summed = !dlg->isVisible();
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F8);
  EXPECT_TRUE(summed) << ::testing::PrintToString(messages.texts());
  // The report files a.RVN and b.RVN (one row, asked about and taken) add
  // 20 each to the first row; the text in the second row stays.
  EXPECT_EQ(opened->GetCellText(1, 0, 3), "1140.5");
  EXPECT_EQ(opened->GetCellText(1, 1, 3), "备注");
  EXPECT_EQ(opened->GetCellText(0, 0, 0), "现金");
  EXPECT_TRUE(opened->isModified());
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(opened->GetCellText(1, 0, 3), "5");
}

}  // namespace bbsumdlg
