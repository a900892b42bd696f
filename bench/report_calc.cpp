// Calculating the fetch formulas of the 900 x 60 sample report (arithmetic
// over get of other cells, sum over a column range, a variable, and one
// sql per row against a year file) through the calculation engine, against
// a plain C++ loop doing the same sums and running the same 900 queries
// through the same database layer; and aggregating the report's child
// table over 20 account sets' year files.
//
// CalcVsPlain runs both sides in turn, 7 rounds each, in one process, so
// that the machine's load weighs on both alike, and reports the medians
// and their ratio. The year file stays in the page cache (warm) after
// the first round. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build-rel/bench/bench_report_calc

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <time.h>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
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

// One calculation of every cell through the engine, as F5 runs it; the
// engine (made in `engine`) holds the results.
const std::vector<std::string>& RunCalculation(std::optional<CBbCalcEngine>& engine, CQzrnDoc& doc) {
  CBbCalcEngine& e = engine.emplace(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  while (!e.Finished()) {
    e.Step();
    e.NextCell();
  }
  return e.Values();
}

// The same work as plain C++: one query per row through the same database
// layer, the same products and the same row sums. Returns a checksum.
double PlainCalculation(platform::db::Database& year, std::vector<double>& v) {
  const int rows = kQzrnMaxRows, cols = kQzrnMaxCols;
  v.assign(static_cast<std::size_t>(rows) * cols, 0);
  for (int r = 0; r < rows; ++r) {
    double* row = &v[static_cast<std::size_t>(r) * cols];
    row[0] = DaoQueryInt(&year, "select count(*) from bbInfo") + r;
    double sum = 0;
    for (int c = 1; c + 1 < cols; ++c) {
      row[c] = row[0] * 2 + c * 3;
      sum += row[c];
    }
    row[cols - 1] = sum;
  }
  return v[v.size() - 1];
}

void CalculateReport(benchmark::State& state) {
  Env env;
  CQzrnDoc doc;
  FillFormulas(doc, env.year.name());
  std::optional<CBbCalcEngine> engine;
  for (auto _ : state) benchmark::DoNotOptimize(RunCalculation(engine, doc).data());
}

void PlainLoop(benchmark::State& state) {
  Env env;
  std::vector<double> v;
  for (auto _ : state) benchmark::DoNotOptimize(PlainCalculation(env.year, v));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Both sides in turn, each `rounds` times, after one warm-up round each.
// The engine's results are checked against the plain loop's numbers.
void CalcVsPlain(benchmark::State& state) {
  Env env;
  CQzrnDoc doc;
  FillFormulas(doc, env.year.name());
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The thread's processor time as well: on a loaded machine the wall
  // clock also counts the waits for a processor.
  const auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const int rounds = 7;
  std::vector<double> calc, plain, calcCpu, plainCpu;
  std::vector<double> numbers;
  std::optional<CBbCalcEngine> engine;
  for (auto _ : state) {
    calc.clear();
    plain.clear();
    for (int i = -1; i < rounds; ++i) {
      const double c0 = cpuMs();
      const auto t0 = Clock::now();
      const std::vector<std::string>& values = RunCalculation(engine, doc);
      const auto t1 = Clock::now();
      const double c1 = cpuMs();
      PlainCalculation(env.year, numbers);
      const auto t2 = Clock::now();
      const double c2 = cpuMs();
      if (i < 0) {
        // The results must be the plain loop's numbers.
        for (std::size_t k = 0; k < numbers.size(); ++k)
          if (std::abs(std::strtod(values[k].c_str(), nullptr) - numbers[k]) > 1e-6) {
            state.SkipWithError("the engine's results differ from the plain loop's");
            return;
          }
        continue;
      }
      calc.push_back(ms(t1 - t0));
      plain.push_back(ms(t2 - t1));
      calcCpu.push_back(c1 - c0);
      plainCpu.push_back(c2 - c1);
    }
  }
  for (std::size_t i = 0; i < calc.size(); ++i)
    std::fprintf(stderr, "round %zu: engine %.1f ms (cpu %.1f), plain %.1f ms (cpu %.1f)\n", i + 1, calc[i],
                 calcCpu[i], plain[i], plainCpu[i]);
  state.counters["engine_ms"] = Median(calc);
  state.counters["plain_ms"] = Median(plain);
  state.counters["ratio"] = Median(calc) / Median(plain);
  state.counters["cpu_ratio"] = Median(calcCpu) / Median(plainCpu);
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

BENCHMARK(CalculateReport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CalcVsPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AggregateTwentySets)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
