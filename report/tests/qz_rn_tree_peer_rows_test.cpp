// The report tree over catalogue rows another program wrote: empty columns,
// doubled rows.

#include <QPushButton>
#include <QTest>

#include "foundation/qz_clipboard.h"
#include "report/bb_save_dlg.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_tree.h"
#include "report/tests/report_doc_fixture.h"
#include "resources/qz_resources.h"

namespace rntest {
namespace {

using Strings = std::vector<std::string>;
using namespace qz_list_cmd;

class QzrnTreePeerRowsTest : public ReportFixture {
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
  static Strings Items(QTreeWidget* tree) {
    Strings out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') +
                    item->text(0).toStdString());
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
  }
  QWidget* page = nullptr;
};

TEST_F(QzrnTreePeerRowsTest, MotherRowWithEmptySubPathIsListedAndCanBeDeleted) {
  // Another program left the mother table's child path empty (NULL) instead
  // of blank: the report must still be listed, opened and deleted.
  AddReport(1, "甲表", 2, 2);
  AddReport(2, "乙表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  year.execute("Update bbInfo7 Set sSubNo=NULL Where nNo=1");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)甲表", "  (2)乙表", "    (1)月"}));
  const auto found =
      tree->findItems(QStringLiteral("(1)甲表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  tree->OnOpenItem();
  CQzrnDocTemplate* templ = nullptr;
  for (const auto& t : app->docTemplates())
    if (auto* r = dynamic_cast<CQzrnDocTemplate*>(t.get())) templ = r;
  ASSERT_NE(templ, nullptr);
  ASSERT_EQ(templ->documents().size(), 1u);
  auto* doc = dynamic_cast<CQzrnDoc*>(templ->documents().front());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_nNo, 1);
  EXPECT_EQ(doc->m_data.m_cellTexts.at(0).rfind("0,0", 0), 0u);  // its cells are read
  doc->onCloseDocument();
  ProcessDeletes();
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (2)乙表", "    (1)月"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1"), 0);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=1"), 0);
}

TEST_F(QzrnTreePeerRowsTest, DeletingAReportNumberedBelowZeroLeavesReportZeroAlone) {
  // Another program stored report number -5: its item deletes report -5,
  // never report 0.
  AddReport(0, "零表", 2, 2);
  AddReport(5, "负表", 2, 2);
  for (const char* table : {"bbInfo", "bbInfo1", "bbInfo5", "bbInfo7"})
    year.execute(std::string("Update ") + table + " Set nNo=-5 Where nNo=5");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (-5)负表", "  (0)零表"}));
  const auto found =
      tree->findItems(QStringLiteral("(-5)负表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  std::vector<std::string> parts;
  ASSERT_EQ(tree->GetItemPath(parts), 1);
  int nNo = 0;
  std::string sub;
  CQzrnTree::PathFromParts(parts, nNo, sub);
  EXPECT_EQ(nNo, -5);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (0)零表"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=0"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=0"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=-5"), 0);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=-5"), 0);
}

TEST_F(QzrnTreePeerRowsTest, ATenDigitReportNumberIsReadWhole) {
  // Report 1234567890 must not be taken for report 123456789.
  AddReport(123456789, "九位", 2, 2);
  AddReport(1234567890, "十位", 2, 2);
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  const auto found =
      tree->findItems(QStringLiteral("(1234567890)十位"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (123456789)九位"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=123456789"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=1234567890"), 0);
}

TEST_F(QzrnTreePeerRowsTest, ACatalogueRowWithoutAUsableReportNumberIsNotTakenForAnother) {
  // Another program left the number of report 3's catalogue row empty
  // (NULL), or stored it beyond the range of report numbers. Read as 0, or
  // cut to 1, it showed as a second report 0 or 1, and deleting that item
  // deleted the real one.
  struct Case {
    const char* number;
    int other;
  };
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  for (const Case& c : {Case{"NULL", 0}, Case{"4294967297", 1}, Case{"-4294967295", 1}}) {
    SCOPED_TRACE(c.number);
    for (const char* table : {"bbInfo", "bbInfo1", "bbInfo5", "bbInfo7"})
      year.execute(std::string("Delete From ") + table);
    AddReport(c.other, "真表", 2, 2);
    AddReport(3, "丙表", 2, 2);
    year.execute(std::string("Update bbInfo7 Set nNo=") + c.number + " Where nNo=3");
    tree->OnCommand(kQzrnCmdRefresh);
    const std::string real = "(" + std::to_string(c.other) + ")真表";
    EXPECT_EQ(Items(tree), (Strings{"我的报表", "  " + real}));
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=3"), 0);
    EXPECT_EQ(Count("Select Count(*) From bbInfo7"), 2);
  }
}

TEST_F(QzrnTreePeerRowsTest, DoubledCatalogueRowsAreListedOnce) {
  // Another program wrote the mother row of report 1 twice (once with a
  // NULL child path) and child table 1 of report 2 twice.
  AddReport(1, "甲表", 2, 2);
  AddReport(2, "乙表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  AddChild(2, "2", "月", 2, 2);
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'','甲表','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,NULL,'甲表','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(2,'1','月','')");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)甲表", "  (2)乙表", "    (1)月", "    (2)月"}));
  // Deleting the doubled child table removes both its rows and nothing else.
  const auto found =
      tree->findItems(QStringLiteral("(1)月"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)甲表", "  (2)乙表", "    (2)月"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=2 And sSubNo='1'"), 0);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=2 And sSubNo='2'"), 1);
}

TEST_F(QzrnTreePeerRowsTest, SavingAReportWhoseMotherRowHasANullChildPathKeepsOneRow) {
  // Another program left the mother row's child path NULL. The row is the
  // mother's: its report-up number is read, a save replaces the row instead
  // of adding a second one, and a catalogue name differing from the header's
  // is still taken as the report's own name.
  struct Case {
    const char* catalogueName;
  };
  for (const Case& c : {Case{"甲表"}, Case{"甲表（旧名）"}}) {
    SCOPED_TRACE(c.catalogueName);
    year.execute("Delete From bbInfo7");
    AddReport(1, "甲表", 2, 2);
    year.execute(std::string("Update bbInfo7 Set sSubNo=NULL,srptNo='R9',sNa='") + c.catalogueName +
                 "' Where nNo=1");
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFromDatabase(1, "", false, &year));
    EXPECT_EQ(sheet.m_strRptNo, "R9");
    EXPECT_EQ(sheet.m_strName, c.catalogueName);
    CQzrnData saved;
    saved.CopyFrom(sheet);
    saved.m_vars = sheet.m_vars;
    sheet.m_strName = "甲表改";
    sheet.m_cellTexts[0] = "新值";
    EXPECT_TRUE(sheet.SaveChangedToDatabase(saved, true, 1, "", &year, true)) << LastMessage();
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1"), 1);
    EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=1 And sSubNo=''"), "甲表改");
    EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=1"), "R9");
    EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=1"), "甲表改");
  }
}

TEST_F(QzrnTreePeerRowsTest, RenamingAReportWhoseMotherRowHasANullChildPathReachesTheTree) {
  // The save dialog shows the stored name and report-up number of a mother
  // row another program left with a NULL child path, and the new name
  // reaches that row (and the tree) as well as the report's header.
  AddReport(1, "甲表", 2, 2);
  year.execute("Update bbInfo7 Set sSubNo=NULL,srptNo='R9' Where nNo=1");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  const auto found =
      tree->findItems(QStringLiteral("(1)甲表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  bool asked = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->GetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME), "甲表");
    EXPECT_EQ(dlg->GetDlgItemText(CBbSaveDlg::IDC_MOTHER_RPTNO), "R9");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "损益表");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kModify);
  ASSERT_TRUE(asked);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)损益表"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1"), 1);
  EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=1"), "损益表");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=1"), "R9");

  // A child table whose catalogue row was written twice is renamed, not
  // refused as taken; a doubled row that differs is left to the dialog.
  AddChild(1, "1", "月", 2, 2);
  AddChild(1, "2", "季", 2, 2);
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'1','月','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'2','季度','')");
  tree->OnCommand(kQzrnCmdRefresh);
  struct Case {
    const char* item;
    const char* newName;
    Strings tree;
    const char* message;
  };
  const Case cases[] = {
      {"(1)月", "一月", {"我的报表", "  (1)损益表", "    (1)一月", "    (2)季"}, ""},
      {"(2)季", "二季", {"我的报表", "  (1)损益表", "    (1)一月", "    (2)季"}, "该子表已存在！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    messages.shown.clear();
    const auto child =
        tree->findItems(QString::fromUtf8(c.item), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(child.isEmpty());
    tree->setCurrentItem(child.front());
    WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
      dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_NAME, c.newName);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      if (dlg->isVisible()) dlg->reject();
    });
    tree->OnCommand(kModify);
    EXPECT_EQ(LastMessage(), c.message);
    tree->OnCommand(kQzrnCmdRefresh);
    EXPECT_EQ(Items(tree), c.tree);
  }
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1 And sSubNo='1'"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1 And sSubNo='2'"), 2);
}

TEST_F(QzrnTreePeerRowsTest, AChildLevelWithAClosingParenthesisIsTakenWhole) {
  // Another program named a child table "1)" beside child table 1 (which
  // has a child of its own): its item stands for "1)", not for "1".
  AddReport(2, "乙表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  AddChild(2, "1\\2", "下", 2, 2);
  AddChild(2, "1)", "怪", 2, 2);
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Items(tree),
            (Strings{"我的报表", "  (2)乙表", "    (1)月", "      (2)下", "    (1))怪"}));
  const auto found =
      tree->findItems(QStringLiteral("(1))怪"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  std::vector<std::string> parts;
  EXPECT_EQ(tree->GetItemPath(parts), 2);
  EXPECT_EQ(parts, (Strings{"2", "1)"}));
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (2)乙表", "    (1)月", "      (2)下"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=2 And sSubNo='1'"), 4);
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=2 And sSubNo='1)'"), 0);
}

TEST_F(QzrnTreePeerRowsTest, AReportWithoutItsHeaderRowSaysSoAndCanStillBeDeleted) {
  // Another program left report 4's catalogue rows without its header row.
  // Opening it showed nothing and said nothing; a new child table opened
  // nothing either, a rename said the report already existed, and month
  // child tables were added to it.
  AddReport(1, "甲表", 2, 2);
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(4,'','孤表','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(4,'1','孤子','')");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)甲表", "  (4)孤表", "    (1)孤子"}));
  // Any save dialog shown is noted and cancelled.
  bool dialog = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&dialog] {
    if (auto* dlg = dynamic_cast<CBbSaveDlg*>(QApplication::activeModalWidget())) {
      dialog = true;
      dlg->reject();
    }
  });
  answer.start(20);
  for (const char* item : {"(4)孤表", "(1)孤子"}) {
    for (int command : {kOpen, kNew, kModify, kQzrnCmdMonths}) {
      SCOPED_TRACE(std::string(item) + " " + std::to_string(command));
      const auto found =
          tree->findItems(QString::fromUtf8(item), Qt::MatchExactly | Qt::MatchRecursive);
      ASSERT_FALSE(found.isEmpty());
      tree->setCurrentItem(found.front());
      messages.shown.clear();
      tree->OnCommand(command);
      EXPECT_EQ(LastMessage(), "源报表已不存在！");
      EXPECT_TRUE(Template()->documents().empty());
    }
  }
  EXPECT_FALSE(dialog);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=4"), 2);
  // Deleting it removes its rows.
  const auto found =
      tree->findItems(QStringLiteral("(4)孤表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)甲表"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=4"), 0);
}

// Renumbering a report onto a number that the tree shows for tables another
// program left without their header row is refused as for any report there:
// the tables of both are not merged under one number.
TEST_F(QzrnTreePeerRowsTest, ARenumberOntoTheNumberOfLeftTablesIsRefused) {
  AddReport(5, "甲表", 2, 2);
  AddChild(5, "1", "甲子", 2, 2);
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(9,'','孤表','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(9,'1','孤子','')");
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  const Strings before{"我的报表", "  (5)甲表", "    (1)甲子", "  (9)孤表", "    (1)孤子"};
  ASSERT_EQ(Items(tree), before);
  const auto found =
      tree->findItems(QStringLiteral("(5)甲表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setCurrentItem(found.front());
  bool shown = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    shown = true;
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NO, "9");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    // Refused: the dialog stays up and is cancelled.
    EXPECT_TRUE(dlg->isVisible());
    dlg->reject();
  });
  tree->OnCommand(kModify);
  ASSERT_TRUE(shown);
  EXPECT_EQ(LastMessage(), "该报表已存在！");
  EXPECT_EQ(Items(tree), before);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=5"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=5"), 2);
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=5"), 4);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=9"), 2);

  // A free number is still taken, and the name alone may change.
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NO, "7");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "乙表");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kModify);
  EXPECT_EQ(Items(tree),
            (Strings{"我的报表", "  (7)乙表", "    (1)甲子", "  (9)孤表", "    (1)孤子"}));
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=7"), 4);
}

TEST_F(QzrnTreePeerRowsTest, PastingTheStructureOfADeletedTableSaysSo) {
  // Child table 1 of report 2, or report 2 itself, was copied and then
  // deleted (by another program): pasting its structure below report 1
  // pasted nothing and said nothing.
  struct Case {
    const char* copied;
    int nNo;
    const char* sSubNo;
  };
  const Case cases[] = {{"(1)月", 2, "1"}, {"(2)乙表", 2, ""}};
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied);
    for (const char* table : {"bbInfo", "bbInfo1", "bbInfo5", "bbInfo6", "bbInfo7"})
      year.execute(std::string("Delete From ") + table);
    AddReport(1, "甲表", 2, 2);
    AddReport(2, "乙表", 2, 2);
    AddChild(2, "1", "月", 2, 2);
    tree->OnCommand(kQzrnCmdRefresh);
    const auto copied =
        tree->findItems(QString::fromUtf8(c.copied), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(copied.isEmpty());
    tree->setCurrentItem(copied.front());
    tree->OnCommand(kCopy);
    CBbTableId::Delete(c.nNo, c.sSubNo, &year);
    const auto target =
        tree->findItems(QStringLiteral("(1)甲表"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(target.isEmpty());
    tree->setCurrentItem(target.front());
    messages.shown.clear();
    tree->OnCommand(kQzrnCmdPasteStruct);
    EXPECT_EQ(LastMessage(), "源报表已不存在！");
    EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1"), 1);
  }
  EmptyClipboard();  // later tests expect no copied item
}

}  // namespace
}  // namespace rntest
