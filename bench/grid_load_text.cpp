// Loading a text file into a grid document ("载入文本文件"): LoadTextRows of
// 1,000, 4,000 and 8,000 tab-separated lines of 29 bytes (4 columns: code,
// Chinese name, amount, side; 4,000 lines are 116 KB) into an empty
// 4-column grid view (5 repetitions each), against the baseline of the same load that takes
// every cell cell by cell from the whole text (GetTextGridCell, as the load
// did before), over 250, 500 and 1,000 lines. Linear work takes twice the
// time for twice the lines; the baseline takes four times. In memory only
// (no files, no cache state). Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build-rel/bench/bench_grid_load_text

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "forms/qz_third_view.h"
#include "foundation/qz_string.h"

namespace {

std::string MakeText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "1" + std::to_string(100000 + i) + "\t现金日记账\t" + std::to_string(1000 + i % 9000) + ".50\t借\r\n";
  return text;
}

// A grid of 4 text columns kept in memory.
class LoadView : public CThirdView {
 public:
  void SetupLayout() override {
    CQzFormView::SetupLayout();
    InitRegions(static_cast<int>(rows.size()), 1, 1, 1, 1);
    SetColumnWidths(std::vector<int>(4, 10));
  }
  void GetCellData(int row, int col, const std::string& region, std::string& text, std::string& type,
                   int& l1, int& l2, int) override {
    type = "STRING";
    l1 = l2 = 0;
    text = region == "TEXT" && row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 && col < 4
               ? rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]
               : std::string();
  }
  void SetCellData(int row, int col, const std::string& region, const std::string& text) override {
    if (region == "TEXT" && row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 && col < 4)
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
  }
  void ChangeRowCount(int count) override {
    if (count > 0) rows.resize(rows.size() + static_cast<std::size_t>(count), std::vector<std::string>(4));
  }
  std::vector<std::vector<std::string>> rows{std::vector<std::string>(4)};
};

void LoadText(benchmark::State& state) {
  const std::string text = MakeText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    LoadView view;
    view.InitViewState();
    view.SetupLayout();
    state.ResumeTiming();
    benchmark::DoNotOptimize(view.LoadTextRows(text));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The baseline: the same cells, each taken from the whole text.
void CellByCell(benchmark::State& state) {
  const std::string text = MakeText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int rows = 0, cols = 0;
    TextLineStats(text, rows, cols);
    std::size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 4; ++c) bytes += GetTextGridCell(text, r, c).size();
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(LoadText)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(CellByCell)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
