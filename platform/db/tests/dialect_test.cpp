// Translation of the program's Access-dialect statements into SQLite's.

#include <gtest/gtest.h>

#include "platform/db/access_sql.h"
#include "platform/db/dialect.h"

using platform::db::translateAccessSql;

namespace {

// The expected text is compared character for character, so spacing and capitalised keywords count
// as part of the translation, while table and column names keep the spelling they came with.
struct DialectCase {
  const char* jet;
  const char* sqlite;
};

// An unnamed expression is called Expr plus 1000 plus its zero-based place, counting plain columns
// too: Rtrim(CsNa) stands third and becomes Expr1002. In SQLite the result of a function does not
// carry its column's collation, so COLLATE QZTEXT is added where computed texts are compared,
// grouped, ordered or made distinct.
TEST(Dialect, TranslatesTheStatementForms) {
  // The upper bound of a Like range is the prefix with its last character raised by one: '1001-'
  // ends before '1001.', and '1\' before '1]'. A prefix such as '10' may also begin a number, and
  // SQLite sorts numbers before all texts, so KNO < '' picks out numeric values for jet_like to
  // test as text. A prefix is cut at its first Chinese character: 'a管理*' searches from 'a' to 'b'
  // and leaves the rest to jet_like, and '管理*' has no range at all. Division casts the right side
  // to REAL because SQLite would otherwise truncate 7/2 to 3.
  const DialectCase cases[] = {
      // Unnamed expressions are named by their position in the select list.
      {"Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=3 And CsN=4",
       "SELECT Cs, CsN, rtrim(CsNa) AS Expr1002, rtrim(CsVal) AS Expr1003 FROM SysCsTab "
       "WHERE Cs = 3 AND CsN = 4"},
      {"Select Count(*) As n, t.KNO, [NA] From XM t",
       "SELECT count(*) AS n, t.KNO, [NA] FROM XM t"},
      {"SELECT DISTINCT RTRIM(KNO),KNO,Len(KNO) FROM PX",
       "SELECT DISTINCT rtrim(KNO) COLLATE QZTEXT AS Expr1000, KNO, jet_len(KNO) AS Expr1002 FROM "
       "PX"},
      // + joins texts, adds numbers, and decides at run time otherwise; &
      // is jet_cat.
      {"Update XM Set KNO='2001'+Mid(KNO,5) Where KNO='1001'",
       "UPDATE XM SET KNO = '2001' || jet_mid(KNO,5) WHERE KNO = '1001'"},
      {"Update SysCsTab Set CsN=CsN+1 Where Cs=3",
       "UPDATE SysCsTab SET CsN = jet_add(CsN,1) WHERE Cs = 3"},
      {"Select 1+2, Len(A)+1, Mry+'\t'+CER From PX",
       "SELECT 1 + 2 AS Expr1000, jet_len(A) + 1 AS Expr1001, Mry || '\t' || CER AS Expr1002 "
       "FROM PX"},
      {"Select KNO & '-' & Left(NA,2), 'a'+Mid(NA,2) From XM",
       "SELECT jet_cat(jet_cat(KNO,'-'),jet_left(NA,2)) AS Expr1000, 'a' || jet_mid(NA,2) AS "
       "Expr1001 FROM XM"},
      // / divides as floating point; Jet's precedence is kept.
      {"Select iif(My1=0,0,My2/My1) From Wbr",
       "SELECT iif(My1 = 0,0,My2 / CAST(My1 AS REAL)) AS Expr1000 FROM Wbr"},
      {"Select 0.5*(1-F)*MY, -1*F From PX",
       "SELECT 0.5 * (1 - F) * MY AS Expr1000, -1 * F AS Expr1001 FROM PX"},
      // Double-quoted strings are strings; Top and Delete * are rewritten.
      {"Select Top 1 KNO From XM Where NA=\"a'b\" Order By KNO",
       "SELECT KNO FROM XM WHERE NA = 'a''b' ORDER BY KNO LIMIT 1"},
      {"Delete * From PX Where RN>0", "DELETE FROM PX WHERE RN > 0"},
      {"Delete PX.* From PX", "DELETE FROM PX"},
      // Comparisons of two computed values use the text collation.
      {"Select Count(*) From PX Where Trim(KNO)='1001' And Len(T)=8",
       "SELECT count(*) AS Expr1000 FROM PX WHERE trim(KNO) = '1001' COLLATE QZTEXT AND "
       "jet_len(T) = 8"},
      // Computed texts order, group and compare in Max/Min as the columns do.
      {"Select Max(RTrim(Mry)),Max(OPNO) From PX Group By Rtrim(KNO) Order By Rtrim(KNO) Desc, "
       "-1*F, T",
       "SELECT max(rtrim(Mry) COLLATE QZTEXT) AS Expr1000, max(OPNO) AS Expr1001 FROM PX GROUP BY "
       "rtrim(KNO) COLLATE QZTEXT ORDER BY rtrim(KNO) COLLATE QZTEXT DESC, -1 * F, T"},
      // Like: a literal prefix becomes a range; other patterns call jet_like.
      {"Select Count(*) From XM Where KNO Like '1001-*'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE (KNO >= '1001-' AND KNO < '1001.')"},
      {"Select Count(*) From bbInfo7 Where sSubNo Like '1\\*' And sSubNo not Like '1\\*\\*'",
       "SELECT count(*) AS Expr1000 FROM bbInfo7 WHERE (sSubNo >= '1\\' AND sSubNo < '1]') AND "
       "NOT jet_like(sSubNo,'1\\*\\*')"},
      {"Select Count(*) From XM Where KNO Like '10*'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE ((KNO >= '10' AND KNO < '11' AND "
       "jet_like(KNO,'10*')) OR (KNO < '' AND jet_like(KNO,'10*')))"},
      {"Select Count(*) From XM Where NA Like '管理*'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE jet_like(NA,'管理*')"},
      {"Select Count(*) From XM Where NA Like 'a管理*'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE (NA >= 'a' AND NA < 'b' AND "
       "jet_like(NA,'a管理*'))"},
      {"Select Count(*) From XM Where KNO Like '1001'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE (KNO = '1001' AND jet_like(KNO,'1001'))"},
      {"Select Count(*) From XM Where Rtrim(KNO) Like '1?0#[!a-c]*'",
       "SELECT count(*) AS Expr1000 FROM XM WHERE jet_like(rtrim(KNO),'1?0#[!a-c]*')"},
      // Sub-queries, In, Between, Is Null.
      {"Select KNO From XM Where KNO In (Select KNO From PX Where MY Between 1 And 2) And NA Is "
       "Not Null",
       "SELECT KNO FROM XM WHERE KNO IN (SELECT KNO FROM PX WHERE MY BETWEEN 1 AND 2) AND NA IS "
       "NOT NULL"},
      {"Select KNO From XM Where Trim(NA) In ('a','b') And Left(KNO,4) Not Between '1001' And "
       "'1002' And CLAS In (1,2)",
       "SELECT KNO FROM XM WHERE trim(NA) COLLATE QZTEXT IN ('a','b') AND jet_left(KNO,4) COLLATE "
       "QZTEXT NOT BETWEEN '1001' AND '1002' AND CLAS IN (1,2)"},
      {"Insert Into PWR(OPNO,PWR) Values('101','0101')",
       "INSERT INTO PWR(OPNO,PWR) VALUES ('101','0101')"},
  };
  for (const DialectCase& c : cases) EXPECT_EQ(translateAccessSql(c.jet), c.sqlite) << c.jet;
}

// The full translation returns, besides the general SQL, a second form without the branch for
// numeric values, together with the tables and the columns it concerns. That shorter form is only
// right where the columns listed in prefixColumns hold text.
TEST(Dialect, KeepsAFormForTextColumnsOfPrefixesThatMayBeginANumber) {
  const auto t = platform::db::translateAccessSqlFully(
      "Select Count(*) From XM a, [PX] Inner Join Wbt On PX.KNO=Wbt.HO Where a.KNO Like '10*' And "
      "NA Like 'x*' And DZ In (Select DZ From P0 Where T Like '2001*')");
  // Must stop the test here, since the checks below dereference the result.
  ASSERT_TRUE(t);
  // Tables come from the comma list, the join and the sub-query alike, with brackets and aliases
  // removed.
  EXPECT_EQ(t->tables, (std::vector<std::string>{"XM", "PX", "Wbt", "P0"}));
  // NA is absent because no number begins with 'x', so its range needs no second branch; KNO is
  // listed without its alias.
  EXPECT_EQ(t->prefixColumns, (std::vector<std::string>{"KNO", "T"}));
  EXPECT_NE(t->sql.find("(a.KNO < '' AND jet_like(a.KNO,'10*'))"), std::string::npos) << t->sql;
  // The statement itself has no Or, so finding one would mean a numeric branch was left in.
  EXPECT_EQ(t->textColumnsSql.find(" OR "), std::string::npos) << t->textColumnsSql;
  EXPECT_NE(t->textColumnsSql.find("(a.KNO >= '10' AND a.KNO < '11')"), std::string::npos);
  // '1-' cannot begin a number, so there is nothing to simplify and the second form stays empty.
  EXPECT_TRUE(platform::db::translateAccessSqlFully("Select 1 From XM Where KNO Like '1-*'")
                  ->textColumnsSql.empty());
}

// An unclosed string, unbalanced parentheses or a Top without a number give the input back
// unchanged instead of throwing, unlike translateDdl, which reports a syntax error itself.
TEST(Dialect, LeavesUnreadableTextForSqliteToReport) {
  for (const char* bad : {"Select 'abc From T", "Select (a From T", "Select a) From T",
                          "Select Top x From T"})
    EXPECT_EQ(translateAccessSql(bad), bad);
}

TEST(Dialect, CachedTranslationEqualsFreshOne) {
  const char* sql = "Select Left(KNO,4),Sum(MY) From PX Group By Left(KNO,4)";
  const std::string first = platform::db::translateSql(sql);
  // translateAccessSql serves as the fresh translation to compare with.
  EXPECT_EQ(first, translateAccessSql(sql));
  // The same text is asked for a second time, so a cached entry that differed from the first
  // answer would show here.
  EXPECT_EQ(platform::db::translateSql(sql), first);
}

}  // namespace
