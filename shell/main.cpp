#include <QApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("qzlv");
  std::printf("qzlv: the application shell is not built yet.\n");
  return 0;
}
