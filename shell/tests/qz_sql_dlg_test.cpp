// SQL maintenance, dialog 795, opened by its command from the running
// program's main window.

#include "shell/qz_sql_dlg.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QInputMethodEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>

#include "foundation/dao_query.h"
#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"
#include "platform/text/gbk.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/test_scope.h"
#include "ui/qz_edit.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

class SqlDialog : public ::testing::Test {
 protected:
  void TearDown() override { CQzSqlDlg::s_chooseFile = nullptr; }
  std::string Unit() { return DaoQueryString(program.app.m_env.GetDatabase(), "Select Max(NA) From SYSTAB"); }
  // Runs a statement through the dialog's execute button.
  void Run(CQzSqlDlg* dlg, const std::string& sql) {
    program.messages.shown.clear();
    dlg->SetSql(sql);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  }
  RunningProgram program;
};

TEST_F(SqlDialog, CommitsOnYesRollsBackOnNoAndRefusesWhatIsOutOfReach) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string before = Unit();
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("SQL语言数据维护"));
    // No: rolled back.
    program.messages.queueAnswer(platform::MsgAnswer::No);
    Run(dlg, "Update SYSTAB Set NA='甲单位'");
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    EXPECT_EQ(Unit(), before);
    // Yes: committed.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set NA='乙单位'");
    EXPECT_EQ(Unit(), "乙单位");
    dlg->grab().save("/tmp/qz_sql_dlg.png");
    // A syntax error shows the database's message; nothing changes.
    Run(dlg, "Updat SYSTAB Set NA='丙'");
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_NE(program.messages.shown[0].text.find("syntax"), std::string::npos) << program.messages.shown[0].text;
    EXPECT_EQ(program.app.m_env.GetDatabase()->transactionDepth(), 0);
    // Two statements, other files, settings and transactions are refused.
    for (const char* bad : {"Update SYSTAB Set NA='丁'; Update SYSTAB Set NA='戊'",
                            "ATTACH DATABASE '/tmp/qz_sql_attach.db' AS x", "PRAGMA writable_schema=1",
                            "VACUUM INTO '/tmp/qz_sql_vacuum.db'", "COMMIT",
                            "Select load_extension('/tmp/x.so')"}) {
      Run(dlg, bad);
      ASSERT_EQ(program.messages.shown.size(), 1u) << bad;
      EXPECT_NE(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？") << bad;
      EXPECT_EQ(program.app.m_env.GetDatabase()->transactionDepth(), 0) << bad;
    }
    EXPECT_EQ(Unit(), "乙单位");
    // The system operator may change the rights.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update PWR Set PWR='0001' Where OPNO='101'");
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
}

TEST_F(SqlDialog, ACommitThatFailsIsRolledBackAndSaysWhy) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::db::Database* db = program.app.m_env.GetDatabase();
  // A constraint checked only at the commit makes the commit fail.
  db->execute("Create Table QzTestParent(id Integer Primary Key)");
  db->execute(
      "Create Table QzTestChild(pid Integer References QzTestParent(id) Deferrable Initially "
      "Deferred)");
  db->execute("PRAGMA foreign_keys=ON");
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Insert Into QzTestChild Values(5)");
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    EXPECT_NE(program.messages.shown[1].text.find("FOREIGN KEY"), std::string::npos)
        << program.messages.shown[1].text;
    EXPECT_EQ(db->transactionDepth(), 0);
    // The next change is committed for real.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set NA='乙单位'");
    EXPECT_EQ(db->transactionDepth(), 0);
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Unit(), "乙单位");
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From QzTestChild"), 0);
}

namespace sql_dlg_test {

// Presses the cancel button of the program's progress window, as the user
// does, once the window shows; counts the presses.
void CancelProgressWhenShown(int* presses, int tries = 1500, testsupport::TestScope scope = {}) {
  QTimer::singleShot(20, [presses, tries, scope] {
    if (!scope.Current()) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(top);
      if (!progress || !progress->isVisible()) continue;
      if (auto* cancel = progress->findChild<QPushButton*>()) {
        ++*presses;
        QTest::mouseClick(cancel, Qt::LeftButton);
        return;
      }
    }
    if (tries > 0) CancelProgressWhenShown(presses, tries - 1, scope);
  });
}

}  // namespace sql_dlg_test

// A statement that runs long (here a recursive query counting to thirty
// million) can be stopped from the progress window shown while it runs: it
// is rolled back, the user is told it was cancelled, and the dialog works
// on as before.
TEST_F(SqlDialog, ALongStatementIsStoppedFromTheProgressWindow) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::QtProgressSink progressWindow;
  platform::ScopedProgressSink scopedProgress(&progressWindow);
  platform::db::Database* db = program.app.m_env.GetDatabase();
  const std::string before = Unit();
  bool shown = false;
  int presses = 0;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    sql_dlg_test::CancelProgressWhenShown(&presses);
    Run(dlg,
        "Update SYSTAB Set NA=(With Recursive c(x) As (Select 1 Union All Select x+1 From c "
        "Where x<30000000) Select '丁'||Count(*) From c)");
    EXPECT_EQ(presses, 1);
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "操作已被用户取消。");
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(Unit(), before);
    EXPECT_EQ(progressWindow.dialog(), nullptr);
    // The next statement runs and is committed.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set NA='乙单位'");
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    EXPECT_EQ(progressWindow.dialog(), nullptr);
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Unit(), "乙单位");
  EXPECT_EQ(db->transactionDepth(), 0);
}

// Another copy of the program holds the year file in the middle of its own
// write: a statement run meanwhile waits for it, then fails as busy with the
// program's words, leaves nothing behind, and runs once the file is free.
TEST_F(SqlDialog, AStatementOnAFileAnotherCopyHoldsSaysItIsBusy) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::db::Database* db = program.app.m_env.GetDatabase();
  // The usual wait is counted instead of slept.
  int waits = 0;
  testsupport::CountBusyWaits(db->handle(), &waits);
  const std::string before = Unit();
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    testsupport::HeldFile other;
    ASSERT_TRUE(other.Hold(program.YearPath(2006)));
    for (const char* sql : {"Update SYSTAB Set NA='乙单位'", "Select Count(*) From SYSTAB"}) {
      waits = 0;
      program.messages.queueAnswer(platform::MsgAnswer::Yes);
      Run(dlg, sql);
      ASSERT_EQ(program.messages.shown.size(), 1u) << sql;
      EXPECT_EQ(program.messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
          << program.messages.shown[0].text;
      EXPECT_GT(waits, 0) << sql;
      EXPECT_EQ(db->transactionDepth(), 0) << sql;
      program.messages.answers.clear();
    }
    other.Release();
    // The other copy begins to read while the question is up: the commit
    // cannot take the file, the change is rolled back and that is said.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(program.YearPath(2006).c_str(), &reader), SQLITE_OK);
    program.messages.onShow = [&](const platform::MessageRequest& m) {
      if (m.text != "SQL语句处理完毕！提交吗？") return;
      sqlite3_exec(reader, "BEGIN; SELECT Count(*) FROM SYSTAB", nullptr, nullptr, nullptr);
    };
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set NA='丙单位'");
    program.messages.onShow = nullptr;
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    EXPECT_EQ(program.messages.shown[1].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
        << program.messages.shown[1].text;
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(Unit(), before);
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    // With the file free the statement runs and is committed.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set NA='乙单位'");
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  EXPECT_NE(before, "乙单位");
  EXPECT_EQ(Unit(), "乙单位");
}

TEST_F(SqlDialog, AnOperatorWithTheRightCannotChangeOperatorsOrRights) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006, "102"));
  ASSERT_TRUE(program.app.HasPower("0007"));
  platform::db::Database* db = program.app.m_env.GetDatabase();
  const int rights = DaoQueryInt(db, "Select Count(*) From PWR");
  const std::string password = DaoQueryString(db, "Select Max(PSD) From OPR Where OPNO='101'");
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    auto refused = [&](const char* bad) {
      program.messages.queueAnswer(platform::MsgAnswer::Yes);
      Run(dlg, bad);
      ASSERT_EQ(program.messages.shown.size(), 1u) << bad;
      EXPECT_NE(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？") << bad;
      program.messages.answers.clear();
    };
    for (const char* bad : {"Update PWR Set PWR='0007' Where OPNO='101'", "Delete From pwr",
                            "Insert Into OPR(OPNO,NA) Values('999','x')", "Drop Table OPR",
                            // A trigger would change them later, outside the guard.
                            "Create Trigger t1 After Update On SYSTAB Begin "
                            "Update OPR Set PSD='' Where OPNO='101'; End",
                            "Create Temp Trigger t2 After Update On SYSTAB Begin "
                            "Insert Into PWR(OPNO,PWR) Values('102','0001'); End",
                            // A temporary table or view of their name would stand in for them.
                            "Create Temp Table PWR (OPNO Char(3), PWR Char(4))",
                            "Create Temp View opr As Select '101' As OPNO, '' As PSD"}) {
      refused(bad);
    }
    // A temporary table of another name may be made, but not renamed to theirs.
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Create Temp Table TMPRIGHTS (OPNO Char(3), PWR Char(4))");
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    refused("Alter Table temp.TMPRIGHTS Rename To PWR");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    Run(dlg, "Update SYSTAB Set KJ='主管'");
    EXPECT_EQ(program.messages.shown[0].text, "SQL语句处理完毕！提交吗？");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From PWR"), rights);
  EXPECT_EQ(DaoQueryString(db, "Select Max(PSD) From OPR Where OPNO='101'"), password);
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From sqlite_temp_master Where type='trigger'"), 0);
  EXPECT_EQ(DaoQueryString(db, "Select Max(KJ) From SYSTAB"), "主管");
}

TEST_F(SqlDialog, FilesAreGbkAndAnEmptyTextSavesNothing) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string file = program.home.home() + "/修复.sql";
  std::vector<std::string> proposed;
  CQzSqlDlg::s_chooseFile = [&](bool, std::string& path) {
    proposed.push_back(path);
    path = file;
    return true;
  };
  bool shown = false;
  std::string bytesWritten;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_WRITE), Qt::LeftButton);
    EXPECT_TRUE(proposed.empty());
    dlg->SetSql("Update SYSTAB Set NA='中文€'");
    QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_WRITE), Qt::LeftButton);
    ASSERT_EQ(proposed.size(), 1u);
    {
      std::ifstream in(file, std::ios::binary);
      bytesWritten.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    dlg->SetSql("");
    QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_READ), Qt::LeftButton);
    EXPECT_EQ(dlg->GetSql(), "Update SYSTAB Set NA='中文€'");
    // A script with a character outside GBK is not read in; its line is named.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "Select 1\nUpdate SYSTAB Set NA='😀'\n";
    program.messages.shown.clear();
    QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_READ), Qt::LeftButton);
    EXPECT_EQ(dlg->GetSql(), "Update SYSTAB Set NA='中文€'");
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text.rfind("第2行：字符“😀”", 0), 0u) << program.messages.shown[0].text;
    // Nor is it typed.
    auto* edit = dlg->Item<CQzMultiEdit>(CQzSqlDlg::IDC_SQL);
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("😀"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(dlg->GetSql(), "Update SYSTAB Set NA='中文€'");
    EXPECT_EQ(program.messages.shown.size(), 2u);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  // The file as written first, in GBK: the euro sign is the byte 0x80.
  EXPECT_EQ(bytesWritten, platform::text::toGbk("Update SYSTAB Set NA='中文") + "\x80'");
}

// A script saved and read again is the statement that was saved, also when
// its GBK bytes happen to form UTF-8 of two-byte characters (小写 would read
// as Сд); a script in UTF-8, with or without a byte order mark, is read as
// UTF-8.
TEST_F(SqlDialog, AScriptReadsBackAsItWasSaved) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string file = program.home.home() + "/单位名.sql";
  CQzSqlDlg::s_chooseFile = [&](bool, std::string& path) {
    path = file;
    return true;
  };
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    // Saved by the dialog, read back and run.
    for (const char* statement : {"Update SYSTAB Set NA='小写'", "Update SYSTAB Set NA='位'",
                                  "Update SYSTAB Set NA='些路'", "Update SYSTAB Set NA='单位'"}) {
      dlg->SetSql(statement);
      QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_WRITE), Qt::LeftButton);
      dlg->SetSql("");
      QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_READ), Qt::LeftButton);
      EXPECT_EQ(dlg->GetSql(), statement);
    }
    // The script read in is what runs.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << platform::text::toGbk("Update SYSTAB Set NA='小写'");
    dlg->SetSql("");
    QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_READ), Qt::LeftButton);
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(Unit(), "小写");
    // Files of another editor in UTF-8.
    const struct {
      const char* bytes;
      const char* text;
    } utf8Files[] = {
        {"Update SYSTAB Set NA='中文'", "Update SYSTAB Set NA='中文'"},
        {"\xEF\xBB\xBFUpdate SYSTAB Set NA='中文'\r\n", "Update SYSTAB Set NA='中文'\n"},
        {"\xEF\xBB\xBFSelect 1", "Select 1"},
        {"Select 1", "Select 1"},
    };
    for (const auto& c : utf8Files) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
      dlg->SetSql("");
      program.messages.shown.clear();
      QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_READ), Qt::LeftButton);
      EXPECT_EQ(dlg->GetSql(), c.text) << c.bytes;
      EXPECT_TRUE(program.messages.shown.empty()) << c.bytes;
    }
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
}

// The save box lets any name be typed: a script saved under the name of a
// file the program works in is refused with a message, and that file is
// left as it was.
TEST_F(SqlDialog, AScriptIsNotSavedOverAFileTheProgramWorksIn) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::vector<std::string> files = {program.YearPath(2006), program.folder + "/2006_lvd.qzg",
                                          program.app.GetParamDatabase()->name(),
                                          program.folder + "/./2006.lvd"};
  std::string chosen;
  CQzSqlDlg::s_chooseFile = [&](bool, std::string& path) {
    path = chosen;
    return true;
  };
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    dlg->SetSql("Update SYSTAB Set NA='x'");
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      chosen = file;
      const std::string before = bytes(file);
      program.messages.shown.clear();
      QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_WRITE), Qt::LeftButton);
      ASSERT_EQ(program.messages.shown.size(), 1u);
      EXPECT_EQ(program.messages.shown[0].text,
                "“" + file + "”是正在使用的数据文件，不能保存SQL语句！");
      EXPECT_TRUE(bytes(file) == before);
      EXPECT_TRUE(dlg->isVisible());
    }
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  // The year file still reads as one.
  EXPECT_EQ(DaoQueryInt(program.app.m_env.GetDatabase(), "Select Count(*) From OPR"), 2);
}

// A save that fails half-way (the file size limit stands in for a full
// disk) says so and leaves the script saved earlier under that name whole.
TEST_F(SqlDialog, ASaveThatFailsKeepsTheEarlierScriptAndSaysWhy) {
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string file = program.home.home() + "/修复.sql";
  std::ofstream(file, std::ios::binary) << "Select 1";
  CQzSqlDlg::s_chooseFile = [&](bool, std::string& path) {
    path = file;
    return true;
  };
  bool shown = false;
  WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
    shown = true;
    dlg->SetSql("Update SYSTAB Set NA='" + std::string(4000, 'x') + "'");
    program.messages.shown.clear();
    {
      testsupport::FileSizeLimit full(1000);
      QTest::mouseClick(dlg->Item<QPushButton>(CQzSqlDlg::IDC_WRITE), Qt::LeftButton);
    }
    EXPECT_EQ(program.messages.shown.size(), 1u);
    if (!program.messages.shown.empty()) {
      EXPECT_EQ(program.messages.shown[0].icon, platform::MsgIcon::Error);
      EXPECT_NE(program.messages.shown[0].text.find(file), std::string::npos)
          << program.messages.shown[0].text;
    }
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kSqlMaintenance));
  EXPECT_TRUE(shown);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Select 1");
}

TEST(SqlDialogRules, ProposedFileNameAndGuard) {
  EXPECT_EQ(CQzSqlDlg::ProposedFileName("某/单位\x01"), "某单位");
  EXPECT_EQ(CQzSqlDlg::ProposedFileName(".."), "sql");
  EXPECT_FALSE(CQzSqlDlg::IsAllowed(SQLITE_UPDATE, "pwr", "PWR", false));
  EXPECT_TRUE(CQzSqlDlg::IsAllowed(SQLITE_UPDATE, "pwr", "PWR", true));
  EXPECT_TRUE(CQzSqlDlg::IsAllowed(SQLITE_READ, "OPR", "NA", false));
  EXPECT_FALSE(CQzSqlDlg::IsAllowed(SQLITE_ALTER_TABLE, "main", "Opr", false));
  EXPECT_FALSE(CQzSqlDlg::IsAllowed(SQLITE_PRAGMA, "table_info", nullptr, true));
  // Each code with the argument that names the table (sqlite3.h): refused
  // to others for OPR and PWR, the system operator's. Triggers are his alone.
  struct Case {
    int action;
    const char* arg1;
    const char* arg2;
    bool othersMay;
  };
  for (const Case& c : std::vector<Case>{{SQLITE_CREATE_TEMP_TABLE, "Pwr", nullptr, false},
                                         {SQLITE_CREATE_TEMP_TABLE, "TMP", nullptr, true},
                                         {SQLITE_DROP_TEMP_TABLE, "OPR", nullptr, false},
                                         {SQLITE_CREATE_VIEW, "opr", nullptr, false},
                                         {SQLITE_CREATE_TEMP_VIEW, "PWR", nullptr, false},
                                         {SQLITE_CREATE_TEMP_VIEW, "V1", nullptr, true},
                                         {SQLITE_DROP_VIEW, "OPR", nullptr, false},
                                         {SQLITE_DROP_TEMP_VIEW, "OPR", nullptr, false},
                                         {SQLITE_CREATE_VTABLE, "OPR", "fts5", false},
                                         {SQLITE_CREATE_TEMP_INDEX, "i1", "PWR", false},
                                         {SQLITE_DROP_TEMP_INDEX, "i1", "OPR", false},
                                         {SQLITE_DROP_TEMP_TRIGGER, "t", "PWR", false},
                                         {SQLITE_DROP_TEMP_TRIGGER, "t", "PX", true},
                                         {SQLITE_CREATE_TRIGGER, "t", "PX", false},
                                         {SQLITE_CREATE_TEMP_TRIGGER, "t", "PX", false},
                                         {SQLITE_ALTER_TABLE, "temp", "TMP", false},
                                         {SQLITE_ALTER_TABLE, "main", "PX", true}}) {
    EXPECT_EQ(CQzSqlDlg::IsAllowed(c.action, c.arg1, c.arg2, false), c.othersMay) << c.action << " " << c.arg1;
    EXPECT_TRUE(CQzSqlDlg::IsAllowed(c.action, c.arg1, c.arg2, true)) << c.action << " " << c.arg1;
  }
}

}  // namespace
