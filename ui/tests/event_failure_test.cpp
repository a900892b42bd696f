// Work that a list or tree starts from Qt's event loop (a tick of a check
// box, a click that selects, a key, the context menu, a double click): a
// failure there (a year file busy in another program, a full disk) is shown
// as a message, what the user saw stays as it was and the program goes on.

#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <set>
#include <string>
#include <vector>

#include "platform/db/error.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_tree_ctrl.h"
#include "ui/tests/list_fixture.h"

using namespace qz_list_cmd;

namespace eventfailure {
namespace {

// The one text every simulated failure carries; expectShownOnce compares the shown message with it
// literally.
constexpr const char* kBusy = "数据文件正被其他用户使用";

[[noreturn]] void fail() { throw platform::db::Error(platform::db::errc::kFileInUse, kBusy); }

// Each hook fails while its name is in `failing`. "command" fails the
// list's own command entry, as a subclass that adds commands overrides it.
class FailingList : public CQzListCtrl {
 public:
  // Throws when the list asks about the change; the tests then expect the box to be still
  // unticked.
  bool OnCheckChanging(int, bool) override {
    if (failing.count("check")) fail();
    return true;
  }
  bool IsCommandAllowed(int) override {
    if (failing.count("allowed")) fail();
    return true;
  }
  // Does not call the base, so without "menu" in the set the popup keeps its entries, among them
  // the kNew that the tests choose.
  void PrepareContextMenu(QMenu*) override {
    if (failing.count("menu")) fail();
  }
  // Throws ahead of the base call, so the operation behind the command is not started.
  bool OnCommand(int id) override {
    if (failing.count("command")) fail();
    return CQzListCtrl::OnCommand(id);
  }
  std::set<std::string> failing;
};

// Differs from the list in its check hook: the failure comes after the base has passed the tick to
// the descendants, so the tree has to undo a change already made, not merely refrain from one.
class FailingTree : public CQzTreeCtrl {
 public:
  void OnCheckChanged(QTreeWidgetItem* item, bool ticked) override {
    // The descendants follow first, then the year file is written.
    CQzTreeCtrl::OnCheckChanged(item, ticked);
    if (failing.count("check")) fail();
  }
  bool IsCommandAllowed(int) override {
    if (failing.count("allowed")) fail();
    return true;
  }
  void PrepareContextMenu(QMenu*) override {
    if (failing.count("menu")) fail();
  }
  bool OnCommand(int id) override {
    if (failing.count("command")) fail();
    return CQzTreeCtrl::OnCommand(id);
  }
  std::set<std::string> failing;
};

class EventFailureTest : public qztest::UiFixture {
 protected:
  // One message, the failure's, then none pending.
  void expectShownOnce(const std::string& what) {
    // Comparing the whole vector catches a missing message as well as a doubled one. Clearing it
    // afterwards lets the next input start from zero.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kBusy}) << what;
    messages.shown.clear();
  }
  static void contextMenu(QAbstractItemView* view, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    // sendEvent delivers synchronously, so an exception that escaped the handler would surface in
    // the caller's EXPECT_NO_THROW. It does not take ownership, which allows the event to live on
    // the stack.
    QApplication::sendEvent(view->viewport(), &event);
  }
  // The context menu with its command `id` chosen.
  static void chooseFromContextMenu(QAbstractItemView* view, QPoint at, int id) {
    // Must be armed before the menu is requested: the open popup holds up this call, and the timer
    // fires in its event loop to make the choice that closes it.
    QTimer::singleShot(0, [id] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      popup->setActiveAction(QzMenuFindCommand(popup, id));
      QTest::keyClick(popup, Qt::Key_Return);
    });
    contextMenu(view, at);
  }
};

TEST_F(EventFailureTest, ListInputThatFailsIsShownAndChangesNothing) {
  FailingList list;
  list.Init();
  list.AddExtendedStyle(LVS_EX_CHECKBOXES);
  list.InsertColumns({80}, {"名称"});
  for (const char* name : {"现金", "银行存款", "应收账款"}) list.AddRow({name});
  // A slot of the owner that reads the year file when the selection moves.
  bool selectionFails = false;
  // This failure arises in a slot connected to the list, not in one of its overridden hooks.
  QObject::connect(&list, &CQzListCtrl::selectionChanged, &list, [&] {
    if (selectionFails) fail();
  });
  list.resize(300, 200);
  list.show();
  QTreeView* view = list.reportView();
  const QModelIndex second = list.model()->index(1, 0);
  // Row 1 is selected while nothing fails yet, giving the key presses below a row to act on.
  list.SetItemSelected(1, true);

  // Assignment replaces the set, so exactly one hook fails in each block.
  list.failing = {"check"};
  EXPECT_NO_THROW(QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                    qztest::checkBoxCentre(view, second)));
  expectShownOnce("check box click");
  EXPECT_FALSE(list.IsItemChecked(1));
  EXPECT_NO_THROW(QTest::keyClick(view, Qt::Key_Space));
  expectShownOnce("space bar");
  EXPECT_FALSE(list.IsItemChecked(1));

  // Shortcut, Enter and double click are three separate event paths that all end in the same
  // permission hook.
  list.failing = {"allowed"};
  EXPECT_NO_THROW(QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier));
  expectShownOnce("command key");
  EXPECT_NO_THROW(QTest::keyClick(view, Qt::Key_Return));
  expectShownOnce("Enter");
  EXPECT_NO_THROW(qztest::doubleClick(view->viewport(), qztest::cellCentre(view, second)));
  expectShownOnce("double click");

  // No timer is needed to close a menu here, as the failure strikes while the popup is being
  // prepared.
  list.failing = {"menu"};
  EXPECT_NO_THROW(contextMenu(view, qztest::cellCentre(view, second)));
  expectShownOnce("context menu");

  list.failing = {"command"};
  EXPECT_NO_THROW(QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier));
  expectShownOnce("command key of a subclass");
  EXPECT_NO_THROW(chooseFromContextMenu(view, qztest::cellCentre(view, second), kNew));
  expectShownOnce("context menu command of a subclass");

  list.failing.clear();
  selectionFails = true;
  EXPECT_NO_THROW(qztest::click(view, list.model()->index(2, 0)));
  expectShownOnce("selecting click");
  // The selection had already moved when the slot failed, and it stays on the clicked row.
  EXPECT_TRUE(list.IsItemSelected(2));
  // Switched off before row 1 is selected by the program below, outside any input event.
  selectionFails = false;

  // The icon views tick their boxes through a drawing of their own.
  list.SetViewType(LVS_ICON);
  list.SetItemSelected(1, true);
  list.failing = {"check"};
  EXPECT_NO_THROW(QTest::keyClick(list.iconView(), Qt::Key_Space));
  expectShownOnce("space bar in the icon view");
  EXPECT_FALSE(list.IsItemChecked(1));
}

// The counterpart to the input tests: a tick made by a direct call has a caller who can handle the
// error, so the exception must pass through, with no message shown and the box still empty.
TEST_F(EventFailureTest, ListBoxTickedByTheProgramStillReportsItsFailureToTheCaller) {
  FailingList list;
  list.Init();
  list.AddExtendedStyle(LVS_EX_CHECKBOXES);
  list.InsertColumns({80}, {"名称"});
  list.AddRow({"现金"});
  list.failing = {"check"};
  EXPECT_THROW(list.SetItemImageState(0, 1), platform::db::Error);
  EXPECT_FALSE(list.IsItemChecked(0));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EventFailureTest, TreeInputThatFailsIsShownAndTheBoxesStayAsTheyWere) {
  FailingTree tree;
  tree.Init();
  // Has to precede the insertions, because only items inserted afterwards get a box.
  tree.SetCheckBoxes(true);
  QTreeWidgetItem* root = tree.InsertItem("我的报表", -1, nullptr);
  QTreeWidgetItem* finance = tree.InsertItem("财务", -1, root);
  QTreeWidgetItem* leaf = tree.InsertItem("2006", -1, finance);
  QTreeWidgetItem* staff = tree.InsertItem("人事", -1, root);
  // Items under a collapsed parent have no visual rectangle, and the clicks below need those of
  // the deeper items.
  tree.expandAll();
  tree.resize(300, 300);
  tree.show();
  tree.setCurrentItem(finance);

  tree.failing = {"check"};
  EXPECT_NO_THROW(QTest::keyClick(&tree, Qt::Key_Space));
  expectShownOnce("space bar");
  // Both the item and its child are tested, since the hook had ticked the child before it threw.
  EXPECT_FALSE(tree.GetCheck(finance));
  EXPECT_FALSE(tree.GetCheck(leaf));
  QStyleOptionViewItem opt;
  opt.initFrom(tree.viewport());
  opt.rect = tree.visualItemRect(finance);
  // The style reserves room for the box only with HasCheckIndicator set; without it the computed
  // click point would miss the box.
  opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  opt.state |= QStyle::State_Enabled;
  const QPoint box =
      tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &tree).center();
  EXPECT_NO_THROW(QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, box));
  expectShownOnce("check box click");
  EXPECT_FALSE(tree.GetCheck(finance));
  EXPECT_FALSE(tree.GetCheck(leaf));
  // With the failure gone, the same key ticks both boxes, which shows that the earlier checks did
  // not pass merely because the key had no effect.
  tree.failing.clear();
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_TRUE(tree.GetCheck(finance));
  EXPECT_TRUE(tree.GetCheck(leaf));
  EXPECT_TRUE(messages.shown.empty());

  // The leaf is used because a double click opens an item without children, which is what leads to
  // the permission hook.
  tree.setCurrentItem(leaf);
  tree.failing = {"allowed"};
  EXPECT_NO_THROW(QTest::keyClick(&tree, Qt::Key_O, Qt::ControlModifier));
  expectShownOnce("command key");
  const QPoint leafAt = tree.visualItemRect(leaf).center();
  EXPECT_NO_THROW(qztest::doubleClick(tree.viewport(), leafAt));
  expectShownOnce("double click");

  tree.failing = {"menu"};
  EXPECT_NO_THROW(contextMenu(&tree, leafAt));
  expectShownOnce("context menu");

  tree.failing = {"command"};
  EXPECT_NO_THROW(QTest::keyClick(&tree, Qt::Key_N, Qt::ControlModifier));
  expectShownOnce("command key of a subclass");
  // The menu is requested over an item other than the current one, which is still the leaf.
  EXPECT_NO_THROW(chooseFromContextMenu(&tree, tree.visualItemRect(staff).center(), kNew));
  expectShownOnce("context menu command of a subclass");
}

}  // namespace
}  // namespace eventfailure
