// The report tree in the module box: the catalogue in numeric order, the
// context menu's states, opening by double click, copying and pasting
// through the clipboard, generated child tables, the open-file dialog and
// saving a new report from its window.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "foundation/qz_clipboard.h"
#include "report/bb_format_dlg.h"
#include "report/bb_password_dlg.h"
#include "report/bb_save_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_file_dlg.h"
#include "report/qz_rn_tree.h"
#include "report/tests/report_doc_fixture.h"
#include "resources/qz_resources.h"
#include "ui/qz_save_as.h"

namespace rntest {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace qz_list_cmd;

// A double click as the window system delivers it: press, release, the
// double-click press and the release.
void DoubleClick(QWidget* viewport, const QPoint& pos) {
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

class QzrnTreeTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    QzInitResources();
    page = new QWidget(main);
    page->setWindowFlag(Qt::Window);
    page->resize(260, 420);
  }
  void TearDown() override {
    QzrnSetExchangeHook({});
    delete page;
    ReportFixture::TearDown();
  }
  CQzrnTree* MakeTree() {
    module.CreatePane(page);
    page->show();
    auto* tree = qobject_cast<CQzrnTree*>(module.GetPane());
    EXPECT_NE(tree, nullptr);
    return tree;
  }
  // The item texts, depth-first, indented by two blanks a level.
  static Strings Items(QTreeWidget* tree) {
    Strings out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + item->text(0).toStdString());
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
  }
  static std::string Current(QTreeWidget* tree) {
    return tree->currentItem() ? tree->currentItem()->text(0).toStdString() : "";
  }
  static QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& text) {
    const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Menu texts with "-" for greyed ones and separators as "|".
  static Strings MenuStates(CQzrnTree* tree) {
    std::unique_ptr<QMenu> menu(tree->BuildContextMenu());
    Strings out;
    for (QAction* a : menu->actions())
      out.push_back(a->isSeparator() ? "|" : (a->isEnabled() ? "" : "-") + a->text().section('\t', 0, 0).toStdString());
    return out;
  }

  QWidget* page = nullptr;
};

TEST_F(QzrnTreeTest, ListsReportsAndChildTablesInNumericOrder) {
  // An empty catalogue: the root alone; New works on it, Open is greyed.
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->property("qzId").toInt(), 2003);
  EXPECT_EQ(Items(tree), Strings{"我的报表"});
  EXPECT_EQ(Current(tree), "我的报表");
  EXPECT_TRUE(tree->IsCommandEnabled(kNew));
  EXPECT_FALSE(tree->IsCommandEnabled(kOpen));

  AddReport(10, "十号表", 2, 2);
  AddReport(2, "资产负债表", 2, 2);
  AddReport(1, "利润表", 2, 2);
  for (int i : {1, 10, 2, 3}) AddChild(2, std::to_string(i), "月", 2, 2);
  AddChild(2, "3\\2", "季", 2, 2);
  AddChild(2, "3\\1", "季", 2, 2);
  module.RefreshPane();
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)利润表", "  (2)资产负债表", "    (1)月", "    (2)月",
                                  "    (3)月", "      (1)季", "      (2)季", "    (10)月", "  (10)十号表"}));
  EXPECT_EQ(Current(tree), "(1)利润表");
  page->grab().save("/tmp/qz_report_tree.png");
  std::vector<std::string> parts;
  tree->setCurrentItem(Find(tree, "(2)季"));
  EXPECT_EQ(tree->GetItemPath(parts), 3);
  EXPECT_EQ(parts, (Strings{"2", "3", "2"}));
  int nNo;
  std::string sub;
  CQzrnTree::PathFromParts(parts, nNo, sub);
  EXPECT_EQ(nNo, 2);
  EXPECT_EQ(sub, "3\\2");

  // Refresh keeps the item; a delete moves to the next larger number.
  tree->OnCommand(kQzrnCmdRefresh);
  EXPECT_EQ(Current(tree), "(2)季");
  tree->setCurrentItem(Find(tree, "(2)资产负债表"));
  messages.queueAnswer(platform::MsgAnswer::Yes);
  tree->OnCommand(kDelete);
  EXPECT_EQ(LastMessage(), "真的要删除此表吗？");
  EXPECT_EQ(Items(tree), (Strings{"我的报表", "  (1)利润表", "  (10)十号表"}));
  EXPECT_EQ(Current(tree), "(10)十号表");
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=2"), 0);

}

TEST_F(QzrnTreeTest, MenuStatesFollowSelectionAndRights) {
  AddReport(1, "利润表", 2, 2);
  CQzrnTree* tree = MakeTree();
  shell.allPowers = false;
  shell.powers = "0303";
  QzrnSetExchangeHook([](bool, platform::db::Database*) {});
  EXPECT_EQ(MenuStates(tree),
            (Strings{"新增(&N)...", "打开(&O)...", "修改(&S)...", "删除(&R)", "|", "产生当前报表的月子表",
                     "产生当前报表的季子表", "|", "修改模块标签标题 ...", "|", "用文件对话框打开 ...", "|",
                     "关闭文档模板框(&X)", "|", "复制(&C)", "-粘贴子表结构 ...", "-粘贴(&P)", "|", "刷新", "|",
                     "导出报表 ...", "-载入报表 ...", "|", "帮助(&H)", "计算器(&B)"}));
  // The root: only New of the item commands.
  tree->setCurrentItem(tree->topLevelItem(0));
  const Strings root = MenuStates(tree);
  EXPECT_EQ(root[0], "新增(&N)...");
  EXPECT_EQ(root[1], "-打开(&O)...");
  EXPECT_EQ(root[5], "-产生当前报表的月子表");
  EXPECT_EQ(root[14], "-复制(&C)");
  // Without the exchange dialog both exchange commands are greyed.
  QzrnSetExchangeHook({});
  EXPECT_FALSE(tree->IsCommandEnabled(kQzrnCmdExport));
  // Operator 101: everything but refresh, help and calculator greyed.
  shell.operatorNo = "101";
  tree->setCurrentItem(Find(tree, "(1)利润表"));
  for (const std::string& s : MenuStates(tree)) {
    if (s == "|") continue;
    const bool free = s == "刷新" || s == "帮助(&H)" || s == "计算器(&B)";
    EXPECT_EQ(s[0] != '-', free) << s;
  }
  // Help opens the manual's section on the tree.
  {
    platform::RecordingHelpService help;
    platform::ScopedHelpService scopedHelp(&help);
    EXPECT_TRUE(tree->OnCommand(kHelp));
    EXPECT_EQ(help.topics, (Strings{"report.html#tree"}));
  }
  // A year file with unit codes offers the unit child tables.
  year.execute("Create Table Prg(KNO Char(20))");
  year.execute("Insert Into Prg(KNO) Values('901')");
  shell.operatorNo = "102";
  const Strings units = MenuStates(tree);
  EXPECT_EQ(units[7], "产生当前报表的单位子表");
}

TEST_F(QzrnTreeTest, DoubleClickOpensAReportWindowAndTheBarsComeBack) {
  AddReport(1, "利润表", 3, 3);
  AddReport(2, "资产负债表", 3, 3);
  AddChild(2, "1", "月", 3, 3);
  CQzrnTree* tree = MakeTree();
  // A report with child tables expands instead of opening.
  QTreeWidgetItem* parent = Find(tree, "(2)资产负债表");
  parent->setExpanded(false);
  const QPoint at = tree->visualItemRect(parent).center();
  DoubleClick(tree->viewport(), at);
  EXPECT_TRUE(parent->isExpanded());
  EXPECT_TRUE(Template()->documents().empty());

  QTreeWidgetItem* item = Find(tree, "(1)利润表");
  DoubleClick(tree->viewport(), tree->visualItemRect(item).center());
  ASSERT_EQ(Template()->documents().size(), 1u);
  auto* doc = dynamic_cast<CQzrnDoc*>(Template()->documents().front());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_nNo, 1);
  EXPECT_EQ(doc->title(), "(1)利润表");
  auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(shell.templateBoxShown);
  EXPECT_FALSE(shell.mainBarsShown);
  // The child table through the module box's open command.
  tree->setCurrentItem(Find(tree, "(1)月"));
  module.OpenSelected();
  ASSERT_EQ(Template()->documents().size(), 2u);
  auto* child = dynamic_cast<CQzrnDoc*>(Template()->documents().back());
  EXPECT_EQ(child->m_sSubNo, "1");
  EXPECT_EQ(child->m_nEditState, 3);
  child->onCloseDocument();
  ProcessDeletes();
  EXPECT_FALSE(shell.templateBoxShown);  // a report window is still open
  frame->subWindow()->close();
  ProcessDeletes();
  EXPECT_TRUE(Template()->documents().empty());
  EXPECT_TRUE(shell.templateBoxShown);
  EXPECT_TRUE(shell.mainBarsShown);
}

TEST_F(QzrnTreeTest, CopyAndPasteThroughTheClipboard) {
  AddReport(1, "利润表", 2, 2);
  AddReport(2, "资产负债表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  AddChild(2, "1\\1", "季", 2, 2);
  CQzrnTree* tree = MakeTree();

  // A whole report: pasted as a copy under the next free number.
  tree->setCurrentItem(Find(tree, "(2)资产负债表"));
  tree->OnCommand(kCopy);
  std::string clip;
  ASSERT_TRUE(GetClipboardText(clip, CQzrnTree::kClipFormat));
  EXPECT_EQ(clip, "复制" + year.name() + "\n2\n");
  EXPECT_TRUE(tree->IsCommandEnabled(kPaste));
  tree->OnCommand(kPaste);
  EXPECT_EQ(Current(tree), "(3)复件_资产负债表");
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=3"), 8);

  // A child structure below another report: the catalogue rows only.
  tree->setCurrentItem(Find(tree, "(1)月"));
  tree->OnCommand(kCopy);
  tree->setCurrentItem(Find(tree, "(1)利润表"));
  ASSERT_TRUE(tree->IsCommandEnabled(kQzrnCmdPasteStruct));
  tree->OnCommand(kQzrnCmdPasteStruct);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=1 And sSubNo<>''"), 1);
  EXPECT_EQ(Value("Select sSubNo From bbInfo7 Where nNo=1 And sSubNo<>''"), "1");
  EXPECT_EQ(Count("Select Count(*) From bbInfo6 Where nNo=1"), 0);

  // A clipboard text naming a file that is no year file is refused.
  const std::string before = Value("Select Count(*) From bbInfo7");
  for (const std::string& name : {std::string("/etc/passwd"), std::string("../../2024.lvd"),
                                  dir.file("没有.lvd")}) {
    ASSERT_TRUE(SetClipboardText("复制" + name + "\n2\n", CQzrnTree::kClipFormat));
    tree->setCurrentItem(tree->topLevelItem(0));
    messages.shown.clear();
    tree->OnCommand(kPaste);
    EXPECT_EQ(LastMessage(), "打开源数据库：" + name + " 失败！") << name;
    EXPECT_EQ(Value("Select Count(*) From bbInfo7"), before);
  }

  // From another year file.
  const std::string other = dir.file("2023.lvd");
  MakeYearFile(other);
  {
    platform::db::Database o;
    ASSERT_TRUE(OpenDaoDatabase(&o, other));
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    sheet.m_strName = "旧表";
    ASSERT_TRUE(sheet.SaveToDatabase(7, "", false, &o));
  }
  ASSERT_TRUE(SetClipboardText("复制" + other + "\n7\n", CQzrnTree::kClipFormat));
  tree->OnCommand(kPaste);
  EXPECT_EQ(Current(tree), "(7)旧表");
  // A report that is gone meanwhile.
  ASSERT_TRUE(SetClipboardText("复制" + other + "\n8\n", CQzrnTree::kClipFormat));
  tree->OnCommand(kPaste);
  EXPECT_EQ(LastMessage(), "源报表已不存在！");
}

TEST_F(QzrnTreeTest, PastingAChildStructureBelowAProtectedReportAsksItsPassword) {
  // The pasted structure renames the child tables on the same paths and
  // adds the others: a change 修改 guards with the modify password.
  AddReport(1, "利润表", 2, 2, "Wr1");
  AddChild(1, "1", "月", 2, 2);
  AddReport(2, "资产负债表", 2, 2);
  AddChild(2, "1", "季", 2, 2);
  AddChild(2, "2", "半年", 2, 2);
  year.execute("Update bbInfo7 Set srptNo='LR1' Where nNo=1 And sSubNo='1'");
  CQzrnTree* tree = MakeTree();
  tree->setCurrentItem(Find(tree, "(2)资产负债表"));
  tree->OnCommand(kCopy);
  tree->setCurrentItem(Find(tree, "(1)利润表"));
  ASSERT_TRUE(tree->IsCommandEnabled(kQzrnCmdPasteStruct));
  const auto children = [this] {
    return Value("Select Count(*) From bbInfo7 Where nNo=1 And sSubNo<>''") + ":" +
           Value("Select sNa From bbInfo7 Where nNo=1 And sSubNo='1'") + ":" +
           Value("Select srptNo From bbInfo7 Where nNo=1 And sSubNo='1'");
  };
  ASSERT_EQ(children(), "1:月:LR1");

  // The real prompt 835: a password in the wrong case is refused and the
  // prompt stays; cancelled, nothing of the report changes.
  QzrnInstallPasswordDialog();
  const auto answer = [](const QString& text, bool* stayed) {
    WhenShown<CBbPasswordDlg>([text, stayed](CBbPasswordDlg* dlg) {
      auto* edit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CBbPasswordDlg::IDC_PASSWORD));
      edit->setFocus();
      QTest::keyClicks(edit, text);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      if (!stayed) return;
      *stayed = dlg->isVisible();
      QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
    });
  };
  bool stayed = false;
  messages.shown.clear();
  answer("wr1", &stayed);
  tree->OnCommand(kQzrnCmdPasteStruct);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(LastMessage(), "输入的密码不正确。密码应区分大小写字母。");
  EXPECT_EQ(children(), "1:月:LR1");

  // The right password: the structure is pasted.
  answer("Wr1", nullptr);
  tree->OnCommand(kQzrnCmdPasteStruct);
  EXPECT_EQ(children(), "2:季:");
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=1 And sSubNo='2'"), "半年");
}

TEST_F(QzrnTreeTest, GeneratesMonthAndQuarterChildTables) {
  AddReport(5, "月报", 2, 2);
  CQzrnTree* tree = MakeTree();
  tree->setCurrentItem(Find(tree, "(5)月报"));
  tree->OnCommand(kQzrnCmdMonths);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=5 And sNa='月'"), 12);
  EXPECT_EQ(Current(tree), "(5)月报");
  tree->OnCommand(kQzrnCmdMonths);
  EXPECT_EQ(LastMessage(), "该表已有子表！");
  tree->setCurrentItem(Find(tree, "(3)月"));
  tree->OnCommand(kQzrnCmdQuarters);
  EXPECT_EQ(Value("Select Count(*) From bbInfo7 Where nNo=5 And sNa='季'"), "4");
  EXPECT_EQ(Value("Select Max(sSubNo) From bbInfo7 Where nNo=5 And sNa='季'"), "3\\4");
  EXPECT_EQ(Current(tree), "(3)月");
  // Unit child tables are asked of every module (none makes any here).
  struct Listener : CQzDataType {
    void OnModuleNotify(int n, const std::string& text) override { heard.push_back(std::to_string(n) + ":" + text); }
    Strings heard;
  } listener;
  shell.dataTypes.push_back(&listener);
  tree->setCurrentItem(Find(tree, "(4)月"));
  tree->OnCommand(kQzrnCmdUnits);
  EXPECT_EQ(listener.heard, Strings{"1:5 4"});
  EXPECT_EQ(Current(tree), "(4)月");
  shell.dataTypes.pop_back();
  // A path too long for the levels.
  AddChild(5, "12\\1234567890", "长", 1, 1);
  module.RefreshPane();
  tree->setCurrentItem(Find(tree, "(1234567890)长"));
  tree->OnCommand(kQzrnCmdMonths);
  EXPECT_EQ(LastMessage(), "该表子表的长度不够！");
}

TEST_F(QzrnTreeTest, MonthAndQuarterChildTablesBelowAProtectedReportAskItsPassword) {
  // Month or quarter child tables add to the report as 修改 changes it: a
  // report with a modify password (or, lacking one, a read-only password)
  // asks it first; cancelled, nothing is written.
  AddReport(1, "利润表", 2, 2, "Wr1");
  AddReport(2, "现金表", 2, 2, "", "Rd2");
  CQzrnTree* tree = MakeTree();
  QzrnInstallPasswordDialog();
  const auto answer = [](const QString& text) {
    WhenShown<CBbPasswordDlg>([text](CBbPasswordDlg* dlg) {
      auto* edit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CBbPasswordDlg::IDC_PASSWORD));
      edit->setFocus();
      QTest::keyClicks(edit, text);
      QTest::mouseClick(dlg->Item<QPushButton>(text.isEmpty() ? IDCANCEL : IDOK), Qt::LeftButton);
    });
  };
  struct Case {
    const char* report;
    int nNo;
    int command;
    const char* password;
    const char* made;  // child tables afterwards
  };
  const Case cases[] = {
      {"(1)利润表", 1, kQzrnCmdMonths, "", "0"},
      {"(1)利润表", 1, kQzrnCmdMonths, "Wr1", "12"},
      {"(2)现金表", 2, kQzrnCmdQuarters, "", "0"},
      {"(2)现金表", 2, kQzrnCmdQuarters, "Rd2", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.password);
    tree->setCurrentItem(Find(tree, c.report));
    answer(c.password);
    tree->OnCommand(c.command);
    EXPECT_EQ(Value("Select Count(*) From bbInfo7 Where nNo=" + std::to_string(c.nNo) +
                    " And sSubNo<>''"),
              c.made);
  }
}

// A month table opened from the tree and then deleted or renumbered there
// holds no values of its own, so nothing stored tells that it is gone. Rows
// inserted in its window and saved are refused as any save of it is: the
// table does not come back under its old number and the report keeps its
// rows.
TEST_F(QzrnTreeTest, RowsInsertedInAChildTableDeletedOrRenamedMeanwhileAreNotSaved) {
  struct Case {
    const char* what;
    std::function<void(CQzrnTree*)> change;
    Strings paths;  // the month tables afterwards
  };
  Strings without3, renamed;
  for (int i = 1; i <= 12; ++i)
    if (i != 3) without3.push_back(std::to_string(i));
  renamed = without3;
  renamed.push_back("13");
  std::sort(without3.begin(), without3.end());
  std::sort(renamed.begin(), renamed.end());
  const Case cases[] = {
      {"deleted",
       [&](CQzrnTree* tree) {
         messages.queueAnswer(platform::MsgAnswer::Yes);
         tree->OnCommand(kDelete);
       },
       without3},
      {"renumbered",
       [&](CQzrnTree* tree) {
         WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
           dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_NO, "13");
           QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
         });
         tree->OnCommand(kModify);
       },
       renamed},
  };
  AddReport(5, "月报", 4, 3);
  CQzrnTree* tree = MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    year.execute("Delete From bbInfo7 Where nNo=5 And sSubNo<>''");
    module.RefreshPane();
    tree->setCurrentItem(Find(tree, "(5)月报"));
    tree->OnCommand(kQzrnCmdMonths);
    tree->setCurrentItem(Find(tree, "(3)月"));
    tree->OnCommand(kOpen);
    auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(frame, nullptr);
    auto* doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_sSubNo, "3");

    tree->setCurrentItem(Find(tree, "(3)月"));
    c.change(tree);
    ASSERT_EQ(Find(tree, "(3)月"), nullptr);

    WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
      qzprog::TypeInto(dlg->GetDlgItem(CBbRowColDlg::IDC_ROWS), "1");
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    frame->updateCommandUi();
    qzprog::MenuAction(main, 43302)->trigger();
    ASSERT_EQ(doc->m_data.m_nRows, 5);
    messages.shown.clear();
    frame->updateCommandUi();
    qzprog::MenuAction(main, platform::cmd::FileSave)->trigger();
    EXPECT_EQ(LastMessage(), "(5)月报/3\n\n源报表已不存在！");
    EXPECT_TRUE(doc->isModified());
    Strings paths;
    {
      platform::db::PreparedStatement st(
          year, "Select sSubNo From bbInfo7 Where nNo=5 And sSubNo<>'' Order By sSubNo");
      while (st.step()) paths.push_back(st.getText(0));
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=5"), 4);
    doc->onCloseDocument();
    ProcessDeletes();
  }
}

// A child table renamed in the tree while it is open in a window: the
// window's save writes its values and leaves the new name and report-up
// number (it wrote the loaded ones back, undoing the rename).
TEST_F(QzrnTreeTest, SavingAChildTableRenamedInTheTreeWhileOpenKeepsTheNewName) {
  AddReport(5, "月报", 2, 2);
  AddChild(5, "1", "一月", 2, 2);
  year.execute("Update bbInfo7 Set srptNo='Y1' Where nNo=5 And sSubNo='1'");
  // B2 of the mother is empty: the child's own value goes there.
  year.execute("Delete From bbInfo5 Where nNo=5 And nx=2 And ny=2");
  CQzrnTree* tree = MakeTree();
  tree->setCurrentItem(Find(tree, "(1)一月"));
  tree->OnCommand(kOpen);
  auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
  ASSERT_NE(frame, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(frame->activeDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->m_sSubNo, "1");
  doc->SetCellText(1, 1, "88");
  doc->m_nChanges[0] = 1;

  tree->setCurrentItem(Find(tree, "(1)一月"));
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "修改子表");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_NAME, "元月");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_RPTNO, "22");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kModify);
  ASSERT_EQ(Value("Select sNa From bbInfo7 Where nNo=5 And sSubNo='1'"), "元月");

  messages.shown.clear();
  frame->updateCommandUi();
  qzprog::MenuAction(main, platform::cmd::FileSave)->trigger();
  EXPECT_TRUE(messages.shown.empty()) << LastMessage();
  EXPECT_EQ(Value("Select sValue From bbInfo6 Where nNo=5 And sSubNo='1' And nx=2 And ny=2"), "88");
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=5 And sSubNo='1'"), "元月");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=5 And sSubNo='1'"), "22");
  EXPECT_NE(Find(tree, "(1)元月"), nullptr);
  EXPECT_EQ(Find(tree, "(1)一月"), nullptr);
}

// A report renamed in the tree (its number kept) while it and one of its
// child tables are open in windows: both windows' saves were refused as
// saves over another report, and their work could not be kept. They now
// write their values and keep the new name and report-up number.
TEST_F(QzrnTreeTest, WindowsOfAReportRenamedInTheTreeSaveUnderTheNewName) {
  AddReport(5, "月报", 2, 2);
  AddChild(5, "1", "一月", 2, 2);
  year.execute("Update bbInfo7 Set srptNo='Y' Where nNo=5 And sSubNo=''");
  year.execute("Delete From bbInfo5 Where nNo=5 And nx=2 And ny=2");
  CQzrnTree* tree = MakeTree();
  std::vector<CQzrnDoc*> docs;
  for (const char* item : {"(5)月报", "(1)一月"}) {
    tree->setCurrentItem(Find(tree, item));
    tree->OnCommand(kOpen);
    auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame());
    ASSERT_NE(frame, nullptr);
    docs.push_back(dynamic_cast<CQzrnDoc*>(frame->activeDocument()));
    ASSERT_NE(docs.back(), nullptr);
  }
  docs[0]->SetCellText(0, 0, "标题");
  docs[0]->m_nChanges[0] = 1;
  docs[1]->SetCellText(1, 1, "88");
  docs[1]->m_nChanges[0] = 1;

  tree->setCurrentItem(Find(tree, "(5)月报"));
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "月度报表");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_RPTNO, "Z");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kModify);
  ASSERT_EQ(Value("Select sNa From bbInfo Where nNo=5"), "月度报表");
  EXPECT_EQ(docs[0]->title(), "(5)月度报表");
  EXPECT_EQ(docs[1]->title(), "(5)月度报表\\1");

  messages.shown.clear();
  for (CQzrnDoc* doc : docs) EXPECT_TRUE(doc->doFileSave());
  EXPECT_TRUE(messages.shown.empty()) << LastMessage();
  EXPECT_EQ(Value("Select sValue From bbInfo5 Where nNo=5 And nx=1 And ny=1"), "标题");
  EXPECT_EQ(Value("Select sValue From bbInfo6 Where nNo=5 And sSubNo='1' And nx=2 And ny=2"), "88");
  EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=5"), "月度报表");
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=5 And sSubNo=''"), "月度报表");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=5 And sSubNo=''"), "Z");
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=5 And sSubNo='1'"), "一月");
}

TEST_F(QzrnTreeTest, ThreeFilesFromTheOpenDialogOpenThreeWindows) {
  for (const char* name : {"甲.RVN", "乙.RVN", "丙.RVN"}) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    ASSERT_TRUE(sheet.SaveFile(dir.file(name)));
  }
  CQzrnTree* tree = MakeTree();
  bool shown = false;
  WhenShown<CQzrnFileDialog>([&](CQzrnFileDialog* dlg) {
    shown = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "打开报表文件");
    EXPECT_EQ(dlg->nameFilters().size(), 3);
    EXPECT_EQ(dlg->nameFilters()[0].toStdString(), "Ravonel报表文件(*.QDX *.qdx *.RVN *.rvn)");
    dlg->setDirectory(QString::fromStdString(dir.path().string()));
    dlg->selectNameFilter(dlg->nameFilters()[2]);
    QApplication::processEvents();
    ASSERT_NE(dlg->ReadOnlyBox(), nullptr);
    EXPECT_EQ(dlg->ReadOnlyBox()->property("qzId").toInt(), 1089);
    dlg->ReadOnlyBox()->setChecked(true);
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("\"甲.RVN\" \"乙.RVN\" \"丙.RVN\""));
    dlg->resize(640, 420);
    dlg->grab().save("/tmp/qz_report_file_dialog.png");
    dlg->accept();
  });
  tree->OnCommand(kQzrnCmdOpenFile);
  EXPECT_TRUE(shown);
  ASSERT_EQ(Template()->documents().size(), 3u);
  for (platform::Document* d : Template()->documents()) {
    auto* doc = dynamic_cast<CQzrnDoc*>(d);
    EXPECT_TRUE(doc->m_bReadOnly);
    EXPECT_FALSE(doc->m_bSaveToDb);
  }
  EXPECT_EQ(main->childFrames().size(), 3u);
}

TEST_F(QzrnTreeTest, SavingANewReportAsksForItsNumberAndSelectsIt) {
  AddReport(1, "利润表", 2, 2);
  CQzrnTree* tree = MakeTree();
  tree->setCurrentItem(tree->topLevelItem(0));
  tree->OnCommand(kNew);
  ASSERT_EQ(Template()->documents().size(), 1u);
  auto* doc = dynamic_cast<CQzrnDoc*>(Template()->documents().front());
  EXPECT_EQ(doc->m_nNo, -1);
  EXPECT_EQ(doc->title(), "新报表");
  QzrnSizeSheet(doc->m_data, 3, 3);
  doc->m_data.m_cellTexts[0] = "项目";
  EXPECT_TRUE(doc->isModified());
  bool asked = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "保存母表");
    EXPECT_EQ(dlg->GetDlgItemText(CBbSaveDlg::IDC_MOTHER_NO), "2");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "现金流量表");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_RPTNO, "XJ01");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(main->activeChildFrame());
  app->dispatchCommand(kQzrnCmdSave);
  EXPECT_TRUE(asked);
  EXPECT_EQ(doc->m_nNo, 2);
  EXPECT_EQ(doc->title(), "(2)现金流量表");
  EXPECT_FALSE(doc->isModified());
  EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=2"), "现金流量表");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=2 And sSubNo=''"), "XJ01");
  EXPECT_EQ(Current(tree), "(2)现金流量表");

  // Save As exports the sheet to text and to Excel.
  for (const char* name : {"导出.txt", "导出.xlsx"}) {
    const std::string path = dir.file(name);
    QzSetSaveAsChooser([path](const QzSaveAsRequest&, std::string* chosen) {
      *chosen = path;
      return true;
    });
    app->dispatchCommand(kQzrnCmdSaveAs);
    EXPECT_TRUE(fs::exists(path)) << name;
  }
  QzSetSaveAsChooser({});
  EXPECT_EQ(shell.logRows.size(), 2u);
}

}  // namespace
}  // namespace rntest

namespace rntest {
namespace {

TEST_F(QzrnTreeTest, NewChildTableAndRenamingGoThroughTheSaveDialog) {
  AddReport(1, "利润表", 2, 2, "pw");
  AddReport(2, "资产负债表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  year.execute("Update bbInfo7 Set srptNo='ZC' Where nNo=2 And sSubNo=''");
  CQzrnTree* tree = MakeTree();

  // New below a report: dialog 832 in mode 2 proposes the next child.
  tree->setCurrentItem(Find(tree, "(2)资产负债表"));
  bool asked = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "新增子表");
    EXPECT_EQ(dlg->GetDlgItemText(CBbSaveDlg::IDC_CHILD_NO), "2");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_RPTNO, "22");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kNew);
  ASSERT_TRUE(asked);
  ASSERT_EQ(Template()->documents().size(), 1u);
  auto* doc = dynamic_cast<CQzrnDoc*>(Template()->documents().front());
  EXPECT_EQ(doc->m_nNo, 2);
  EXPECT_EQ(doc->m_sSubNo, "2");
  EXPECT_TRUE(doc->m_bSubTable);
  EXPECT_EQ(doc->m_data.m_strTitle, "月");
  doc->SetCellText(1, 1, "88");
  doc->m_nChanges[0] = 1;
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=2 And sSubNo='2'"), "月");
  // The child's report-up number is its own; the report keeps its number.
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=2 And sSubNo='2'"), "22");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=2 And sSubNo=''"), "ZC");
  EXPECT_EQ(Current(tree), "(2)月");
  doc->onCloseDocument();
  ProcessDeletes();

  // Renaming a protected report asks its modify password first.
  tree->setCurrentItem(Find(tree, "(1)利润表"));
  passwordAnswers = {false};
  tree->OnCommand(kModify);
  EXPECT_EQ(prompts, std::vector<std::string>{"利润表:pw"});
  passwordAnswers = {true};
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "修改母表");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "损益表");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  tree->OnCommand(kModify);
  EXPECT_EQ(Current(tree), "(1)损益表");

  // A report with a read-only password alone is guarded by it.
  AddReport(3, "现金表", 2, 2, "", "rd");
  tree->OnCommand(kQzrnCmdRefresh);
  tree->setCurrentItem(Find(tree, "(3)现金表"));
  prompts.clear();
  passwordAnswers = {false};
  tree->OnCommand(kDelete);
  EXPECT_EQ(prompts, std::vector<std::string>{"现金表:rd"});
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=3 And sSubNo=''"), "现金表");
}

TEST_F(QzrnTreeTest, ReadOnlyMotherFileIsSavedUnderANewName) {
  const std::string mother = dir.file("只读.RVN");
  {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    ASSERT_TRUE(sheet.SaveFile(mother));
  }
  fs::permissions(mother, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  CQzrnDoc* doc = OpenReport(mother.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  doc->SetCellText(0, 0, "改");
  doc->m_nChanges[0] = 1;
  const std::string copy = dir.file("副本.RVN");
  bool asked = false;
  WhenShown<CQzrnFileDialog>([&](CQzrnFileDialog* dlg) {
    asked = true;
    EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
    // Type the new name as a user does, with the proposed mother file no
    // longer picked in the list: selectFile() leaves a focused name field
    // alone, and a picked list entry wins over typed text unless the name
    // field has the focus, so either way the mother file would be chosen.
    for (auto* view : dlg->findChildren<QAbstractItemView*>()) view->clearSelection();
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(fs::path(copy).filename().string()));
    dlg->accept();
  });
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_TRUE(asked);
  EXPECT_EQ(doc->m_sFilePath, copy);
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(copy));
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(back.m_cellTexts[0], 0, false), "改");
  fs::permissions(mother, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace rntest
