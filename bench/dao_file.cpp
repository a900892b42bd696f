// What users wait for in data-file work: appending a table of 100,000 rows
// into another file, and reading 1,000,000 rows through QZ_Dbset compared
// with the same loop over plain SQLite.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "platform/db/database.h"

namespace db = platform::db;

namespace {

std::string tempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Fills PX with `rows` records through one prepared insert in one transaction.
void fill(db::Database& d, int rows) {
  // The table must not exist yet, so callers pass a newly created file. No index is made, so
  // inserts carry no index upkeep.
  d.execute("CREATE TABLE PX(T CHAR(8),KNO CHAR(25),RN LONG,F LONG,MY DOUBLE,NU DOUBLE,MRY CHAR(40))");
  db::Transaction tx(d);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(d.handle(), "INSERT INTO PX VALUES(?,?,?,?,?,?,?)", -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    // Adding 1001 and dropping the first digit pads the number to three places: i = 7 gives 1008,
    // then "008", so T is "2005008". T runs through 300 values, "2005001" to "2005300".
    const std::string t = "2005" + std::to_string(1001 + i % 300).substr(1);
    const std::string kno = "1001-" + std::to_string(i % 97);
    const std::string mry = "摘要 " + std::to_string(i);
    // SQLITE_TRANSIENT makes SQLite copy the text. The strings die at the end of each pass while
    // bindings outlive sqlite3_reset, so a borrowed pointer would be left dangling.
    sqlite3_bind_text(st, 1, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, kno.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, i);
    sqlite3_bind_int(st, 4, i % 2 ? 1 : -1);
    sqlite3_bind_double(st, 5, i * 1.25);
    sqlite3_bind_double(st, 6, i * 0.5);
    sqlite3_bind_text(st, 7, mry.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    // A stepped statement must be reset before it can be bound again. The old bindings stay, but
    // the next pass overwrites all seven.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  tx.commit();
}

void BM_DaoAppendTable100k(benchmark::State& state) {
  const std::string s = tempFile("qz_bench_append_src.lvd"), t = tempFile("qz_bench_append_dst.lvd");
  std::filesystem::remove(s);
  db::Database src;
  src.create(s);
  fill(src, 100000);
  for (auto _ : state) {
    // Each pass appends into a new, empty PX, prepared with the clock stopped. Without this the
    // target would grow from pass to pass. dst is destroyed after ResumeTiming, so its destructor
    // falls in the timed part.
    state.PauseTiming();
    std::filesystem::remove(t);
    db::Database dst;
    dst.create(t);
    dst.execute("CREATE TABLE PX(T CHAR(8),KNO CHAR(25),RN LONG,F LONG,MY DOUBLE,NU DOUBLE,MRY CHAR(40))");
    state.ResumeTiming();
    if (!DaoAppendTable(&src, &dst, "PX")) state.SkipWithError("append failed");
  }
  src.close();
  std::filesystem::remove(s);
  std::filesystem::remove(t);
}
BENCHMARK(BM_DaoAppendTable100k)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Million {
  Million() {
    path = tempFile("qz_bench_million.lvd");
    std::filesystem::remove(path);
    d.create(path);
    fill(d, 1000000);
  }
  ~Million() {
    d.close();
    std::filesystem::remove(path);
  }
  std::string path;
  db::Database d;
};

// Built on the first call, so a run filtered to the append benchmark never pays for the million
// rows. Both readers call it before their loop, which keeps the filling out of their times.
Million& million() {
  static Million m;
  return m;
}

const char* kQuery = "Select RN,F,MY,NU,KNO,MRY From PX";

void BM_ReadMillionQzDbset(benchmark::State& state) {
  auto& m = million();
  for (auto _ : state) {
    // The three counts must match the name lists below, two names each. The set is built and
    // opened inside the loop, as the plain version prepares its statement there.
    QZ_Dbset rs(2, 2, 2, &m.d);
    rs.m_strLongName = {"RN", "F"};
    rs.m_strDoubleName = {"MY", "NU"};
    rs.m_strTextName = {"KNO", "MRY"};
    rs.Open(kQuery);
    double sum = 0;
    std::size_t chars = 0;
    while (!rs.IsEOF()) {
      sum += static_cast<double>(rs.m_lValue[0] + rs.m_lValue[1]) + rs.m_dValue[0] + rs.m_dValue[1];
      chars += rs.m_strValue[0].size() + rs.m_strValue[1].size();
      rs.MoveNext();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ReadMillionQzDbset)->Unit(benchmark::kMillisecond);

void BM_ReadMillionPlainSqlite(benchmark::State& state) {
  auto& m = million();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m.d.handle(), kQuery, -1, &st, nullptr);
    double sum = 0;
    std::size_t chars = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1) + sqlite3_column_double(st, 2) +
             sqlite3_column_double(st, 3);
      // Copying into strings matches the string values the recordset loop reads. A null pointer
      // here would be undefined behaviour, but fill binds text to KNO and MRY in every row.
      std::string kno(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)));
      std::string mry(reinterpret_cast<const char*>(sqlite3_column_text(st, 5)));
      chars += kno.size() + mry.size();
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ReadMillionPlainSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
