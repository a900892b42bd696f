// Computed columns of a table document: CalcFormulaColumns over 10,000 rows
// with three computed columns, against a plain loop that evaluates the same
// formulas with a CCaculateChild in the same way (cell variables set per
// row, results written back). The document should stay within 1.5 times
// the plain loop. Run by hand:
//   bench_form_computed --benchmark_min_time=1
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "forms/qz_doc.h"
#include "formula/caculate_child.h"

namespace {

constexpr int kRows = 10000;
const std::vector<std::string> kFormulas = {"#c1*#c2", "#c3+#c1/4", "(#c1+#c2+#c3)"};

std::vector<std::string> Row(int i) {
  return {std::to_string(i % 97) + ".5", std::to_string(i % 13), "", "", "", "名称" + std::to_string(i)};
}

// Columns: A, B numbers; C, D, E computed; F text.
void Shape(CQzDoc& doc) {
  doc.m_nColNum = 6;
  doc.m_arColIndex = {0, 1, 2, 3, 4, 5};
  doc.m_arType = {"NUMBER", "NUMBER", "NUMBER", "NUMBER", "NUMBER", "STRING"};
  doc.m_arKind = {0, 0, 2, 2, 2, 0};
  doc.m_arFormula = {"", "", kFormulas[0], kFormulas[1], "#c1:3", ""};
  doc.m_arScale.assign(6, 0);
  doc.m_arMore.assign(6, 2);
}

void BM_CalcFormulaColumns(benchmark::State& state) {
  CQzDoc doc;
  Shape(doc);
  for (auto _ : state) {
    state.PauseTiming();
    doc.m_arRows.clear();
    for (int i = 0; i < kRows; ++i) doc.m_arRows.push_back(Row(i));
    state.ResumeTiming();
    doc.CalcFormulaColumns();
    benchmark::DoNotOptimize(doc.m_arRows.back()[4]);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CalcFormulaColumns)->Unit(benchmark::kMillisecond);

void BM_RawLoop(benchmark::State& state) {
  std::vector<std::vector<std::string>> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows.clear();
    for (int i = 0; i < kRows; ++i) rows.push_back(Row(i));
    state.ResumeTiming();
    CCaculateChild calc;
    for (int c = 0; c < 6; ++c)
      calc.m_vars.Add(CQzVarItem("#c" + std::to_string(c + 1), "", c < 5 ? 4 : 5, ""));
    calc.Prepare();
    calc.m_bComments = true;
    for (auto& row : rows) {
      for (int c = 0; c < 6; ++c)
        calc.m_vars.items[c].expression = c < 5 ? row[c] : "\"" + row[c] + "\"";
      for (int k = 0; k < 3; ++k) {
        int type = 0;
        std::string value;
        if (!calc.Calculate(value, type, kFormulas[k])) value.clear();
        row[2 + k] = value;
        calc.m_vars.items[2 + k].expression = value;
      }
    }
    benchmark::DoNotOptimize(rows.back()[4]);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
