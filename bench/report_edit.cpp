// Pasting a 900 x 60 block of cell texts into the sample report through the
// report view (clipboard text, one undo step) and undoing it, against a
// plain copy of the same texts as the baseline. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_report_edit

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/services/clipboard.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_view.h"

namespace {

struct Fixture {
  Fixture() {
    QzrnMakeSampleReport(doc.m_data);
    doc.addView(&view);
    view.resize(1200, 800);
    view.onInitialUpdate();
    // A block as another program gives it: every cell of the sheet.
    const CQzrnData& d = doc.m_data;
    for (int r = 0; r < d.m_nRows; ++r) {
      for (int c = 0; c < d.m_nCols; ++c) {
        block += "新值" + std::to_string(r * 100 + c);
        block += c + 1 < d.m_nCols ? '\t' : '\n';
      }
    }
    clip.setData(platform::kClipText, block);
  }
  ~Fixture() { doc.removeView(&view); }
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scoped{&clip};
  CQzrnDoc doc;
  CQzrnView view;
  std::string block;
};

void PasteBlock(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.doc.m_data.m_nCurCol = f.doc.m_data.m_nCurRow = 0;
    f.view.OnEditPaste();
    state.PauseTiming();
    f.view.ReplayUndo(true);
    state.ResumeTiming();
  }
}

void UndoBlock(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    state.PauseTiming();
    f.doc.m_data.m_nCurCol = f.doc.m_data.m_nCurRow = 0;
    f.view.OnEditPaste();
    state.ResumeTiming();
    f.view.ReplayUndo(true);
  }
}

void PlainCopy(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    std::vector<std::string> copy = f.doc.m_data.m_cellTexts;
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(PasteBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
