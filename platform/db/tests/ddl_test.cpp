/*
 * Checks Access-dialect schema statements in two ways: by running them on new database files, and
 * by comparing the text that translateDdl and parseAlterColumn make of them. The corpus tests take
 * their statements in named groups from a text file in the source tree, while the upgrade test
 * spells its own out. Tests that run statements judge the result by the fields, tables and errors
 * the database then reports. Each of them works in its own temporary directory, so no test depends
 * on another having run.
 */
#include "platform/db/ddl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

struct Group {
  std::string name;
  std::vector<std::string> statements;
};

// Reads one statement per line, so a statement cannot span lines. A line such as "@ year file"
// opens a group: substr(2) drops the mark and one separator, leaving "year file".
std::vector<Group> readCorpus() {
  const auto path = std::filesystem::path(QZ_SOURCE_DIR "/platform/db/tests/ddl_corpus.txt");
  std::ifstream in(path);
  // An ASSERT cannot be used in a function that returns a value, so an unreadable file is recorded
  // here and the result is simply empty.
  EXPECT_TRUE(in) << path;
  std::vector<Group> groups;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      groups.push_back({line.substr(2), {}});
      continue;
    }
    // Statements ahead of the first heading get a group of their own; without it, back() would be
    // called on an empty vector.
    if (groups.empty()) groups.push_back({"(none)", {}});
    groups.back().statements.push_back(line);
  }
  return groups;
}

TEST(DdlCorpus, EveryStatementRunsOnANewFile) {
  const auto groups = readCorpus();
  // Without this floor an empty corpus would pass, since the loops below would run nothing.
  ASSERT_GE(groups.size(), 4u);
  qztest::TempDir dir{"qzdb"};
  int n = 0;
  for (const auto& g : groups) {
    db::Database d;
    // A file per group (corpus0.lvd, corpus1.lvd and so on) lets groups create tables of the same
    // name, while statements within a group build on the ones before.
    d.create(dir.file("corpus" + std::to_string(n++) + ".lvd"));
    for (const auto& sql : g.statements) {
      try {
        d.execute(sql);
      } catch (const db::Error& e) {
        // Caught per statement, so one failure is reported with its group and the rest still run.
        ADD_FAILURE() << g.name << ": " << sql << "\n  " << e.message();
      }
    }
  }
}

TEST(DdlCorpus, YearFileSchemaReadsBackWithJetTypes) {
  qztest::TempDir dir{"qzdb"};
  db::Database d;
  d.create(dir.file("y.lvd"));
  // The group is picked by its exact heading; renaming that in the corpus leaves this database
  // without tables.
  for (const auto& g : readCorpus())
    if (g.name == "year file")
      for (const auto& sql : g.statements) d.execute(sql);
  const auto px = d.fields("px");
  ASSERT_EQ(px.size(), 14u);
  EXPECT_EQ(px[0].name, "T");
  EXPECT_EQ(px[0].type, db::FieldType::Text);
  EXPECT_EQ(px[0].size, 8);
  EXPECT_EQ(px[2].name, "RN");
  EXPECT_EQ(px[2].type, db::FieldType::Long);
  EXPECT_EQ(px[7].type, db::FieldType::Double);
  EXPECT_EQ(px[13].name, "bz");
  const auto cs = d.fields("SYSCSTAB");
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_EQ(cs[2].name, "CSNA");
  EXPECT_EQ(cs[2].size, 200);
  // The index named like its table exists alongside it.
  EXPECT_TRUE(d.tableExists("SysCsTab"));
}

TEST(DdlCorpus, UpgradeStepsKeepRowsAndWidenPasswords) {
  qztest::TempDir dir{"qzdb"};
  db::Database d;
  d.create(dir.file("old.lvd"));
  d.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))");
  d.execute("CREATE INDEX OPR ON OPR(OPNO)");
  d.execute("Insert Into OPR Values('101','管理员','abc')");
  // Twenty characters exceed the declared ten, so the old width is known to be enforced before it
  // is widened.
  EXPECT_THROW(d.execute("Update OPR Set PSD='" + std::string(20, 'x') + "'"), db::Error);
  d.execute("ALTER TABLE OPR ALTER COLUMN PSD CHAR(98)");
  // 98 characters fit and 99 do not, which pins the new limit exactly.
  d.execute("Update OPR Set PSD='" + std::string(98, 'x') + "'");
  EXPECT_THROW(d.execute("Update OPR Set PSD='" + std::string(99, 'x') + "'"), db::Error);
  const auto f = d.fields("OPR");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[2].size, 98);
  EXPECT_EQ(f[1].size, 8);
  // The index came back with the table.
  EXPECT_TRUE(d.execute("DROP INDEX OPR ON OPR", false));
  // Narrowing below a stored value fails and changes nothing.
  try {
    // PSD now holds 98 characters, so a width of 10 cannot keep the row.
    d.execute("ALTER TABLE OPR ALTER COLUMN PSD CHAR(10)");
    ADD_FAILURE() << "narrowing succeeded";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), db::errc::kFieldTooSmall);
  }
  EXPECT_EQ(d.fields("OPR")[2].size, 98);

  d.execute("CREATE TABLE XM(KNO CHAR(25),DW CHAR(1))");
  d.execute("Insert Into XM Values('1001','1')");
  d.execute("Alter Table XM Add K4 CHAR(1)");
  d.execute("Alter Table XM Drop Column DW");
  EXPECT_FALSE(d.fieldExists("xm", "dw"));
  // K4 was added in capitals and is found as "k4": field lookup ignores case.
  EXPECT_TRUE(d.fieldExists("XM", "k4"));
}

struct Case {
  const char* jet;
  const char* sqlite;
};

// SQLite keeps tables and indexes in one namespace, so an index is stored under "table.index": PX
// on PX becomes "PX.PX", and DROP INDEX must build the same name. SQLite does not enforce a
// declared text length either, hence the qz_fits check on sized text columns, with 255 when no
// size is given.
TEST(TranslateDdl, Forms) {
  const Case cases[] = {
      {"CREATE TABLE T(A LONG,\tB SHORT, C DOUBLE, D SINGLE, E MEMO, F DATETIME, G BIT, H BYTE, I CURRENCY)",
       "CREATE TABLE T(\"A\" LONG,\"B\" SHORT,\"C\" DOUBLE,\"D\" SINGLE,\"E\" LONGTEXT COLLATE QZTEXT,"
       "\"F\" DATETIME,\"G\" BIT,\"H\" BYTE,\"I\" CURRENCY)"},
      {"create table t(a char(4) not null)",
       "CREATE TABLE t(\"a\" TEXT(4) COLLATE QZTEXT CHECK(qz_fits(\"a\",4,'a')) not null)"},
      {"CREATE TABLE T(A TEXT)", "CREATE TABLE T(\"A\" TEXT(255) COLLATE QZTEXT CHECK(qz_fits(\"A\",255,'A')))"},
      {"CREATE TABLE [My T]([Id] COUNTER CONSTRAINT pk PRIMARY KEY, N INTEGER)",
       "CREATE TABLE [My T](\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT,\"N\" LONG)"},
      {"CREATE INDEX PX ON PX(T,RN);", "CREATE INDEX \"PX.PX\" ON PX(T,RN)"},
      {"Create Unique Index K On T (A DESC) With Disallow Null", "CREATE UNIQUE INDEX \"T.K\" ON T(A DESC)"},
      {"CREATE INDEX P ON T(A) WITH PRIMARY", "CREATE UNIQUE INDEX \"T.P\" ON T(A)"},
      {"DROP INDEX PX ON PX", "DROP INDEX \"PX.PX\""},
      {"Alter Table PX Add OPNO Char(3)",
       "ALTER TABLE PX ADD COLUMN \"OPNO\" TEXT(3) COLLATE QZTEXT CHECK(qz_fits(\"OPNO\",3,'OPNO'))"},
      {"ALTER TABLE PX ADD COLUMN N LONG", "ALTER TABLE PX ADD COLUMN \"N\" LONG"},
      {"Alter Table XM Drop Column DW", "ALTER TABLE XM DROP COLUMN DW"},
      {"DROP TABLE PX", "DROP TABLE PX"},
      {"Select * From PX", "Select * From PX"},
  };
  for (const auto& c : cases) EXPECT_EQ(db::translateDdl(c.jet), c.sqlite) << c.jet;
}

// CHAR(0) and CHAR(256) mark the ends of the accepted sizes, 1 to 255. The last case fails because
// a COUNTER becomes SQLite's autoincrementing primary key, leaving no room for a key on B.
TEST(TranslateDdl, RefusesWhatItCannotTranslate) {
  const char* bad[] = {
      "CREATE TABLE T(A CHAR(x))",       "CREATE TABLE T(A CHAR(0))",  "CREATE TABLE T(A WIDGET)",
      "CREATE TABLE T(A LONG,)",         "CREATE TABLE T(A LONG",      "ALTER TABLE T ADD A LONG, B LONG",
      "ALTER TABLE T ADD CONSTRAINT K UNIQUE(A)", "CREATE TABLE T(A CHAR(256))",
      "CREATE TABLE T(A COUNTER, B LONG, CONSTRAINT K PRIMARY KEY(B))",
  };
  for (const char* sql : bad) {
    try {
      db::translateDdl(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const db::Error& e) {
      EXPECT_EQ(e.code(), db::errc::kSyntax) << sql;
      EXPECT_EQ(e.sql(), sql);
    }
  }
}

TEST(TranslateDdl, AlterColumnIsParsedForTheRebuild) {
  auto a = db::parseAlterColumn("ALTER TABLE OPR ALTER COLUMN PSD CHAR(98)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->table, "OPR");
  EXPECT_EQ(a->column, "PSD");
  // The definition repeats the column name, so it reads like a column entry in CREATE TABLE.
  EXPECT_EQ(a->definition, "PSD CHAR(98)");
  // An empty result means the statement is no ALTER COLUMN; one that is, but names an unknown
  // type, throws instead.
  EXPECT_FALSE(db::parseAlterColumn("ALTER TABLE OPR ADD X LONG"));
  EXPECT_THROW(db::parseAlterColumn("ALTER TABLE OPR ALTER COLUMN PSD WIDGET"), db::Error);
}

}  // namespace
