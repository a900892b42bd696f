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
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "foundation/excel_automation.h"
#include "foundation/qz_column.h"

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 10;

std::string TempDir() { return bench_util::MakeTempDir("bench_form_excel_"); }

// A table document of kRows rows, columns alternately text and number.
void FillDoc(CQzDoc& doc) {
  doc.m_nColNum = kCols;
  for (int c = 0; c < kCols; ++c) {
    doc.m_arColIndex.push_back(c);
    doc.m_arType.push_back(c % 2 ? "NUMBER" : "STRING");
    doc.m_arAlign.push_back(c % 2 ? "RIGHT" : "LEFT");
    doc.m_arLess.push_back(2);
    doc.m_arMore.push_back(2);
    doc.m_arKind.push_back(0);
    doc.m_arTotal.push_back(c % 2 ? 1 : 0);
    doc.m_arWidth.push_back(10);
  }
  for (int r = 0; r < kRows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < kCols; ++c)
      row.push_back(c % 2 ? std::to_string(r * 10 + c) + ".25" : "摘要" + std::to_string(r));
    doc.m_arRows.push_back(row);
  }
  doc.m_template.sFna = "现金日记账";
  doc.m_template.nTopNum = 1;
  for (int c = 1; c <= kCols; ++c) {
    CQzFormTopWord b;
    b.Set(c, 1, c, 1, "栏目" + std::to_string(c));
    doc.m_template.arTopWord.push_back(b);
  }
}

void BM_ViewExport(benchmark::State& state) {
  CQzDoc doc;
  FillDoc(doc);
  CForthView view;
  view.attachDocument(&doc);
  view.m_template = doc.m_template;
  view.m_nHeadRows = 0;
  view.m_nHeadFormRows = 1;
  view.m_nFootFormRows = 0;
  view.m_nFootRows = 0;
  view.TakeColumnWidths(std::vector<int>(kCols, 10));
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
  FillDoc(doc);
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
