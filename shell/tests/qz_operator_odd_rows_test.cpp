// The operators window over rows another program wrote: an operator
// without a code, two operators with one code.

#include <gtest/gtest.h>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_data.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "shell/qz_operator.h"
#include "shell/qz_operator_dlg.h"
#include "shell/tests/operator_edit.h"
#include "ui/qz_list_commands.h"

namespace operator_odd_rows_test {

using platform::db::Database;

class OperatorOddRows : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = home.mkdir("Ravonel数据/甲");
    {
      CQzApp maker;
      Database file;
      ASSERT_TRUE(CreateDaoDatabase(&file, folder + "/2006.lvd"));
      maker.CreateTables(&file);
      maker.InsertDefaultRows(&file, 2006);
    }
    ASSERT_TRUE(app.m_env.Open(folder + "/2006", "101", false, "lvd"));
    ASSERT_TRUE(app.m_env.LoadRights());
    ASSERT_TRUE(app.m_logTask.BeginWork(""));
    db = app.m_env.GetDatabase();
  }
  void TearDown() override { app.m_logTask.EndWork(""); }
  int Count(const std::string& sql) { return DaoQueryInt(db, sql); }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  CQzApp app;
  ScopedQzApp appScope{&app};
  Database* db = nullptr;
};

// Another program left an operator (and a right) without a code; the list
// shows him first, without a code. Two of his rows: one empty, one blank.
TEST_F(OperatorOddRows, AnOperatorWithoutCodeIsDeletedAndGivenACode) {
  for (const char* code : {"Null", "'   '"}) {
    SCOPED_TRACE(code);
    db->execute(std::string("Delete From OPR Where OPNO Is Null Or OPNO='' Or OPNO='103'"));
    db->execute(std::string("Insert Into OPR(OPNO,NA,PSD) Values(") + code + ",'无号',Null)");
    db->execute(std::string("Insert Into PWR(OPNO,PWR) Values(") + code + ",'0201')");
    CQzOperatorDlg dlg(db);
    dlg.show();
    CQzOperatorList* list = dlg.m_pOperators;
    ASSERT_EQ(list->GetItemText(0, 0), "");
    ASSERT_EQ(list->GetItemText(0, 1), "无号");

    // Given a code, he keeps his right under it.
    int runs = 0;
    list->m_fnRunEdit = qzshell_test::TypeOnce("103", std::nullopt, &runs);
    list->ClearSelection();
    list->SetItemSelected(0, true);
    messages.shown.clear();
    list->OnCommand(qz_list_cmd::kModify);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='103' And NA='无号'"), 1);
    EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='103' And PWR='0201'"), 1);

    // Put back without a code, he is deleted with his right.
    db->execute(std::string("Update OPR Set OPNO=") + code + " Where OPNO='103'");
    db->execute(std::string("Update PWR Set OPNO=") + code + " Where OPNO='103'");
    list->Reload();
    list->ClearSelection();
    list->SetItemSelected(0, true);
    list->OnCommand(qz_list_cmd::kDelete);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO Is Null Or OPNO=''"), 0);
    EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO Is Null Or OPNO=''"), 0);
    EXPECT_EQ(list->GetItemCount(), 2);
  }
}

// Another program gave a second operator the code 102 of the first
// (×××), who holds a right under it. Changing or deleting the second leaves
// the first as he was.
TEST_F(OperatorOddRows, AnOperatorSharingHisCodeIsChangedOrDeletedAlone) {
  auto fixture = [&] {
    db->execute("Delete From OPR Where NA In ('李四','李五') Or OPNO='104'");
    db->execute("Delete From PWR");
    db->execute("Insert Into OPR(OPNO,NA,PSD) Values('102','李四',Null)");
    db->execute("Insert Into PWR(OPNO,PWR) Values('102','0201')");
  };
  auto firstKept = [&] {
    EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='102' And NA='×××'"), 1);
    EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='102' And PWR='0201'"), 1);
  };
  const struct {
    const char* code;  // typed for 李四
    const char* name;
    const char* stored;  // 李四's row afterwards
  } changes[] = {
      {"102", "李五", "OPNO='102' And NA='李五'"},
      {"104", "李四", "OPNO='104' And NA='李四'"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.stored);
    fixture();
    CQzOperatorDlg dlg(db);
    dlg.show();
    CQzOperatorList* list = dlg.m_pOperators;
    ASSERT_EQ(list->GetItemCount(), 3);
    ASSERT_EQ(list->GetItemText(2, 1), "李四");
    int runs = 0;
    list->m_fnRunEdit = qzshell_test::TypeOnce(c.code, c.name, &runs);
    list->ClearSelection();
    list->SetItemSelected(2, true);
    messages.shown.clear();
    list->OnCommand(qz_list_cmd::kModify);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count(std::string("Select Count(*) From OPR Where ") + c.stored), 1);
    firstKept();
  }
  // The recoded one took a copy of the code's rights.
  EXPECT_EQ(Count("Select Count(*) From PWR Where OPNO='104' And PWR='0201'"), 1);

  fixture();
  CQzOperatorDlg dlg(db);
  dlg.show();
  CQzOperatorList* list = dlg.m_pOperators;
  list->ClearSelection();
  list->SetItemSelected(2, true);
  list->OnCommand(qz_list_cmd::kDelete);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Count("Select Count(*) From OPR Where NA='李四'"), 0);
  firstKept();
  EXPECT_EQ(list->GetItemCount(), 2);
}

// Another program gave a second operator (李四) the code 102 of the logged-in
// operator ×××: changing ×××'s password leaves 李四's as it was.
TEST_F(OperatorOddRows, APasswordChangeReachesOnlyTheOperatorLoggedIn) {
  db->execute("Insert Into OPR(OPNO,NA,PSD) Values('102','李四'," +
              SqlQuote(QzMakeStoredPassword("li4")) + ")");
  const std::string path = db->name();
  app.m_env.Close();
  ASSERT_TRUE(app.m_env.Open(path, "102", false, "lvd"));
  ASSERT_EQ(app.m_env.GetOperatorName(), "×××");
  db = app.m_env.GetDatabase();
  CQzPasswordDlg dlg(db, "102");
  dlg.show();
  dlg.OnOK();  // the old (empty) password
  dlg.SetDlgItemText(CQzPasswordDlg::IDC_PASSWORD, "abc");
  dlg.SetDlgItemText(CQzPasswordDlg::IDC_CONFIRM, "abc");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  auto stored = [&](const std::string& name) {
    return DaoQueryString(db,
                          "Select RTrim(PSD) From OPR Where OPNO='102' And NA=" + SqlQuote(name));
  };
  EXPECT_TRUE(QzComparePassword("abc", stored("×××")));
  EXPECT_TRUE(QzComparePassword("li4", stored("李四")));
  EXPECT_EQ(app.m_env.GetOperatorPassword(), stored("×××"));
}

// Another program keeps names longer than 8 bytes (its name column is
// wider). Saving such an operator without touching his name keeps the name
// whole, whether the code changes or not.
TEST_F(OperatorOddRows, ALongNameNotTouchedIsKeptWhole) {
  const std::string longName = "张三丰李四王";  // 12 bytes
  const struct {
    const char* code;     // typed
    const char* written;  // his row afterwards
  } cases[] = {{"102", "OPNO='102'"}, {"105", "OPNO='105'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    db->execute("Drop Table OPR");
    db->execute("Create Table OPR(OPNO Char(3),NA Char(20),PSD Char(98))");
    db->execute("Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')");
    db->execute("Insert Into OPR(OPNO,NA,PSD) Values('102'," + SqlQuote(longName) + ",'')");
    CQzOperatorDlg dlg(db);
    dlg.show();
    CQzOperatorList* list = dlg.m_pOperators;
    ASSERT_EQ(list->GetItemText(1, 1), longName);
    int runs = 0;
    list->m_fnRunEdit = qzshell_test::TypeOnce(c.code, std::nullopt, &runs);
    list->ClearSelection();
    list->SetItemSelected(1, true);
    messages.shown.clear();
    list->OnCommand(qz_list_cmd::kModify);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count(std::string("Select Count(*) From OPR Where ") + c.written +
                    " And NA=" + SqlQuote(longName)),
              1);
    EXPECT_EQ(Count("Select Count(*) From OPR"), 2);
  }
}

}  // namespace operator_odd_rows_test
