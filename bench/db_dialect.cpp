// Cost of the Access dialect: a 1,000,000-row Sum and an indexed prefix Like
// through the layer (translation, recordset) against the same queries in
// plain SQLite on the same file, and the translation of one statement.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/access_sql.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/recordset.h"

namespace {

constexpr int kRows = 1000000;

// A ledger table of a million records: 50,000 account codes "1000-00" to
// "1499-99", 20 records each; the prefix "1234-" selects 2,000 of them.
struct Fixture {
  Fixture() {
    path = (std::filesystem::temp_directory_path() / "qz_bench_dialect.lvd").string();
    std::filesystem::remove(path);
    db.create(path);
    db.execute(
        "CREATE TABLE PX(T CHAR(8),CER CHAR(4),RN LONG,DZ CHAR(4),MRY CHAR(40),KNO CHAR(25),"
        "F LONG,MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))");
    db.beginTrans();
    sqlite3_stmt* st = nullptr;
    // Only six values vary by record; CER, NU and MK are constants, and the columns not listed are
    // left to their defaults.
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO PX(T,CER,RN,KNO,F,MY,NU,MK,TT) VALUES(?1,'0',?2,?3,?4,?5,0,'4',?6)",
                       -1, &st, nullptr);
    char kno[16], t[16], tt[4];
    for (int i = 0; i < kRows; ++i) {
      // Neighbouring records belong to different accounts, so the 20 records of one account lie
      // 50,000 rows apart. For i = 123456, k is 23456 and the code is 1000 + 234 and 56,
      // "1234-56".
      const int k = i % 50000;
      std::snprintf(kno, sizeof kno, "%04d-%02d", 1000 + k / 100, k % 100);
      // Days stop at 28, so T is a real date in every month, and TT repeats the month of T. For i
      // = 123456 the month is 1 and the day 5, giving "20010105" and "01".
      const int month = 1 + i % 12;
      std::snprintf(t, sizeof t, "2001%02d%02d", month, 1 + i % 28);
      std::snprintf(tt, sizeof tt, "%02d", month);
      // The buffers are rewritten in the next pass, so SQLite must take its own copy of the text.
      sqlite3_bind_text(st, 1, t, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, i);
      sqlite3_bind_text(st, 3, kno, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 4, (i % 3) ? 1 : -1);
      // Amounts run from 0 to 249.75 in quarters, which a double holds exactly, so the sums carry
      // no rounding: MY over the whole table adds up to 124,875,000.
      sqlite3_bind_double(st, 5, (i % 1000) * 0.25);
      sqlite3_bind_text(st, 6, tt, -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.commitTrans();
    // Created after the load, so the index is built in one go instead of being updated a million
    // times. KNO comes first, which lets a prefix of the code become an index range.
    db.execute("CREATE INDEX PX1 ON PX(KNO,T)");
  }
  ~Fixture() {
    db.close();
    std::filesystem::remove(path);
  }
  std::string path;
  platform::db::Database db;
};

// One file serves every benchmark that reads PX, so the layer and plain SQLite see identical rows.
// It is filled at the first call, which each caller makes before its timed loop.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs a plain SQLite query (prepared each time, as the layer does) and
// returns its first value.
double plain(sqlite3* h, const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
  // Stays 0 when the query returns no row. Only the first row is read, which is enough for the
  // one-row aggregates passed here.
  double v = 0;
  if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_double(st, 0);
  sqlite3_finalize(st);
  return v;
}

// The counterpart of plain: a new recordset is opened for every call, so its setup counts in the
// time along with the query itself.
double layer(platform::db::Database& db, const char* sql) {
  platform::db::Recordset rs(db);
  rs.open(sql);
  return rs.getDouble(0);
}

void BM_SumLayer(benchmark::State& state) {
  auto& db = fixture().db;
  for (auto _ : state) benchmark::DoNotOptimize(layer(db, "Select iif(Count(*)>0,Sum(MY),0) From PX"));
}
BENCHMARK(BM_SumLayer)->Unit(benchmark::kMillisecond);

void BM_SumPlainSqlite(benchmark::State& state) {
  sqlite3* h = fixture().db.handle();
  for (auto _ : state)
    benchmark::DoNotOptimize(plain(h, "SELECT iif(count(*)>0,sum(MY),0) FROM PX"));
}
BENCHMARK(BM_SumPlainSqlite)->Unit(benchmark::kMillisecond);

// Multiplies in every row before adding, so set against BM_SumLayer it shows what arithmetic per
// record costs.
void BM_SignedSumLayer(benchmark::State& state) {
  auto& db = fixture().db;
  for (auto _ : state)
    benchmark::DoNotOptimize(layer(db, "Select iif(Count(*)>0,Sum(F*MY),0) From PX"));
}
BENCHMARK(BM_SignedSumLayer)->Unit(benchmark::kMillisecond);

void BM_SignedSumPlainSqlite(benchmark::State& state) {
  sqlite3* h = fixture().db.handle();
  for (auto _ : state)
    benchmark::DoNotOptimize(plain(h, "SELECT iif(count(*)>0,sum(F*MY),0) FROM PX"));
}
BENCHMARK(BM_SignedSumPlainSqlite)->Unit(benchmark::kMillisecond);

void BM_PrefixLikeLayer(benchmark::State& state) {
  auto& db = fixture().db;
  for (auto _ : state)
    benchmark::DoNotOptimize(layer(db, "Select Count(*) From PX Where KNO Like '1234-*'"));
}
BENCHMARK(BM_PrefixLikeLayer)->Unit(benchmark::kMicrosecond);

// A prefix that may begin a number also tests the number values apart.
void BM_NumericPrefixLikeLayer(benchmark::State& state) {
  auto& db = fixture().db;
  for (auto _ : state)
    benchmark::DoNotOptimize(layer(db, "Select Count(*) From PX Where KNO Like '1234*'"));
}
BENCHMARK(BM_NumericPrefixLikeLayer)->Unit(benchmark::kMicrosecond);

// In ASCII '.' comes directly after '-', so in byte order the range from '1234-' up to '1234.'
// holds exactly the strings that start with "1234-".
void BM_PrefixRangePlainSqlite(benchmark::State& state) {
  sqlite3* h = fixture().db.handle();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        plain(h, "SELECT count(*) FROM PX WHERE KNO >= '1234-' AND KNO < '1234.'"));
}
BENCHMARK(BM_PrefixRangePlainSqlite)->Unit(benchmark::kMicrosecond);

// A pattern with a leading star reads every record through jet_like.
void BM_ScanLikeLayer(benchmark::State& state) {
  // In an Access pattern # stands for one digit, so this matches codes ending in 30 to 39: 10 of
  // every 100 accounts, 100,000 records. BM_ScanGlobPlainSqlite writes the same condition as
  // [0-9].
  auto& db = fixture().db;
  for (auto _ : state)
    benchmark::DoNotOptimize(layer(db, "Select Count(*) From PX Where KNO Like '*-3#'"));
}
BENCHMARK(BM_ScanLikeLayer)->Unit(benchmark::kMillisecond);

void BM_ScanGlobPlainSqlite(benchmark::State& state) {
  sqlite3* h = fixture().db.handle();
  for (auto _ : state)
    benchmark::DoNotOptimize(plain(h, "SELECT count(*) FROM PX WHERE KNO GLOB '*-3[0-9]'"));
}
BENCHMARK(BM_ScanGlobPlainSqlite)->Unit(benchmark::kMillisecond);

// The layer and plain SQLite in turns within one loop, so that the load of
// the machine weighs on both alike: reports both mean times and their ratio.
void pairedRun(benchmark::State& state, const char* layerSql, const char* plainSql) {
  auto& db = fixture().db;
  using Clock = std::chrono::steady_clock;
  // The library's own time for this benchmark covers both queries together; these two totals keep
  // them apart.
  Clock::duration layerTime{}, plainTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(layer(db, layerSql));
    // Ends the layer's span and starts the plain one, so no time between the two queries is lost
    // or counted twice.
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(plain(db.handle(), plainSql));
    auto t2 = Clock::now();
    layerTime += t1 - t0;
    plainTime += t2 - t1;
  }
  // Read after the loop, when the count is final. Totals of 3000 and 2000 microseconds over 10
  // passes give 300, 200 and a ratio of 1.5. The counters are in microseconds whatever unit the
  // registration sets.
  const double n = static_cast<double>(state.iterations());
  const double l = std::chrono::duration<double, std::micro>(layerTime).count() / n;
  const double p = std::chrono::duration<double, std::micro>(plainTime).count() / n;
  state.counters["layer_us"] = l;
  state.counters["plain_us"] = p;
  state.counters["ratio"] = l / p;
}

void BM_PairedSum(benchmark::State& state) {
  pairedRun(state, "Select iif(Count(*)>0,Sum(MY),0) From PX",
            "SELECT iif(count(*)>0,sum(MY),0) FROM PX");
}
BENCHMARK(BM_PairedSum)->Unit(benchmark::kMillisecond);

void BM_PairedPrefixLike(benchmark::State& state) {
  pairedRun(state, "Select Count(*) From PX Where KNO Like '1234-*'",
            "SELECT count(*) FROM PX WHERE KNO >= '1234-' AND KNO < '1234.'");
}
BENCHMARK(BM_PairedPrefixLike)->Unit(benchmark::kMicrosecond);

// Without the dash in the prefix, the plain range ends at the prefix with its last digit raised,
// '1235'. The table holds only codes of the form "1234-00" under this prefix, so both sides still
// count 2,000 records.
void BM_PairedNumericPrefixLike(benchmark::State& state) {
  pairedRun(state, "Select Count(*) From PX Where KNO Like '1234*'",
            "SELECT count(*) FROM PX WHERE KNO >= '1234' AND KNO < '1235'");
}
BENCHMARK(BM_PairedNumericPrefixLike)->Unit(benchmark::kMicrosecond);

// A typical statement of about 200 characters.
constexpr const char* kStatement =
    "Select Max(RTrim(Mry)),Max(OPNO),Sum(MY*iif(f>0 And Cer<>'',1,0)),"
    "Sum(MY*iif(f<0 And Cer<>'',1,0)),Sum(f*MY),Count(*) From PX Where "
    "(KNO='1001' Or KNO Like '1001-*') And (TT<'03' Or Cer='')";

void BM_TranslateStatement(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::db::translateAccessSql(kStatement));
  state.counters["chars"] = static_cast<double>(std::string(kStatement).size());
}
BENCHMARK(BM_TranslateStatement);

// Gives translateSql the same text in every pass, the very statement BM_TranslateStatement gives
// to translateAccessSql, so the two times compare directly.
void BM_TranslateStatementCached(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::db::translateSql(kStatement));
}
BENCHMARK(BM_TranslateStatementCached);

// Long flat statements: time per character stays flat as the length grows
// (translation is linear). Arguments are the statement's length in bytes.
std::string longStatement(const char* head, const char* step, std::size_t bytes) {
  // Whole steps are added until the length is reached, so the text never breaks off inside a term.
  // From "Select 0", 8,188 steps of "+1" make exactly 16,384 bytes.
  std::string s = head;
  while (s.size() < bytes) s += step;
  return s;
}

void translateLong(benchmark::State& state, const char* head, const char* step) {
  // Built before the loop, so only the translation is timed.
  const std::string sql = longStatement(head, step, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::db::translateAccessSql(sql));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sql.size()));
  // Gives Complexity() the length against which it fits the growth of the times across the sizes.
  state.SetComplexityN(state.range(0));
}

void BM_TranslateLongSum(benchmark::State& state) { translateLong(state, "Select 0", "+1"); }
// Multiplying by 4 from 16 KiB to 4 MiB gives five lengths: 16, 64 and 256 KiB, then 1 and 4 MiB.
BENCHMARK(BM_TranslateLongSum)->RangeMultiplier(4)->Range(16 << 10, 4 << 20)->Complexity()->Unit(benchmark::kMillisecond);

void BM_TranslateLongColumnSum(benchmark::State& state) { translateLong(state, "Select A", "+A"); }
BENCHMARK(BM_TranslateLongColumnSum)->RangeMultiplier(4)->Range(16 << 10, 4 << 20)->Complexity()->Unit(benchmark::kMillisecond);

// A chain of string literals joined by the Access operator &, where the two benchmarks above chain
// + over numbers and over column names.
void BM_TranslateLongConcat(benchmark::State& state) { translateLong(state, "Select 'a'", " & 'b'"); }
BENCHMARK(BM_TranslateLongConcat)->RangeMultiplier(4)->Range(16 << 10, 4 << 20)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
