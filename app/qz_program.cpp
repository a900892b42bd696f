#include "app/qz_program.h"

#include <QWidget>

#include <csignal>

#include "books/balance_adjust_install.h"
#include "books/books_module.h"
#include "books/qzlv_doc3.h"
#include "books/zw_tables_install.h"
#include "forms/form_resources.h"
#include "formula/qz_report_ref.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_commands.h"
#include "report/qz_rn_loader.h"
#include "report_edit/bb_exchange_dlg.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_year_tools.h"

QzProgram::QzProgram(Desktop desktop) {
  // A write past the user's file size limit (ulimit -f) would otherwise end
  // the program at once, with the work of every open window: ignored, the
  // write fails (EFBIG) and the writer says so, as it does on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  QzInitResources();
  QzRegisterFormResources();
  QzRegisterShellResources();
  // The account books' documents and views, before the ledger registers.
  QzRegisterBooks();
  QzSetApp(&app);
  QzSetReportLoader(&QzrnGetReportLoader());
  // The modules register in this order during start-up: the ledger first,
  // then the reports.
  app.m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
  app.m_moduleRegistrars.push_back([this] { reports.Initialize(); });
  QzInstallAppWindows(app);
  QzInstallYearTools(app);
  // The account table and the balance-and-turnover table.
  ZwTablesRegisterFactories();
  // The balance reconciliation table.
  BalanceAdjustRegisterFactories();
  // The interest calculation table.
  InterestRegisterFactories();
  // Journal entry by account and month, and by date.
  XmRegisterEntryFactories();
  XmRegisterDateEntryFactories();
  // The ledger's settings commands of menu 310.
  for (auto& [id, action] : XmCommandActions()) app.SetCommandAction(id, action);
  QzInstallReportExchange();  // the report tree's export and load commands
  if (desktop == kWithoutDesktop) {
    app.m_hooks.desktopServices = false;
    app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
  }
}

QzProgram::~QzProgram() {
  if (!m_exited) {
    if (app.GetMainFrame()) app.GetMainFrame()->close();
    app.ExitInstance();
  }
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
}

int QzProgram::Exit() {
  m_exited = true;
  return app.ExitInstance();
}
