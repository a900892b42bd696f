// Long and deep formulas: time per character stays flat as the formula
// grows. Arguments are the number of function arguments or nesting levels.
//   bench_formula_limits
#include <string>

#include <benchmark/benchmark.h>

#include "formula/caculate.h"

namespace {

void run(benchmark::State& state, const std::string& formula) {
  CCaculate calc;
  std::string value;
  int type = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calc.Calculate(value, type, formula));
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(formula.size()));
  state.SetComplexityN(state.range(0));
}

// caseif(1, 1, 1, ...) with n + 1 arguments.
void BM_CaseIfManyArguments(benchmark::State& state) {
  std::string f = "caseif(1";
  for (int64_t i = 0; i < state.range(0); ++i) f += ",1";
  f += ")";
  run(state, f);
}
BENCHMARK(BM_CaseIfManyArguments)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

// abs(abs(...abs(1)...)) n deep: fails at the nesting limit.
void BM_DeepAbs(benchmark::State& state) {
  std::string f;
  for (int64_t i = 0; i < state.range(0); ++i) f += "abs(";
  f += "1";
  for (int64_t i = 0; i < state.range(0); ++i) f += ")";
  run(state, f);
}
BENCHMARK(BM_DeepAbs)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

// ((((1)))) n deep.
void BM_DeepBrackets(benchmark::State& state) {
  std::string f(static_cast<std::size_t>(state.range(0)), '(');
  f += "1";
  f.append(static_cast<std::size_t>(state.range(0)), ')');
  run(state, f);
}
BENCHMARK(BM_DeepBrackets)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
