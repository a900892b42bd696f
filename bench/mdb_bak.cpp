// Backup and restore of a large year file (QZ_BENCH_MB, 200 MB by default):
// the archive written from the open year file, the archive restored into
// a fresh file beside it, and as the baseline a plain buffered copy of the
// year file, measured in the same run. The file is built here (ledger-like
// rows with Chinese texts): the shared ledger generator (ledger_year_file.h)
// makes a fixed 1,000,000-record file of about 148 MB, short of the 200 MB
// this benchmark measures.
//
//   ./build/bench/bench_mdb_bak [--benchmark_filter=...]

#include <benchmark/benchmark.h>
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
    std::string t = (std::filesystem::temp_directory_path() / "bench_mdbbak_XXXXXX").string();
    dir = ::mkdtemp(t.data());
    year = dir + "/2006.lvd";
    app.year = 2006;
    app.createTables = [](platform::db::Database* d) {
      CQzApp real;
      real.CreateTables(d);
      d->execute(kLedger);
    };
    QzSetApp(&app);
    const char* mb = std::getenv("QZ_BENCH_MB");
    const std::uintmax_t want = static_cast<std::uintmax_t>(mb ? std::atoi(mb) : 200) << 20;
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
    archive = dir + "/2006.lvd.bak";
  }
  ~Fixture() {
    db.close();
    QzSetApp(nullptr);
    std::filesystem::remove_all(dir);
  }
  static constexpr const char* kLedger =
      "CREATE TABLE QZLEDGER(ID LONG,MON LONG,DT CHAR(8),ZY CHAR(100),KM CHAR(20),JF DOUBLE,DF DOUBLE,"
      "JSR CHAR(20))";
  static constexpr const char* kInsert = "INSERT INTO QZLEDGER VALUES(?,?,?,?,?,?,?,?)";
  std::string dir, year, archive;
  FakeQzApp app;
  platform::db::Database db;
};

Fixture& Shared() {
  static Fixture* f = new Fixture;
  return *f;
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

}  // namespace

BENCHMARK_MAIN();
