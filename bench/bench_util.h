#pragma once
// Small pieces the benchmark programs share: a temporary folder, the page
// scrolling loop of the grid view benchmarks, the interleaved timing of two
// sides against each other and the main of a benchmark program that needs
// widgets.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QImage>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench_util {

// A new folder under the temporary directory whose name starts with prefix.
inline std::string MakeTempDir(const std::string& prefix) {
  std::string t = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  return mkdtemp(t.data());
}

// The timed rounds of each side: QZ_BENCH_ROUNDS, at least 5.
inline int Rounds() {
  const char* env = std::getenv("QZ_BENCH_ROUNDS");
  return std::max(5, env ? std::atoi(env) : 5);
}

// Reads every row of a plain query, every column as its type (the plain
// side of a bench reading the rows the program reads).
inline std::size_t PlainRows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
  std::size_t rows = 0;
  std::string text;
  double sum = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_TEXT)
        text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                    static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
      else
        sum += sqlite3_column_double(st, c);
    }
    ++rows;
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
  return rows;
}

// The wall-clock seconds `work` takes.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the sides in turn (one untimed round, then Rounds() rounds with the
// order swapped every round) and returns each side's median in seconds.
inline std::vector<double> Interleaved(const std::vector<std::function<void()>>& sides) {
  for (const auto& side : sides) side();
  std::vector<std::vector<double>> times(sides.size());
  for (int r = 0; r < Rounds(); ++r)
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const std::size_t i = r % 2 ? sides.size() - 1 - k : k;
      times[i].push_back(Seconds(sides[i]));
    }
  std::vector<double> medians;
  for (const auto& t : times) medians.push_back(Median(t));
  return medians;
}

// The medians of Interleaved for our side (first) and the baseline
// (second), in milliseconds, and their ratio.
inline void ReportRatio(benchmark::State& state, const std::vector<double>& t) {
  state.counters["ours_ms"] = t[0] * 1000;
  state.counters["baseline_ms"] = t[1] * 1000;
  state.counters["ratio"] = t[0] / t[1];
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
