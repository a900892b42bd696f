#include <QApplication>

#include "app/qz_program.h"
#include "app/qz_start_memory.h"
#include "app/qz_start_probe.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_start_ahead.h"
#include "shell/qz_qt_translations.h"

int main(int argc, char** argv) {
  // Only with QZLV_STARTUP_PROBE set: the start-up measured (qz_start_probe.h).
  const std::unique_ptr<QzStartProbe> probe = QzStartProbe::FromEnvironment();
  // The memory start-up is about to use is faulted in meanwhile.
  QzStartMemory memoryAhead(QzStartMemory::kStartBytes);
  // The parameter file's password check is slow on purpose: it is made on a
  // thread of its own while Qt starts.
  CQzApp::CheckParameterFileAhead();
  // So is the font configuration, which the main window's first text needs.
  platform::qt::FontConfigAhead fontsAhead;
  QApplication qt(argc, argv);
  if (probe) probe->Attach();
  // And the painter's threads, which the first paint of a large window uses.
  platform::qt::startPaintThreadsAhead();
  QApplication::setApplicationName("qzlv");
  QzInstallQtTranslations(qt);
  platform::qt::installFileDialogFitter(qt);
  QzProgram program;
  const bool started = program.app.InitInstance(QApplication::arguments());
  fontsAhead.wait();
  memoryAhead.wait();
  if (!started) {
    program.Exit();
    return 1;
  }
  if (probe) probe->QuitAfterPaint(program.app.GetMainFrame());
  const int loop = QApplication::exec();
  const int code = program.Exit();
  return loop != 0 ? loop : code;
}
