#include <QApplication>
#include <QStringList>

#include "books/books_module.h"
#include "books/qzlv_doc3.h"
#include "books/zw_tables_install.h"
#include "books/balance_adjust_install.h"
#include "forms/form_resources.h"
#include "formula/qz_report_ref.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_commands.h"
#include "ledger/xm_data_type.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_loader.h"
#include "report_edit/bb_exchange_dlg.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_qt_translations.h"
#include "shell/qz_year_tools.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("qzlv");
  QzInstallQtTranslations(qt);
  QzInitResources();
  QzRegisterFormResources();
  QzRegisterShellResources();

  // The modules live as long as the program; the application registers
  // them in this order during start-up (the ledger first, then reports).
  // The account books' documents and views, before the ledger registers.
  QzRegisterBooks();
  CXmDataType ledger;
  CBbDataType reports;
  CQzlvApp app;
  QzSetApp(&app);
  QzSetReportLoader(&QzrnGetReportLoader());
  app.m_moduleRegistrars.push_back([&ledger] { ledger.Initialize(); });
  app.m_moduleRegistrars.push_back([&reports] { reports.Initialize(); });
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
  if (!app.InitInstance(QApplication::arguments())) {
    app.ExitInstance();
    QzSetReportLoader(nullptr);
    QzSetApp(nullptr);
    return 1;
  }
  const int loop = QApplication::exec();
  const int code = app.ExitInstance();
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
  return loop != 0 ? loop : code;
}
