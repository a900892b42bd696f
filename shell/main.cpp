#include <QApplication>
#include <QStringList>

#include "books/zw_tables_install.h"
#include "forms/form_resources.h"
#include "formula/qz_report_ref.h"
#include "ledger/xm_commands.h"
#include "ledger/xm_data_type.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_loader.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_year_tools.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("qzlv");
  QzInitResources();
  QzRegisterFormResources();
  QzRegisterShellResources();

  // The modules live as long as the program; the application registers
  // them in this order during start-up (the ledger first, then reports).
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
  // The ledger's settings commands of menu 310.
  for (auto& [id, action] : XmCommandActions()) app.SetCommandAction(id, action);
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
