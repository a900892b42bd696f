// Calculating the fetch formulas of the 900 x 60 sample report (arithmetic
// over get of other cells, sum over a column range, a variable, and one
// sql per row against a year file) through the calculation engine, against
// a plain C++ loop evaluating the same arithmetic; and aggregating the
// report's child table over 20 account sets' year files. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_report_calc

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_column.h"
#include "platform/db/database.h"
#include "report/bb_calc.h"
#include "report/bb_data_type.h"
#include "report/bb_sum.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "shell/qz_app.h"

namespace {

namespace fs = std::filesystem;

void MakeYearFile(const std::string& path) {
  CQzApp app;
  CBbDataType module;
  app.m_arDataType = {&module};
  platform::db::Database db;
  CreateDaoDatabase(&db, path);
  app.CreateTables(&db);
  db.close();
}

struct Env {
  Env() {
    fs::remove_all(root);
    fs::create_directories(root);
    MakeYearFile(root + "/2026.lvd");
    OpenDaoDatabase(&year, root + "/2026.lvd");
    shell.yearDb = &year;
    shell.moduleFunction = [this](CCaculateChild* calc, const std::string& name, const std::string& args,
                                  std::string* value, int* type) {
      return module.CallFunction(calc, name, args, value, type);
    };
    QzSetApp(&shell);
    QzSetReportLoader(&QzrnGetReportLoader());
  }
  ~Env() {
    QzSetReportLoader(nullptr);
    QzSetApp(nullptr);
    year.close();
    fs::remove_all(root);
  }
  std::string root = (fs::temp_directory_path() / "qz_bench_report_calc").string();
  platform::db::Database year;
  FakeQzApp shell;
  CBbDataType module;
};

// The sample report as a child table whose cells hold fetch formulas.
void FillFormulas(CQzrnDoc& doc, const std::string& yearPath) {
  QzrnMakeSampleReport(doc.m_data);
  CQzrnData& d = doc.m_data;
  d.m_vars.items.push_back(CQzVarItem("#k", "3", 4, "系数"));
  for (int r = 0; r < d.m_nRows; ++r)
    for (int c = 0; c < d.m_nCols; ++c) {
      std::string f;
      if (c == 0)
        f = "sql(\"select count(*) from bbInfo\",0,\"" + yearPath + "\")+" + std::to_string(r);
      else if (c == d.m_nCols - 1)
        f = "1:sum(B" + std::to_string(r + 1) + ":" + ColumnLetters(c - 1) + std::to_string(r + 1) + ")";
      else
        f = "get(\"A" + std::to_string(r + 1) + "\")*2+" + std::to_string(c) + "*#k";
      d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))] = std::string("\x01") + f + "\x01\x01";
    }
  doc.m_bSubTable = true;
  doc.m_bSaveToDb = true;
  doc.m_nNo = 1;
  doc.m_sSubNo = "1";
}

void CalculateReport(benchmark::State& state) {
  Env env;
  CQzrnDoc doc;
  FillFormulas(doc, env.year.name());
  for (auto _ : state) {
    CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
    e.LoadRanges();
    e.InitEvaluator();
    while (!e.Finished()) {
      e.Step();
      e.NextCell();
    }
    benchmark::DoNotOptimize(e.Values().data());
  }
}

// The same arithmetic as plain C++: the baseline.
void PlainLoop(benchmark::State& state) {
  const int rows = kQzrnMaxRows, cols = kQzrnMaxCols;
  std::vector<double> v(static_cast<std::size_t>(rows) * cols);
  for (auto _ : state) {
    for (int r = 0; r < rows; ++r) {
      double* row = &v[static_cast<std::size_t>(r) * cols];
      row[0] = 1 + r;
      double sum = 0;
      for (int c = 1; c + 1 < cols; ++c) {
        row[c] = row[0] * 2 + c * 3;
        sum += row[c];
      }
      row[cols - 1] = sum;
    }
    benchmark::DoNotOptimize(v.data());
  }
}

void AggregateTwentySets(benchmark::State& state) {
  Env env;
  CQzrnData sheet;
  QzrnMakeSampleReport(sheet);
  sheet.m_strName = "汇总表";
  for (auto& t : sheet.m_cellTexts) t = "\x01\x01\x01" "12.5";
  for (int i = 0; i < 20; ++i) {
    const std::string folder = env.root + "/set" + std::to_string(i);
    fs::create_directories(folder);
    MakeYearFile(folder + "/2026.lvd");
    platform::db::Database db;
    OpenDaoDatabase(&db, folder + "/2026.lvd");
    sheet.SaveToDatabase(1, "", false, &db);
    sheet.SaveToDatabase(1, "1", false, &db);
    db.close();
  }
  std::vector<std::string> values(sheet.m_cellTexts.size());
  for (auto _ : state) {
    CBbSumProgram program;
    program.m_strYearFile = env.year.name();
    program.m_nNo = 1;
    program.m_sSubNo = "1";
    std::vector<std::string> list;
    program.Parse("开始 年度 2026 结束", list);
    CBbSumRun run("目标", sheet.m_nRows, sheet.m_nCols, values, sheet.m_cellFormats);
    run.ClearTarget();
    for (const std::string& name : list) {
      CQzReportRef source;
      if (run.Open(name, source)) run.Add(source, 0, 2);
    }
    if (list.size() != 20) state.SkipWithError("not 20 sources");
    benchmark::DoNotOptimize(run.m_target.GetCells().data());
  }
}

BENCHMARK(CalculateReport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(AggregateTwentySets)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
