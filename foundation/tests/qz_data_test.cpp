/*
 * Runs the record engine CQzData on real database files through TestSubt, whose codes form a tree
 * with levels parted by '-'. The first tests check the SQL texts built from the table description;
 * the later ones select, insert, recode, delete, paste and list records, then compare the rows of
 * XM and the codes that PX rows refer to. The fixture gives each test a new file and records the
 * messages shown, so a refusal can be told from a thrown storage error. Select and SelectAll share
 * one mode number: 0 for the record itself, 1 for it and its descendants, 2 for its direct
 * children.
 */
#include "foundation/qz_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dao_query.h"
#include "foundation/qz_data_access.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/services/fakes.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"

using platform::MsgIcon;
using platform::RecordingMessageService;
using platform::ScopedMessageService;
using platform::db::Database;

namespace {

// An account record shaped as the ledger's: level, column side and width,
// then code, name, use mark, auxiliary accounting, unit, multi-column flag
// and five marks. The ledger table PX refers to the codes.
class TestSubt : public CQzData {
 public:
  // These are positions in m_lValue and m_strValue. They must follow the order of GetTableDef,
  // where the longs come before the texts: KNO is text 0 but column 3.
  enum Long { CLAS, DLF, DLW };
  enum Text { KNO, NA, OP, FZ, FZN, DL };

  // Inside a constructor the call reaches this class's own InitFields, so the vectors have their
  // sizes before the other constructor stores a code and a name by index.
  TestSubt() { InitFields(); }
  TestSubt(const std::string& code, const std::string& name) : TestSubt() {
    m_strValue[KNO] = code;
    m_strValue[NA] = name;
  }

  // The account rule refuses levels with leading zeros (1001-01); the
  // engine's own tests use such codes with a looser rule.
  static inline std::string codeType = "CLASSNOSTRING";
  // Tests set these to a missing table to make a selection or a reference update fail.
  std::string table = "XM";
  std::string refTable = "PX";

  void InitFields() override {
    // 3 longs, 0 doubles and 11 texts make the 14 columns that GetTableDef names. The last five
    // texts, K0 to K4, have no enum value.
    m_lValue.resize(3);
    m_dValue.resize(0);
    m_strValue.resize(11);
  }
  // The names are stored by index, so the vector must already hold at least 14 entries when this
  // is called.
  void GetTableDef(std::string& t, std::vector<std::string>& names) override {
    t = table;
    // The marks tell the engine the role of a column: '|' the level, '?' the name, and '#-#' the
    // code together with its separator '-'. They are stripped before the names go into SQL.
    const char* fixed[] = {"|CLAS", "DLF", "DLW", "#-#KNO", "?NA", "OP", "FZ", "FZN", "DL"};
    for (int i = 0; i < 9; ++i) names[static_cast<std::size_t>(i)] = fixed[i];
    for (int i = 0; i < 5; ++i) names[static_cast<std::size_t>(9 + i)] = StrFormat("K%d", i);
  }
  // Rules are indexed by column, as in GetTableDef. Columns from OP on get no rule here, so a
  // value too wide for one of them is caught by the file and not by CheckFields.
  void GetFieldRules(std::vector<CQzFieldRule>& rules) override {
    rules[0].Set("级次", "NUMBER 1 13", 2, 0, 1);
    rules[1].Set("多栏式子目栏方向", "NUMBER -1 1", 1, 0, 1);
    rules[2].Set("多栏式子目栏的栏宽", "NUMBER 0 99", 2, 0, 1);
    // 25 is the width of the KNO column, so a code that passes the rule also fits the file.
    rules[3].Set("账户代码", codeType, codeType == "CLASSNOSTRING" ? 13 : 0, 25, 0);
    rules[4].Set("账户名称", "MDBSTRING", 30, 0, 0);
  }
  // Each text starts with the table name, which is what IsReferencedExcept can leave out. The "-"
  // before the "*" keeps 10011 from counting as a descendant of 1001, and SqlLikeLiteral must be
  // applied before SqlQuote, so that wildcards in the code itself are literals.
  void GetReferenceQueries(std::vector<std::string>& queries) override {
    const std::string& x = m_strValue[KNO];
    queries.push_back(StrFormat("%s Where OP<>'0' And (KNO=%s Or KNO Like %s)", table, SqlQuote(x),
                                SqlQuote(SqlLikeLiteral(x) + "-*")));
    queries.push_back(StrFormat("%s where (%s=%s Or %s Like %s)", refTable, "KNO", SqlQuote(x),
                                "KNO", SqlQuote(SqlLikeLiteral(x) + "-*")));
  }
  // Replaces only the leading old code and keeps the rest. From 1001 to 2001, Mid starts at 5, so
  // 1001-01-05 becomes 2001 plus "-01-05". The condition covers the old code and its descendants,
  // as in the reference query.
  void UpdateReferences(Database* db, CQzData& old) override {
    const std::string& o = old.m_strValue[KNO];
    db->execute(StrFormat("Update %s Set %s=%s+Mid(%s,%d) Where (%s=%s Or %s Like %s)", refTable,
                          "KNO", SqlQuote(m_strValue[KNO]), "KNO", static_cast<int>(o.size()) + 1,
                          "KNO", SqlQuote(o), "KNO", SqlQuote(SqlLikeLiteral(o) + "-*")),
                true);
  }
  // Mode 1 counts the record with its descendants, so more than 1 means it has children. FZ is
  // then taken out of the change by clearing its flag, while the other marked fields are still
  // written. Setting FZ to "0" is let through for parents too.
  void MergeEditValue(Database* db, CQzData& flags, CQzData& values) override {
    if (flags.m_strValue[FZ] == "1" && values.m_strValue[FZ] != "0" && Select(db, 1, 0) > 1)
      flags.m_strValue[FZ] = "0";
  }

  std::string& code() { return m_strValue[KNO]; }
  std::string& name() { return m_strValue[NA]; }
};

// The column widths matter to the tests: KNO 25, FZN 10 and T 8 characters are the limits that
// refused rows break. The index on KNO is not unique, so the file itself would accept a duplicate
// code and the engine has to find it.
void CreateTables(Database& db) {
  db.execute(
      "CREATE TABLE XM(KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),"
      "DL CHAR(1),DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),K2 CHAR(1),K3 CHAR(1),K4 CHAR(1))");
  db.execute("CREATE INDEX XM ON XM(KNO)");
  db.execute("CREATE INDEX XM1 ON XM(CLAS,KNO)");
  db.execute("CREATE TABLE PX(T CHAR(8),RN LONG,KNO CHAR(25),MY DOUBLE)");
}

// Gives each test an empty data file with both tables, a recorder for messages, and helpers that
// write rows directly and read them back as one string.
class QzDataTest : public ::testing::Test {
 protected:
  // The looser code rule must be set before a test inserts codes such as 1001-01, which the
  // default rule refuses.
  void SetUp() override {
    db.create(folder.file("a.lvd"));
    CreateTables(db);
    TestSubt::codeType = "STRING 0123456789-";
  }
  // codeType is static and outlives the fixture, so it is put back for the tests that expect the
  // strict rule.
  void TearDown() override { TestSubt::codeType = "CLASSNOSTRING"; }

  // Writes a record straight into XM, as a prepared file would hold it.
  void Put(const std::string& code, const std::string& name, const std::string& op = "0",
           const std::string& fz = "0") {
    // Goes past Insert and its checks, which lets a test store codes and names that the rules
    // refuse. The level is the number of parts of the code: 1001-01-05 gets 3.
    TestSubt r(code, name);
    r.m_strValue[TestSubt::OP] = op;
    r.m_strValue[TestSubt::FZ] = fz;
    r.m_lValue[TestSubt::CLAS] = GetFieldCount(code, '-');
    // FormatValues gives the values in description order, so this column list has to keep that
    // order.
    db.execute("Insert Into XM(CLAS,DLF,DLW,KNO,NA,OP,FZ,FZN,DL,K0,K1,K2,K3,K4) Values (" +
               r.FormatValues() + ")");
  }
  void PutRef(const std::string& code) {
    // RN grows with each call, so PxCodes, which sorts by RN, lists the rows in the order they
    // were added even after their codes change.
    db.execute("Insert Into PX(T,RN,KNO,MY) Values ('20240101'," + std::to_string(++rn) + ",'" +
               code + "',1)");
  }
  // code:name:level of every XM row, in code order.
  std::string Table() {
    // Rows with an empty code are left out. The order is that of the code text: 1001-1 comes
    // before 10011, because '-' sorts before the digits.
    TestSubt all;
    std::vector<CQzData> rows;
    all.SelectAll(&db, rows, 0, "Where KNO<>''", "Order By KNO");
    std::string out;
    for (const CQzData& r : rows)
      out += r.m_strValue[TestSubt::KNO] + ":" + r.m_strValue[TestSubt::NA] + ":" +
             std::to_string(r.m_lValue[TestSubt::CLAS]) + " ";
    return out;
  }
  std::string LastMessage() const {
    return messages.shown.empty() ? std::string("(none)") : messages.shown.back().text;
  }

  // Members are destroyed in reverse order, so the database closes before its folder is removed,
  // and the message scope ends before the recorder it points to.
  qztest::TempDir folder{"qzdata"};
  Database db;
  RecordingMessageService messages;
  ScopedMessageService scoped{&messages};
  int rn = 0;
};

// The codes PX rows carry, in row order.
std::string PxCodes(Database& db) {
  // The set has a single text column, which is given its name before Open.
  QZ_Dbset rs(0, 0, 1, &db);
  rs.m_strTextName[0] = "KNO";
  rs.Open("Select KNO From PX Order By RN");
  std::string out;
  for (; !rs.IsEOF(); rs.MoveNext()) out += rs.m_strValue[0] + " ";
  return out;
}

// ---- description and SQL texts ----

TEST(QzDataText, DescriptionResolvesMarkers) {
  TestSubt r;
  std::string table, sep;
  CQzTableInfo info;
  std::vector<std::string> names;
  std::vector<int> keys;
  r.GetTableInfo(table, info, sep, names, keys);
  EXPECT_EQ(table, "XM");
  EXPECT_EQ(sep, "-");
  EXPECT_EQ(info.m_nLongs, 3);
  EXPECT_EQ(info.m_nDoubles, 0);
  EXPECT_EQ(info.m_nTexts, 11);
  // These positions count within the values of one type, not over all columns: the code is text 0
  // and the name text 1, though they are columns 3 and 4.
  EXPECT_EQ(info.m_nCode, 0);
  EXPECT_EQ(info.m_nName, 1);
  EXPECT_EQ(info.m_nLevel, 0);
  EXPECT_EQ(CQzData::JoinFieldNames(names), "CLAS,DLF,DLW,KNO,NA,OP,FZ,FZN,DL,K0,K1,K2,K3,K4");
  std::vector<int> expected(14, 0);
  // keys has one flag for each column. Column 3, the code, is the only one marked with '#'.
  expected[3] = 1;
  EXPECT_EQ(keys, expected);
}

// A description with several markers: only the first code, name and level
// markers count, and a second "#" after the code field stays in the name.
class Marked : public CQzData {
 public:
  // 2 longs, 1 double and 4 texts match the seven names below, which decides the type of each: C
  // is text 0 and N is text 2.
  void InitFields() override {
    m_lValue.resize(2);
    m_dValue.resize(1);
    m_strValue.resize(4);
  }
  void GetTableDef(std::string& t, std::vector<std::string>& n) override {
    t = "T";
    // The blanks around "?L0" are trimmed along with its marker.
    n = {" ?L0 ", "|L1", "#D", "#/#C", "#X#Y", "?N", "|Z"};
  }
};

TEST(QzDataText, MarkerRules) {
  Marked r;
  std::string table, sep;
  CQzTableInfo info;
  std::vector<std::string> names;
  std::vector<int> keys;
  r.GetTableInfo(table, info, sep, names, keys);
  EXPECT_EQ(CQzData::JoinFieldNames(names), "L0,L1,D,C,X#Y,N,|Z");
  EXPECT_EQ(sep, "/");
  EXPECT_EQ(info.m_nCode, 0);
  EXPECT_EQ(info.m_nName, 2);  // "?L0" is a long field: its marker goes, it is no name
  EXPECT_EQ(info.m_nLevel, 1);
  // Every name that begins with '#' is flagged as a key, including the double D and the second
  // text, although C alone becomes the code.
  EXPECT_EQ(keys, (std::vector<int>{0, 0, 1, 1, 1, 0, 0}));
}

// A code, a selection mode and the exact condition that BuildWhere must make of them.
struct WhereCase {
  std::string code;
  int mode;
  std::string where;
};

TEST(QzDataText, WhereClauses) {
  // In mode 2 the level must be one more than the parts of the code: 1001-01 has two, so CLAS=3. A
  // row without a level is judged by its code, which may hold no further separator. For an empty
  // code, mode 2 means the top level and mode 1 the whole table, so no condition is left.
  const WhereCase cases[] = {
      {"1001", 0, "Where KNO='1001'"},
      {"1001", 1, "Where (KNO='1001' Or KNO Like '1001-*')"},
      {"1001", 2,
       "Where KNO Like '1001-*' And (CLAS=2 Or (CLAS Is Null And KNO Not Like '1001-*-*'))"},
      {"1001-01", 2,
       "Where KNO Like '1001-01-*' And (CLAS=3 Or (CLAS Is Null And KNO Not Like '1001-01-*-*'))"},
      {"", 2, "Where (CLAS=1 Or (CLAS Is Null And KNO Not Like '*-*'))"},
      {"", 1, ""},
      {"10'1", 0, "Where KNO='10''1'"},
      {"10'1", 1, "Where (KNO='10''1' Or KNO Like '10''1-*')"},
      // Wildcards in a code are literals of the pattern.
      {"1*2", 1, "Where (KNO='1*2' Or KNO Like '1[*]2-*')"},
      {"1?#[", 2,
       "Where KNO Like '1[?][#][[]-*' And (CLAS=2 Or (CLAS Is Null And KNO Not Like "
       "'1[?][#][[]-*-*'))"},
  };
  for (const WhereCase& c : cases) {
    TestSubt r(c.code, "x");
    std::string table, sep;
    CQzTableInfo info;
    std::vector<std::string> names;
    std::vector<int> keys;
    r.GetTableInfo(table, info, sep, names, keys);
    EXPECT_EQ(r.BuildWhere(info, sep, names, keys, c.mode), c.where) << c.code << " " << c.mode;
  }
}

TEST(QzDataText, WhereWithoutLevelField) {
  TestSubt r("1001", "x");
  std::string table, sep;
  CQzTableInfo info;
  std::vector<std::string> names;
  std::vector<int> keys;
  r.GetTableInfo(table, info, sep, names, keys);
  // With -1 for "no level field" the code pattern alone decides: children of 1001 match '1001-*',
  // and the second pattern takes out anything deeper.
  info.m_nLevel = -1;
  EXPECT_EQ(r.BuildWhere(info, sep, names, keys, 2),
            "Where KNO Like '1001-*' And KNO Not Like '1001-*-*'");
}

TEST(QzDataText, OrderByAndSetClause) {
  TestSubt r("1001", "x");
  std::string table, sep;
  CQzTableInfo info;
  std::vector<std::string> names;
  std::vector<int> keys;
  r.GetTableInfo(table, info, sep, names, keys);
  // Sorts children by the number in their own level. 1001 has 4 characters and a separator
  // follows, so that level starts at position 6 and runs to the next '-'. When there is none, 1000
  // stands in as the end and the rest is taken whole. Val makes 2 sort before 10.
  EXPECT_EQ(r.BuildOrderBy(info.m_nCode, sep, names, 2),
            "Order By Val(Rtrim(Mid(Mid(KNO,6),1,iif(Instr(1,Mid(KNO,6),'-',0)>0,"
            "Instr(1,Mid(KNO,6),'-',0),1000)-1)))");
  EXPECT_EQ(r.BuildOrderBy(info.m_nCode, sep, names, 1), "Order By KNO");
  EXPECT_EQ(r.BuildOrderBy(info.m_nCode, sep, names, 0), "");
  // An empty code has no separator after it, so the child's part starts at position 1.
  TestSubt top("", "x");
  EXPECT_EQ(top.BuildOrderBy(info.m_nCode, sep, names, 2),
            "Order By Val(Rtrim(Mid(Mid(KNO,1),1,iif(Instr(1,Mid(KNO,1),'-',0)>0,"
            "Instr(1,Mid(KNO,1),'-',0),1000)-1)))");

  // The level is changed by the difference in parts, 2 - 1 = 1, and not set outright, because the
  // same update runs over the whole subtree. Mid(KNO,5) is what follows the 4 characters of the
  // old code 1001.
  TestSubt moved("1002-01", "y");
  EXPECT_EQ(moved.BuildSetClause(r, info, names, keys),
            "Set CLAS=CLAS+(1),KNO='1002-01'+Mid(KNO,5)");
  TestSubt up("2", "y");
  EXPECT_EQ(up.BuildSetClause(r, info, names, keys), "Set CLAS=CLAS+(0),KNO='2'+Mid(KNO,5)");
  // The flags choose which columns are written. The level is written even with its flag at 0, and
  // the code keeps its prefix form; the other columns get plain values.
  std::vector<int> all(14, 1);
  all[0] = 0;
  up.m_lValue[TestSubt::DLW] = 4;
  up.m_strValue[TestSubt::OP] = "O'";
  EXPECT_EQ(up.BuildSetClause(r, info, names, all),
            "Set CLAS=CLAS+(0),DLF=0,DLW=4,KNO='2'+Mid(KNO,5),NA='y',OP='O''',FZ='',FZN='',"
            "DL='',K0='',K1='',K2='',K3='',K4=''");
  EXPECT_EQ(up.FormatValues(), "0,0,4,'2','y','O''','','','','','','','',''");
}

TEST(QzDataText, AncestorCodes) {
  // The list starts with an old entry to show that it is emptied first.
  std::vector<std::string> codes{"old"};
  EXPECT_EQ(CQzData::GetAncestorCodes(codes, "1001-01-03", '-'), 3);
  EXPECT_EQ(codes, (std::vector<std::string>{"1001", "1001-01", "1001-01-03"}));
  // A separator at the very start does not end a level, so the first code is "-1" and not an empty
  // one.
  EXPECT_EQ(CQzData::GetAncestorCodes(codes, "-1-2", '-'), 2);
  EXPECT_EQ(codes, (std::vector<std::string>{"-1", "-1-2"}));
  EXPECT_EQ(CQzData::GetAncestorCodes(codes, "", '-'), 0);
  EXPECT_TRUE(codes.empty());
}

// Uses the strict code rule, since the fixture that loosens it is not in play.
TEST(QzDataText, CheckFieldsMessages) {
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  TestSubt r("1001", "现金");
  EXPECT_TRUE(r.CheckFields(true));
  // One above the upper bound of the rule "NUMBER 1 13".
  r.m_lValue[TestSubt::CLAS] = 14;
  EXPECT_FALSE(r.CheckFields(true));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "级次 ：“14”不合适！");
  r.m_lValue[TestSubt::CLAS] = 0;  // 0 is the empty text: allowed
  r.name() = "";
  EXPECT_FALSE(r.CheckFields(true));
  EXPECT_EQ(messages.shown.back().text, "“账户名称”不能为空！");
  r.name() = "a|b";
  EXPECT_FALSE(r.CheckFields(true));
  EXPECT_EQ(messages.shown.back().text, "账户名称 ：“a|b”不合适！");
  r.name() = "现金";
  // A separator at the end, an empty level, the level "01a", and 26 characters against the limit
  // of 25.
  for (const char* bad : {"1001-", "1001--1", "1001-01a", "12345678901234567890123456"}) {
    r.code() = bad;
    EXPECT_FALSE(r.CheckFields(false)) << bad;
  }
  EXPECT_EQ(messages.shown.size(), 3u);  // none without the flag
  r.code() = "1001-1";
  // The lower bound itself is within "NUMBER -1 1".
  r.m_lValue[TestSubt::DLF] = -1;
  EXPECT_TRUE(r.CheckFields(true));
  r.code() = "1001-01";  // a level may not begin with 0
  EXPECT_FALSE(r.CheckFields(true));
  EXPECT_EQ(messages.shown.back().text, "账户代码 ：“1001-01”不合适！");
}

// ---- selection ----

TEST_F(QzDataTest, SelectChildrenInNumericOrder) {
  Put("1001", "现金");
  Put("1001-2", "b");
  Put("1001-10", "c");
  Put("1001-1", "a");
  Put("1001-1-1", "aa");
  // Begins with 1001 but has no separator after it, so it must not be counted below.
  Put("10011", "other");
  TestSubt r("1001", "");
  // Select returns the number of matching rows and loads the first of them into the record. The
  // record's own code is therefore overwritten, and has to be set again before the next selection.
  EXPECT_EQ(r.Select(&db, 2, 1), 3);
  EXPECT_EQ(r.code(), "1001-1");
  std::vector<CQzData> rows;
  r.code() = "1001";
  EXPECT_EQ(r.SelectAll(&db, rows, 2), 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].m_strValue[0], "1001-1");
  EXPECT_EQ(rows[1].m_strValue[0], "1001-2");
  EXPECT_EQ(rows[2].m_strValue[0], "1001-10");
  r.code() = "1001";
  // Mode 1 finds 1001 and its four descendants; 1001 comes first in code order.
  EXPECT_EQ(r.Select(&db, 1, 1), 5);
  EXPECT_EQ(r.code(), "1001");
  TestSubt none("9", "keep");
  // With no match the record keeps the values it had.
  EXPECT_EQ(none.Select(&db, 0, 0), 0);
  EXPECT_EQ(none.name(), "keep");
}

TEST_F(QzDataTest, SelectErrorsAreShown) {
  TestSubt r("1001", "");
  r.table = "NOSUCH";
  // A selection that fails for a reason other than a busy file shows its SQL text and returns 0.
  // The number in the message tells Select (1) from SelectAll (2).
  EXPECT_EQ(r.Select(&db, 0, 0), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "错误1：\nSelect CLAS,DLF,DLW,KNO,NA,OP,FZ,FZN,DL,K0,K1,K2,K3,K4 From NOSUCH Where "
            "KNO='1001' ");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
  std::vector<CQzData> rows;
  EXPECT_EQ(r.SelectAll(&db, rows, 1), 0);
  EXPECT_EQ(messages.shown.back().text.rfind("错误2：\nSelect ", 0), 0u);
}

// While another program holds the file whole, a selection is no "no such
// record": it fails as busy after one wait, shows nothing itself (the
// command that ran it says the file is busy) and leaves the record as it
// was. Once the file is free the same selections read.
TEST_F(QzDataTest, SelectionsOfAHeldFileFailAsBusy) {
  Put("1", "现金");
  Put("1-1", "零用");
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(db.name()));
  int waits = 0;
  // Counts the waits on this connection. The counter is set back to 0 for each selection, so the 1
  // expected below is one wait for that call and not a total.
  testsupport::CountBusyWaits(db.handle(), &waits);

  TestSubt one("1", "keep");
  std::vector<CQzData> rows;
  // Covers single and list selections, with and without a condition given as text, and the subtree
  // listing, since each must pass the busy error on and not turn it into an empty result.
  const std::vector<std::pair<const char*, std::function<void()>>> selections{
      {"Select", [&] { one.Select(&db, 0, 0); }},
      {"SelectAll", [&] { one.SelectAll(&db, rows, 1); }},
      {"SelectAll with a condition", [&] { one.SelectAll(&db, rows, 0, "Where 1=1"); }},
      {"ReadChildren", [&] { one.ReadChildren(&db, rows); }}};
  for (const auto& [what, select] : selections) {
    waits = 0;
    bool busy = false;
    try {
      select();
    } catch (const platform::db::Error& e) {
      // Any other error leaves busy false and fails the test.
      busy = platform::db::isBusy(e);
    }
    EXPECT_TRUE(busy) << what;
    EXPECT_EQ(waits, 1) << what;
    EXPECT_EQ(LastMessage(), "(none)") << what;
    EXPECT_EQ(one.name(), "keep") << what;
    EXPECT_TRUE(rows.empty()) << what;
  }

  other.Release();
  EXPECT_EQ(one.Select(&db, 0, 0), 1);
  EXPECT_EQ(one.name(), "现金");
  EXPECT_EQ(one.SelectAll(&db, rows, 1), 2);
  EXPECT_EQ(LastMessage(), "(none)");
}

TEST_F(QzDataTest, ReferencesWithExclusions) {
  Put("1001", "a");
  Put("1001-1", "b");
  Put("1002", "c");
  TestSubt r("1001", "");
  // Put stores '0' in OP, so the query on XM finds nothing and PX is still empty.
  EXPECT_FALSE(r.IsReferenced(&db));
  // A reference to a descendant counts for its ancestor too.
  PutRef("1001-1");
  EXPECT_TRUE(r.IsReferenced(&db));
  // Table names to be left out are compared without regard to case.
  EXPECT_FALSE(r.IsReferencedExcept(&db, {"px"}));
  r.code() = "1002";
  EXPECT_FALSE(r.IsReferenced(&db));
  // A used account of the subtree is a reference too.
  db.execute("Update XM Set OP='1' Where KNO='1002'");
  EXPECT_TRUE(r.IsReferenced(&db));
  EXPECT_TRUE(r.IsReferencedExcept(&db, {"PX"}));
  EXPECT_FALSE(r.IsReferencedExcept(&db, {"Px", "xm"}));
}

TEST_F(QzDataTest, WildcardCodeSelectsOnlyItsSubtree) {
  // Taken as a wildcard, the star in '1*-*' would also match 12-1, both among the records and
  // among the references.
  Put("1*", "star");
  Put("1*-1", "star child");
  Put("12-1", "not a child");
  TestSubt r("1*", "");
  EXPECT_EQ(r.Select(&db, 1, 1), 2);
  PutRef("12-1");
  EXPECT_FALSE(r.IsReferenced(&db));
}

// ---- insert ----

TEST_F(QzDataTest, InsertSetsLevelAndRefusesDuplicates) {
  TestSubt r("1001-01", "银行");
  ASSERT_TRUE(r.Insert(&db, true));
  // Insert works the level out from the code; the record came in with 0.
  EXPECT_EQ(r.m_lValue[TestSubt::CLAS], 2);
  EXPECT_EQ(Table(), "1001-01:银行:2 ");
  TestSubt again("1001-01", "again");
  EXPECT_FALSE(again.Insert(&db, true));
  EXPECT_EQ(LastMessage(), "产生重码，不能插入！");
  EXPECT_EQ(Table(), "1001-01:银行:2 ");  // the duplicate was rolled back

  TestSubt wide("1002", "x");
  // FZN has no field rule, so CheckFields passes and the file refuses the 11 characters for its
  // 10-character column. The user gets a general message because no single field is named.
  wide.m_strValue[TestSubt::FZN] = "12345678901";  // wider than its column
  EXPECT_FALSE(wide.Insert(&db, true));
  EXPECT_EQ(LastMessage(), "插入失败，可能是某些字段不合要求！");
  const std::size_t shown = messages.shown.size();
  EXPECT_FALSE(wide.Insert(&db, false));
  EXPECT_EQ(messages.shown.size(), shown);
}

TEST_F(QzDataTest, FirstChildTakesOverParentReferences) {
  Put("1001", "现金");
  // When a code gets its first child, rows that refer to the parent move to that child. Once there
  // is a child, a further one takes nothing over, so the last 1001 stays.
  PutRef("1001");
  PutRef("1002");
  TestSubt first("1001-01", "a");
  ASSERT_TRUE(first.Insert(&db, true));
  EXPECT_EQ(PxCodes(db), "1001-01 1002 ");
  PutRef("1001");
  TestSubt second("1001-02", "b");
  ASSERT_TRUE(second.Insert(&db, true));
  EXPECT_EQ(PxCodes(db), "1001-01 1002 1001 ");
}

TEST_F(QzDataTest, RefusedRowsAndStorageErrors) {
  // Nine characters do not fit the 8 of T. The row is refused without an exception and nothing is
  // stored, whereas a missing table is a storage error and throws.
  qz_data_access::ExecuteRefusable(&db, "Insert Into PX(T,RN,KNO) Values ('123456789',1,'1')");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX"), 0);
  EXPECT_THROW(qz_data_access::ExecuteRefusable(&db, "Insert Into NOSUCH(A) Values (1)"),
               platform::db::Error);
}

TEST_F(QzDataTest, StorageErrorsAreNotRefusals) {
  Put("1001", "a");
  // The name is read before the file is closed. Opened read-only, the file fails every write,
  // which must come out as an exception and not as a refusal with a message.
  const std::string path = db.name();
  db.close();
  db.open(path, platform::db::Sharing::Shared, platform::db::Access::ReadOnly);
  TestSubt r("1002", "b");
  EXPECT_THROW(r.Insert(&db, true), platform::db::Error);
  TestSubt old("1001", "");
  EXPECT_THROW(old.DeleteCode(&db, true), platform::db::Error);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Table(), "1001:a:1 ");
}

// ---- modify ----

class ModifyTest : public QzDataTest {
 protected:
  // The base set-up runs first, as it creates the tables and loosens the code rule. 10010 only
  // shares its first characters with 1001, so neither its record nor its PX row may change with
  // the subtree.
  void SetUp() override {
    QzDataTest::SetUp();
    Put("1001", "现金");
    Put("1001-01", "a");
    Put("1001-01-05", "b");
    Put("10010", "other");
    PutRef("1001");
    PutRef("1001-01-05");
    PutRef("10010");
  }
};

TEST_F(ModifyTest, RecodesSubtreeAndReferences) {
  TestSubt old("1001", "");
  ASSERT_EQ(old.Select(&db, 0, 0), 1);
  // The changed record starts as a copy of the stored one, while old keeps the stored code: Modify
  // needs both to find the subtree and to work out the new codes.
  TestSubt r(old);
  r.code() = "2001";
  ASSERT_TRUE(r.Modify(&db, old, true));
  EXPECT_EQ(Table(), "10010:other:1 2001:现金:1 2001-01:a:2 2001-01-05:b:3 ");
  EXPECT_EQ(PxCodes(db), "2001 2001-01-05 10010 ");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ModifyTest, DeeperCodeRaisesLevels) {
  TestSubt old("1001", "");
  old.Select(&db, 0, 0);
  TestSubt r(old);
  // Two parts in place of one raise the level by 1 for the record and for each descendant.
  r.code() = "1002-01";
  ASSERT_TRUE(r.Modify(&db, old, true));
  EXPECT_EQ(Table(), "10010:other:1 1002-01:现金:2 1002-01-01:a:3 1002-01-01-05:b:4 ");
  EXPECT_EQ(PxCodes(db), "1002-01 1002-01-01-05 10010 ");
}

TEST_F(ModifyTest, IntoItsOwnFormerSubtree) {
  TestSubt old("1001", "");
  old.Select(&db, 0, 0);
  TestSubt r(old);
  // The new codes still begin with "1001-", so each row must be recoded exactly once: 1001-01
  // becomes 1001-07-01, and matching it again would add another "-07".
  r.code() = "1001-07";
  ASSERT_TRUE(r.Modify(&db, old, true));
  EXPECT_EQ(Table(), "1001-07:现金:2 1001-07-01:a:3 1001-07-01-05:b:4 10010:other:1 ");
}

TEST_F(ModifyTest, TooLongDuplicateMissingAndNameOnly) {
  TestSubt old("1001", "");
  old.Select(&db, 0, 0);
  const std::string before = Table();

  TestSubt r(old);
  r.code() = "1001234567890123456";  // 19 + the longest rest "-01-05" (6) = 25: fits
  TestSubt longer(old);
  longer.code() = "10012345678901234567";  // 20 + 6 = 26
  // The length check looks at the longest code of the subtree and not only at the new code, and
  // refuses before anything is written.
  EXPECT_FALSE(longer.Modify(&db, old, true));
  EXPECT_EQ(LastMessage(), "源对象“1001”修改成“10012345678901234567”后代码超长，不能修改！");
  EXPECT_EQ(Table(), before);

  TestSubt dup(old);
  dup.code() = "10010";
  EXPECT_FALSE(dup.Modify(&db, old, true));
  EXPECT_EQ(LastMessage(), "目标代码“10010”产生重码，不能修改！");
  EXPECT_EQ(Table(), before);

  TestSubt gone("3", "");
  TestSubt to("4", "x");
  EXPECT_FALSE(to.Modify(&db, gone, true));
  EXPECT_EQ(LastMessage(), "源对象“3”已不存在，不能修改！");
  EXPECT_FALSE(to.Modify(&db, CQzData(), true));  // an empty record is no stored one
  EXPECT_EQ(LastMessage(), "源对象“”已不存在，不能修改！");

  // With the code unchanged, only the record's own name is written; the children and the
  // references stay.
  TestSubt renamed(old);
  renamed.name() = "库存现金";
  ASSERT_TRUE(renamed.Modify(&db, old, true));
  EXPECT_EQ(Table(), "1001:库存现金:1 1001-01:a:2 1001-01-05:b:3 10010:other:1 ");
  EXPECT_EQ(PxCodes(db), "1001 1001-01-05 10010 ");

  // This is the 19-character code from above. With the rest "-01-05" the longest stored code
  // becomes exactly 25, which is still allowed.
  ASSERT_TRUE(r.Modify(&db, renamed, true));
  EXPECT_EQ(r.GetMaxCodeLength(&db), 25);
}

TEST_F(ModifyTest, FailedReferenceUpdateLeavesNothingHalfDone) {
  TestSubt old("1001", "");
  old.Select(&db, 0, 0);
  TestSubt r(old);
  r.code() = "2001";
  r.refTable = "NOSUCH";  // the reference update fails after the record was re-coded
  const std::string before = Table();
  // The error reaches the caller, and the recoding already done is rolled back with it, so records
  // and references still agree.
  EXPECT_THROW(r.Modify(&db, old, true), platform::db::Error);
  EXPECT_EQ(Table(), before);
  EXPECT_EQ(PxCodes(db), "1001 1001-01-05 10010 ");
}

// ---- delete ----

TEST_F(QzDataTest, DeleteRemovesSubtree) {
  Put("1001", "a");
  Put("1001-1", "b");
  Put("1001-1-1", "c");
  Put("10011", "d");
  TestSubt r("1001", "");
  std::string message;
  // CheckDelete answers 1 when the subtree can simply be deleted, 2 when it is to be merged into
  // its parent, and 0, with a message, when it is refused.
  EXPECT_EQ(r.CheckDelete(&db, message), 1);
  ASSERT_TRUE(r.DeleteCode(&db, true));
  EXPECT_EQ(Table(), "10011:d:1 ");
}

TEST_F(QzDataTest, DeleteOnlyChildMergesIntoParent) {
  Put("1001", "现金");
  Put("1001-01", "a");
  Put("1001-01-1", "b");
  PutRef("1001-01");
  PutRef("1001-01-1");
  TestSubt r("1001-01", "");
  std::string message;
  EXPECT_EQ(r.CheckDelete(&db, message), 2);
  // The code is referenced but is its parent's only child, so it is folded into the parent:
  // references to 1001-01 go to 1001, and 1001-01-1 moves up to 1001-1 with level 2. The parent
  // keeps its own name.
  ASSERT_TRUE(r.DeleteCode(&db, true));
  EXPECT_EQ(Table(), "1001:现金:1 1001-1:b:2 ");
  EXPECT_EQ(PxCodes(db), "1001 1001-1 ");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(QzDataTest, DeleteRefusals) {
  Put("1001", "a");
  Put("1001-1", "b");
  Put("1001-2", "c");
  Put("1002", "d");
  PutRef("1001-1");
  TestSubt child("1001-1", "");
  std::string message;
  EXPECT_EQ(child.CheckDelete(&db, message), 0);  // has a sibling
  EXPECT_EQ(message, "“1001-1”已被引用，不能删除！");
  EXPECT_FALSE(child.DeleteCode(&db, true));
  EXPECT_EQ(LastMessage(), "“1001-1”已被引用，不能删除！");

  // A referenced top-level code has no parent to merge into.
  TestSubt top("1001", "");
  EXPECT_EQ(top.CheckDelete(&db, message), 0);
  EXPECT_FALSE(top.DeleteCode(&db, true));
  EXPECT_EQ(LastMessage(), "“1001”已被引用，不能删除！");
  EXPECT_EQ(Table(), "1001:a:1 1001-1:b:2 1001-2:c:2 1002:d:1 ");

  // A PX row alone does not make a record. The code is reported as missing, not as referenced.
  PutRef("7-1");
  TestSubt orphan("7-1", "");
  EXPECT_EQ(orphan.CheckDelete(&db, message), 0);
  EXPECT_EQ(message, "“7-1”已不存在！");
}

TEST_F(QzDataTest, DeleteTheFileRefusesIsNotReportedAsDone) {
  // A delete the file refuses (here a rule another program keeps in it) is
  // no delete: it fails, says so, and every row stays.
  Put("1001", "a");
  Put("1001-1", "b");
  Put("1002", "c");
  // The trigger stops only the row named 'b', a child. The parent 1001 would have been free to go,
  // so this shows that one refused row undoes the whole delete.
  ASSERT_TRUE(
      db.execute("Create Trigger KeepB Before Delete On XM When Old.NA='b' "
                 "Begin Select RAISE(ABORT, 'kept'); End",
                 false));
  TestSubt r("1001", "");
  EXPECT_FALSE(r.DeleteCode(&db, true));
  EXPECT_EQ(LastMessage(), "“1001”删除失败，数据文件拒绝删除该项或其下级！");
  EXPECT_EQ(Table(), "1001:a:1 1001-1:b:2 1002:c:1 ");
  messages.shown.clear();
  TestSubt quiet("1001", "");
  EXPECT_FALSE(quiet.DeleteCode(&db, false));
  EXPECT_TRUE(messages.shown.empty());
  // What the file allows is still deleted.
  TestSubt free("1002", "");
  EXPECT_TRUE(free.DeleteCode(&db, true));
  EXPECT_EQ(Table(), "1001:a:1 1001-1:b:2 ");
}

TEST_F(QzDataTest, RefusedMergeFails) {
  Put("1001", "现金");
  Put("1001-01", "a");
  Put("1001-01-1", "b");
  PutRef("1001-01");
  // The parent's stored name does not pass the name rule, so the merged
  // record is refused.
  db.execute("Update XM Set NA='a|b' Where KNO='1001'");
  TestSubt r("1001-01", "");
  // The refused merge takes back everything: the child keeps its code and level, and the PX row
  // still refers to it.
  EXPECT_FALSE(r.DeleteCode(&db, false));
  EXPECT_EQ(LastMessage(), "账户名称 ：“a|b”不合适！");  // shown whatever the flag
  EXPECT_EQ(Table(), "1001:a|b:1 1001-01:a:2 1001-01-1:b:3 ");
  EXPECT_EQ(PxCodes(db), "1001-01 ");
}

// ---- paste, next code, listing ----

TEST_F(QzDataTest, NextCode) {
  TestSubt top("", "");
  // Without children the numbering starts at 1. Otherwise it is the highest number among the
  // children plus one.
  EXPECT_EQ(top.GetNextCode(&db), "1");
  Put("1001", "a");
  Put("1002", "b");
  EXPECT_EQ(top.GetNextCode(&db), "1003");
  TestSubt r("1001", "");
  EXPECT_EQ(r.GetNextCode(&db), "1001-1");
  // Children 01 to 09 are read as numbers, so 9 is followed by 10.
  for (int i = 1; i <= 9; ++i) Put(StrFormat("1001-%02d", i), "c");
  EXPECT_EQ(r.GetNextCode(&db), "1001-10");
  Put("1002-1", "d");
  r.code() = "1002";
  EXPECT_EQ(r.GetNextCode(&db), "1002-2");
}

TEST_F(QzDataTest, PasteInPlaceMakesANamedCopy) {
  Put("1001", "现金");
  Put("1001-1", "a");
  Put("1001-1-2", "b");
  Put("1002", "银行");
  TestSubt source("1001", "");
  TestSubt target("1001", "");
  // Pasting onto the source's own code in the same file makes a copy under the next free code of
  // that level, here 1003, because 1002 is taken. Only the top record gets the name prefix, and
  // the target object ends up with the new code and name.
  ASSERT_TRUE(target.Paste(&db, &db, source, true));
  EXPECT_EQ(target.code(), "1003");
  EXPECT_EQ(target.name(), "复件：现金");
  EXPECT_EQ(Table(),
            "1001:现金:1 1001-1:a:2 1001-1-2:b:3 1002:银行:1 1003:复件：现金:1 1003-1:a:2 "
            "1003-1-2:b:3 ");
  TestSubt copy("1003", "");
  TestSubt again("1003", "");
  // A copy of a copy does not get the prefix a second time.
  ASSERT_TRUE(again.Paste(&db, &db, copy, true));
  EXPECT_EQ(again.code(), "1004");
  EXPECT_EQ(again.name(), "复件：现金");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(QzDataTest, PasteToAnotherPlaceAndFile) {
  Put("1001", "现金");
  Put("1001-1", "a");
  TestSubt source("1001", "");
  TestSubt target("2001-5", "");
  // The parent 2001 does not exist, and the paste is accepted all the same. Levels follow from the
  // new codes: 2 and 3.
  ASSERT_TRUE(target.Paste(&db, &db, source, true));
  EXPECT_EQ(Table(), "1001:现金:1 1001-1:a:2 2001-5:现金:2 2001-5-1:a:3 ");

  Database other;
  other.create(folder.file("b.lvd"));
  CreateTables(other);
  TestSubt there("1001", "");
  // The first database receives and the second is read. The same code in another file is not a
  // copy in place, so code and name stay as they are.
  ASSERT_TRUE(there.Paste(&other, &db, source, true));
  TestSubt check("1001", "");
  EXPECT_EQ(check.Select(&other, 1, 1), 2);
  EXPECT_EQ(check.name(), "现金");
  TestSubt overwrite("1001", "");
  EXPECT_FALSE(overwrite.Paste(&other, &db, source, true));
  EXPECT_EQ(LastMessage(), "目标对象“1001”已存在，不能覆盖！");

  TestSubt missing("9", "");
  TestSubt somewhere("8", "");
  // The message about a missing source is shown even though the flag is false.
  EXPECT_FALSE(somewhere.Paste(&db, &db, missing, false));
  EXPECT_EQ(LastMessage(), "源对象“9”已不存在，不能粘贴！");
}

TEST_F(QzDataTest, PasteGoesOnPastARefusedRecord) {
  Put("1001", "现金");
  Put("1001-1", "a");
  Put("1001-2", "b");
  Put("2001-1", "taken");
  TestSubt source("1001", "");
  TestSubt target("2001", "");
  // 2001-1 already exists, so that record alone is refused with a message. The paste goes on with
  // 2001-2 and still reports success.
  ASSERT_TRUE(target.Paste(&db, &db, source, true));
  EXPECT_EQ(LastMessage(), "产生重码，不能插入！");
  EXPECT_EQ(Table(), "1001:现金:1 1001-1:a:2 1001-2:b:2 2001:现金:1 2001-1:taken:2 2001-2:b:2 ");
  EXPECT_EQ(target.code(), "2001");
  EXPECT_EQ(target.name(), "现金");
}

// A subtree whose deepest codes would grow past the code's 25 characters
// where it goes is refused as a whole, with one message: no record of it is
// written, in another file as in a copy in place (whose next free code may
// be longer than the copied one).
TEST_F(QzDataTest, PasteThatMakesACodeTooLongWritesNothing) {
  // Codes here follow the strict rule; the fixture's TearDown sets the same value afterwards.
  TestSubt::codeType = "CLASSNOSTRING";
  Database other;
  other.create(folder.file("b.lvd"));
  CreateTables(other);
  Put("1001", "现金");
  Put("1001-1", "a");
  // The part after 1001 has 16 characters. Below 2001-1-1-1 (10) that makes 26 and is refused;
  // below 2001-1-1 (8) it makes 24.
  Put("1001-123456789012345", "b");  // 20 characters
  Put("1001-2", "c");
  Put("1-9", "d");
  // The next free code is 1-10, one character longer than 1-9, which takes this code from 25 to
  // 26.
  Put("1-9-123456789012345678901", "e");  // 25 characters
  const std::string before = Table();

  struct Case {
    Database* target;
    std::string source, place;
    bool fits;
    std::string placed, message;
  } cases[] = {
      {&other, "1001", "2001-1-1-1", false, "",
       "源对象“1001”粘贴到“2001-1-1-1”后代码超长，不能粘贴！"},
      {&other, "1001", "2001-1-1", true, "2001-1-1", "(none)"},  // 24 characters: fits
      {&db, "1-9", "1-9", false, "", "源对象“1-9”粘贴到“1-10”后代码超长，不能粘贴！"},
      {&db, "1001", "1001", true, "1002", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    messages.shown.clear();
    TestSubt source(c.source, "");
    TestSubt target(c.place, "");
    // The target's codes before the paste, to be compared again after a refusal.
    std::string table;
    {
      TestSubt all;
      std::vector<CQzData> rows;
      all.SelectAll(c.target, rows, 0, "Where KNO<>''", "Order By KNO");
      for (const CQzData& r : rows) table += r.m_strValue[TestSubt::KNO] + " ";
    }
    EXPECT_EQ(target.Paste(c.target, &db, source, true), c.fits);
    EXPECT_EQ(LastMessage(), c.message);
    // The refusal is for the subtree as a whole and does not repeat for each record.
    EXPECT_LE(messages.shown.size(), 1u);
    TestSubt probe(c.fits ? c.placed : c.place, "");
    const int written = probe.Select(c.target, 1, 0);
    if (c.fits) {
      // The subtree of 1001 has four records, so all of them must have arrived.
      EXPECT_EQ(written, c.source == "1001" ? 4 : 2);
    } else {
      TestSubt all;
      std::vector<CQzData> rows;
      all.SelectAll(c.target, rows, 0, "Where KNO<>''", "Order By KNO");
      std::string after;
      for (const CQzData& r : rows) after += r.m_strValue[TestSubt::KNO] + " ";
      EXPECT_EQ(after, table);  // nothing written
    }
  }
  // Without the message flag the refusal is silent and as complete.
  messages.shown.clear();
  TestSubt source("1-9", "");
  TestSubt target("1-9", "");
  EXPECT_FALSE(target.Paste(&db, &db, source, false));
  EXPECT_TRUE(messages.shown.empty());
  // The 1002 rows come from the case above that copied 1001 in place; the refused paste added
  // nothing to them.
  EXPECT_EQ(Table(), before + "1002:复件：现金:1 1002-1:a:2 1002-123456789012345:b:2 1002-2:c:2 ");
}

// "code[name]" of each row, in order.
std::string CodesAndNames(const std::vector<CQzData>& rows) {
  std::string listed;
  for (const CQzData& r : rows) listed += r.m_strValue[0] + "[" + r.m_strValue[1] + "]";
  return listed;
}

TEST_F(QzDataTest, ChildrenDescendantsAndNamePath) {
  Put("1001", "现金");
  Put("1001-2", "b");
  Put("1001-10", "c");
  Put("1001-2-1", "d");
  Put("1002", "银行");
  TestSubt top("", "");
  std::vector<CQzData> rows;
  top.ReadChildren(&db, rows);
  std::string listed = CodesAndNames(rows);
  // Each record is followed at once by its own subtree, and the name is indented by two blanks for
  // each level below the top. 1001-2 comes before 1001-10.
  EXPECT_EQ(listed, "1001[现金]1001-2[  b]1001-2-1[    d]1001-10[  c]1002[银行]");

  TestSubt r("1001", "");
  rows.clear();
  r.CollectDescendants(&db, rows);
  listed.clear();
  for (const CQzData& x : rows) listed += x.m_strValue[0] + " ";
  EXPECT_EQ(listed, "1001-2 1001-2-1 1001-10 ");

  TestSubt leaf("1001-2-1", "d");
  std::string path;
  std::vector<std::string> codes, names;
  // Joins the names from the top ancestor down to the record with "/", and returns 0 when the code
  // is not in the table.
  EXPECT_EQ(leaf.GetNamePath(&db, path, codes, names), 1);
  EXPECT_EQ(path, "现金/b/d");
  EXPECT_EQ(codes.size(), 3u);
  TestSubt one("1002", "银行");
  EXPECT_EQ(one.GetNamePath(&db, path, codes, names), 1);
  EXPECT_EQ(path, "银行");
  TestSubt absent("5-1", "x");
  EXPECT_EQ(absent.GetNamePath(&db, path, codes, names), 0);
}

// An account with an empty code (level 1, as the level count gives it) is
// among the level-1 records of the empty code: it is listed once, and the
// walk does not read the empty code's children again below it.
TEST_F(QzDataTest, ChildrenWithAnEmptyCodeRecord) {
  Put("", "blank");
  Put("1001", "现金");
  Put("1001-1", "a");
  TestSubt top("", "");
  std::vector<CQzData> rows;
  top.ReadChildren(&db, rows);
  std::string listed = CodesAndNames(rows);
  EXPECT_EQ(listed, "[blank]1001[现金]1001-1[  a]");

  TestSubt all("", "");
  rows.clear();
  all.CollectDescendants(&db, rows);
  listed.clear();
  for (const CQzData& x : rows) listed += "<" + x.m_strValue[0] + ">";
  EXPECT_EQ(listed, "<><1001><1001-1>");
}

// The subtree, as the selection of children repeated at every level lists
// it: one query per listed record.
void ChildrenLevelByLevel(Database& db, CQzData& parent, bool indent, std::vector<CQzData>& out) {
  // The code is saved before the selection, both for the comparison below and for the indent: a
  // parent of one part gives 2 blanks, one of two parts gives 4, an empty one none.
  const std::string code = parent.m_strValue[TestSubt::KNO];
  const std::string pad = code.empty() ? std::string() : std::string(2 * GetFieldCount(code, '-'), ' ');
  std::vector<CQzData> children;
  parent.SelectAll(&db, children, 2);
  for (CQzData& child : children) {
    // Only the listed copy gets the indented name; the child itself goes into the recursion
    // unchanged.
    CQzData shown(child);
    if (indent) shown.m_strValue[TestSubt::NA] = pad + shown.m_strValue[TestSubt::NA];
    out.push_back(shown);
    // A record with an empty code is its own child in this selection, and following it would never
    // end.
    if (child.m_strValue[TestSubt::KNO] == code) continue;
    // The rows are plain CQzData without the table description, so the fields are copied into a
    // TestSubt before it can select its own children.
    TestSubt next;
    next.CopyFrom(child);
    ChildrenLevelByLevel(db, next, indent, out);
  }
}

// The subtree is read with one query and listed in the order the selection
// of children gives level by level: numbers of levels compared as numbers,
// equal numbers in code order, letters without case, a level field that
// disagrees with the code deciding where a record is listed.
TEST_F(QzDataTest, SubtreeFromOneQueryListsAsLevelByLevel) {
  // Equal numbers in different spelling (1-2, 1-02 and "1-2 "), letters in both cases, and records
  // whose parent is absent, such as 1-3-1.
  for (const char* code : {"1", "1-2", "1-10", "1-02", "1-2-1", "1-2-1-5", "1-A", "1-a-1", "1-b", "2",
                           "10", "3-1", "1-2 ", "1-3-1"})
    Put(code, std::string("n") + code);
  // Level fields that disagree with their codes.
  db.execute("Update XM Set CLAS=2 Where KNO='1-3-1'");
  db.execute("Update XM Set CLAS=1 Where KNO='3-1'");
  db.execute("Insert Into XM(CLAS,DLF,DLW,KNO,NA,OP,FZ,FZN,DL,K0,K1,K2,K3,K4) "
             "Values(3,0,0,'1-x','odd','0','0','','0','','','','','')");
  for (const char* root : {"", "1", "1-2", "3-1", "9"}) {
    for (bool indent : {true, false}) {
      TestSubt a(root, ""), b(root, "");
      std::vector<CQzData> expected, got;
      ChildrenLevelByLevel(db, a, indent, expected);
      int statements = 0;
      // Set only after the expected list has been read, so that the counter sees just the
      // statements of the call under test.
      sqlite3_trace_v2(
          db.handle(), SQLITE_TRACE_STMT,
          [](unsigned, void* n, void*, void*) {
            ++*static_cast<int*>(n);
            return 0;
          },
          &statements);
      if (indent)
        b.ReadChildren(&db, got);
      else
        b.CollectDescendants(&db, got);
      sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
      EXPECT_EQ(CodesAndNames(got), CodesAndNames(expected)) << "root " << root;
      EXPECT_EQ(statements, 1) << "root " << root;
      // Listing leaves the record's own code alone, unlike Select, which loads a row into it.
      EXPECT_EQ(b.code(), root);
    }
  }
}

TEST_F(QzDataTest, CommonValues) {
  Put("1001", "a", "0", "0");
  Put("1001-1", "b", "0", "0");
  Put("1002", "c", "0", "0");
  // Storing TestSubt objects in this vector keeps only their CQzData part, so the table
  // description has to come from engine.
  std::vector<CQzData> selection{TestSubt("1001", ""), TestSubt("1002", ""), TestSubt("9", "")};
  TestSubt engine, flags, common;
  engine.GetCommonValues(&db, flags, common, selection);
  ASSERT_EQ(selection.size(), 2u);  // 9 no longer exists
  // The common values start from the first record; a flag of "1" or 1 says that the whole
  // selection agrees on the field, and "0" that it does not.
  EXPECT_EQ(common.m_strValue[TestSubt::NA], "a");
  EXPECT_EQ(flags.m_strValue[TestSubt::NA], "0");
  EXPECT_EQ(flags.m_strValue[TestSubt::FZ], "1");
  EXPECT_EQ(flags.m_lValue[TestSubt::CLAS], 1);

  // Quantity accounting reaches only the account without sub-accounts.
  TestSubt marks, values;
  marks.m_strValue[TestSubt::FZ] = "1";
  marks.m_strValue[TestSubt::FZN] = "1";
  values.m_strValue[TestSubt::FZ] = "1";
  values.m_strValue[TestSubt::FZN] = "kg";
  // MergeEditValue clears the FZ flag for 1001, which has a child. That must hold for this record
  // only, since 1002 comes later and still gets FZ; FZN is written to both.
  engine.ApplyCommonValues(&db, marks, values, selection);
  TestSubt a("1001", ""), c("1002", "");
  a.Select(&db, 0, 0);
  c.Select(&db, 0, 0);
  EXPECT_EQ(a.m_strValue[TestSubt::FZ], "0");
  EXPECT_EQ(a.m_strValue[TestSubt::FZN], "kg");
  EXPECT_EQ(c.m_strValue[TestSubt::FZ], "1");
  EXPECT_EQ(c.m_strValue[TestSubt::FZN], "kg");
}

}  // namespace
