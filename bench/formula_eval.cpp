// Evaluations per second of the formula evaluator: plain arithmetic, text
// operators, and nested built-in function calls. Run by hand:
//   bench_formula_eval --benchmark_min_time=1
#include <string>

#include <benchmark/benchmark.h>

#include "formula/caculate.h"

namespace {

// The evaluator and result variables are built once, before the timed loop, so only repeated
// Calculate calls are measured; a failed formula marks the run as an error.
void evaluate(benchmark::State& state, const std::string& formula) {
  CCaculate calc;
  std::string value;
  int type = 0;
  for (auto _ : state) {
    if (!calc.Calculate(value, type, formula)) state.SkipWithError("formula failed");
    benchmark::DoNotOptimize(value);
  }
  // One item per iteration makes items per second equal evaluations per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_Arithmetic(benchmark::State& state) { evaluate(state, "1+2*3"); }
BENCHMARK(BM_Arithmetic);

// By ordinary arithmetic, 19.75*3/4 is 14.8125, less 1.1 gives 13.7125.
void BM_ArithmeticDecimals(benchmark::State& state) { evaluate(state, "(12.5+7.25)*3/4-1.1"); }
BENCHMARK(BM_ArithmeticDecimals);

void BM_TextOperators(benchmark::State& state) {
  evaluate(state, "\"101\"+\"-\"+\"01\"-\"A\"+(\"abc\">\"abd\")");
}
BENCHMARK(BM_TextOperators);

void BM_NestedBuiltins(benchmark::State& state) { evaluate(state, "round(abs(-2.345), 2)"); }
BENCHMARK(BM_NestedBuiltins);

void BM_NestedTextBuiltins(benchmark::State& state) {
  // The inner call's result, not a literal, is the outer call's first argument.
  evaluate(state, "left(trim(\"  abcdef  \"), 3)");
}
BENCHMARK(BM_NestedTextBuiltins);

}  // namespace

BENCHMARK_MAIN();
