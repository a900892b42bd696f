#pragma once
// Module descriptors. Every program module (the single-entry ledger, the
// report module, the operation-log browser of the shell) is described by one
// object of a CQzDataType subclass that the application owns for the
// program's lifetime and keeps in its module list, in registration order.
// The descriptor registers the module's document templates, gives the module
// its tab in the template box, and answers the application's broadcasts
// through the virtual hooks below; every hook has an empty default.
//
// Registering a module (what a subclass's Register does):
//   1. set m_nSoft, m_nMenuID and the default m_strLabel;
//   2. make each document template, hand the first to AddTemplate and add
//      the others to the application's templates directly;
//   3. call CQzDataType::Register, which replaces the label by the stored
//      one ("tablabel_%d" under the program's registry key) when it exists.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/framework/resources.h"

class CCaculateChild;
class CQzPageSetup;
class CQzVarSet;
namespace platform {
class DocTemplate;
namespace db {
class Database;
}
}  // namespace platform

// The registry key that holds the module labels: "Software\VeZaruv\" + the
// program's internal name + "\" + its version key (empty in this program).
inline constexpr char kQzLabelKey[] = "Software\\VeZaruv\\Qzlv\\";

class CQzDataType {
 public:
  CQzDataType() = default;
  virtual ~CQzDataType() = default;
  CQzDataType(const CQzDataType&) = delete;
  CQzDataType& operator=(const CQzDataType&) = delete;

  // Called once by the application after constructing the descriptor;
  // calls Register.
  virtual void Initialize();
  // Reads the stored label (a missing key or value keeps the default).
  // Subclasses set their module number, menu id and default label, register
  // their templates and then call the base.
  virtual void Register();

  // --- The template box pane. ---
  // Makes the module's pane as a child of `parent`; true on success. The
  // default creates nothing and succeeds.
  virtual bool CreatePane(QWidget* parent);
  // Refills the pane (after a document closed and when the box asks).
  virtual void RefreshPane() {}
  virtual void LoadPaneState() {}
  virtual void SavePaneState() {}

  // --- Year data files. ---
  // Creates or upgrades the module's own tables (new and opened year files).
  virtual void UpgradeTables(platform::db::Database* /*db*/) {}
  // Fills the module's default rows into a new year file; `n` is passed on
  // from the application.
  virtual void InsertDefaultRows(platform::db::Database* /*db*/, int /*n*/) {}

  // --- Permission catalogue. ---
  // Appends 2-character item codes and their names; the application makes
  // each the code GetPowerCode(module, item).
  virtual void GetPowerItems(std::vector<std::string>* /*items*/,
                             std::vector<std::string>* /*names*/) {}
  // Appends full 4-character codes and their names.
  virtual void GetExtraPowers(std::vector<std::string>* /*codes*/,
                              std::vector<std::string>* /*names*/) {}

  // Appends every table and column holding values of the named kind (for
  // example operator codes), each with an extra condition or "".
  virtual void GetReferences(const std::string& /*valueName*/,
                             std::vector<std::string>* /*tables*/,
                             std::vector<std::string>* /*columns*/,
                             std::vector<std::string>* /*conditions*/) {}

  // The module that owns form kind `nFlag` fills the page setup defaults.
  virtual void GetDefaultPageSetup(int /*nFlag*/, const std::string& /*fieldMode*/,
                                   CQzPageSetup* /*setup*/) {}

  // --- New year files and the year-end carry-forward. ---
  // Appends the names of the tables a new year file copies.
  virtual void GetCopyTables(platform::db::Database* /*db*/,
                             std::vector<std::string>* /*tables*/) {}
  // Appends the module's carry-forward items (codes, names, tables).
  virtual void GetCarryItems(std::vector<int>* /*codes*/, std::vector<std::string>* /*names*/,
                             std::vector<std::string>* /*tables*/) {}
  // Carries one chosen item (hundreds digit of its code, its last two
  // digits) from one year file into the next; `parent` may be null. True
  // when the item was carried. A module that refuses the item says why and
  // returns false; a database error passes to the caller as
  // platform::db::Error. Either way the next year's file is as it was.
  virtual bool CarryForward(int /*group*/, int /*item*/, platform::db::Database* /*from*/,
                            platform::db::Database* /*to*/, QWidget* /*parent*/) {
    return true;
  }

  // --- Business months. ---
  // Asked before a month boundary changes; one false refuses the change.
  virtual bool CanChangeMonth(int /*n*/, const std::string& /*oldValue*/,
                              const std::string& /*newValue*/) {
    return true;
  }
  virtual void OnMonthChanged(int /*n*/, const std::string& /*oldValue*/,
                              const std::string& /*newValue*/) {}

  // A formula function the evaluators do not know: 0 not handled, 1 handled
  // (value and type set), any other value a failure with the error left in
  // the evaluator.
  virtual int CallFunction(CCaculateChild* /*calc*/, const std::string& /*name*/,
                           const std::string& /*args*/, std::string* /*value*/, int* /*type*/) {
    return 0;
  }

  // Special printing: appends printable field numbers and names (kind -1:
  // the print kinds), or writes the default fields of a kind into `db`.
  virtual void GetPrintFields(int /*n*/, int /*kind*/, std::vector<int>* /*numbers*/,
                              std::vector<std::string>* /*names*/,
                              platform::db::Database* /*db*/) {}

  // The module's text; the application joins those of all modules.
  virtual std::string GetModuleText() { return {}; }
  // Writes the module's interface files into the current folder.
  virtual void ExportInterfaceData() {}
  // Appends the module's default formula variables.
  virtual void GetDefaultVars(CQzVarSet& /*set*/) {}

  // --- Template box commands. ---
  // The first popup of the module's context menu; null when it has none.
  virtual const platform::Menu* GetContextMenu() { return nullptr; }
  // Opens the operation log; false when nothing was done.
  virtual bool OpenLogDocument() { return false; }
  // Creates a new document from, or opens, the pane's selected entry.
  virtual int NewSelected() { return 0; }
  virtual int OpenSelected() { return 0; }

  // --- Operation log. ---
  // Appends the operations this module adds to the application's module-0
  // operations.
  virtual void AddAppLogOperations(std::vector<int>* /*numbers*/,
                                   std::vector<std::string>* /*names*/) {}
  // Fills the module's own operation numbers and names.
  virtual void GetLogOperations(std::vector<int>* /*numbers*/,
                                std::vector<std::string>* /*names*/) {}

  // A broadcast of the application, run under a wait window.
  virtual void OnModuleNotify(int /*n*/, const std::string& /*text*/) {}

  // Hands the descriptor and its first document template to the
  // application, which appends the descriptor to its module list and takes
  // the template into its templates (it owns it from then on). Called
  // exactly once, for the first template.
  void AddTemplate(platform::DocTemplate* first);
  // Stores the label under the registry key; failures are not reported.
  void SaveLabel();
  // The module's pane in the template box; not owned (null once the box
  // has destroyed it).
  QWidget* GetPane() const { return m_pPane.data(); }

  int GetSoft() const { return m_nSoft; }
  int GetMenuID() const { return m_nMenuID; }
  const std::string& GetLabel() const { return m_strLabel; }
  void SetLabel(const std::string& label) { m_strLabel = label; }

  // The permission code of item `item` of module `soft`: the last four
  // characters of soft + 100 followed by the item ("%d%s"), so module 2 item
  // "13" is "0213".
  static std::string GetPowerCode(int soft, const std::string& item);

 protected:
  QPointer<QWidget> m_pPane;   // not owned
  int m_nSoft = -1;            // module number; -1 until Register sets it
  int m_nMenuID = 0;           // resource id of the context menu
  std::string m_strLabel;      // the tab caption
};
