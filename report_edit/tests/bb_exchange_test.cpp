// Report data exchange without showing windows: exporting reports and child
// tables of one year file and loading them into another, the load plan,
// crafted report data files, rollback of a failed load, the question for
// replaced reports whose kept child tables change size, and the report-up
// numbers that an export writes back.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/db/error.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_doc.h"
#include "report_edit/bb_exchange.h"
#include "report_edit/bb_exchange_dlg.h"
#include "report_edit/tests/exchange_fixture.h"
#include "testsupport/file_size_limit.h"

namespace extest {
namespace {

using Ids = std::vector<std::string>;

std::string Text(const CBbTableId& id) {
  return std::to_string(id.nNo) + "|" + id.sSubNo + "|" + id.sNa + "|" + id.srptNo;
}
Ids Texts(const CBbTableIdArray& rows) {
  Ids out;
  for (const CBbTableId& r : rows) out.push_back(Text(r));
  return out;
}

class ExchangeTest : public ExchangeFixture {
 protected:
  // Sender: report 7 (3 x 2) with child tables 1 and 1\2, report 8 (2 x 2)
  // with child table 3. Receiver: an older report 12 and report 8.
  void SetUp() override {
    ExchangeFixture::SetUp();
    AddReport(a, 7, "利润表", "甲", 3, 2);
    AddChild(a, 7, "1", "一月", "月", 3, 2);
    AddChild(a, 7, "1\\2", "二级", "二", 3, 2);
    AddReport(a, 8, "资产负债表", "资", 2, 2);
    AddChild(a, 8, "3", "三月", "三", 2, 2);
    AddReport(b, 12, "旧利润表", "旧", 3, 2);
    AddReport(b, 8, "旧资产表", "老", 2, 2);
  }

  // Exports rows (up number, source) of year file a through the dialog.
  bool Export(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& path,
              const std::string& unit = "甲单位") {
    CBbExChangeDlg dlg(0, &a);
    dlg.OnInitDialog();
    for (const auto& [up, source] : rows) {
      int nNo;
      std::string sub;
      CBbTableId::SplitPath(source, nNo, sub);
      dlg.m_list->AddReport(nNo, sub);
      const int row = dlg.m_list->GetItemCount() - 1;
      EXPECT_EQ(dlg.m_list->GetItemText(row, 1), source);
      EXPECT_TRUE(dlg.m_list->OnEndLabelEdit(row, up));
    }
    dlg.m_strFile = path;
    dlg.m_strUnit = unit;
    return dlg.Unload();
  }
  // Opens a report data file for loading into year file b and loads it.
  bool Receive(const std::string& path, const std::string& unit = "") {
    CBbExChangeDlg dlg(1, &b);
    dlg.OnInitDialog();
    dlg.m_strFile = path;
    if (!dlg.OpenDataFile()) {
      EXPECT_TRUE(dlg.ExchangeFolder().empty());
      return false;
    }
    exchangeFolder = dlg.ExchangeFolder();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(exchangeFolder + "/BbDataMDB.bbdata")));
    if (!unit.empty()) dlg.m_strUnit = unit;
    const bool ok = dlg.LoadReports();
    dlg.OnCancel();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exchangeFolder)));
    return ok;
  }
  std::string exchangeFolder;
};

TEST_F(ExchangeTest, ExportAndLoadGiveEqualSheetsAndReplaceOnASecondLoad) {
  const std::string file = dir.file("甲单位报表数据.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"12\\5", "7\\1"}, {"8", "8"}, {"8\\3", "8\\3"}}, file))
      << LastMessage();
  EXPECT_EQ(LastMessage(), "已成功地将报表卸出到文件：\n\t" + file + "！");
  // The sender's catalogue keeps the report-up numbers for the next export.
  EXPECT_EQ(Texts(Catalogue(a)), (Ids{"7||利润表|12", "7|1|一月|12\\5", "7|1\\2|二级|",
                                      "8||资产负债表|8", "8|3|三月|8\\3"}));

  ASSERT_TRUE(Receive(file, "甲单位")) << LastMessage();
  EXPECT_EQ(LastMessage(), "数据载入完毕！");
  const Ids expected{"8||资产负债表|", "8|3|甲单位|", "12||利润表|", "12|5|甲单位|"};
  EXPECT_EQ(Texts(Catalogue(b)), expected);
  // Sheets, variables and child tables as the sender had them.
  CQzrnData sent = Load(a, 7), got = Load(b, 12);
  EXPECT_TRUE(got.EqualTexts(sent));
  EXPECT_TRUE(got.EqualSizes(sent));
  EXPECT_TRUE(got.EqualAttributes(sent));
  EXPECT_EQ(got.m_vars.items, sent.m_vars.items);
  EXPECT_TRUE(Load(b, 8).EqualTexts(Load(a, 8)));
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts, Load(a, 7, "1").m_cellTexts);
  EXPECT_EQ(Load(b, 8, "3").m_cellTexts, Load(a, 8, "3").m_cellTexts);

  // A second load replaces the same tables once; names of existing child
  // tables stay.
  ASSERT_TRUE(Receive(file, "乙单位"));
  EXPECT_EQ(Texts(Catalogue(b)), expected);
  EXPECT_TRUE(Load(b, 12).EqualTexts(sent));
  EXPECT_EQ(Load(b, 12).m_vars.items, sent.m_vars.items);
  platform::db::PreparedStatement count(b, "Select Count(*) From bbInfo6 Where nNo=12");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.getInt64(0), 6);
}

// The header of a report data file names the unit of the open year file
// (SYSTAB.NA), as the peer shows it, in GBK; the reporting unit of the
// dialog goes into the file's parameter row.
TEST_F(ExchangeTest, TheFileHeaderNamesTheUnitOfTheOpenYearFile) {
  shell.unitName = "甲公司";
  const std::string file = dir.file("header.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}}, file, "上报处"));
  const std::string bytes = ReadAll(file);
  CQzArchiveReader in(bytes);
  std::string marker, name, unit;
  std::int32_t type = 0, year = 0;
  ASSERT_TRUE(in.ReadBytes(marker) && in.ReadText(name) && in.ReadInt(type) && in.ReadInt(year));
  std::string_view raw;
  ASSERT_TRUE(in.ReadBytesView(raw));
  EXPECT_EQ(std::string(raw), platform::text::toGbk("甲公司"));
  EXPECT_EQ(raw.size(), 6u);
}

TEST_F(ExchangeTest, ExportWritesReportUpNumbersOnlyAfterTheArchive) {
  const Ids before = Texts(Catalogue(a));
  EXPECT_FALSE(Export({{"12", "7"}}, dir.file("无此目录/x.bbdata")));
  EXPECT_EQ(Texts(Catalogue(a)), before);
  // No source row: refused.
  CBbExChangeDlg dlg(0, &a);
  dlg.OnInitDialog();
  dlg.m_strFile = dir.file("y.bbdata");
  EXPECT_FALSE(dlg.Unload());
  EXPECT_EQ(LastMessage(), "未选择源报表！");
  // The same source twice is listed once.
  dlg.m_list->AddReport(7, "1");
  dlg.m_list->AddReport(7, "1");
  dlg.m_list->AddReport(99, "");
  ASSERT_EQ(dlg.m_list->GetItemCount(), 1);
  EXPECT_EQ(dlg.m_list->GetItemText(0, 2), "利润表");
}

// The report-up numbers of an export are written back by number and path
// once the archive is written. Meanwhile another copy of the program moved
// child table 7\1 to 7\4 and child table 7\3 into its place: the number
// the list gave to 一月 does not go to 三月, which now holds path 7\1.
TEST_F(ExchangeTest, ReportUpNumbersStayOffATableAnotherCopyMovedIntoThePath) {
  AddChild(a, 7, "3", "三月", "叁", 3, 2);
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, a.name()));
  const auto archive = shell.saveArchive;
  shell.saveArchive = [&](platform::db::Database* db, const std::string& path) {
    const bool ok = archive(db, path);
    other.execute("Update bbInfo7 Set sSubNo='4' Where nNo=7 And sSubNo='1'");
    other.execute("Update bbInfo7 Set sSubNo='1' Where nNo=7 And sSubNo='3'");
    return ok;
  };
  ASSERT_TRUE(Export({{"12\\5", "7\\1"}, {"12", "7"}}, dir.file("moved.bbdata"))) << LastMessage();
  CBbTableId moved, taken, mother;
  ASSERT_TRUE(taken.Load(7, "1", &a));
  ASSERT_TRUE(moved.Load(7, "4", &a));
  ASSERT_TRUE(mother.Load(7, "", &a));
  EXPECT_EQ(Text(taken), "7|1|三月|");
  EXPECT_EQ(Text(moved), "7|4|一月|");
  EXPECT_EQ(Text(mother), "7||利润表|12");
}

// Another program holds the year file when the export has written its
// archive: the archive stands, and the one message says that the report-up
// numbers typed in the list were not kept in the year file, and why.
TEST_F(ExchangeTest, ReportUpNumbersTheYearFileCannotTakeAreSaidNotKept) {
  sqlite3* other = nullptr;
  const auto archive = shell.saveArchive;
  shell.saveArchive = [&](platform::db::Database* db, const std::string& path) {
    const bool ok = archive(db, path);
    a.setBusyTimeout(1);
    EXPECT_EQ(sqlite3_open(a.name().c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    return ok;
  };
  const std::string file = dir.file("held.bbdata");
  messages.shown.clear();
  EXPECT_TRUE(Export({{"12", "7"}}, file));
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  a.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
  ASSERT_EQ(messages.shown.size(), 1u) << LastMessage();
  EXPECT_EQ(
      LastMessage().rfind(
          "已将报表卸出到文件：\n\t" + file + "，\n但所填的上报表号未能存入本年度数据文件：\n", 0),
      0u)
      << LastMessage();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
  CBbTableId mother;
  ASSERT_TRUE(mother.Load(7, "", &a));
  EXPECT_EQ(Text(mother), "7||利润表|");
}

// An export whose temporary data file cannot be made says why after its
// message: a temporary folder whose name a file has taken, a full disk (the
// file size limit standing in for it). The year file keeps its numbers.
TEST_F(ExchangeTest, ATemporaryFileThatCannotBeMadeSaysWhy) {
  const std::string taken = dir.file("临时");
  { std::ofstream(taken) << "x"; }
  const Ids before = Texts(Catalogue(a));
  const QByteArray oldTemp = qgetenv("TMPDIR");
  struct Case {
    const char* what;
    std::string temp;  // TMPDIR
    rlim_t room;
    std::string said;  // the message's start
    std::string reason;
  } cases[] = {
      {"folder taken by a file", taken, RLIM_INFINITY, "建立临时数据库“BbDataMDB.bbdata”失败！\n",
       std::strerror(ENOTDIR)},
      {"full disk", oldTemp.toStdString(), 1, "建立临时数据库“", "磁盘已满，不能写入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("TMPDIR", QByteArray::fromStdString(c.temp));
    messages.shown.clear();
    {
      testsupport::FileSizeLimit full(c.room);
      EXPECT_FALSE(Export({{"12", "7"}}, dir.file("x.bbdata")));
    }
    ASSERT_FALSE(messages.shown.empty());
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << text;
    const auto reason = text.find("失败！\n");
    ASSERT_NE(reason, std::string::npos) << text;
    EXPECT_EQ(text.substr(reason + std::string("失败！\n").size(), c.reason.size()), c.reason)
        << text;
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bbdata"), ec));
  }
  if (oldTemp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", oldTemp);
  EXPECT_EQ(Texts(Catalogue(a)), before);
}

TEST_F(ExchangeTest, ReportUpNumbersAreChecked) {
  CBbExChangeDlg dlg(0, &a);
  dlg.OnInitDialog();
  dlg.m_list->AddReport(7, "");
  for (const char* bad : {"5\\\\01", "05\\1\\05", "5a", "5\\", "\\5"}) {
    messages.shown.clear();
    EXPECT_FALSE(dlg.m_list->OnEndLabelEdit(0, bad)) << bad;
    EXPECT_EQ(LastMessage(), "上报表号中有非法字符！") << bad;
  }
  EXPECT_TRUE(dlg.m_list->OnEndLabelEdit(0, " 5\\2006\\1\t"));
  EXPECT_EQ(dlg.m_list->GetItemText(0, 0), "5\\2006\\1");
}

TEST_F(ExchangeTest, TreeCommandsFollowModeSelectionAndOperator) {
  using namespace qz_list_cmd;
  CBbExChangeDlg dlg(0, &a);
  dlg.OnInitDialog();
  CBbExChangeTree* tree = dlg.m_tree;
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_FALSE(tree->IsCommandEnabled(kOpen));  // the root
  tree->m_selectPath = {"7", "1"};
  tree->SelectPath(true);
  EXPECT_EQ(tree->SelectedPathText(), "7\\1");
  for (int id : {kOpen, kModify, kCalculator, kQzrnCmdRefresh, kHelp})
    EXPECT_TRUE(tree->IsCommandEnabled(id)) << id;
  for (int id : {kNew, kDelete, kCopy, kCut, kPaste})
    EXPECT_FALSE(tree->IsCommandEnabled(id)) << id;
  // Selecting a listed table in the tree selects its row, and back.
  dlg.m_list->AddReport(7, "");
  dlg.m_list->AddReport(7, "1");
  const auto items = tree->findItems("(7)利润表", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  tree->setCurrentItem(items.first());
  EXPECT_EQ(dlg.m_list->GetFirstSelected(), 0);
  dlg.m_list->ClearSelection();
  dlg.m_list->SetItemSelected(1, true);
  EXPECT_EQ(tree->SelectedPathText(), "7\\1");
  shell.operatorNo = "101";
  EXPECT_FALSE(tree->IsCommandEnabled(kOpen));
  EXPECT_TRUE(tree->IsCommandEnabled(kQzrnCmdRefresh));
  EXPECT_TRUE(tree->IsCommandEnabled(kCalculator));
  shell.operatorNo = "102";
  CBbExChangeDlg load(1, &b);
  load.OnInitDialog();
  load.m_tree->setCurrentItem(load.m_tree->topLevelItem(0));
  EXPECT_FALSE(load.m_tree->IsCommandEnabled(kOpen));
}

TEST(QzBuildLoadPlan, PairsPlaceholdersAndView) {
  const CBbTableIdArray existing = [] {
    CBbTableIdArray rows;
    rows.Add(CBbTableId(5, "", "五号表", "50"));
    rows.Add(CBbTableId(5, "1", "一月", ""));
    rows.Add(CBbTableId(6, "", "六号表", ""));
    rows.Add(CBbTableId(6, "2", "二月", "x"));
    return rows;
  }();
  const std::vector<QzExchangeRow> rows{
      {"5\\2006\\1", "7\\3", "利润表"},  // new child two levels down: a placeholder for 5\2006
      {"5\\1", "7\\4", "利润表"},        // replaces an existing child: keeps its name
      {"9", "7", "利润表"},              // a mother table as a new report
      {"9\\1", "7\\1", "利润表"},        // the mother is not in the year file yet: left out
      {"6\\2", "8", "资产表"},           // mother to child: left out
      {"6", "8\\2", "资产表"},           // child to mother: left out
      {"", "8", "资产表"},               // no target
      {"6\\02", "8\\2", "资产表"},       // a level beginning with 0
      {"5\\2006", "8\\1", "资产表"},     // the placeholder level is loaded too: keeps nothing
  };
  const QzLoadPlan plan = QzBuildLoadPlan(rows, existing, "乙单位");
  EXPECT_EQ(Texts(plan.sources), (Ids{"7|3||", "7|4||", "7|||", "8|1||"}));
  EXPECT_EQ(Texts(plan.targets),
            (Ids{"5|2006\\1|乙单位|", "5|1|一月|", "9||利润表|", "5|2006|乙单位|"}));
  // Without the 5\2006 row the missing level becomes a placeholder "?".
  const QzLoadPlan two = QzBuildLoadPlan({rows[0]}, existing, "乙单位");
  EXPECT_EQ(Texts(two.sources), (Ids{"7|3||", "-1|||"}));
  EXPECT_EQ(Texts(two.targets), (Ids{"5|2006\\1|乙单位|", "5|2006|?|"}));
  EXPECT_EQ(Texts(two.view), (Ids{"5||五号表|50", "5|2006\\1|乙单位|", "5|2006|?|"}));
  // An existing level between a target and its mother that is loaded too
  // keeps its catalogue row.
  const QzLoadPlan three =
      QzBuildLoadPlan({{"6\\2\\1", "7\\1", ""}, {"6\\2", "7\\2", ""}}, existing, "乙");
  EXPECT_EQ(Texts(three.targets), (Ids{"6|2\\1|乙|", "6|2|二月|x"}));
  EXPECT_EQ(Texts(three.view), (Ids{"6||六号表|", "6|2\\1|乙|", "6|2|二月|x"}));
}

// A report-up number beyond the range of report numbers names no report:
// its row is left out, never loaded as report 0 or another report.
TEST(QzBuildLoadPlan, NumbersNoReportCanHaveAreLeftOut) {
  CBbTableIdArray existing;
  existing.Add(CBbTableId(0, "", "零号表", ""));
  existing.Add(CBbTableId(5, "", "五号表", ""));
  const std::vector<QzExchangeRow> rows{
      {"99999999999", "7", "利润表"},      {"2147483648", "7", "利润表"},
      {"4294967301\\1", "7\\1", "利润表"}, {"99999999999\\1", "7\\1", "利润表"},
      {"2147483647", "8", "资产表"},       {"5\\1", "8\\1", "资产表"},
  };
  for (const QzExchangeRow& row : rows)
    EXPECT_EQ(QzCheckTarget(row.source, row.upNo, existing), row.name == "资产表") << row.upNo;
  const QzLoadPlan plan = QzBuildLoadPlan(rows, existing, "乙单位");
  EXPECT_EQ(Texts(plan.targets), (Ids{"2147483647||资产表|", "5|1|乙单位|"}));
}

TEST_F(ExchangeTest, PlaceholderLevelsAndTargetImages) {
  const std::string file = dir.file("a.bbdata");
  AddReport(b, 5, "五号表", "五", 3, 2);
  ASSERT_TRUE(Export({{"5\\2006\\1", "7\\1"}, {"77\\1", "7\\1\\2"}}, file));
  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = file;
  ASSERT_TRUE(dlg.OpenDataFile());
  EXPECT_EQ(dlg.m_strUnit, "甲单位");
  ASSERT_EQ(dlg.m_list->GetItemCount(), 2);
  EXPECT_EQ(dlg.m_list->GetItemText(0, 0), "5\\2006\\1");
  EXPECT_EQ(dlg.m_list->GetItemText(0, 1), "7\\1");
  EXPECT_EQ(dlg.m_list->GetItemText(0, 2), "利润表");
  EXPECT_EQ(dlg.m_list->GetItemImage(0), 0);
  EXPECT_EQ(dlg.m_list->GetItemImage(1), 1);  // report 77 is not in the year file
  dlg.m_tree->FillTree();
  dlg.grab().save("/tmp/qz_bb_exchange_load_marks.png");
  ASSERT_TRUE(dlg.LoadReports());
  dlg.OnCancel();
  EXPECT_EQ(Texts(Catalogue(b)),
            (Ids{"5||五号表|", "5|2006|?|", "5|2006\\1|甲单位|", "8||旧资产表|", "12||旧利润表|"}));
  EXPECT_EQ(Load(b, 5, "2006\\1").m_cellTexts, Load(a, 7, "1").m_cellTexts);
}

TEST_F(ExchangeTest, AReportWhoseMotherRowHasANullChildPathIsExported) {
  // Another program left report 7's own catalogue row with a NULL child
  // path: the report and its child table are listed and exported, and the
  // report-up number the list gave is kept in that row.
  a.execute("Update bbInfo7 Set sSubNo=NULL Where nNo=7 And sSubNo=''");
  const std::string file = dir.file("null.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"12\\5", "7\\1"}}, file)) << LastMessage();
  EXPECT_EQ(LastMessage(), "已成功地将报表卸出到文件：\n\t" + file + "！");
  platform::db::PreparedStatement up(a,
                                     "Select srptNo From bbInfo7 Where nNo=7 And sSubNo Is Null");
  ASSERT_TRUE(up.step());
  EXPECT_EQ(up.getText(0), "12");
  ASSERT_TRUE(Receive(file)) << LastMessage();
  EXPECT_TRUE(Load(b, 12).EqualTexts(Load(a, 7)));
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts, Load(a, 7, "1").m_cellTexts);
}

TEST_F(ExchangeTest, AListedReportThatCannotBeReadFailsTheExport) {
  // Report 8 was listed, then deleted or left without its header row by
  // another program before the export: the export says so and writes
  // nothing, instead of leaving it out and reporting success.
  struct Case {
    const char* what;
    const char* sql;
  };
  const Case cases[] = {
      {"deleted", "Delete From bbInfo7 Where nNo=8"},
      {"no header", "Delete From bbInfo Where nNo=8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBbExChangeDlg dlg(0, &a);
    dlg.OnInitDialog();
    dlg.m_list->AddReport(7, "");
    dlg.m_list->AddReport(8, "3");
    dlg.m_list->AddReport(8, "");
    ASSERT_EQ(dlg.m_list->GetItemCount(), 3);
    ASSERT_TRUE(dlg.m_list->OnEndLabelEdit(0, "70"));
    a.execute(c.sql);
    const std::string file = dir.file(std::string(c.what) + ".bbdata");
    dlg.m_strFile = file;
    dlg.m_strUnit = "甲单位";
    messages.shown.clear();
    EXPECT_FALSE(dlg.Unload());
    EXPECT_NE(LastMessage().find("已不存在"), std::string::npos) << LastMessage();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
    platform::db::PreparedStatement up(a, "Select srptNo From bbInfo7 Where nNo=7 And sSubNo=''");
    ASSERT_TRUE(up.step());
    EXPECT_EQ(up.getText(0), "");
    up.reset();
    CBbTableId::Delete(8, "", &a);
    AddReport(a, 8, "资产负债表", "资", 2, 2);
    AddChild(a, 8, "3", "三月", "三", 2, 2);
  }
}

TEST_F(ExchangeTest, AReportNumberedBelowZeroFailsTheExport) {
  // Another program numbered report 8 -8. A report data file cannot bring
  // such a report to the receiver: the export said it had written the
  // report, and the receiver found nothing to load.
  for (const char* table : {"bbInfo", "bbInfo1", "bbInfo5", "bbInfo6", "bbInfo7"})
    a.execute(std::string("Update ") + table + " Set nNo=-8 Where nNo=8");
  CBbExChangeDlg dlg(0, &a);
  dlg.OnInitDialog();
  dlg.m_list->AddReport(7, "");
  dlg.m_list->AddReport(-8, "3");
  ASSERT_EQ(dlg.m_list->GetItemCount(), 2);
  dlg.m_strFile = dir.file("negative.bbdata");
  dlg.m_strUnit = "甲单位";
  EXPECT_FALSE(dlg.Unload());
  EXPECT_EQ(LastMessage(), "源报表“-8\\3”的表号小于0，不能卸出！");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dlg.m_strFile)));
}

TEST_F(ExchangeTest, ReportUpNumbersReachCatalogueRowsWrittenTwice) {
  // Another program wrote the catalogue rows of report 7 and its child
  // table 1 twice. The export said "该子表已存在！" beside its success, and
  // the child table lost the report-up number the list gave it.
  a.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'1','一月','')");
  a.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'','利润表','')");
  const std::string file = dir.file("twice.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"12\\5", "7\\1"}}, file));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(LastMessage(), "已成功地将报表卸出到文件：\n\t" + file + "！");
  EXPECT_EQ(Texts(Catalogue(a)),
            (Ids{"7||利润表|12", "7||利润表|12", "7|1|一月|12\\5", "7|1|一月|12\\5", "7|1\\2|二级|",
                 "8||资产负债表|", "8|3|三月|"}));
}

TEST_F(ExchangeTest, ACatalogueRowNumberedBeyondTheRangeStandsForNoReport) {
  // Another program left a catalogue row numbered 4294967297 in the
  // receiving year file, which has no report 1: a child table sent for
  // report 1 has no report to go to, and is not counted as loaded.
  b.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(4294967297,'','外来','')");
  const std::string file = dir.file("wide.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"1\\5", "7\\1"}}, file)) << LastMessage();
  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = file;
  ASSERT_TRUE(dlg.OpenDataFile());
  ASSERT_EQ(dlg.m_list->GetItemCount(), 2);
  EXPECT_EQ(dlg.m_list->GetItemText(1, 0), "1\\5");
  EXPECT_EQ(dlg.m_list->GetItemImage(1), 1);
  ASSERT_TRUE(dlg.LoadReports());
  EXPECT_NE(LastMessage().find("有1行没有载入"), std::string::npos) << LastMessage();
  dlg.OnCancel();
}

TEST_F(ExchangeTest, AProtectedReportAsksForTheSamePasswordsInTheOtherYearFile) {
  {
    CQzrnData sheet = Load(a, 7);
    sheet.m_strWritePsd = "Wr1";
    sheet.m_strReadPsd = "Rd2";
    ASSERT_TRUE(sheet.SaveToDatabase(7, "", false, &a));
  }
  const std::string file = dir.file("protected.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}}, file)) << LastMessage();
  ASSERT_TRUE(Receive(file)) << LastMessage();

  // Opened from the receiving year file: the modify password first; a
  // wrong one offers read-only, which asks for the read-only password.
  std::vector<std::string> asked;
  std::deque<bool> answers{false, true};
  QzrnSetPasswordPrompt([&](const std::string& name, const std::string& password) {
    asked.push_back(name + ":" + password);
    const bool ok = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return ok;
  });
  messages.queueAnswer(platform::MsgAnswer::Yes);
  {
    CQzrnDoc doc;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 12;
    EXPECT_TRUE(doc.OpenFromDatabase());
    EXPECT_TRUE(doc.m_bReadOnly);
  }
  QzrnSetPasswordPrompt({});
  EXPECT_EQ(asked, (std::vector<std::string>{"利润表:Wr1", "利润表:Rd2"}));
}

TEST_F(ExchangeTest, LoadingIntoAProtectedReportAsksItsModifyPasswordOnce) {
  {
    CQzrnData sheet = Load(b, 12);
    sheet.m_strWritePsd = "Lk9";
    ASSERT_TRUE(sheet.SaveToDatabase(12, "", false, &b));
    // Report 8 has a read-only password alone, which guards it then.
    CQzrnData eight = Load(b, 8);
    eight.m_strReadPsd = "Rd2";
    ASSERT_TRUE(eight.SaveToDatabase(8, "", false, &b));
  }
  const std::string eightName = Load(b, 8).m_strName;
  const std::string file = dir.file("into_protected.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"12\\5", "7\\1"}, {"8", "8"}}, file)) << LastMessage();
  std::vector<std::string> asked;
  bool answer = false;
  QzrnSetPasswordPrompt([&](const std::string& name, const std::string& password) {
    asked.push_back(name + ":" + password);
    return answer;
  });
  // Refused: nothing of the file is written, report 8 included.
  const Ids before = Texts(Catalogue(b));
  const CQzrnData old12 = Load(b, 12);
  const CQzrnData old8 = Load(b, 8);
  EXPECT_FALSE(Receive(file));
  EXPECT_EQ(asked, (std::vector<std::string>{"旧利润表:Lk9"}));
  EXPECT_EQ(Texts(Catalogue(b)), before);
  EXPECT_TRUE(Load(b, 12).EqualTexts(old12));
  EXPECT_EQ(Load(b, 12).m_strWritePsd, "Lk9");
  EXPECT_TRUE(Load(b, 8).EqualTexts(old8));
  // Answered: the load goes through.
  asked.clear();
  answer = true;
  EXPECT_TRUE(Receive(file)) << LastMessage();
  QzrnSetPasswordPrompt({});
  EXPECT_EQ(asked, (std::vector<std::string>{"旧利润表:Lk9", eightName + ":Rd2"}));
  EXPECT_TRUE(Load(b, 12).EqualTexts(Load(a, 7)));
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts, Load(a, 7, "1").m_cellTexts);
}

TEST_F(ExchangeTest, AFailureInTheThirdReportRollsBackTheOthers) {
  AddReport(a, 9, "九号表", "九", 2, 2);
  const std::string file = dir.file("three.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}, {"8", "8"}, {"9", "9"}}, file));
  b.execute(
      "CREATE TRIGGER fail9 BEFORE INSERT ON bbInfo1 WHEN NEW.nNo=9 BEGIN SELECT "
      "RAISE(ABORT,'injected'); END");
  const Ids before = Texts(Catalogue(b));
  const CQzrnData old12 = Load(b, 12);
  EXPECT_FALSE(Receive(file));
  EXPECT_NE(LastMessage().find("载入报表失败"), std::string::npos) << LastMessage();
  EXPECT_EQ(Texts(Catalogue(b)), before);
  EXPECT_TRUE(Load(b, 12).EqualTexts(old12));
  EXPECT_EQ(Load(b, 12).m_vars.items, old12.m_vars.items);
}

TEST_F(ExchangeTest, ReplacingAReportWhoseKeptChildTablesChangeSizeAsksFirst) {
  AddChild(b, 12, "4", "四月", "四", 3, 2);
  AddReport(a, 10, "宽表", "宽", 5, 4);
  const std::string file = dir.file("wide.bbdata");
  ASSERT_TRUE(Export({{"12", "10"}}, file));
  const Ids before = Texts(Catalogue(b));
  messages.queueAnswer(platform::MsgAnswer::Ok);  // the file is open
  messages.queueAnswer(platform::MsgAnswer::No);
  EXPECT_FALSE(Receive(file));
  EXPECT_NE(LastMessage().find("(12)旧利润表"), std::string::npos) << LastMessage();
  EXPECT_EQ(Texts(Catalogue(b)), before);
  messages.queueAnswer(platform::MsgAnswer::Ok);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_TRUE(Receive(file));
  EXPECT_EQ(Load(b, 12).m_nCols, 4);
  EXPECT_EQ(Texts(Catalogue(b)), (Ids{"8||旧资产表|", "12||宽表|", "12|4|四月|"}));
}

// A child table is read onto the rows and columns of the report it goes
// into. Child table 7\1 has 3 rows; report 8 of the receiver has 2: its
// third row would be lost, so the load asks first. Loaded together with a
// report of its size, or into one as large, it asks nothing.
TEST_F(ExchangeTest, AChildTableLargerThanItsTargetReportAsksFirst) {
  const std::string file = dir.file("child.bbdata");
  ASSERT_TRUE(Export({{"8\\9", "7\\1"}}, file));
  const Ids before = Texts(Catalogue(b));
  messages.queueAnswer(platform::MsgAnswer::Ok);  // the file is open
  messages.queueAnswer(platform::MsgAnswer::No);
  EXPECT_FALSE(Receive(file));
  EXPECT_NE(LastMessage().find("超出目标报表行列"), std::string::npos) << LastMessage();
  EXPECT_NE(LastMessage().find("\t8\\9"), std::string::npos) << LastMessage();
  EXPECT_EQ(Texts(Catalogue(b)), before);
  messages.queueAnswer(platform::MsgAnswer::Ok);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  ASSERT_TRUE(Receive(file));
  EXPECT_EQ(LastMessage(), "数据载入完毕！");
  EXPECT_EQ(Load(b, 8, "9").m_cellTexts,
            (std::vector<std::string>{"月0,0", "月0,1", "月1,0", "月1,1"}));

  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    int target;
  };
  for (const Case& c : {Case{{{"8", "7"}, {"8\\9", "7\\1"}}, 8}, Case{{{"12\\9", "7\\1"}}, 12}}) {
    const std::string fits = dir.file("fits" + std::to_string(c.target) + ".bbdata");
    ASSERT_TRUE(Export(c.rows, fits));
    const std::size_t shown = messages.shown.size();
    ASSERT_TRUE(Receive(fits)) << LastMessage();
    EXPECT_EQ(messages.shown.size(), shown + 2) << LastMessage();  // opened, done
    EXPECT_EQ(LastMessage(), "数据载入完毕！");
    EXPECT_EQ(Load(b, c.target, "9").m_cellTexts, Load(a, 7, "1").m_cellTexts);
  }
}

// The checks that ask before a load replaces a report whose kept child
// tables no longer fit it, or cuts a child table's cells off, read the open
// report data file. When such a check cannot be made (another program held
// the file a moment), the load stops there with the reason and writes
// nothing, rather than going on without asking once the file is free; a
// load started again asks as usual.
TEST_F(ExchangeTest, ALoadWhoseCheckCannotBeMadeWritesNothing) {
  AddChild(b, 12, "4", "四月", "四", 3, 2);
  AddReport(a, 10, "宽表", "宽", 5, 4);
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    const char* asked;  // what the load asks once the check can be made
  };
  const Case cases[] = {{{{"12", "10"}}, "(12)旧利润表"}, {{{"8\\9", "7\\1"}}, "超出目标报表行列"}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const std::string file = dir.file("held" + std::to_string(++round) + ".bbdata");
    ASSERT_TRUE(Export(c.rows, file));
    const Ids before = Texts(Catalogue(b));
    const CQzrnData old12 = Load(b, 12);
    CBbExChangeDlg dlg(1, &b);
    dlg.OnInitDialog();
    dlg.m_strFile = file;
    ASSERT_TRUE(dlg.OpenDataFile()) << LastMessage();
    dlg.m_exchangeDb.setBusyTimeout(1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dlg.m_exchangeDb.name().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other program is done by the time the user has read the failure.
    messages.onShow = [&](const platform::MessageRequest&) {
      if (!other) return;
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(other);
      other = nullptr;
    };
    messages.shown.clear();
    messages.queueAnswer(platform::MsgAnswer::Yes);  // would the load ask, the answer goes on
    EXPECT_FALSE(dlg.LoadReports());
    messages.onShow = nullptr;
    if (other) sqlite3_close(other);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.front().text.rfind("载入报表失败，数据文件没有改变：", 0), 0u)
        << messages.shown.front().text;
    EXPECT_EQ(messages.shown.size(), 1u) << LastMessage();
    EXPECT_EQ(Texts(Catalogue(b)), before);
    EXPECT_TRUE(Load(b, 12).EqualTexts(old12));

    messages.answers.clear();
    messages.queueAnswer(platform::MsgAnswer::No);
    EXPECT_FALSE(dlg.LoadReports());
    EXPECT_NE(LastMessage().find(c.asked), std::string::npos) << LastMessage();
    EXPECT_EQ(Texts(Catalogue(b)), before);
    dlg.OnCancel();
  }
}

// A load that cannot read the year file's reports (another program holds
// the file) says so once and loads nothing; it does not go on to say that
// there is nothing to load and blame the rows for it.
TEST_F(ExchangeTest, AYearFileThatCannotBeReadIsNotTakenForRowsLeftOut) {
  const std::string file = dir.file("unread.bbdata");
  ASSERT_TRUE(Export({{"12", "7"}}, file));
  const Ids before = Texts(Catalogue(b));
  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = file;
  ASSERT_TRUE(dlg.OpenDataFile()) << LastMessage();
  b.setBusyTimeout(1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(b.name().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  messages.shown.clear();
  EXPECT_FALSE(dlg.LoadReports());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  b.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
  ASSERT_EQ(messages.shown.size(), 1u) << LastMessage();
  EXPECT_EQ(LastMessage().rfind("载入报表失败，数据文件没有改变：", 0), 0u) << LastMessage();
  EXPECT_EQ(Texts(Catalogue(b)), before);

  ASSERT_TRUE(dlg.LoadReports()) << LastMessage();
  EXPECT_EQ(LastMessage(), "数据载入完毕！");
  dlg.OnCancel();
}

// Two tables of a report data file with the same report-up number would
// go into one table, the later over the earlier. The load names the number
// and writes nothing; with one row's number changed in the list, both load.
TEST_F(ExchangeTest, TwoRowsWithTheSameReportUpNumberLoadNothingUntilOneIsChanged) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string repeated;
  };
  for (const Case& c : {Case{{{"12\\5", "7\\1"}, {"12\\5", "8\\3"}}, "12\\5"},
                        Case{{{"12", "7"}, {"12", "8"}}, "12"}}) {
    const std::string file = dir.file("twice" + std::to_string(c.repeated.size()) + ".bbdata");
    ASSERT_TRUE(Export(c.rows, file)) << LastMessage();
    const Ids before = Texts(Catalogue(b));
    const CQzrnData old12 = Load(b, 12);
    EXPECT_FALSE(Receive(file));
    EXPECT_EQ(LastMessage(), "上报表号“" + c.repeated + "”重复，请修改后再载入！");
    EXPECT_EQ(Texts(Catalogue(b)), before);
    EXPECT_TRUE(Load(b, 12).EqualTexts(old12));
  }
  CBbExChangeDlg dlg(1, &b);
  dlg.OnInitDialog();
  dlg.m_strFile = dir.file("twice4.bbdata");  // the child tables' file
  ASSERT_TRUE(dlg.OpenDataFile());
  ASSERT_EQ(dlg.m_list->GetItemCount(), 2);
  ASSERT_EQ(dlg.m_list->GetItemText(1, 1), "8\\3");
  ASSERT_TRUE(dlg.m_list->OnEndLabelEdit(1, "12\\6"));
  EXPECT_TRUE(dlg.LoadReports()) << LastMessage();
  dlg.OnCancel();
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts, Load(a, 7, "1").m_cellTexts);
  EXPECT_EQ(Load(b, 12, "6").m_cellTexts[0], "三0,0");
}

// Crafted report data files: each is refused with a message and the
// receiving year file stays byte for byte as it was.
class CraftedFileTest : public ExchangeTest {
 protected:
  // An exchange database made like an export's, changed by `craft`, written
  // as a report data file.
  std::string Craft(const std::string& name,
                    const std::function<void(platform::db::Database&)>& craft) {
    platform::db::Database exch;
    const std::string path = dir.file(name + ".mdb");
    EXPECT_TRUE(CreateDaoDatabase(&exch, path));
    CreateYearTables(&exch);
    EXPECT_TRUE(ReopenDaoDatabase(&exch));
    QzCopyReports({{"12", "7", "利润表"}, {"12\\5", "7\\1", "利润表"}}, "甲单位", &a, &exch,
                  nullptr);
    craft(exch);
    const std::string file = dir.file(name + ".bbdata");
    CQzMDBBak bak(&exch);
    EXPECT_TRUE(bak.SaveArchive(file));
    return file;
  }
  static std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
};

TEST_F(CraftedFileTest, AreRefusedAndLeaveTheYearFileAlone) {
  struct Case {
    const char* name;
    std::function<void(platform::db::Database&)> craft;
    std::function<std::string(std::string)> bytes;  // then changes the file's bytes
    std::string expect;                             // in the first message
  };
  const auto none = [](platform::db::Database&) {};
  const std::vector<Case> cases{
      {"foreign table",
       [](platform::db::Database& d) { d.execute("Create Table Evil(nNo Long)"); },
       {},
       "执行下列语句出错"},
      {"foreign column",
       [](platform::db::Database& d) { d.execute("Alter Table bbInfo7 Add Column sEvil Char(9)"); },
       {},
       "执行下列语句出错"},
      {"sql in a column name", none, [](std::string s) { return Replace(s, "srptNo)", "s);--x)"); },
       "表的说明无效"},
      {"sql in a table name", none,
       [](std::string s) { return Replace(s, "bbInfo7(", "bb;nfo7("); }, "表的说明无效"},
      {"name too wide",
       [](platform::db::Database& d) {
         d.execute("Drop Table bbInfo7");
         d.execute("Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(90),srptNo Char(20))");
         d.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(12,'','" +
                   std::string(61, 'x') + "','')");
       },
       {},
       "执行下列语句出错"},
      {"unit name too wide",
       [](platform::db::Database& d) {
         d.execute("Update SysCsTab Set CsVal='" + std::string(41, 'u') +
                   "' Where Cs=9010 And CsN=2");
       },
       {},
       "上报单位名称无效"},
      {"truncated file", none, [](std::string s) { return s.substr(0, s.size() / 2); },
       "文件不完整或已损坏"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = Craft("crafted" + std::to_string(++n), c.craft);
    if (c.bytes) Write(file, c.bytes(ReadAll(file)));
    const std::string before = ReadAll(dir.file("2024b.lvd"));
    messages.shown.clear();
    EXPECT_FALSE(Receive(file));
    EXPECT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.front().text.find(c.expect), std::string::npos)
        << messages.shown.front().text;
    EXPECT_EQ(ReadAll(dir.file("2024b.lvd")), before);
  }
}

// A malformed row leaves its table out of the load; the other tables load,
// and the message after the load says how many rows were left out. The
// file holds mother table 7 (to be loaded as 12) and its child table 1 (to
// be loaded as 12\5).
TEST_F(CraftedFileTest, MalformedRowsLeaveTheirTableOutAndTheRestLoads) {
  struct Case {
    const char* name;
    std::function<void(platform::db::Database&)> craft;
    Ids catalogue;  // of the receiving year file afterwards
  };
  const Ids motherOnly{"8||旧资产表|", "12||利润表|"};
  // Each case starts from the receiving year file as it was.
  const std::string receiver = dir.file("2024b.lvd"), pristine = dir.file("pristine.lvd");
  b.close();
  std::filesystem::copy_file(receiver, pristine);
  auto reset = [&] {
    b.close();
    std::filesystem::copy_file(pristine, receiver, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(OpenDaoDatabase(&b, receiver));
  };
  const std::vector<Case> cases{
      {"a child path with a level beginning with 0",
       [](platform::db::Database& d) {
         d.execute("Update bbInfo6 Set sSubNo='2006\\01' Where sSubNo='1'");
         d.execute("Update bbInfo7 Set sSubNo='2006\\01' Where sSubNo='1'");
       },
       motherOnly},
      {"a control character in a child path",
       [](platform::db::Database& d) {
         platform::db::PreparedStatement st(d, "Update bbInfo7 Set sSubNo=? Where sSubNo='1'");
         st.bind(1, std::string("3\x05"));
         st.execute();
       },
       motherOnly},
      {"a cell value of the wrong type",
       [](platform::db::Database& d) {
         d.execute("Drop Table bbInfo6");
         d.execute(
             "Create Table bbInfo6(nNo Long,sSubNo char(15),nx Char(5),ny Long,sValue char(250))");
         d.execute("Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(7,'1','x',1,'v')");
       },
       motherOnly},
      {"a cell outside the sheet",
       [](platform::db::Database& d) {
         d.execute("Update bbInfo6 Set ny=901 Where nx=1 And ny=1");
       },
       motherOnly},
      {"a mother table of 901 rows",
       [](platform::db::Database& d) { d.execute("Update bbInfo Set nRowNum=-901"); },
       {"8||旧资产表|", "12||旧利润表|", "12|5|甲单位|"}},
      {"a mother table of 61 columns",
       [](platform::db::Database& d) { d.execute("Update bbInfo Set nColNum=61"); },
       {"8||旧资产表|", "12||旧利润表|", "12|5|甲单位|"}},
      {"a mother table listed without its header row",
       [](platform::db::Database& d) { d.execute("Delete From bbInfo"); },
       {"8||旧资产表|", "12||旧利润表|", "12|5|甲单位|"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const std::string file = Craft("rows" + std::to_string(++n), c.craft);
    messages.shown.clear();
    EXPECT_TRUE(Receive(file, "甲单位"));
    EXPECT_EQ(LastMessage(), "数据载入完毕！\n有1行没有载入：上报表号不合适、目标报表不存在或表的内容无效。");
    EXPECT_EQ(Texts(Catalogue(b)), c.catalogue);
  }
  // A sound file says nothing of rows left out.
  reset();
  EXPECT_TRUE(Receive(Craft("sound", [](platform::db::Database&) {}), "甲单位"));
  EXPECT_EQ(LastMessage(), "数据载入完毕！");
  EXPECT_EQ(Texts(Catalogue(b)), (Ids{"8||旧资产表|", "12||利润表|", "12|5|甲单位|"}));
}

// The checks find the report tables by name whatever the process's character
// locale: under Turkish rules the C library lowers "I" to a dotless i, and
// "bbInfo6" must still be checked as the table of cells.
TEST_F(CraftedFileTest, RowsAreCheckedUnderATurkishLocale) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale";
  const std::string file = Craft("turkish", [](platform::db::Database& d) {
    d.execute("Update bbInfo6 Set ny=901 Where nx=1 And ny=1");
  });
  const bool loaded = Receive(file, "甲单位");
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_TRUE(loaded);
  EXPECT_EQ(LastMessage(),
            "数据载入完毕！\n有1行没有载入：上报表号不合适、目标报表不存在或表的内容无效。");
  EXPECT_EQ(Texts(Catalogue(b)), (Ids{"8||旧资产表|", "12||利润表|"}));
}

}  // namespace
}  // namespace extest
