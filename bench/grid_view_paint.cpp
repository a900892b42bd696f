// Scrolling a grid view by one page and painting it: a document of 10,000
// rows by 12 columns (Chinese and number cells) against the same view over
// 100 rows, in a 1280 x 800 window. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_grid_view_paint

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "forms/qz_second_view.h"

namespace {

class BenchView : public CSecondView {
 public:
  explicit BenchView(int rows) : m_rows(static_cast<size_t>(rows)) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
      auto& r = m_rows[i];
      r.resize(12);
      for (int c = 0; c < 12; ++c)
        r[static_cast<size_t>(c)] = c % 2 ? std::to_string(i * 100 + static_cast<size_t>(c)) + ".50"
                                          : "现金日记账" + std::to_string(i);
    }
  }
  void SetupLayout() override {
    CQzFormView::SetupLayout();
    InitRegions(static_cast<int>(m_rows.size()), 1, 1, 1, 1);
    SetColumnWidths(std::vector<int>(12, 10));
  }
  void GetCellData(int row, int col, const std::string&, std::string& text, std::string& type,
                   int& l1, int& l2, int) override {
    type = col % 2 ? "NUMBER" : "STRING";
    l1 = l2 = 0;
    text = row >= 0 && row < static_cast<int>(m_rows.size()) && col >= 0 && col < 12
               ? m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)]
               : std::string();
  }
  void DrawCell(platform::DrawContext* dc, int row, int col, const std::string& region) override {
    DrawCellPlain(dc, row, col, region, col % 2 ? "RIGHT" : "LEFT");
  }
  std::vector<std::vector<std::string>> m_rows;
};

void PaintPages(benchmark::State& state) {
  BenchView view(static_cast<int>(state.range(0)));
  bench_util::ShowAndPaintPages(state, view);
}

BENCHMARK(PaintPages)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
