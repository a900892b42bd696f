#pragma once
// The application object: the single root of the running program. This
// part holds what needs no window: the year-data environment, the window
// rectangles, the parameter file with the log switch and the updater
// options, the document-type texts, the data version, the year-file schema
// (CreateTables) and the default rows of a new year (InsertDefaultRows).
// It also keeps the module registry: the module descriptors in registration
// order and the catalogues and broadcasts that ask every module in turn,
// the application's own entries (module 0) first. The operation log's
// current task, log database and switch live here too (CQzLogItem).
// The windowed start-up and the commands build on it.
//
// Lower layers reach it through QzGetApp() (QzAppServices).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/qz_app_services.h"
#include <QStringList>
#include <QWidget>

#include "platform/framework/application.h"
#include "platform/framework/desktop_services.h"
#include "platform/framework/main_frame.h"
#include "platform/qt/qt_window_relations.h"
#include "platform/services/printers.h"
#include "shell/qz_app_startup.h"
#include "foundation/qz_wnd_rects.h"
#include "platform/db/database.h"
#include "shell/qz_environment.h"
#include "shell/qz_log_item.h"

class CQzDataType;
namespace platform {
class DocTemplate;
}

class CQzApp : public platform::Application, public QzAppServices {
 public:
  CQzApp();
  ~CQzApp() override;
  CQzApp(const CQzApp&) = delete;
  CQzApp& operator=(const CQzApp&) = delete;

  // The registered module descriptors in registration order (not owned
  // here); the position of a descriptor is its tab in the module box.
  std::vector<CQzDataType*> m_arDataType;
  // The year-data environment of the run.
  CQzEnvironment m_env;
  // Dialog positions, loaded from the parameter file at start-up.
  CQzWndRects m_wndRects;
  // Bitmap of the main window's client area; 0 for none.
  int m_nClientPicture = 0;
  // The left and top margins of the paper record last prepared for printing.
  int m_nPrintOffsetX = 0;
  int m_nPrintOffsetY = 0;
  // Options passed to the updater; read from the parameter file.
  int m_nUpdaterOptions = 3;
  // Document-type texts (GetDocTypeStrings).
  int m_nSoftType = 3;
  std::string m_strVersionLabel;
  std::string m_strFullVersion;
  std::string m_strExt = "lvd";
  std::string m_strFileTypeDesc = "Ravonel单式账数据文件";
  std::string m_strInternalName = "Qzlv";
  std::string m_strProductName = "Ravonel单式账软件";
  std::string m_strModulePrefix;
  // The parameter file, open from start-up to exit.
  platform::db::Database m_paramDb;
  // 1 while operation-log entries are written; 0 when the parameter file
  // switches logging off.
  int m_nLogSwitch = 1;

  // The operation log: the current task and its database.
  CQzLogItem m_logTask;
  platform::db::Database m_logDb;
  // The module box's selected tab; -1 for none (set by the main frame).
  int m_nSelectedTab = -1;

  // Creates the framework schema of a year data file in `db` and lets every
  // module create or upgrade its tables. One transaction: a failing
  // statement raises platform::db::Error and nothing is created.
  void CreateTables(platform::db::Database* db) override;
  // Writes the default rows of a new year file: the identity row, the
  // operators 101 and 102 with the initial password and their rights, the
  // business months, then every module's rows. One transaction.
  virtual void InsertDefaultRows(platform::db::Database* db, int year);

  // ---- Module registry ----
  // Appends the descriptor (once) and takes its first template: into the
  // running platform::Application's templates when there is one, else the
  // application object keeps it until it ends.
  void AddDataType(CQzDataType* type, platform::DocTemplate* first) override;
  // The first descriptor of module `nSoft` in registration order; null if none.
  CQzDataType* FindDataType(int nSoft) override;
  // The descriptor of the module box's selected tab; null if none.
  CQzDataType* GetCurrentDataType() override;
  // Every registered descriptor, in registration order.
  std::vector<CQzDataType*> GetDataTypes() override { return m_arDataType; }
  // The permission catalogue: the application's seven codes, then every
  // module's whole codes (GetExtraPowers; a repeated code keeps its first
  // entry), then every module's items as GetPowerCode(module, item).
  virtual void GetPowerList(std::vector<std::string>& codes, std::vector<std::string>& names);
  // The log-operation catalogue of module 0: the application's 22
  // operations, then those the modules add (AddAppLogOperations); a
  // repeated number keeps its first entry.
  virtual void GetLogOperations(std::vector<int>& numbers, std::vector<std::string>& names);
  // True when no table of any module refers to the value of `kind` (the
  // referenced table, "OPR" for operators): the text, quoted, or *value
  // when given. A count that fails refuses (false).
  virtual bool CountReferences(platform::db::Database* db, const std::string& kind,
                               const std::string& text, const int* value = nullptr);
  // Rewrites the value in every table that refers to it (errors raise
  // platform::db::Error; statements already run stay done).
  virtual void RenameReferences(platform::db::Database* db, const std::string& kind,
                                const std::string& oldText, const std::string& newText,
                                const int* oldValue = nullptr, const int* newValue = nullptr);
  // The carry-forward items of every module, coded module × 1000 + kind ×
  // 100 + item; an item of kind 1 or more whose item number an earlier such
  // item (of any module) took is dropped.
  virtual void GetCarryItems(std::vector<int>& codes, std::vector<std::string>& names,
                             std::vector<std::string>& tables);
  // Appends the framework tables, then the tables every module names, from
  // `source` to `target`, in one transaction on the target. False (and the
  // target as before) when a table cannot be copied; its name in `failed`.
  virtual bool GetCopyTables(platform::db::Database* source, platform::db::Database* target,
                             std::string* failed = nullptr);
  void GetDefaultPageSetup(int nFlag, const std::string& fieldMode, CQzPageSetup* record) override;
  // Asked by the account list before an account receives sub-accounts.
  bool CanDeleteAccount(const std::string& table, const std::string& code) override;
  // False at the first module that refuses; later ones are not asked.
  bool CanChangeMonth(int month, const std::string& oldDate, const std::string& newDate) override;
  void OnMonthChanged(int month, const std::string& oldDate, const std::string& newDate) override;
  void GetPrintFields(int n, int kind, std::vector<int>& numbers, std::vector<std::string>& names,
                      platform::db::Database* db) override;
  // Passes a notice to every module, under the wait window when there is a
  // QApplication.
  virtual void NotifyModules(int n, const std::string& text);
  // Every module's text, joined.
  virtual std::string GetInterfaceFormats();
  // An operation-log entry (CQzLogItem).
  void WriteLog(int operation, const std::string& note) override;

  // Opens or creates the parameter file (GetParameterFilePath) and reads
  // the window rectangles, the log switch and the updater options. False,
  // after the message "无法使用数据库，请重新安装软件！" with the file's
  // path, when the file cannot be opened or made; when it is missing and
  // its folder (or the first one above it that exists) cannot be written,
  // the message names that folder instead.
  bool OpenParameterFile();
  // qzlv.PST in the per-user application folder ($XDG_DATA_HOME/qzlv).
  virtual std::string GetParameterFilePath() const;
  static std::string DefaultParameterFilePath();
  // Starts, on a thread of its own, the slow password check of the default
  // parameter file (the one the program opens first), for main() to call
  // before anything else: the check is then made while Qt starts.
  // InitInstance waits for it; nothing is opened or locked.
  static void CheckParameterFileAhead();

  virtual int GetDataVersion() { return 7; }
  virtual int GetDataRevision() { return 18; }
  // The data-version row's value: the version left-aligned in 4
  // characters, then the revision ("7   18").
  std::string GetDataVersionText();

  // The initial password of the operators of a new year file: a setting
  // (kInitialPasswordKey, value kInitialPasswordName; the user's value wins
  // over the machine's), empty by default.
  static constexpr const char* kInitialPasswordKey = "Software\\VeZaruv\\Qzlv\\Operators";
  static constexpr const char* kInitialPasswordName = "InitialPassword";
  static std::string GetInitialPassword();

  // QzAppServices.
  platform::db::Database* GetYearDatabase() override;
  platform::db::Database* GetParamDatabase() override;
  std::string GetOperatorNo() override { return m_env.GetOperatorNo(); }
  std::string GetOperatorName() override { return m_env.GetOperatorName(); }
  void GetDefaultVars(int nSoft, CQzVarSet& set) override;
  int CallModuleFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                         std::string* value, int* type) override;
  // True when the operator's rights text holds the code; no operator is
  // excepted.
  bool HasPower(const std::string& code) override;
  std::string GetPowerName(const std::string& code) override;
  std::string GetUnitName(int flag = 0) override { return m_env.GetUnitName(flag); }
  std::string GetSupervisorName(int flag = 0) override { return m_env.GetSupervisorName(flag); }
  int GetYear(int flag = 0) override { return m_env.GetYear(flag); }
  std::string GetDataRoot() override { return m_env.GetDataRoot(); }
  int GetPrintOffsetX() override { return m_nPrintOffsetX; }
  int GetPrintOffsetY() override { return m_nPrintOffsetY; }
  // Account books: the year file's month.
  int GetSysTabMonth() override { return m_env.GetSysTabMonth(); }

  // --- Start-up, shut-down, login, printing and the application commands
  // (qz_app_startup.cpp, qz_app_commands.cpp, qz_engine_check.cpp). ---
  // The replaceable parts of start-up: splash, main frame, dialog 815, exit.
  CQzStartupHooks m_hooks;
  // Start-up with the program's arguments (the first is the program). False
  // when start-up failed; the caller then runs ExitInstance and ends.
  virtual bool InitInstance(const QStringList& args);
  // Shut-down: window rectangles saved, log task ended, year file closed.
  // Returns the exit code.
  virtual int ExitInstance();
  // Login and opening of a year data file; an empty path logs in again
  // (re-login) or starts from the remembered settings.
  virtual bool OpenYearFile(const std::string& path);
  // The program's document-type texts (program type, version label,
  // extension, file-type description, internal and product name).
  virtual void GetDocTypeStrings();
  // The program's class registers its module descriptors here.
  virtual void RegisterDataTypes() {}
  // Called by the main frame when it builds its module box.
  virtual void OnCreateTemplateBox() {}
  virtual std::string GetSqlHelpFile() { return "ZEVO.TXT"; }
  // The version text and the edition letter: settings of the build.
  virtual std::string GetVersionText();
  std::string GetEditionLetter() const;
  // The version label (edition letter, version text, the program's own
  // label): the last level of every registry key of the program.
  const std::string& GetVersionLabel() const { return m_strVersionLabel; }
  const std::string& GetFullVersion() const { return m_strFullVersion; }
  // "Software\RoDadi\<type>\<label>".
  std::string GetSoftKey() const;
  // Registers the data-file type with the desktop.
  bool RegisterDataFileType();
  // The database-engine self-check of start-up.
  bool CheckDatabaseEngine();
  // The per-user folder of the engine's test database.
  virtual std::string GetEngineTestFolder() const;
  // Chooses the application's printer on first use and prepares the paper.
  bool GetPrinterDC(std::array<int, 10>& record,
                    std::unique_ptr<platform::PrinterDevice>* dc = nullptr) override;
  // Saves default page setups (field mode "0") for each form number.
  static void InitPageSetups(platform::db::Database* db, const std::vector<int>& forms);
  void ShowTemplateBox(bool show) override;
  bool IsTemplateBoxVisible();
  // The module box's selected tab; -1 when none.
  int GetSelectedModuleTab();
  // HasPower of the code of a module's item ("%d%s" of module + 100 and
  // the item, its last 4 characters).
  static bool HasPowerNo(int module, const std::string& item);
  // The main window; null before start-up made it.
  platform::MainFrame* GetMainFrame() const { return mainFrame(); }
  // Ends the program at once with `code` after the databases are closed.
  void EndProgram(int code);
  // The current log task after a login (the program ends with 1 when the
  // log file cannot be opened) and at exit.
  virtual void BeginLogWork(const std::string& previousOperator);
  virtual void EndLogWork();
  virtual platform::db::Database* GetLogDatabase() { return &m_logDb; }
  // Rewrites operator passwords that are not in the current stored form.
  virtual void UpgradePasswords(platform::db::Database* db);
  // The commands of menu 128 (and 310 in the program's class): enable tests
  // and handlers. Each handler tests again.
  bool IsSystemOperator() const { return m_env.GetOperatorNo() == "101"; }
  virtual bool IsAppCommandEnabled(int id);
  // The compaction of the year file (43113) and the log file (43114).
  void CompactYearFile();
  void CompactLogFile();
  // The interface-data export (43132) into `folder`; false after a message
  // when the format file cannot be made.
  bool ExportInterfaceData(const std::string& folder);
  // Work of a command that another part of the shell supplies (a dialog);
  // a command without it is disabled. For 43118 a true result logs in again.
  void SetCommandAction(int id, std::function<bool()> action);
  bool HasCommandAction(int id) const { return m_commandActions.count(id) != 0; }
  // Runs the supplied work of a command; false when there is none.
  bool RunCommandAction(int id);
  // Shows the print dialog for the application's printer; false when cancelled.
  bool ChoosePrinter();
  // The printer chosen for the program and its settings.
  std::string m_strPrinter;
  std::optional<platform::PrinterMode> m_printerMode;

  // --- Backup archives (CQzMDBBak, qz_app_archive.cpp). ---
  bool SaveArchive(platform::db::Database* db, const std::string& path) override;
  bool LoadArchive(platform::db::Database* db, const std::string& path, int mode) override;

  // --- Main frame bars while document windows are open. ---
  // Shows or hides the main frame's status bar and its own tool bars.
  void ShowMainBars(bool show) override;

 protected:
  // Maps the commands of menu 128 with their enable tests.
  void MapAppCommands();
  // Runs one compaction; `report` is the first line of the report.
  void CompactDatabase(platform::db::Database* db, const std::string& reportHead,
                       const std::string& reopenFailure, int logOperation);
  void RestoreModuleTab();
  // Starts, on other threads, the slow password checks of files that
  // start-up is about to open: the parameter file, a year file (named on the
  // command line or remembered from the last session) and its log; an empty
  // name is passed over.
  void CheckPasswordsAhead(const std::string& parameterFile, const std::string& yearFile);
  void PlaceTemplateBox();
  void RefreshDataVersionRows();
  // Destroys the main frame and removes the desktop services.
  void ReleaseWindows();

 private:
  std::unique_ptr<platform::DesktopServices> m_desktop;
  std::unique_ptr<platform::QtWindowRelations> m_relations;
  std::unique_ptr<platform::MainFrame> m_frame;
  std::unique_ptr<QWidget> m_splash;
  std::map<int, std::function<bool()>> m_commandActions;

 private:
  // First templates kept while no platform::Application runs.
  std::vector<std::unique_ptr<platform::DocTemplate>> m_ownTemplates;
};

// The shell's application object, or null when the installed one is not the
// shell's (tests that install a fake).
inline CQzApp* QzShellApp() { return dynamic_cast<CQzApp*>(&QzGetApp()); }
