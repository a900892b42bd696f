// Backup and restore of a large year file made by the program's own
// functions (bench/gen_sample_year_file.h: the program's schema with every
// index, its default rows, 5,000 accounts and QZ_BENCH_RECORDS ledger
// records, 1,300,000 by default, about 200 MB), against the baseline of
// copying the same file and syncing the copy to disk (as cp and sync do;
// backup and restore sync what they write as well).
//
// CopyBackupRestore runs the three in turn, 5 rounds after a warm-up round,
// in one process, so that the machine's load weighs on all alike; the year
// file and the archive stay in the page cache (warm), and every side writes
// its output to disk before its time ends. It reports the medians and the
// ratios to the copy, and checks once that the restored file holds the
// same rows as the original, table by table.
//
//   ./build-rel/bench/bench_mdb_bak
//   QZ_BENCH_DIR=/tmp/mdbbak keeps the year file there between runs;
//   QZ_BENCH_RECORDS=n changes the number of records (a new file);
//   QZ_BENCH_ROUNDS=n measures n rounds instead of 5.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gen_sample_year_file.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"

namespace {

// The program's tables as the generator makes them: the framework's and the
// ledger's.
void CreateYearTables(platform::db::Database* d) {
  CXmDataType xm;
  CQzApp app;
  app.m_arDataType.push_back(&xm);
  app.CreateTables(d);
}

struct Fixture {
  Fixture() {
    const char* keep = std::getenv("QZ_BENCH_DIR");
    if (keep && *keep) {
      dir = keep;
      kept = true;
    } else {
      std::string t = (std::filesystem::temp_directory_path() / "bench_mdbbak_XXXXXX").string();
      dir = ::mkdtemp(t.data());
    }
    std::filesystem::create_directories(dir);
    const char* n = std::getenv("QZ_BENCH_RECORDS");
    const long records = n && *n ? std::atol(n) : 1300000;
    const std::string made = dir + "/records-" + std::to_string(records);
    year = dir + "/2026.lvd";
    archive = dir + "/2026.lvd.bak";
    if (!kept || !std::filesystem::exists(made) || !std::filesystem::exists(year)) {
      std::filesystem::remove(made);
      std::filesystem::remove(archive);
      qz_bench::GenerateYearFile(dir, records, 65);
      std::FILE* mark = std::fopen(made.c_str(), "w");
      if (mark) std::fclose(mark);
    }
    app.year = 2026;
    app.createTables = CreateYearTables;
    QzSetApp(&app);
    OpenDaoDatabase(&db, year);
    app.yearDb = &db;
  }
  ~Fixture() {
    db.close();
    QzSetApp(nullptr);
    if (!kept) std::filesystem::remove_all(dir);
  }
  std::string dir, year, archive;
  bool kept = false;
  FakeQzApp app;
  platform::db::Database db;
};

// The baseline: the file copied in large blocks and the copy synced.
bool CopyAndSync(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  struct stat st {};
  ok = ok && ::fstat(in, &st) == 0;
  off_t left = ok ? st.st_size : 0;
  while (ok && left > 0) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
    if (n <= 0) ok = false;
    left -= n;
  }
  ok = ok && ::fsync(out) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Every row of every table of `a` equals the row of `b` at the same place.
bool SameRows(platform::db::Database& a, platform::db::Database& b, std::string& differs) {
  std::vector<std::string> tables;
  {
    platform::db::PreparedStatement st(a, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    while (st.step()) tables.push_back(st.getText(0));
  }
  for (const std::string& t : tables) {
    if (t.rfind("qz_", 0) == 0 || t.rfind("sqlite_", 0) == 0) continue;
    const std::string sql = "SELECT * FROM \"" + t + "\"";
    sqlite3_stmt* x = nullptr;
    sqlite3_stmt* y = nullptr;
    sqlite3_prepare_v2(a.handle(), sql.c_str(), -1, &x, nullptr);
    sqlite3_prepare_v2(b.handle(), sql.c_str(), -1, &y, nullptr);
    bool same = x && y && sqlite3_column_count(x) == sqlite3_column_count(y);
    while (same) {
      const int rx = sqlite3_step(x), ry = sqlite3_step(y);
      if (rx != ry) same = false;
      if (rx != SQLITE_ROW || !same) break;
      for (int c = 0; c < sqlite3_column_count(x) && same; ++c) {
        const int tx = sqlite3_column_type(x, c);
        const std::string vx = tx == SQLITE_NULL ? "" : reinterpret_cast<const char*>(sqlite3_column_text(x, c));
        const int ty = sqlite3_column_type(y, c);
        const std::string vy = ty == SQLITE_NULL ? "" : reinterpret_cast<const char*>(sqlite3_column_text(y, c));
        // The archive writes texts without trailing blanks and NULLs as
        // values; the engine compares texts the same way.
        same = vx == vy || (tx == SQLITE_TEXT && ty == SQLITE_TEXT &&
                            vx.substr(0, vx.find_last_not_of(' ') + 1) == vy.substr(0, vy.find_last_not_of(' ') + 1));
      }
    }
    sqlite3_finalize(x);
    sqlite3_finalize(y);
    if (!same) {
      differs = t;
      return false;
    }
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void CopyBackupRestore(benchmark::State& state) {
  Fixture f;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  // The restore goes into its own copy of the year file, which it replaces.
  const std::string target = f.dir + "/restored/2026.lvd";
  std::filesystem::create_directories(f.dir + "/restored");
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::vector<double> copy, backup, restore;
  const char* r = std::getenv("QZ_BENCH_ROUNDS");
  const int rounds = r && std::atoi(r) > 0 ? std::atoi(r) : 5;
  for (auto _ : state) {
    for (int i = -1; i < rounds; ++i) {
      const auto t0 = Clock::now();
      if (!CopyAndSync(f.year, f.dir + "/copy.lvd")) state.SkipWithError("copy failed");
      const auto t1 = Clock::now();
      {
        CQzMDBBak bak(&f.db);
        if (!bak.SaveArchive(f.archive)) state.SkipWithError("backup failed");
      }
      const auto t2 = Clock::now();
      std::filesystem::copy_file(f.year, target, std::filesystem::copy_options::overwrite_existing);
      // The copy restored into is synced outside the times, so its writing
      // back does not fall into the next round's copy or backup.
      if (!SyncPath(target)) state.SkipWithError("sync of the copy failed");
      platform::db::Database into;
      OpenDaoDatabase(&into, target);
      f.app.yearDb = &into;
      const auto t3 = Clock::now();
      {
        CQzMDBBak bak(&into);
        if (!bak.LoadArchive(f.archive, CQzMDBBak::kImport)) state.SkipWithError("restore failed");
      }
      const auto t4 = Clock::now();
      f.app.yearDb = &f.db;
      if (i < 0) {
        std::string differs;
        if (!SameRows(f.db, into, differs)) {
          std::fprintf(stderr, "table %s differs after the restore\n", differs.c_str());
          state.SkipWithError("the restored rows differ");
          return;
        }
        continue;
      }
      std::fprintf(stderr, "round %d: copy+fsync %.0f ms, backup %.0f ms, restore %.0f ms\n", i + 1, ms(t1 - t0),
                   ms(t2 - t1), ms(t4 - t3));
      copy.push_back(ms(t1 - t0));
      backup.push_back(ms(t2 - t1));
      restore.push_back(ms(t4 - t3));
    }
  }
  for (const auto& m : messages.shown) std::fprintf(stderr, "message: %s\n", m.text.c_str());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(f.year)) / (1 << 20);
  state.counters["copy_ms"] = Median(copy);
  state.counters["backup_ms"] = Median(backup);
  state.counters["restore_ms"] = Median(restore);
  state.counters["backup_ratio"] = Median(backup) / Median(copy);
  state.counters["restore_ratio"] = Median(restore) / Median(copy);
}
BENCHMARK(CopyBackupRestore)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
