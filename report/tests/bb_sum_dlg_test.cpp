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

// Fund reports of many account sets summed into a child table of the open
// year file, the sources generated by the program as a user types it: every
// target cell against our own sums, the cells that are not summed as they
// were, sources of another size, damaged or missing files and report files
// of other account sets; the program kept with the report and run again.
class BbSumFundsTest : public CalcFixture {
 protected:
  static constexpr int kRows = 5, kCols = 4;
  // The mother table's captions, down its first column.
  static constexpr const char* kCaptions[] = {"项目", "现金", "银行", "其他", "合计"};
  // The value texts of account set k: column 0 plain amounts, column 1 with
  // thousands separators, column 2 a rate typed as a percentage, column 3
  // numbers in a text-format column; row 4 the total a formula gave.
  static std::vector<std::string> Values(int k, int rows = kRows, int cols = kCols) {
    std::vector<std::string> v(static_cast<std::size_t>(rows * cols));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        std::string& t = v[static_cast<std::size_t>(r * cols + c)];
        if (r == 0) continue;  // captions live in the mother table
        if (c == 0) t = r == 2 && k % 4 == 0 ? "" : std::to_string(k * 100 + r) + ".25";
        if (c == 1) t = std::to_string(k) + "," + std::to_string(100 + r) + ".5";
        if (c == 2) t = std::to_string(k) + ".5%";
        if (c == 3) t = std::to_string(k);
        if (r == 3 && c == 1 && k == 2) t = "暂缺";
      }
    return v;
  }
  static double Amount(const std::string& t) {
    std::string s = t;
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    return s.empty() ? 0 : std::stod(s);
  }
  // Report 3 "资金表" with child table `sub` holding `values` in `path`.
  static void MakeSet(const std::string& path, const std::string& sub,
                      const std::vector<std::string>& values, int rows = kRows, int cols = kCols,
                      const std::string& readPsd = "") {
    fs::create_directories(fs::path(path).parent_path());
    rntest::MakeYearFile(path);
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, path));
    CQzrnData sheet;
    QzrnSizeSheet(sheet, rows, cols);
    sheet.m_strName = "资金表";
    sheet.m_strReadPsd = sheet.m_strWritePsd = readPsd;
    for (int r = 0; r < rows; ++r)
      sheet.m_cellTexts[static_cast<std::size_t>(r * cols)] = kCaptions[r % 5];
    // The total row's formula, the first two cells of the caption row
    // merged, and the third row hidden.
    for (int c = 0; c < cols; ++c)
      sheet.m_cellTexts[static_cast<std::size_t>((rows - 1) * cols + c)] +=
          std::string("\x01") + "sum";
    sheet.m_spanStarts[0] = {0, 0};
    sheet.m_spanEnds[0] = {1, 0};
    sheet.m_rowHeights[2] = 0;
    if (cols > 3)
      for (int r = 0; r < rows; ++r)
        sheet.m_cellFormats[static_cast<std::size_t>(r * cols + 3)] = {-1, 0};
    ASSERT_TRUE(sheet.SaveToDatabase(3, "", false, &db));
    CQzrnData child = sheet;
    for (std::size_t i = 0; i < child.m_cellTexts.size(); ++i) {
      std::string layers = child.m_cellTexts[i];
      const int seps = static_cast<int>(std::count(layers.begin(), layers.end(), '\x01'));
      child.m_cellTexts[i] =
          layers + std::string(static_cast<std::size_t>(3 - seps), '\x01') + values[i];
    }
    child.m_strTitle = "一月";
    ASSERT_TRUE(child.SaveToDatabase(3, sub, false, &db));
    db.close();
  }
  static void Click(CBbSumDlg* dlg, int id) {
    qobject_cast<QPushButton*>(dlg->GetDlgItem(id))->click();
  }
  // The target: child table 9 of report 3 in the open year file.
  void OpenTarget(CQzrnDoc& target) {
    ASSERT_TRUE(target.m_data.LoadFromDatabase(3, "9", false, &year));
    target.m_bSubTable = true;
    target.m_bSaveToDb = true;
    target.m_nNo = 3;
    target.m_sSubNo = "9";
    target.m_nEditState = 3;
  }
};

TEST_F(BbSumFundsTest, ManyAccountSetsSumCellByCellAndTheProgramIsKeptForTheNextRun) {
  year.close();
  fs::remove(dir.file("2024.lvd"));
  std::vector<std::string> target(kRows * kCols);
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      target[static_cast<std::size_t>(r * kCols + c)] = c == 2 ? "比率" : "7";
  MakeSet(dir.file("2024.lvd"), "9", target);
  ASSERT_TRUE(OpenDaoDatabase(&year, dir.file("2024.lvd")));
  const std::string root = dir.file("基金 单位");
  std::vector<std::string> listed;
  std::vector<int> summed;
  std::vector<std::string> damaged;
  for (int k = 1; k <= 14; ++k) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "/单位%02d", k);
    const std::string path = root + folder + "/2024.lvd";
    if (k == 9) {
      fs::create_directories(root + folder);  // an account set without this year
      continue;
    }
    if (k == 7) {
      fs::create_directories(root + folder);
      std::ofstream(path, std::ios::binary) << "damaged, not a data file at all";
      damaged.push_back(path);
      continue;
    }
    if (k == 3)
      MakeSet(path, "1", Values(k, kRows + 1, kCols), kRows + 1, kCols);
    else if (k == 5)
      MakeSet(path, "1", Values(k, kRows, kCols - 1), kRows, kCols - 1);
    else
      // Set 11's report has passwords: its values are read as formulas
      // read other reports, without them.
      MakeSet(path, "1", Values(k), kRows, kCols, k == 11 ? "mm" : "");
    listed.push_back(path + "\\3\\1");
    summed.push_back(k);
  }
  // A report file of an account set kept outside the data files: its
  // display layer holds captions, values and, behind them, formulas.
  CQzrnData file;
  QzrnSizeSheet(file, kRows, kCols);
  file.m_strName = "资金表";
  std::vector<std::string> fileValues = Values(20);
  for (int c = 0; c < kCols; ++c)
    fileValues[static_cast<std::size_t>(c)] = c == 0 ? "项目" : "一月";
  for (std::size_t i = 0; i < file.m_cellTexts.size(); ++i)
    file.m_cellTexts[i] = fileValues[i] + std::string("\x01") + "b2+1";
  ASSERT_TRUE(file.SaveFile(dir.file("分部.RVN")));

  // Our own sums, at 2 decimals, of every summed cell.
  std::vector<double> want(kRows * kCols, 0.0);
  int skipped = 0;
  const auto addOwn = [&](const std::vector<std::string>& v, int rows, int cols) {
    for (int r = 0; r < std::min(rows, kRows); ++r)
      for (int c = 0; c < std::min(cols, kCols); ++c) {
        const std::string& t = v[static_cast<std::size_t>(r * cols + c)];
        if (c == 3) continue;  // no number format
        double x = 0;
        if (!CQzReportRef::CellNumber(t, x)) {
          // Counted where the target sums, unless it is the target's caption.
          const std::string& own = target[static_cast<std::size_t>(r * kCols + c)];
          const bool caption = c == 0 && t == kCaptions[r % 5];
          if (CQzReportRef::CellNumber(own, x) && !caption) ++skipped;
          continue;
        }
        want[static_cast<std::size_t>(r * kCols + c)] += x;
      }
  };
  for (int k : summed)
    addOwn(Values(k, k == 3 ? kRows + 1 : kRows, k == 5 ? kCols - 1 : kCols),
           k == 3 ? kRows + 1 : kRows, k == 5 ? kCols - 1 : kCols);
  addOwn(fileValues, kRows, kCols);
  const auto expectTotals = [&](const std::vector<std::string>& got,
                                const std::vector<double>& add) {
    ASSERT_EQ(got.size(), target.size());
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const std::size_t i = static_cast<std::size_t>(r * kCols + c);
        const std::string where =
            std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
        if (c == 3 || c == 2) {
          EXPECT_EQ(got[i], target[i]) << where;  // a text or a text-format cell stays
          continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", add[i]);
        EXPECT_NEAR(Amount(got[i]), std::stod(text), 1e-9) << where << " " << got[i];
      }
  };

  CQzrnDoc doc;
  OpenTarget(doc);
  const std::string program =
      "// 各单位一月\r\n开始\r\n  账套位置 " + root + "\r\n  年度 2024\r\n  子表号 1\r\n结束";
  std::string generated;
  messages.shown.clear();
  rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, program);
    Click(dlg, CBbSumDlg::IDC_GENERATE);
    generated = dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT);
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, generated + dir.file("分部.RVN") + "\n");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  CBbSumDlg dlg(&doc);
  ASSERT_EQ(dlg.DoModal(), IDOK) << ::testing::PrintToString(messages.texts());
  std::string want1;
  for (const std::string& n : listed) want1 += n + "\n";
  EXPECT_EQ(generated, want1);
  // The damaged file is named when the sources are generated; the two
  // sources of another size are asked about (yes by default); the texts
  // are counted.
  const std::vector<std::string> texts = messages.texts();
  ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "打开数据库" + damaged[0] + "失败！");
  EXPECT_NE(texts[1].find(listed[2]), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find(listed[4]), std::string::npos) << texts[2];
  EXPECT_EQ(texts[3], "源报表中有 " + std::to_string(skipped) + " 个单元格不是数值，未参与汇总。");
  // Cleared first: the sums alone.
  expectTotals(dlg.Result(), want);

  // The program is kept with the report: saved, read back into another
  // window of the table, and run again with the target kept and 一千倍.
  for (std::size_t i = 0; i < dlg.Result().size(); ++i)
    doc.m_data.m_cellTexts[i] = std::string("\x01\x01\x01") + dlg.Result()[i];
  ASSERT_TRUE(doc.m_data.SaveToDatabase(3, "9", false, &year));
  CQzrnDoc again;
  OpenTarget(again);
  std::string shown;
  rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* d) {
    shown = d->GetDlgItemText(CBbSumDlg::IDC_TEXT);
    qobject_cast<QCheckBox*>(d->GetDlgItem(CBbSumDlg::IDC_CLEAR))->setChecked(false);
    for (int i = 0; i < 3; ++i)
      qobject_cast<QSpinBox*>(d->GetDlgItem(CBbSumDlg::IDC_SCALE_SPIN))->stepUp();
    Click(d, CBbSumDlg::IDC_GENERATE);
    Click(d, IDOK);
    if (d->isVisible()) d->reject();
  });
  messages.shown.clear();
  CBbSumDlg second(&again);
  ASSERT_EQ(second.DoModal(), IDOK) << ::testing::PrintToString(messages.texts());
  EXPECT_EQ(shown, StrReplaceAll(program, "\r\n", "\n"));
  // The earlier totals with the account sets' values (not the report file
  // this time) a thousandth as large added.
  std::vector<double> add(kRows * kCols, 0.0);
  const std::vector<double> before = want;
  want.assign(kRows * kCols, 0.0);
  skipped = 0;
  for (int k : summed)
    addOwn(Values(k, k == 3 ? kRows + 1 : kRows, k == 5 ? kCols - 1 : kCols),
           k == 3 ? kRows + 1 : kRows, k == 5 ? kCols - 1 : kCols);
  for (std::size_t i = 0; i < add.size(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", before[i]);
    add[i] = std::stod(text) + want[i] / 1000;
  }
  expectTotals(second.Result(), add);
  EXPECT_EQ(BbReadSumNote(again.m_data.m_strNote).nScale, 3);
}

// Report files hold their captions among their values. The count of cells
// passed over names only the cells the target sums that hold no number: not
// the captions the target shows too, not cells where the target holds a
// text; the sums are the same either way.
TEST_F(BbSumFundsTest, ReportFileCaptionsAreNotCountedAsCellsPassedOver) {
  year.close();
  fs::remove(dir.file("2024.lvd"));
  std::vector<std::string> target(kRows * kCols);
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      target[static_cast<std::size_t>(r * kCols + c)] = c == 2 ? "比率" : "7";
  MakeSet(dir.file("2024.lvd"), "9", target);
  ASSERT_TRUE(OpenDaoDatabase(&year, dir.file("2024.lvd")));
  std::string list;
  for (const char* name : {"分部一.RVN", "分部二.RVN"}) {
    CQzrnData file;
    QzrnSizeSheet(file, kRows, kCols);
    file.m_strName = "资金表";
    for (int r = 0; r < kRows; ++r) {
      const auto cell = [&](int c) -> std::string& {
        return file.m_cellTexts[static_cast<std::size_t>(r * kCols + c)];
      };
      cell(0) = kCaptions[r];
      if (r == 0) continue;
      cell(1) = std::to_string(r * 10) + std::string("\x01") + "b1+1";
      cell(2) = "无";
      cell(3) = "备注";
    }
    if (std::string(name) == "分部二.RVN") file.m_cellTexts[2 * kCols + 1] = "暂缺";
    ASSERT_TRUE(file.SaveFile(dir.file(name)));
    list += dir.file(name) + "\n";
  }

  CQzrnDoc doc;
  OpenTarget(doc);
  messages.shown.clear();
  rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    Click(dlg, CBbSumDlg::IDC_SOURCES);
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, list);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  CBbSumDlg dlg(&doc);
  ASSERT_EQ(dlg.DoModal(), IDOK) << ::testing::PrintToString(messages.texts());
  // "暂缺" alone was a value the target would have summed.
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"源报表中有 1 个单元格不是数值，未参与汇总。"});
  const std::vector<std::string> got = dlg.Result();
  ASSERT_EQ(got.size(), target.size());
  for (int r = 1; r < kRows; ++r) {
    SCOPED_TRACE(r);
    const auto at = [&](int c) { return got[static_cast<std::size_t>(r * kCols + c)]; };
    EXPECT_EQ(at(0), "");  // cleared; the captions add nothing
    EXPECT_EQ(at(1), std::to_string(r == 2 ? r * 10 : r * 20));
    EXPECT_EQ(at(2), "比率");
    EXPECT_EQ(at(3), "7");
  }
}

}  // namespace bbsumdlg
