// The running program with its modules as main() wires them, driven
// through its windows as a user would: start-up on an empty home,
// the first year file, the login, then the main window's module box, the
// rights list, the automatic backup and the commands of menu 128.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QStyleOptionViewItem>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/program_tests/empty_home_program.h"
#include "app/qz_program.h"
#include "forms/qz_public_sheet.h"
#include "forms/qz_template_list.h"
#include "foundation/dao_file.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/prepared_statement.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "shell/qz_about_dlg.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_mdb_bak.h"
#include "shell/qz_month_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/qz_operator_dlg.h"
#include "shell/qz_template_box.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_list_find_dlg.h"
#include "ui/qz_list_page_dlg.h"
#include "ui/qz_print_field_dlg.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzprog::MenuAction;
using qzprog::PdfDialogs;
using qzprog::WhenShown;

// The program as main() makes it, with the test's hooks.
struct Program : qzprog::EmptyHomeProgram {
  // Start-up: dialog 815 → 1075 → 813 makes 2026 → login as 101.
  bool StartWithFirstYear() {
    qzprog::AnswerFirstStart(messages, folder, 0);
    return app.InitInstance({"qzlv"});
  }
  CQzMainFrm* Frame() { return dynamic_cast<CQzMainFrm*>(app.GetMainFrame()); }
};

TEST(Program, ModulesAfterLogin) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 650);
  QApplication::processEvents();

  // The module box shows the ledger and the report module.
  QTabWidget* tabs = frame->Tabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "单式账");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "报表");
  frame->grab().save("/tmp/qzlv_program_main.png");

  // The rights list of operator 102 offers the report rights on the
  // report tab of dialog 810, opened from menu 128.
  bool sawRights = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    dlg->m_pOperators->ClearSelection();
    dlg->m_pOperators->SelectItemByText("102");
    int reportTab = -1;
    for (int i = 0; i < dlg->m_pTabs->count(); ++i)
      if (dlg->m_pTabs->tabText(i) == "报表") reportTab = i;
    ASSERT_GE(reportTab, 0);
    dlg->m_pTabs->setCurrentIndex(reportTab);
    const auto& codes = dlg->m_pPowers->m_arRowCodes;
    sawRights = std::find(codes.begin(), codes.end(), "0303") != codes.end() &&
                std::find(codes.begin(), codes.end(), "0304") != codes.end();
    dlg->grab().save("/tmp/qzlv_program_rights.png");
    dlg->EndDialog(IDCANCEL);
  });
  QAction* operators = MenuAction(frame, qz_cmd::kOperators);
  ASSERT_NE(operators, nullptr);
  ASSERT_TRUE(operators->isEnabled());
  operators->trigger();
  EXPECT_TRUE(sawRights);
}

TEST(Program, BackupRestoreAndAboutFromTheMenu) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);

  // 43117: the backup dialog in backup mode.
  bool sawBackup = false;
  WhenShown<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    sawBackup = dlg->windowTitle() == "数据备份";
    dlg->grab().save("/tmp/qzlv_program_backup.png");
    dlg->EndDialog(IDCANCEL);
  });
  QAction* backup = MenuAction(frame, qz_cmd::kBackup);
  ASSERT_NE(backup, nullptr);
  ASSERT_TRUE(backup->isEnabled());
  backup->trigger();
  EXPECT_TRUE(sawBackup);

  // 43118: the same dialog in restore mode; cancelling keeps the login.
  bool sawRestore = false;
  WhenShown<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    sawRestore = dlg->windowTitle() != "数据备份";
    dlg->EndDialog(IDCANCEL);
  });
  QAction* restore = MenuAction(frame, qz_cmd::kRestore);
  ASSERT_NE(restore, nullptr);
  ASSERT_TRUE(restore->isEnabled());
  restore->trigger();
  EXPECT_TRUE(sawRestore);
  EXPECT_EQ(p.app.GetOperatorNo(), "101");

  // The about box.
  bool sawAbout = false;
  WhenShown<CQzAboutDlg>([&](CQzAboutDlg* dlg) {
    sawAbout = dlg->windowTitle() == "关于Ravonel单式账软件";
    dlg->grab().save("/tmp/qzlv_program_about.png");
    dlg->EndDialog(IDCANCEL);
  });
  QAction* about = MenuAction(frame, platform::cmd::AppAbout);
  ASSERT_NE(about, nullptr);
  about->trigger();
  EXPECT_TRUE(sawAbout);
}

TEST(Program, RoutineBackupAfterLogin) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  // The first login only notes the day; a week later the next login backs up.
  platform::db::Database* db = p.app.GetYearDatabase();
  ASSERT_NE(db, nullptr);
  {
    platform::db::PreparedStatement q(*db, "Select RTrim(CsVal) From SysCsTab Where Cs=0 And CsN=1");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.getText(0), "20260302");
  }
  const fs::path backups = fs::path(p.home.home()) / "Ravonel数据" / "备份";
  EXPECT_FALSE(fs::exists(backups) && !fs::is_empty(backups));
  p.clock.time = {2026, 3, 10, 9, 0, 0, 2};

  // Alt+1: log in again as 101 with the empty password.
  WhenShown<CQzOpenDataDlg>([](CQzOpenDataDlg* open) {
    open->Operators()->setCurrentIndex(0);
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
  });
  QTest::keyClick(p.Frame(), Qt::Key_1, Qt::AltModifier);
  ASSERT_TRUE(fs::exists(backups));
  int archives = 0;
  for (const auto& e : fs::directory_iterator(backups))
    if (e.path().extension() == ".bak") ++archives;
  EXPECT_EQ(archives, 1);
  ASSERT_FALSE(p.messages.shown.empty());
  EXPECT_EQ(p.messages.shown.back().text.rfind("按例执行备份成功", 0), 0u);
}

// The class of the next modal window, which is then closed; empty when
// none appeared while `open` ran.
std::string NextModal(const std::function<void()>& open) {
  struct State {
    std::string seen;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  auto poll = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> weak = poll;
  *poll = [state, weak](int tries) {
    QTimer::singleShot(20, [state, weak, tries] {
      if (state->done) return;
      QWidget* w = QApplication::activeModalWidget();
      if (!w) {
        if (auto again = weak.lock(); again && tries > 0) (*again)(tries - 1);
        return;
      }
      std::string& seen = state->seen;
      if (dynamic_cast<CQzListFindDlg*>(w)) seen = "CQzListFindDlg";
      else if (dynamic_cast<CQzListPageDlg*>(w)) seen = "CQzListPageDlg";
      else if (dynamic_cast<CQzPublicSheet*>(w)) seen = "CQzPublicSheet";
      else if (dynamic_cast<CQzFolderDlg*>(w)) seen = "CQzFolderDlg";
      else if (dynamic_cast<CQzCalcDlg*>(w)) seen = "CQzCalcDlg";
      else if (dynamic_cast<CQzMonthDlg*>(w)) seen = "CQzMonthDlg";
      else if (dynamic_cast<CQzPasswordDlg*>(w)) seen = "CQzPasswordDlg";
      else if (dynamic_cast<CQzSpecialPrintDlg*>(w)) seen = "CQzSpecialPrintDlg";
      else seen = w->metaObject()->className();
      state->done = true;
      w->grab().save(QString::fromStdString("/tmp/qzlv_reach_" + seen + ".png"));
      if (auto* dlg = dynamic_cast<CQzDlg*>(w)) dlg->EndDialog(IDCANCEL);
      else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      else w->close();
    });
  };
  (*poll)(1500);
  open();
  state->done = true;
  return state->seen;
}

// Landed dialogs of other parts, opened from the main window the way a user
// reaches them: the module box's list by its keys and commands, menu 128,
// and the calculator key inside a dialog.
TEST(Program, DialogsReachedFromTheMainWindow) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->SelectTemplateTab(0);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->GetItemCount(), 0);
  list->ClearSelection();
  list->SetItemSelected(0, true);
  QWidget* keys = list->focusProxy() ? list->focusProxy() : list;

  // Ctrl+F in the module box's list: the list find dialog.
  EXPECT_EQ(NextModal([&] { QTest::keyClick(keys, Qt::Key_F, Qt::ControlModifier); }), "CQzListFindDlg");
  // A list inside a dialog of menu 128 (the operators of 810) sets up its page.
  std::string pageSetup;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    pageSetup = NextModal([&] { dlg->m_pOperators->OnCommand(qz_list_cmd::kPageSetup); });
    dlg->EndDialog(IDCANCEL);
  });
  MenuAction(frame, qz_cmd::kOperators)->trigger();
  EXPECT_EQ(pageSetup, "CQzListPageDlg");

  // Menu 128.
  auto viaMenu = [&](int id) {
    return NextModal([&] {
      QAction* a = MenuAction(frame, id);
      ASSERT_NE(a, nullptr) << id;
      ASSERT_TRUE(a->isEnabled()) << id;
      a->trigger();
    });
  };
  EXPECT_EQ(viaMenu(qz_cmd::kExportInterface), "CQzFolderDlg");
  EXPECT_EQ(viaMenu(qz_cmd::kBusinessMonths), "CQzMonthDlg");
  EXPECT_EQ(viaMenu(qz_cmd::kPassword), "CQzPasswordDlg");
  EXPECT_EQ(viaMenu(qz_cmd::kCalculator), "CQzCalcDlg");

  // F12 inside a dialog opens the calculator over it.
  std::string insideAbout;
  WhenShown<CQzAboutDlg>([&](CQzAboutDlg* about) {
    insideAbout = NextModal([&] { QTest::keyClick(about, Qt::Key_F12); });
    about->EndDialog(IDCANCEL);
  });
  MenuAction(frame, platform::cmd::AppAbout)->trigger();
  EXPECT_EQ(insideAbout, "CQzCalcDlg");

  // Alt+2 hides and shows the module box.
  QTest::keyClick(frame, Qt::Key_2, Qt::AltModifier);
  EXPECT_FALSE(frame->IsTemplateBoxVisible());
  QTest::keyClick(frame, Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(frame->IsTemplateBoxVisible());

  // 43113 compacts the year file and reports the sizes.
  QAction* compact = MenuAction(frame, qz_cmd::kCompactYearFile);
  ASSERT_NE(compact, nullptr);
  ASSERT_TRUE(compact->isEnabled());
  compact->trigger();
  ASSERT_FALSE(p.messages.shown.empty());
  EXPECT_NE(p.messages.shown.back().text.find("整理前"), std::string::npos) << p.messages.shown.back().text;
  EXPECT_NE(p.app.GetYearDatabase(), nullptr);
  // 43114 compacts the log file.
  QAction* compactLog = MenuAction(frame, qz_cmd::kCompactLogFile);
  ASSERT_NE(compactLog, nullptr);
  compactLog->trigger();
  EXPECT_EQ(p.messages.shown.back().text.rfind("当前日志文件：", 0), 0u) << p.messages.shown.back().text;

  // 43132 writes the interface format file into the chosen folder.
  const std::string exportFolder = p.home.home() + "/接口";
  fs::create_directories(exportFolder);
  p.app.m_hooks.chooseFolder = [&](std::string& folder) {
    folder = exportFolder;
    return true;
  };
  MenuAction(frame, qz_cmd::kExportInterface)->trigger();
  EXPECT_TRUE(fs::exists(exportFolder + "/ZEVO.TXT"));

  // 43124 needs right 0005, which operator 102 holds: log in as 102.
  WhenShown<CQzOpenDataDlg>([](CQzOpenDataDlg* open) {
    open->Operators()->setCurrentIndex(1);
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
  });
  QTest::keyClick(frame, Qt::Key_1, Qt::AltModifier);
  ASSERT_EQ(p.app.GetOperatorNo(), "102");
  EXPECT_EQ(viaMenu(qz_cmd::kSpecialPrint), "CQzSpecialPrintDlg");
}

// A list of a dialog of menu 128 printed on the PDF printer the program chose.
TEST(Program, ListOfADialogPrintsToPdf) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopedPrinters(&printers);
  const std::string pdf = p.home.home() + "/操作员.pdf";
  PdfDialogs dialogs(pdf);
  platform::setPrintDialogs(&dialogs);
  p.app.m_hooks.choosePrinter = [](std::string& printer) {
    printer = platform::kPdfPrinterName;
    return true;
  };
  p.messages.shown.clear();
  bool printed = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    printed = dlg->m_pOperators->OnCommand(qz_list_cmd::kPrint);
    dlg->EndDialog(IDCANCEL);
  });
  MenuAction(p.Frame(), qz_cmd::kOperators)->trigger();
  platform::setPrintDialogs(nullptr);
  EXPECT_TRUE(printed);
  for (const auto& m : p.messages.shown) ADD_FAILURE() << m.text;
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  EXPECT_GT(fs::file_size(pdf), 500u);
  // The operators are on the page, in Chinese.
  const std::string text = qzprog::PdfText(pdf);
  EXPECT_NE(text.find("管理员"), std::string::npos) << text;
}

// The ledger's module box in icon view: every name shown whole, and the
// rows' check boxes show the operator's rights.
TEST(Program, ModuleBoxShowsWholeNames) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 650);
  frame->SelectTemplateTab(0);
  QApplication::processEvents();
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetViewStyle(), 0);
  QListView* view = list->iconView();
  ASSERT_EQ(view->viewMode(), QListView::IconMode);
  ASSERT_GE(list->GetItemCount(), 9);
  EXPECT_EQ(list->GetItemText(0, 0), "按户录入数据");
  list->SetItemSelected(4, true);
  QApplication::processEvents();
  frame->grab().save("/tmp/qzlv_module_box.png");
  // Each name, wrapped at the cell's width below the icon, fits its cell;
  // the cells do not overlap.
  const QSize grid = view->gridSize();
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.font = view->font();
  QRect previous;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    const QModelIndex index = view->model()->index(row, 0);
    const QSize need = view->itemDelegate()->sizeHint(option, index);
    EXPECT_LE(need.height(), grid.height()) << list->GetItemText(row, 0);
    EXPECT_LE(need.width(), grid.width()) << list->GetItemText(row, 0);
    const QRect cell = view->visualRect(index);
    EXPECT_FALSE(cell.intersects(previous)) << row;
    previous = cell;
    // The check box shows the right: the administrator holds no ledger right.
    EXPECT_FALSE(list->IsItemChecked(row)) << row;
  }
  // The boxes cannot be ticked by hand, also not by a click on the box.
  const QRect first = view->visualRect(view->model()->index(0, 0));
  const QPoint box(first.center().x() - 16 - 2 - 8, first.top() + 4 + 32 - 8);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
  EXPECT_FALSE(list->IsItemChecked(0));
}

// A backup larger than the user's file size limit (ulimit -f): the program
// says that it failed, leaves no archive and goes on; it is not ended by the
// system's signal for such a write. Made in a child process, which the limit
// and a signal that ends it cannot take the test with it.
TEST(Program, BackupPastTheFileSizeLimitIsSaidAndTheProgramGoesOn) {
  Program p;
  ASSERT_TRUE(p.StartWithFirstYear());
  const std::string yearFile = p.folder + "/2026.lvd";
  const std::string archive = p.home.home() + "/备份件.bak";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit small {};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    platform::db::Database db;
    if (OpenDaoDatabase(&db, yearFile) != 1) ::_exit(3);
    CQzMDBBak bak(&db);
    const bool saved = bak.SaveArchive(archive);
    const std::string reason = std::strerror(EFBIG);
    bool said = false;
    for (const std::string& text : p.messages.texts())
      said = said || text.find(reason) != std::string::npos;
    ::_exit(saved ? 1 : !said ? 2 : fs::exists(archive) ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(p.Frame() != nullptr);
}

}  // namespace
