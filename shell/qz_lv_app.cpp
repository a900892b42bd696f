/*
 * Ties three menu commands to operator rights and to actions supplied later, and runs the module
 * registrars collected beforehand.
 */
#include "shell/qz_lv_app.h"

#include "shell/qz_app_commands.h"

CQzlvApp::CQzlvApp() {
  // Menu 310: the ledger module's settings. The dialogs come with the
  // ledger module (SetCommandAction); until then the commands are disabled.
  for (int id : {qz_cmd::kCurrencies, qz_cmd::kAccounts, qz_cmd::kOpeningBalances}) {
    mapUpdate(id, [this, id](platform::CommandUi& ui) {
      ui.enable(HasCommandAction(id) && IsAppCommandEnabled(id));
    });
    // Rights are tested again when the command runs, independently of the menu's enabled state.
    mapCommand(id, [this, id] {
      if (IsAppCommandEnabled(id)) RunCommandAction(id);
    });
  }
}

void CQzlvApp::GetDocTypeStrings() {
  m_nSoftType = 3;
  m_strVersionLabel.clear();
  m_strExt = "lvd";
  m_strFileTypeDesc = "Ravonel单式账数据文件";
  m_strInternalName = "Qzlv";
  m_strProductName = "Ravonel单式账软件";
}

void CQzlvApp::RegisterDataTypes() {
  // Registrars run in vector order, so they must be added before this call.
  for (const auto& reg : m_moduleRegistrars) reg();
}

bool CQzlvApp::IsAppCommandEnabled(int id) {
  switch (id) {
    case qz_cmd::kCurrencies:
      return HasPower("0002");
    case qz_cmd::kOpeningBalances:
      return HasPowerNo(2, "12");
    case qz_cmd::kAccounts:
      return true;
    // Other commands keep the base class's rule.
    default:
      return CQzApp::IsAppCommandEnabled(id);
  }
}
