// The aggregation dialog driven as the user drives it: a run stopped with
// cancel applies no sums and keeps a program the user has changed.

#include <gtest/gtest.h>

#include <QPushButton>

#include <sqlite3.h>

#include "report/bb_sum_dlg.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace bbsumdlg {

using rntest::CalcFixture;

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

}  // namespace bbsumdlg
