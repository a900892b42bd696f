#pragma once
// The program's application class: its document-type texts, its data
// revision, its module descriptors and the ledger module's three commands
// of menu 310.

#include <functional>
#include <vector>

#include "shell/qz_app.h"

class CQzlvApp : public CQzApp {
 public:
  CQzlvApp();

  void GetDocTypeStrings() override;
  // Registers the module descriptors in tab order: the ledger module, then
  // the report module, each through its own registration function.
  void RegisterDataTypes() override;
  int GetDataRevision() override { return CQzApp::GetDataRevision() + 8; }

  // The functions that create and initialise the module descriptors, in
  // registration order. The ledger and report modules add theirs here.
  std::vector<std::function<void()>> m_moduleRegistrars;

  bool IsAppCommandEnabled(int id) override;
};
