#pragma once
// The start-up probe, for measuring the program's start as a whole process.
//
// It exists only when the environment variable QZLV_STARTUP_PROBE is set
// (to anything not empty) as the program starts. Then the program
//   - writes "qzlv-probe <step> <nanoseconds>" to standard output at each
//     step of its start-up, the time read from the monotonic clock, which
//     every process of the machine shares: "main" (entered), "qapplication"
//     (the Qt application made), "login" (the login dialog shown),
//     "started" (logged in, the year file open, start-up done) and
//     "painted" (the main window painted afterwards);
//   - confirms the login dialog as soon as it is shown, as a user pressing
//     Enter at once would: the file, operator and password it offers are
//     checked as always, so nothing is opened that Enter would not open;
//   - quits once the main window has been painted.
// Without the variable the program does none of this.

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

class QzStartProbe : public QObject {
 public:
  // The probe when QZLV_STARTUP_PROBE is set, else null. Marks "main".
  static std::unique_ptr<QzStartProbe> FromEnvironment();

  // Writes the step with the monotonic clock's time now.
  void Mark(const char* step);
  // Watches the application for the login dialog; marks "qapplication".
  void Attach();
  // Start-up is done: marks "started", then "painted" and quits after the
  // main window's next paint.
  void QuitAfterPaint(QWidget* mainWindow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QzStartProbe() = default;
  bool m_loginAnswered = false;
  bool m_painted = false;
  QPointer<QWidget> m_mainWindow;
};
