/*
 * Checks the list control through its keys, mouse, menus, clipboard and direct calls. TestList
 * takes the place of a real list: it records the commands that arrive, refuses those the test
 * names and answers for the data file and print key. A key or menu item first passes the enabling
 * check and only then reaches its handler, so an empty record means the command was held back.
 * Menus and dialogs block while open, so their answers are set up before the call that opens them.
 * A list is given its data file before Init, and Init runs again when the file changes.
 */
#include "ui/qz_list_ctrl.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QDeadlineTimer>
#include <QTimer>
#include <QTreeView>

#include <map>
#include <set>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_clipboard.h"
#include "platform/db/database.h"
#include "testsupport/temp_dir.h"
#include "platform/settings/settings_store.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_list_find_dlg.h"
#include "ui/tests/list_fixture.h"
#include "ui/tests/ui_test_support.h"

using namespace qz_list_cmd;

namespace {

// A list that records the commands it carries out and whose own condition
// and check-box answer the test sets.
class TestList : public CQzListCtrl {
 public:
  using CQzListCtrl::CQzListCtrl;
  // Stands for a list's own condition on a command. It can only take away: a command must also
  // meet the general conditions on rows, selection and clipboard.
  bool IsCommandAllowed(int id) override { return refused.count(id) == 0; }
  std::string GetDataFileName() override { return dataFile; }
  bool GetPrintKey(int* key, std::string* title) override {
    // With printKey 0 the base class answers, which leaves the list without a print target.
    if (printKey == 0) return CQzListCtrl::GetPrintKey(key, title);
    *key = printKey;
    *title = "打印标题";
    return true;
  }
  // Records each question with the state asked for, even when it then refuses, so that tests can
  // check how often and for which row the list asked.
  bool OnCheckChanging(int row, bool ticked) override {
    asked.push_back({row, ticked});
    return !refuseChecks;
  }
  void OnNewItem() override { ran.push_back(kNew); }
  void OnOpenItem() override { ran.push_back(kOpen); }
  void OnModifyItem() override { ran.push_back(kModify); }
  void OnDeleteItem() override { ran.push_back(kDelete); }
  void OnCut() override { ran.push_back(kCut); }
  void OnCopy() override { ran.push_back(kCopy); }
  void OnPaste() override { ran.push_back(kPaste); }
  // Unlike the recording handlers above, this one and InvertSelection also call the base class,
  // because tests look at the selection that results.
  void SelectAll() override {
    ran.push_back(kSelectAll);
    CQzListCtrl::SelectAll();
  }
  int InvertSelection() override {
    ran.push_back(kInvert);
    return CQzListCtrl::InvertSelection();
  }
  void OnBack() override { ran.push_back(kBack); }
  void OnForward() override { ran.push_back(kForward); }
  void OnPrint() override { ran.push_back(kPrint); }

  std::set<int> refused;
  std::string dataFile;
  int printKey = 0;
  bool refuseChecks = false;
  std::vector<std::pair<int, bool>> asked;
  std::vector<int> ran;
};

class ListTest : public qztest::UiFixture {
 protected:
  void fill(TestList& list, const std::vector<std::vector<std::string>>& rows) {
    // The widths put the column edges at 80, 200 and 300 pixels; the test of the find column
    // relies on them. Rows may have fewer texts than there are columns.
    list.InsertColumns({80, 120, 100}, {"代码", "名称", "备注"});
    for (const auto& r : rows) list.AddRow(r);
  }
  void fillNames(TestList& list) {
    fill(list, {{"001", "李四", "甲"}, {"002", "张三", "乙"}, {"003", "王五", "丙"},
                {"004", "赵六", "丁"}});
  }
};

TEST_F(ListTest, CommandEnablingFollowsSelectionRowsClipboardAndHook) {
  struct Case {
    int id;
    int rows;
    int selected;
    bool single;
    bool allowed;
    bool enabled;
  };
  // Open, modify, delete, cut and copy need at least one selected row, while forward needs exactly
  // one: it is off with two. Select all and invert need rows and multiple selection, and find
  // needs a row. New, back and the view commands work on an empty list. A refusal turns off a
  // command that would otherwise be enabled, as with the second kInvert.
  const Case cases[] = {
      {kOpen, 3, 0, false, true, false},      {kOpen, 3, 1, false, true, true},
      {kOpen, 3, 1, false, false, false},     {kModify, 3, 2, false, true, true},
      {kDelete, 3, 0, false, true, false},    {kCopy, 3, 1, false, true, true},
      {kCut, 3, 0, false, true, false},       {kForward, 3, 1, false, true, true},
      {kForward, 3, 2, false, true, false},   {kForward, 3, 1, false, false, false},
      {kSelectAll, 3, 0, false, true, true},  {kSelectAll, 0, 0, false, true, false},
      {kSelectAll, 3, 0, true, true, false},  {kInvert, 3, 1, true, true, false},
      {kInvert, 3, 1, false, false, false},   {kFind, 0, 0, false, true, false},
      {kFind, 1, 0, false, true, true},       {kFindNext, 3, 0, false, true, false},
      {kNew, 0, 0, false, true, true},        {kNew, 0, 0, false, false, false},
      {kBack, 0, 0, false, true, true},       {kPrintSetup, 0, 0, false, true, true},
      {kPrint, 3, 1, false, true, false},     {kPageSetup, 3, 1, false, true, false},
      {kViewList, 0, 0, false, true, true},   {kCalculator, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    TestList list;
    list.Init();
    list.InsertColumns({60}, {"代码"});
    for (int i = 0; i < c.rows; ++i) list.AddRow({"r" + std::to_string(i)});
    for (int i = 0; i < c.selected; ++i) list.SetItemSelected(i, true);
    list.SetSingleSelection(c.single);
    if (!c.allowed) list.refused.insert(c.id);
    EXPECT_EQ(list.IsCommandEnabled(c.id), c.enabled)
        << "command " << c.id << " rows " << c.rows << " selected " << c.selected;
  }

  // Paste follows the clipboard's format; find next needs a search text.
  TestList list;
  list.Init();
  EXPECT_FALSE(list.IsCommandEnabled(kPaste));
  // The same text under format 1 does not enable paste; only format 512 is the list's own.
  SetClipboardText("复制/a/b.lvd\nx\n", 1);
  EXPECT_FALSE(list.IsCommandEnabled(kPaste));
  SetClipboardText("复制/a/b.lvd\nx\n", 512);
  EXPECT_TRUE(list.IsCommandEnabled(kPaste));
  list.refused.insert(kPaste);
  EXPECT_FALSE(list.IsCommandEnabled(kPaste));
  list.AddRow({"a"});
  // Find next was off in the table above for want of a search text. A text and one row are enough
  // to enable it.
  list.m_strFind = "A";
  EXPECT_TRUE(list.IsCommandEnabled(kFindNext));

  // Printing needs a data file and a print target.
  list.dataFile = "/tmp/x.lvd";
  // Init runs again because the data file has been set since the first call. The print key, set
  // afterwards, needs no new Init: it is asked for when CanPrint runs.
  list.Init();
  EXPECT_FALSE(list.CanPrint());
  list.printKey = 7;
  EXPECT_TRUE(list.CanPrint());
  EXPECT_TRUE(list.IsCommandEnabled(kPrint));
}

TEST_F(ListTest, KeyTableSendsEnabledCommandsOnly) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int command;  // 0: none
  };
  // The modifiers decide as much as the key: Home pastes with Shift, copies with Ctrl, pastes with
  // both and does nothing alone. The arrows go back and forward only without Ctrl.
  const Case cases[] = {
      {Qt::Key_A, Qt::ControlModifier, kSelectAll},
      {Qt::Key_C, Qt::ControlModifier, kCopy},
      {Qt::Key_M, Qt::ControlModifier, kModify},
      {Qt::Key_N, Qt::ControlModifier, kNew},
      {Qt::Key_O, Qt::ControlModifier, kOpen},
      {Qt::Key_P, Qt::ControlModifier, kPrint},
      {Qt::Key_R, Qt::ControlModifier, kInvert},
      {Qt::Key_V, Qt::ControlModifier, kPaste},
      {Qt::Key_X, Qt::ControlModifier, kCut},
      {Qt::Key_Home, Qt::ShiftModifier, kPaste},
      {Qt::Key_Home, Qt::ControlModifier, kCopy},
      {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, kPaste},
      {Qt::Key_Delete, Qt::ShiftModifier, kCut},
      {Qt::Key_Delete, Qt::NoModifier, kDelete},
      {Qt::Key_Left, Qt::NoModifier, kBack},
      {Qt::Key_Left, Qt::ControlModifier, 0},
      {Qt::Key_Right, Qt::NoModifier, kForward},
      {Qt::Key_Right, Qt::ControlModifier, 0},
      {Qt::Key_Home, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    TestList list;
    // The set-up enables every command in the table, so a missing entry in ran can only come from
    // the key. Print needs the file and the key, forward needs exactly one selected row, and paste
    // needs text in format 512.
    list.dataFile = "/tmp/k.lvd";
    list.printKey = 1;
    list.Init();
    fillNames(list);
    list.SetItemSelected(1, true);
    SetClipboardText("复制/a/b.lvd\nx\n", 512);
    QTest::keyClick(list.reportView(), c.key, c.mods);
    std::vector<int> expected;
    if (c.command) expected.push_back(c.command);
    EXPECT_EQ(list.ran, expected) << "key " << c.key << " mods " << c.mods;
  }

  // A refused command does not run from its key; Delete without a selection
  // does nothing.
  TestList list;
  list.Init();
  fillNames(list);
  list.SetItemSelected(0, true);
  list.refused.insert(kDelete);
  QTest::keyClick(list.reportView(), Qt::Key_Delete);
  list.refused.clear();
  list.ClearSelection();
  QTest::keyClick(list.reportView(), Qt::Key_Delete);
  QTest::keyClick(list.reportView(), Qt::Key_A, Qt::ControlModifier);
  // Both presses of Delete left no trace, one refused and one without a selection. Ctrl+A proves
  // that the view was still receiving keys.
  EXPECT_EQ(list.ran, std::vector<int>{kSelectAll});
  EXPECT_EQ(list.GetSelectedCount(), 4);
}

TEST_F(ListTest, TypedLettersFindByPinyinInitialsAndOtherCharactersClear) {
  TestList list;
  list.Init();
  fillNames(list);
  list.show();
  // Letters are collected in upper case and compared with the initials of the names: 张三 gives ZS
  // and is row 1. A digit is not a letter and empties the text, so the next letter begins a new
  // search.
  QTest::keyClicks(list.reportView(), "zs");
  EXPECT_EQ(list.m_strFind, "ZS");
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  EXPECT_EQ(list.m_nFoundRow, 1);
  EXPECT_TRUE(messages.shown.empty());
  QTest::keyClick(list.reportView(), Qt::Key_1);
  EXPECT_EQ(list.m_strFind, "");
  // "w" finds 王五; "wx" matches nothing: a message, the selection stays.
  QTest::keyClicks(list.reportView(), "wx");
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "没有查找到含 “WX”的项！");
}

// Each typed letter narrows the initials typed so far: the row found stays
// chosen while it still matches, and the search moves on only when it no
// longer does. A first letter starts after the row found last.
TEST_F(ListTest, TypedInitialsKeepTheRowFoundWhileItStillMatches) {
  TestList list;
  list.Init();
  fill(list,
       {{"1", "数据备份"}, {"2", "数据关系检测"}, {"3", "数据关系主题操纵"}, {"4", "数据关联"}});
  list.show();
  QTreeView* view = list.reportView();
  // The initials are SJBF, SJGXJC, SJGXZTCZ and SJGL. The first "s" passes over row 0 and lands on
  // row 1, which also fits SJ, SJG and SJGX. The "z" no longer fits it and moves the search to row
  // 2, which "t" keeps.
  const struct {
    char key;
    int row;  // chosen after the key
  } steps[] = {{'s', 1}, {'j', 1}, {'g', 1}, {'x', 1}, {'z', 2}, {'t', 2}};
  for (const auto& step : steps) {
    QTest::keyClick(view, step.key);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{step.row}) << list.m_strFind;
  }
  // F3 moves on from the row found; a new first letter starts after it.
  list.m_strFind = "SJG";
  // The text was cut back to SJG so that it fits several rows again. Row 2 was found last, so the
  // search goes on to row 3, SJGL.
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{3});
  // The space empties the typed text. The "s" after it is a first letter again and starts behind
  // row 3, so it wraps round to row 0.
  QTest::keyClick(view, Qt::Key_Space);
  QTest::keyClick(view, 's');
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
  // The message is streamed only when the check fails, and then the list has a first element, so
  // front() is not called on an empty one.
  EXPECT_TRUE(messages.shown.empty()) << messageTexts().front();
}

TEST_F(ListTest, FindNextWrapsAndExaminesTheLastHitLast) {
  TestList list;
  list.Init();
  fill(list, {{"1", "现金"}, {"2", "银行"}, {"3", "现金日记"}, {"4", "其他"}});
  // Without this the search would compare pinyin initials and not the texts themselves.
  list.m_bPinyinFind = false;
  list.m_strFind = "现金";
  list.m_nFoundRow = 0;
  // The search starts behind row 0, so it meets row 2 first. The next call passes row 3, wraps and
  // returns to row 0.
  list.FindNext();
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  list.FindNext();
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
  // Only one hit left: the search runs around and comes back to it.
  list.SetItemText(2, 1, "存款");
  list.FindNext();
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
  EXPECT_TRUE(messages.shown.empty());
  list.m_strFind = "无";
  // A search without a hit shows a message and leaves the selection where it was.
  list.FindNext();
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"没有查找到含 “无”的项！"});
}

TEST_F(ListTest, FindColumnFollowsTheContextMenuPoint) {
  qztest::TempDir dir("qzfind");
  // User settings go to a file in the temporary directory while this test runs. The order of the
  // three declarations matters: they are destroyed in reverse, so the redirection ends before the
  // store goes, and the store before its directory.
  platform::IniSettingsStore settings(dir.file("user.ini"));
  platform::ScopedUserSettings scoped(&settings);
  TestList list;
  list.Init();
  fillNames(list);
  list.resize(500, 300);
  list.show();
  QTreeView* view = list.reportView();
  // Runs the find command and answers its dialog with `text` (empty:
  // cancel); returns the dialog's note.
  auto find = [&](const std::string& text) {
    std::string note;
    // The answer has to be registered before OnFind, which does not return until the dialog is
    // closed. By then the note has been read. The ASSERT leaves only the inner function.
    uitest::onNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CQzListFindDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      note = dlg->GetDlgItemText(CQzListFindDlg::kNote);
      if (text.empty()) {
        dlg->reject();
      } else {
        dlg->combo()->setEditText(QString::fromStdString(text));
        dlg->accept();
      }
    });
    list.OnFind();
    return note;
  };
  // Keyboard: the second column.
  EXPECT_EQ(find(""), "注：在第 2 栏中查找");
  EXPECT_EQ(list.m_nFindColumn, 1);
  struct Case {
    int x;
    int column;
  };
  // Columns cover 0 to 80, 80 to 200 and 200 to 300 pixels, so 10, 90 and 250 fall into the first,
  // second and third. A point at 400, beyond the last column, counts as the first. The note counts
  // from 1, m_nFindColumn from 0.
  for (const Case c : {Case{10, 0}, Case{90, 1}, Case{250, 2}, Case{400, 0}}) {
    list.m_ptMenu = view->viewport()->mapToGlobal(QPoint(c.x, 5));
    list.m_bFromMenu = true;
    // Even a cancelled dialog has set the column, because it is worked out before the dialog opens
    // in order to name it in the note.
    EXPECT_EQ(find(""), "注：在第 " + std::to_string(c.column + 1) + " 栏中查找") << c.x;
    EXPECT_EQ(list.m_nFindColumn, c.column) << "x " << c.x;
  }
  // A key press ends the menu's influence; a search in the third column
  // searches the texts themselves from the selected row on.
  list.m_ptMenu = view->viewport()->mapToGlobal(QPoint(250, 5));
  list.m_bFromMenu = true;
  find("");
  uitest::onNextModal([](QWidget* w) {
    auto* dlg = qobject_cast<CQzListFindDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->combo()->setEditText(QStringLiteral("丙"));
    dlg->accept();
  });
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(list.m_strFind, "丙");
  EXPECT_FALSE(list.m_bPinyinFind);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_FALSE(list.m_bFromMenu);
  QTest::keyClick(view, Qt::Key_F3);
  // Row 2 is the only one with 丙 in its third column, so F3 comes back to it after the Down key.
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  EXPECT_EQ(messages.shown.size(), 0u);
}

// A list of one column (the rights of an operator, the carry items) has no
// second column: Ctrl+F and typed letters search the one it has, and the
// find dialog says so.
TEST_F(ListTest, AListOfOneColumnIsSearchedInThatColumn) {
  qztest::TempDir dir("qzfind1");
  platform::IniSettingsStore settings(dir.file("user.ini"));
  platform::ScopedUserSettings scoped(&settings);
  TestList list;
  list.Init();
  list.InsertColumns({240}, {"操作权限"});
  for (const char* name : {"系统维护", "凭证录入", "账簿查询", "凭证审核"}) list.AddRow({name});
  list.show();
  QTreeView* view = list.reportView();
  std::string note;
  // Set up before Ctrl+F is sent, because the key press opens the dialog and returns only after it
  // has closed.
  uitest::onNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CQzListFindDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    note = dlg->GetDlgItemText(CQzListFindDlg::kNote);
    dlg->combo()->setEditText(QStringLiteral("凭证"));
    dlg->accept();
  });
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(note, "注：在第 1 栏中查找");
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  // 凭证 stands in rows 1 and 3; F3 continues behind the first hit.
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{3});
  // Typed pinyin initials: 账簿查询 by "zb".
  QTest::keyClicks(view, "zb");
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  EXPECT_TRUE(messages.shown.empty()) << messageTexts().front();
}

TEST_F(ListTest, FindFromTheContextMenuOfTheThirdColumn) {
  TestList list;
  list.Init();
  fillNames(list);
  list.resize(500, 300);
  list.show();
  QTreeView* view = list.reportView();
  std::string note;
  // The menu runs its own event loop, so this timer fires once the menu is open. Inside it the
  // answer to the find dialog is registered before Return starts the command that opens it.
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    uitest::onNextModal([&](QWidget* w) {
      note = static_cast<CQzDlg*>(w)->GetDlgItemText(CQzListFindDlg::kNote);
      static_cast<CQzDlg*>(w)->reject();
    });
    // The item is made active and confirmed with Return, which triggers it through the menu as a
    // user's choice would.
    popup->setActiveAction(QzMenuFindCommand(popup, kFind));
    QTest::keyClick(popup, Qt::Key_Return);
  });
  const QPoint p = qztest::cellCentre(view, list.model()->index(1, 2));
  // The event carries the point twice, in viewport and in screen coordinates. The cell is row 1 of
  // the third column, so the note must name column 3.
  QContextMenuEvent ev(QContextMenuEvent::Mouse, p, view->viewport()->mapToGlobal(p));
  QApplication::sendEvent(view->viewport(), &ev);
  EXPECT_EQ(note, "注：在第 3 栏中查找");
  EXPECT_EQ(list.m_nFindColumn, 2);
}

TEST_F(ListTest, CtrlClickDeselectsASelectedRow) {
  TestList list;
  list.Init();
  fillNames(list);
  list.show();
  QTreeView* view = list.reportView();
  qztest::click(view, list.model()->index(0, 0));
  qztest::click(view, list.model()->index(2, 0), Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 2}));
  // The second Ctrl+click on row 0 takes it out of the selection and leaves row 2 selected. What
  // the list remembers in m_strCtrlClickSel during such a click must be empty again afterwards.
  qztest::click(view, list.model()->index(0, 0), Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
  EXPECT_TRUE(list.m_strCtrlClickSel.empty());
}

TEST_F(ListTest, SelectAllAndInvertAreOffInSingleSelectionMode) {
  TestList list;
  list.Init();
  fillNames(list);
  list.SetSingleSelection(true);
  list.show();
  qztest::click(list.reportView(), list.model()->index(1, 0));
  QTest::keyClick(list.reportView(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(list.reportView(), Qt::Key_R, Qt::ControlModifier);
  // TestList records both commands before it calls the base class, so the empty record shows that
  // the keys were stopped earlier and did not merely have no effect.
  EXPECT_TRUE(list.ran.empty());
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});

  list.SetSingleSelection(false);
  QTest::keyClick(list.reportView(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 2, 3}));
  // The return value equals the number of rows in the list, 4, not the number selected afterwards,
  // which is 1.
  EXPECT_EQ(list.InvertSelection(), 4);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
}

TEST_F(ListTest, ARefusedCheckChangeLeavesTheBoxUnchanged) {
  TestList list;
  list.Init();
  list.AddExtendedStyle(LVS_EX_CHECKBOXES);
  fillNames(list);
  list.show();
  EXPECT_TRUE(list.asked.empty());  // adding rows asks nothing

  EXPECT_TRUE(list.SetItemImageState(0, 1));
  EXPECT_TRUE(list.IsItemChecked(0));
  list.refuseChecks = true;
  // The list asks OnCheckChanging before it changes a box. On a refusal the function returns false
  // and the tick from the call above stays.
  EXPECT_FALSE(list.SetItemImageState(0, 0));
  EXPECT_TRUE(list.IsItemChecked(0));

  // By the space bar and by a click on the box.
  QTreeView* view = list.reportView();
  // The click makes row 1 the current one, and the space bar acts on that row. The mouse click
  // after it aims at the box of row 2 itself.
  qztest::click(view, list.model()->index(1, 0));
  QTest::keyClick(view, Qt::Key_Space);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    qztest::checkBoxCentre(view, list.model()->index(2, 0)));
  EXPECT_FALSE(list.IsItemChecked(1));
  EXPECT_FALSE(list.IsItemChecked(2));
  // Two questions came from SetItemImageState on row 0, one from the space bar and one from the
  // click. Keys, mouse and code all pass through the same hook.
  ASSERT_EQ(list.asked.size(), 4u);
  EXPECT_EQ(list.asked[2], std::make_pair(1, true));
  EXPECT_EQ(list.asked[3], std::make_pair(2, true));

  list.refuseChecks = false;
  // The space bar still ticks row 1, although the last click was on the box of row 2.
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(list.IsItemChecked(1));
}

TEST_F(ListTest, DoubleClickAndEnterOpenOnlyWhenOpeningIsAllowed) {
  TestList list;
  list.Init();
  fillNames(list);
  list.show();
  QTreeView* view = list.reportView();
  const QPoint p = qztest::cellCentre(view, list.model()->index(1, 0));
  list.refused.insert(kOpen);
  // The double click selects row 1, so Enter has a row to open. The refusal is then the only thing
  // that stops both ways of opening it.
  qztest::doubleClick(view->viewport(), p);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(list.ran.empty());
  list.refused.clear();
  qztest::doubleClick(view->viewport(), p);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(list.ran, (std::vector<int>{kOpen, kOpen}));

  // Inside a dialog Enter is the dialog's.
  QDialog dlg;
  TestList inner(&dlg);
  inner.Init();
  fillNames(inner);
  // A row is selected and opening is allowed, so the parent dialog is the one reason why Enter
  // does not open anything here.
  inner.SetItemSelected(0, true);
  QTest::keyClick(inner.reportView(), Qt::Key_Return);
  EXPECT_TRUE(inner.ran.empty());
}

TEST_F(ListTest, F12InADialogOpensOneCalculator) {
  CQzDlg dlg(900);
  TestList list(&dlg);
  list.Init();
  fillNames(list);
  dlg.show();
  int calculators = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The calculator is modal and would wait for a user. The timer counts it and closes it, and
    // would count another one opened after it.
    if (auto* calc = qobject_cast<CQzCalcDlg*>(QApplication::activeModalWidget())) {
      ++calculators;
      calc->reject();
    }
  });
  timer.start(5);
  QTest::keyClick(list.reportView(), Qt::Key_F12);
  // The calculator may appear after the key press has returned, so the loop waits for it. It gives
  // up after ten seconds, which makes a missing calculator a failed check and not a test that
  // hangs.
  for (QDeadlineTimer deadline(10000); calculators == 0 && !deadline.hasExpired();) QTest::qWait(5);
  timer.stop();
  EXPECT_EQ(calculators, 1);
}

TEST_F(ListTest, ClipboardTextRoundTrip) {
  TestList list;
  list.dataFile = "D:\\data\\2006.lvd";
  list.Init();
  fill(list, {{"A", "甲"}, {"B", "乙"}, {"C", "丙"}});
  list.SetItemSelected(0, true);
  list.SetItemSelected(1, true);
  list.CopyToClipboard(false);
  std::string text;
  ASSERT_TRUE(clip.data(512, text));
  // The text is a header of 复制 and the data file name, then the first column of each selected row,
  // each part closed by a line end.
  EXPECT_EQ(text, "复制D:\\data\\2006.lvd\nA\nB\n");

  std::vector<std::string> texts;
  bool cut = true;
  EXPECT_EQ(list.ReadClipboard(texts, &cut), 2);
  EXPECT_FALSE(cut);
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(list.m_strPasteSource, "D:\\data\\2006.lvd");
  EXPECT_TRUE(clip.hasFormat(512));  // a copy stays

  list.CopyToClipboard(true);
  // Reading a cut also clears the clipboard, so rows cannot be moved twice and the second read
  // returns 0. A copy can be pasted again and again.
  EXPECT_EQ(list.ReadClipboard(texts, &cut), 2);
  EXPECT_TRUE(cut);
  EXPECT_FALSE(clip.hasFormat(512));  // a cut is pasted once
  EXPECT_EQ(list.ReadClipboard(texts, &cut), 0);

  // Nothing selected: nothing written.
  list.ClearSelection();
  list.CopyToClipboard(false);
  EXPECT_FALSE(clip.hasFormat(512));
}

TEST_F(ListTest, ClipboardRefusesShortNamesAndForeignTexts) {
  TestList list;
  list.Init();
  list.AddRow({"A"});
  list.SetItemSelected(0, true);
  list.CopyToClipboard(false);  // a list without a data file
  std::vector<std::string> texts{"old"};
  bool cut = false;
  // The header written here has an empty file name and is refused. The caller's vector is emptied
  // all the same, so that the "old" in it is not taken for pasted text.
  EXPECT_EQ(list.ReadClipboard(texts, &cut), 0);
  EXPECT_TRUE(texts.empty());

  struct Case {
    std::string text;
    int count;
  };
  // The name must have at least two bytes in the Chinese encoding: "a" is too short, 现 is just
  // long enough. Only pieces closed by a line end count, so "X\nY" gives one. Bytes that do not
  // form text make the whole content invalid.
  const Case cases[] = {
      {"复制a\nX\n", 0},                   // one byte of name
      {"复制现\nX\n", 1},                  // one Chinese character counts two
      {"复制/d/f.lvd", 0},                 // no line end
      {"拷贝/d/f.lvd\nX\n", 0},            // another header
      {"", 0},
      {"复制/d/f.lvd\nX\nY", 1},           // a last piece without its line end
      {"复制/d/f.lvd\n\xff\xfe\n", 0},     // not text
      {"复制/d/f.lvd\n", 0},
  };
  for (const Case& c : cases) {
    clip.setData(512, c.text);
    EXPECT_EQ(list.ReadClipboard(texts, &cut), c.count) << c.text;
  }
  // Another format is not the list's.
  clip.setData(513, "复制/d/f.lvd\nX\n");
  EXPECT_EQ(list.ReadClipboard(texts, &cut), 0);
}

TEST_F(ListTest, ContextMenuItemsAreGreyedByTheirConditions) {
  TestList list;
  list.Init();
  fillNames(list);
  list.SetItemSelected(1, true);
  list.refused.insert(kModify);
  // The caller owns the menu that BuildContextMenu returns; the pointer frees it at the end of the
  // test.
  std::unique_ptr<QMenu> menu(list.BuildContextMenu());
  std::vector<int> ids;
  std::map<int, bool> enabled;
  // Each action carries its command number as data. Separators have no command and are skipped,
  // which leaves 20.
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    ids.push_back(a->data().toInt());
    enabled[a->data().toInt()] = a->isEnabled();
  }
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(QzMenuFindCommand(menu.get(), kFind)->text().toStdString(), "查找(&F)\tCtrl+F");
  // One row is selected, so open is on. Modify is refused by the list, paste finds nothing in the
  // clipboard, print has no data file and find next has no search text.
  EXPECT_TRUE(enabled[kOpen]);
  EXPECT_FALSE(enabled[kModify]);
  EXPECT_FALSE(enabled[kPaste]);
  EXPECT_FALSE(enabled[kPrint]);
  EXPECT_FALSE(enabled[kFindNext]);
  EXPECT_TRUE(enabled[kViewList]);

  // The menu runs the chosen command on the list.
  QTimer::singleShot(0, [] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    popup->setActiveAction(QzMenuFindCommand(popup, kOpen));
    QTest::keyClick(popup, Qt::Key_Return);
  });
  list.show();
  // Returns only after the menu has closed, so the command has run by the next line. The menu flag
  // stays set, and a find would then take its column from the menu point.
  list.ShowContextMenu(list.mapToGlobal(QPoint(20, 30)));
  EXPECT_EQ(list.ran, std::vector<int>{kOpen});
  EXPECT_TRUE(list.m_bFromMenu);
}

TEST_F(ListTest, ViewModesShowTheSameRows) {
  // Supplies two icons, which Init loads. The rows below use picture numbers 0 and 1 in turn, i %
  // 2, and so stay within them.
  struct IconList : TestList {
    void GetIconIds(std::vector<int>& ids) override { ids = {615, 621}; }
  } list;
  list.Init();
  EXPECT_EQ(list.m_nIcons, 2);
  list.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  list.InsertColumns({110, 60, 100}, {"名称", "代码", "备注"});
  const std::vector<std::vector<std::string>> rows = {{"库存现金", "1001", "现金日记账"},
                                                      {"银行存款", "1002", "工商银行"},
                                                      {"其他货币资金", "1009", "外埠存款"},
                                                      {"短期投资", "1101", ""},
                                                      {"应收票据", "1111", "商业汇票"}};
  for (size_t i = 0; i < rows.size(); ++i) list.AddRow(rows[i], static_cast<int>(i % 2));
  list.SetItemSelected(1, true);
  list.resize(420, 200);
  list.show();
  const struct {
    int command;
    int type;
    const char* file;
  } modes[] = {{kViewLargeIcon, LVS_ICON, "/tmp/qz_list_large_icons.png"},
               {kViewReport, LVS_REPORT, "/tmp/qz_list_report.png"},
               {kViewSmallIcon, LVS_SMALLICON, "/tmp/qz_list_small_icons.png"},
               {kViewList, LVS_LIST, "/tmp/qz_list_list.png"}};
  // All four modes show the same rows, so the selection of row 1 has to survive each change of
  // view.
  for (const auto& m : modes) {
    EXPECT_TRUE(list.OnCommand(m.command));
    EXPECT_EQ(list.GetViewType(), m.type);
    QApplication::processEvents();
    EXPECT_TRUE(list.grab().save(m.file));
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  }
  // The list mode, chosen last, is shown by the icon view too; it has no widget of its own.
  EXPECT_EQ(list.currentView(), static_cast<QAbstractItemView*>(list.iconView()));
}

TEST_F(ListTest, SelectionServices) {
  TestList list;
  list.Init();
  fill(list, {{"1001"}, {"1002"}, {"1009"}, {"1101"}});
  EXPECT_EQ(list.GetFirstSelected(), -1);
  EXPECT_EQ(list.SelectItemByText("1009"), 2);
  // Without the second argument only an equal text counts. With it, the first row not below the
  // text is taken: "1005" gives 1009 in row 2. For "9", which sorts behind all the rows, it is the
  // last row.
  EXPECT_EQ(list.SelectItemByText("1005"), -1);
  list.ClearSelection();
  EXPECT_EQ(list.SelectItemByText("1005", true), 2);
  list.ClearSelection();
  EXPECT_EQ(list.SelectItemByText("9", true), 3);
  list.ClearSelection();
  // The repeated "1001" counts once and the unknown "x" is passed over, so two rows are selected.
  // They are returned below in the order of the list, not in the order asked for.
  EXPECT_EQ(list.SelectTexts({"1101", "1001", "1001", "x"}), 2);
  EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 3}));
  std::vector<std::string> texts;
  EXPECT_EQ(list.GetSelectedItems(texts), 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"1001", "1101"}));
  // A row without any text is not added.
  EXPECT_EQ(list.AddRow({}), -1);
}

TEST_F(ListTest, PrintReusesTheOpenConnectionOfTheSameFile) {
  qztest::TempDir dir("qzlist");
  const std::string path = dir.file("2024.lvd");
  platform::db::Database yearDb;
  yearDb.create(path);
  yearDb.close();
  yearDb.open(path);
  FakeQzApp app;
  app.yearDb = &yearDb;
  ScopedQzApp scoped(&app);

  std::vector<QzListPrintRequest> requests;
  // Requests are collected in place of printing. The handler refers to the local vector, which is
  // why it is removed again at the end of the test.
  QzSetListPrintHandler([&](const QzListPrintRequest& r) { requests.push_back(r); });
  // Derives from CQzListCtrl itself, because OnPrint in TestList only records the command and
  // would never make a request.
  struct PrintingList : CQzListCtrl {
    std::string GetDataFileName() override { return file; }
    bool GetPrintKey(int* key, std::string* title) override {
      *key = 9;
      *title = "列表";
      return true;
    }
    std::string file;
  } list;
  // The extra "/./" makes the name differ as text from the one the database was opened with. The
  // list must still see that it is the same file and hand over the open connection.
  list.file = dir.path().string() + "/./2024.lvd";
  list.Init();
  list.OnPrint();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].db, &yearDb);
  EXPECT_EQ(requests[0].command, kPrint);
  EXPECT_EQ(requests[0].key, 9);

  // Another file gets a connection of its own.
  const std::string other = dir.file("other.lvd");
  platform::db::Database o;
  // Created and closed at once, so that the file exists as a database but no open connection to it
  // is left to share.
  o.create(other);
  o.close();
  list.file = other;
  list.Init();
  list.OnPageSetup();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].db, &yearDb);
  EXPECT_EQ(requests[1].command, kPageSetup);
  QzSetListPrintHandler(nullptr);
}

}  // namespace

TEST(ListIcons, EachNumberIsLoadedOnceAndAnUnknownOneIsTheStylesFileIcon) {
  // Lists load their icons at every refresh: the same number gives the same
  // (shared) icon, not a new load of its image.
  for (int id : {1, 999999}) {
    const QIcon first = QzListIcon(id);
    EXPECT_FALSE(first.isNull()) << id;
    // Equal cache keys mean that both icons share the same data, so the second call has not built
    // a new one. This holds for the unknown number 999999 as well.
    EXPECT_EQ(QzListIcon(id).cacheKey(), first.cacheKey()) << id;
  }
  EXPECT_FALSE(QzListIcon(999999).availableSizes().isEmpty());
}
