// Backup and restore of a large year file (QZ_BENCH_MB, 200 MB by default):
// the archive written from the open year file, the archive restored into
// a fresh file beside it, and as the baseline a plain buffered copy of the
// year file, measured in the same run. The file is built here (ledger-like
// rows with Chinese texts): the shared ledger generator (ledger_year_file.h)
// makes a fixed 1,000,000-record file of about 148 MB, short of the 200 MB
// this benchmark measures. BareRead and BareInsert measure the database
// engine alone, the bound of backup and restore.
//
//   ./build/bench/bench_mdb_bak [--benchmark_filter=...]
//   QZ_BENCH_DIR=/tmp/mdbbak ./build/bench/bench_mdb_bak   (keeps the year file there between runs)

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"

namespace {

struct Fixture {
  Fixture() {
    // QZ_BENCH_DIR keeps the year file between runs (made there once).
    if (const char* keep = std::getenv("QZ_BENCH_DIR")) {
      dir = keep;
      kept = true;
      std::filesystem::create_directories(dir);
    } else {
      std::string t = (std::filesystem::temp_directory_path() / "bench_mdbbak_XXXXXX").string();
      dir = ::mkdtemp(t.data());
    }
    year = dir + "/2006.lvd";
    archive = dir + "/2006.lvd.bak";
    app.year = 2006;
    app.createTables = [](platform::db::Database* d) {
      CQzApp real;
      real.CreateTables(d);
      d->execute(kLedger);
    };
    QzSetApp(&app);
    const char* mb = std::getenv("QZ_BENCH_MB");
    const std::uintmax_t want = static_cast<std::uintmax_t>(mb ? std::atoi(mb) : 200) << 20;
    if (kept && std::filesystem::exists(year) && std::filesystem::file_size(year) >= want) {
      OpenDaoDatabase(&db, year);
      return;
    }
    std::filesystem::remove(year);
    CreateDaoDatabase(&db, year);
    app.createTables(&db);
    db.execute("INSERT INTO SYSTAB(NA,PY,MM) VALUES('北京某某有限公司',2006,0)");
    // Ledger-like rows with Chinese texts until the file has the wanted size.
    const char* notes[] = {"收到货款", "支付办公用品费用", "银行手续费", "提取现金备用", "报销差旅费 O'Brien"};
    int id = 0;
    while (std::filesystem::file_size(year) < want) {
      platform::db::Transaction tx(db);
      platform::db::PreparedStatement ins(db, kInsert);
      for (int i = 0; i < 20000; ++i, ++id) {
        ins.bind(1, id);
        ins.bind(2, 1 + id % 12);
        ins.bind(3, std::string("2006") + (id % 12 < 9 ? "0" : "") + std::to_string(1 + id % 12) + "15");
        ins.bind(4, std::string(notes[id % 5]) + "，凭证第" + std::to_string(id) + "号");
        ins.bind(5, "1002" + std::to_string(id % 97));
        ins.bind(6, (id % 100000) * 1.01);
        ins.bind(7, (id % 7) * 100.25);
        ins.bind(8, "经手人张三");
        ins.execute();
      }
      tx.commit();
    }
  }
  ~Fixture() {
    db.close();
    QzSetApp(nullptr);
    if (!kept) std::filesystem::remove_all(dir);
  }
  static constexpr const char* kLedger =
      "CREATE TABLE QZLEDGER(ID LONG,MON LONG,DT CHAR(8),ZY CHAR(100),KM CHAR(20),JF DOUBLE,DF DOUBLE,"
      "JSR CHAR(20))";
  static constexpr const char* kInsert = "INSERT INTO QZLEDGER VALUES(?,?,?,?,?,?,?,?)";
  std::string dir, year, archive;
  bool kept = false;
  FakeQzApp app;
  platform::db::Database db;
};

// Made at the first use and removed (with its folder) when the program ends.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_PlainCopy(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<char> buf(4096);
  for (auto _ : state) {
    std::ifstream in(f.year, std::ios::binary);
    std::ofstream out(f.dir + "/copy", std::ios::binary | std::ios::trunc);
    while (in.read(buf.data(), buf.size()) || in.gcount() > 0) out.write(buf.data(), in.gcount());
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(f.year)) / (1 << 20);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Backup(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    CQzMDBBak bak(&f.db);
    if (!bak.SaveArchive(f.archive)) state.SkipWithError("backup failed");
  }
  state.counters["archive MB"] = static_cast<double>(std::filesystem::file_size(f.archive)) / (1 << 20);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State& state) {
  Fixture& f = Shared();
  if (!std::filesystem::exists(f.archive)) {
    CQzMDBBak bak(&f.db);
    bak.SaveArchive(f.archive);
  }
  for (auto _ : state) {
    CQzMDBBak bak(&f.db);
    if (!bak.LoadArchive(f.archive, CQzMDBBak::kImport)) state.SkipWithError("restore failed");
  }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2);

// What bounds backup and restore: the database engine alone. Reading every
// ledger row column by column, and inserting as many rows (one typical row
// bound again and again) into a fresh file set up as a restore sets it up.
void BM_BareRead(benchmark::State& state) {
  Fixture& f = Shared();
  std::int64_t rows = 0;
  for (auto _ : state) {
    platform::db::PreparedStatement sel(f.db, "Select ID,MON,JF,DF,DT,ZY,KM,JSR From QZLEDGER");
    std::size_t sum = 0;
    rows = 0;
    while (sel.step()) {
      sum += static_cast<std::size_t>(sel.getInt64(0) + sel.getInt64(1) + sel.getDouble(2) + sel.getDouble(3));
      for (int c = 4; c < 8; ++c) sum += sel.getTextView(c).size();
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BareInsert(benchmark::State& state) {
  Fixture& f = Shared();
  std::int64_t rows = 0;
  {
    platform::db::PreparedStatement count(f.db, "Select COUNT(*) From QZLEDGER");
    if (count.step()) rows = count.getInt64(0);
  }
  const std::string path = f.dir + "/bare.lvd";
  for (auto _ : state) {
    std::filesystem::remove(path);
    platform::db::Database fresh;
    CreateDaoDatabase(&fresh, path);
    // As a restore sets up its file: no journal, 8 MB of page cache, and
    // the width checks made by the caller instead of the engine.
    for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA locking_mode=EXCLUSIVE",
                               "PRAGMA cache_size=-8192", "PRAGMA ignore_check_constraints=ON"})
      sqlite3_exec(fresh.handle(), pragma, nullptr, nullptr, nullptr);
    f.app.createTables(&fresh);
    platform::db::Transaction tx(fresh);
    platform::db::PreparedStatement ins(fresh, Fixture::kInsert);
    ins.bind(2, 3);
    ins.bind(3, "20060315");
    ins.bind(4, "支付办公用品费用，凭证第123456号");
    ins.bind(5, "100243");
    ins.bind(6, 1234.56);
    ins.bind(7, 300.75);
    ins.bind(8, "经手人张三");
    for (std::int64_t i = 0; i < rows; ++i) {
      ins.bind(1, i);
      ins.execute();
    }
    tx.commit();
  }
  std::filesystem::remove(path);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
