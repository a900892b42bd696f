// Evaluations per second of the data-bound evaluator as a report calculation
// uses it: a variable set of 30 variables, a 200 x 20 default report, and
// formulas reading variables and report functions (each function argument
// and variable is evaluated in an evaluator that takes the caller's
// settings, so this also measures that copy). Run by hand:
//   bench_formula_child --benchmark_min_time=1
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formula/caculate_child.h"

namespace {

void prepare(CCaculateChild& calc) {
  for (int i = 0; i < 30; ++i)
    calc.m_vars.Add(CQzVarItem("#v" + std::to_string(i), std::to_string(i) + "*2", 100, ""));
  std::vector<std::string> cells(200 * 20);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = std::to_string(i) + ".25";
  calc.m_rptDefault.SetReport("C:\\报表\\R1.RVN", 200, 20, std::move(cells));
}

void evaluate(benchmark::State& state, const std::string& formula) {
  CCaculateChild calc;
  prepare(calc);
  std::string value;
  int type = 0;
  for (auto _ : state) {
    if (!calc.Calculate(value, type, formula)) state.SkipWithError("formula failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Variables(benchmark::State& state) { evaluate(state, "#v3+#v17*#v29"); }
BENCHMARK(BM_Variables);

void BM_ReportFunction(benchmark::State& state) { evaluate(state, "rownum()*colnum()"); }
BENCHMARK(BM_ReportFunction);

void BM_NestedArgumentsWithReport(benchmark::State& state) {
  evaluate(state, "round(abs(#v5-rownum()), 2)+len(bb())");
}
BENCHMARK(BM_NestedArgumentsWithReport);

}  // namespace

BENCHMARK_MAIN();
