#pragma once
// Small pieces the benchmark programs share: a temporary folder, the page
// scrolling loop of the grid view benchmarks and the main of a benchmark
// program that needs widgets.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench_util {

// A new folder under the temporary directory whose name starts with prefix.
inline std::string MakeTempDir(const std::string& prefix) {
  std::string t = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  return mkdtemp(t.data());
}

// Shows the grid view at 1280 x 800, then each iteration scrolls one screen
// further (back to the top at the end) and renders the view.
template <class View>
void ShowAndPaintPages(benchmark::State& state, View& view) {
  view.InitViewState();
  view.resize(1280, 800);
  view.show();
  view.onInitialUpdate();
  const int u = std::max(1, view.GetVisibleRowCount(false));
  int first = 0;
  for (auto _ : state) {
    first += u;
    if (first + u > view.m_nBodyRows) first = 0;
    view.ScrollToRow(first);
    QImage image = view.renderToImage();
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["rows_shown"] = u;
}

// Runs the registered benchmarks inside a QApplication, on the offscreen
// platform unless QT_QPA_PLATFORM names another.
inline int RunWithQApplication(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_util
