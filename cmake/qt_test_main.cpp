// Entry point for test programs whose tests need a QApplication. The
// offscreen platform is used unless the caller chose another one.
#include <QApplication>
#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Qt switches the process locale at start-up; number text must stay
  // locale-free, as it is in the program itself.
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
