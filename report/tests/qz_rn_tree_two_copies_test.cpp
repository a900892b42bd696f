// The report tree while another copy of the program works on the same year
// file: holds it (in the middle of a long save), or changes its reports.

#include <sqlite3.h>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "report/bb_save_dlg.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "report/tests/report_doc_fixture.h"
#include "resources/qz_resources.h"
#include "testsupport/busy_wait_counter.h"

namespace rntest {
namespace {

using namespace qz_list_cmd;

class QzrnTreeTwoCopiesTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    QzInitResources();
    page = new QWidget(main);
    page->setWindowFlag(Qt::Window);
    page->resize(260, 420);
  }
  void TearDown() override {
    delete page;
    ReportFixture::TearDown();
  }
  CQzrnTree* MakeTree() {
    module.CreatePane(page);
    page->show();
    return qobject_cast<CQzrnTree*>(module.GetPane());
  }
  int Items(QTreeWidget* tree) {
    return tree->topLevelItemCount() ? tree->topLevelItem(0)->childCount() : -1;
  }
  QWidget* page = nullptr;
  // The other copy, in the middle of a save.
  testsupport::HeldFile held;
};

TEST_F(QzrnTreeTwoCopiesTest, ARefreshWhileTheFileIsHeldLeavesTheTreeUsable) {
  AddReport(1, "甲表", 2, 2);
  AddReport(2, "乙表", 2, 2);
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(Items(tree), 2);
  int waits = 0;
  testsupport::CountBusyWaits(year.handle(), &waits);
  ASSERT_TRUE(held.Hold(year.name()));
  tree->OnCommand(kQzrnCmdRefresh);
  EXPECT_GE(waits, 1);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(LastMessage().find("正被其他用户使用"), std::string::npos) << LastMessage();
  // The tree still takes its commands: once the other copy is done, a
  // refresh lists the reports again.
  EXPECT_TRUE(tree->isEnabled());
  held.Release();
  tree->OnCommand(kQzrnCmdRefresh);
  EXPECT_TRUE(tree->isEnabled());
  EXPECT_EQ(Items(tree), 2);
}

TEST_F(QzrnTreeTwoCopiesTest, DeletingFromAnOlderTreeLeavesATableMadeSinceUnderTheSameNumber) {
  // This copy's tree lists report 3 and its child table 1; the other copy
  // then (before the command, or while its question is up) deletes the
  // chosen table and, where `replaced`, saves a new one under its number or
  // path. The new table is not deleted.
  struct Case {
    std::string chosen;  // the item chosen
    int nNo;
    std::string sSubNo;
    bool replaced;
    bool duringQuestion;
    std::string message;
  };
  const std::string other = "该编号的报表已被改名或换成了另一张报表（新表），删除失败！";
  const Case cases[] = {
      {"(3)利润表", 3, "", true, false, other},
      {"(1)一月", 3, "1", true, false, other},
      {"(3)利润表", 3, "", false, false, "源报表已不存在！"},
      {"(3)利润表", 3, "", true, true, other},
  };
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + (c.replaced ? " replaced" : " deleted"));
    CBbTableId::Delete(3, "", &year);
    AddReport(3, "利润表", 2, 2);
    AddChild(3, "1", "一月", 2, 2);
    tree->OnCommand(kQzrnCmdRefresh);
    const auto found =
        tree->findItems(QString::fromStdString(c.chosen), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found.front());
    const auto change = [&] {
      CBbTableId::Delete(c.nNo, c.sSubNo, &year);
      if (c.replaced) {
        if (c.sSubNo.empty())
          AddReport(3, "新表", 2, 2);
        else
          AddChild(3, c.sSubNo, "新表", 2, 2);
      }
    };
    if (c.duringQuestion)
      messages.onShow = [&](const platform::MessageRequest&) {
        messages.onShow = {};
        change();
      };
    else
      change();
    messages.shown.clear();
    messages.queueAnswer(platform::MsgAnswer::Yes);
    tree->OnCommand(kDelete);
    ASSERT_EQ(messages.texts().size(), 2u);
    EXPECT_EQ(LastMessage(), c.message);
    // The new table stays, and so does the report of a child table.
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=3 And sNa='新表'"), c.replaced ? 1 : 0);
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=3 And sNa='利润表'"),
              c.sSubNo.empty() ? 0 : 1);
    // The tree now lists the catalogue as it is.
    const auto fresh =
        tree->findItems(QString::fromStdString(c.chosen), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_TRUE(fresh.isEmpty());
  }
}

TEST_F(QzrnTreeTwoCopiesTest, ATableDeletedOrRenamedSinceTheTreeWasFilledIsSaidToBeGone) {
  // This copy's tree lists child table 3 of report 5; the other copy then
  // deletes it (or the whole report) or gives it another number. Opening
  // the old item showed an empty new table under the old number, and the
  // months or a pasted structure went below a table that is not there:
  // rows the tree never shows.
  struct Case {
    const char* what;
    int command;
    std::string chosen;
    std::function<void()> change;
  };
  const auto deleteChild = [this] { CBbTableId::Delete(5, "3", &year); };
  const auto renameChild = [this] {
    ASSERT_TRUE(CBbTableId(5, "13", "三", "").Renumber(CBbTableId(5, "3"), &year));
  };
  const auto deleteReport = [this] { CBbTableId::Delete(5, "", &year); };
  const Case cases[] = {
      {"open a deleted child", kOpen, "(3)三", deleteChild},
      {"open a renamed child", kOpen, "(3)三", renameChild},
      {"months below a deleted child", kQzrnCmdMonths, "(3)三", deleteChild},
      {"quarters below a renamed child", kQzrnCmdQuarters, "(3)三", renameChild},
      {"structure onto a deleted child", kQzrnCmdPasteStruct, "(3)三", deleteChild},
      {"structure onto a deleted report", kQzrnCmdPasteStruct, "(5)月报", deleteReport},
  };
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  const auto item = [tree](const std::string& text) -> QTreeWidgetItem* {
    const auto found =
        tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.front() : nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n : {5, 6}) CBbTableId::Delete(n, "", &year);
    AddReport(5, "月报", 2, 2);
    AddChild(5, "3", "三", 2, 2);
    AddReport(6, "六表", 2, 2);
    AddChild(6, "1", "甲", 2, 2);
    AddChild(6, "1\\1", "乙", 2, 2);
    tree->OnCommand(kQzrnCmdRefresh);
    // The structure to paste: report 6's child tables.
    ASSERT_NE(item("(6)六表"), nullptr);
    tree->setCurrentItem(item("(6)六表"));
    tree->OnCommand(kCopy);
    ASSERT_NE(item(c.chosen), nullptr);
    tree->setCurrentItem(item(c.chosen));
    const int rowsBefore = Count("Select Count(*) From bbInfo7");
    c.change();
    const int rowsChanged = Count("Select Count(*) From bbInfo7");
    ASSERT_LT(rowsChanged, rowsBefore + 1);
    messages.shown.clear();
    tree->OnCommand(c.command);
    EXPECT_EQ(LastMessage(), "源报表已不存在！");
    EXPECT_TRUE(Template()->documents().empty());
    // Nothing was written, and the tree lists the catalogue as it is.
    EXPECT_EQ(Count("Select Count(*) From bbInfo7"), rowsChanged);
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=5 And sSubNo Like '3\\*'"), 0);
    EXPECT_EQ(item(c.chosen), nullptr);
  }
}

TEST_F(QzrnTreeTwoCopiesTest, ANewChildTableBelowATableDeletedMeanwhileIsNotSaved) {
  // A new child table 3\\1 made from the tree waits in its window; the other
  // copy deletes or renumbers child table 3 meanwhile. Saved, the new table
  // was written below nothing: the tree never showed it.
  const std::function<void()> changes[] = {
      [this] { CBbTableId::Delete(5, "3", &year); },
      [this] { ASSERT_TRUE(CBbTableId(5, "4", "三", "").Renumber(CBbTableId(5, "3"), &year)); },
  };
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  for (const auto& change : changes) {
    CBbTableId::Delete(5, "", &year);
    AddReport(5, "月报", 2, 2);
    AddChild(5, "3", "三", 2, 2);
    tree->OnCommand(kQzrnCmdRefresh);
    const auto found =
        tree->findItems(QStringLiteral("(3)三"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found.front());
    WhenShown<CBbSaveDlg>([](CBbSaveDlg* dlg) {
      EXPECT_EQ(dlg->GetDlgItemText(CBbSaveDlg::IDC_CHILD_NO), "3\\1");
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    tree->OnCommand(kNew);
    auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(frame, nullptr);
    auto* doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_sSubNo, "3\\1");
    doc->SetCellText(1, 1, "88");
    doc->m_nChanges[0] = 1;

    change();
    messages.shown.clear();
    frame->updateCommandUi();
    qzprog::MenuAction(main, platform::cmd::FileSave)->trigger();
    EXPECT_EQ(LastMessage(), "(5)月报/3\\1\n\n该子表无父级！");
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=5 And sSubNo='3\\1'"), 0);
    doc->onCloseDocument();
    ProcessDeletes();
  }
}

TEST_F(QzrnTreeTwoCopiesTest, MonthsGivenByBothCopiesAtOnceAreWrittenOnce) {
  // Both copies give report 3 its month child tables at the same moment:
  // the other copy writes its months just as this one begins to write.
  AddReport(3, "利润表", 2, 2);
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, year.name()));
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  const auto found =
      tree->findItems(QStringLiteral("(3)利润表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  tree->setCurrentItem(found.front());
  struct Race {
    platform::db::Database* other;
    bool done = false;
  } race{&other};
  sqlite3_trace_v2(
      year.handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void*, void* sql) {
        auto* r = static_cast<Race*>(ctx);
        if (r->done || std::string(static_cast<const char*>(sql)).rfind("BEGIN", 0) != 0) return 0;
        r->done = true;
        platform::db::Transaction tx(*r->other);
        for (int i = 1; i <= 12; ++i)
          r->other->execute("Insert Into bbinfo7(nNo,sSubNo,sNa,srptNo) Values(3,'" +
                            std::to_string(i) + "','月','')");
        tx.commit();
        return 0;
      },
      &race);
  // The refusal is said with the file free: the other copy can go on
  // writing while it is up.
  bool otherWrote = false;
  messages.onShow = [&](const platform::MessageRequest&) {
    other.setBusyTimeout(0);
    otherWrote = other.execute("Update bbInfo7 Set sNa='月' Where nNo=3 And sSubNo='1'", false);
  };
  tree->OnCommand(kQzrnCmdMonths);
  messages.onShow = {};
  sqlite3_trace_v2(year.handle(), 0, nullptr, nullptr);
  ASSERT_TRUE(race.done);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=3 And sSubNo<>''"), 12);
  EXPECT_EQ(LastMessage(), "该表已有子表！");
  EXPECT_TRUE(otherWrote);
}

}  // namespace
}  // namespace rntest
