// The engine's sums over many accounts read the records once. They must
// give the same figures whatever order the records have in the file: a
// year file whose records were entered in date order and one whose records
// were entered account by account, with back-dated corrections, give equal
// balances, month turnovers, detail ledgers and interest, to the last bit,
// and the figures equal those of one query per account.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include "books/interest.h"
#include "books/ledger_line.h"
#include "books/tests/books_fixture.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/zw_subt.h"

using books_test::Account;
using books_test::Rec;

namespace {

const std::vector<std::string>& TreeAccounts() {
  static const std::vector<std::string> rows = {
      Account("1", "资产"),          Account("1-1", "现金"),     Account("1-2", "存货", 0, 0, "1", "吨"),
      Account("1-2-1", "原料", 0, 0, "1", "吨"), Account("1-2-2", "成品"), Account("1-10", "外币", 0, 0, "2", "1"),
      Account("2", "负债"),          Account("2-1", "借款"),     Account("3", "空")};
  return rows;
}

// Records of 2026 with opening rows, every status and mark, amounts in
// cents and a few quantities; in date order.
std::vector<Rec> YearRecords() {
  const char* codes[] = {"1-1", "1-2-1", "1-2-2", "1-10", "2-1", "2", "1-2"};
  std::mt19937 rng(7);
  std::vector<Rec> recs;
  for (const char* c : codes) recs.push_back({"20260101", "", c, 1, 100.0 + (rng() % 1000) / 100.0, 3});
  for (int i = 0; i < 600; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "2026%02d%02d", 1 + i / 50, 1 + (i % 50) / 2);
    Rec r{date, std::to_string(rng() % 3), codes[rng() % 7], rng() % 2 ? 1 : -1,
          static_cast<double>(1 + rng() % 1000000) / 100.0, static_cast<double>(rng() % 5)};
    r.mk = r.cer == "1" ? "0" : "4";
    recs.push_back(r);
  }
  return recs;
}

class OneReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.year = 2026;
    // Row numbers per date, as entry by date gives them.
    std::vector<std::pair<Rec, int>> recs;
    std::map<std::string, int> rn;
    for (const Rec& r : YearRecords()) recs.emplace_back(r, ++rn[r.date]);
    // Date order, as entry by date writes them.
    Make(dated, dir.file("dated.lvd"), recs);
    // Account by account, each account's months from the last: most rows
    // come after later-dated rows of their account. The rows of one date
    // and account keep their order (the order a grouped query adds them
    // in when their dates are equal).
    std::stable_sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) {
      if (a.first.code != b.first.code) return a.first.code < b.first.code;
      return a.first.date.substr(0, 6) > b.first.date.substr(0, 6);
    });
    Make(byAccount, dir.file("account.lvd"), recs);
  }
  static void Make(platform::db::Database& db, const std::string& path,
                   const std::vector<std::pair<Rec, int>>& recs) {
    xm_test::MakeYearFile(db, path, 2026);
    xm_test::Exec(db, TreeAccounts());
    platform::db::Transaction tx(db);
    for (const auto& [r, n] : recs) db.execute(books_test::Insert(r, n));
    tx.commit();
  }
  static std::vector<CQzData> All(platform::db::Database& db) {
    std::vector<CQzData> out;
    CZwSubt root(0);
    root.ReadChildren(&db, out);
    return out;
  }

  qztest::TempDir dir{"oneread"};
  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::db::Database dated, byAccount;
};

TEST_F(OneReadTest, BalancesAndTurnoversDoNotDependOnTheOrderOfTheRecords) {
  for (int include : {0, 1}) {
    std::vector<CQzData> a = All(dated), b = All(byAccount);
    CLedgerSums sa, sb;
    int ka = 0, kb = 0;
    CLedgerLine engine;
    engine.SumBalanceTurnover(include, 1, false, false, "", "20260301", "20260930", "PX", &dated, &ka, &a, &sa);
    engine.SumBalanceTurnover(include, 1, false, false, "", "20260301", "20260930", "PX", &byAccount, &kb,
                              &b, &sb);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(ka, 3);
    for (int j = 0; j < CLedgerSums::kCount; ++j) EXPECT_EQ(sa[j], sb[j]) << "sum " << j;
    // The figures of one query per account, its sub-accounts included.
    const std::string status = include ? "" : " And Mk='4'";
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string code = a[i].m_strValue[CZwSubt::kKno];
      const std::string where = " From PX Where T<='20260930'" + status + " And (KNO=" + SqlQuote(code) +
                                " Or KNO Like " + SqlQuote(code + "-*") + ")";
      EXPECT_NEAR(sa[CLedgerSums::kDebit][i],
                  DaoQueryDouble(&dated, "Select iif(Count(*)>0,Sum(MY*iif(F>0 And T>='20260301' And "
                                         "Cer<>'',1,0)),0)" + where),
                  1e-6)
          << code;
      EXPECT_NEAR(sa[CLedgerSums::kBalance][i],
                  DaoQueryDouble(&dated, "Select iif(Count(*)>0,Sum(F*MY),0)" + where), 1e-6)
          << code;
    }
  }
}

TEST_F(OneReadTest, MonthTurnoversAreTheTurnoversOfEachMonthsPeriod) {
  const std::vector<CQzData> a = All(dated);
  CLedgerMonthSums months, other;
  CLedgerLine engine;
  engine.SumMonthTurnovers(0, 1, "PX", &dated, a, &months);
  engine.SumMonthTurnovers(0, 1, "PX", &byAccount, All(byAccount), &other);
  for (int m = 1; m <= 12; ++m) {
    std::vector<CQzData> accounts = a;
    CLedgerSums sums;
    int kinds = 0;
    engine.SumBalanceTurnover(0, 1, false, false, "", QzGetMonthDate(&dated, m, false),
                              QzGetMonthDate(&dated, m, true), "PX", &dated, &kinds, &accounts, &sums);
    const auto at = static_cast<std::size_t>(m - 1);
    EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebit][at], sums[CLedgerSums::kDebit]) << m;
    EXPECT_EQ(months.m_arr[CLedgerMonthSums::kCredit][at], sums[CLedgerSums::kCredit]) << m;
    EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebitQty][at], sums[CLedgerSums::kDebitQty]) << m;
    EXPECT_EQ(months.m_arr[CLedgerMonthSums::kCreditQty][at], sums[CLedgerSums::kCreditQty]) << m;
    for (int k = 0; k < CLedgerMonthSums::kCount; ++k)
      EXPECT_EQ(months.m_arr[k][at], other.m_arr[k][at]) << m;
  }
}

TEST_F(OneReadTest, DetailLedgersAndInterestDoNotDependOnTheOrderOfTheRecords) {
  CLedgerLine engine("PX");
  for (const char* account : {"1", "1-2", "1-2-1", "2", "1-?", "1;2-1"}) {
    for (const char* start : {"01", "04"}) {
      std::vector<CLedgerLine> a, b;
      engine.BuildDetailLedger(0, 1, account, start, "11", &a, &dated);
      engine.BuildDetailLedger(0, 1, account, start, "11", &b, &byAccount);
      ASSERT_EQ(a.size(), b.size()) << account;
      ASSERT_GT(a.size(), 3u) << account;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].m_strYear + a[i].m_strMonth + a[i].m_strDay + a[i].m_strSummary,
                  b[i].m_strYear + b[i].m_strMonth + b[i].m_strDay + b[i].m_strSummary);
        EXPECT_EQ(a[i].m_dBalance, b[i].m_dBalance) << account << " line " << i;
      }
      // The closing balance is the sum of every row read up to the end month.
      const std::string code = account;
      if (code.find_first_of("?;") == std::string::npos) {
        EXPECT_NEAR(a.back().m_dBalance,
                    DaoQueryDouble(&dated, "Select Sum(F*MY) From PX Where (KNO=" + SqlQuote(code) +
                                               " Or KNO Like " + SqlQuote(code + "-*") +
                                               ") And TT<='11' And (Cer='0' Or Cer='2' Or Cer='')"),
                    1e-6)
            << account;
      }
    }
  }
  for (int levels : {0, 1}) {
    std::vector<CInterestRow> a, b;
    std::string error;
    ASSERT_EQ(ComputeInterest("", "20260315", "20261031", 0.2, 1, 0, levels, 0, 1, 0, a, &dated, "PX", &error),
              levels ? 9 : 3)
        << error;
    ComputeInterest("", "20260315", "20261031", 0.2, 1, 0, levels, 0, 1, 0, b, &byAccount, "PX", &error);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].m_strKno, b[i].m_strKno);
      EXPECT_EQ(a[i].m_dProduct, b[i].m_dProduct) << a[i].m_strKno;
    }
  }
}

// The figures of the query per account that the engine ran before it read
// the records once, computed here the same way: the grouped sums per code
// added up to every listed ancestor, and the interest product of each
// account from its own three queries. The sums agree to the last bit and the
// products to the cent, on a file in date order and on one filled account by
// account.
TEST_F(OneReadTest, SameFiguresAsAQueryPerAccount) {
  for (platform::db::Database* db : {&dated, &byAccount}) {
    std::vector<CQzData> accounts = All(*db);
    CLedgerSums sums;
    int kinds = 0;
    CLedgerLine().SumBalanceTurnover(0, 1, false, false, "", "20260201", "20261130", "PX", db, &kinds,
                                     &accounts, &sums);
    std::vector<std::array<double, 6>> expected(accounts.size());
    QZ_Dbset rs(0, 6, 1, db);
    for (int j = 0; j < 6; ++j) rs.m_strDoubleName[static_cast<std::size_t>(j)] = "Expr100" + std::to_string(j);
    rs.m_strTextName[0] = "KNO";
    rs.Open("Select Sum(MY*iif(F>0 And T>='20260201' And Cer<>'',1,0)),"
            "Sum(NU*iif(F>0 And T>='20260201' And Cer<>'',1,0)),"
            "Sum(MY*iif(F<0 And T>='20260201' And Cer<>'',1,0)),"
            "Sum(NU*iif(F<0 And T>='20260201' And Cer<>'',1,0)),"
            "Sum(F*MY),Sum(F*NU),KNO From PX Where T<='20261130' And Mk='4' Group By KNO");
    for (; !rs.IsEOF(); rs.MoveNext())
      for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::string& code = accounts[i].m_strValue[CZwSubt::kKno];
        const std::string& kno = rs.m_strValue[0];
        if (kno != code && kno.compare(0, code.size() + 1, code + "-") != 0) continue;
        for (std::size_t j = 0; j < 6; ++j) {
          if ((j & 1) && accounts[i].m_strValue[CZwSubt::kFz] == "0") continue;
          expected[i][j] = RoundTo(expected[i][j], (j & 1) ? 4 : 2) + LedgerValue(rs.m_dValue[j]);
        }
      }
    for (std::size_t i = 0; i < accounts.size(); ++i)
      for (std::size_t j = 0; j < 6; ++j)
        EXPECT_EQ(sums[static_cast<int>(j)][i], expected[i][j]) << accounts[i].m_strValue[CZwSubt::kKno];

    std::vector<CInterestRow> rows;
    ComputeInterest("", "20260315", "20261031", 0.2, 1, 0, 1, 0, 1, 0, rows, db, "PX", nullptr);
    ASSERT_EQ(rows.size(), accounts.size());
    const int period = 230;
    for (const CInterestRow& row : rows) {
      const std::string k =
          " And (KNO=" + SqlQuote(row.m_strKno) + " Or KNO Like " + SqlQuote(row.m_strKno + "-*") + ")";
      const std::string status = " And (Cer='0' Or Cer='2' Or Cer='' Or Cer=NULL)";
      double product = 0;
      QZ_Dbset q1(0, 1, 1, db);
      q1.m_strTextName[0] = "Expr1000";
      q1.m_strDoubleName[0] = "Expr1001";
      q1.Open("Select Trim(T),f*My From PX Where Cer<>'' And T>='20260315' And T<='20261031'" + status + k);
      for (; !q1.IsEOF(); q1.MoveNext()) {
        int days = 0;
        InterestDays(q1.m_strValue[0], "20261031", 0, &days);
        product += days * LedgerValue(q1.m_dValue[0]);
      }
      product += period * LedgerValue(DaoQueryDouble(
                              db, "Select iif(Count(*)>0,sum(f*My),0) From PX Where Cer<>'' And T<'20260315'" +
                                      status + k));
      product += period * LedgerValue(
                              DaoQueryDouble(db, "Select iif(Count(*)>0,sum(f*My),0) From PX Where Cer=''" + k));
      // The interest adds its amounts exactly, the queries in doubles: they
      // agree to the cent (every product of these amounts is whole cents).
      EXPECT_EQ(RoundTo(row.m_dProduct, 2), RoundTo(product, 2)) << row.m_strKno;
      EXPECT_NEAR(row.m_dProduct, product, 1e-6) << row.m_strKno;
    }
  }
}

// Building the tables reads the account table once and the records once,
// however many accounts there are.
TEST_F(OneReadTest, NoQueryPerAccount) {
  int statements = 0;
  sqlite3_trace_v2(
      dated.handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* n, void*, void*) {
        ++*static_cast<int*>(n);
        return 0;
      },
      &statements);
  std::vector<CQzData> accounts = All(dated);
  CLedgerSums sums;
  int kinds = 0;
  CLedgerLine().SumBalanceTurnover(0, 1, false, false, "", "20260101", "20261231", "PX", &dated, &kinds,
                                   &accounts, &sums);
  EXPECT_EQ(statements, 2);
  statements = 0;
  std::vector<CInterestRow> rows;
  ComputeInterest("", "20260101", "20261231", 0.2, 1, 0, 1, 0, 1, 0, rows, &dated, "PX", nullptr);
  EXPECT_EQ(rows.size(), 9u);
  // The count of the accounts that opens the read, then the two reads, in
  // one read transaction (its BEGIN and ROLLBACK).
  EXPECT_EQ(statements, 5);
  sqlite3_trace_v2(dated.handle(), 0, nullptr, nullptr);
}

}  // namespace

// A year file made by an earlier build of the program (5,000 accounts at
// five levels, 3,000 records in date order), with the closing balance of
// every account as that build's engine, one query per account, printed it.
// The engine that reads the records once gives the same figures to the cent.
TEST(OneReadEarlierFile, BalancesOfAYearFileFromAnEarlierBuild) {
  const std::string data = QZ_SOURCE_DIR "/books/tests/data/";
  QFile packed(QString::fromStdString(data + "year_file_2026_earlier_build.lvd.qz"));
  ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
  const QByteArray bytes = qUncompress(packed.readAll());
  ASSERT_GT(bytes.size(), 1000000);
  qztest::TempDir dir{"earlier"};
  {
    QFile out(QString::fromStdString(dir.file("2026.lvd")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }
  std::map<std::string, std::string> expected;
  {
    std::ifstream in(data + "year_file_2026_earlier_build_balances.txt");
    std::string code, balance;
    while (in >> code >> balance) {
      std::replace(code.begin(), code.end(), ':', '-');
      expected[code] = balance;
    }
  }
  ASSERT_EQ(expected.size(), 5000u);

  FakeQzApp app;
  app.year = 2026;
  ScopedQzApp scope(&app);
  platform::db::Database db;
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2026.lvd")));
  app.yearDb = &db;
  std::vector<CQzData> accounts;
  CZwSubt root(0);
  root.CollectDescendants(&db, accounts);
  ASSERT_EQ(accounts.size(), expected.size());
  CLedgerSums sums;
  int kinds = 0;
  CLedgerLine("PX").SumBalanceTurnover(0, 0, false, false, "", "20260101", "20261231", "PX", &db, &kinds,
                                       &accounts, &sums);
  int differing = 0;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const std::string code = accounts[i].m_strValue[CZwSubt::kKno];
    char got[64];
    std::snprintf(got, sizeof got, "%.2f", sums[CLedgerSums::kBalance][i]);
    if (expected[code] != got && ++differing <= 10)
      ADD_FAILURE() << code << ": " << got << ", the earlier build gave " << expected[code];
  }
  EXPECT_EQ(differing, 0);
}
