// The application's commands (menu 128): enable tests, the compaction of
// the year and log files, and the interface-data export.

#include <QDir>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <system_error>

#include "forms/qz_data_type.h"
#include "foundation/dao_file.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_format.h"
#include "foundation/qz_text_file.h"
#include "platform/db/file_lock.h"
#include "platform/framework/command.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_month_dlg.h"
#include "shell/qz_operator_dlg.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_folder_dlg.h"
#include "ui/qz_print_field_dlg.h"

namespace fs = std::filesystem;
using platform::MenuItem;

namespace {

// The text may carry an "&" for the menu letter and, after a tab, the name of a key. That key name
// is display text here; the key itself is bound in QzRegisterShellResources.
MenuItem Cmd(int id, const char* text) { return MenuItem::command(id, text); }
MenuItem Sep() { return MenuItem::makeSeparator(); }

// The error_code overload keeps a missing or unreadable file from throwing. Such a file counts as
// 0 bytes, so a caller cannot tell it from an empty one.
long long FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<long long>(size);
}

}  // namespace

// Builds a fresh menu tree on each call and decides nothing about enabling: that is left to the
// update handlers of MapAppCommands. A key shown here, such as "Alt+1" for kRelogin, has to agree
// with the accelerator table, because neither is derived from the other.
platform::Menu QzMainMenu() {
  using namespace qz_cmd;
  return {
      MenuItem::makePopup("文件(&F)", {Cmd(kRelogin, "操作环境注册 ...\tAlt+1"),
                                       Cmd(kPassword, "设置或更改口令"), Sep(),
                                       Cmd(platform::cmd::FileNew, "新建(&N)\tCtrl+N"),
                                       Cmd(platform::cmd::FileOpen, "打开(&O)...\tCtrl+O"), Sep(),
                                       Cmd(kCalculator, "计算器(D)...\tF12"),
                                       Cmd(kRelationCheck, "数据关系检测..."), Sep(),
                                       Cmd(platform::cmd::FilePrintSetup, "打印设置(&R)..."),
                                       Cmd(kSpecialPrint, "特殊打印设置 ..."), Sep(),
                                       Cmd(platform::cmd::AppExit, "退出(&X)\tAlt+F4")}),
      MenuItem::makePopup("系统(&X)",
                          {Cmd(kYearFileInfo, "年度文件信息 ..."),
                           Cmd(kNewYearFile, "建立新年度数据文件 ..."),
                           Cmd(kYearEndCarry, "年末转账..."), Cmd(kBusinessMonths, "设置业务月 ..."),
                           Sep(), Cmd(kOperators, "操作员及操作权限 ..."),
                           Cmd(kViewLog, "查看日志 ..."), Sep(), Cmd(kBackup, "数据备份 ..."),
                           Cmd(kRestore, "数据恢复 ..."), Cmd(kExportInterface, "导出标准接口数据 ..."),
                           Sep(), Cmd(kSqlMaintenance, "SQL语言数据维护 ..."), Sep(),
                           Cmd(kCompactYearFile, "整理当前年度数据文件"),
                           Cmd(kCompactLogFile, "整理当前年度日志文件")}),
      MenuItem::makePopup("查看(&V)", {Cmd(kToolBar, "工具栏(&T)"), Cmd(kStatusBar, "状态栏(&S)"),
                                       Cmd(kTemplateBox, "模板框(&G)\tAlt+2")}),
      MenuItem::makePopup("帮助(&H)", {Cmd(platform::cmd::Help, "帮助主题(&H)\tF1"),
                                       Cmd(platform::cmd::AppAbout, "关于本软件(&A)...")}),
  };
}

// Fills the process-wide resource table. Menu, accelerators and tool bar are all stored under the
// one id kMainMenu, so the three belong together. The prompts are stored under the command ids
// instead, and some of them belong to commands that QzMainMenu does not list, such as kAccounts.
void QzRegisterShellResources() {
  using namespace qz_cmd;
  platform::ResourceTable& r = platform::resources();
  r.setMenu(kMainMenu, QzMainMenu());
  // The prompts of the commands: status text, "\n", tool tip.
  for (const auto& [id, prompt] : std::initializer_list<std::pair<int, const char*>>{
           {kRelogin, "更换操作员或账套\n操作环境注册"},
           {kPassword, "操作员口令更改\n口令更改"},
           {platform::cmd::FileNew, "建立新文档\n新建"},
           {platform::cmd::FileOpen, "打开一个现有文档\n打开"},
           {kCalculator, "调用Ravonel计算器\n计算器"},
           {platform::cmd::FilePrintSetup, "改变打印机及打印选项\n打印设置"},
           {platform::cmd::AppExit, "退出应用程序；提示保存文档\n退出"},
           {kYearFileInfo, "账套信息修改\n账套信息修改"},
           {kNewYearFile, "建立新年度数据文件\n建立新年度数据文件"},
           {kYearEndCarry, "年终结转\n将上年度的相关信息结转到当前年度"},
           {kBusinessMonths, "设置业务月\n设置业务月"},
           {kOperators, "对操作员及其操作员权限进行管理\n操作员管理"},
           {kViewLog, "查询用户操作日志\n操作日志"},
           {kCompactYearFile, "对当前数据文件进行整理、压缩\n整理数据文件"},
           {kCompactLogFile, "对当前日志文件进行整理、压缩\n整理日志文件"},
           {kCurrencies, "设置、修改外币目录和汇率\n外币目录汇率"},
           {kAccounts, "设置、修改账户目录\n设置账户"},
           {kOpeningBalances, "设置、修改年初账户余额\n年初账户余额"}})
    r.setString(id, prompt);
  // These entries make the keys work; changing one here leaves the key name in the menu text as it
  // was, so both need the same edit.
  r.setAccelerators(kMainMenu, {{"Alt+1", kRelogin},
                                {"Alt+2", kTemplateBox},
                                {"Ctrl+N", platform::cmd::FileNew},
                                {"Ctrl+O", platform::cmd::FileOpen},
                                {"F12", kCalculator},
                                {"F1", platform::cmd::Help},
                                // The main frame's own keys.
                                {"Ctrl+S", platform::cmd::FileSave},
                                {"Shift+F1", platform::cmd::ContextHelp},
                                {"F6", platform::cmd::NextPane},
                                {"Shift+F6", platform::cmd::PrevPane}});
  // Tool bar 43120: the form documents' image strip (new, open, calculator, help).
  auto tool = [](int id, const char* tip, int image) {
    platform::ToolButton b;
    b.id = id;
    b.tip = tip;
    b.image = image;
    return b;
  };
  // The numbers 0, 1, 9 and 10 depend on the order of the pictures in the strip named at the end:
  // reordering that image changes the picture of a button. The login button has -1 and so names no
  // position in the strip.
  r.setToolBar(kMainMenu, {{tool(kRelogin, "操作环境注册", -1), platform::ToolButton{},
                            tool(platform::cmd::FileNew, "新建", 0), tool(platform::cmd::FileOpen, "打开", 1),
                            platform::ToolButton{}, tool(kCalculator, "计算器", 9),
                            tool(platform::cmd::Help, "帮助", 10)},
                           ":/qz/icons/adwaita/form-toolbar.png"});
}

// A second call for the same id replaces the first action. MapAppCommands itself sets kOperators,
// kSpecialPrint and kPassword, so another action for one of these must be set after it has run.
// Pass a callable function: an empty one still counts as supplied in HasCommandAction, and calling
// it throws std::bad_function_call.
void CQzApp::SetCommandAction(int id, std::function<bool()> action) {
  m_commandActions[id] = std::move(action);
}

// False has two meanings, no action supplied or an action that returned false; a caller that must
// tell them apart asks HasCommandAction first.
bool CQzApp::RunCommandAction(int id) {
  auto it = m_commandActions.find(id);
  return it != m_commandActions.end() && it->second();
}

// Combines up to three conditions: operator 101, a right in the operator's rights text, and no
// active document. For example, operator 102 with right "0006" may run kBackup while no document
// is active, but with one active even operator 101 may not.
bool CQzApp::IsAppCommandEnabled(int id) {
  using namespace qz_cmd;
  const bool admin = IsSystemOperator();
  const bool noDocument = !QzHasActiveDocument();
  switch (id) {
    case kRelogin:
      return noDocument;
    // Being operator 101 gives no exception in this case and the next; the right itself must be
    // held.
    case kRelationCheck:
      return HasPower("0003") || HasPower("0004");
    case kSpecialPrint:
      return HasPower("0005");
    case kYearFileInfo:
    case kNewYearFile:
    case kYearEndCarry:
    case kBusinessMonths:
    case kOperators:
    case kViewLog:
    case kExportInterface:
      return admin;
    case kBackup:
      return noDocument && (admin || HasPower("0006"));
    case kSqlMaintenance:
      return noDocument && (admin || HasPower("0007"));
    // Replacing or restoring the file under open documents would lose
    // their edits: these also need every document closed.
    case kRestore:
    case kCompactYearFile:
    case kCompactLogFile:
      return admin && noDocument;
    // Ids not named above, such as kPassword, kCalculator and FileNew, are open to every operator.
    // A new restricted command therefore needs its own case, or it is enabled for all.
    default:
      return true;
  }
}

// Maps commands in two groups. The first runs through the action table and is disabled while its
// entry is missing; the second, mapped with own(), carries its work with it and depends on
// IsAppCommandEnabled alone.
void CQzApp::MapAppCommands() {
  using namespace qz_cmd;
  // Commands whose work another part of the shell supplies (SetCommandAction);
  // without it the command is disabled.
  for (int id : {kPassword, kRelationCheck, kSpecialPrint, kYearFileInfo, kNewYearFile, kYearEndCarry,
                 kOperators, kBackup, kRestore, kSqlMaintenance, platform::cmd::AppAbout}) {
    // The action is looked up at each update and not at mapping time, so one supplied after this
    // loop still enables its command.
    mapUpdate(id, [this, id](platform::CommandUi& ui) {
      ui.enable(HasCommandAction(id) && IsAppCommandEnabled(id));
    });
    mapCommand(id, [this, id] {
      if (!IsAppCommandEnabled(id)) return;
      // The action runs for each id in the list, but its result matters for kRestore alone: true
      // there means logging in again, as the year file may have been replaced. The actions set
      // below return false for that reason.
      if (RunCommandAction(id) && id == kRestore) OpenYearFile({});
    });
  }

  // The operator dialogs on the year database.
  SetCommandAction(kOperators, [this] {
    CQzOperatorDlg dlg(m_env.GetDatabase());
    dlg.DoModal();
    return false;
  });
  SetCommandAction(kSpecialPrint, [this] {
    if (!m_env.GetDatabase()->isOpen()) return false;
    CQzSpecialPrintDlg dlg(m_env.GetDatabase());
    dlg.DoModal();
    return false;
  });
  // The dialog is given the number of the operator logged in at that moment, so it is read when
  // the command runs and not when it is mapped.
  SetCommandAction(kPassword, [this] {
    if (!m_env.GetDatabase()->isOpen()) return false;
    CQzPasswordDlg dlg(m_env.GetDatabase(), m_env.GetOperatorNo());
    dlg.DoModal();
    return false;
  });

  // Both lambdas copy id and work, because they run long after this function and its locals are
  // gone. The condition is tested once for the display and again when the command arrives.
  auto own = [this](int id, std::function<void()> work) {
    mapUpdate(id, [this, id](platform::CommandUi& ui) { ui.enable(IsAppCommandEnabled(id)); });
    mapCommand(id, [this, id, work] {
      if (IsAppCommandEnabled(id)) work();
    });
  };
  own(kRelogin, [this] { OpenYearFile({}); });
  // With the module box hidden, the first use of New or Open just shows it and stops, so the user
  // can see what is selected; a second use acts on the selection. With no tab selected nothing
  // happens.
  auto fromTemplate = [this](bool open) {
    if (!IsTemplateBoxVisible()) {
      ShowTemplateBox(true);
      return;
    }
    if (CQzDataType* type = GetCurrentDataType()) open ? type->OpenSelected() : type->NewSelected();
  };
  own(platform::cmd::FileNew, [fromTemplate] { fromTemplate(false); });
  own(platform::cmd::FileOpen, [fromTemplate] { fromTemplate(true); });
  own(kCalculator, [] {
    CQzCalcDlg dlg(false, "");
    dlg.DoModal();
  });
  own(platform::cmd::FilePrintSetup, [this] { ChoosePrinter(); });
  own(kBusinessMonths, [this] {
    CQzMonthDlg dlg(m_env.GetDatabase(), m_env.GetYear());
    dlg.DoModal();
  });
  // Modules are asked in registration order, and the first that reports an opened log document
  // ends the search.
  own(kViewLog, [this] {
    for (CQzDataType* type : m_arDataType)
      if (type->OpenLogDocument()) break;
  });
  own(kExportInterface, [this] {
    std::string folder;
    // A chooseFolder hook takes the place of the folder dialog. Cancelling either one leaves
    // without exporting anything.
    if (m_hooks.chooseFolder) {
      if (!m_hooks.chooseFolder(folder)) return;
    } else {
      CQzFolderDlg dlg("");
      if (dlg.DoModal() != IDOK) return;
      folder = dlg.GetPath();
    }
    ExportInterfaceData(folder);
  });
  own(kCompactYearFile, [this] { CompactYearFile(); });
  own(kCompactLogFile, [this] { CompactLogFile(); });
}

// Both texts end with an opening quotation mark; CompactDatabase appends the path and the closing
// mark. The 8 is the operation number written to the log on success.
void CQzApp::CompactYearFile() {
  CompactDatabase(m_env.GetDatabase(), "当前年度文件：“", "打开当前年度文件 “", 8);
}

// A switched-off log gets a message, while a log database that is not open is passed over
// silently.
void CQzApp::CompactLogFile() {
  if (m_nLogSwitch == 0) {
    platform::messageBox("日志开关未打开！", title(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return;
  }
  platform::db::Database* db = GetLogDatabase();
  if (!db || !db->isOpen()) return;
  CompactDatabase(db, "当前日志文件：“", "打开当前日志文件 “", 9);
}

// Copies the database into a temporary file, puts the copy in place of the original if it is
// smaller, then closes and reopens the same Database object. Callers keep using their pointer: on
// return it is open again, unless reopening failed, which ends the program.
void CQzApp::CompactDatabase(platform::db::Database* db, const std::string& reportHead,
                             const std::string& reopenFailure, int logOperation) {
  if (!db || !db->isOpen()) return;
  auto wait = std::make_unique<platform::WaitWindow>("正在整理数据文件，请稍候...");
  // Copied while the database is open, because the path is needed for the rename and for opening
  // it again after close().
  const std::string path = db->name();

  const long long before = FileSize(path);
  // The copy lies in the same folder as the original, so the rename below stays within one file
  // system, where it can replace the file in a single step.
  const std::string temp = path + "_qzCopy";
  std::string message;
  bool good = false;
  long long copied = 0;
  std::error_code ec;

  if (fs::exists(temp, ec)) {
    message = "“" + temp + "” 已存在！";
  } else if (!db->lockExclusive()) {
    // Another program has the file open: it must not be replaced under it.
    message = "数据文件“" + path + "”正在被使用，无法整理！";
  } else {
    // From the copy to the replacement the file stays held exclusively by
    // this open: another program can neither open it nor store rows that
    // the compacted copy would not have.
    try {
      db->compactTo(temp);
      good = true;
    } catch (const std::exception& e) {
      // The reason (a full disk) follows, so that the user knows what to do.
      message = "创建 “" + temp + "” 失败！\n" + e.what();
    }
    copied = FileSize(temp);
    // A copy that is not smaller brings no gain and is dropped; good stays true, so the user still
    // gets the report, showing 0 bytes saved.
    if (good && copied < before) {
      // The engine made the copy as a new file: it takes the permissions
      // of the file it replaces.
      QzTakeFileMode(path, temp);
      fs::rename(temp, path, ec);
      if (ec) {
        message = "更新数据库文件“" + path + "” 失败！";
        good = false;
      } else {
        // The new name is on the disk too, not only the compacted file.
        platform::syncFolder(fs::path(path).parent_path().string());
      }
    }
  }
  fs::remove(temp, ec);
  // Opened again (shared) below: on the compacted file when it replaced
  // the old one.
  db->close();

  wait->window()->hide();
  // This runs on the failure paths too, since db was closed in each case. The rest of the program
  // relies on this database, so a failed reopening ends the program instead of continuing without
  // it.
  if (!OpenDaoDatabase(db, path)) {
    platform::messageBox(reopenFailure + path + "” 失败！", title(), platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    // Released by hand because EndProgram ends the program at once, without waiting for the end of
    // this scope.
    wait.reset();
    EndProgram(1);
    return;
  }
  if (!good) {
    platform::messageBox(message, title(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
  } else {
    // Gives the size of the file now in place. With 1000 bytes before and a copy of 600, after is
    // 600 and 400 are saved; with a copy of 1200 the original stayed, so after is 1000 and 0 are
    // saved.
    const long long after = std::min(before, copied);
    const std::string report =
        reportHead + path + "”\n" +
        StrFormat("\t整理前：%d个字节\n\t整理后：%d个字节\n\t压缩了：%d个字节", before, after, before - after);
    // The compacted file is in place: a log that cannot be written leaves
    // the report to follow.
    QzLogStored(logOperation, "");
    platform::messageBox(report, title(), platform::MsgButtons::Ok, platform::MsgIcon::Information);
  }
}

// Writes the joined format texts of the modules into one file, then lets each module export its
// own data. The result speaks for the format file alone.
bool CQzApp::ExportInterfaceData(const std::string& chosen) {
  std::string folder = chosen;
  // Removes trailing separators but keeps the last character: "/data/out//" becomes "/data/out",
  // while "/" stays "/".
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\') && folder.size() > 1)
    folder.pop_back();
  platform::WaitWindow wait("正在导出数据，请稍候...");
  // The current directory belongs to the whole process, so each way out after this point has to
  // set it back.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(folder));

  CQzTextFile file;
  const std::string path = folder + "/" + GetSqlHelpFile();
  if (!file.OpenText(path, CQzTextFile::modeWrite | CQzTextFile::modeCreate | CQzTextFile::typeText, 1)) {
    QDir::setCurrent(previous);
    platform::messageBox("创建格式文件失败！", title(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  const std::string formats = GetInterfaceFormats();
  // Empty text is not an error: the file is then created without content and ok stays true. A
  // failed write does not stop the module exports below.
  bool ok = formats.empty() || file.WriteText(formats, 1);
  for (CQzDataType* type : m_arDataType) {
    // Set anew for each module, so that one which changes the current directory does not redirect
    // the next.
    QDir::setCurrent(QString::fromStdString(folder));
    type->ExportInterfaceData();
  }
  QDir::setCurrent(previous);
  // Close() stands first so that it runs even after a failed write; the other way round, && would
  // skip it. Its own failure also makes the result false.
  ok = file.Close() && ok;
  // A file that could not be written whole (a full disk) is not made, and
  // an earlier one stays: said as a file that could not be created.
  if (!ok)
    platform::messageBox("创建格式文件失败！", title(), platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
  return ok;
}
