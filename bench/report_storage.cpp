// Storing the 900 x 60 report (three layers per cell, attributes that differ
// from the defaults): report file save and load, a whole save to the report
// tables with a load back, the same rows written and read with plain SQLite
// in one prepared transaction as the baseline, an incremental save after one
// row-height change, and the Excel export.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tables.h"

namespace {

// Holds a unique scratch directory for one benchmark. Each benchmark declares its Folder first, so
// C++ destroys it last: the database and sheets declared after it are gone before the directory is
// removed.
struct Folder {
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "bench_report_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of t
    // rather than a constant string.
    path = ::mkdtemp(t.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

// The sample is built on the first call and then shared by the benchmarks, which each take a copy
// during set-up, so building it is not timed. It is held by a pointer and never deleted, so no
// destructor runs for it at exit.
const CQzrnData& Sample() {
  static CQzrnData* sheet = [] {
    auto* s = new CQzrnData;
    QzrnMakeSampleReport(*s);
    return s;
  }();
  return *sheet;
}

// A copy with the variables too.
void Copy(CQzrnData& to, const CQzrnData& from) {
  to.CopyFrom(from);
  to.m_vars = from.m_vars;
}

// Creates the report tables and also QZVAR, which the plain SQLite baseline reads by name together
// with the bbInfo tables.
void MakeYearFile(platform::db::Database& db, const std::string& path) {
  db.create(path);
  for (const auto& sql : QzrnCreateStatements()) db.execute(sql);
  db.execute("CREATE TABLE QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
}

void BM_RvnSave(benchmark::State& state) {
  Folder dir;
  CQzrnData sheet;
  Copy(sheet, Sample());
  const std::string path = dir.path + "/r.RVN";
  // Each pass writes to the same path, so passes after the first replace an existing file. The
  // size counter below describes the last one written.
  for (auto _ : state) benchmark::DoNotOptimize(sheet.SaveFile(path));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_RvnSave)->Unit(benchmark::kMillisecond);

void BM_RvnLoad(benchmark::State& state) {
  Folder dir;
  CQzrnData sheet;
  Copy(sheet, Sample());
  const std::string path = dir.path + "/r.RVN";
  sheet.SaveFile(path);
  // The file was saved once before the loop. Each pass loads into a new sheet, so constructing and
  // destroying that sheet counts towards the time.
  for (auto _ : state) {
    CQzrnData loaded;
    benchmark::DoNotOptimize(loaded.LoadFile(path));
  }
}
BENCHMARK(BM_RvnLoad)->Unit(benchmark::kMillisecond);

void BM_DatabaseSaveAndLoad(benchmark::State& state) {
  Folder dir;
  platform::db::Database db;
  MakeYearFile(db, dir.path + "/2024.lvd");
  CQzrnData sheet;
  Copy(sheet, Sample());
  for (auto _ : state) {
    // The save and the load must use the same report number, 7 here. From the second pass on, the
    // save meets the rows that the previous pass left under that number.
    sheet.SaveToDatabase(7, "", false, &db);
    CQzrnData loaded;
    benchmark::DoNotOptimize(loaded.LoadFromDatabase(7, "", false, &db));
  }
}
BENCHMARK(BM_DatabaseSaveAndLoad)->Unit(benchmark::kMillisecond);

// The two halves on their own.
void BM_DatabaseSave(benchmark::State& state) {
  Folder dir;
  platform::db::Database db;
  MakeYearFile(db, dir.path + "/2024.lvd");
  CQzrnData sheet;
  Copy(sheet, Sample());
  for (auto _ : state) sheet.SaveToDatabase(7, "", false, &db);
}
BENCHMARK(BM_DatabaseSave)->Unit(benchmark::kMillisecond);

void BM_DatabaseLoad(benchmark::State& state) {
  Folder dir;
  platform::db::Database db;
  MakeYearFile(db, dir.path + "/2024.lvd");
  CQzrnData sheet;
  Copy(sheet, Sample());
  // One untimed save gives the loop below something to load.
  sheet.SaveToDatabase(7, "", false, &db);
  for (auto _ : state) {
    CQzrnData loaded;
    benchmark::DoNotOptimize(loaded.LoadFromDatabase(7, "", false, &db));
  }
}
BENCHMARK(BM_DatabaseLoad)->Unit(benchmark::kMillisecond);

// The rows the report save writes, taken from the tables after one save;
// each table's rows are then deleted, inserted and read back with plain
// SQLite statements in one transaction.
void BM_PlainSqliteSameRows(benchmark::State& state) {
  Folder dir;
  platform::db::Database db;
  MakeYearFile(db, dir.path + "/2024.lvd");
  CQzrnData sheet;
  Copy(sheet, Sample());
  sheet.SaveToDatabase(7, "", false, &db);
  // This is the connection that db already has open, so the plain statements work on the same
  // file. It still belongs to db and is not closed here.
  sqlite3* h = db.handle();
  struct Table {
    std::string name;
    int columns = 0;
    std::vector<std::vector<std::string>> rows;  // as text; SQLite converts
    std::vector<std::vector<int>> kinds;         // 1 integer, 3 text
  };
  std::vector<Table> tables;
  for (const char* name : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo7", "QZVAR"}) {
    Table t;
    t.name = name;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, ("SELECT * FROM " + t.name).c_str(), -1, &st, nullptr);
    t.columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      std::vector<int> kind;
      for (int i = 0; i < t.columns; ++i) {
        // The text pointer is valid only until the next step, so the value is copied into the row.
        // A NULL column gives a null pointer and is kept as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row.emplace_back(p ? p : "");
        kind.push_back(sqlite3_column_type(st, i));
      }
      t.rows.push_back(std::move(row));
      t.kinds.push_back(std::move(kind));
    }
    sqlite3_finalize(st);
    tables.push_back(std::move(t));
  }
  std::size_t total = 0;
  for (auto _ : state) {
    // With a single transaction around all the deletes and inserts, the commit is paid for once
    // and not for each row.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (const Table& t : tables) {
      sqlite3_exec(h, ("DELETE FROM " + t.name).c_str(), nullptr, nullptr, nullptr);
      std::string sql = "INSERT INTO " + t.name + " VALUES(";
      // Builds one placeholder per column: three columns give VALUES(?,?,?).
      for (int i = 0; i < t.columns; ++i) sql += i ? ",?" : "?";
      sql += ")";
      sqlite3_stmt* ins = nullptr;
      sqlite3_prepare_v2(h, sql.c_str(), -1, &ins, nullptr);
      for (std::size_t r = 0; r < t.rows.size(); ++r) {
        for (int i = 0; i < t.columns; ++i) {
          const std::string& v = t.rows[r][static_cast<std::size_t>(i)];
          // Integers are bound as numbers and everything else as text, which the column affinity
          // converts. SQLITE_STATIC makes SQLite use the string without copying it, so the tables
          // vector must stay unchanged while the statement runs.
          if (t.kinds[r][static_cast<std::size_t>(i)] == SQLITE_INTEGER)
            sqlite3_bind_int64(ins, i + 1, std::stoll(v));
          else
            sqlite3_bind_text(ins, i + 1, v.c_str(), static_cast<int>(v.size()), SQLITE_STATIC);
        }
        sqlite3_step(ins);
        // A stepped statement must be reset before it can be bound again. The old bindings survive
        // the reset, but the next row binds every column anew.
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    total = 0;
    for (const Table& t : tables) {
      sqlite3_stmt* sel = nullptr;
      // The condition is bound to 1 = 1, so it holds for each row and the whole table is read.
      sqlite3_prepare_v2(h, ("SELECT * FROM " + t.name + " WHERE 1=?").c_str(), -1, &sel, nullptr);
      sqlite3_bind_int(sel, 1, 1);
      while (sqlite3_step(sel) == SQLITE_ROW) {
        // Asking for the byte count makes SQLite produce the text form of a number, so the values
        // really are fetched: an integer 120 adds 3 to the total.
        for (int i = 0; i < t.columns; ++i) total += static_cast<std::size_t>(sqlite3_column_bytes(sel, i));
      }
      sqlite3_finalize(sel);
    }
    benchmark::DoNotOptimize(total);
  }
  std::size_t rows = 0;
  for (const Table& t : tables) rows += t.rows.size();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PlainSqliteSameRows)->Unit(benchmark::kMillisecond);

void BM_IncrementalSaveAfterRowHeight(benchmark::State& state) {
  Folder dir;
  platform::db::Database db;
  MakeYearFile(db, dir.path + "/2024.lvd");
  CQzrnData sheet, saved;
  Copy(sheet, Sample());
  sheet.SaveToDatabase(7, "", false, &db);
  // The second copy mirrors what the tables now hold; the incremental save is given it as the
  // earlier state.
  Copy(saved, sheet);
  int n = 0;
  for (auto _ : state) {
    // The height alternates between 90 (n = 1) and 80 (n = 2), so from the second pass on it
    // always differs from the saved copy.
    sheet.m_rowHeights[100] = 80 + (++n % 2) * 10;
    sheet.SaveChangedToDatabase(saved, true, 7, "", &db);
    state.PauseTiming();
    // Brings the earlier state level with the tables again, outside the timing. Without it, later
    // passes would be compared with a state that the tables no longer hold.
    Copy(saved, sheet);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IncrementalSaveAfterRowHeight)->Unit(benchmark::kMillisecond);

void BM_ExcelExport(benchmark::State& state) {
  Folder dir;
  CQzrnData sheet;
  Copy(sheet, Sample());
  int n = 0;
  // Each pass writes a new file, r0.xlsx, r1.xlsx and so on, so none replaces an existing one.
  // They stay on disk until the folder is removed.
  for (auto _ : state) benchmark::DoNotOptimize(sheet.ExportExcel(dir.path + "/r" + std::to_string(n++) + ".xlsx", 0));
}
BENCHMARK(BM_ExcelExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
