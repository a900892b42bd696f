// Loading a report data file while another copy of the program works on
// the same year file's reports.

#include <QFileInfo>

#include "report/qz_rn_doc.h"
#include "report_edit/bb_exchange.h"
#include "report_edit/bb_exchange_dlg.h"
#include "report_edit/tests/exchange_fixture.h"

namespace extest {
namespace {

std::vector<std::string> NamesOf(const CBbTableIdArray& rows) {
  std::vector<std::string> out;
  for (const CBbTableId& r : rows)
    out.push_back(std::to_string(r.nNo) + "|" + r.sSubNo + "|" + r.sNa);
  return out;
}

class ExchangeTwoCopiesTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    AddReport(a, 7, "利润表", "甲", 3, 2);
    AddChild(a, 7, "1", "一月", "月", 3, 2);
    AddReport(b, 12, "旧利润表", "旧", 3, 2);
    AddReport(b, 8, "旧资产表", "老", 2, 2);
    // Report 12 asks for its modify password before a load writes into it.
    CQzrnData sheet = Load(b, 12);
    sheet.m_strWritePsd = "Lk9";
    ASSERT_TRUE(sheet.SaveToDatabase(12, "", false, &b));
    ASSERT_TRUE(OpenDaoDatabase(&other, b.name()));
  }
  void TearDown() override {
    QzrnSetPasswordPrompt({});
    ExchangeFixture::TearDown();
  }
  // Exports rows (up number, source) of year file a into `path`.
  void Export(const std::vector<std::pair<std::string, std::string>>& rows,
              const std::string& path) {
    CBbExChangeDlg dlg(0, &a);
    dlg.OnInitDialog();
    for (const auto& [up, source] : rows) {
      int nNo;
      std::string sub;
      CBbTableId::SplitPath(source, nNo, sub);
      dlg.m_list->AddReport(nNo, sub);
      ASSERT_TRUE(dlg.m_list->OnEndLabelEdit(dlg.m_list->GetItemCount() - 1, up));
    }
    dlg.m_strFile = path;
    dlg.m_strUnit = "甲单位";
    ASSERT_TRUE(dlg.Unload()) << LastMessage();
  }
  bool Receive(const std::string& path) {
    CBbExChangeDlg dlg(1, &b);
    dlg.OnInitDialog();
    dlg.m_strFile = path;
    if (!dlg.OpenDataFile()) return false;
    const bool ok = dlg.LoadReports();
    dlg.OnCancel();
    return ok;
  }
  platform::db::Database other;
};

TEST_F(ExchangeTwoCopiesTest, ATargetReportDeletedElsewhereDuringTheLoadFailsIt) {
  // Child table 7\1 goes into report 12 as its child table 5 (with a new
  // level 12\5 above 12\5\1). While this copy asks for report 12's
  // password, the other copy deletes report 12.
  const std::string file = dir.file("child.bbdata");
  Export({{"12\\5\\1", "7\\1"}}, file);
  QzrnSetPasswordPrompt([&](const std::string&, const std::string&) {
    CBbTableId::Delete(12, "", &other);
    return true;
  });
  // The refusal is up with the year file free: the other copy goes on
  // writing meanwhile.
  bool otherWrote = false;
  messages.onShow = [&](const platform::MessageRequest& m) {
    if (m.text.find("已不存在") == std::string::npos) return;
    other.setBusyTimeout(0);
    otherWrote = other.execute("Update bbInfo7 Set srptNo='' Where nNo=-1", false);
  };
  EXPECT_FALSE(Receive(file));
  messages.onShow = {};
  EXPECT_TRUE(otherWrote);
  // Said, and nothing written: no child table or level is left under a
  // report number that holds no report.
  EXPECT_NE(LastMessage().find("已不存在"), std::string::npos) << LastMessage();
  EXPECT_EQ(LastMessage().find("数据载入完毕"), std::string::npos) << LastMessage();
  EXPECT_EQ(NamesOf(Catalogue(b)), (std::vector<std::string>{"8||旧资产表"}));
  platform::db::PreparedStatement cells(b, "Select Count(*) From bbInfo6 Where nNo=12");
  ASSERT_TRUE(cells.step());
  EXPECT_EQ(cells.getInt64(0), 0);
}

// Child table 7\1 goes into report 12 as 12\5\1; the year file has no
// level 12\5, so the load plans one named "?". While this copy asks for
// report 12's password, the other copy makes child table 12\5 五月: it
// keeps its name and the new table goes under it.
TEST_F(ExchangeTwoCopiesTest, ALevelAnotherCopyMadeDuringTheLoadKeepsItsName) {
  const std::string file = dir.file("level.bbdata");
  Export({{"12\\5\\1", "7\\1"}}, file);
  QzrnSetPasswordPrompt([&](const std::string&, const std::string&) {
    AddChild(other, 12, "5", "五月", "五", 3, 2);
    return true;
  });
  EXPECT_TRUE(Receive(file)) << LastMessage();
  EXPECT_EQ(NamesOf(Catalogue(b)), (std::vector<std::string>{"8||旧资产表", "12||旧利润表",
                                                             "12|5|五月", "12|5\\1|甲单位"}));
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts[0], "五0,0");
}

// The same with the target itself: child table 12\5 is new when the plan is
// made and gets the unit's name; the other copy makes it as 五月 meanwhile.
// The load replaces its cells and, as for any child table it replaces,
// keeps its name.
TEST_F(ExchangeTwoCopiesTest, ATargetAnotherCopyMadeDuringTheLoadKeepsItsName) {
  const std::string file = dir.file("target.bbdata");
  Export({{"12\\5", "7\\1"}}, file);
  QzrnSetPasswordPrompt([&](const std::string&, const std::string&) {
    AddChild(other, 12, "5", "五月", "五", 3, 2);
    return true;
  });
  EXPECT_TRUE(Receive(file)) << LastMessage();
  EXPECT_EQ(NamesOf(Catalogue(b)),
            (std::vector<std::string>{"8||旧资产表", "12||旧利润表", "12|5|五月"}));
  EXPECT_EQ(Load(b, 12, "5").m_cellTexts, Load(a, 7, "1").m_cellTexts);
}

}  // namespace
}  // namespace extest
