// The operation log browser's task list on a long log: 40,000 tasks over
// the twelve months of 2026, ten entries each (400,000 entries). The list
// of one month (about 3,300 tasks) is read as the browser reads it -- the
// month's tasks, the tasks of the entries meeting the entry filters (every
// entry of the whole log, one task number per entry), and the month's tasks
// kept that have such entries -- against plain SQLite reading the same rows
// from the same file. Both sides run in turn, QZ_BENCH_ROUNDS rounds
// (default 5) after one untimed round (the file is in the page cache from
// then on); the medians and their ratio are reported.
//
//   ./build/bench/bench_log_browser
//   QZ_BENCH_DIR   folder of the generated log (default /tmp/qz_bench_log)

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "foundation/dao_file.h"
#include "foundation/qz_format.h"
#include "platform/db/database.h"
#include "shell/qz_log_item.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTasks = 40000;
constexpr int kEntriesPerTask = 10;

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
    std::abort();
  }
}

// Makes the log once (kept while it exists).
std::string LogFile() {
  const char* env = std::getenv("QZ_BENCH_DIR");
  const std::string folder = env && *env ? env : "/tmp/qz_bench_log";
  fs::create_directories(folder);
  const std::string path = folder + "/2026_lvd.qzg";
  if (fs::exists(path)) return path;
  const std::string part = path + ".part";
  fs::remove(part);
  {
    platform::db::Database db;
    if (!CreateDaoDatabase(&db, part)) std::abort();
    CQzLogItem::CreateLogTables(&db);
    sqlite3* h = db.handle();
    Exec(h, "BEGIN");
    sqlite3_stmt* task = nullptr;
    sqlite3_stmt* entry = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                       "VALUES(?,?,?,?,'机器甲','会计')",
                       -1, &task, nullptr);
    sqlite3_prepare_v2(
        h, "INSERT INTO QzLog(nTask,sOp,sT,nTaskID,sNote) VALUES(?,'张三(102)',?,?,'打开文档')", -1,
        &entry, nullptr);
    for (int t = 1; t <= kTasks; ++t) {
      const int month = 1 + (t - 1) * 12 / kTasks;
      const std::string time =
          StrFormat("2026%02d%02d%02d%02d00", month, 1 + t % 28, 8 + t % 10, t % 60);
      sqlite3_bind_int(task, 1, t);
      sqlite3_bind_int(task, 2, 1000 + t);
      sqlite3_bind_text(task, 3, time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(task, 4, time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(task);
      sqlite3_reset(task);
      for (int e = 0; e < kEntriesPerTask; ++e) {
        sqlite3_bind_int(entry, 1, t);
        sqlite3_bind_text(entry, 2, time.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(entry, 3, e % 2 ? 14 : 202);
        sqlite3_step(entry);
        sqlite3_reset(entry);
      }
    }
    sqlite3_finalize(task);
    sqlite3_finalize(entry);
    Exec(h, "COMMIT");
  }
  fs::rename(part, path);
  return path;
}

// The task list of June with the default entry filters (every module 0
// operation: numbers 0 to 99).
void BM_LogTaskListOfAMonth(benchmark::State& state) {
  const std::string path = LogFile();
  platform::db::Database log;
  if (!OpenDaoDatabase(&log, path)) std::abort();
  sqlite3* plain = nullptr;
  sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr);
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto t = bench_util::Interleaved(
        {[&] {
           std::vector<CQzLogItem> tasks;
           CQzLogItem::ReadTasks("Left(sT1,6)='202606'", tasks, &log);
           std::string withEntries;
           CQzLogItem::FindTasksWithEntries("nTaskID>=0 And nTaskID<100", withEntries, &log);
           CQzLogItem::KeepTasksWithEntries(tasks, withEntries);
           listed = tasks.size();
         },
         [&] {
           bench_util::PlainRows(plain,
                                 "SELECT sT1,sT2,sComputer,sUser,nThreadID,nTask FROM QzTask "
                                 "WHERE substr(sT1,1,6)='202606' ORDER BY nTask");
           bench_util::PlainRows(plain, "SELECT nTask FROM QzLog WHERE nTaskID>=0 AND nTaskID<100");
         }});
    bench_util::ReportRatio(state, t);
  }
  state.counters["tasks_listed"] = static_cast<double>(listed);
  sqlite3_close(plain);
}
BENCHMARK(BM_LogTaskListOfAMonth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
