#pragma once
// What the lower layers (data access, formulas, forms) need of the
// application shell. The shell implements QzAppServices and installs its
// object at start-up with QzSetApp; tests install a fake (qz_app_fake.h).
// Until something is installed, QzGetApp gives an application with nothing
// open: no year or parameter file, no operator, no modules.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"

// The caption of the modules' message boxes.
inline constexpr char kQzMessageCaption[] = "Ravonel软件";

class CCaculateChild;
class CQzVarSet;
class CQzDataType;
class CQzPageSetup;
class CQzWndRects;
namespace platform {
class DocTemplate;
class PrinterDevice;
}  // namespace platform

class QzAppServices {
 public:
  virtual ~QzAppServices() = default;

  // The open year data file; null when none is open. Its name() is the
  // file's full path.
  virtual platform::db::Database* GetYearDatabase() = 0;
  // The parameter file, open for the program's lifetime; null when none.
  virtual platform::db::Database* GetParamDatabase() = 0;

  // The logged-in operator's code (such as "101") and name.
  virtual std::string GetOperatorNo() = 0;
  virtual std::string GetOperatorName() = 0;

  // Finds the first registered module descriptor of module `nSoft` and has
  // it append its module's default formula variables to `set`. Adds nothing
  // when no descriptor has that number or the module has no defaults.
  virtual void GetDefaultVars(int nSoft, CQzVarSet& set) = 0;

  // Offers a formula function that the evaluator does not know to each
  // registered module descriptor in registration order and returns the
  // first non-zero result: 1 success (value and type set), any other
  // non-zero value failure with the error code left in `calc`; 0 when no
  // module handled the name.
  virtual int CallModuleFunction(CCaculateChild* calc, const std::string& name,
                                 const std::string& args, std::string* value, int* type) = 0;

  // --- Module list (the shell's registry of module descriptors). ---
  // Appends a descriptor to the module list (registration order is the
  // module box's tab order) and adds its first template to the application,
  // which owns the template from then on.
  virtual void AddDataType(CQzDataType* /*type*/, platform::DocTemplate* /*first*/) {}
  // The first registered descriptor with module number `nSoft`; null if none.
  virtual CQzDataType* FindDataType(int /*nSoft*/) { return nullptr; }
  // The descriptor of the module box's selected tab; null if none.
  virtual CQzDataType* GetCurrentDataType() { return nullptr; }
  // Shows or hides the main frame's module box at once.
  virtual void ShowTemplateBox(bool /*show*/) {}
  // Shows or hides the main frame's tool bar (43120) and status bar (43121).
  virtual void ShowMainBars(bool /*show*/) {}

  // --- Rights and the operation log. ---
  // True when the logged-in operator holds the 4-character permission code.
  virtual bool HasPower(const std::string& /*code*/) { return true; }
  // True when the operator holds the export permission "0012".
  virtual bool CanExport() { return HasPower("0012"); }
  // The name of a permission code in the permission catalogue ("会计账簿"
  // for "0201"); empty for a code it does not hold.
  virtual std::string GetPowerName(const std::string& /*code*/) { return {}; }
  // Writes one operation-log row of operation 29 (export) when logging is on.
  virtual void LogExport(const std::string& text) { WriteLog(29, text); }
  // Writes one operation-log row when logging is on; an empty note becomes
  // the operation's name. What constructing a log item does.
  virtual void WriteLog(int /*operation*/, const std::string& /*note*/) {}

  // --- The year-data environment. ---
  // The data root under which the account sets lie (their folders, each
  // with its year files); empty when none is known.
  virtual std::string GetDataRoot() { return {}; }
  // With flag 0 the values already read; non-zero re-reads SYSTAB first.
  virtual std::string GetUnitName(int /*flag*/ = 0) { return {}; }
  virtual std::string GetSupervisorName(int /*flag*/ = 0) { return {}; }
  virtual int GetYear(int /*flag*/ = 0) { return 0; }
  // Creates the whole schema of a year data file in `db`.
  virtual void CreateTables(platform::db::Database* /*db*/) {}
  // The kinds of table documents being initialised, each as " %d ".
  virtual std::string& PendingKinds() { return pendingKinds_; }

  // --- Printing. ---
  // Takes the default printer when none is held, checks the record's paper
  // and margins on it (CheckPaperAndMargins) and keeps the unprintable left
  // and top offsets (0.1 mm) as the printing state. False when no printer
  // settings resulted (the reason has been shown).
  virtual bool GetPrinterDC(std::array<int, 10>& /*record*/,
                            std::unique_ptr<platform::PrinterDevice>* /*dc*/ = nullptr) {
    return false;
  }
  // The printing state: the unprintable left and top offsets, 0.1 mm.
  virtual int GetPrintOffsetX() { return 0; }
  virtual int GetPrintOffsetY() { return 0; }
  // Lets every module adjust a page setup record for form kind `nFlag` and
  // the column layout `fieldMode`.
  virtual void GetDefaultPageSetup(int /*nFlag*/, const std::string& /*fieldMode*/,
                                   CQzPageSetup* /*record*/) {}
  // Empties both lists, then lets every module add its special-print kinds
  // (kind -1) or write the default fields of `kind` into `db`.
  virtual void GetPrintFields(int /*n*/, int /*kind*/, std::vector<int>& numbers,
                              std::vector<std::string>& names, platform::db::Database* /*db*/) {
    numbers.clear();
    names.clear();
  }

  // --- Archives (backup archive format). ---
  // Writes the whole bound database into an archive file; false on failure
  // (the archive code has reported it).
  virtual bool SaveArchive(platform::db::Database* /*db*/, const std::string& /*path*/) {
    return false;
  }
  // Restores (mode 2) or imports from an archive file into `db`.
  virtual bool LoadArchive(platform::db::Database* /*db*/, const std::string& /*path*/,
                           int /*mode*/) {
    return false;
  }

  // --- Business months (the month dialog asks the modules). ---
  // True when every module agrees that business month `month` (CsN 1 to 13)
  // may change from `oldDate` to `newDate`; a module that refuses has said why.
  virtual bool CanChangeMonth(int /*month*/, const std::string& /*oldDate*/,
                              const std::string& /*newDate*/) {
    return true;
  }
  // Tells every module that the date of business month `month` changed.
  virtual void OnMonthChanged(int /*month*/, const std::string& /*oldDate*/,
                              const std::string& /*newDate*/) {}

 private:
  std::string pendingKinds_;

 public:
  // --- Dialog placement (placed dialogs). ---
  // The window-rectangle store the application keeps for the program's
  // lifetime (loaded from and saved to the parameter file by the shell).
  // The default is one store of the process.
  virtual CQzWndRects& GetWndRects();

  // --- Per-program settings key (export file dialog). ---
  // The key "Software\RoDadi\<program type>\<registry name>" keeps the
  // program's per-user choices, such as the last export folder and type.
  virtual int GetSoftType() { return 3; }
  virtual std::string GetRegistryName() { return "Qzlv"; }

  // --- Module list enumeration (references across modules' tables). ---
  // Every registered module descriptor in registration order.
  virtual std::vector<CQzDataType*> GetDataTypes() { return {}; }

  // --- Account books and the account list (adjacent year files). ---
  // The next (previous = false) or previous year's file of the open
  // account set when it exists, else an empty text.
  virtual std::string GetAdjacentYearFile(bool /*previous*/) { return {}; }
  // The month value MM of the open year file's SYSTAB row.
  virtual int GetSysTabMonth() { return 0; }
  // Asked before an account without sub-accounts receives its first one.
  virtual bool CanDeleteAccount(const std::string& /*table*/, const std::string& /*code*/) {
    return true;
  }
};

// The application object. Never fails.
QzAppServices& QzGetApp();
// Installs the application object (not owned); null restores the empty one.
void QzSetApp(QzAppServices* app);

// The message that the operator lacks the permission `code`: "您没有“会计账簿”
// （0201）的操作权限！", the name from the permission catalogue.
std::string QzMissingRightText(const std::string& code);

// Writes the log entries of a change already stored in the year file. The
// log is a file of its own: when it cannot be written (busy in another
// program, a full disk) the change stands, the failure is said once with
// "操作已完成，但未能写入操作日志：", the entries after it are not tried,
// and the caller goes on as after a success, so that what the windows show
// is what is stored.
void QzLogStored(const std::vector<std::pair<int, std::string>>& entries);
void QzLogStored(int operation, const std::string& note);

// Shorthands for QzGetApp().GetYearDatabase() and GetParamDatabase().
platform::db::Database* QzGetDatabase();
platform::db::Database* QzGetParamDatabase();
