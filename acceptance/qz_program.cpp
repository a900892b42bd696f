/*
 * Wires the application object, the ledger and report modules and the command handlers together on
 * construction, queues the modules' initialization as callbacks in the app, and on destruction
 * shuts the app down and resets the registered pointers.
 */
#include "acceptance/qz_program.h"

#include <QWidget>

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

QzProgram::QzProgram() {
  QzInitResources();
  QzRegisterFormResources();
  QzRegisterShellResources();
  QzRegisterBooks();
  QzSetApp(&app);
  QzSetReportLoader(&QzrnGetReportLoader());
  // The callbacks capture this, so the object must keep its address, which the deleted copy
  // operations ensure. Being declared last, app is destroyed first, and its callbacks go before
  // the modules they use.
  app.m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
  app.m_moduleRegistrars.push_back([this] { reports.Initialize(); });
  QzInstallAppWindows(app);
  QzInstallYearTools(app);
  ZwTablesRegisterFactories();
  BalanceAdjustRegisterFactories();
  InterestRegisterFactories();
  XmRegisterEntryFactories();
  XmRegisterDateEntryFactories();
  for (auto& [id, action] : XmCommandActions()) app.SetCommandAction(id, action);
  QzInstallReportExchange();
  app.m_hooks.desktopServices = false;
  app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
}

QzProgram::~QzProgram() {
  if (app.GetMainFrame()) app.GetMainFrame()->close();
  app.ExitInstance();
  // Reset here because app is destroyed right after this body ends.
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
}
