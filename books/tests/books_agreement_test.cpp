// Every book and balance view agrees with every other one on a year file
// made by the program's own saves: a random three-level chart with
// quantity and foreign-currency accounts, opening balances, and some
// thousands of records over all business months (which start on the 26th
// of the month before), with same-day records, reversing amounts, amounts
// of half a cent and records of the counterpart's statement. The figures
// each view shows are checked against sums the test takes itself from the
// stored records, rolled up the account tree.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "books/cash_check.h"
#include "books/interest.h"
#include "books/ledger_line.h"
#include "books/ledger_multi_line.h"
#include "books/zw_balance_adjust.h"
#include "books/zw_fasheng_doc.h"
#include "books/zw_sanl_doc.h"
#include "formula/caculate_child.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_carry.h"
#include "ledger/xm_entry_rows.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"

namespace books_agreement {

using xm_test::Exec;
using xm_test::Rows;

// What the test itself sums for one account (its subtree) per business
// month 1..12 (index 0 unused): turnovers of the counted records and the
// balance at the month's end, amounts and quantities.
struct Figures {
  // Balances are debit positive: a credit balance is a negative number. Arrays have 13 places so
  // that the business month itself is the index and place 0 stays zero.
  double openMy = 0, openNu = 0;
  std::array<double, 13> debit{}, credit{}, debitNu{}, creditNu{};
  // The opening balance plus the net turnover of months 1 to month. Month 0 skips the loop and
  // gives the opening balance, which the multi-column test relies on when it asks for
  // CloseMy(start - 1) with start 1. An opening of 100 with 30 debit and 50 credit in month 1
  // closes at 80.
  double CloseMy(int month) const {
    double x = openMy;
    for (int m = 1; m <= month; ++m)
      x += debit[static_cast<std::size_t>(m)] - credit[static_cast<std::size_t>(m)];
    return x;
  }
  // The same sum for quantities. On a parent account it adds the quantities of all sub-accounts,
  // whatever their units, so the tests compare it just for accounts whose fz is not "0".
  double CloseNu(int month) const {
    double x = openNu;
    for (int m = 1; m <= month; ++m)
      x += debitNu[static_cast<std::size_t>(m)] - creditNu[static_cast<std::size_t>(m)];
    return x;
  }
};

// One account of the random chart. The fz value "0" means no auxiliary accounting, "1" a quantity
// with a unit name and "2" a foreign currency with a code from WBT; MakeChart gives the last two
// to leaves alone. Records are made for leaves, and parents get their figures by roll-up.
struct Acct {
  std::string code;
  std::string fz = "0";
  bool leaf = true;
};

// SetUp leaves three things for the tests: the open year file in db, the chart in accounts, and
// the expected sums in figures and stored. Each test then lets one view compute from db and
// compares the result with those sums, so no view's result serves as the yardstick for another.
class BooksAgreementTest : public xm_test::YearFileTest {
 protected:
  BooksAgreementTest() : YearFileTest("books-agree") {}

  // The year file is made once and each test works on a copy of it.
  void SetUp() override {
    app.operatorNo = "102";
    app.year = 2026;
    // Null until one SetUp has built the year file completely. If a fatal assertion ends the
    // building early it stays null, and the next test builds again instead of copying a half-made
    // file.
    static Shared* shared = nullptr;
    // The copying branch has to restore by hand what a test needs: the message service, the open
    // database, the application pointers and the three containers of expected figures. A new
    // member filled while building must also be added to Shared and copied here, or it stays empty
    // in all tests but the one that built the file.
    if (shared) {
      std::filesystem::copy_file(shared->dir.file("2026.lvd"), dir.file("2026.lvd"));
      platform::setMessageService(&messages);
      ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2026.lvd")));
      app.yearDb = &db;
      QzSetApp(&app);
      accounts = shared->accounts;
      figures = shared->figures;
      stored = shared->stored;
      return;
    }
    // A fatal assertion inside a helper returns from that helper alone, so each helper that
    // asserts is wrapped to end SetUp as well.
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    std::vector<std::string> sql;
    // Rows 1 to 12 hold the first day of each business month: n=1 gives 20251226, n=2 gives
    // 20260126 and n=12 gives 20261126. Row 13 holds the last day of the year. They are set before
    // any record is saved, because the sums later take the month from the TT stored with each
    // record.
    for (int n = 1; n <= 12; ++n)
      sql.push_back(StrFormat("Update SysCsTab Set CsVal='%s' Where Cs=4 And CsN=%d",
                              n == 1 ? std::string("20251226") : StrFormat("2026%02d26", n - 1),
                              n));
    sql.push_back("Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13");
    // The two codes that MakeChart draws for currency accounts.
    sql.push_back("Insert Into WBT(WNO,NA,HO) Values('01','美元','')");
    sql.push_back("Insert Into WBT(WNO,NA,HO) Values('02','欧元','')");
    Exec(db, sql);
    ASSERT_NO_FATAL_FAILURE(MakeChart());
    ASSERT_NO_FATAL_FAILURE(MakeRecords());
    SumFromRecords();
    // Thousands of records, some of the counterpart's statement.
    ASSERT_GT(std::stoi(Rows(db, "Select Count(*) From PX")[0]), 3000);
    // Records with another MK than "4" are in the file but must not enter any book. Enough of them
    // have to exist, or a view that counted them by mistake could go unnoticed.
    ASSERT_GT(std::stoi(Rows(db, "Select Count(*) From PX Where MK<>'4'")[0]), 100);
    // Closed before copying, so that the copy is taken of a file nobody is writing to; the test
    // that built it reopens its own file at the end.
    db.close();
    // Static, so the finished file and figures outlive this test object. The pointer is set after
    // everything has been copied in.
    static Shared made;
    std::filesystem::copy_file(dir.file("2026.lvd"), made.dir.file("2026.lvd"));
    made.accounts = accounts;
    made.figures = figures;
    made.stored = stored;
    shared = &made;
    ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2026.lvd")));
  }

  // Builds the chart in two passes. The first lays out codes and writes statements for the first
  // two levels; the second chooses auxiliary accounting for the leaves, rewrites their statements
  // and adds the third level. Parents therefore stand before their children both in accounts and
  // in the statements.
  void MakeChart() {
    std::vector<std::string> sql;
    const char* tops[] = {"1001", "1002", "1131", "1243", "2121", "2171", "3101", "5501"};
    for (const char* top : tops) {
      // Some branches numbered without leading zeros, so that "-1" and
      // "-10" are both codes.
      const bool plain = rng() % 3 == 0;
      // A plain branch gets 10 to 12 children, so two-digit numbers occur; another branch gets 0
      // to 4, and with 0 the top account is itself a leaf.
      const int children = plain ? 10 + static_cast<int>(rng() % 3) : static_cast<int>(rng() % 5);
      accounts.push_back(Acct{top, "0", children == 0});
      sql.push_back(xm_test::Account(top, std::string("户") + top));
      for (int c = 1; c <= children; ++c) {
        const std::string mid = plain ? StrFormat("%s-%d", top, c) : StrFormat("%s-%02d", top, c);
        // In plain branches children 1 and 10 get two sub-accounts each, which puts codes such as
        // 1001-1-1 and 1001-10-1 side by side. A roll-up that compared bare prefixes would add the
        // second to account 1001-1.
        const int grand = plain ? (c == 1 || c == 10 ? 2 : 0) : static_cast<int>(rng() % 4);
        accounts.push_back(Acct{mid, "0", grand == 0});
        sql.push_back(xm_test::Account(mid, "中" + mid));
        for (int g = 1; g <= grand; ++g)
          accounts.push_back(Acct{
              plain ? StrFormat("%s-%d", mid.c_str(), g) : StrFormat("%s-%03d", mid.c_str(), g),
              "0", true});
      }
    }
    for (Acct& a : accounts) {
      if (!a.leaf) continue;
      const unsigned k = rng() % 10;
      // Six in ten leaves stay plain, two in ten count a quantity and two in ten a currency.
      a.fz = k < 6 ? "0" : k < 8 ? "1" : "2";
      const std::string fzn = a.fz == "1" ? "吨" : a.fz == "2" ? (rng() % 2 ? "01" : "02") : "";
      if (a.code.find('-') == std::string::npos) {
        // A first-level leaf: written once with its auxiliary accounting.
        for (std::string& s : sql)
          if (s.find("'" + a.code + "'") != std::string::npos)
            s = xm_test::Account(a.code, "户" + a.code, "0", a.fz, fzn);
      } else if (std::count(a.code.begin(), a.code.end(), '-') == 2) {
        // Two dashes mean the third level, for which the first pass wrote no statement, so one is
        // added here instead of replaced.
        sql.push_back(xm_test::Account(a.code, "细" + a.code, "0", a.fz, fzn));
      } else {
        // The code is searched for with its quotes, so '1001-1' does not hit the statement of
        // '1001-10'.
        for (std::string& s : sql)
          if (s.find("'" + a.code + "'") != std::string::npos)
            s = xm_test::Account(a.code, "中" + a.code, "0", a.fz, fzn);
      }
    }
    // Some columns of the multi-column books on the credit side.
    for (const Acct& a : accounts)
      if (a.code.find('-') != std::string::npos && rng() % 3 == 0)
        sql.push_back("Update XM Set DLF=-1,DLW=6 Where KNO='" + a.code + "'");
    // The statements run in the order they were collected: the DLF updates come last and find
    // their accounts already inserted.
    Exec(db, sql);
  }

  // An amount with cents, now and then one of half a cent or a reversal.
  double Amount() {
    // From 0.00 to 19999.99.
    double x = static_cast<double>(rng() % 2000000) / 100.0;
    // One draw in twenty gives a half-cent amount such as 123.455, which shows whether a view
    // rounds each record or the sum. Another one in twenty turns negative and stands for a
    // reversal on its own side.
    const unsigned k = rng() % 20;
    if (k == 0) x = static_cast<double>(rng() % 100000) / 100.0 + 0.005;
    if (k == 1) x = -x;
    return x;
  }

  // Saves opening balances first and then records through the program's own save functions. What
  // the saves keep or replace is not assumed here: SumFromRecords reads the stored rows back
  // afterwards.
  void MakeRecords() {
    // Opening balances on about half of the leaves, on either side.
    for (const Acct& a : accounts) {
      if (!a.leaf || rng() % 2) continue;
      const double my = static_cast<double>(rng() % 5000000) / 100.0;
      const double nu = a.fz == "0" ? 0 : static_cast<double>(rng() % 100000) / 1000.0;
      // Two in three openings are on the debit side, the rest on the credit side.
      ASSERT_TRUE(COpenBalance(0).Save(a.code, rng() % 3 ? 1 : -1, nu, my, &db)) << a.code;
    }
    // Records by account and calendar month, as the entry by account saves
    // them, in no particular order of months (and some months saved twice),
    // so that rows of earlier dates follow later ones in the file; the dates
    // run to the end of the business year (25 December).
    std::vector<std::pair<std::string, int>> saves;
    // Thirteen saves for each leaf: months 1 to 12 and month 0 for the days of December 2025 that
    // belong to business month 1.
    for (const Acct& a : accounts)
      if (a.leaf)
        for (int month = 0; month <= 12; ++month) saves.emplace_back(a.code, month);
    std::shuffle(saves.begin(), saves.end(), rng);
    // The limit is computed anew on each pass while the vector grows, so slightly more than a
    // tenth is repeated: 130 saves get 14 repeats, not 13.
    for (std::size_t i = 0; i < saves.size() / 10; ++i) saves.push_back(saves[i]);
    for (const auto& [code, month] : saves) {
      const std::string fz = FzOf(code);
      std::vector<CEntryRow> rows;
      // From 0 to 29 records, so saving an empty month is covered too.
      const int count = static_cast<int>(rng() % 30);
      for (int i = 0; i < count; ++i) rows.push_back(Row(code, fz, month, 0));
      // Saving by account passes the code and a six-digit month, with month 0 written as 202512.
      // Saving by date further down passes an empty code and an eight-digit day, and the last
      // argument differs with it.
      ASSERT_TRUE(
          SaveEntryRows(code, month ? StrFormat("2026%02d", month) : "202512", rows, &db, true))
          << code << " " << month;
    }
    // And some days by date, each with records of several accounts.
    for (int i = 0; i < 25; ++i) {
      const int month = 1 + static_cast<int>(rng() % 12);
      // Days 1 to 25 exist in every month and lie within the business year, also in December.
      const int day = 1 + static_cast<int>(rng() % 25);
      std::vector<CEntryRow> rows;
      for (int k = 0; k < 8; ++k) {
        // The draw may hit a parent account, which takes no records of its own, so a day can have
        // fewer than eight rows.
        const Acct& a = accounts[rng() % accounts.size()];
        if (a.leaf) rows.push_back(Row(a.code, a.fz, month, day));
      }
      ASSERT_TRUE(SaveEntryRows("", StrFormat("2026%02d%02d", month, day), rows, &db, false));
    }
  }

  // A code that is not in the chart counts as plain.
  std::string FzOf(const std::string& code) const {
    for (const Acct& a : accounts)
      if (a.code == code) return a.fz;
    return "0";
  }

  // A record of the account in the calendar month (on `day` when not 0).
  CEntryRow Row(const std::string& code, const std::string& fz, int month, int day) {
    // Month 0: the last days of the year before, in business month 1.
    const int lastDay = month == 12 ? 25 : month == 0 ? 31 : DaysOf(month);
    // MY, NU, F and CER are drawn independently of the account's other records. The date is
    // bounded so that it stays inside the business year for every month from 0 to 12.
    CEntryRow r;
    if (day == 0) {
      // Same-day records and the month's first and last days.
      const unsigned d = rng() % 8;
      day = d == 0   ? 1
            : d == 1 ? lastDay
            : d == 2 ? 25
            : d == 3 ? 26
                     : 1 + static_cast<int>(rng() % static_cast<unsigned>(lastDay));
    }
    // Month 0 is lifted to the 26th at the earliest, so day 1 becomes 20251226. In month 12 the
    // last day is 25, so a drawn 26 becomes 20261225. Without both bounds a record would fall
    // outside the business year.
    if (month == 0) day = std::max(day, 26);
    r.T = month ? StrFormat("2026%02d%02d", month, std::min(day, lastDay))
                : StrFormat("202512%02d", std::min(day, lastDay));
    r.KNO = code;
    r.F = rng() % 2 ? 1 : -1;
    r.MY = Amount();
    if (fz != "0") {
      r.NU = static_cast<double>(rng() % 100000) / 1000.0;
      // A reversal reverses amount and quantity together. The sign is taken before the amount may
      // be set to 0 below, so a quantity alone can also be negative.
      if (r.MY < 0) r.NU = -r.NU;
      if (rng() % 15 == 0) r.MY = 0;  // a quantity alone
    } else if (rng() % 25 == 0) {
      r.MY = 0;  // a zero amount: not saved
    }
    // One in twelve records gets CER "1", an item of the counterpart's statement, two in twelve
    // get "2" and the rest "0".
    const unsigned c = rng() % 12;
    r.CER = c == 0 ? "1" : c < 3 ? "2" : "0";
    r.MRY = "摘要";
    return r;
  }

  // Takes months 1 to 12; Row handles month 0 before calling. February has 28 days because 2026 is
  // not a leap year.
  static int DaysOf(int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month - 1];
  }

  // The test's own sums: every stored row of PX, counted rows (MK "4")
  // only, onto its account and every ancestor.
  void SumFromRecords() {
    // Makes a zero entry for every account first. The roll-up below walks the entries of this map,
    // so an account without an entry would receive nothing.
    for (const Acct& a : accounts) figures[a.code];
    // The columns come back joined by "|" and are read by position below, so the order of this
    // list and the indexes of v belong together.
    for (const std::string& row : Rows(db, "Select KNO,CER,TT,F,MY,NU,T From PX Where MK='4'")) {
      const std::vector<std::string> v = Split(row);
      const std::string code = v[0];
      // An opening balance is stored as a row with an empty CER. It goes into the opening figures
      // and not into the turnover of a month.
      const bool opening = v[1].empty();
      const int month = std::stoi(v[2]);
      const double f = std::stod(v[3]), my = std::stod(v[4]), nu = std::stod(v[5]);
      // The side is kept beside the signed amount because a reversal hides it: F=1 with MY=-5
      // gives -5, yet it reduces the debit turnover and is no credit.
      stored.push_back({code, v[6], opening, f * my, f > 0});
      for (auto& [c, fig] : figures) {
        // The row counts for its own account and for each code that is followed by a dash in it.
        // Code 1001-10-1 goes to 1001-10-1, 1001-10 and 1001, but not to 1001-1, since "1001-1-"
        // differs from "1001-10".
        if (code != c && code.compare(0, c.size() + 1, c + "-") != 0) continue;
        if (opening) {
          fig.openMy += f * my;
          fig.openNu += f * nu;
        } else if (f > 0) {
          fig.debit[static_cast<std::size_t>(month)] += my;
          fig.debitNu[static_cast<std::size_t>(month)] += nu;
        } else {
          fig.credit[static_cast<std::size_t>(month)] += my;
          fig.creditNu[static_cast<std::size_t>(month)] += nu;
        }
      }
    }
  }

  // Empty fields are kept, also at the end: "1001||1" gives three parts. SumFromRecords needs
  // this, as an empty second part marks an opening balance.
  static std::vector<std::string> Split(const std::string& row) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = row.find('|', from);
      out.push_back(row.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) return out;
      from = at + 1;
    }
  }

  // Evaluates one report formula against this test's file. The path is handed over in quotes, as a
  // string value. A failed formula returns "error" with its code: compared as text it differs from
  // any amount, and passed to std::stod it throws, so the test fails either way.
  std::string Eval(const std::string& formula) {
    CCaculateChild calc;
    calc.m_vars.Add(CQzVarItem("#z", "\"" + dir.file("2026.lvd") + "\"", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "1", 4, ""));
    calc.BindDatabase(dir.file("2026.lvd"));
    std::string value;
    int type = 0;
    if (!calc.Calculate(value, type, formula))
      return "error " + std::to_string(calc.GetErrorCode());
    return value;
  }

  // A fixed seed gives the same chart and records on each run with the same standard library. Any
  // draw added or removed while building shifts all later ones and so changes the data of every
  // test.
  std::mt19937 rng{20261217};
  std::vector<Acct> accounts;
  std::map<std::string, Figures> figures;
  // One counted record with its date as yyyymmdd, for the tests whose periods do not follow
  // business months. Such dates compare correctly as plain strings.
  struct Stored {
    std::string code, date;
    bool opening;
    double signedMy;
    bool debit;
  };
  std::vector<Stored> stored;

  // What the first SetUp hands to the later ones: the directory with the finished year file and
  // the expected figures that go with it.
  struct Shared {
    qztest::TempDir dir{"books-agree-made"};
    std::vector<Acct> accounts;
    std::map<std::string, Figures> figures;
    std::vector<Stored> stored;
  };
};

// The tolerance where a formula's result is compared as a number instead of as text.
constexpr double kCent = 0.005;

// The shown amount: what a book or table prints, to the cent.
std::string Cents(double x) {
  std::string s = StrFormat("%.2f", x);
  // A tiny negative remainder such as -0.001 prints as "-0.00", which would differ from a true
  // zero.
  return s == "-0.00" ? "0.00" : s;
}

// Takes each account, leaf or parent, and compares the general ledger from three start months,
// then the detail ledger from month 5 and from month 1, with the account's figures.
TEST_F(BooksAgreementTest, GeneralAndDetailLedgersAgreeWithTheRecords) {
  int checked = 0;
  for (const Acct& a : accounts) {
    const Figures& fig = figures[a.code];
    CLedgerLine engine("PX");
    // The general ledger: one line per month with turnovers and balance,
    // and from any start month an opening line with the balance before it.
    for (int start = 1; start <= 12; start += 5) {
      // Start months 1, 6 and 11.
      std::vector<CLedgerLine> lines;
      engine.BuildGeneralLedger(0, 1, a.code, StrFormat("%02d", start), "12", &lines, &db);
      double before = start == 1 ? fig.openMy : fig.CloseMy(start - 1);
      std::size_t i = 0;
      // The opening line need not be there. When it is, it is compared and stepped over, so that
      // the loop below meets the remaining lines.
      if (!lines.empty() && lines[0].m_strSummary == "期 初 余 额 汇 总") {
        EXPECT_EQ(Cents(lines[0].m_dBalance), Cents(before)) << a.code << " from " << start;
        ++i;
      }
      for (; i < lines.size(); ++i) {
        if (lines[i].m_strSummary == "本 年 累 计") {
          // The line's date tells its business month: up to the 25th it is the calendar month,
          // from the 26th the next one. A total dated 25 April belongs to month 4, one dated 26
          // April would belong to month 5.
          const int m =
              std::stoi(lines[i].m_strMonth) + (std::stoi(lines[i].m_strDay) < 26 ? 0 : 1);
          double d = 0, c = 0;
          // The year's total runs from month 1 also when the book starts later, so a book from
          // month 6 must still include months 1 to 5.
          for (std::size_t k = 1; k <= static_cast<std::size_t>(m); ++k) {
            d += fig.debit[k];
            c += fig.credit[k];
          }
          EXPECT_EQ(Cents(lines[i].m_dDebit), Cents(d))
              << a.code << " to " << m << " from " << start;
          EXPECT_EQ(Cents(lines[i].m_dCredit), Cents(c))
              << a.code << " to " << m << " from " << start;
          EXPECT_EQ(Cents(lines[i].m_dBalance), Cents(fig.CloseMy(m))) << a.code << " to " << m;
        }
        if (lines[i].m_strSummary != "本 月 合 计") continue;
        const int m = std::stoi(lines[i].m_strMonth) + (std::stoi(lines[i].m_strDay) < 26 ? 0 : 1);
        EXPECT_EQ(Cents(lines[i].m_dDebit), Cents(fig.debit[static_cast<std::size_t>(m)]))
            << a.code << " month " << m;
        EXPECT_EQ(Cents(lines[i].m_dCredit), Cents(fig.credit[static_cast<std::size_t>(m)]))
            << a.code << " month " << m;
        EXPECT_EQ(Cents(lines[i].m_dBalance), Cents(fig.CloseMy(m))) << a.code << " month " << m;
        // Counts the month totals met. The summaries are compared as exact text, and if their
        // wording changed every comparison would be skipped; the check of this counter at the end
        // makes that fail.
        ++checked;
      }
    }
    // From a later month the detail ledger opens with the balance before it
    // and the turnovers of the months before.
    {
      std::vector<CLedgerLine> from5;
      engine.BuildDetailLedger(0, 1, a.code, "05", "12", &from5, &db);
      double d = 0, c = 0;
      for (std::size_t k = 1; k <= 4; ++k) {
        d += fig.debit[k];
        c += fig.credit[k];
      }
      if (!from5.empty() && from5[0].m_strSummary == "期 初 余 额 汇 总") {
        EXPECT_EQ(Cents(from5[0].m_dBalance), Cents(fig.CloseMy(4))) << a.code;
        EXPECT_EQ(Cents(from5[0].m_dDebit), Cents(d)) << a.code;
        EXPECT_EQ(Cents(from5[0].m_dCredit), Cents(c)) << a.code;
      }
      // An empty book stands for a balance of 0, so it passes only when the account's year really
      // closes at zero to the cent.
      EXPECT_EQ(Cents(from5.empty() ? 0 : from5.back().m_dBalance), Cents(fig.CloseMy(12)))
          << a.code;
    }
    // The detail ledger: the running balance after each month's last record
    // is the month's closing balance; month totals are the turnovers.
    std::vector<CLedgerLine> lines;
    engine.BuildDetailLedger(0, 1, a.code, "01", "12", &lines, &db);
    std::map<int, double> lastBalance;
    for (const CLedgerLine& l : lines) {
      // Month totals contain "合 计" and year totals "累 计", so a line takes part in one of the two
      // comparisons, and a line of a single record in neither.
      if (l.m_strSummary.find("合 计") != std::string::npos) {
        const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
        EXPECT_EQ(Cents(l.m_dDebit), Cents(fig.debit[static_cast<std::size_t>(m)]))
            << a.code << " month " << m;
        EXPECT_EQ(Cents(l.m_dCredit), Cents(fig.credit[static_cast<std::size_t>(m)]))
            << a.code << " month " << m;
      }
      if (l.m_strSummary.find("累 计") != std::string::npos) {
        const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
        double d = 0, c = 0;
        for (int k = 1; k <= m; ++k) {
          d += fig.debit[static_cast<std::size_t>(k)];
          c += fig.credit[static_cast<std::size_t>(k)];
        }
        EXPECT_EQ(Cents(l.m_dDebit), Cents(d)) << a.code << " to month " << m;
        EXPECT_EQ(Cents(l.m_dCredit), Cents(c)) << a.code << " to month " << m;
        EXPECT_EQ(Cents(l.m_dBalance), Cents(fig.CloseMy(m))) << a.code << " to month " << m;
      }
    }
    ++checked;
    // Whatever kind of line comes last, it must carry the closing balance of the year.
    EXPECT_EQ(Cents(lines.empty() ? 0 : lines.back().m_dBalance), Cents(fig.CloseMy(12))) << a.code;
  }
  EXPECT_GT(checked, 100);
}

// The same comparison for the books that show quantity beside the amount. Amounts are compared as
// printed cents, quantities within 1e-6, since they have three decimals and sums of doubles leave
// tiny remainders.
TEST_F(BooksAgreementTest, QuantityAndCurrencyBooksAgreeWithTheRecords) {
  int checked = 0;
  for (const Acct& a : accounts) {
    // Leaves alone remain here, because MakeChart leaves the fz of parents at "0".
    if (a.fz == "0") continue;
    const Figures& fig = figures[a.code];
    // Start months 1, 5 and 9.
    for (int start = 1; start <= 12; start += 4) {
      std::vector<CLedgerQtyLine> lines;
      BuildQtyLedger(0, 1, a.code, StrFormat("%02d", start), "12", &lines, &db, "PX");
      for (const CLedgerQtyLine& l : lines) {
        // Two forms of opening line are accepted: one with the usual summary, or, in a book from
        // month 1, a first line without a voucher number and without a tab in its summary. It is
        // compared with the balance before the start month and then left, so that it is not taken
        // for a total.
        if (l.m_strSummary == "期 初 余 额 汇 总" ||
            (start == 1 && &l == &lines.front() && l.m_strVoucher.empty() &&
             l.m_strSummary.find('\t') == std::string::npos)) {
          EXPECT_EQ(Cents(l.m_dBalance), Cents(start == 1 ? fig.openMy : fig.CloseMy(start - 1)))
              << a.code;
          EXPECT_NEAR(l.m_dBalanceQty, start == 1 ? fig.openNu : fig.CloseNu(start - 1), 1e-6)
              << a.code;
          continue;
        }
        if (l.m_strSummary.find("累 计") != std::string::npos) {
          const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
          double d = 0, c = 0, dq = 0, cq = 0;
          // Year totals start at month 1 here too, whatever month the book starts from.
          for (std::size_t k = 1; k <= static_cast<std::size_t>(m); ++k) {
            d += fig.debit[k];
            c += fig.credit[k];
            dq += fig.debitNu[k];
            cq += fig.creditNu[k];
          }
          EXPECT_EQ(Cents(l.m_dDebit), Cents(d)) << a.code << " to " << m << " from " << start;
          EXPECT_EQ(Cents(l.m_dCredit), Cents(c)) << a.code << " to " << m << " from " << start;
          EXPECT_NEAR(l.m_dDebitQty, dq, 1e-6) << a.code << " to " << m << " from " << start;
          EXPECT_NEAR(l.m_dCreditQty, cq, 1e-6) << a.code << " to " << m << " from " << start;
          EXPECT_EQ(Cents(l.m_dBalance), Cents(fig.CloseMy(m))) << a.code << " to " << m;
          EXPECT_NEAR(l.m_dBalanceQty, fig.CloseNu(m), 1e-6) << a.code << " to " << m;
        }
        // Lines of single records and the year totals handled above end here; what remains are
        // month totals.
        if (l.m_strSummary.find("合 计") == std::string::npos) continue;
        const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
        const auto k = static_cast<std::size_t>(m);
        EXPECT_EQ(Cents(l.m_dDebit), Cents(fig.debit[k])) << a.code << " month " << m;
        EXPECT_EQ(Cents(l.m_dCredit), Cents(fig.credit[k])) << a.code << " month " << m;
        EXPECT_NEAR(l.m_dDebitQty, fig.debitNu[k], 1e-6) << a.code << " month " << m;
        EXPECT_NEAR(l.m_dCreditQty, fig.creditNu[k], 1e-6) << a.code << " month " << m;
        EXPECT_EQ(Cents(l.m_dBalance), Cents(fig.CloseMy(m))) << a.code << " month " << m;
        EXPECT_NEAR(l.m_dBalanceQty, fig.CloseNu(m), 1e-6) << a.code << " month " << m;
        ++checked;
      }
      if (!lines.empty()) {
        EXPECT_EQ(Cents(lines.back().m_dBalance), Cents(fig.CloseMy(12))) << a.code;
        EXPECT_NEAR(lines.back().m_dBalanceQty, fig.CloseNu(12), 1e-6) << a.code;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// Works on parents, whose sub-accounts form the columns. Each book is built with both values of
// monthly and from months 1 and 6.
TEST_F(BooksAgreementTest, MultiColumnBooksAgreeWithTheRecords) {
  int checked = 0;
  for (const Acct& a : accounts) {
    if (a.leaf) continue;
    std::vector<std::string> codes, titles;
    std::vector<int> widths;
    // The returned number splits the list of codes: the columns before it are on the debit side,
    // the rest on the credit side, where an amount is shown with its sign turned.
    const int debitColumns = SelectMultiColumns(false, a.code, &codes, &titles, &widths, &db);
    const auto sign = [&](std::size_t c) {
      return static_cast<int>(c) < debitColumns ? 1.0 : -1.0;
    };
    for (int monthly = 0; monthly <= 1; ++monthly) {
      for (int start : {1, 6}) {
        std::vector<CLedgerMultiLine> lines;
        BuildMultiColBook(false, 0, 1, a.code, codes, debitColumns, StrFormat("%02d", start), "12",
                          &lines, &db, monthly);
        // Each column's amount from the opening line on: the year totals.
        std::vector<double> year(codes.size(), 0.0);
        // Each column starts with its sub-account's balance before the start month. For start 1
        // that is CloseMy(0), the opening balance.
        for (std::size_t c = 0; c < codes.size(); ++c)
          year[c] = sign(c) * figures[codes[c]].CloseMy(start - 1);
        for (const CLedgerMultiLine& l : lines) {
          // This book writes the summary without spaces, unlike the ledgers above, and the
          // comparison is exact.
          if (l.m_strSummary == "期初余额汇总") {
            for (std::size_t c = 0; c < codes.size(); ++c)
              EXPECT_EQ(Cents(l.m_arrAmounts[c]), Cents(year[c]))
                  << a.code << " column " << codes[c];
            EXPECT_EQ(Cents(l.m_dBalance), Cents(figures[a.code].CloseMy(start - 1))) << a.code;
          }
          if (l.m_strSummary == "本 年 累 计") {
            const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
            for (std::size_t c = 0; c < codes.size(); ++c) {
              double x = year[c];
              // The columns of a year total hold the starting balance plus the net of the months
              // since. With 200 before month 6 and a net of 50 in month 6, a debit column shows
              // 250 and a credit column -250.
              for (int k = start; k <= m; ++k) {
                const Figures& col = figures[codes[c]];
                x += sign(c) * (col.debit[static_cast<std::size_t>(k)] -
                                col.credit[static_cast<std::size_t>(k)]);
              }
              EXPECT_EQ(Cents(l.m_arrAmounts[c]), Cents(x))
                  << a.code << " column " << codes[c] << " to " << m;
            }
          }
          if (l.m_strSummary != "本 月 合 计") continue;
          const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
          const auto k = static_cast<std::size_t>(m);
          for (std::size_t c = 0; c < codes.size(); ++c) {
            const Figures& col = figures[codes[c]];
            // A month total has the net turnover of that month alone, without the balance carried
            // in.
            const double net = col.debit[k] - col.credit[k];
            EXPECT_EQ(Cents(l.m_arrAmounts[c]),
                      Cents(static_cast<int>(c) < debitColumns ? net : -net))
                << a.code << " column " << codes[c] << " month " << m;
          }
          // The balance belongs to the parent account and stays debit positive; the sign of the
          // columns does not apply to it.
          EXPECT_EQ(Cents(l.m_dBalance), Cents(figures[a.code].CloseMy(m)))
              << a.code << " month " << m;
          ++checked;
        }
        if (!lines.empty()) {
          EXPECT_EQ(Cents(lines.back().m_dBalance), Cents(figures[a.code].CloseMy(12))) << a.code;
        }
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// Runs the balance and turnover calculation once for each business month over the whole chart and
// compares every account, parents included.
TEST_F(BooksAgreementTest, BalanceTableAgreesWithTheRecordsInEveryMonth) {
  for (int month = 1; month <= 12; ++month) {
    CZwSubt root(0);
    // With an empty code the root stands above the first level, and ReadChildren then lists the
    // whole chart. The list is read anew for each month, since the calculation receives it by
    // pointer.
    root.KNO().clear();
    std::vector<CQzData> list;
    root.ReadChildren(&db, list);
    ASSERT_EQ(list.size(), accounts.size());
    CLedgerLine engine;
    CLedgerSums sums;
    int kinds = 0;
    // The dates are the first and last day of the business month: for month 4 they are 20260326
    // and 20260425.
    const int n = engine.SumBalanceTurnover(
        0, 1, false, false, "", QzGetMonthDate(&db, month, false), QzGetMonthDate(&db, month, true),
        "PX", &db, &kinds, &list, &sums);
    ASSERT_EQ(n, static_cast<int>(accounts.size()));
    EXPECT_EQ(kinds, 3);
    for (int i = 0; i < n; ++i) {
      // The expected figures are looked up by the code in the list, not by position. The index i
      // links an account in list to its place in each array of sums.
      const std::string code = list[static_cast<std::size_t>(i)].m_strValue[CZwSubt::kKno];
      const Figures& fig = figures[code];
      const auto k = static_cast<std::size_t>(month);
      const auto at = [&](int j) { return sums.m_arr[j][static_cast<std::size_t>(i)]; };
      EXPECT_EQ(Cents(at(CLedgerSums::kDebit)), Cents(fig.debit[k])) << code << " month " << month;
      EXPECT_EQ(Cents(at(CLedgerSums::kCredit)), Cents(fig.credit[k]))
          << code << " month " << month;
      EXPECT_EQ(Cents(at(CLedgerSums::kBalance)), Cents(fig.CloseMy(month)))
          << code << " month " << month;
      const std::string fz = list[static_cast<std::size_t>(i)].m_strValue[CZwSubt::kFz];
      // Quantities are compared just for accounts that keep one; a parent's own sum here would mix
      // tonnes with currencies.
      if (fz != "0") {
        EXPECT_NEAR(at(CLedgerSums::kDebitQty), fig.debitNu[k], 1e-6) << code << " month " << month;
        EXPECT_NEAR(at(CLedgerSums::kCreditQty), fig.creditNu[k], 1e-6)
            << code << " month " << month;
        EXPECT_NEAR(at(CLedgerSums::kBalanceQty), fig.CloseNu(month), 1e-6)
            << code << " month " << month;
      }
    }
  }
}

// Evaluates the functions as a report does, as formula text through Eval, for each account and
// month.
TEST_F(BooksAgreementTest, ReportFunctionsAgreeWithTheRecords) {
  // Connects the functions named in a formula with CXmDataType, which computes them. It is set on
  // app before the first Eval.
  app.moduleFunction = [this](CCaculateChild* calc, const std::string& name,
                              const std::string& args, std::string* value, int* type) {
    CXmDataType xm;
    return xm.CallFunction(calc, name, args, value, type);
  };
  const auto shown = [](double x) {
    // The functions write up to 6 decimals without trailing zeros.
    std::string s = Cents(x);
    // Strips zeros and then the point, and stops there: 12.50 becomes 12.5 and 100.00 becomes 100,
    // not 1.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
      const bool point = s.back() == '.';
      s.pop_back();
      if (point) break;
    }
    return s == "-0" ? "0" : s;
  };
  for (const Acct& a : accounts) {
    const Figures& fig = figures[a.code];
    for (int month = 1; month <= 12; month += 1) {
      const auto k = static_cast<std::size_t>(month);
      // The code goes in quotes, as in ("1001",4).
      const std::string args = "(\"" + a.code + "\"," + std::to_string(month) + ")";
      EXPECT_EQ(Eval("xmfj" + args), shown(fig.debit[k])) << a.code << " " << month;
      EXPECT_EQ(Eval("xmfd" + args), shown(fig.credit[k])) << a.code << " " << month;
      EXPECT_EQ(Eval("xmyjm" + args), shown(fig.CloseMy(month))) << a.code << " " << month;
      EXPECT_EQ(Eval("xmyjc" + args), shown(month == 1 ? fig.openMy : fig.CloseMy(month - 1)))
          << a.code << " " << month;
      // The debit and credit balances of the single accounts below.
      double debitSide = 0, creditSide = 0;
      // The balances of the leaves are added by side without offsetting. Leaves with 100 and -30
      // give 100 on the debit side and 30 on the credit side, although the parent's balance is 70.
      for (const Acct& leaf : accounts) {
        if (!leaf.leaf ||
            (leaf.code != a.code && leaf.code.compare(0, a.code.size() + 1, a.code + "-") != 0))
          continue;
        // Each leaf is rounded to the cent before it is added, so half cents of several leaves do
        // not add up to a cent that no single account shows.
        const double x = std::round(figures[leaf.code].CloseMy(month) * 100) / 100;
        if (x > 1e-6) debitSide += x;
        if (x < -1e-6) creditSide -= x;
      }
      EXPECT_EQ(Eval("xmtjm" + args), shown(debitSide)) << a.code << " " << month;
      EXPECT_EQ(Eval("xmtdm" + args), shown(creditSide)) << a.code << " " << month;
      // The second argument is a range of months, "1:4" for months 1 to 4. The result is the net
      // turnover, so the opening balance is taken off again.
      EXPECT_EQ(Eval("xmnj(\"" + a.code + "\",\"1:" + std::to_string(month) + "\")"),
                shown(fig.CloseMy(month) - fig.openMy))
          << a.code << " " << month;
      if (a.fz != "0") {
        // Letter case tells the functions apart: xmfj and xmyjm give amounts, xmFJ and xmYJM
        // quantities.
        EXPECT_NEAR(std::stod(Eval("xmFJ" + args)), fig.debitNu[k], 1e-6) << a.code << " " << month;
        EXPECT_NEAR(std::stod(Eval("xmYJM" + args)), fig.CloseNu(month), 1e-6)
            << a.code << " " << month;
      }
    }
  }
}

// Checks the sum of daily balances by another route: instead of walking the days, it multiplies
// each record by the number of days it stays in the balance.
TEST_F(BooksAgreementTest, InterestProductsAgreeWithTheDailyBalances) {
  struct Period {
    const char* start;
    const char* end;
  };
  // One business month, a stretch that starts and ends inside business months, and nearly the
  // whole year.
  const Period periods[] = {
      {"20251226", "20260126"}, {"20260315", "20260701"}, {"20251226", "20261225"}};
  for (const Period& p : periods) {
    std::vector<CInterestRow> rows;
    std::string error;
    ASSERT_EQ(ComputeInterest("", p.start, p.end, 1, 1, 0, 1, 0, 1, 0, rows, &db, "PX", &error),
              static_cast<int>(accounts.size()))
        << error;
    for (const CInterestRow& row : rows) {
      // Each day of the period counts the balance after that day's records.
      double product = 0;
      const std::string& c = row.m_strKno;
      for (const Stored& r : stored) {
        if (r.code != c && r.code.compare(0, c.size() + 1, c + "-") != 0) continue;
        // The end date itself earns nothing, so a record dated on it is left out.
        if (!r.opening && r.date >= p.end) continue;
        // Opening balances and records from before the period count from its first day. In the
        // period ending 20260126, a debit of 100 on 20260116 stays 10 days and adds 1000 to the
        // product, which makes 1 of interest.
        const std::string from = r.opening || r.date < p.start ? std::string(p.start) : r.date;
        product += DaysBetween(from, p.end, 0) * r.signedMy;
      }
      EXPECT_NEAR(row.m_dProduct, product, 0.01) << c << " " << p.start;
      EXPECT_NEAR(row.m_dInterest, product / 1000, 0.01) << c << " " << p.start;
    }
  }
}

// Carries the balances into an empty file for 2027 and reads its opening rows back.
TEST_F(BooksAgreementTest, CarriedOpeningBalancesAreTheClosingBalances) {
  platform::db::Database next;
  xm_test::MakeYearFile(next, dir.file("2027.lvd"), 2027);
  // The next year gets the same accounts with their auxiliary accounting, so that quantities can
  // be carried along with amounts.
  for (const std::string& row : Rows(db, "Select KNO,NA,FZ,FZN From XM"))
    next.execute(xm_test::Account(Split(row)[0], Split(row)[1], "0", Split(row)[2], Split(row)[3]));
  CarryForwardBalances(0, &db, &next, nullptr);
  for (const Acct& a : accounts) {
    const Figures& fig = figures[a.code];
    const std::vector<std::string> opening =
        Rows(next, "Select Count(*),Sum(F*MY),Sum(F*NU) From PX Where KNO='" + a.code + "'");
    const std::vector<std::string> v = Split(opening[0]);
    // Balances are carried on leaves. A parent must have no row, or its balance would count twice
    // in the roll-up.
    if (!a.leaf) {
      EXPECT_EQ(v[0], "0") << a.code;
      continue;
    }
    // A row is expected when the amount reaches half a cent, or when a quantity is left even with
    // no amount: 2.5 tonnes worth 0.00 are still carried. A plain account closing at 0.004 gets
    // none.
    const bool kept =
        std::fabs(fig.CloseMy(12)) >= 0.005 || (a.fz != "0" && std::fabs(fig.CloseNu(12)) > 1e-6);
    ASSERT_EQ(v[0], kept ? "1" : "0") << a.code;
    // Without a row the sums are null and cannot be read as numbers, so the comparison ends here.
    if (!kept) continue;
    EXPECT_EQ(Cents(std::stod(v[1])), Cents(fig.CloseMy(12))) << a.code;
    EXPECT_NEAR(std::stod(v[2]), fig.CloseNu(12), 1e-6) << a.code;
  }
}

// Tests the table as a document: its cells are text that is read back into numbers, so the
// columns, the side cells and the formatting are checked along with the sums.
TEST_F(BooksAgreementTest, BalanceTableDocumentShowsTheRecordsFigures) {
  using D = CZwFaShengEDoc;
  // A shown amount with its side cell, debit positive.
  const auto sided = [](const std::string& side, const std::string& amount) {
    // An empty cell counts as 0. Amounts on the side "贷" are shown without a minus, so the sign is
    // put back here.
    const double x = amount.empty() ? 0 : std::stod(amount);
    return side == "贷" ? -x : x;
  };
  for (int month : {1, 4, 12}) {
    // The document is filled without its query dialog, so the fields the dialog would set are
    // given here. They must all be set before LoadTemplate and LoadRows.
    CZwFaShengEDoc doc;
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 126;
    doc.MakeTitle();
    doc.m_nTurnover = 1;
    // Level "0" lists accounts of every level, so there must be as many rows as accounts.
    doc.m_strLevel = "0";
    doc.m_strStartDate = QzGetMonthDate(&db, month, false);
    doc.m_strEndDate = QzGetMonthDate(&db, month, true);
    doc.LoadTemplate();
    doc.LoadRows();
    ASSERT_EQ(doc.m_arRows.size(), accounts.size());
    const auto cell = [&](std::size_t row, int code) {
      // A hidden column yields text that std::stod cannot read, so a missing column fails the test
      // and does not pass as 0.
      const int col = doc.FindShownColumn(code);
      return col < 0 ? std::string("<hidden>") : doc.m_arRows[row][static_cast<std::size_t>(col)];
    };
    const auto k = static_cast<std::size_t>(month);
    for (std::size_t r = 0; r < doc.m_arRows.size(); ++r) {
      const std::string code = cell(r, D::kCode);
      ASSERT_TRUE(figures.count(code)) << code;
      const Figures& fig = figures[code];
      const double open = month == 1 ? fig.openMy : fig.CloseMy(month - 1);
      EXPECT_EQ(Cents(sided(cell(r, D::kOpenSide), cell(r, D::kOpenAmount))), Cents(open))
          << code << " month " << month;
      // Turnovers have no side cell; with an empty side a reversal keeps the minus it is shown
      // with.
      EXPECT_EQ(Cents(sided("", cell(r, D::kDebit))), Cents(fig.debit[k]))
          << code << " month " << month;
      EXPECT_EQ(Cents(sided("", cell(r, D::kCredit))), Cents(fig.credit[k]))
          << code << " month " << month;
      EXPECT_EQ(Cents(sided(cell(r, D::kCloseSide), cell(r, D::kCloseAmount))),
                Cents(fig.CloseMy(month)))
          << code << " month " << month;
      if (FzOf(code) != "0") {
        const auto qty = [&](int c, double expected) {
          const std::string text = cell(r, c);
          double x = text.empty() ? 0 : std::stod(text);
          // A quantity shown on the amount's side.
          const std::string side = cell(r, c == D::kOpenQty ? D::kOpenSide : D::kCloseSide);
          // Opening and closing quantities take their sign from the side of the amount, turnover
          // quantities are compared as they stand.
          if (c == D::kOpenQty || c == D::kCloseQty) x = side == "贷" ? -x : x;
          EXPECT_NEAR(x, expected, 1e-6) << code << " month " << month << " column " << c;
        };
        qty(D::kOpenQty, month == 1 ? fig.openNu : fig.CloseNu(month - 1));
        qty(D::kDebitQty, fig.debitNu[k]);
        qty(D::kCreditQty, fig.creditNu[k]);
        qty(D::kCloseQty, fig.CloseNu(month));
      }
    }
  }
}

// The figures of the accounts an account list names: each part a code or a
// pattern with "*" and "?", with all its sub-accounts; a record counts once.
TEST_F(BooksAgreementTest, AccountListsAndPatternsAgreeWithTheRecords) {
  app.moduleFunction = [](CCaculateChild* calc, const std::string& name, const std::string& args,
                          std::string* value, int* type) {
    CXmDataType xm;
    return xm.CallFunction(calc, name, args, value, type);
  };
  // The test's own matching of an account list, separate from the program's. It answers yes at the
  // first part that fits, so under "2121;2121-01" an account that fits both parts is still counted
  // once.
  const auto listed = [](const std::string& code, const std::string& list) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = list.find(';', from);
      const std::string part =
          list.substr(from, at == std::string::npos ? std::string::npos : at - from);
      // Tries each head of the code in turn: for 1001-10-2 these are 1001, 1001-10 and the whole
      // code. A pattern that fits a head thus brings in all accounts below it. The loop leaves at
      // npos, before the increment could wrap around to 0.
      for (std::size_t cut = 0;; ++cut) {
        cut = code.find('-', cut);
        const std::string head = code.substr(0, cut);
        if (fnmatch(part.c_str(), head.c_str(), 0) == 0) return true;
        if (cut == std::string::npos) break;
      }
      if (at == std::string::npos) return false;
      from = at + 1;
    }
  };
  // Two codes, patterns, a list whose second part lies inside the first, and a mix of code and
  // pattern. "1001-1?" fits something just when branch 1001 is numbered without zeros; otherwise
  // the expected sums are all 0.
  for (const std::string list : {"1001;2121", "1*", "1001-1?", "2121;2121-01", "5501;1002-*"}) {
    Figures sum;
    for (const Acct& a : accounts) {
      // Adding leaves alone keeps a parent and its children from both being counted.
      if (!a.leaf || !listed(a.code, list)) continue;
      const Figures& f = figures[a.code];
      sum.openMy += f.openMy;
      for (std::size_t k = 1; k <= 12; ++k) {
        sum.debit[k] += f.debit[k];
        sum.credit[k] += f.credit[k];
      }
    }
    std::vector<CLedgerLine> lines;
    CLedgerLine("PX").BuildGeneralLedger(0, 1, list, "01", "12", &lines, &db);
    for (const CLedgerLine& l : lines) {
      if (l.m_strSummary != "本 月 合 计") continue;
      const int m = std::stoi(l.m_strMonth) + (std::stoi(l.m_strDay) < 26 ? 0 : 1);
      EXPECT_EQ(Cents(l.m_dDebit), Cents(sum.debit[static_cast<std::size_t>(m)]))
          << list << " " << m;
      EXPECT_EQ(Cents(l.m_dBalance), Cents(sum.CloseMy(m))) << list << " " << m;
    }
    lines.clear();
    CLedgerLine("PX").BuildDetailLedger(0, 1, list, "01", "12", &lines, &db);
    EXPECT_EQ(Cents(lines.empty() ? 0 : lines.back().m_dBalance), Cents(sum.CloseMy(12))) << list;
    for (int month : {1, 7, 12}) {
      // The list is passed without quotes here, as in (1001;2121,7).
      const std::string args = "(" + list + "," + std::to_string(month) + ")";
      EXPECT_NEAR(std::stod(Eval("xmyjm" + args)), sum.CloseMy(month), kCent)
          << list << " " << month;
      EXPECT_NEAR(std::stod(Eval("xmfd" + args)), sum.credit[static_cast<std::size_t>(month)],
                  kCent)
          << list << " " << month;
    }
  }
}

// The counterpart's balance is fixed at 1000, so both ends of the table can be computed from the
// records alone.
TEST_F(BooksAgreementTest, ReconciliationStartsFromTheBookBalance) {
  for (const Acct& a : accounts) {
    if (!a.leaf) continue;
    for (int month : {1, 6, 12}) {
      const std::string start = QzGetMonthDate(&db, month, false),
                        end = QzGetMonthDate(&db, month, true);
      std::vector<CBalanceAdjustRow> rows;
      BuildBalanceAdjustTable(start, end, a.code, 1000, &db, rows);
      ASSERT_GE(rows.size(), 3u);
      EXPECT_EQ(Cents(rows.front().m_dOwnAmount), Cents(figures[a.code].CloseMy(month)))
          << a.code << " " << month;
      // The counterpart's items not yet in the book, received and paid.
      const auto sum = [&](const char* cer, int f) {
        // Without such records Sum gives null, which ifnull turns into 0 so that std::stod can
        // read it. Both border days belong to the period.
        const std::string v = Rows(db, "Select ifnull(Sum(MY),0) From PX Where KNO='" + a.code +
                                           "' And CER='" + cer + "' And F=" + std::to_string(f) +
                                           " And T>='" + start + "' And T<='" + end + "'")[0];
        return std::stod(v);
      };
      // The book's balance is adjusted by the counterpart's items, CER "1". A balance of 980 with
      // 50 received becomes 1030.
      EXPECT_EQ(Cents(rows.back().m_dOwnAmount),
                Cents(figures[a.code].CloseMy(month) + sum("1", 1) - sum("1", -1)))
          << a.code << " " << month;
      // The counterpart's balance is adjusted by the book's open items, CER "0": with 40 paid out,
      // 1000 becomes 960.
      EXPECT_EQ(Cents(rows.back().m_dOtherAmount), Cents(1000 + sum("0", 1) - sum("0", -1)))
          << a.code << " " << month;
      // The accountant-versus-cashier check starts and ends on the same
      // balances.
      const std::string mm = StrFormat("%02d", month);
      // With 0 as its first argument the function gives the balance before the month, with 1 the
      // balance at its end.
      EXPECT_EQ(Cents(CashCheckOpeningBalance(0, 1, mm, 0, a.code, &db)),
                Cents(month == 1 ? figures[a.code].openMy : figures[a.code].CloseMy(month - 1)))
          << a.code << " " << month;
      EXPECT_EQ(Cents(CashCheckOpeningBalance(1, 1, mm, 0, a.code, &db)),
                Cents(figures[a.code].CloseMy(month)))
          << a.code << " " << month;
    }
  }
}

// A book of one month opens with the balance the month before closed with
// and closes with the month's closing balance.
TEST_F(BooksAgreementTest, BooksOfOneMonthCarryTheBalanceOn) {
  for (const Acct& a : accounts) {
    const Figures& fig = figures[a.code];
    for (int m = 1; m <= 12; ++m) {
      const std::string month = StrFormat("%02d", m);
      const double before = m == 1 ? fig.openMy : fig.CloseMy(m - 1);
      CLedgerLine engine("PX");
      std::vector<CLedgerLine> general, detail;
      engine.BuildGeneralLedger(0, 1, a.code, month, month, &general, &db);
      engine.BuildDetailLedger(0, 1, a.code, month, month, &detail, &db);
      // Both ledgers must meet the same two conditions, so they share one loop.
      for (const std::vector<CLedgerLine>* lines : {&general, &detail}) {
        const double first = lines->empty() ? 0 : lines->front().m_dBalance;
        const double last = lines->empty() ? 0 : lines->back().m_dBalance;
        // The first line is compared when its summary starts with "期", as an opening line's does.
        // A first line of another kind already includes a movement.
        if (!lines->empty() && lines->front().m_strSummary.find("期") == 0) {
          EXPECT_EQ(Cents(first), Cents(before)) << a.code << " " << m;
        }
        EXPECT_EQ(Cents(last), Cents(fig.CloseMy(m)))
            << a.code << " " << m << (lines == &general ? " general" : " detail");
      }
      if (a.fz == "0") continue;
      std::vector<CLedgerQtyLine> qty;
      BuildQtyLedger(0, 1, a.code, month, month, &qty, &db, "PX");
      EXPECT_EQ(Cents(qty.empty() ? 0 : qty.back().m_dBalance), Cents(fig.CloseMy(m)))
          << a.code << " " << m;
      EXPECT_NEAR(qty.empty() ? 0 : qty.back().m_dBalanceQty, fig.CloseNu(m), 1e-6)
          << a.code << " " << m;
    }
  }
}

// Over any days of the year the balance table sums the records dated in
// them; its closing balance holds every record up to the last day.
TEST_F(BooksAgreementTest, BalanceTableOverAnyDaysAgreesWithTheRecords) {
  // Among them a single day that opens business month 4, and periods that begin in the middle of a
  // month, so no figure can come from whole months.
  const std::pair<const char*, const char*> periods[] = {{"20251226", "20251231"},
                                                         {"20260310", "20260420"},
                                                         {"20260326", "20260326"},
                                                         {"20260101", "20261225"},
                                                         {"20261201", "20261225"}};
  for (const auto& [start, end] : periods) {
    CZwSubt root(0);
    root.KNO().clear();
    std::vector<CQzData> list;
    root.ReadChildren(&db, list);
    CLedgerSums sums;
    int kinds = 0;
    const int n = CLedgerLine().SumBalanceTurnover(0, 1, false, false, "", start, end, "PX", &db,
                                                   &kinds, &list, &sums);
    for (int i = 0; i < n; ++i) {
      const std::string c = list[static_cast<std::size_t>(i)].m_strValue[CZwSubt::kKno];
      double debit = 0, credit = 0, closing = 0;
      for (const Stored& r : stored) {
        if (r.code != c && r.code.compare(0, c.size() + 1, c + "-") != 0) continue;
        if (!r.opening && r.date > end) continue;
        // Everything up to the last day enters the closing balance, the opening balance and the
        // records before the start included.
        closing += r.signedMy;
        // Turnovers take the records from the start day on. A credit's signed amount is negative
        // and is turned back, so 40 on the credit side adds 40, and a reversal lowers the side it
        // was booked on.
        if (r.opening || r.date < start) continue;
        (r.debit ? debit : credit) += r.debit ? r.signedMy : -r.signedMy;
      }
      const auto at = [&](int j) { return sums.m_arr[j][static_cast<std::size_t>(i)]; };
      EXPECT_EQ(Cents(at(CLedgerSums::kDebit)), Cents(debit)) << c << " " << start;
      EXPECT_EQ(Cents(at(CLedgerSums::kCredit)), Cents(credit)) << c << " " << start;
      EXPECT_EQ(Cents(at(CLedgerSums::kBalance)), Cents(closing)) << c << " " << end;
    }
  }
}

// The multi-column account book shows, on every column page, each
// sub-account's month turnovers under its own title.
TEST_F(BooksAgreementTest, MultiColumnBookPagesShowEachColumnUnderItsTitle) {
  int checked = 0;
  for (const Acct& a : accounts) {
    // First-level accounts with sub-accounts are enough here; their columns cover the branches.
    if (a.leaf || a.code.find('-') != std::string::npos) continue;
    for (int repeat = 0; repeat <= 1; ++repeat) {
      // As with the balance table, the query fields are filled by hand before AcceptQuery,
      // LoadTemplate and LoadRows run in that order.
      CZwSanLDoc doc;
      doc.m_pDatabase = &db;
      doc.m_nSoft = 2;
      doc.m_nFlag = 122;
      doc.MakeTitle();
      doc.m_strAccount = a.code;
      doc.m_arrAccounts = {a.code};
      doc.m_bMultiColumn = 1;
      doc.m_bRepeatDateSummary = repeat;
      doc.m_nFirstPageColumns = 4;
      doc.AcceptQuery();
      doc.LoadTemplate();
      doc.LoadRows();
      ASSERT_EQ(doc.GetKind(), 9);
      const int pages = doc.m_nColumnPageCount;
      int columnsSeen = 0;
      for (int p = 0; p < pages; ++p) {
        // Titles and lines are made anew for each page. The page's first column and column count
        // are read after that, since they belong to the page just built.
        doc.m_nColumnPage = p;
        doc.MakeTitles();
        doc.BuildLedger();
        for (int j = 0; j < doc.m_nPageColumnCount; ++j) {
          // Two positions for one column: c counts through all columns of the book, pos through
          // the cells shown on this page.
          const auto c = static_cast<std::size_t>(doc.m_nPageFirstColumn + j);
          const std::string code = doc.m_arrColumnCodes[c];
          const auto pos = static_cast<std::size_t>(doc.m_nBalanceColumnPos + j);
          ASSERT_LT(pos, doc.m_arColIndex.size());
          // The column's title is the part of its template entry before the first "/".
          const std::string spec =
              doc.m_template.arFormula[static_cast<std::size_t>(doc.m_arColIndex[pos])].sFormula;
          EXPECT_EQ(spec.substr(0, spec.find('/')), doc.m_arrColumnTitles[c])
              << a.code << " page " << p;
          const double sign = static_cast<int>(c) < doc.m_nDebitColumnCount ? 1 : -1;
          for (const auto& row : doc.m_arRows) {
            // The hidden cells: the date, the voucher, the summary.
            const std::string& date = row[static_cast<std::size_t>(doc.m_nColNum)];
            // The hidden cells follow the shown ones, so they are found from m_nColNum on.
            const std::string& summary = row[static_cast<std::size_t>(doc.m_nColNum + 2)];
            if (summary != "本 月 合 计") continue;
            ASSERT_EQ(date.size(), 8u);
            // The date is yyyymmdd: 20260425 gives month 4 and 20260426 gives month 5.
            const int m =
                std::stoi(date.substr(4, 2)) + (std::stoi(date.substr(6, 2)) < 26 ? 0 : 1);
            const auto k = static_cast<std::size_t>(m);
            const double net = figures[code].debit[k] - figures[code].credit[k];
            const std::string& cell = row[pos];
            // An empty cell stands for a month without net turnover in this column.
            EXPECT_EQ(Cents(cell.empty() ? 0 : std::stod(cell)), Cents(sign * net))
                << a.code << " column " << code << " page " << p << " month " << m;
            ++checked;
          }
          ++columnsSeen;
        }
      }
      // Over all pages as many columns must have appeared as the book has, so none is lost at a
      // page break.
      EXPECT_EQ(columnsSeen, doc.m_nMultiColumnCount) << a.code;
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace books_agreement
