// Exporting a table to a workbook cell by cell, as the form and report
// exports do: one range per cell with its font, alignment, number format and
// value, then frame borders, then writing the file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "foundation/excel_automation.h"

namespace {

void BM_ExcelExport(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int cols = 12;
  const std::string dir = bench_util::MakeTempDir("bench_excel_");
  int n = 0;
  for (auto _ : state) {
    ExcelApplication app;
    app.Create();
    ExcelWorkbooks books = app.GetWorkbooks();
    ExcelWorkbook book = books.Add();
    ExcelWorksheet sheet = book.GetSheets().GetItem(1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        std::string name(1, static_cast<char>('A' + c));
        name += std::to_string(r + 2);
        ExcelRange cell = sheet.GetRange(name, name);
        ExcelFont font = cell.GetFont();
        font.SetName("宋体");
        font.SetSize(10);
        cell.SetVerticalAlignment(-4108);
        cell.SetHorizontalAlignment(c == 0 ? -4131 : -4152);
        cell.SetNumberFormat(c == 0 ? "@" : "#,##0.00");
        cell.SetValue(c == 0 ? "摘要" + std::to_string(r) : std::to_string(r * 10 + c) + ".25");
      }
    }
    ExcelBorders borders = sheet.GetRange("A2").GetResize(rows, cols).GetBorders();
    for (int i = 7; i <= 12; ++i) {
      ExcelBorder b = borders.GetItem(i);
      b.SetLineStyle(1);
      b.SetWeight(2);
    }
    book.SaveAs(dir + "/out" + std::to_string(n++) + ".xlsx");
    book.Close();
    app.Quit();
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_ExcelExport)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
