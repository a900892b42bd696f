#pragma once
// The whole program as it runs: the application object with its modules --
// the ledger with the account books and its settings commands, the reports
// with their exchange commands -- registered in the order the start-up needs.
// main() makes one; the tests and benchmarks of the whole program make
// theirs, without what would reach the desktop.

#include "ledger/xm_data_type.h"
#include "report/bb_data_type.h"
#include "shell/qz_lv_app.h"

class QzProgram {
 public:
  // kWithoutDesktop leaves out the splash screen and the desktop services
  // (file manager, desktop entry), for tests that drive the program.
  enum Desktop { kWithDesktop, kWithoutDesktop };

  explicit QzProgram(Desktop desktop = kWithDesktop);
  // Closes the main window and ends the application unless Exit did.
  ~QzProgram();
  QzProgram(const QzProgram&) = delete;
  QzProgram& operator=(const QzProgram&) = delete;

  // Ends the application (CQzApp::ExitInstance); its exit code.
  int Exit();

  CXmDataType ledger;
  CBbDataType reports;
  CQzlvApp app;

 private:
  bool m_exited = false;
};
