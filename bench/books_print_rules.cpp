// The month rules of a printed detail book page: 50 voucher rows over a
// calendar whose months start on the 26th, the calendar checked for each
// row (as a caller without a checked calendar does) against checked once
// for the page (as the page drawing does).
//
//   ./build/bench/bench_books_print_rules

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_month.h"

namespace {

std::vector<QzNameTriple> Calendar() {
  std::vector<QzNameTriple> months;
  char value[16];
  for (int n = 1; n <= 12; ++n) {
    std::snprintf(value, sizeof value, "%04d%02d26", n == 1 ? 2025 : 2026, n == 1 ? 12 : n - 1);
    months.push_back({n, "月起始日", value});
  }
  months.push_back({13, "十二月结束日", "20261225"});
  return months;
}

// A page of voucher rows, two days apart, in the hidden columns the rules
// read: date, voucher, summary.
void FillPage(CZwSanLDoc& doc) {
  doc.m_nColNum = 0;
  doc.m_arRows.clear();
  char date[16];
  for (int r = 0; r < 50; ++r) {
    const int day = 1 + (r * 2) % 28, month = 1 + (r * 2) / 28;
    std::snprintf(date, sizeof date, "2026%02d%02d", month, day);
    doc.m_arRows.push_back({date, "记-" + std::to_string(r + 1), "摘要"});
  }
}

void BM_RulesCheckingEachRow(benchmark::State& state) {
  CZwSanLDoc doc;
  FillPage(doc);
  const std::vector<QzNameTriple> months = Calendar();
  for (auto _ : state) {
    int rules = 0;
    for (int r = 0; r < static_cast<int>(doc.m_arRows.size()); ++r)
      rules += doc.RuleUnderRow(r, months);
    benchmark::DoNotOptimize(rules);
  }
}
BENCHMARK(BM_RulesCheckingEachRow);

void BM_RulesCheckingOncePerPage(benchmark::State& state) {
  CZwSanLDoc doc;
  FillPage(doc);
  const std::vector<QzNameTriple> months = Calendar();
  for (auto _ : state) {
    std::string damage;
    const bool placesDates = QzCheckMonths(months, 0, damage);
    int rules = 0;
    for (int r = 0; r < static_cast<int>(doc.m_arRows.size()); ++r)
      rules += doc.RuleUnderRow(r, months, placesDates);
    benchmark::DoNotOptimize(rules);
  }
}
BENCHMARK(BM_RulesCheckingOncePerPage);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
