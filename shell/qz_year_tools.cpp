#include "shell/qz_year_tools.h"

#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_carry_dlg.h"
#include "shell/qz_log_doc.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_relation_dlg.h"
#include "shell/qz_sql_dlg.h"
#include "shell/qz_year_info_dlg.h"

void QzInstallYearTools(CQzApp& app) {
  CQzApp* a = &app;
  // 43115 opens the form framework's log template; its document and view.
  QzInstallLogBrowser();
  app.SetCommandAction(qz_cmd::kYearEndCarry, [a] {
    if (!a->m_env.GetDatabase()->isOpen()) return false;
    CQzCarryDlg dlg(&a->m_env);
    dlg.Run();
    return false;
  });
  app.SetCommandAction(qz_cmd::kYearFileInfo, [a] {
    if (!a->m_env.GetDatabase()->isOpen()) return false;
    CQzYearInfoDlg dlg(a, &a->m_env);
    // The caption names the unit: a name stored before a failure that the
    // user then cancelled shows as well as a confirmed one.
    dlg.DoModal();
    if (auto* frame = a->GetMainFrame()) frame->onUpdateFrameTitle();
    return false;
  });
  app.SetCommandAction(qz_cmd::kNewYearFile, [a] {
    CQzNewYearDlg dlg(a->m_env.GetFolder());
    // The command is the open account set's system operator's: no second
    // password for that set's files; another set's ask for its own.
    dlg.m_strOwnFolder = a->m_env.GetFolder();
    dlg.DoModal();
    return false;
  });
  app.SetCommandAction(qz_cmd::kRelationCheck, [a] {
    if (!a->m_env.GetDatabase()->isOpen()) return false;
    CQzRelationDlg dlg(a->m_env.GetDatabase());
    dlg.DoModal();
    return false;
  });
  app.SetCommandAction(qz_cmd::kSqlMaintenance, [a] {
    if (!a->m_env.GetDatabase()->isOpen()) return false;
    CQzSqlDlg dlg(a->m_env.GetDatabase());
    dlg.DoModal();
    return false;
  });
}
