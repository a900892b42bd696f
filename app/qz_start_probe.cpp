/*
 * Times the program's start and carries it through without a user. An event filter on the
 * application sees events before their receivers: the first login dialog shown is answered, and
 * the first paint inside the main window ends the run. Attach needs the QApplication to exist, and
 * paints count only once QuitAfterPaint has stored the window.
 */
#include "app/qz_start_probe.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "shell/qz_open_data_dlg.h"

std::unique_ptr<QzStartProbe> QzStartProbe::FromEnvironment() {
  const char* set = std::getenv("QZLV_STARTUP_PROBE");
  if (!set || !*set) return nullptr;
  // The constructor is private, out of std::make_unique's reach.
  std::unique_ptr<QzStartProbe> probe(new QzStartProbe);
  probe->Mark("main");
  return probe;
}

void QzStartProbe::Mark(const char* step) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // One count of nanoseconds: 12 s and 5 ns print as 12000000005.
  std::printf("qzlv-probe %s %lld\n", step,
              static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
  std::fflush(stdout);
}

void QzStartProbe::Attach() {
  Mark("qapplication");
  qApp->installEventFilter(this);
}

void QzStartProbe::QuitAfterPaint(QWidget* mainWindow) {
  Mark("started");
  m_mainWindow = mainWindow;
  // With no window no paint would come, so the run ends here without "painted".
  if (!mainWindow) {
    QApplication::quit();
    return;
  }
  // The window shows what start-up changed at its next paint; ask for one
  // in case nothing is pending.
  mainWindow->update();
}

bool QzStartProbe::eventFilter(QObject* watched, QEvent* event) {
  // Only the first login dialog is answered; a later one waits for the user.
  if (event->type() == QEvent::Show && !m_loginAnswered) {
    if (auto* login = dynamic_cast<CQzOpenDataDlg*>(watched)) {
      m_loginAnswered = true;
      Mark("login");
      // Pressed once the dialog runs its own loop.
      QPointer<CQzOpenDataDlg> dialog(login);
      QMetaObject::invokeMethod(
          this,
          [dialog] {
            if (!dialog) return;
            if (auto* ok = qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))) ok->click();
          },
          Qt::QueuedConnection);
    }
  } else if (event->type() == QEvent::Paint && m_mainWindow && !m_painted) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A child widget's paint counts too, as its window() is the main window.
    if (widget && widget->window() == m_mainWindow) {
      m_painted = true;
      // Marked once this paint and the rest of the window's are done.
      QMetaObject::invokeMethod(
          this,
          [this] {
            Mark("painted");
            QApplication::quit();
          },
          Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}
