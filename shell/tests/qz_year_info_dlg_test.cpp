// Year-file information, dialog 816, opened by its command from the running
// program's main window.

#include "shell/qz_year_info_dlg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "shell/qz_log_item.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"
#include "testsupport/paste_keys.h"
#include "testsupport/widget_text.h"
#include "ui/qz_edit.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::TypeThroughIme;
using qzshell_test::WhenShown;

std::string LogSwitchRow(CQzApp& app) {
  return DaoQueryString(app.GetParamDatabase(), "Select Max(CsVal) From SysCsTab Where Cs=0 And CsN=0");
}

TEST(YearInfoDialog, RefusesBlankNamesStoresTheTextsAndSwitchesTheLog) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  ASSERT_EQ(program.app.m_nLogSwitch, 1);
  const int firstTask = program.app.m_logTask.nTask;
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->GetDlgItemText(CQzYearInfoDlg::IDC_YEAR), "2006");
    EXPECT_EQ(dlg->GetDlgItemText(CQzYearInfoDlg::IDC_FILE), program.app.m_env.GetPath());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_ON)->isChecked());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_AUTO)->isChecked());
    EXPECT_TRUE(dlg->GetDlgItem(CQzYearInfoDlg::IDC_BAK_TIME)->isEnabled());
    dlg->grab().save("/tmp/qz_year_info_dlg.png");
    // Blanks only: refused, in the order unit, legal representative, supervisor.
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "   ");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "主体名不能为空！");
    EXPECT_TRUE(dlg->isVisible());
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "甲公司");
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_LEGAL, "");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "法人代表名不能为空！");
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_LEGAL, "张三");
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_SUPERVISOR, "李四");
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_IDENT, "");
    // Manual backup greys the time, the folder and its button.
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_MANUAL), Qt::LeftButton);
    EXPECT_FALSE(dlg->GetDlgItem(CQzYearInfoDlg::IDC_BAK_TIME)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(CQzYearInfoDlg::IDC_BAK_PATH)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(CQzYearInfoDlg::IDC_BAK_BROWSE)->isEnabled());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_ON)->isChecked());
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF), Qt::LeftButton);
    EXPECT_FALSE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_ON)->isChecked());
    EXPECT_FALSE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_AUTO)->isChecked());
    dlg->grab().save("/tmp/qz_year_info_dlg_edited.png");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  ASSERT_TRUE(shown);
  platform::db::Database* db = program.app.m_env.GetDatabase();
  EXPECT_EQ(DaoQueryString(db, "Select Max(NA) From SYSTAB"), "甲公司");
  EXPECT_EQ(DaoQueryString(db, "Select Max(T1) From SYSTAB"), "张三");
  EXPECT_EQ(DaoQueryString(db, "Select Max(KJ) From SYSTAB"), "李四");
  EXPECT_EQ(DaoQueryString(db, "Select Max(AN) From SYSTAB"), "");
  EXPECT_EQ(program.app.GetUnitName(), "甲公司");
  EXPECT_EQ(program.app.GetSupervisorName(), "李四");
  int mode = -1, time = -1;
  std::string folder;
  program.app.m_env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 0);
  // Logging is off: the parameter row says "0" and the task has ended.
  EXPECT_EQ(program.app.m_nLogSwitch, 0);
  EXPECT_EQ(LogSwitchRow(program.app), "0");
  EXPECT_FALSE(program.app.GetLogDatabase()->isOpen());

  // Switching it on again deletes the row and begins a new task.
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF)->isChecked());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_MANUAL)->isChecked());
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_ON), Qt::LeftButton);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  EXPECT_EQ(program.app.m_nLogSwitch, 1);
  EXPECT_EQ(DaoQueryInt(program.app.GetParamDatabase(), "Select Count(*) From SysCsTab Where Cs=0 And CsN=0"), 0);
  ASSERT_TRUE(program.app.GetLogDatabase()->isOpen());

  // The change was logged before logging went off; the work then ended and
  // began again.
  // (Within the same second the work goes on under the same task number.)
  std::vector<CQzLogEntry> entries, later;
  CQzLogItem::ReadEntries(firstTask, entries, program.app.GetLogDatabase());
  if (program.app.m_logTask.nTask != firstTask) {
    CQzLogItem::ReadEntries(program.app.m_logTask.nTask, later, program.app.GetLogDatabase());
    entries.insert(entries.end(), later.begin(), later.end());
  }
  bool logged = false;
  int begins = 0, ends = 0;
  for (const CQzLogEntry& e : entries) {
    logged |= e.nTaskID == 2 && e.sNote == "修改主体及主管名为：甲公司 和 李四";
    begins += e.nTaskID == 0;
    ends += e.nTaskID == 1;
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 1);
}

// Another program changes an identity text while the dialog is open; the
// user changes another one and confirms: the other program's text stays,
// the user's is stored, and the program, its title and the log take the
// texts as stored.
TEST(YearInfoDialog, ATextChangedElsewhereIsNotSetBack) {
  struct Case {
    const char* name;
    const char* change;  // what the other program does meanwhile
    int edit;            // the text the user changes
    const char* typed;
    const char* stored;  // NA|T1|KJ|AN afterwards
    const char* logged;
  };
  const Case cases[] = {
      {"supervisor elsewhere, legal here", "Update SYSTAB Set KJ='王五'", CQzYearInfoDlg::IDC_LEGAL,
       "张三", "甲公司|张三|王五|001", "修改主体及主管名为：甲公司 和 王五"},
      {"unit elsewhere, ident here", "Update SYSTAB Set NA='丙公司'", CQzYearInfoDlg::IDC_IDENT,
       "009", "丙公司|赵六|钱七|009", "修改主体及主管名为：丙公司 和 钱七"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    program.MakeYear(2006);
    ASSERT_TRUE(program.Start(2006));
    platform::db::Database* db = program.app.m_env.GetDatabase();
    db->execute("Update SYSTAB Set NA='甲公司',T1='赵六',KJ='钱七',AN='001'");
    program.app.m_env.SetSysTabTexts("甲公司", "钱七", "赵六", "");
    program.app.m_env.SetIdentCode("001");
    platform::db::Database other;
    ASSERT_TRUE(OpenDaoDatabase(&other, program.YearPath(2006)));
    bool shown = false;
    WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
      shown = true;
      EXPECT_EQ(dlg->GetDlgItemText(CQzYearInfoDlg::IDC_UNIT), "甲公司");
      other.execute(c.change);
      TypeThroughIme(dlg, c.edit, c.typed);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_FALSE(dlg->isVisible());
      if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
    other.close();
    ASSERT_TRUE(shown);
    std::string stored;
    for (const char* column : {"NA", "T1", "KJ", "AN"})
      stored += (stored.empty() ? "" : "|") +
                DaoQueryString(db, std::string("Select Max(") + column + ") From SYSTAB");
    EXPECT_EQ(stored, c.stored);
    const std::string unit = std::string(c.stored).substr(0, std::string(c.stored).find('|'));
    EXPECT_EQ(program.app.GetUnitName(), unit);
    std::vector<CQzLogEntry> entries;
    CQzLogItem::ReadEntries(program.app.m_logTask.nTask, entries, program.app.GetLogDatabase());
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const CQzLogEntry& e) { return e.sNote == c.logged; }));
  }
}

TEST(YearInfoDialog, AFileBusyInAnotherProgramKeepsTheDialogAndItsTexts) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::db::Database* db = program.app.m_env.GetDatabase();
  const std::string before = DaoQueryString(db, "Select Max(NA) From SYSTAB");
  // Another program is in the middle of a write to the year file; this one
  // gives up waiting at once.
  sqlite3_busy_timeout(db->handle(), 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(program.YearPath(2006).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "乙公司");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.messages.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->GetDlgItemText(CQzYearInfoDlg::IDC_UNIT), "乙公司");
    EXPECT_EQ(program.app.GetUnitName(), before);
    // Once the other program is done, confirming again stores the texts.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  sqlite3_close(other);
  ASSERT_TRUE(shown);
  EXPECT_EQ(DaoQueryString(db, "Select Max(NA) From SYSTAB"), "乙公司");
  EXPECT_EQ(program.app.GetUnitName(), "乙公司");
}

// The operation log is in the middle of another program's write when the
// texts are stored: they stand, the failure is said, and the settings below
// them are stored too, the dialog closing as done.
TEST(YearInfoDialog, ALogThatCannotBeWrittenStillStoresEverySetting) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  ASSERT_TRUE(program.app.m_logDb.isOpen());
  testsupport::BusyFile busy(program.app.m_logDb);
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "乙公司");
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_MANUAL), Qt::LeftButton);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  busy.Release();
  ASSERT_TRUE(shown);
  platform::db::Database* db = program.app.m_env.GetDatabase();
  EXPECT_EQ(DaoQueryString(db, "Select Max(NA) From SYSTAB"), "乙公司");
  EXPECT_EQ(program.app.GetUnitName(), "乙公司");
  int mode = -1, time = -1;
  std::string folder;
  program.app.m_env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 0);
  int failures = 0;
  for (const auto& m : program.messages.shown)
    if (m.text.rfind("操作已完成，但未能写入操作日志：", 0) == 0) {
      ++failures;
      EXPECT_EQ(m.icon, platform::MsgIcon::Error);
    }
  EXPECT_EQ(failures, 1);
}

// The settings file cannot be written (its folder's name is taken by a
// plain file, as a full disk refuses it): the texts are stored and the
// dialog closes, but it says that the backup settings were not stored, the
// earlier ones staying in force. With the folder back, they are stored.
TEST(YearInfoDialog, BackupSettingsThatCannotBeStoredAreSaid) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::filesystem::path settingsFolder = program.home.home() + "/.config/qzlv";
  auto chooseManual = [&] {
    bool shown = false;
    WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
      shown = true;
      TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "乙公司");
      QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_BAK_MANUAL), Qt::LeftButton);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_FALSE(dlg->isVisible());
      if (dlg->isVisible()) dlg->reject();
    });
    program.messages.shown.clear();
    EXPECT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
    EXPECT_TRUE(shown);
  };
  std::filesystem::remove_all(settingsFolder);
  { std::ofstream(settingsFolder) << "not a folder"; }
  chooseManual();
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_EQ(program.messages.shown[0].text, "保存数据备份设置失败！");
  EXPECT_EQ(program.messages.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(DaoQueryString(program.app.m_env.GetDatabase(), "Select Max(NA) From SYSTAB"),
            "乙公司");
  int mode = -1, time = -1;
  std::string folder;
  program.app.m_env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 1);

  std::filesystem::remove(settingsFolder);
  std::filesystem::create_directories(settingsFolder);
  chooseManual();
  EXPECT_TRUE(program.messages.shown.empty()) << program.messages.shown.front().text;
  program.app.m_env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 0);
}

// A backup folder longer than its box is shown from its start, as it is read,
// with the caret before it.
TEST(YearInfoDialog, ALongBackupFolderShowsItsStart) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string folder =
      program.home.home() +
      "/Ravonel数据/北京市海淀区某某科技发展有限责任公司财务部/年度账套的自动备份件";
  program.app.m_env.SetBackupSettings(1, 1, folder);
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    auto* path = dlg->Item<QLineEdit>(CQzYearInfoDlg::IDC_BAK_PATH);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text().toStdString(), folder);
    EXPECT_FALSE(testsupport::EditHolds(path, path->text()));  // wider than the box
    dlg->grab();  // painted: the view follows the caret
    EXPECT_EQ(path->cursorPosition(), 0);
    EXPECT_LT(path->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
              path->width() / 4);
    dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  ASSERT_TRUE(shown);
}

// A backup folder pasted (Ctrl+V) that would pass the field's 260 bytes, or
// that holds several lines, is refused whole with a message: cut to what
// fits or to its first line, it would name another folder, where the
// automatic backups would then go. The folder set before stays and is
// what confirming stores.
TEST(YearInfoDialog, ABackupFolderPastedCutWouldNameAnotherIsRefusedWhole) {
  for (const testsupport::RefusedPaste& c :
       testsupport::RefusedPastes(260, QStringLiteral("/home/") + QString(255, u'a'),
                                  QStringLiteral("/home/备份\n/年度"))) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    program.MakeYear(2006);
    ASSERT_TRUE(program.Start(2006));
    const std::string folder = program.home.home() + "/备份件";
    program.app.m_env.SetBackupSettings(1, 1, folder);
    bool shown = false;
    WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
      shown = true;
      TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "甲公司");
      TypeThroughIme(dlg, CQzYearInfoDlg::IDC_LEGAL, "张三");
      TypeThroughIme(dlg, CQzYearInfoDlg::IDC_SUPERVISOR, "李四");
      auto* path = dlg->Item<CQzEdit>(CQzYearInfoDlg::IDC_BAK_PATH);
      path->setFocus();
      path->selectAll();
      program.messages.shown.clear();
      testsupport::PasteKeys(path, c.pasted);
      EXPECT_EQ(path->text().toStdString(), folder);
      EXPECT_EQ(program.LastMessage(), c.message);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_FALSE(dlg->isVisible());
      if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
    ASSERT_TRUE(shown);
    int mode = -1, time = -1;
    std::string stored;
    program.app.m_env.GetBackupSettings(mode, time, stored);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(stored, folder);
  }
}

// A folder chosen with "…" that the field cannot take whole (deeper than its
// 260 bytes) is refused with the same message as a pasted one, and the
// folder set before stays; one that fits is taken.
TEST(YearInfoDialog, AChosenBackupFolderTooLongForTheFieldIsSaid) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string folder = program.home.home() + "/备份件";
  program.app.m_env.SetBackupSettings(1, 1, folder);
  const std::string deep = "/home/" + std::string(255, 'a');  // 261 bytes
  const std::string fits = program.home.home() + "/另一备份";
  std::string offered;
  CQzYearInfoDlg::s_chooseFolder = [&](std::string& chosen) {
    chosen = offered;
    return true;
  };
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    auto* path = dlg->Item<CQzEdit>(CQzYearInfoDlg::IDC_BAK_PATH);
    offered = deep;
    QTest::mouseClick(dlg->Item<QPushButton>(CQzYearInfoDlg::IDC_BAK_BROWSE), Qt::LeftButton);
    EXPECT_EQ(path->text().toStdString(), folder);
    EXPECT_EQ(program.LastMessage(),
              "文字太长，未能放入：最多260个字节（一个汉字占两个字节），放入后有261个字节！");
    program.messages.shown.clear();
    offered = fits;
    QTest::mouseClick(dlg->Item<QPushButton>(CQzYearInfoDlg::IDC_BAK_BROWSE), Qt::LeftButton);
    EXPECT_EQ(path->text().toStdString(), fits);
    EXPECT_TRUE(program.messages.shown.empty());
    dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  CQzYearInfoDlg::s_chooseFolder = nullptr;
  ASSERT_TRUE(shown);
}

// The identification code, which a restore compares with an archive's, is
// refused whole when pasted longer than its 10 bytes or on several lines:
// cut, it would be another code. The code shown before stays and is stored.
TEST(YearInfoDialog, AnIdentificationCodePastedCutWouldNameAnotherIsRefusedWhole) {
  for (const testsupport::RefusedPaste& c :
       testsupport::RefusedPastes(10, QStringLiteral("12345678901"), QStringLiteral("002\n003"))) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    program.MakeYear(2006);
    ASSERT_TRUE(program.Start(2006));
    platform::db::Database* db = program.app.m_env.GetDatabase();
    db->execute("Update SYSTAB Set NA='甲公司',T1='赵六',KJ='钱七',AN='001'");
    program.app.m_env.SetSysTabTexts("甲公司", "钱七", "赵六", "");
    program.app.m_env.SetIdentCode("001");
    bool shown = false;
    WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
      shown = true;
      auto* ident = dlg->Item<CQzEdit>(CQzYearInfoDlg::IDC_IDENT);
      ident->setFocus();
      ident->selectAll();
      testsupport::PasteKeys(ident, c.pasted);
      EXPECT_EQ(ident->text().toStdString(), "001");
      EXPECT_EQ(program.LastMessage(), c.message);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_FALSE(dlg->isVisible());
      if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
    ASSERT_TRUE(shown);
    EXPECT_EQ(DaoQueryString(db, "Select Max(AN) From SYSTAB"), "001");
  }
}

TEST(YearInfoDialog, AFileDeepInLongFoldersStillShowsItsOwnName) {
  RunningProgram program;
  program.folder = program.home.home() +
                   "/Ravonel数据/北京市海淀区某某科技发展有限责任公司财务部/二〇〇六年度账套";
  std::filesystem::create_directories(program.folder);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  CQzYearInfoDlg dlg(&program.app, &program.app.m_env);
  dlg.show();
  auto* file = dlg.Item<QLabel>(CQzYearInfoDlg::IDC_FILE);
  ASSERT_NE(file, nullptr);
  const QString path = QString::fromStdString(program.app.m_env.GetPath());
  // The path is wider than its line: the line keeps its start and the
  // year file's name, and the whole path is the tool tip.
  ASSERT_GT(file->fontMetrics().horizontalAdvance(path), file->width());
  EXPECT_LE(file->sizeHint().width(), file->width());
  EXPECT_TRUE(file->text().endsWith(QStringLiteral("/2006.lvd"))) << file->text().toStdString();
  EXPECT_TRUE(file->text().startsWith(path.left(4))) << file->text().toStdString();
  EXPECT_EQ(file->toolTip().toStdString(), path.toStdString());
}

}  // namespace
