// Report data going back and forth between two account sets: child tables
// renamed into each other's paths between two exports, a new report that
// comes with its child tables, and a table changed by the receiver and
// sent back.

#include <QFileInfo>

#include <string>
#include <utility>
#include <vector>

#include "report_edit/bb_exchange.h"
#include "report_edit/bb_exchange_dlg.h"
#include "report_edit/tests/exchange_fixture.h"

namespace extest {
namespace roundtrip {

using Ids = std::vector<std::string>;

Ids RowTexts(const CBbTableIdArray& rows) {
  Ids out;
  for (const CBbTableId& r : rows)
    out.push_back(std::to_string(r.nNo) + "|" + r.sSubNo + "|" + r.sNa + "|" + r.srptNo);
  return out;
}

class ExchangeRoundTripTest : public ExchangeFixture {
 protected:
  // Set A: report 7 with child tables 1 (一月) and 2 (二月). Set B: report 12.
  void SetUp() override {
    ExchangeFixture::SetUp();
    AddReport(a, 7, "利润表", "甲", 3, 2);
    AddChild(a, 7, "1", "一月", "月", 3, 2);
    AddChild(a, 7, "2", "二月", "二", 3, 2);
    AddReport(b, 12, "汇总表", "汇", 3, 2);
  }

  // Exports the tables `rows` (report-up number, own path) of `from`; an
  // empty report-up number keeps the one the catalogue proposes.
  void Export(platform::db::Database& from,
              const std::vector<std::pair<std::string, std::string>>& rows,
              const std::string& path) {
    CBbExChangeDlg dlg(0, &from);
    dlg.OnInitDialog();
    for (const auto& [up, source] : rows) {
      int nNo;
      std::string sub;
      CBbTableId::SplitPath(source, nNo, sub);
      dlg.m_list->AddReport(nNo, sub);
      const int row = dlg.m_list->GetItemCount() - 1;
      ASSERT_EQ(dlg.m_list->GetItemText(row, 1), source);
      if (!up.empty()) {
        ASSERT_TRUE(dlg.m_list->OnEndLabelEdit(row, up));
      }
    }
    dlg.m_strFile = path;
    dlg.m_strUnit = &from == &a ? "甲单位" : "乙单位";
    ASSERT_TRUE(dlg.Unload()) << LastMessage();
  }
  // Loads every table of `path` into `into`; the rows of the list as shown.
  bool Receive(platform::db::Database& into, const std::string& path, Ids* list = nullptr) {
    CBbExChangeDlg dlg(1, &into);
    dlg.OnInitDialog();
    dlg.m_strFile = path;
    if (!dlg.OpenDataFile()) return false;
    for (int i = 0; list && i < dlg.m_list->GetItemCount(); ++i)
      list->push_back(dlg.m_list->GetItemText(i, 0) + "<" + dlg.m_list->GetItemText(i, 1) + ":" +
                      std::to_string(dlg.m_list->GetItemImage(i)));
    const bool ok = dlg.LoadReports();
    dlg.OnCancel();
    return ok;
  }
  // Changes the path of child table `from` of report 7 in set A to `to`;
  // name and report-up number go along.
  void MoveChild(const std::string& from, const std::string& to) {
    CBbTableId old;
    ASSERT_TRUE(old.Load(7, from, &a));
    CBbTableId now = old;
    now.sSubNo = to;
    ASSERT_TRUE(now.Renumber(old, &a)) << LastMessage();
  }
};

// Two child tables swap their paths between two exports: each table's cells
// go with its own report-up number, so the receiver's tables get the same
// data as before, not each other's.
TEST_F(ExchangeRoundTripTest, SwappedChildTablesKeepTheirReportUpNumbers) {
  const std::string first = dir.file("first.bbdata");
  Export(a, {{"12", "7"}, {"12\\1", "7\\1"}, {"12\\2", "7\\2"}}, first);
  ASSERT_TRUE(Receive(b, first)) << LastMessage();
  const auto january = Load(a, 7, "1").m_cellTexts;
  const auto february = Load(a, 7, "2").m_cellTexts;
  EXPECT_EQ(Load(b, 12, "1").m_cellTexts, january);
  EXPECT_EQ(Load(b, 12, "2").m_cellTexts, february);

  MoveChild("1", "9");
  MoveChild("2", "1");
  MoveChild("9", "2");
  EXPECT_EQ(RowTexts(Catalogue(a)), (Ids{"7||利润表|12", "7|1|二月|12\\2", "7|2|一月|12\\1"}));
  EXPECT_EQ(Load(a, 7, "1").m_cellTexts, february);

  // Someone in B changes its copy of January meanwhile: the next load replaces it.
  CQzrnData changed = Load(b, 12, "1");
  changed.m_cellTexts[0] = "改";
  changed.m_strTitle = "甲单位";
  changed.SaveSubtableCells(12, "1", true, &b);

  const std::string second = dir.file("second.bbdata");
  Export(a, {{"", "7\\1"}, {"", "7\\2"}}, second);
  Ids list;
  ASSERT_TRUE(Receive(b, second, &list)) << LastMessage();
  EXPECT_EQ(list, (Ids{"12\\2<7\\1:0", "12\\1<7\\2:0"}));
  EXPECT_EQ(Load(b, 12, "1").m_cellTexts, january);
  EXPECT_EQ(Load(b, 12, "2").m_cellTexts, february);
  EXPECT_EQ(RowTexts(Catalogue(b)), (Ids{"12||利润表|", "12|1|甲单位|", "12|2|甲单位|"}));
}

// A new report and its child tables in one file: the child tables need
// their report in the year file, so the first load takes the report and
// says the child table rows were not loaded; the list then marks them
// loadable and loading again in the same dialog brings them under the
// report, with the cells and names the sender had.
TEST_F(ExchangeRoundTripTest, ANewReportWithItsChildTablesLoadsInTwoSteps) {
  const std::string file = dir.file("new.bbdata");
  Export(a, {{"30", "7"}, {"30\\1", "7\\1"}, {"30\\2\\1", "7\\2"}}, file);
  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = file;
  ASSERT_TRUE(dlg.OpenDataFile()) << LastMessage();
  auto images = [&dlg] {
    std::vector<int> out;
    for (int i = 0; i < dlg.m_list->GetItemCount(); ++i) out.push_back(dlg.m_list->GetItemImage(i));
    return out;
  };
  EXPECT_EQ(images(), (std::vector<int>{0, 1, 1}));
  ASSERT_TRUE(dlg.LoadReports()) << LastMessage();
  EXPECT_NE(LastMessage().find("有2行没有载入"), std::string::npos) << LastMessage();
  EXPECT_EQ(RowTexts(Catalogue(b)), (Ids{"12||汇总表|", "30||利润表|"}));
  EXPECT_FALSE(CBbTableId::HasChildTables(30, &b));

  EXPECT_EQ(images(), (std::vector<int>{0, 0, 0}));
  ASSERT_TRUE(dlg.LoadReports()) << LastMessage();
  dlg.OnCancel();
  EXPECT_EQ(LastMessage(), "数据载入完毕！");
  EXPECT_EQ(RowTexts(Catalogue(b)),
            (Ids{"12||汇总表|", "30||利润表|", "30|1|甲单位|", "30|2|?|", "30|2\\1|甲单位|"}));
  EXPECT_TRUE(Load(b, 30).EqualTexts(Load(a, 7)));
  EXPECT_EQ(Load(b, 30, "1").m_cellTexts, Load(a, 7, "1").m_cellTexts);
  EXPECT_EQ(Load(b, 30, "2\\1").m_cellTexts, Load(a, 7, "2").m_cellTexts);
}

// A to B, changed in B, back to A: the changed cells arrive in A's own
// table, A's other tables stay as they were.
TEST_F(ExchangeRoundTripTest, ChangedInTheReceiverAndSentBack) {
  const std::string there = dir.file("there.bbdata");
  Export(a, {{"12", "7"}, {"12\\5", "7\\1"}}, there);
  ASSERT_TRUE(Receive(b, there)) << LastMessage();

  CQzrnData report = Load(b, 12);
  report.m_cellTexts[static_cast<std::size_t>(report.CellIndex(1, 2))] = "乙改\x01=bb(1)\x01";
  ASSERT_TRUE(report.SaveToDatabase(12, "", false, &b));
  CQzrnData child = Load(b, 12, "5");
  child.m_cellTexts[3] = "乙填";
  child.m_strTitle = "甲单位";
  child.SaveSubtableCells(12, "5", true, &b);

  const std::string back = dir.file("back.bbdata");
  // The child table listed before its report.
  Export(b, {{"7\\1", "12\\5"}, {"7", "12"}}, back);
  EXPECT_EQ(RowTexts(Catalogue(b)), (Ids{"12||利润表|7", "12|5|甲单位|7\\1"}));
  const auto februaryBefore = Load(a, 7, "2").m_cellTexts;
  ASSERT_TRUE(Receive(a, back)) << LastMessage();

  EXPECT_TRUE(Load(a, 7).EqualTexts(report));
  EXPECT_EQ(Load(a, 7).m_vars.items, report.m_vars.items);
  EXPECT_EQ(Load(a, 7, "1").m_cellTexts, child.m_cellTexts);
  EXPECT_EQ(Load(a, 7, "2").m_cellTexts, februaryBefore);
  // Names stay A's own; loaded tables lose their report-up numbers.
  EXPECT_EQ(RowTexts(Catalogue(a)), (Ids{"7||利润表|", "7|1|一月|", "7|2|二月|"}));
}

// Another copy of the program is writing to the receiving year file while
// the load runs: the load fails with the reason and changes nothing, and
// once the other copy is done the same open file loads in full.
TEST_F(ExchangeRoundTripTest, AYearFileAnotherCopyIsWritingLoadsNothingUntilItIsDone) {
  const std::string file = dir.file("busy.bbdata");
  Export(a, {{"12", "7"}, {"12\\1", "7\\1"}}, file);
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, b.name()));
  b.setBusyTimeout(50);
  const Ids before = RowTexts(Catalogue(b));

  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = file;
  ASSERT_TRUE(dlg.OpenDataFile()) << LastMessage();
  {
    platform::db::Transaction hold(other);
    other.execute("Update bbInfo7 Set srptNo='x' Where nNo=12 And sSubNo=''");
    EXPECT_FALSE(dlg.LoadReports());
    EXPECT_EQ(LastMessage().rfind("载入报表失败，数据文件没有改变：", 0), 0u) << LastMessage();
  }
  EXPECT_EQ(RowTexts(Catalogue(b)), before);
  EXPECT_TRUE(Load(b, 12).EqualTexts(MakeSheet("汇", 3, 2)));

  ASSERT_TRUE(dlg.LoadReports()) << LastMessage();
  dlg.OnCancel();
  EXPECT_EQ(RowTexts(Catalogue(b)), (Ids{"12||利润表|", "12|1|甲单位|"}));
  EXPECT_EQ(Load(b, 12, "1").m_cellTexts, Load(a, 7, "1").m_cellTexts);
}

// The export dialog keeps its list between exports. When another copy of
// the program swaps two child tables meanwhile, the next export from the
// same list would send February under January's report-up number and
// write that number onto it: it is refused and nothing changes; listed
// again, each table goes with its own number.
TEST_F(ExchangeRoundTripTest, ATableMovedSinceItWasListedIsNotExportedInItsPlace) {
  CBbExChangeDlg dlg(0, &a);
  dlg.OnInitDialog();
  dlg.m_list->AddReport(7, "1");
  ASSERT_TRUE(dlg.m_list->OnEndLabelEdit(0, "12\\1"));
  dlg.m_strFile = dir.file("s1.bbdata");
  dlg.m_strUnit = "甲单位";
  ASSERT_TRUE(dlg.Unload()) << LastMessage();
  ASSERT_TRUE(dlg.Unload()) << LastMessage();  // the same list again, nothing moved
  MoveChild("1", "9");
  MoveChild("2", "1");
  MoveChild("9", "2");
  const Ids swapped{"7||利润表|", "7|1|二月|", "7|2|一月|12\\1"};
  EXPECT_EQ(RowTexts(Catalogue(a)), swapped);

  dlg.m_strFile = dir.file("s2.bbdata");
  EXPECT_FALSE(dlg.Unload());
  EXPECT_EQ(LastMessage(),
            "源报表“7\\1”已被改动：列出时名为“一月”，现在名为“二月”。\n"
            "请删除此行后重新选择要导出的表！");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dlg.m_strFile)));
  EXPECT_EQ(RowTexts(Catalogue(a)), swapped);

  dlg.m_list->SetItemSelected(0, true);
  dlg.m_list->OnDeleteItem();
  dlg.m_list->AddReport(7, "2");
  ASSERT_EQ(dlg.m_list->GetItemText(0, 0), "12\\1");
  ASSERT_TRUE(dlg.Unload()) << LastMessage();
  ASSERT_TRUE(Receive(b, dlg.m_strFile)) << LastMessage();
  EXPECT_EQ(Load(b, 12, "1").m_cellTexts, Load(a, 7, "2").m_cellTexts);
  EXPECT_EQ(RowTexts(Catalogue(a)), swapped);
}

}  // namespace roundtrip
}  // namespace extest
