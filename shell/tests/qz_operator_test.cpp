#include "shell/qz_operator.h"

#include <gtest/gtest.h>

#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "platform/db/database.h"
#include "shell/tests/year_file.h"
#include "testsupport/temp_dir.h"

namespace {

using platform::db::Database;

TEST(Passwords, StoredFormAndTheComparisonMatrix) {
  const std::string stored = QzMakeStoredPassword("abc123");
  ASSERT_EQ(stored.size(), 98u);
  EXPECT_EQ(stored.substr(0, 2), std::string("\x08#"));
  EXPECT_EQ(stored.find_first_not_of("0123456789abcdef", 2), std::string::npos);
  EXPECT_TRUE(QzIsCurrentPasswordForm(stored));
  // Two stored forms of one password differ by their salt and both match.
  const std::string again = QzMakeStoredPassword("abc123");
  EXPECT_NE(stored, again);

  const std::string empty = QzMakeStoredPassword("");
  struct Case {
    std::string entered, stored;
    bool match;
  };
  const Case cases[] = {
      {"abc123", stored, true},
      {"abc123", again, true},
      {"abc124", stored, false},
      {"", stored, false},
      {"", empty, true},
      {"a", empty, false},
      {"abc123", "abc123", true},            // legacy unmarked
      {"abc123", "abc123   ", true},         // read without trailing blanks
      {"abc12", "abc123", false},
      {"", "", true},                        // legacy: no password
      {"abc123", "\x08" "abc123", true},     // legacy marked
      {"", "\x08", true},                    // the marker alone
      {"x", "\x08", false},
      {"\x08" "abc123", "\x08" "abc123", true},  // typed exactly as stored: the legacy rule
      {"abc123", stored.substr(0, 97), false},   // a damaged current value matches nothing
      {"abc123", stored.substr(0, 97) + "g", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QzComparePassword(c.entered, c.stored), c.match) << c.entered << " / " << c.stored;
  // A value made elsewhere (PBKDF2-HMAC-SHA256, 100000 rounds, salt 00..0f)
  // reads the same.
  const std::string known = std::string("\x08#") + "000102030405060708090a0b0c0d0e0f" +
                            "a38b269bace8ebca2f8c8232a13787d1481d6bf92d08ca50ef255e245a04337e";
  EXPECT_TRUE(QzComparePassword("abc123", known));
  EXPECT_FALSE(QzComparePassword("abc12", known));
  // Characters outside GBK have no GBK bytes: two such passwords still differ.
  const std::string smile = QzMakeStoredPassword("😀");
  EXPECT_TRUE(QzComparePassword("😀", smile));
  EXPECT_FALSE(QzComparePassword("😁", smile));
  EXPECT_FALSE(QzComparePassword("?", smile));
}

// The slow part of a compare made ahead on another thread (the login
// dialog's) gives the compare that follows the same answer, whether it was
// made for the password then entered or for another one.
TEST(Passwords, ComparesMadeAheadGiveTheSameAnswers) {
  const std::string stored = QzMakeStoredPassword("口令9");
  const std::string empty = QzMakeStoredPassword("");
  struct Case {
    std::string ahead, entered, stored;
    bool match;
  };
  const Case cases[] = {
      {"口令9", "口令9", stored, true}, {"口令9", "口令8", stored, false}, {"口令8", "口令9", stored, true},
      {"", "", empty, true},           {"", "x", empty, false},         {"", "", stored, false},
      {"", "", "", true},  // legacy forms are compared at once
      {"", "", stored.substr(0, 97), false},
  };
  for (const Case& c : cases) QzComparePasswordAhead(c.ahead, c.stored);
  for (const Case& c : cases)
    EXPECT_EQ(QzComparePassword(c.entered, c.stored), c.match) << c.ahead << " / " << c.entered;
  Database::waitForChecksAhead();
  for (const Case& c : cases)
    EXPECT_EQ(QzComparePassword(c.entered, c.stored), c.match) << c.ahead << " / " << c.entered;
}

TEST(Passwords, UpgradeWidensANarrowColumnAndRewritesLegacyValues) {
  qztest::TempDir dir("qzpsd");
  Database db;
  db.create(dir.file("2004.lvd"));
  db.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))");
  db.execute("CREATE INDEX OPRNO ON OPR(OPNO)");
  db.execute("INSERT INTO OPR VALUES('101','管理员','')");
  db.execute("INSERT INTO OPR VALUES('102','甲','\x08" "pw1')");
  db.execute("INSERT INTO OPR VALUES('103','乙','pw2')");
  db.execute("INSERT INTO OPR VALUES('104','丙','\x08')");
  // A value of the current form no longer fits the old column.
  EXPECT_THROW(db.execute("Update OPR Set PSD='" + QzMakeStoredPassword("x") + "'"), platform::db::Error);

  QzUpgradePasswords(&db);
  for (const auto& f : db.fields("OPR"))
    if (f.name == "PSD") {
      EXPECT_EQ(f.size, 98);
    }
  std::vector<QzOperatorRec> all;
  ASSERT_EQ(QzOperatorRec::ReadAll(all, &db, true), 4);
  const std::pair<const char*, const char*> plain[] = {{"101", ""}, {"102", "pw1"}, {"103", "pw2"}, {"104", ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(all[i].strOpno, plain[i].first);
    EXPECT_TRUE(QzIsCurrentPasswordForm(all[i].strPassword)) << i;
    EXPECT_TRUE(QzComparePassword(plain[i].second, all[i].strPassword)) << i;
    EXPECT_FALSE(QzComparePassword("zz", all[i].strPassword)) << i;
  }
  // A second run changes nothing.
  QzUpgradePasswords(&db);
  std::vector<QzOperatorRec> again;
  QzOperatorRec::ReadAll(again, &db, true);
  EXPECT_EQ(again[1].strPassword, all[1].strPassword);
  // The rebuilt table keeps its index.
  ASSERT_EQ(qzshell_test::IndexSql(db, "OPR").size(), 1u);
  EXPECT_NE(qzshell_test::IndexSql(db, "OPR")[0].find("OPNO"), std::string::npos);
}

TEST(Passwords, UpgradeFailingChangesNothing) {
  qztest::TempDir dir("qzpsd2");
  Database db;
  db.create(dir.file("2004.lvd"));
  db.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))");
  db.execute("INSERT INTO OPR VALUES('101','管理员','a')");
  db.execute("INSERT INTO OPR VALUES('102','甲','b')");
  db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON OPR WHEN OLD.OPNO='102' BEGIN SELECT RAISE(ABORT,'no'); END");
  EXPECT_THROW(QzUpgradePasswords(&db), platform::db::Error);
  EXPECT_EQ(DaoQueryString(&db, "Select RTrim(PSD) From OPR Where OPNO='101'"), "a");
}

// Another program sets a password while the upgrade waits for the file: the
// upgrade rewrites the values it finds once it holds the file, and the new
// password stays.
TEST(Passwords, UpgradeKeepsAPasswordSetMeanwhile) {
  qztest::TempDir dir("qzpsd3");
  {
    Database made;
    made.create(dir.file("2004.lvd"));
    made.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))");
    made.execute("INSERT INTO OPR VALUES('101','管理员','old1')");
    made.execute("INSERT INTO OPR VALUES('102','甲','old2')");
  }
  Database db, other;
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2004.lvd")));
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2004.lvd")));
  other.beginTrans();
  other.execute("Update OPR Set PSD='" + QzMakeStoredPassword("new2") + "' Where OPNO='102'");
  {
    formtest::OtherWriter writer(db, other);
    QzUpgradePasswords(&db);
    EXPECT_GT(writer.waits, 0);
  }
  QzOperatorRec rec;
  ASSERT_TRUE(rec.Read("102", &db));
  EXPECT_TRUE(QzComparePassword("new2", rec.strPassword));
  EXPECT_FALSE(QzComparePassword("old2", rec.strPassword));
  ASSERT_TRUE(rec.Read("101", &db));
  EXPECT_TRUE(QzIsCurrentPasswordForm(rec.strPassword));
  EXPECT_TRUE(QzComparePassword("old1", rec.strPassword));
}

// Operators another program gave one code: each keeps his own password
// through the upgrade, in whichever form it was.
TEST(Passwords, UpgradeKeepsEachPasswordOfOperatorsSharingACode) {
  qztest::TempDir dir("qzpsd4");
  Database db;
  db.create(dir.file("2004.lvd"));
  db.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))");
  const struct {
    const char* name;
    std::string stored;
    const char* plain;
  } rows[] = {{"甲", "pw1", "pw1"},
              {"乙",
               "\x08"
               "pw2",
               "pw2"},
              {"丙", QzMakeStoredPassword("pw3"), "pw3"},
              {"丁", "", ""}};
  for (const auto& r : rows)
    db.execute("INSERT INTO OPR VALUES('102','" + std::string(r.name) + "','" + r.stored + "')");
  db.execute("INSERT INTO OPR VALUES('102','戊',Null)");
  QzUpgradePasswords(&db);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string stored =
        DaoQueryString(&db, "Select RTrim(PSD) From OPR Where NA='" + std::string(r.name) + "'");
    EXPECT_TRUE(QzIsCurrentPasswordForm(stored));
    EXPECT_TRUE(QzComparePassword(r.plain, stored));
  }
  const std::string fifth = DaoQueryString(&db, "Select RTrim(PSD) From OPR Where NA='戊'");
  EXPECT_TRUE(QzIsCurrentPasswordForm(fifth));
  EXPECT_TRUE(QzComparePassword("", fifth));
}

// Two programs log in at once to a file without the rights table: the one
// that waited for the file finds it made by the other, and makes nothing.
// A missing system operator is reported and not made again.
TEST(Operators, ARightsTableMadeMeanwhileIsNotMadeTwice) {
  qztest::TempDir dir("qzopr101");
  const std::string path = dir.file("2006.lvd");
  qzshell_test::MakeYearFile(path, 2006);
  qzshell_test::Execute(path, {"Drop Table PWR"});
  Database db, other;
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  ASSERT_TRUE(OpenDaoDatabase(&other, path));
  other.beginTrans();
  const QzOperatorRepair theirs = QzRestoreOperatorTables(&other);
  EXPECT_TRUE(theirs.rightsTable);
  EXPECT_FALSE(theirs.systemOperatorMissing);
  QzOperatorRepair ours;
  {
    formtest::OtherWriter writer(db, other);
    ours = QzRestoreOperatorTables(&db);
    EXPECT_GT(writer.waits, 0);
  }
  EXPECT_FALSE(ours.rightsTable);
  EXPECT_TRUE(QzOperatorRepairMessage(ours).empty());
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PWR"), 1);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PWR Where OPNO='101' And PWR='0001'"), 1);

  qzshell_test::Execute(path, {"Delete From OPR Where OPNO='101'"});
  const QzOperatorRepair missing = QzRestoreOperatorTables(&db);
  EXPECT_TRUE(missing.systemOperatorMissing);
  EXPECT_FALSE(missing.rightsTable);
  EXPECT_NE(QzOperatorRepairMessage(missing).find("系统管理员(101)已丢失"), std::string::npos);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From OPR Where OPNO='101'"), 0);
}

TEST(Operators, RecordsAndRights) {
  qztest::TempDir dir("qzopr");
  Database db;
  db.create(dir.file("2006.lvd"));
  db.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))");
  db.execute("CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))");
  db.execute("INSERT INTO OPR VALUES('105','戊 ','p')");
  db.execute("INSERT INTO OPR VALUES('101','管理员','')");
  db.execute("INSERT INTO OPR VALUES('1''2','引号','')");
  db.execute("INSERT INTO PWR VALUES('105','0201')");
  db.execute("INSERT INTO PWR VALUES('1''2','0201')");
  QzOperatorRec rec;
  ASSERT_TRUE(rec.Read("105", &db));
  EXPECT_EQ(rec.strName, "戊");
  EXPECT_EQ(rec.strPassword, "p");
  EXPECT_TRUE(rec.Read("1'2", &db));
  EXPECT_FALSE(rec.Read("106", &db));
  std::vector<QzOperatorRec> all;
  EXPECT_EQ(QzOperatorRec::ReadAll(all, &db, true), 3);
  EXPECT_EQ(all[0].strOpno, "1'2");
  EXPECT_EQ(all[1].strOpno, "101");
  EXPECT_EQ(QzOperatorRec::FindIndex("105", all), 2);
  EXPECT_EQ(QzOperatorRec::FindIndex("999", all), 0);
  EXPECT_EQ(QzOperatorRec::ReadAll(all, &db, false), 2);
  EXPECT_EQ(QzCountPower("105", "0201", &db), 1);
  EXPECT_EQ(QzCountPower("1'2", "0201", &db), 1);
  EXPECT_EQ(QzCountPower("105", "0202", &db), 0);
}

}  // namespace
