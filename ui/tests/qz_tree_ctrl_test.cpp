#include "ui/qz_tree_ctrl.h"

#include <QMenu>
#include <QTimer>

#include <map>
#include <set>

#include "foundation/qz_clipboard.h"
#include "ui/tests/list_fixture.h"

using namespace qz_list_cmd;

namespace {

class TestTree : public CQzTreeCtrl {
 public:
  using CQzTreeCtrl::CQzTreeCtrl;
  bool IsCommandAllowed(int id) override { return refused.count(id) == 0; }
  std::string GetDataFileName() override { return dataFile; }
  void OnNewItem() override { ran.push_back(kNew); }
  void OnOpenItem() override { ran.push_back(kOpen); }
  void OnModifyItem() override { ran.push_back(kModify); }
  void OnDeleteItem() override { ran.push_back(kDelete); }
  void OnCut() override {
    ran.push_back(kCut);
    CQzTreeCtrl::OnCut();
  }
  void OnCopy() override {
    ran.push_back(kCopy);
    CQzTreeCtrl::OnCopy();
  }
  void OnPaste() override { ran.push_back(kPaste); }

  std::set<int> refused;
  std::string dataFile = "D:\\data\\2006.lvd";
  std::vector<int> ran;
};

class TreeTest : public qztest::UiFixture {
 protected:
  // 我的报表 / 财务 / 2006, 2007 / 月报 ; 我的报表 / 人事
  void fill(TestTree& tree, bool checks) {
    tree.SetCheckBoxes(checks);
    auto make = [&](QTreeWidgetItem* parent, const char* text) {
      return tree.InsertItem(text, -1, parent);
    };
    root = make(nullptr, "我的报表");
    finance = make(root, "财务");
    y2006 = make(finance, "2006");
    y2007 = make(finance, "2007");
    monthly = make(y2007, "月报");
    staff = make(root, "人事");
    tree.expandAll();
  }
  static bool ticked(QTreeWidgetItem* i) { return i->checkState(0) == Qt::Checked; }

  QTreeWidgetItem *root = nullptr, *finance = nullptr, *y2006 = nullptr, *y2007 = nullptr,
                  *monthly = nullptr, *staff = nullptr;
};

TEST_F(TreeTest, ChecksPassDownToEveryDescendantNeverUp) {
  TestTree tree;
  tree.Init();
  fill(tree, true);
  tree.resize(300, 300);
  tree.show();
  // A click on the box of 财务 ticks 2006, 2007 and 月报, not 我的报表 or 人事.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                    qztest::checkBoxCentre(&tree, tree.indexFromItem(finance)));
  EXPECT_TRUE(ticked(finance));
  EXPECT_TRUE(ticked(y2006));
  EXPECT_TRUE(ticked(y2007));
  EXPECT_TRUE(ticked(monthly));
  EXPECT_FALSE(ticked(root));
  EXPECT_FALSE(ticked(staff));

  // The space bar on 2007 clears it and 月报 only.
  tree.setCurrentItem(y2007);
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_FALSE(ticked(y2007));
  EXPECT_FALSE(ticked(monthly));
  EXPECT_TRUE(ticked(y2006));
  EXPECT_TRUE(ticked(finance));

  // The root reaches the deepest level.
  tree.setCurrentItem(root);
  QTest::keyClick(&tree, Qt::Key_Space);
  for (QTreeWidgetItem* i : {root, finance, y2006, y2007, monthly, staff}) EXPECT_TRUE(ticked(i));
  QTest::keyClick(&tree, Qt::Key_Space);
  for (QTreeWidgetItem* i : {root, finance, y2006, y2007, monthly, staff}) EXPECT_FALSE(ticked(i));
}

// A double click on a box is two clicks: the box and its descendants end as
// they began, each click passing its state down.
TEST_F(TreeTest, ADoubleClickOnABoxLeavesItAndItsDescendantsAlike) {
  TestTree tree;
  tree.Init();
  fill(tree, true);
  tree.resize(300, 300);
  tree.show();
  qztest::doubleClick(tree.viewport(), qztest::checkBoxCentre(&tree, tree.indexFromItem(finance)));
  EXPECT_EQ(ticked(finance), ticked(y2006));
  EXPECT_EQ(ticked(finance), ticked(y2007));
  EXPECT_EQ(ticked(finance), ticked(monthly));
  EXPECT_FALSE(ticked(root));
  // A third click ticks them all.
  tree.SetCheck(finance, false);
  for (QTreeWidgetItem* i : {y2006, y2007, monthly}) tree.SetCheck(i, false);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                    qztest::checkBoxCentre(&tree, tree.indexFromItem(finance)));
  for (QTreeWidgetItem* i : {finance, y2006, y2007, monthly}) EXPECT_TRUE(ticked(i));
}

TEST_F(TreeTest, CopyWritesTheItemPath) {
  TestTree tree;
  tree.Init();
  fill(tree, false);
  tree.setCurrentItem(y2006);
  QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
  std::string text;
  ASSERT_TRUE(clip.data(512, text));
  EXPECT_EQ(text, "复制D:\\data\\2006.lvd\n我的报表\n财务\n2006\n");

  std::vector<std::string> path;
  bool cut = true;
  EXPECT_TRUE(tree.ReadClipboard(path, &cut));
  EXPECT_FALSE(cut);
  EXPECT_EQ(path, (std::vector<std::string>{"我的报表", "财务", "2006"}));
  EXPECT_EQ(tree.m_strPasteSource, "D:\\data\\2006.lvd");

  // Shift+Delete cuts; the cut is read once.
  QTest::keyClick(&tree, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_TRUE(tree.ReadClipboard(path, &cut));
  EXPECT_TRUE(cut);
  EXPECT_FALSE(clip.hasFormat(512));

  // Without a selected item the text is the header alone: nothing to paste.
  tree.setCurrentItem(nullptr);
  tree.CopyToClipboard(false);
  ASSERT_TRUE(clip.data(512, text));
  EXPECT_EQ(text, "复制D:\\data\\2006.lvd\n");
  EXPECT_FALSE(tree.ReadClipboard(path, &cut));
  EXPECT_TRUE(path.empty());
  for (const char* hostile : {"复制x\n我的报表\n", "贴上/a.lvd\n我的报表\n", "复制/a.lvd", ""}) {
    clip.setData(512, hostile);
    EXPECT_FALSE(tree.ReadClipboard(path, &cut)) << hostile;
  }
  EXPECT_EQ(tree.GetItemPath(path, monthly), 4);
}

TEST_F(TreeTest, DoubleClickOpensLeavesAndOnlyExpandsParents) {
  TestTree tree;
  tree.Init();
  fill(tree, false);
  tree.resize(300, 300);
  tree.show();
  const QPoint parentPos = tree.visualItemRect(finance).center();
  qztest::doubleClick(tree.viewport(), parentPos);
  EXPECT_TRUE(tree.ran.empty());
  EXPECT_FALSE(finance->isExpanded());
  qztest::doubleClick(tree.viewport(), parentPos);
  EXPECT_TRUE(finance->isExpanded());
  const QPoint leafPos = tree.visualItemRect(y2006).center();
  tree.refused.insert(kOpen);
  qztest::doubleClick(tree.viewport(), leafPos);
  EXPECT_TRUE(tree.ran.empty());
  tree.refused.clear();
  qztest::doubleClick(tree.viewport(), leafPos);
  EXPECT_EQ(tree.ran, std::vector<int>{kOpen});
}

// A double click in the empty part of the tree, under its last item, opens
// nothing: the item selected before was not the one clicked.
TEST_F(TreeTest, DoubleClickUnderTheLastItemOpensNothing) {
  TestTree tree;
  tree.Init();
  fill(tree, false);
  tree.resize(300, 300);
  tree.show();
  qztest::doubleClick(tree.viewport(), tree.visualItemRect(y2006).center());
  ASSERT_EQ(tree.ran, std::vector<int>{kOpen});
  ASSERT_EQ(tree.currentItem(), y2006);
  tree.ran.clear();
  const QPoint empty(40, tree.viewport()->height() - 8);
  ASSERT_EQ(tree.itemAt(empty), nullptr);
  qztest::doubleClick(tree.viewport(), empty);
  EXPECT_TRUE(tree.ran.empty());
}

TEST_F(TreeTest, RightClickSelectsBeforeTheMenuAndGreysByCondition) {
  TestTree tree;
  tree.Init();
  fill(tree, false);
  tree.resize(300, 300);
  tree.show();
  tree.setCurrentItem(root);
  tree.refused.insert(kDelete);
  std::map<int, bool> states;
  QTreeWidgetItem* selectedWhenShown = nullptr;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    selectedWhenShown = tree.currentItem();
    for (QAction* a : popup->actions())
      if (!a->isSeparator()) states[a->data().toInt()] = a->isEnabled();
    popup->close();
  });
  const QPoint p = tree.visualItemRect(staff).center();
  QContextMenuEvent ev(QContextMenuEvent::Mouse, p, tree.viewport()->mapToGlobal(p));
  QApplication::sendEvent(tree.viewport(), &ev);
  EXPECT_EQ(selectedWhenShown, staff);
  EXPECT_EQ(states.size(), 9u);
  EXPECT_TRUE(states[kOpen]);
  EXPECT_FALSE(states[kDelete]);
  EXPECT_FALSE(states[kPaste]);
  EXPECT_TRUE(states[kCalculator]);

  // Keys: commands that need an item are ignored without one.
  tree.setCurrentItem(nullptr);
  QTest::keyClick(&tree, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&tree, Qt::Key_N, Qt::ControlModifier);
  tree.setCurrentItem(staff);
  QTest::keyClick(&tree, Qt::Key_M, Qt::ControlModifier);
  QTest::keyClick(&tree, Qt::Key_Delete);
  SetClipboardText("复制/a/b.lvd\nx\n", 512);
  QTest::keyClick(&tree, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(tree.ran, (std::vector<int>{kNew, kModify, kPaste}));
}

// A tree always shows which item its commands act on: a Ctrl+click or
// Ctrl+Space on the selected item leaves it selected, so that Delete or
// Enter never reaches an item the tree shows as unselected.
TEST_F(TreeTest, TheItemCommandsActOnStaysSelected) {
  TestTree tree;
  tree.Init();
  fill(tree, false);
  tree.resize(300, 300);
  tree.show();
  qztest::click(&tree, tree.indexFromItem(y2006));
  ASSERT_EQ(tree.currentItem(), y2006);
  ASSERT_TRUE(y2006->isSelected());
  qztest::click(&tree, tree.indexFromItem(y2006), Qt::ControlModifier);
  EXPECT_TRUE(y2006->isSelected());
  QTest::keyClick(&tree, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_TRUE(y2006->isSelected());
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{y2006});
  // A click below the last item leaves the selection as it is, and Delete
  // acts on the item shown selected.
  tree.ran.clear();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(10, tree.viewport()->height() - 5));
  EXPECT_EQ(tree.currentItem(), y2006);
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{y2006});
  QTest::keyClick(&tree, Qt::Key_Delete);
  EXPECT_EQ(tree.ran, std::vector<int>{kDelete});
  // A Ctrl+click on another item moves the selection there.
  qztest::click(&tree, tree.indexFromItem(staff), Qt::ControlModifier);
  EXPECT_EQ(tree.currentItem(), staff);
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{staff});
  // The program taking the current item away leaves none shown selected.
  tree.setCurrentItem(nullptr);
  EXPECT_TRUE(tree.selectedItems().isEmpty());
}

}  // namespace
