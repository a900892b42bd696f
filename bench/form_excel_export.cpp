// Exporting a form view of 10,000 rows by 10 columns to a workbook
// (CThirdView::ExportExcel) against writing the same cells, with the same
// formats and frame, through the workbook wrappers directly. The export should take
// at most 1.5 times as long. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_form_excel_export

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"
#include "bench/form_doc_sample.h"
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "foundation/excel_automation.h"
#include "foundation/qz_column.h"

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 10;

std::string TempDir() { return bench_util::MakeTempDir("bench_form_excel_"); }

void BM_ViewExport(benchmark::State& state) {
  CQzDoc doc;
  bench_util::FillFormDoc(doc, kRows, kCols);
  CForthView view;
  bench_util::ShowFormDoc(view, doc, kCols);
  const std::string dir = TempDir();
  int n = 0;
  for (auto _ : state) {
    if (!view.ExportExcel(dir + "/view" + std::to_string(n++) + ".xlsx"))
      state.SkipWithError(view.GetExportError().c_str());
  }
  view.attachDocument(nullptr);
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_ViewExport)->Unit(benchmark::kMillisecond);

// The same cells, one range each, with the same frame, written straight
// through the wrappers.
void BM_WrapperCells(benchmark::State& state) {
  CQzDoc doc;
  bench_util::FillFormDoc(doc, kRows, kCols);
  const std::string dir = TempDir();
  int n = 0;
  for (auto _ : state) {
    ExcelApplication app;
    app.Create();
    ExcelWorkbooks books = app.GetWorkbooks();
    ExcelWorkbook book = books.Add();
    ExcelWorksheet sheet = book.GetSheets().GetItem(1);
    for (int r = 0; r < kRows; ++r) {
      const auto& row = doc.m_arRows[static_cast<size_t>(r)];
      for (int c = 0; c < kCols; ++c) {
        const std::string name = ExcelColumnLetters(c) + std::to_string(r + 3);
        ExcelRange cell = sheet.GetRange(name);
        ExcelFont font = cell.GetFont();
        font.SetName("宋体");
        font.SetSize(9);
        cell.SetVerticalAlignment(excel_const::kAlignCenter);
        cell.SetHorizontalAlignment(c % 2 ? excel_const::kAlignRight : excel_const::kAlignLeft);
        cell.SetNumberFormat(c % 2 ? "#,##0.00" : "@");
        cell.SetValue(row[static_cast<size_t>(c)]);
      }
    }
    // The same frame: double outside, thin inside.
    ExcelBorders borders = sheet.GetRange("A2").GetResize(kRows + 1, kCols).GetBorders();
    for (int edge = excel_const::kEdgeLeft; edge <= excel_const::kInsideHorizontal; ++edge) {
      ExcelBorder b = borders.GetItem(edge);
      b.SetLineStyle(excel_const::kLineDouble);
      b.SetWeight(edge <= excel_const::kEdgeRight ? excel_const::kWeightThick : excel_const::kWeightThin);
    }
    book.SaveAs(dir + "/cells" + std::to_string(n++) + ".xlsx", true);
    book.Close();
    app.Quit();
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_WrapperCells)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
