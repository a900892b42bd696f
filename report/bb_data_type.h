#pragma once
// The report module's descriptor (module 3, template 304, label "报表"),
// kept by the application for the program's lifetime. It registers the
// report document template, puts the report tree into the module box, creates and
// upgrades the report tables of every year data file, names the module's
// operator rights, carries report formats into a new year file, answers the
// report formula functions and supplies the default formula variables of
// reports.
//
// The report tables of a year data file are bbInfo to bbInfo7 (see
// qz_rn_tables.h); report sizes in bbInfo are stored negated.

#include <string>
#include <vector>

#include "forms/qz_data_type.h"

// The report module's number (its data kind and the first digits of its rights).
inline constexpr int kReportModule = 3;

// Whether the logged-in operator may calculate, audit and save reports: he
// holds a right of the report module ("导出报表" 0303 or "载入报表" 0304) and
// is not the system operator "101", for whom every report command but the
// calculator, refresh and help is off.
bool QzrnHasReportRight();
// QzrnHasReportRight; when it fails, an error box names the missing right
// and what could not be done (`action`, such as "计算报表").
bool QzrnCheckReportRight(const std::string& action);

class CBbDataType : public CQzDataType {
 public:
  static constexpr int kModule = kReportModule;
  static constexpr int kTemplateId = 304;

  CBbDataType();
  ~CBbDataType() override;

  // Module number 3, template id 304, label "报表"; registers the module
  // with the application, then reads the saved label.
  void Register() override;

  // The report tree (CQzrnTree) as the module's pane in the module box.
  bool CreatePane(QWidget* parent) override;
  // Refills the tree from the catalogue of the open year file.
  void RefreshPane() override;
  // The module box's new and open commands: the tree's New and Open.
  int NewSelected() override;
  int OpenSelected() override;

  // Creates the eight report tables in a new file, converts a file of the
  // single-level report format, drops the old format tables and stores
  // positive report sizes negated. Each conversion is one transaction; a
  // database error is thrown and leaves the file as it was.
  void UpgradeTables(platform::db::Database* db) override;
  // "03" "导出报表" and "04" "载入报表".
  void GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) override;
  // Item 0 "报表表样" with the tables "bbInfo bbInfo1".
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override;
  // Group 0, item 0: appends the report formats of `from` to `to`. A report
  // whose number `to` already holds is skipped whole, so two reports are
  // never merged and carrying twice adds nothing. One transaction on `to`.
  bool CarryForward(int group, int item, platform::db::Database* from, platform::db::Database* to,
                    QWidget* parent) override;
  // The fifteen report functions: 1 done, -1 failed (error in `calc`), 0
  // not one of them.
  int CallFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                   std::string* value, int* type) override;
  // The default variables of reports (25, and "#dw", "#dwa" when the open
  // year file has a table BmYs).
  void GetDefaultVars(CQzVarSet& set) override;

  // The sixteen statements that create the report tables of a new file.
  static void CreateTables(platform::db::Database* db);

  // The rich form of the report view's last range copy, shared by every
  // report window.
  std::string m_strClipText;
};
