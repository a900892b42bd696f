/*
 * Fills the start-up hooks and command actions with lambdas that build each window only when
 * called, so installing opens nothing.
 */
#include "shell/qz_app_windows.h"

#include "platform/framework/command.h"
#include "shell/qz_about_dlg.h"
#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"

void QzInstallAppWindows(CQzApp& app) {
  app.m_hooks.frame = [](CQzApp&) -> std::unique_ptr<platform::MainFrame> {
    return std::make_unique<CQzMainFrm>();
  };
  app.m_hooks.openData = [](CQzApp& a, CQzLoginRequest& req) {
    CQzOpenDataDlg dlg(req.opno, req.path, req.root);
    // Without a re-login the current operator's code stays empty, though the constructor still
    // gets the requested one.
    dlg.m_current.strOpno = req.relogin ? req.opno : std::string();
    dlg.m_current.strName = req.opName;
    dlg.m_current.strPassword = req.storedPassword;
    dlg.m_nDataVersion = a.GetDataVersion();
    dlg.m_nDataRevision = a.GetDataRevision();
    // Cancel returns before the request's path, operator and root are overwritten.
    if (dlg.DoModal() != IDOK) return false;
    req.path = dlg.m_strPath;
    req.opno = dlg.m_strOpno;
    req.root = dlg.m_strRoot;
    return true;
  };

  // Backup and restore of the open year file; a restore that ended with OK
  // makes the application log in again.
  CQzApp* self = &app;
  // The frame is looked up when a command runs, as it may not exist yet; app must outlive these
  // actions.
  for (int id : {qz_cmd::kBackup, qz_cmd::kRestore})
    app.SetCommandAction(id, [self, id] { return CQzBackupDlg::RunCommand(id, self->GetMainFrame()); });
  app.SetCommandAction(platform::cmd::AppAbout, [self] {
    CQzAboutDlg dlg(self->GetMainFrame());
    dlg.DoModal();
    return false;
  });
}
