#include "shell/qz_operator_dlg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include "forms/qz_data_type.h"
#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_dbset.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "shell/tests/operator_edit.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "testsupport/busy_file.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_list_find_dlg.h"

namespace {

using platform::db::Database;
using qzshell_test::TypeOnce;

// The ledger module as the rights grid sees it: items 01 and 05 of module
// 2, and a table that refers to operator codes.
class LedgerRights : public CQzDataType {
 public:
  LedgerRights() {
    m_nSoft = 2;
    m_strLabel = "单式账";
  }
  void GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) override {
    *items = {"01", "05"};
    *names = {"账户设置", "数据录入"};
  }
  void GetReferences(const std::string& kind, std::vector<std::string>* tables,
                     std::vector<std::string>* fields, std::vector<std::string>* conditions) override {
    if (kind != "OPR") return;
    tables->push_back(table);
    fields->push_back("OPNO");
    conditions->push_back("");
  }
  std::string table = "PX";
};

class OperatorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = home.mkdir("Ravonel数据/甲");
    path = folder + "/2006.lvd";
    {
      CQzApp maker;
      maker.m_arDataType = {&ledger};
      Database db;
      ASSERT_TRUE(CreateDaoDatabase(&db, path));
      maker.CreateTables(&db);
      maker.InsertDefaultRows(&db, 2006);
      db.execute("Create Table PX(OPNO Char(3),KNO Char(20))");
    }
    app.m_arDataType = {&ledger};
    ASSERT_TRUE(app.m_env.Open(folder + "/2006", "101", false, "lvd"));
    ASSERT_TRUE(app.m_env.LoadRights());
    ASSERT_TRUE(app.m_logTask.BeginWork(""));
    db = app.m_env.GetDatabase();
  }
  void TearDown() override { app.m_logTask.EndWork(""); }
  int Count(const std::string& sql) { return DaoQueryInt(db, sql); }
  // The notes of the log entries of an operation, in order of writing.
  std::string LogNotes(int operation) {
    std::string out;
    QZ_Dbset rs(0, 0, 1, &app.m_logDb);
    rs.m_strTextName = {"sNote"};
    rs.Open("Select sNote From QzLog Where nTaskID=" + std::to_string(operation) + " Order By rowid");
    for (; !rs.IsEOF(); rs.MoveNext()) out += rs.m_strValue[0] + ";";
    return out;
  }
  // A dialog-811 runner that types the texts and presses OK once, then
  // cancels.
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  LedgerRights ledger;
  CQzApp app;
  ScopedQzApp appScope{&app};
  std::string path;
  Database* db = nullptr;
};

using BusyLog = testsupport::BusyFile;

std::vector<std::string> Rows(CQzListCtrl* list) {
  std::vector<std::string> out;
  for (int r = 0; r < list->GetItemCount(); ++r)
    out.push_back((list->IsItemChecked(r) ? "[x]" : "[ ]") + list->GetItemText(r, 0));
  return out;
}

// A module label holding "&" names its rights tab as written, not as the
// mark of a shortcut key.
TEST_F(OperatorDialogs, AModuleLabelWithAnAmpersandNamesItsTabAsWritten) {
  ledger.SetLabel("收&支");
  CQzOperatorDlg dlg(db);
  dlg.show();
  ASSERT_EQ(dlg.m_pTabs->count(), 2);
  EXPECT_TRUE(QKeySequence::mnemonic(dlg.m_pTabs->tabText(1)).isEmpty());
  EXPECT_EQ(dlg.m_pTabs->tabText(1).toStdString(), "收&&支");
}

TEST_F(OperatorDialogs, RightsGridShowsAndVetoesChanges) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  ASSERT_EQ(dlg.m_pTabs->count(), 2);
  EXPECT_EQ(dlg.m_pTabs->tabText(0).toStdString(), "共享权限");
  EXPECT_EQ(dlg.m_pTabs->tabText(1).toStdString(), "单式账");
  EXPECT_EQ(dlg.GetDlgItemText(CQzOperatorDlg::IDC_POWER_LABEL), "101 管理员的操作权限：");
  ASSERT_EQ(dlg.m_pOperators->GetItemCount(), 2);
  // The system operator: one ticked row on every tab, and it cannot change.
  EXPECT_EQ(Rows(dlg.m_pPowers), std::vector<std::string>{"[x]系统管理"});
  EXPECT_FALSE(dlg.m_pPowers->SetItemImageState(0, 0));
  EXPECT_TRUE(dlg.m_pPowers->IsItemChecked(0));
  dlg.m_pTabs->setCurrentIndex(1);
  EXPECT_EQ(Rows(dlg.m_pPowers), std::vector<std::string>{"[x]系统管理"});
  dlg.m_pTabs->setCurrentIndex(0);

  // Operator 102: the shared tab without "系统管理", the module tab its own.
  dlg.m_pOperators->ClearSelection();
  dlg.m_pOperators->SetItemSelected(1, true);
  EXPECT_EQ(dlg.GetDlgItemText(CQzOperatorDlg::IDC_POWER_LABEL), "“102×××”的操作权限：");
  EXPECT_EQ(Rows(dlg.m_pPowers),
            (std::vector<std::string>{"[x]数据备份", "[x]数据关系检测", "[x]数据关系主题操纵",
                                      "[x]特殊打印设置", "[x]SQL语言数据维护", "[x]导出文档"}));
  dlg.m_pTabs->setCurrentIndex(1);
  EXPECT_EQ(Rows(dlg.m_pPowers), (std::vector<std::string>{"[x]账户设置", "[x]数据录入"}));

  // Clearing and ticking write PWR and the log at once.
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 0));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0205'"), 0);
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 1));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0205'"), 1);
  EXPECT_EQ(LogNotes(10), "取消操作员(102)的操作权：数据录入;为操作员(102)授权：数据录入;");

  // The toggle command reverses every selected row; its menu replaces the
  // editing commands.
  std::unique_ptr<QMenu> menu(dlg.m_pPowers->BuildContextMenu());
  EXPECT_NE(QzMenuFindCommand(menu.get(), CQzPowerList::kToggleCommand), nullptr);
  EXPECT_EQ(QzMenuFindCommand(menu.get(), qz_list_cmd::kNew), nullptr);
  EXPECT_EQ(QzMenuFindCommand(menu.get(), qz_list_cmd::kCut), nullptr);
  dlg.m_pPowers->ClearSelection();
  EXPECT_FALSE(dlg.m_pPowers->OnCommand(CQzPowerList::kToggleCommand));
  dlg.m_pPowers->SetItemSelected(0, true);
  dlg.m_pPowers->SetItemSelected(1, true);
  EXPECT_TRUE(dlg.m_pPowers->OnCommand(CQzPowerList::kToggleCommand));
  EXPECT_EQ(Rows(dlg.m_pPowers), (std::vector<std::string>{"[ ]账户设置", "[ ]数据录入"}));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR Like '02%'"), 0);

  dlg.grab().save("/tmp/i29_dlg810.png");

  // Another logged-in operator changes nothing, whatever the menus say.
  app.m_env.SetPathAndOperator(app.m_env.GetPath(), "102");
  EXPECT_FALSE(dlg.m_pPowers->SetItemImageState(0, 1));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR Like '02%'"), 0);
}

// The rights list has one column: Ctrl+F and typed pinyin initials search
// the rights shown in it.
TEST_F(OperatorDialogs, TheRightsListIsSearchedInItsOneColumn) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  dlg.m_pOperators->ClearSelection();
  dlg.m_pOperators->SetItemSelected(1, true);
  ASSERT_EQ(dlg.m_pPowers->GetItemCount(), 6);
  QTreeView* view = dlg.m_pPowers->reportView();
  std::string note;
  qzprog::WhenShownClosing<CQzListFindDlg>([&](CQzListFindDlg* find) {
    note = find->GetDlgItemText(CQzListFindDlg::kNote);
    find->combo()->setEditText(QStringLiteral("打印"));
    find->accept();
  });
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(note, "注：在第 1 栏中查找");
  EXPECT_EQ(dlg.m_pPowers->GetSelectedRows(), std::vector<int>{3});  // 特殊打印设置
  QTest::keyClicks(view, "sjgx");
  EXPECT_EQ(dlg.m_pPowers->GetSelectedRows(), std::vector<int>{1});  // 数据关系检测
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

// A right ticked here that another program granted meanwhile is stored once.
TEST_F(OperatorDialogs, ARightGrantedMeanwhileIsStoredOnce) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  dlg.m_pOperators->ClearSelection();
  dlg.m_pOperators->SetItemSelected(1, true);
  dlg.m_pTabs->setCurrentIndex(1);
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 0));
  ASSERT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0205'"), 0);
  qzshell_test::Execute(path, {"Insert Into PWR(OPNO,PWR) Values('102','0205')"});
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 1));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0205'"), 1);
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 0));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0205'"), 0);
}

TEST_F(OperatorDialogs, AddModifyAndDeleteOperators) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  CQzOperatorList* list = dlg.m_pOperators;
  EXPECT_EQ(list->NextCode(), "103");
  int runs = 0;
  list->m_fnRunEdit = TypeOnce("", "李四", &runs);
  list->OnCommand(qz_list_cmd::kNew);
  EXPECT_EQ(runs, 2);  // repeats until cancelled
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(list->GetFirstSelected(), 0), "103");
  QzOperatorRec rec;
  ASSERT_TRUE(rec.Read("103", db));
  EXPECT_EQ(rec.strName, "李四");
  EXPECT_TRUE(QzComparePassword("", rec.strPassword));  // the stored form of no password
  EXPECT_TRUE(QzIsCurrentPasswordForm(rec.strPassword));

  // Give 103 a right and a reference, then change its code to one holding a quote.
  db->execute("Insert Into PWR(OPNO,PWR) Values('103','0201')");
  db->execute("Insert Into PX(OPNO,KNO) Values('103','1001')");
  runs = 0;
  list->m_fnRunEdit = TypeOnce("1A'", "李四", &runs);
  list->OnCommand(qz_list_cmd::kModify);
  EXPECT_TRUE(rec.Read("1A'", db));
  EXPECT_FALSE(rec.Read("103", db));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='1A''' And PWR='0201'"), 1);
  EXPECT_EQ(Count("Select Count(*) From PX Where OPNO='1A'''"), 1);
  EXPECT_EQ(list->GetItemText(list->GetFirstSelected(), 0), "1A'");

  // An operator that other tables refer to stays.
  EXPECT_TRUE(list->IsCommandEnabled(qz_list_cmd::kDelete));
  list->OnCommand(qz_list_cmd::kDelete);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "该操作员已有操作记录，不能删除！");
  EXPECT_TRUE(rec.Read("1A'", db));
  // So does one whose references cannot be counted.
  ledger.table = "NOSUCH";
  list->OnCommand(qz_list_cmd::kDelete);
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(rec.Read("1A'", db));
  // Without references it goes, with its rights.
  ledger.table = "PX";
  db->execute("Delete From PX");
  list->OnCommand(qz_list_cmd::kDelete);
  EXPECT_FALSE(rec.Read("1A'", db));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='1A'''"), 0);
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetFirstSelected(), 1);  // the last row now

  // The system operator is never deleted; renaming him renames the
  // logged-in operator at once.
  list->ClearSelection();
  list->SetItemSelected(0, true);
  EXPECT_FALSE(list->IsCommandEnabled(qz_list_cmd::kDelete));
  list->OnDeleteItem();
  EXPECT_TRUE(rec.Read("101", db));
  runs = 0;
  list->m_fnRunEdit = TypeOnce("", "系统员", &runs);
  list->OnCommand(qz_list_cmd::kModify);
  EXPECT_EQ(app.GetOperatorName(), "系统员");
  EXPECT_TRUE(rec.Read("101", db));
  EXPECT_EQ(rec.strName, "系统员");
  // Enter in the dialog modifies the selected operator and keeps it open.
  runs = 0;
  list->m_fnRunEdit = [&](CQzOperatorEditDlg& d) {
    ++runs;
    EXPECT_FALSE(d.m_bAdd);
    EXPECT_EQ(d.m_strOldCode, "101");
    return IDCANCEL;
  };
  dlg.OnOK();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(LogNotes(10),
            "增加操作员：李四(103);修改操作员(103)为：李四(1A');删除操作员：李四(1A');"
            "修改操作员(101)为：系统员(101);");
}

TEST_F(OperatorDialogs, OperatorRemovedByAnotherProgramIsNotWrittenTo) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  dlg.m_pOperators->ClearSelection();
  dlg.m_pOperators->SetItemSelected(1, true);
  ASSERT_EQ(dlg.m_pPowers->m_strOpno, "102");
  dlg.m_pTabs->setCurrentIndex(1);
  ASSERT_TRUE(dlg.m_pPowers->SetItemImageState(1, 0));
  // While the dialog is open, another program gives 102 the code 105.
  qzshell_test::Execute(path, {"Update OPR Set OPNO='105' Where OPNO='102'",
                               "Update PWR Set OPNO='105' Where OPNO='102'"});
  messages.shown.clear();

  // No right is granted to the code no operator holds, nor said to be taken
  // from him while the operator under his new code keeps it.
  EXPECT_FALSE(dlg.m_pPowers->SetItemImageState(1, 1));
  EXPECT_FALSE(dlg.m_pPowers->IsItemChecked(1));
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102'"), 0);
  EXPECT_FALSE(dlg.m_pPowers->SetItemImageState(0, 0));
  EXPECT_TRUE(dlg.m_pPowers->IsItemChecked(0));

  // Renaming him changes nothing and says so; the dialog stays open.
  bool open = false;
  dlg.m_pOperators->m_fnRunEdit = [&](CQzOperatorEditDlg& d) {
    d.show();
    d.SetDlgItemText(CQzOperatorEditDlg::IDC_CODE, "106");
    d.SetDlgItemText(CQzOperatorEditDlg::IDC_NAME, "新名");
    d.OnOK();
    open = d.isVisible();
    return d.result() == IDOK ? IDOK : IDCANCEL;
  };
  dlg.m_pOperators->OnCommand(qz_list_cmd::kModify);
  EXPECT_TRUE(open);
  EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='106' Or NA='新名'"), 0);
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='105'"), 7);
  EXPECT_EQ(LogNotes(10), "取消操作员(102)的操作权：数据录入;");

  // Nor is a password stored for him when he is the one logged in.
  app.m_env.SetPathAndOperator(app.m_env.GetPath(), "102");
  CQzPasswordDlg pass(db, "102");
  pass.show();
  pass.OnOK();  // his old password: none
  ASSERT_EQ(pass.m_nPhase, 1);
  pass.SetDlgItemText(CQzPasswordDlg::IDC_PASSWORD, "abc");
  pass.SetDlgItemText(CQzPasswordDlg::IDC_CONFIRM, "abc");
  pass.OnOK();
  EXPECT_TRUE(pass.isVisible());
  EXPECT_NE(pass.result(), IDOK);
  EXPECT_EQ(LogNotes(3), "");
  std::vector<std::string> texts;
  for (const auto& m : messages.shown) texts.push_back(m.text);
  EXPECT_EQ(texts, std::vector<std::string>(4, "无此操作员！"));
}

TEST_F(OperatorDialogs, EditDialogRefusals) {
  struct Case {
    bool add;
    std::string oldCode, code, name, message;
    int focus;
  };
  const Case cases[] = {
      {true, "103", "100", "甲", "代码应不小于101，请重输！", CQzOperatorEditDlg::IDC_CODE},
      {true, "103", "0AB", "甲", "代码应不小于101，请重输！", CQzOperatorEditDlg::IDC_CODE},
      {true, "103", "", "甲", "代码应不小于101，请重输！", CQzOperatorEditDlg::IDC_CODE},
      {true, "103", "103", "", "姓名不能为空，请重输！", CQzOperatorEditDlg::IDC_NAME},
      {true, "103", "103", "  ", "姓名不能为空，请重输！", CQzOperatorEditDlg::IDC_NAME},
      {true, "102", "102", "甲", "该代码已存在，请重输！", CQzOperatorEditDlg::IDC_CODE},
      {false, "102", "101", "甲", "该代码已存在，请重输！", CQzOperatorEditDlg::IDC_CODE},
      {true, "99", "99", "甲", "", 0},      // a text comparison: "99" is not below "101"
      {false, "102", "102", "×××", "", 0},  // unchanged: closes without writing
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    CQzOperatorEditDlg dlg(db, c.oldCode, c.add ? "" : "×××", c.add);
    dlg.show();
    dlg.SetDlgItemText(CQzOperatorEditDlg::IDC_CODE, c.code);
    dlg.SetDlgItemText(CQzOperatorEditDlg::IDC_NAME, c.name);
    dlg.OnOK();
    if (c.message.empty()) {
      EXPECT_TRUE(messages.shown.empty()) << c.code;
      EXPECT_EQ(dlg.result(), IDOK) << c.code;
      continue;
    }
    ASSERT_EQ(messages.shown.size(), 1u) << c.code;
    EXPECT_EQ(messages.shown[0].text, c.message) << c.code;
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg.isVisible()) << c.code;
    EXPECT_EQ(QApplication::focusWidget() == dlg.GetDlgItem(c.focus) || !dlg.isActiveWindow(), true);
  }
  EXPECT_EQ(LogNotes(10), "增加操作员：甲(99);");

  // A code pasted over the proposed one that is too long is refused whole:
  // cut to three digits it would name another operator ("1025" as 102).
  {
    messages.shown.clear();
    CQzOperatorEditDlg dlg(db, "103", "", true);
    dlg.show();
    auto* code = static_cast<QLineEdit*>(dlg.GetDlgItem(CQzOperatorEditDlg::IDC_CODE));
    code->setFocus();
    code->selectAll();
    testsupport::PasteKeys(code, QStringLiteral("1025"));
    EXPECT_EQ(dlg.GetDlgItemText(CQzOperatorEditDlg::IDC_CODE), "103");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("文字太长，未能放入：最多3个字节", 0), 0u)
        << messages.shown[0].text;
  }

  // The system operator's code cannot be edited.
  CQzOperatorEditDlg sys(db, "101", "管理员", false);
  sys.show();
  EXPECT_FALSE(sys.GetDlgItem(CQzOperatorEditDlg::IDC_CODE)->isEnabled());
  EXPECT_EQ(sys.windowTitle().toStdString(), "修改操作员...");
  sys.grab().save("/tmp/i29_dlg811.png");

  // The proposed code rolls over past 999.
  db->execute("Insert Into OPR(OPNO,NA,PSD) Values('999','末','')");
  CQzOperatorList list;
  list.m_pDatabase = db;
  list.Reload();
  EXPECT_EQ(list.NextCode(), "000");
}

TEST_F(OperatorDialogs, PasswordDialogInTwoPhases) {
  auto run = [&](const std::string& first, const std::string& second, CQzPasswordDlg& dlg) {
    dlg.SetDlgItemText(CQzPasswordDlg::IDC_PASSWORD, first);
    dlg.SetDlgItemText(CQzPasswordDlg::IDC_CONFIRM, second);
    dlg.OnOK();
  };
  {
    CQzPasswordDlg dlg(db, "101");
    dlg.show();
    EXPECT_FALSE(dlg.GetDlgItem(CQzPasswordDlg::IDC_CONFIRM)->isVisible());
    EXPECT_EQ(dlg.GetDlgItemText(CQzPasswordDlg::IDC_PASSWORD_LABEL), "输入老口令：");
    dlg.grab().save("/tmp/i29_dlg812a.png");
    run("abc", "", dlg);  // wrong old password
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "老口令校验不能通过！");
    EXPECT_EQ(dlg.m_nPhase, 0);
    run("", "", dlg);  // the right one (none)
    EXPECT_EQ(dlg.m_nPhase, 1);
    EXPECT_TRUE(dlg.GetDlgItem(CQzPasswordDlg::IDC_CONFIRM)->isVisible());
    EXPECT_EQ(dlg.GetDlgItemText(CQzPasswordDlg::IDC_PASSWORD_LABEL), "输入口令：");
    EXPECT_EQ(dlg.GetDlgItemText(CQzPasswordDlg::IDC_PASSWORD), "");
    dlg.grab().save("/tmp/i29_dlg812b.png");
    run("abc1", "abc2", dlg);
    EXPECT_EQ(messages.shown.back().text, "两次输入不一致！请重新确认。");
    EXPECT_TRUE(dlg.isVisible());
    run("abc1", "abc1", dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(messages.shown.back().text, "您的口令设置成功，请牢记之！");
    EXPECT_EQ(messages.shown.back().caption, "Ravonel软件");
    EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Information);
  }
  QzOperatorRec rec;
  ASSERT_TRUE(rec.Read("101", db));
  EXPECT_TRUE(QzComparePassword("abc1", rec.strPassword));
  EXPECT_EQ(app.m_env.GetOperatorPassword(), rec.strPassword);
  {
    // The current password again: closes without writing or a message.
    messages.shown.clear();
    CQzPasswordDlg dlg(db, "101");
    dlg.show();
    run("abc1", "", dlg);
    run("abc1", "abc1", dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(messages.shown.empty());
    QzOperatorRec same;
    same.Read("101", db);
    EXPECT_EQ(same.strPassword, rec.strPassword);
  }
  {
    // Cleared.
    CQzPasswordDlg dlg(db, "101");
    dlg.show();
    run("abc1", "", dlg);
    run("", "", dlg);
    EXPECT_EQ(messages.shown.back().text, "您的口令已被取消!");
  }
  ASSERT_TRUE(rec.Read("101", db));
  EXPECT_TRUE(QzComparePassword("", rec.strPassword));
  EXPECT_EQ(LogNotes(3), "操作员(101)设置口令;操作员(101)取消口令;");
  {
    // Another operator's password is not changed from this login.
    CQzPasswordDlg dlg(db, "102");
    dlg.show();
    run("", "", dlg);
    EXPECT_EQ(dlg.m_nPhase, 0);
  }
}

// A change is stored before its log entry is written. When the log file
// cannot be written (busy in another program, a full disk), the change
// stands, the dialogs show it as made, and the failure is said.
TEST_F(OperatorDialogs, ALogThatCannotBeWrittenLeavesTheChangeShownAsStored) {
  CQzOperatorDlg dlg(db);
  dlg.show();
  dlg.m_pOperators->ClearSelection();
  dlg.m_pOperators->SetItemSelected(1, true);
  dlg.m_pTabs->setCurrentIndex(1);
  ASSERT_EQ(Rows(dlg.m_pPowers), (std::vector<std::string>{"[x]账户设置", "[x]数据录入"}));
  const std::string granted = "Select Count(*) From PWR Where OPNO='102' And PWR='0205'";
  {
    BusyLog busy(app.m_logDb);
    // The box follows the stored right, cleared and ticked again.
    dlg.m_pPowers->SetItemImageState(1, 0);
    EXPECT_FALSE(dlg.m_pPowers->IsItemChecked(1));
    EXPECT_EQ(Count(granted), 0);
    dlg.m_pPowers->SetItemImageState(1, 1);
    EXPECT_TRUE(dlg.m_pPowers->IsItemChecked(1));
    EXPECT_EQ(Count(granted), 1);

    // An operator added, re-coded and deleted: the list shows each as done.
    CQzOperatorList* list = dlg.m_pOperators;
    int runs = 0;
    list->m_fnRunEdit = TypeOnce("", "王五", &runs);
    EXPECT_NO_THROW(list->OnCommand(qz_list_cmd::kNew));
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='103' And NA='王五'"), 1);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(list->GetFirstSelected(), 0), "103");
    runs = 0;
    list->m_fnRunEdit = TypeOnce("104", "王五", &runs);
    EXPECT_NO_THROW(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='104'"), 1);
    EXPECT_EQ(list->GetItemText(list->GetFirstSelected(), 0), "104");
    EXPECT_EQ(dlg.m_pPowers->m_strOpno, "104");
    EXPECT_NO_THROW(list->OnCommand(qz_list_cmd::kDelete));
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='104'"), 0);
    EXPECT_EQ(list->GetItemCount(), 2);

    // A new password is the one the logged-in operator is checked against.
    CQzPasswordDlg pass(db, "101");
    pass.show();
    pass.OnOK();
    ASSERT_EQ(pass.m_nPhase, 1);
    pass.SetDlgItemText(CQzPasswordDlg::IDC_PASSWORD, "abc");
    pass.SetDlgItemText(CQzPasswordDlg::IDC_CONFIRM, "abc");
    EXPECT_NO_THROW(pass.OnOK());
    EXPECT_EQ(pass.result(), IDOK);
    QzOperatorRec rec;
    ASSERT_TRUE(rec.Read("101", db));
    EXPECT_TRUE(QzComparePassword("abc", rec.strPassword));
    EXPECT_EQ(app.m_env.GetOperatorPassword(), rec.strPassword);
    EXPECT_EQ(messages.shown.back().text, "您的口令设置成功，请牢记之！");

    int failures = 0;
    for (const auto& m : messages.shown)
      if (m.text.rfind("操作已完成，但未能写入操作日志：", 0) == 0) {
        ++failures;
        EXPECT_EQ(m.icon, platform::MsgIcon::Error);
      }
    EXPECT_EQ(failures, 6);
  }
  EXPECT_EQ(LogNotes(10), "");
  EXPECT_EQ(LogNotes(3), "");
}

// Another program adds an operator, re-codes one or writes a record under
// an operator's code while this one's change waits for the file: the change
// is checked against what it finds once it holds the file, so no code is held
// twice, no operator with records is deleted and no right is given to a code
// no one holds. The refusal is shown once the file is free again.
TEST_F(OperatorDialogs, ChangesAreCheckedAgainstWhatAnotherProgramWroteMeanwhile) {
  struct Case {
    const char* what;
    std::vector<std::string> otherWrites;
    std::function<void(CQzOperatorDlg&)> change;
    std::string message;
    std::vector<std::pair<std::string, int>> counts;  // as they must be afterwards
  };
  auto edit = [this](std::string code, int command) {
    return [this, code, command](CQzOperatorDlg& dlg) {
      int runs = 0;
      dlg.m_pOperators->m_fnRunEdit = TypeOnce(code, "王五", &runs);
      dlg.m_pOperators->OnCommand(command);
    };
  };
  const std::pair<std::string, int> kept102[] = {
      {"Select Count(*) From OPR Where OPNO='102' And NA='×××'", 1},
      {"Select Count(*) From PWR Where OPNO='102'", 7}};
  const std::pair<std::string, int> one103 = {"Select Count(*) From OPR Where OPNO='103'", 1};
  const Case cases[] = {
      {"delete",
       {"Insert Into PX(OPNO,KNO) Values('102','1001')"},
       [](CQzOperatorDlg& dlg) { dlg.m_pOperators->OnCommand(qz_list_cmd::kDelete); },
       "该操作员已有操作记录，不能删除！",
       {kept102[0], kept102[1]}},
      {"add",
       {"Insert Into OPR(OPNO,NA,PSD) Values('103','赵六','')"},
       edit("103", qz_list_cmd::kNew),
       "该代码已存在，请重输！",
       {one103, kept102[0], kept102[1]}},
      {"re-code",
       {"Insert Into OPR(OPNO,NA,PSD) Values('103','赵六','')"},
       edit("103", qz_list_cmd::kModify),
       "该代码已存在，请重输！",
       {one103, kept102[0], kept102[1]}},
      {"grant",
       {"Update OPR Set OPNO='105' Where OPNO='102'", "Update PWR Set OPNO='105' Where OPNO='102'"},
       [](CQzOperatorDlg& dlg) {
         dlg.m_pTabs->setCurrentIndex(1);
         EXPECT_FALSE(dlg.m_pPowers->SetItemImageState(0, 1));
         EXPECT_FALSE(dlg.m_pPowers->IsItemChecked(0));
       },
       "无此操作员！",
       {{"Select Count(*) From PWR Where OPNO='102'", 0},
        {"Select Count(*) From PWR Where OPNO='105'", 7}}},
  };
  for (const Case& c : cases) {
    db->execute("Delete From OPR Where OPNO In ('103','105')");
    db->execute("Delete From PX");
    db->execute("Delete From PWR Where OPNO='102' And PWR='0201'");
    CQzOperatorDlg dlg(db);
    dlg.show();
    dlg.m_pOperators->ClearSelection();
    dlg.m_pOperators->SetItemSelected(1, true);
    messages.shown.clear();
    // The other program's write holds the file until this one waits for it.
    Database other;
    ASSERT_TRUE(OpenDaoDatabase(&other, path));
    std::vector<bool> otherCouldWrite;
    messages.onShow = [&](const platform::MessageRequest&) {
      otherCouldWrite.push_back(formtest::CanWriteNow(other));
    };
    other.beginTrans();
    for (const std::string& sql : c.otherWrites) other.execute(sql);
    {
      formtest::OtherWriter writer(*db, other);
      c.change(dlg);
      EXPECT_GT(writer.waits, 0) << c.what;
    }
    messages.onShow = nullptr;
    std::vector<std::string> texts;
    for (const auto& m : messages.shown) texts.push_back(m.text);
    EXPECT_EQ(texts, std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(otherCouldWrite, std::vector<bool>{true}) << c.what;
    for (const auto& [sql, n] : c.counts) EXPECT_EQ(Count(sql), n) << c.what << ": " << sql;
  }
  EXPECT_EQ(LogNotes(10), "");
}

}  // namespace
