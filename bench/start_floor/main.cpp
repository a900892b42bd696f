// The floor of the program's start-up: the least Qt Widgets program that
// shows one window. It writes the monotonic clock when it entered main and
// when its window was painted, as the program's start-up probe does
// ("qzlv-probe main|painted <nanoseconds>"), and quits.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>
#include <ctime>

namespace {

void Mark(const char* step) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("qzlv-probe %s %lld\n", step,
              static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
  std::fflush(stdout);
}

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* window) : m_window(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == m_window && !m_done) {
      m_done = true;
      QMetaObject::invokeMethod(
          this,
          [] {
            Mark("painted");
            QApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* m_window;
  bool m_done = false;
};

}  // namespace

int main(int argc, char** argv) {
  Mark("main");
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("qzlv"));
  FirstPaint watch(&window);
  window.showMaximized();
  return QApplication::exec();
}
