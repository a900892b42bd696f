#pragma once
// The whole program as main() assembles it -- the application object, the
// ledger and report modules, the account books' documents and views and the
// commands of the settings menu -- for tests that drive the running program
// through its windows. The hooks that would reach the desktop (splash
// screen, file manager) are switched off.

#include "ledger/xm_data_type.h"
#include "report/bb_data_type.h"
#include "shell/qz_lv_app.h"

class QzProgram {
 public:
  QzProgram();
  ~QzProgram();
  QzProgram(const QzProgram&) = delete;
  QzProgram& operator=(const QzProgram&) = delete;

  CXmDataType ledger;
  CBbDataType reports;
  CQzlvApp app;
};
