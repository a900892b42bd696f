// A long working day with the program: every command of the main window
// taken in turn, by the system operator and by the bookkeeper, on a year file
// with accounts and entries; then each dialog and document window opened and
// closed again and again; the account books, reports, backups and
// compactions of a day repeated; year files of two account sets switched
// back and forth. Nothing may warn on the way, and nothing may pile up:
// objects, widgets, open files and the files on the disk are as many
// afterwards as before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_books.h"
#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_output.h"
#include "acceptance/tests/acceptance_report.h"
#include "acceptance/tests/acceptance_util.h"
#include "books/bal_query_dlg.h"
#include "books/balance_adjust_dlg.h"
#include "books/interest_dlg.h"
#include "books/rec_search_dlg.h"
#include "books/zw_sanl_view.h"
#include "forms/qz_template_list.h"
#include "platform/db/file_lock.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_log_doc.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_new_year_dlg.h"
#include "ui/qz_folder_dlg.h"

namespace long_session {

using namespace acceptance;

// The Qt warnings given while it lives, but the offscreen platform's notes
// on what it cannot do.
class QtWarnings {
 public:
  QtWarnings() {
    s_current = this;
    m_previous = qInstallMessageHandler(&QtWarnings::Handle);
  }
  ~QtWarnings() {
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
  }
  std::vector<std::string> texts;

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (s_current && type != QtDebugMsg && type != QtInfoMsg &&
        !text.startsWith(QStringLiteral("This plugin does not support")))
      s_current->texts.push_back(text.toStdString());
    if (s_current && s_current->m_previous) s_current->m_previous(type, context, text);
  }
  static inline QtWarnings* s_current = nullptr;
  QtMessageHandler m_previous = nullptr;
};

// Cancels every modal dialog and closes every popup menu that shows while
// it lives, as a user who looks and goes back would; `shown` names them.
class Canceller {
 public:
  Canceller() : m_alive(std::make_shared<bool>(true)) { Look(); }
  ~Canceller() { *m_alive = false; }
  std::vector<std::string> shown;

 private:
  void Look() {
    std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(20, [this, alive] {
      if (alive.expired() || !*alive.lock()) return;
      if (QWidget* popup = QApplication::activePopupWidget()) {
        shown.push_back(popup->metaObject()->className());
        popup->close();
      } else if (QWidget* modal = QApplication::activeModalWidget()) {
        shown.push_back(modal->metaObject()->className());
        if (auto* dlg = dynamic_cast<CQzDlg*>(modal))
          dlg->EndDialog(IDCANCEL);
        else if (auto* d = qobject_cast<QDialog*>(modal))
          d->reject();
        else
          modal->close();
      }
      Look();
    });
  }
  std::shared_ptr<bool> m_alive;
};

// The menu bar's commands, enabled or not, the exit left out.
std::vector<int> MenuCommands(QMainWindow* frame) {
  std::vector<int> ids;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu())
        walk(a->menu());
      else if (a->data().toInt() != platform::cmd::AppExit)
        ids.push_back(a->data().toInt());
    }
  };
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) walk(top->menu());
  return ids;
}

}  // namespace long_session

// Qt's hooks for debugging tools: called as every object is made and gone.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

namespace long_session {

// Every object of the process made since the count began and not yet gone,
// the ones without a parent too.
std::atomic<int> g_liveObjects{0};
void ObjectMade(QObject*) { ++g_liveObjects; }
void ObjectGone(QObject*) { --g_liveObjects; }
void CountObjects() {
  static const bool installed = [] {
    constexpr int kAddQObject = 3, kRemoveQObject = 4;  // places in qtHookData
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&ObjectMade);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&ObjectGone);
    return true;
  }();
  (void)installed;
}

// Lets closed windows go: the deletions asked for, and the events and
// timers that were due, in passes until a pass leaves as many objects
// alive as it found. A timer of Qt's or of the program's that comes due
// during a pass may ask for a deletion of its own, and a busy machine gets
// to it a pass later than an idle one: that deletion is waited for as
// well, by passes and not by a time.
void Settle() {
  constexpr int kFirstPasses = 3, kMostPasses = 1000;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    const int live = g_liveObjects.load();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    if (pass + 1 >= kFirstPasses && g_liveObjects.load() == live) return;
  }
}

// What a long session could leave behind: objects, widgets and objects
// below the windows (the menus the bar makes again are counted apart), and
// open files.
struct Leftovers {
  int all = 0;
  int widgets = 0;
  int objects = 0;
  int files = 0;
  bool operator==(const Leftovers&) const = default;
};

int ObjectsBelow(QObject* root) {
  int n = 1;
  for (QObject* child : root->children())
    if (!qobject_cast<QMenu*>(child)) n += ObjectsBelow(child);
  return n;
}

Leftovers Count() {
  // The pooled threads of background work come and go with its load; they
  // are let go first.
  QThreadPool::globalInstance()->waitForDone();
  // The save dialog looks up the types of the files it lists on a thread
  // of its own, and the first look-up of the process opens Qt's file type
  // database (an object and its open file, kept to the end). Whether that
  // happens in a round depends on how far the thread got before the dialog
  // closed, so the database is opened before anything is counted.
  QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
  Leftovers c;
  c.all = g_liveObjects.load();
  for (QWidget* w : QApplication::allWidgets())
    if (!qobject_cast<QMenu*>(w)) ++c.widgets;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!qobject_cast<QMenu*>(w)) c.objects += ObjectsBelow(w);
  c.objects += ObjectsBelow(qApp);
  c.files = static_cast<int>(QDir("/proc/self/fd")
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                 .size());
  return c;
}

// The class names of the live widgets (menus left out), sorted.
std::vector<std::string> WidgetClasses() {
  std::vector<std::string> names;
  for (QWidget* w : QApplication::allWidgets())
    if (!qobject_cast<QMenu*>(w))
      names.push_back(std::string(w->metaObject()->className()) + ":" +
                      w->objectName().toStdString() + ":" +
                      (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "-"));
  std::sort(names.begin(), names.end());
  return names;
}

std::string Describe(const Leftovers& c) {
  return std::to_string(c.all) + " objects in all, " + std::to_string(c.widgets) + " widgets, " +
         std::to_string(c.objects) + " objects, " + std::to_string(c.files) + " files";
}

// The program logged in as the bookkeeper (102) on a year file with two
// accounts and a day of entries.
struct Day {
  Session s;
  QzProgram p{QzProgram::kWithoutDesktop};
  CQzMainFrm* frame = nullptr;

  bool Start() {
    CountObjects();
    if (!StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/整日单位", 1))
      return false;
    frame = Frame(p);
    frame->show();
    if (!SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "5000"}}))
      return false;
    CQzlvView2* view = OpenByDate(p, "1", "5");
    if (!view) return false;
    TypeRows(view, view->Doc(), kDateCols,
             {{"提取现金", "1", "0001", "500", ""}, {"提取现金", "2", "0001", "", "500"}});
    if (!TakeMenuCommand(p, platform::cmd::FileSave)) return false;
    CloseAll();
    return frame->mdiArea()->subWindowList().isEmpty();
  }
  void LogInAs(int operatorRow) {
    WhenShown<CQzOpenDataDlg>([operatorRow](CQzOpenDataDlg* open) {
      open->Operators()->setCurrentIndex(operatorRow);
      Click(open, IDOK);
    });
    QTest::keyClick(frame, Qt::Key_1, Qt::AltModifier);
    Settle();
  }
  void CloseAll() {
    while (!frame->mdiArea()->subWindowList().isEmpty() &&
           TakeMenuCommand(p, platform::cmd::FileClose))
      Settle();
  }
};

TEST(LongSession, EveryCommandOfTheMainWindowRunsWithoutWarnings) {
  Day day;
  ASSERT_TRUE(day.Start());
  QtWarnings warnings;
  for (const auto& [row, opno] : {std::pair{1, "102"}, std::pair{0, "101"}}) {
    day.LogInAs(row);
    ASSERT_EQ(day.p.app.GetOperatorNo(), opno);
    Canceller canceller;
    int taken = 0;
    for (int id : MenuCommands(day.frame)) {
      // The re-login ends with its dialog cancelled: the operator stays.
      QPointer<QAction> action = MenuAction(day.frame, id);
      if (!action || !action->isEnabled()) continue;
      action->trigger();
      Settle();
      ++taken;
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << id;
      EXPECT_EQ(day.p.app.GetOperatorNo(), opno) << id;
      ASSERT_NE(day.p.app.GetYearDatabase(), nullptr) << id;
      EXPECT_TRUE(day.p.app.GetYearDatabase()->isOpen()) << id;
    }
    EXPECT_GE(taken, 15) << opno;
    EXPECT_GE(canceller.shown.size(), 10u) << opno;
    day.CloseAll();
  }
  for (const std::string& w : warnings.texts) ADD_FAILURE() << w;
}

TEST(LongSession, DialogsAndWindowsOpenedAgainAndAgainLeaveNothingBehind) {
  Day day;
  ASSERT_TRUE(day.Start());
  CQzMainFrm* frame = day.frame;
  QtWarnings warnings;

  // The dialogs of the main menu, each opened and cancelled eight times.
  for (int row : {1, 0}) {
    day.LogInAs(row);
    Canceller canceller;
    for (int id : MenuCommands(frame)) {
      // Commands that only switch a bar, or that run without a dialog.
      if (id == qz_cmd::kRelogin || id == qz_cmd::kToolBar || id == qz_cmd::kStatusBar ||
          id == qz_cmd::kTemplateBox || id == qz_cmd::kCompactYearFile ||
          id == qz_cmd::kCompactLogFile)
        continue;
      QAction* first = MenuAction(frame, id);
      if (!first || !first->isEnabled()) continue;
      first->trigger();  // what a first opening loads once is not counted
      Settle();
      const Leftovers before = Count();
      for (int i = 0; i < 8; ++i) {
        QAction* again = MenuAction(frame, id);
        ASSERT_TRUE(again && again->isEnabled()) << id;
        again->trigger();
        Settle();
      }
      EXPECT_EQ(Describe(Count()), Describe(before)) << "command " << id;
    }
  }

  // Document windows of the ledger, each opened and closed five times.
  day.LogInAs(1);
  std::vector<std::pair<std::string, std::function<void()>>> windows = {
      {"会计账簿", [&] { OpenBook<CZwSanLView>(day.p, "1", "1", "1"); }},
      {"按日期录入", [&] { OpenByDate(day.p, "1", "5"); }},
      {"按户录入", [&] { OpenByAccount(day.p, "1", "1"); }},
  };
  for (const auto& [name, open] : windows) {
    open();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << name;
    day.CloseAll();
    const Leftovers before = Count();
    for (int i = 0; i < 5; ++i) {
      open();
      ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << name;
      day.CloseAll();
    }
    EXPECT_EQ(Describe(Count()), Describe(before)) << name;
  }
  for (const std::string& w : warnings.texts) ADD_FAILURE() << w;
}

// The files below `dir`, by their names from there.
std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_directory(ec)) names.push_back(it->path().string().substr(dir.size()));
  std::sort(names.begin(), names.end());
  return names;
}

// The descriptors of this process open on `path` or on a file whose name
// begins with it (its journal).
int OpenOn(const std::string& path) {
  int n = 0;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
    if (!linkError && target.rfind(path, 0) == 0) ++n;
  }
  return n;
}

// Runs `round` once (what it loads once is not counted), then `rounds`
// times more: afterwards the counts and the files below `root` are as
// they were after the first.
void Repeat(const std::string& name, const std::string& root, int rounds,
            const std::function<void()>& round) {
  SCOPED_TRACE(name);
  round();
  Settle();
  const Leftovers before = Count();
  const std::vector<std::string> classes = WidgetClasses();
  const std::vector<std::string> files = FilesBelow(root);
  for (int i = 0; i < rounds && !::testing::Test::HasFatalFailure(); ++i) {
    round();
    Settle();
  }
  EXPECT_EQ(Describe(Count()), Describe(before));
  EXPECT_EQ(WidgetClasses(), classes);
  EXPECT_EQ(FilesBelow(root), files);
}

// A day on the program in a home whose temporary folder is its own, so
// that what the work leaves there is seen.
struct TempFolderDay : Day {
  TempFolderDay() {
    tmp = s.home.home() + "/tmp";
    std::filesystem::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    if (old) previous = old;
    hadPrevious = old != nullptr;
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  ~TempFolderDay() {
    if (hadPrevious)
      ::setenv("TMPDIR", previous.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  std::string folder() const { return s.home.home() + "/Ravonel数据/整日单位"; }
  std::string tmp, previous;
  bool hadPrevious = false;
};

TEST(LongSession, BooksReportsBackupsAndCompactionsOfADayLeaveNothingBehind) {
  TempFolderDay day;
  ASSERT_TRUE(day.Start());
  const std::string root = day.s.home.root();
  CQzMainFrm* frame = day.frame;
  day.LogInAs(1);

  // The windows of the account books, each asked for and closed again.
  auto window = [&](int kind, const std::function<void()>& ask) {
    return [&, kind, ask] {
      ask();
      OpenFromModuleBox(day.p, kind);
      ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1) << kind;
      day.CloseAll();
    };
  };
  auto confirm = [](CQzDlg* dlg, int button) {
    Click(dlg, button);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  };
  Repeat("账簿余额及发生额表", root, 20,
         window(126, [&] { WhenShown<CBalQueryDlg>([&](CBalQueryDlg* d) { confirm(d, IDOK); }); }));
  Repeat("账簿记录搜索", root, 20, window(127, [&] {
           WhenShown<CRecSearchDlg>([&](CRecSearchDlg* d) {
             Type(d, CRecSearchDlg::IDC_ACCOUNT, "2");
             confirm(d, CRecSearchDlg::IDC_OPEN);
           });
         }));
  Repeat("利息计算表", root, 20, window(128, [&] {
           WhenShown<CInterestDlg>([&](CInterestDlg* d) {
             Type(d, CInterestDlg::IDC_END_MONTH, "3");
             Type(d, CInterestDlg::IDC_END_DAY, "31");
             Type(d, CInterestDlg::IDC_RATE, "0.3");
             confirm(d, CInterestDlg::IDC_OK);
           });
         }));
  Repeat("余额调节表", root, 20, window(129, [&] {
           WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* d) {
             Type(d, CBalanceAdjustDlg::IDC_ACCOUNT, "2");
             confirm(d, CBalanceAdjustDlg::IDC_CONFIRM);
           });
         }));
  Repeat("账户表", root, 20, window(130, [] {}));

  // Rows typed into the entry by date and dropped at the close.
  Repeat("按日期录入", root, 10, [&] {
    CQzlvView2* view = OpenByDate(day.p, "1", "6");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols, {{"备用金", "1", "0002", "100", ""}});
    day.s.messages.queueAnswer(platform::MsgAnswer::No);
    day.CloseAll();
    ASSERT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(day.s.messages.answers.empty());  // the close asked
  });

  // A report's table calculated, previewed, printed and saved as a workbook.
  CQzrnTree* tree = FundReportWithJanuaryTable(day.p);
  ASSERT_NE(tree, nullptr);
  PdfPrinting printing(day.p);
  const std::string pdf = day.s.home.home() + "/一月.pdf";
  const std::string xlsx = day.s.home.home() + "/一月.xlsx";
  Repeat("报表", root, 10, [&] {
    CQzrnView* view = OpenFromReportTree(day.p, tree, FindItem(tree, "(1)一月"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Calculate(view));
    platform::setPrintDialogs(nullptr);  // the program's own preview window, closed
    {
      Canceller canceller;
      ASSERT_TRUE(TakeMenuCommand(day.p, platform::cmd::FilePrintPreview));
      EXPECT_EQ(canceller.shown.size(), 1u);
    }
    platform::setPrintDialogs(&printing.dialogs);
    EXPECT_FALSE(printing.Print(day.p, pdf).empty());
    EXPECT_TRUE(ExportAs(day.p, xlsx));
    day.s.messages.queueAnswer(platform::MsgAnswer::No);  // when the close asks
    day.CloseAll();
    day.s.messages.answers.clear();
  });

  // The report's format opened in the designer and closed.
  Repeat("报表格式", root, 10, [&] {
    ClickItem(tree, FindItem(tree, "(1)资金表"));
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    CQzrnView* view = ActiveReportView(day.p);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetDocument()->m_sSubNo.empty());
    day.CloseAll();
  });

  // Backups into a folder of their own (the same archive, overwritten),
  // and the year file and its log compacted.
  day.LogInAs(0);
  const std::string backups = day.s.home.home() + "/备份盘";
  std::filesystem::create_directories(backups);
  Repeat("数据备份", root, 10, [&] {
    bool copied = false;
    WhenShown<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
      Click(dlg, IDOK);
      WhenShown<CQzFolderDlg>([&](CQzFolderDlg* f) {
        TypeInto(f->GetDlgItem(CQzFolderDlg::kPathEdit), backups);
        Click(f, IDOK);
      });
      Click(dlg, CQzBackupDlg::kBrowse);
      if (!FilesBelow(backups).empty()) day.s.messages.queueAnswer(platform::MsgAnswer::Yes);
      Click(dlg, IDOK);
      copied = dlg->GetState() == 2;
      Click(dlg, IDCANCEL);
    });
    ASSERT_TRUE(TakeMenuCommand(day.p, qz_cmd::kBackup));
    EXPECT_TRUE(copied);
  });
  EXPECT_EQ(FilesBelow(backups).size(), 1u);
  // The operation log, its first task opened in the log browser.
  Repeat("查看日志", root, 10, [&] {
    WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
      dlg->Tasks()->SetItemSelected(0, true);
      confirm(dlg, IDOK);
    });
    ASSERT_TRUE(TakeMenuCommand(day.p, qz_cmd::kViewLog));
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    day.CloseAll();
  });
  Repeat("整理", root, 5, [&] {
    ASSERT_TRUE(TakeMenuCommand(day.p, qz_cmd::kCompactYearFile));
    ASSERT_TRUE(TakeMenuCommand(day.p, qz_cmd::kCompactLogFile));
  });

  // After the exit nothing is open in the account set's folder, and
  // nothing is left in the temporary folder.
  const std::string folder = day.folder();
  day.p.Exit();
  EXPECT_EQ(OpenOn(folder), 0);
  EXPECT_TRUE(FilesBelow(day.tmp).empty());
  // Beside the year file: its log and the archive the backup unloaded.
  EXPECT_EQ(FilesBelow(folder),
            (std::vector<std::string>{"/2026.lvd", "/2026.lvd.bak", "/2026_lvd.qzg"}));
}

TEST(LongSession, YearFilesOfTwoAccountSetsSwitchedBackAndForthLetTheOtherGo) {
  TempFolderDay day;
  ASSERT_TRUE(day.Start());
  const std::string root = day.s.home.root();
  const std::string first = day.folder() + "/2026.lvd";
  const std::string secondFolder = day.s.home.home() + "/Ravonel数据/第二单位";
  const std::string second = secondFolder + "/2026.lvd";
  // Rows typed and not saved: no new login while their window is open, and
  // the rows stay.
  CQzlvView2* view = OpenByDate(day.p, "1", "6");
  ASSERT_NE(view, nullptr);
  TypeRows(view, view->Doc(), kDateCols, {{"备用金", "1", "0002", "100", ""}});
  ASSERT_TRUE(view->Doc()->isModified());
  EXPECT_FALSE(MenuAction(day.frame, qz_cmd::kRelogin)->isEnabled());
  {
    Canceller canceller;
    QTest::keyClick(day.frame, Qt::Key_1, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(canceller.shown.empty());
  }
  EXPECT_EQ(day.p.app.GetYearDatabase()->name(), first);
  EXPECT_TRUE(view->Doc()->isModified());
  day.s.messages.queueAnswer(platform::MsgAnswer::No);
  day.CloseAll();

  // A second account set, made from the login dialog.
  WhenShown<CQzOpenDataDlg>(
      [&](CQzOpenDataDlg* open) { LogInToNewAccountSet(open, day.s.messages, secondFolder, 1); });
  QTest::keyClick(day.frame, Qt::Key_1, Qt::AltModifier);
  Settle();
  ASSERT_EQ(day.p.app.GetYearDatabase()->name(), second);

  // Each switch lets the other file go wholly: nothing of this process has
  // it open, and another program can take it for itself (to restore it).
  int round = 0;
  Repeat("操作环境注册", root, 50, [&] {
    const std::string& to = round % 2 ? second : first;
    const std::string& from = round % 2 ? first : second;
    ++round;
    WhenShown<CQzOpenDataDlg>([&to](CQzOpenDataDlg* open) {
      EXPECT_TRUE(open->SelectFile(to));
      open->Operators()->setCurrentIndex(1);
      Click(open, IDOK);
    });
    QTest::keyClick(day.frame, Qt::Key_1, Qt::AltModifier);
    Settle();
    ASSERT_EQ(day.p.app.GetYearDatabase()->name(), to);
    EXPECT_GT(OpenOn(to), 0);
    EXPECT_EQ(OpenOn(from), 0) << from;
    platform::db::FileLock other;
    EXPECT_TRUE(other.tryLock(from, true)) << from;
  });
  day.p.Exit();
  EXPECT_EQ(OpenOn(day.s.home.home() + "/Ravonel数据"), 0);
  EXPECT_TRUE(FilesBelow(day.tmp).empty());
}

TEST(LongSession, AReportThatReadsAnotherYearFileLetsItGoAfterEachCalculation) {
  TempFolderDay day;
  ASSERT_TRUE(day.Start());
  const std::string other = day.folder() + "/2025.lvd";
  day.LogInAs(0);
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* create) {
    TypeInto(create->Folder(), day.folder());
    TypeInto(create->Year(), "2025");
    day.s.messages.queueAnswer(platform::MsgAnswer::Yes);
    Click(create, CQzNewYearDlg::IDC_CREATE);
    Click(create, IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(day.p, qz_cmd::kNewYearFile));
  Settle();
  ASSERT_TRUE(std::filesystem::exists(other));
  day.s.messages.answers.clear();
  day.LogInAs(1);

  // A report whose cell counts the operators of 2025's file.
  CQzrnTree* tree = OpenReportTab(day.p);
  ASSERT_NE(tree, nullptr);
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(day.p);
  ASSERT_NE(view, nullptr);
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, "2");
    Type(dlg, CBbRowColDlg::IDC_COLS, "2");
    Click(dlg, IDOK);
  });
  ASSERT_TRUE(TakeMenuCommand(day.p, 43302));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F4);
  GoTo(view, 0, 0);
  EnterFormula(view, "sql(\"Select Count(*) From OPR\", 0, \"2025.lvd\")");
  ASSERT_TRUE(SaveInYearFile(view, "他年表"));
  CloseActiveWindow(day.p);
  view = NewChildTable(day.p, tree, FindItem(tree, "(1)他年表"), "一月");
  ASSERT_NE(view, nullptr);

  // While the calculation runs the file is open; once it ends, nothing of
  // this process holds it, and another program can take it for itself.
  Repeat("报表计算", day.s.home.root(), 10, [&] {
    int openWhileCalculating = 0;
    WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
      Click(dlg, CBbCalcDlg::IDC_START);
      Click(dlg, CBbCalcDlg::IDC_START);
      openWhileCalculating = OpenOn(other);
      dlg->reject();
    });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F5);
    Settle();
    EXPECT_GT(openWhileCalculating, 0);
    EXPECT_EQ(OpenOn(other), 0);
    platform::db::FileLock lock;
    EXPECT_TRUE(lock.tryLock(other, true));
  });
}

}  // namespace long_session
