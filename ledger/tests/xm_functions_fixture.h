#pragma once
// The ledger formula functions' tests: a new year file 2026 in a temporary
// folder as the application's year file, the ledger module answering the
// evaluator's functions, and a formula evaluated on that file.

#include <gtest/gtest.h>

#include <string>

#include "formula/caculate_child.h"
#include "ledger/tests/ledger_fixture.h"

namespace xm_test {

class FunctionsTest : public ::testing::Test {
 protected:
  // The year file is `file` in a temporary folder named `folder`.
  FunctionsTest(const char* folder, const char* file) : dir(folder), file_(file) {}

  void SetUp() override {
    path = dir.file(file_);
    MakeYearFile(db, path, 2026);
    app.yearDb = &db;
    app.moduleFunction = [this](CCaculateChild* calc, const std::string& name,
                                const std::string& args, std::string* value, int* type) {
      return xm.CallFunction(calc, name, args, value, type);
    };
    QzSetApp(&app);
  }
  void TearDown() override { QzSetApp(nullptr); }

  // Evaluates a formula; the text of its value, or "error N". A value that
  // is not a number is marked so, unless markNonNumbers is off.
  std::string Eval(const std::string& formula) {
    CCaculateChild calc;
    calc.m_vars.Add(CQzVarItem("#z", "\"" + path + "\"", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "1", 4, ""));
    calc.BindDatabase(path);
    std::string value;
    int type = 0;
    if (!calc.Calculate(value, type, formula))
      return "error " + std::to_string(calc.GetErrorCode());
    return value + (type == kCalcTypeNumber || !markNonNumbers ? "" : " (not a number)");
  }

  qztest::TempDir dir;
  std::string path;
  platform::db::Database db;
  FakeQzApp app;
  CXmDataType xm;
  bool markNonNumbers = true;

 private:
  std::string file_;
};

}  // namespace xm_test
