#include <QApplication>
#include <QStringList>

#include "forms/form_resources.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("qzlv");
  QzInitResources();
  QzRegisterFormResources();
  QzRegisterShellResources();

  CQzlvApp app;
  QzSetApp(&app);
  QzInstallAppWindows(app);
  if (!app.InitInstance(QApplication::arguments())) {
    app.ExitInstance();
    QzSetApp(nullptr);
    return 1;
  }
  const int loop = QApplication::exec();
  const int code = app.ExitInstance();
  QzSetApp(nullptr);
  return loop != 0 ? loop : code;
}
