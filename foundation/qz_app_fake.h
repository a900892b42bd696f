#pragma once
// A scriptable application object for tests of code that calls the shell.
//
//   FakeQzApp app;
//   app.yearDb = &db;
//   app.operatorName = "张三";
//   ScopedQzApp scope(&app);

#include <functional>
#include <string>

#include "foundation/qz_app_services.h"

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
