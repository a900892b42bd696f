#include "shell/qz_year_tools.h"

#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_carry_dlg.h"

void QzInstallYearTools(CQzApp& app) {
  CQzApp* a = &app;
  app.SetCommandAction(qz_cmd::kYearEndCarry, [a] {
    if (!a->m_env.GetDatabase()->isOpen()) return false;
    CQzCarryDlg dlg(&a->m_env);
    dlg.Run();
    return false;
  });
}
