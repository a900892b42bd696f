// The multi-column book of account 1001 (30 sub-accounts, 200,000 records)
// on the generated 1,000,000-record year file (bench/ledger_year_file.h):
// opening the book (reading and laying out its first column page, as the
// window loads its rows) and a column-page step (the next column page of the
// lines read), each against a
// plain SQLite loop reading the same records and turning them into the same
// cell texts (dates, voucher, summary, the page's amounts, direction and
// balance). The step is also timed as a build from the records (what a
// step cost when it read the book again). All sides run in turn,
// QZ_BENCH_ROUNDS rounds (default 5) after one untimed round (the file is
// then in the page cache: warm cache); the medians are reported.
//
//   ./build/bench/bench_books_multi_column_pages [--benchmark_filter=...]
//   QZ_BENCH_YEAR_FILE  the year file to copy (default /tmp/qz_bench_2026.lvd,
//                       made when missing); the bench works on a copy.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "bench/ledger_year_file.h"
#include "books/ledger_line.h"
#include "books/zw_sanl_doc.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"

namespace {

namespace fs = std::filesystem;
using bench_util::Interleaved;

struct Opened {
  Opened() {
    const char* env = std::getenv("QZ_BENCH_YEAR_FILE");
    const std::string source = bench_gen::GenYearFile(env && *env ? env : "/tmp/qz_bench_2026.lvd");
    folder = bench_util::MakeTempDir("qz_multi_pages");
    const std::string path = folder + "/2026.lvd";
    fs::copy_file(source, path);
    if (!OpenDaoDatabase(&year, path)) std::abort();
    app.yearDb = &year;
    app.year = 2026;
    QzSetApp(&app);
    doc.m_pDatabase = &year;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
    doc.MakeTitle();
    doc.m_strAccount = "1001";
    doc.m_arrAccounts = {"1001"};
    doc.m_bMultiColumn = 1;
    doc.m_bOwnBook = 0;
    doc.m_bCounterOrUnreviewed = 0;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
    // The baseline's statements run on the same connection (the file's
    // text collation is the program's).
    plain = year.handle();
  }
  ~Opened() {
    QzSetApp(nullptr);
    year.close();
    fs::remove_all(folder);
  }
  std::string folder;
  platform::db::Database year;
  FakeQzApp app;
  CZwSanLDoc doc;
  sqlite3* plain = nullptr;
};

// A load of the book's rows as the window reloads them: the rows, then the
// computed columns and the scale factors of the number columns.
void Load(CZwSanLDoc& doc) {
  doc.LoadRows();
  doc.CalcFormulaColumns();
  doc.ApplyScaleFactors();
}

Opened& Files() {
  static std::unique_ptr<Opened> opened;
  if (!opened) opened = std::make_unique<Opened>();
  return *opened;
}

// The baseline: the book's records read with one plain statement and turned
// into rows of the document's width with the same texts (the date parts,
// voucher, summary, the amount of the record's column when the page shows
// it, direction and balance).
std::size_t PlainBook(Opened& o) {
  CZwSanLDoc& doc = o.doc;
  std::unordered_map<std::string, int> column;
  for (std::size_t c = 0; c < doc.m_arrColumnCodes.size(); ++c)
    column[doc.m_arrColumnCodes[c]] = static_cast<int>(c);
  const std::size_t width = static_cast<std::size_t>(doc.m_nColNum + doc.m_nExtraCells);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(o.plain,
                         "SELECT F*MY,TT,DZ,KNO,T,MRY||'\t'||ifnull(CER,'') FROM PX WHERE "
                         "KNO>='1001-' AND KNO<'1001.' AND TT>='01' AND TT<='12' AND CER<>'' "
                         "ORDER BY T,RN",
                         -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(o.plain));
    std::abort();
  }
  std::vector<std::vector<std::string>> rows;
  double balance = 0;
  auto text = [st](int c) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row(width);
    const double amount = sqlite3_column_double(st, 0);
    const std::string date = text(4), summary = text(5), code = text(3);
    const std::size_t cut = code.find('-', 5);
    const auto found = column.find(cut == std::string::npos ? code : code.substr(0, cut));
    const int c = found == column.end() ? -1 : found->second;
    balance += amount;
    row[0] = date.substr(4, 2);
    row[1] = date.substr(6, 2);
    row[2] = text(2);
    row[3] = summary.substr(0, summary.find('\t'));
    row[4] = LedgerDirectionText(balance);
    row[5] = LedgerAmountText(std::fabs(balance));
    if (c >= doc.m_nPageFirstColumn && c < doc.m_nPageFirstColumn + doc.m_nPageColumnCount)
      row[static_cast<std::size_t>(doc.m_nBalanceColumnPos + c - doc.m_nPageFirstColumn)] =
          LedgerAmountText(c < doc.m_nDebitColumnCount ? amount : -amount);
    row[width - 4] = date;
    row[width - 3] = row[2];
    row[width - 2] = summary;
    row[width - 1] = summary.substr(summary.find('\t') + 1);
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(rows.data());
  return rows.size();
}

// Opening the book: its records read and its first column page laid out.
void BM_MultiColumnBookOpen(benchmark::State& state) {
  Opened& o = Files();
  std::size_t plainRows = 0;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  o.doc.m_nColumnPage = 0;
                                  Load(o.doc);
                                },
                                [&] { plainRows = PlainBook(o); }});
    bench_util::ReportRatio(state, t);
  }
  state.counters["rows"] = static_cast<double>(o.doc.m_arRows.size());
  state.counters["plain_rows"] = static_cast<double>(plainRows);
  state.counters["columns"] = o.doc.m_nMultiColumnCount;
}
BENCHMARK(BM_MultiColumnBookOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// A column-page step (Ctrl+Right, or the next column page of a print run):
// ours lays the lines read out on the next page; the baseline reads and
// formats the records; "rebuild" builds the page from the records, as a
// refresh does.
void BM_MultiColumnPageStep(benchmark::State& state) {
  Opened& o = Files();
  o.doc.LoadRows();
  const int pages = o.doc.m_nColumnPageCount;
  for (auto _ : state) {
    const auto t = Interleaved({[&] {
                                  o.doc.m_nColumnPage = (o.doc.m_nColumnPage + 1) % pages;
                                  o.doc.ReuseLinesOnNextLoad();
                                  Load(o.doc);
                                },
                                [&] { PlainBook(o); },
                                [&] {
                                  o.doc.m_nColumnPage = (o.doc.m_nColumnPage + 1) % pages;
                                  Load(o.doc);
                                }});
    bench_util::ReportRatio(state, t);
    state.counters["rebuild_ms"] = t[2] * 1000;
    state.counters["rebuild_ratio"] = t[2] / t[1];
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = static_cast<double>(o.doc.m_arRows.size());
}
BENCHMARK(BM_MultiColumnPageStep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
