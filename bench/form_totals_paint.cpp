// Scrolling a data-bound grid view (CForthView) with two total rows by one
// page and painting it: a table document of 10,000 rows by 12 columns
// against the same view over 100 rows, in a 1280 x 800 window, as
// bench_grid_view_paint measures the plain grid. The totals are summed once
// and kept until the rows change. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_form_totals_paint

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

namespace {

class TotalsView : public CForthView {
 public:
  void SetupLayout() override {
    m_nFootFormRows = 2;
    CForthView::SetupLayout();
  }
};

void FillDoc(CQzDoc& doc, int rows) {
  const int cols = 12;
  doc.m_nColNum = cols;
  doc.m_template.sFna = "现金日记账";
  doc.m_template.nTopNum = 1;
  for (int c = 0; c < cols; ++c) {
    CQzFormFormula f;
    f.Set(100 + c, 1010, 2, 2, c % 2 ? "金额/NUMBER/RIGHT/10" : "摘要/STRING/LEFT/00");
    doc.m_template.arFormula.push_back(f);
    CQzFormTopWord b;
    b.Set(c + 1, 1, c + 1, 1, c % 2 ? "金额" : "摘要");
    doc.m_template.arTopWord.push_back(b);
    doc.m_arColIndex.push_back(c);
    doc.m_arType.push_back(c % 2 ? "NUMBER" : "STRING");
    doc.m_arAlign.push_back(c % 2 ? "RIGHT" : "LEFT");
    doc.m_arLess.push_back(2);
    doc.m_arMore.push_back(2);
    doc.m_arKind.push_back(0);
    doc.m_arTotal.push_back(c % 2 ? 1 : 0);
    doc.m_arWidth.push_back(10);
    doc.m_arEditWidth.push_back(10);
    doc.m_arScale.push_back(0);
    doc.m_arFormula.emplace_back();
  }
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < cols; ++c)
      row.push_back(c % 2 ? std::to_string(r * 100 + c) + ".50" : "现金日记账" + std::to_string(r));
    doc.m_arRows.push_back(row);
  }
}

void PaintPages(benchmark::State& state) {
  CQzDoc doc;
  FillDoc(doc, static_cast<int>(state.range(0)));
  TotalsView view;
  view.attachDocument(&doc);
  bench_util::ShowAndPaintPages(state, view);
  view.attachDocument(nullptr);
}

BENCHMARK(PaintPages)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
