// Helper program of bench/ledger_cli_compare.sh (not a Google Benchmark).
//
//   bench_ledger_sums_dump make <folder> [records]
//       makes <folder>/2026.lvd with bench/gen_year_file's generator (records
//       in date order; 1,000,000 by default) unless it is there.
//   bench_ledger_sums_dump journal <year file> <journal>
//       writes the counted records of PX (mark "4") as a ledger journal:
//       account codes with their levels joined by ":", one balanced
//       transaction per record against the account "Offset", opening rows
//       (empty status) with the payee "opening", the others "r".
//   bench_ledger_sums_dump table <year file>
//       opens the year file and builds the full balance-and-turnover table
//       of the year as the program does (the account tree, then the sums of
//       every account at every level), and prints "seconds <t>" (the time
//       including the open) and one line per account:
//       "<account> <opening> <debit> <credit> <closing>", levels joined by ":".

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gen_sample_year_file.h"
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
  sqlite3_prepare_v2(db.handle(), "SELECT T,KNO,F*MY,CER FROM PX WHERE MK='4' ORDER BY rowid", -1, &st,
                     nullptr);
  char buf[64];
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string kno = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const char* cer = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(st, 2));
    j << t.substr(0, 4) << "/" << t.substr(4, 2) << "/" << t.substr(6, 2)
      << (cer && *cer ? " r\n    " : " opening\n    ") << Colons(kno) << "  " << buf
      << "\n    Offset\n\n";
  }
  sqlite3_finalize(st);
  return 0;
}

int Table(const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, file)) return 1;
  FakeQzApp app;
  app.yearDb = &db;
  ScopedQzApp scope(&app);
  std::vector<CQzData> accounts;
  CZwSubt root(0);
  root.ReadChildren(&db, accounts);
  CLedgerSums sums;
  int kinds = 0;
  // As the table document asks: an engine object without a table name,
  // counted records only (mark "4").
  CLedgerLine().SumBalanceTurnover(0, 1, false, false, "", "20260101", "20261231", "PX", &db, &kinds,
                                   &accounts, &sums);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f\n", seconds);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const double debit = sums[CLedgerSums::kDebit][i], credit = sums[CLedgerSums::kCredit][i];
    const double closing = sums[CLedgerSums::kBalance][i];
    std::printf("%s %.2f %.2f %.2f %.2f\n", Colons(accounts[i].m_strValue[CZwSubt::kKno]).c_str(),
                closing - debit + credit, debit, credit, closing);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "journal") == 0) return Journal(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "table") == 0) return Table(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "make") == 0) {
    const std::string folder = argv[2];
    if (!std::filesystem::exists(folder + "/2026.lvd")) {
      std::filesystem::create_directories(folder);
      qz_bench::GenerateYearFile(folder, argc >= 4 ? std::atol(argv[3]) : 1000000, 1);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: %s make <folder> [records] | journal <year file> <journal> | table <year file>\n",
               argv[0]);
  return 2;
}
