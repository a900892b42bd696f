// The exports on data of a user's size, each against a baseline doing the
// same work plainly in the same run (bench_util::Interleaved, the sides in
// turn, the files written into a fresh temporary folder each round, the page
// cache warm after the untimed first round):
//   FormExcel   a form view of 100,000 rows by 10 columns to a workbook,
//               against the same cells and formats written straight with
//               libxlsxwriter;
//   ReportExcel the 900 x 60 sample report to a workbook, against its export
//               values written straight with libxlsxwriter, one format a cell
//               as the export gives;
//   ReportText  the same report as tab-separated GBK text, against the same
//               text built and converted in one pass and written plainly.
// Run by hand, on a core of its own:
//   QT_QPA_PLATFORM=offscreen taskset -c 2 ./build/bench/bench_export_scale

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/form_doc_sample.h"
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;

lxw_format* BodyFormat(lxw_workbook* wb, bool number) {
  lxw_format* f = workbook_add_format(wb);
  format_set_font_name(f, "宋体");
  format_set_font_size(f, 9);
  format_set_align(f, number ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
  format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  if (number)
    format_set_num_format(f, "#,##0.00");
  else
    format_set_num_format_index(f, 49);
  format_set_left(f, LXW_BORDER_THIN);
  format_set_right(f, LXW_BORDER_THIN);
  format_set_top(f, LXW_BORDER_THIN);
  format_set_bottom(f, LXW_BORDER_THIN);
  return f;
}

void BM_FormExcel(benchmark::State& state) {
  CQzDoc doc;
  bench_util::FillFormDoc(doc, kRows, kCols);
  CForthView view;
  bench_util::ShowFormDoc(view, doc, kCols);
  const std::string dir = bench_util::MakeTempDir("bench_export_scale_");
  int n = 0;
  bool failed = false;
  auto ours = [&] {
    const std::string path = dir + "/view" + std::to_string(n++) + ".xlsx";
    if (!view.ExportExcel(path)) failed = true;
    std::filesystem::remove(path);
  };
  auto plain = [&] {
    const std::string path = dir + "/plain" + std::to_string(n++) + ".xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* text = BodyFormat(wb, false);
    lxw_format* number = BodyFormat(wb, true);
    for (int r = 0; r < kRows; ++r) {
      const auto& row = doc.m_arRows[static_cast<size_t>(r)];
      for (int c = 0; c < kCols; ++c) {
        const std::string& v = row[static_cast<size_t>(c)];
        if (c % 2)
          worksheet_write_number(ws, static_cast<lxw_row_t>(r + 2), static_cast<lxw_col_t>(c),
                                 std::strtod(v.c_str(), nullptr), number);
        else
          worksheet_write_string(ws, static_cast<lxw_row_t>(r + 2), static_cast<lxw_col_t>(c),
                                 v.c_str(), text);
      }
    }
    workbook_close(wb);
    std::filesystem::remove(path);
  };
  for (auto _ : state) bench_util::ReportRatio(state, bench_util::Interleaved({ours, plain}));
  if (failed) state.SkipWithError(view.GetExportError().c_str());
  view.attachDocument(nullptr);
  std::filesystem::remove_all(dir);
  state.counters["cells"] = kRows * kCols;
}
BENCHMARK(BM_FormExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

const CQzrnData& Sample() {
  static CQzrnData* sheet = [] {
    auto* s = new CQzrnData;
    QzrnMakeSampleReport(*s);
    return s;
  }();
  return *sheet;
}

void BM_ReportExcel(benchmark::State& state) {
  CQzrnData sheet;
  sheet.CopyFrom(Sample());
  const std::string dir = bench_util::MakeTempDir("bench_export_scale_");
  int n = 0;
  bool failed = false;
  auto ours = [&] {
    const std::string path = dir + "/r" + std::to_string(n++) + ".xlsx";
    if (!sheet.ExportExcel(path, 0)) failed = true;
    std::filesystem::remove(path);
  };
  auto plain = [&] {
    const std::string path = dir + "/p" + std::to_string(n++) + ".xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, "宋体");
    format_set_left(f, LXW_BORDER_THIN);
    format_set_top(f, LXW_BORDER_THIN);
    for (int r = 0; r < sheet.m_nRows; ++r)
      for (int c = 0; c < sheet.m_nCols; ++c) {
        const std::string v = sheet.GetExportValue(c, r, 0);
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (!v.empty() && end && *end == 0)
          worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), d, f);
        else
          worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                 v.c_str(), f);
      }
    workbook_close(wb);
    std::filesystem::remove(path);
  };
  for (auto _ : state) bench_util::ReportRatio(state, bench_util::Interleaved({ours, plain}));
  if (failed) state.SkipWithError("export failed");
  std::filesystem::remove_all(dir);
  state.counters["cells"] = sheet.m_nRows * sheet.m_nCols;
}
BENCHMARK(BM_ReportExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportText(benchmark::State& state) {
  CQzrnData sheet;
  sheet.CopyFrom(Sample());
  const std::string dir = bench_util::MakeTempDir("bench_export_scale_");
  int n = 0;
  bool failed = false;
  auto ours = [&] {
    const std::string path = dir + "/r" + std::to_string(n++) + ".txt";
    if (!sheet.ExportText(path, 0)) failed = true;
    std::filesystem::remove(path);
  };
  auto plain = [&] {
    const std::string path = dir + "/p" + std::to_string(n++) + ".txt";
    std::string out;
    for (int r = 0; r < sheet.m_nRows; ++r) {
      if (r > 0) out += "\r\n";
      for (int c = 0; c < sheet.m_nCols; ++c) {
        if (c > 0) out += '\t';
        out += sheet.GetExportValue(c, r, 0);
      }
    }
    std::string gbk;
    platform::text::utf8ToGbk(out, gbk, platform::text::BadBytes::Replace);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(gbk.data(), 1, gbk.size(), f);
    std::fclose(f);
    std::filesystem::remove(path);
  };
  for (auto _ : state) bench_util::ReportRatio(state, bench_util::Interleaved({ours, plain}));
  if (failed) state.SkipWithError("export failed");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
