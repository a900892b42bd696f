#include <QApplication>

#include "app/qz_program.h"
#include "platform/qt/qt_file_dialogs.h"
#include "shell/qz_qt_translations.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("qzlv");
  QzInstallQtTranslations(qt);
  platform::qt::installFileDialogFitter(qt);
  QzProgram program;
  if (!program.app.InitInstance(QApplication::arguments())) {
    program.Exit();
    return 1;
  }
  const int loop = QApplication::exec();
  const int code = program.Exit();
  return loop != 0 ? loop : code;
}
