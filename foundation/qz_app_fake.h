#pragma once
// A scriptable application object for tests of code that calls the shell.
//
//   FakeQzApp app;
//   app.yearDb = &db;
//   app.operatorName = "张三";
//   ScopedQzApp scope(&app);

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_wnd_rects.h"

class FakeQzApp : public QzAppServices {
 public:
  platform::db::Database* yearDb = nullptr;
  platform::db::Database* paramDb = nullptr;
  std::string operatorNo;
  std::string operatorName;
  // Called by GetDefaultVars when set.
  std::function<void(int nSoft, CQzVarSet& set)> defaultVars;
  // Called by CallModuleFunction when set; 0 (not handled) otherwise.
  std::function<int(CCaculateChild* calc, const std::string& name, const std::string& args,
                    std::string* value, int* type)>
      moduleFunction;
  int moduleCalls = 0;  // number of CallModuleFunction calls
  // Permission codes held; empty with allPowers set means every right.
  std::string powers;
  bool allPowers = true;
  // Operation-log rows written: (operation, note).
  std::vector<std::pair<int, std::string>> logRows;
  // When set, writing a log entry fails with it (the log busy, a full disk).
  std::function<void()> logFailure;
  std::string unitName, supervisorName;
  std::string dataRoot;  // GetDataRoot
  int year = 0;
  // Optional hooks for the services below.
  std::function<void(platform::db::Database* db)> createTables;
  std::function<bool(std::array<int, 10>& record)> printerDC;
  std::function<void(int nFlag, const std::string& fieldMode, CQzPageSetup* record)>
      defaultPageSetup;
  std::function<void(int n, int kind, std::vector<int>& numbers, std::vector<std::string>& names,
                     platform::db::Database* db)>
      printFields;
  int printOffsetX = 0, printOffsetY = 0;

  platform::db::Database* GetYearDatabase() override { return yearDb; }
  platform::db::Database* GetParamDatabase() override { return paramDb; }
  std::string GetOperatorNo() override { return operatorNo; }
  std::string GetOperatorName() override { return operatorName; }
  void GetDefaultVars(int nSoft, CQzVarSet& set) override {
    if (defaultVars) defaultVars(nSoft, set);
  }
  int CallModuleFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                         std::string* value, int* type) override {
    ++moduleCalls;
    return moduleFunction ? moduleFunction(calc, name, args, value, type) : 0;
  }
  bool HasPower(const std::string& code) override {
    return allPowers || powers.find(code) != std::string::npos;
  }
  void WriteLog(int operation, const std::string& note) override {
    if (logFailure) logFailure();
    logRows.emplace_back(operation, note);
  }
  std::string GetUnitName(int) override { return unitName; }
  std::string GetDataRoot() override { return dataRoot; }
  std::string GetSupervisorName(int) override { return supervisorName; }
  int GetYear(int) override { return year; }
  void CreateTables(platform::db::Database* db) override {
    if (createTables) createTables(db);
  }
  bool GetPrinterDC(std::array<int, 10>& record,
                    std::unique_ptr<platform::PrinterDevice>*) override {
    return printerDC ? printerDC(record) : false;
  }
  int GetPrintOffsetX() override { return printOffsetX; }
  int GetPrintOffsetY() override { return printOffsetY; }
  void GetDefaultPageSetup(int nFlag, const std::string& fieldMode,
                           CQzPageSetup* record) override {
    if (defaultPageSetup) defaultPageSetup(nFlag, fieldMode, record);
  }
  void GetPrintFields(int n, int kind, std::vector<int>& numbers, std::vector<std::string>& names,
                      platform::db::Database* db) override {
    numbers.clear();
    names.clear();
    if (printFields) printFields(n, kind, numbers, names, db);
  }

  // Module list and main frame (document templates and form frames).
  // Module list: AddDataType appends here and hands the template to
  // addTemplate (which then owns it) when set.
  std::vector<CQzDataType*> dataTypes;
  std::function<void(platform::DocTemplate* first)> addTemplate;
  // FindDataType asks this when set (the fake cannot read module numbers).
  std::function<CQzDataType*(int nSoft)> findDataType;
  CQzDataType* currentDataType = nullptr;
  bool templateBoxShown = true;
  bool mainBarsShown = true;
  void AddDataType(CQzDataType* type, platform::DocTemplate* first) override {
    dataTypes.push_back(type);
    if (addTemplate && first) addTemplate(first);
  }
  CQzDataType* FindDataType(int nSoft) override {
    return findDataType ? findDataType(nSoft) : nullptr;
  }
  CQzDataType* GetCurrentDataType() override { return currentDataType; }
  void ShowTemplateBox(bool show) override { templateBoxShown = show; }
  void ShowMainBars(bool show) override { mainBarsShown = show; }

  // Business months: the answer of CanChangeMonth (true when unset) and
  // every call of both hooks as (month, old, new).
  std::function<bool(int month, const std::string& oldDate, const std::string& newDate)>
      canChangeMonth;
  std::vector<std::tuple<int, std::string, std::string>> monthQuestions, monthChanges;
  bool CanChangeMonth(int month, const std::string& oldDate, const std::string& newDate) override {
    monthQuestions.emplace_back(month, oldDate, newDate);
    return canChangeMonth ? canChangeMonth(month, oldDate, newDate) : true;
  }
  void OnMonthChanged(int month, const std::string& oldDate, const std::string& newDate) override {
    monthChanges.emplace_back(month, oldDate, newDate);
  }

  // --- Dialog placement (placed dialogs). ---
  CQzWndRects& GetWndRects() override { return wndRects; }
  CQzWndRects wndRects;

  // --- Archives (template-structure files of the template box). ---
  std::function<bool(platform::db::Database* db, const std::string& path)> saveArchive;
  std::function<bool(platform::db::Database* db, const std::string& path, int mode)> loadArchive;
  bool SaveArchive(platform::db::Database* db, const std::string& path) override {
    return saveArchive ? saveArchive(db, path) : false;
  }
  bool LoadArchive(platform::db::Database* db, const std::string& path, int mode) override {
    return loadArchive ? loadArchive(db, path, mode) : false;
  }

  // Per-program settings key (export file dialog).
  int softType = 3;
  std::string registryName = "Qzlv";
  int GetSoftType() override { return softType; }
  std::string GetRegistryName() override { return registryName; }

  // --- Module list enumeration (references across modules' tables). ---
  std::vector<CQzDataType*> GetDataTypes() override { return dataTypes; }

  // --- Account books (the carry line at the year's end). ---
  std::string nextYearFile, previousYearFile;
  int sysTabMonth = 0;
  std::string GetAdjacentYearFile(bool previous) override {
    return previous ? previousYearFile : nextYearFile;
  }
  int GetSysTabMonth() override { return sysTabMonth; }
};

// Installs an application object for its lifetime and restores the one
// before.
class ScopedQzApp {
 public:
  explicit ScopedQzApp(QzAppServices* app) : previous_(&QzGetApp()) { QzSetApp(app); }
  ~ScopedQzApp() { QzSetApp(previous_); }
  ScopedQzApp(const ScopedQzApp&) = delete;
  ScopedQzApp& operator=(const ScopedQzApp&) = delete;

 private:
  QzAppServices* previous_;
};
