/*
 * Drives a list dialog over a hierarchical code table with key presses and mouse clicks, then
 * compares its rows, selection, messages and clipboard with what the database file holds. CodeDlg
 * supplies the table-specific answers through CodeRecord, while the base dialog decides when to
 * call them. m_strCode ties the two together: before show it is the code to start from, afterwards
 * the parent whose children are listed. Assigning it later does not refill the list, so tests call
 * FillList where the rows matter. Derived dialogs add refusals, failures or dependent records by
 * overriding single hooks.
 */
#include "ui/qz_list_data_dlg.h"

#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "forms/tests/other_writer.h"
#include "foundation/dao_query.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_data.h"
#include "platform/db/database.h"
#include "platform/qt/qt_message_service.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_scope.h"
#include "ui/qz_place_dlg.h"
#include "ui/tests/list_fixture.h"
#include "ui/tests/ui_test_support.h"

using namespace qz_list_cmd;
using platform::db::Database;

namespace {

// A code table KM: level, code ("-" between levels), name.
class CodeRecord : public CQzData {
 public:
  explicit CodeRecord(const std::string& code = {}, const std::string& name = {}) {
    InitFields();
    m_strValue[0] = code;
    m_strValue[1] = name;
  }
  // The sizes must match the fields named in GetTableDef: one long for CLAS and two strings for
  // KNO and NA. The constructor runs this first because it then writes m_strValue[0] and
  // m_strValue[1], which must already exist.
  void InitFields() override {
    m_lValue.resize(1);
    m_dValue.resize(0);
    m_strValue.resize(2);
  }
  void GetTableDef(std::string& table, std::vector<std::string>& names) override {
    table = "KM";
    names = {"|CLAS", "#-#KNO", "?NA"};
  }
  std::string code() const { return m_strValue[0]; }
};

// The code-table dialog over KM, as the account dialog derives it.
class CodeDlg : public CQzListDataDlg {
 public:
  CodeDlg(Database* db, int mode) : CQzListDataDlg(860, 1032, db, mode) {
    setWindowTitle(QStringLiteral("科目代码"));
    SetDialogSize(220, 150);
    PlaceList(7, 7, 206, 116);
    AddButton(IDOK, QStringLiteral("确定"), 109, 129, 50, 14, true);
    AddButton(IDCANCEL, QStringLiteral("取消"), 163, 129, 50, 14);
  }
  void InitColumns() override { m_list.InsertColumns({90, 120}, {"代码", "名称"}); }
  // Lists only the direct children of m_strCode: with "1001" the rows are 1001-01 and 1001-02, but
  // not 1001-01-02. An empty m_strCode gives the top level. The list is emptied first, so a refill
  // never doubles rows.
  void FillList() override {
    m_list.DeleteAllItems();
    CodeRecord parent(m_strCode);
    std::vector<CQzData> rows;
    parent.SelectAll(m_pDatabase, rows, 2);
    for (const CQzData& r : rows) m_list.AddRow({r.m_strValue[0], r.m_strValue[1]});
  }
  bool CodeExists(const std::string& code) override {
    return CodeRecord(code).Select(m_pDatabase, 0, 0) > 0;
  }
  // Uses the same selector, 2, as FillList, so a code has children exactly when entering it would
  // show rows. CodeExists passes 0 to look for the code itself.
  bool HasChildren(const std::string& code) override {
    return CodeRecord(code).Select(m_pDatabase, 2, 0) > 0;
  }
  // The empty code stands for the top level and is never a lowest-level code, even when the table
  // is empty.
  bool IsLowestLevel(const std::string& code) override {
    return !code.empty() && !HasChildren(code);
  }
  bool IsReferenced(const std::string& code) override { return referenced.count(code) != 0; }
  bool CanDelete(const std::string&, std::string*) override { return true; }
  void DeleteItem(const std::string& code) override {
    CodeRecord(code).DeleteCode(m_pDatabase, false);
  }
  // One call brings a code with its whole subtree. newCode goes in as the wanted code and comes
  // back as the one the target record holds after the paste. The attempt is logged before any
  // work, so a paste that returns false still appears in pastes. A cut deletes the old code from
  // m_pDatabase, not from source, so cut may be true only when both are the same file.
  bool PasteItem(Database* source, const std::string& code, std::string& newCode,
                 bool cut) override {
    pastes.push_back(code + ">" + newCode + (cut ? " cut" : ""));
    if (m_list.m_pProgress) shown.push_back(m_list.m_pProgress->ShownText());
    CodeRecord from(code);
    CodeRecord to(newCode);
    if (!to.Paste(m_pDatabase, source, from, true)) return false;
    newCode = to.code();
    if (cut) from.DeleteCode(m_pDatabase, false);
    return true;
  }

  std::set<std::string> referenced;
  std::vector<std::string> pastes;
  std::vector<std::string> shown;  // the progress window's text at each paste
};

class DataDlgTest : public qztest::UiFixture {
 protected:
  // File a holds a tree three levels deep: 1001 has two children, one of them with two of its own,
  // 1002 has a single child and 1003 has none. File b holds one unrelated code. The tests'
  // expected rows depend on these shapes.
  DataDlgTest() {
    fileA = dir.file("2024.lvd");
    fileB = dir.file("2025.lvd");
    make(a, fileA, {{"1001", "现金"}, {"1001-01", "人民币"}, {"1001-01-02", "零钱"},
                    {"1001-01-03", "备用金"}, {"1001-02", "美元"}, {"1002", "银行存款"},
                    {"1002-01", "工商银行"}, {"1003", "其他货币资金"}});
    make(b, fileB, {{"2001", "短期借款"}});
  }

  // The level is the number of dashes plus one, so 1001-01-02 has two dashes and gets CLAS 3.
  // Codes and names are joined straight into the SQL, so the rows given here must not contain a
  // quote. The file is closed and opened again, so tests work on a database opened from disk.
  static void make(Database& db, const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
    db.create(path);
    db.execute("CREATE TABLE KM(KNO CHAR(25),NA CHAR(30),CLAS LONG)");
    for (const auto& [code, name] : rows) {
      const long level = static_cast<long>(std::count(code.begin(), code.end(), '-')) + 1;
      db.execute("INSERT INTO KM(KNO,NA,CLAS) VALUES('" + code + "','" + name + "'," +
                 std::to_string(level) + ")");
    }
    db.close();
    db.open(path);
  }
  static std::vector<std::string> rows(CQzListCtrl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
    return out;
  }
  static std::vector<std::string> selected(CQzListCtrl& list) {
    std::vector<std::string> out;
    list.GetSelectedItems(out);
    return out;
  }
  static bool exists(Database& db, const std::string& code) {
    return CodeRecord(code).Select(&db, 0, 0) > 0;
  }

  // Declared before the databases so that it is destroyed after them: both files are closed before
  // their directory object goes.
  qztest::TempDir dir{"qzcodes"};
  Database a, b;
  std::string fileA, fileB;
};

TEST_F(DataDlgTest, StartPositionsInModesZeroAndOne) {
  struct Case {
    int mode;
    std::string start;
    std::string current;
    std::vector<std::string> rows;
    std::string selected;
  };
  // Showing the dialog turns the start code into a parent and a selected row. Mode 0 lists the
  // code among its siblings: 1002-01 gives parent 1002 with 1002-01 selected. Mode 1 enters a code
  // that has children, so 1001 stays the parent and its first child is selected. An unknown code
  // such as 9999 falls back to the first row of the top level.
  const Case cases[] = {
      {1, "1001", "1001", {"1001-01", "1001-02"}, "1001-01"},  // not of the lowest level
      {1, "1001-02", "1001", {"1001-01", "1001-02"}, "1001-02"},
      {0, "1001", "", {"1001", "1002", "1003"}, "1001"},
      {0, "1002-01", "1002", {"1002-01"}, "1002-01"},
      {0, "9999", "", {"1001", "1002", "1003"}, "1001"},
      {2, "", "", {"1001", "1002", "1003"}, "1001"},
  };
  for (const Case& c : cases) {
    CodeDlg dlg(&a, c.mode);
    dlg.m_strCode = c.start;
    dlg.show();
    EXPECT_EQ(dlg.m_strCode, c.current) << c.start;
    EXPECT_EQ(rows(dlg.m_list), c.rows) << c.start;
    EXPECT_EQ(selected(dlg.m_list), std::vector<std::string>{c.selected}) << c.start;
  }
}

TEST_F(DataDlgTest, BackAndForwardFollowLevelAndSelection) {
  CodeDlg dlg(&a, 0);
  dlg.show();
  CQzDataListCtrl& list = dlg.m_list;
  EXPECT_FALSE(list.IsCommandEnabled(kBack));  // the top level
  EXPECT_TRUE(list.IsCommandEnabled(kForward));  // 1001 has children
  // Row 0 is already selected from show, so this makes two selected rows, and forward needs
  // exactly one code to enter.
  list.SetItemSelected(1, true);
  EXPECT_FALSE(list.IsCommandEnabled(kForward));  // two rows
  EXPECT_FALSE(list.IsCommandEnabled(kModify));
  list.ClearSelection();
  list.SetItemSelected(2, true);  // 1003 has none
  EXPECT_FALSE(list.IsCommandEnabled(kForward));

  // The context menu carries back and forward before cut.
  std::unique_ptr<QMenu> menu(list.BuildContextMenu());
  const QList<QAction*> actions = menu->actions();
  const int cutAt = static_cast<int>(actions.indexOf(QzMenuFindCommand(menu.get(), kCut)));
  // Back, forward and a separator sit directly before cut, so an index below 3 would make the
  // lookups that follow run off the front of the list.
  ASSERT_GE(cutAt, 3);
  EXPECT_EQ(actions[cutAt - 3]->text().toStdString(), "后退(&X)\t←");
  EXPECT_EQ(actions[cutAt - 2]->text().toStdString(), "前进(&I)\t→");
  EXPECT_TRUE(actions[cutAt - 1]->isSeparator());
  EXPECT_FALSE(actions[cutAt - 3]->isEnabled());

  // Right goes into 1001, Left comes back with 1001 selected.
  list.ClearSelection();
  list.SetItemSelected(0, true);
  QTest::keyClick(list.reportView(), Qt::Key_Right);
  EXPECT_EQ(dlg.m_strCode, "1001");
  EXPECT_EQ(rows(list), (std::vector<std::string>{"1001-01", "1001-02"}));
  QTest::keyClick(list.reportView(), Qt::Key_Left);
  EXPECT_EQ(dlg.m_strCode, "");
  EXPECT_EQ(selected(list), std::vector<std::string>{"1001"});

  // A command the dialog refuses is not carried out from the keys.
  struct Refusing : CodeDlg {
    using CodeDlg::CodeDlg;
    // Row 1001 is selected and has children, so forward would otherwise work; only this refusal
    // keeps m_strCode empty.
    bool CanDoCommand(int id) override { return id != kForward; }
  } refusing(&a, 0);
  refusing.show();
  QTest::keyClick(refusing.m_list.reportView(), Qt::Key_Right);
  EXPECT_EQ(refusing.m_strCode, "");
}

TEST_F(DataDlgTest, OpenPicksOrEntersByMode) {
  CodeDlg pick(&a, 1);
  pick.m_strCode = "1001-01-02";
  pick.show();
  EXPECT_EQ(pick.m_strCode, "1001-01");
  // The start code is still selected after show, so the selection is cleared to leave 1001-01-03
  // as the single row for Enter to pick.
  pick.m_list.ClearSelection();
  pick.m_list.SelectItemByText("1001-01-03");
  QTest::keyClick(pick.m_list.reportView(), Qt::Key_Return);  // Enter is the dialog's OK
  EXPECT_FALSE(pick.isVisible());
  EXPECT_EQ(pick.result(), IDOK);
  EXPECT_EQ(pick.m_strCode, "1001-01-03");

  CodeDlg browse(&a, 0);
  browse.show();
  QTreeView* view = browse.m_list.reportView();
  // Row 1 is 1002. In mode 0 a double click on a code with children enters it and leaves the
  // dialog open.
  qztest::doubleClick(view->viewport(), qztest::cellCentre(view, browse.m_list.model()->index(1, 0)));
  EXPECT_TRUE(browse.isVisible());
  EXPECT_EQ(browse.m_strCode, "1002");
  EXPECT_EQ(rows(browse.m_list), std::vector<std::string>{"1002-01"});
}

TEST_F(DataDlgTest, DeletingTheOnlyChildReturnsToTheParent) {
  CodeDlg dlg(&a, 0);
  dlg.m_strCode = "1002-01";
  dlg.show();
  EXPECT_EQ(dlg.m_strCode, "1002");
  // The question names the code and takes No by default (Enter on it).
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_Delete);
  EXPECT_TRUE(exists(a, "1002-01"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(messages.shown[0].defaultButton, 1);
  // No answer was queued for the first question, so it got the default, No. This one is used up by
  // the second question, which is why the same text is recorded twice.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_Delete);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"真的要删除“1002-01”吗？", "真的要删除“1002-01”吗？"}));
  EXPECT_FALSE(exists(a, "1002-01"));
  // With 1002-01 gone, 1002 has no rows left to show, so the dialog steps up to the top level and
  // selects the code it came from.
  EXPECT_EQ(dlg.m_strCode, "");
  EXPECT_EQ(selected(dlg.m_list), std::vector<std::string>{"1002"});
}

// On the real message box, Enter takes the default No: nothing is deleted.
TEST_F(DataDlgTest, EnterOnTheDeleteQuestionKeepsTheCode) {
  platform::QtMessageService boxes;
  platform::setMessageService(&boxes);
  CodeDlg dlg(&a, 0);
  dlg.m_strCode = "1002-01";
  dlg.show();
  bool asked = false;
  std::string text;
  const testsupport::TestScope scope;
  auto* timer = new QTimer(&dlg);  // goes with the dialog, at the end of the test
  timer->setInterval(10);
  // The message box runs its own event loop inside the key press further down, so only a timer can
  // reach it. The callback holds references to locals of this test, hence the scope check before
  // it touches them. It stops the timer before pressing Enter so that the box is answered once.
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer, scope] {
    if (!scope.Current()) return timer->stop();
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    asked = true;
    text = box->text().toStdString();
    uitest::saveShot(box->grab().toImage(), "delete_question.png");
    QTest::keyClick(box, Qt::Key_Return);
  });
  timer->start();
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_Delete);
  // The service was pointed at a local object, so it is set back to the fixture's recorder before
  // that object is destroyed.
  platform::setMessageService(&messages);
  EXPECT_TRUE(asked);
  EXPECT_EQ(text, "真的要删除“1002-01”吗？");
  EXPECT_TRUE(exists(a, "1002-01"));
}

// The code dialog whose delete or paste of one code fails as a full disk
// would.
class FailingDlg : public CodeDlg {
 public:
  using CodeDlg::CodeDlg;
  // The throw comes before the base call, so nothing of the failing code is changed; codes handled
  // earlier in the batch keep their effect.
  void DeleteItem(const std::string& code) override {
    if (code == failOn) throw platform::db::Error(0, "磁盘已满");
    CodeDlg::DeleteItem(code);
  }
  bool PasteItem(Database* source, const std::string& code, std::string& newCode,
                 bool cut) override {
    if (code == failOn) throw platform::db::Error(0, "磁盘已满");
    return CodeDlg::PasteItem(source, code, newCode, cut);
  }
  std::string failOn;
};

// A delete or paste of several codes that fails midway: the failure is
// told, and the list shows what the file holds, the codes deleted or
// pasted before the failure included.
TEST_F(DataDlgTest, ABatchThatFailsMidwayLeavesTheListAsTheFileIs) {
  FailingDlg dlg(&a, 0);
  dlg.show();
  QTreeView* view = dlg.m_list.reportView();
  ASSERT_EQ(rows(dlg.m_list), (std::vector<std::string>{"1001", "1002", "1003"}));

  // Deleted from the last code up: 1003 goes, 1002 fails.
  dlg.failOn = "1002";
  dlg.m_list.ClearSelection();
  dlg.m_list.SetItemSelected(1, true);
  dlg.m_list.SetItemSelected(2, true);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_FALSE(exists(a, "1003"));
  EXPECT_TRUE(exists(a, "1002"));
  // The first message is the delete question, the second the failure.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "磁盘已满");
  EXPECT_EQ(rows(dlg.m_list), (std::vector<std::string>{"1001", "1002"}));

  // Two codes pasted under 1002: 1001-01-02 is pasted as 1002-02, then
  // 1001-01-03 fails.
  dlg.failOn = "1001-01-03";
  // Moves straight to the children of 1001-01, which are the two codes to copy, without going
  // through the forward command.
  dlg.m_strCode = "1001-01";
  dlg.FillList();
  dlg.m_list.SelectAll();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  dlg.m_strCode = "1002";
  dlg.FillList();
  messages.shown.clear();
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(exists(a, "1002-02"));
  EXPECT_FALSE(exists(a, "1002-03"));
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"磁盘已满"});
  EXPECT_EQ(rows(dlg.m_list), (std::vector<std::string>{"1002-01", "1002-02"}));
  EXPECT_EQ(selected(dlg.m_list), std::vector<std::string>{"1002-02"});
  // The progress window must be gone even though the paste ended in an exception.
  EXPECT_EQ(dlg.m_list.m_pProgress, nullptr);
}

TEST_F(DataDlgTest, PasteRenamesCodesUnderTheCurrentCode) {
  CodeDlg dlg(&a, 0);
  dlg.m_strCode = "1001-01-02";
  dlg.show();
  ASSERT_EQ(dlg.m_strCode, "1001-01");
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_C, Qt::ControlModifier);
  std::string text;
  ASSERT_TRUE(clip.data(512, text));
  // The clipboard text is the word for copy followed directly by the source file's name, then one
  // code per line.
  EXPECT_EQ(text, "复制" + a.name() + "\n1001-01-02\n");

  dlg.m_strCode = "1002";
  dlg.FillList();
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  // A pasted code keeps its last part and takes the current code as its prefix: 1001-01-02 under
  // 1002 becomes 1002-02.
  EXPECT_EQ(dlg.pastes, std::vector<std::string>{"1001-01-02>1002-02"});
  EXPECT_TRUE(exists(a, "1002-02"));
  EXPECT_TRUE(exists(a, "1001-01-02"));
  EXPECT_EQ(selected(dlg.m_list), std::vector<std::string>{"1002-02"});
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(dlg.shown, std::vector<std::string>{"100％"});
  EXPECT_EQ(dlg.m_list.m_pProgress, nullptr);
}

TEST_F(DataDlgTest, CutIntoItsOwnSubtreeIsRefused) {
  CodeDlg dlg(&a, 0);
  dlg.m_strCode = "1001-01";
  dlg.show();
  ASSERT_EQ(dlg.m_strCode, "1001");
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_X, Qt::ControlModifier);
  // The cut code itself becomes the current one, so the paste would move 1001-01 beneath itself.
  // The refusal comes before PasteItem is called, which is why pastes stays empty.
  dlg.m_strCode = "1001-01";
  dlg.FillList();
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"不能剪切：1001-01"});
  EXPECT_TRUE(dlg.pastes.empty());
  EXPECT_TRUE(exists(a, "1001-01-03"));
  EXPECT_FALSE(clip.hasFormat(512));  // a cut is pasted once
}

TEST_F(DataDlgTest, CutBetweenTwoFilesBecomesACopyWithProgress) {
  CodeDlg from(&a, 0);
  from.show();
  from.m_list.ClearSelection();
  from.m_list.SelectTexts({"1001", "1002", "1003"});
  QTest::keyClick(from.m_list.reportView(), Qt::Key_X, Qt::ControlModifier);

  CodeDlg to(&b, 0);
  to.show();
  QTest::keyClick(to.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  // The entries carry no " cut" mark: the dialog passes cut as false when the source is another
  // file, so nothing is deleted from it.
  EXPECT_EQ(to.pastes, (std::vector<std::string>{"1001>1001", "1002>1002", "1003>1003"}));
  EXPECT_TRUE(exists(b, "1001-01-03"));
  EXPECT_TRUE(exists(b, "1002-01"));
  EXPECT_TRUE(exists(a, "1001-01-03"));  // the source is unchanged
  EXPECT_EQ(selected(to.m_list), (std::vector<std::string>{"1001", "1002", "1003"}));
  // The text is read inside PasteItem and already counts the code in hand; fractions are dropped,
  // so two of three codes show 66, not 67.
  EXPECT_EQ(to.shown, (std::vector<std::string>{"33％", "66％", "100％"}));
}

TEST_F(DataDlgTest, HostileClipboardTextsPasteNothingUnsafe) {
  CodeDlg dlg(&b, 0);
  dlg.m_strCode = "2001";
  dlg.show();
  // show turned 2001 into the selected row of the top level, so it is set again to make it the
  // parent for the paste.
  dlg.m_strCode = "2001";
  dlg.FillList();
  // Codes that are not siblings under the first one's parent are skipped.
  clip.setData(512, "复制" + fileA + "\n1001-01\n1002\n1001-01-\n1001-'x\n1001-02\n");
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  // The first code, 1001-01, fixes the parent as 1001. 1001-02 shares it and is pasted, while the
  // three codes between them are each named in a message and the batch goes on.
  EXPECT_EQ(dlg.pastes, (std::vector<std::string>{"1001-01>2001-01", "1001-02>2001-02"}));
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"不能粘贴：1002", "不能粘贴：1001-01-",
                                                      "不能粘贴：1001-'x"}));
  messages.shown.clear();
  dlg.pastes.clear();

  // A named file that is missing, or not a data file, is not opened (nor made).
  const std::string missing = dir.file("none.lvd");
  std::ofstream(dir.file("notes.txt")) << "复制";
  for (const std::string& name : {missing, dir.file("notes.txt"), std::string("relative.lvd")}) {
    clip.setData(512, "复制" + name + "\n1001\n");
    QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"打开源数据库：" + name + " 失败！"});
    messages.shown.clear();
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(dlg.pastes.empty());

  // Under a referenced code of the lowest level nothing is pasted.
  dlg.m_strCode = "2001-02";
  dlg.referenced.insert("2001-02");
  clip.setData(512, "复制" + fileA + "\n1003\n");
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"该项为最低级且已被引用，不能在此粘贴！"});
}

// Records kept on codes (PX), with what the account engine does on a paste:
// the first code placed under a lowest-level code takes over its records.
class RecordsDlg : public CodeDlg {
 public:
  using CodeDlg::CodeDlg;
  bool IsReferenced(const std::string& code) override {
    return DaoQueryInt(m_pDatabase, "Select Count(*) From PX Where KNO='" + code + "'") > 0;
  }
  // Whether the parent is a leaf must be asked before the paste, since afterwards it has a child.
  // Pasting 1003 under 1002-01 thus moves the records of 1002-01 to 1002-01-1003. The copy and the
  // move share one transaction, and a refused paste leaves without committing.
  bool PasteItem(Database* source, const std::string& code, std::string& newCode,
                 bool cut) override {
    platform::db::Transaction transaction(*m_pDatabase);
    const bool leaf = IsLowestLevel(m_strCode);
    if (!CodeDlg::PasteItem(source, code, newCode, cut)) return false;
    if (leaf)
      m_pDatabase->execute("Update PX Set KNO='" + newCode + "' Where KNO='" + m_strCode + "'");
    transaction.commit();
    return true;
  }
};

// Another program posts a record to the lowest-level code pasted under, just
// as the paste starts: the paste is refused and the record stays where it was
// posted instead of moving to the pasted code.
TEST_F(DataDlgTest, ARecordPostedMeanwhileStopsThePasteUnderALeaf) {
  a.execute("CREATE TABLE PX(KNO CHAR(25),AMT LONG)");
  Database other;
  other.open(fileA);
  RecordsDlg dlg(&a, 0);
  dlg.show();
  dlg.m_strCode = "1002-01";
  dlg.FillList();
  clip.setData(512, "复制" + fileA + "\n1003\n");
  // The insert stays uncommitted on a second connection to the same file, so the dialog's
  // connection cannot count the record until the other one commits.
  other.beginTrans();
  other.execute("INSERT INTO PX(KNO,AMT) VALUES('1002-01',5)");
  {
    formtest::OtherWriter writer(a, other);
    QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"该项为最低级且已被引用，不能在此粘贴！"});
  EXPECT_FALSE(exists(a, "1002-01-1003"));
  EXPECT_EQ(DaoQueryInt(&a, "Select Count(*) From PX Where KNO='1002-01'"), 1);

  // Without records the paste goes ahead under the same hold of the file.
  messages.shown.clear();
  a.execute("Delete From PX");
  // The text came from a copy, not a cut, so it is still on the clipboard and the second Ctrl+V
  // pastes the same 1003.
  QTest::keyClick(dlg.m_list.reportView(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(exists(a, "1002-01-1003"));
  EXPECT_EQ(selected(dlg.m_list), std::vector<std::string>{"1002-01-1003"});
}

// Checks only that the picture could be written, not how it looks.
TEST_F(DataDlgTest, Screenshot) {
  CodeDlg dlg(&a, 0);
  dlg.m_strCode = "1001-01";
  dlg.show();
  EXPECT_TRUE(dlg.grab().save("/tmp/qz_list_data_dlg.png"));
}

}  // namespace
