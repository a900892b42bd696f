// Helper program of bench/ledger_cli_compare.sh (not a Google Benchmark).
//
//   bench_ledger_sums_dump journal <year file> <journal>
//       writes the records of PX as a ledger journal: account codes with
//       their levels joined by ":", one balanced transaction per record
//       against the account "Offset".
//   bench_ledger_sums_dump sums <year file>
//       opens the year file, runs SumBalanceTurnover over every account at
//       every level and prints "seconds <t>" and one "<account> <closing>"
//       line per account (levels joined by ":"), the time including the open.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gen_year_file.h"
#include "books/ledger_line.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "ledger/zw_subt.h"

namespace {

std::string Colons(std::string code) {
  for (char& c : code)
    if (c == '-') c = ':';
  return code;
}

int Journal(const std::string& file, const std::string& out) {
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, file)) return 1;
  std::ofstream j(out);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db.handle(), "SELECT T,KNO,F*MY FROM PX ORDER BY T,RN", -1, &st, nullptr);
  char buf[64];
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string kno = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(st, 2));
    j << t.substr(0, 4) << "/" << t.substr(4, 2) << "/" << t.substr(6, 2) << " r\n    "
      << Colons(kno) << "  " << buf << "\n    Offset\n\n";
  }
  sqlite3_finalize(st);
  return 0;
}

int Sums(const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, file)) return 1;
  FakeQzApp app;
  app.yearDb = &db;
  ScopedQzApp scope(&app);
  std::vector<CQzData> accounts;
  CZwSubt root(0);
  root.CollectDescendants(&db, accounts);
  CLedgerSums sums;
  int kinds = 0;
  CLedgerLine("PX").SumBalanceTurnover(0, 0, false, false, "", "20260101", "20261231", "PX", &db,
                                       &kinds, &accounts, &sums);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f\n", seconds);
  for (std::size_t i = 0; i < accounts.size(); ++i)
    std::printf("%s %.2f\n", Colons(accounts[i].m_strValue[CZwSubt::kKno]).c_str(),
                sums[CLedgerSums::kBalance][i]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "journal") == 0) return Journal(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "sums") == 0) return Sums(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "make") == 0) {
    bench_gen::GenYearFile(argv[2]);
    return 0;
  }
  std::fprintf(stderr, "usage: %s make|journal|sums <year file> [journal]\n", argv[0]);
  return 2;
}
