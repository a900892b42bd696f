#include "platform/db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/dialect.h"
#include "platform/db/tests/db_error_code.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

int queryInt(db::Database& d, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(d.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  int v = -1;
  if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return v;
}

std::string queryTexts(db::Database& d, const std::string& sql, int column = 0) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(d.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  std::string out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    if (!out.empty()) out += ",";
    out += reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  }
  sqlite3_finalize(st);
  return out;
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("a.lvd");
    d.create(path);
    d.execute("CREATE TABLE PX(T CHAR(8),CER CHAR(4),KNO CHAR(25),MRY CHAR(10),MY DOUBLE)");
    d.execute("CREATE INDEX PX ON PX(KNO,T)");
  }
  qztest::TempDir dir{"qzdb"};
  std::string path;
  db::Database d;
};

TEST_F(DatabaseTest, CreateOpenCloseAndName) {
  EXPECT_TRUE(d.isOpen());
  EXPECT_TRUE(d.isExclusive());
  EXPECT_EQ(d.name(), std::filesystem::absolute(path).lexically_normal().string());
  d.close();
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(d.name(), "");
  EXPECT_EQ(errorCode([&] { d.create(path); }), db::errc::kFileExists);
  EXPECT_EQ(errorCode([&] { d.open(dir.file("missing.lvd")); }), db::errc::kCannotOpen);
  EXPECT_EQ(errorCode([&] { d.execute("Select 1"); }), db::errc::kNotOpen);
  // A relative name becomes the full path.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  d.open("a.lvd");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(d.name(), std::filesystem::absolute(path).lexically_normal().string());
  EXPECT_FALSE(d.isExclusive());
  d.reopen();
  EXPECT_TRUE(d.isOpen());
  EXPECT_TRUE(d.tableExists("px"));
}

// A home or data folder moved to another disk and linked back: its files
// open through the link, and keep the name they were opened by; a data file
// that is itself a link is still refused.
TEST_F(DatabaseTest, FilesBelowALinkedFolderOpen) {
  d.close();
  const std::string linked = dir.file("linked");
  std::filesystem::create_directory_symlink(dir.path(), linked);
  db::Database other;
  other.create(linked + "/b.lvd");
  other.execute("CREATE TABLE T(A INTEGER)");
  other.close();
  other.open(linked + "/a.lvd");
  EXPECT_EQ(other.name(), linked + "/a.lvd");
  EXPECT_TRUE(other.tableExists("px"));
  other.execute("INSERT INTO PX(T) VALUES('20260101')");
  other.close();
  other.open(dir.file("b.lvd"));
  EXPECT_TRUE(other.tableExists("t"));
  other.close();
  std::filesystem::create_symlink(path, dir.file("c.lvd"));
  EXPECT_NE(errorCode([&] { other.open(dir.file("c.lvd")); }), 0);
  EXPECT_FALSE(other.isOpen());
}

// A data file whose full path is longer than the engine takes (a deep home
// or share) is refused saying so, and create leaves no file behind; a path
// of just that length is made and opened.
TEST_F(DatabaseTest, APathTooLongIsSaid) {
  const int most = db::Database::maxPathBytes();
  const std::string base = std::filesystem::canonical(dir.path()).string();
  for (const int length : {most, most + 1}) {
    SCOPED_TRACE(length);
    std::string folder = base + "/" + std::to_string(length);
    const std::string name = "/2026.lvd";
    while (static_cast<int>(folder.size() + name.size()) < length) {
      const int room = length - static_cast<int>(folder.size() + name.size()) - 1;
      folder += "/" + std::string(static_cast<std::size_t>(std::min(std::max(room, 1), 200)), 'd');
    }
    const std::string file = folder + name;
    ASSERT_EQ(static_cast<int>(file.size()), length);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(db::Database::isPathTooLong(file), length > most);
    db::Database other;
    if (length <= most) {
      other.create(file);
      other.close();
      other.open(file);
      EXPECT_TRUE(other.isOpen());
      continue;
    }
    const std::string said = "（路径太长：超过" + std::to_string(most) + "个字节）";
    try {
      other.create(file);
      ADD_FAILURE() << "made";
    } catch (const db::Error& e) {
      EXPECT_EQ(e.code(), db::errc::kCannotOpen);
      EXPECT_EQ(e.message(), "不能打开文件 '" + file + "'。" + said);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    std::ofstream(file) << "";
    try {
      other.open(file);
      ADD_FAILURE() << "opened";
    } catch (const db::Error& e) {
      EXPECT_EQ(e.message(), "不能打开文件 '" + file + "'。" + said);
    }
  }
}

TEST_F(DatabaseTest, OtherFilesAreRefused) {
  const std::string other = dir.file("notes.txt");
  std::ofstream(other) << "this is not a data file, only some text that is long enough to fill a header.";
  EXPECT_EQ(errorCode([&] { d.open(other); }), db::errc::kNotDataFile);
  EXPECT_FALSE(d.isOpen());
}

TEST_F(DatabaseTest, BlankAndCaseRules) {
  d.execute("Insert Into PX(T,CER,KNO) Values('20050101','    ','1001')");
  d.execute("Insert Into PX(T,CER,KNO) Values('20050102','0','abc  ')");
  d.execute("Insert Into PX(T,CER,KNO) Values('20050103','',' abc')");
  // A blank mark is found by either spelling.
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX WHERE CER=''"), 2);
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX WHERE CER='    '"), 2);
  // StrComp agrees with the column comparison on a blank mark.
  EXPECT_EQ(queryInt(d, db::translateSql("SELECT Count(*) FROM PX WHERE StrComp(CER,'    ',0)=0")), 2);
  // Case and trailing blanks do not count; leading blanks do.
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX WHERE KNO='ABC'"), 1);
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX WHERE KNO>='Abc ' AND KNO<='aBC'"), 1);
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX WHERE KNO=' ABC'"), 1);
  // The index serves the collated comparison.
  EXPECT_NE(queryTexts(d, "EXPLAIN QUERY PLAN SELECT * FROM PX WHERE KNO='ABC'", 3)
                .find("USING INDEX"),
            std::string::npos);
}

TEST(Collation, Order) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"", "    ", 0},      {"abc", "ABC  ", 0}, {"a", "b", -1},     {"B", "a", 1},
      {"ab", "abc", -1},    {" a", "a", -1},     {"a ", "a", 0},     {"a b", "a", 1},
      {"啊", "吧", -1},     {"吧", "啊", 1},     {"z", "啊", -1},    {"中文", "中文  ", 0},
      {"中a", "中A", 0},    {"[", "a", -1},      {"a\t", "a", 1},    {"阿", "啊", 1},
      {"中文", "中斌", 1},  {"中斌", "中文", -1}, {"中", "中文", -1}, {"中文", "中", 1},
      {"AbC中", "aBc中 ", 0}, {"ab", "ab中", -1},
  };
  for (const auto& c : cases) {
    const int r = db::compareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
  }
}

// compareText decides most texts from their first differing byte; every
// pair of these texts, chosen around that shortcut's edges (blanks before
// and after, case, digits and dates, punctuation between the letters' cases,
// control characters, Chinese, a cut UTF-8 character), orders as the
// character-by-character comparison does.
TEST(Collation, ShortcutOrdersAsTheCharacterComparison) {
  const std::vector<std::string> texts = {
      "", " ", "  ", "a", "A", "a ", "A  ", "ab", "aB", "Ab ", "a b", "a  b", "a\t", "a\x01", "a\x7f", "0", "00", "01",
      "1", "1 ", "1-2-3", "1-2-10", "1-10", "1-2-3-4-1", "1-2-3-4-1  ", "20260101", "20260101 ", "2026010",
      "20261231", "[", "_", "`", "{", "~", "@", "Z", "z", "zz", "\x1f", " a", "中", "中 ", "中文", "中文 ", "中a",
      "中A", "啊", "阿", "吧", "a中", "A中 ", "ab中", "ab 中", "€", "é", "\xE4\xB8", "a\xE4\xB8", "a\xE4", "\xB8",
      "a\xB8", "中\xB8", "\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"};
  const auto sign = [](int r) { return (r > 0) - (r < 0); };
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const int fast = sign(db::compareText(a, b));
      EXPECT_EQ(fast, sign(db::compareTextByCharacters(a, b))) << "'" << a << "' vs '" << b << "'";
      EXPECT_EQ(fast, -sign(db::compareText(b, a))) << "'" << a << "' vs '" << b << "'";
    }
}

TEST_F(DatabaseTest, ChineseTextSortsInGbkOrder) {
  for (const char* s : {"吧", "阿", "啊", "B", "a"})
    d.execute(std::string("Insert Into PX(KNO) Values('") + s + "')");
  EXPECT_EQ(queryTexts(d, "SELECT KNO FROM PX ORDER BY KNO"), "a,B,啊,阿,吧");
}

TEST_F(DatabaseTest, CharWidthIsCountedInGbkBytes) {
  d.execute("Insert Into PX(CER) Values('abcd')");
  d.execute("Insert Into PX(CER) Values('中文')");
  d.execute("Insert Into PX(CER) Values(NULL)");
  for (const char* bad : {"Insert Into PX(CER) Values('abcde')", "Insert Into PX(CER) Values('中文a')",
                          "Update PX Set CER='中文字'"}) {
    try {
      d.execute(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const db::Error& e) {
      EXPECT_EQ(e.code(), db::errc::kFieldTooSmall) << e.message();
      EXPECT_NE(e.message().find("CER"), std::string::npos) << e.message();
      EXPECT_EQ(e.sql(), bad);
    }
  }
  // Nothing was cut or half-changed.
  EXPECT_EQ(queryTexts(d, "SELECT CER FROM PX WHERE CER IS NOT NULL ORDER BY CER"), "abcd,中文");
}

TEST_F(DatabaseTest, ExecuteWithoutFailOnErrorRecordsTheError) {
  EXPECT_FALSE(d.execute("Insert Into NOPE Values(1)", false));
  ASSERT_NE(d.lastError(), nullptr);
  EXPECT_EQ(d.lastError()->sql(), "Insert Into NOPE Values(1)");
  EXPECT_FALSE(d.lastError()->message().empty());
  EXPECT_TRUE(d.execute("Insert Into PX(T) Values('1')", false));
  EXPECT_EQ(d.lastError(), nullptr);
  // Only one statement runs per call.
  EXPECT_EQ(errorCode([&] { d.execute("Delete From PX; Drop Table PX"); }), db::errc::kAfterEnd);
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 1);
  d.execute("Update PX Set MY=1");
  EXPECT_EQ(d.recordsAffected(), 1);
}

TEST_F(DatabaseTest, ReadTransactionSeesOneStateOfTheFile) {
  d.execute("Insert Into PX(T) Values('1')");
  d.close();
  d.open(path);
  db::Database other;
  other.setBusyTimeout(50);
  other.open(path);
  bool committed = true;
  {
    db::ReadTransaction snapshot(d);
    EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 1);
    // Another program's save can begin (no write lock is held here) but
    // does not come in between the reads.
    other.beginTrans();
    other.execute("Insert Into PX(T) Values('2')");
    try {
      other.commitTrans();
    } catch (const db::Error&) {
      committed = false;  // it waits for the reads to end
    }
    EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 1);
    // Inside it, a transaction is a savepoint as usual.
    {
      db::ReadTransaction inner(d);
      EXPECT_EQ(d.transactionDepth(), 2);
    }
    EXPECT_EQ(d.transactionDepth(), 1);
  }
  EXPECT_EQ(d.transactionDepth(), 0);
  if (!committed) other.commitTrans();
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 2);
}

TEST_F(DatabaseTest, NestedTransactions) {
  d.beginTrans();
  d.execute("Insert Into PX(T) Values('1')");
  d.beginTrans();
  d.execute("Insert Into PX(T) Values('2')");
  EXPECT_EQ(d.transactionDepth(), 2);
  d.rollback();
  d.beginTrans();
  d.execute("Insert Into PX(T) Values('3')");
  d.commitTrans();
  d.commitTrans();
  EXPECT_EQ(queryTexts(d, "SELECT T FROM PX ORDER BY T"), "1,3");

  d.beginTrans();
  d.execute("Insert Into PX(T) Values('4')");
  d.beginTrans();
  d.execute("Insert Into PX(T) Values('5')");
  d.commitTrans();
  d.rollback();  // the outer rollback takes the committed inner work too
  EXPECT_EQ(queryTexts(d, "SELECT T FROM PX ORDER BY T"), "1,3");
  EXPECT_EQ(errorCode([&] { d.commitTrans(); }), db::errc::kTransaction);
  EXPECT_EQ(errorCode([&] { d.rollback(); }), db::errc::kTransaction);

  // A failing statement inside a group leaves nothing behind.
  try {
    db::Transaction tx(d);
    d.execute("Insert Into PX(T) Values('6')");
    d.execute("Insert Into PX(CER) Values('too long')");
    tx.commit();
  } catch (const db::Error&) {
  }
  EXPECT_EQ(d.transactionDepth(), 0);
  EXPECT_EQ(queryTexts(d, "SELECT T FROM PX ORDER BY T"), "1,3");

  // Closing with an open transaction discards it.
  d.beginTrans();
  d.execute("Insert Into PX(T) Values('7')");
  d.close();
  d.open(path);
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 2);
}

TEST_F(DatabaseTest, TableAndFieldInformation) {
  d.execute("CREATE TABLE ALLTYPES(A LONG,B SHORT,C DOUBLE,D SINGLE,E MEMO,F DATETIME,G BIT,H BYTE,I CURRENCY,"
            "J TEXT(12) NOT NULL,K COUNTER)");
  const auto f = d.fields("alltypes");
  ASSERT_EQ(f.size(), 11u);
  const db::FieldType types[] = {db::FieldType::Long,  db::FieldType::Integer, db::FieldType::Double,
                                 db::FieldType::Single, db::FieldType::Memo,   db::FieldType::Date,
                                 db::FieldType::Boolean, db::FieldType::Byte,  db::FieldType::Currency,
                                 db::FieldType::Text,  db::FieldType::Long};
  for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].type, types[i]) << f[i].name;
  EXPECT_EQ(f[9].size, 12);
  EXPECT_TRUE(f[9].required);
  EXPECT_TRUE(f[10].autoIncrement);
  EXPECT_FALSE(f[0].autoIncrement);
  EXPECT_TRUE(d.fieldExists("AllTypes", "j"));
  EXPECT_FALSE(d.fieldExists("AllTypes", "z"));
  EXPECT_EQ(errorCode([&] { d.fields("nope"); }), db::errc::kNoSuchTable);
  EXPECT_EQ(errorCode([&] { d.fieldExists("nope", "a"); }), db::errc::kNoSuchTable);

  d.setPassword("", "pw");
  const auto t = d.tables();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].name, "PX");
  EXPECT_FALSE(t[0].system);
  EXPECT_EQ(t[1].name, "ALLTYPES");
  EXPECT_TRUE(t[2].system);
  EXPECT_FALSE(d.tableExists("PX1"));

  d.execute("Insert Into ALLTYPES(J) Values('x')");
  d.execute("Insert Into ALLTYPES(J) Values('y')");
  EXPECT_EQ(queryTexts(d, "SELECT K FROM ALLTYPES"), "1,2");
}

TEST_F(DatabaseTest, Passwords) {
  // No password: any password opens it.
  d.close();
  d.open(path, db::Sharing::Shared, db::Access::ReadWrite, "whatever");
  EXPECT_EQ(errorCode([&] { d.setPassword("", "new"); }), db::errc::kNeedExclusive);
  d.open(path, db::Sharing::Exclusive);
  EXPECT_EQ(errorCode([&] { d.setPassword("wrong", "new"); }), db::errc::kNotValidPassword);
  d.setPassword("", "s3cret");
  d.close();
  EXPECT_EQ(errorCode([&] { d.open(path); }), db::errc::kNotValidPassword);
  EXPECT_EQ(errorCode([&] { d.open(path, db::Sharing::Shared, db::Access::ReadWrite, "S3cret"); }),
            db::errc::kNotValidPassword);
  EXPECT_FALSE(d.isOpen());
  EXPECT_FALSE(db::Database::isFileInUse(path));  // a failed open leaves no lock
  d.open(path, db::Sharing::Exclusive, db::Access::ReadWrite, "s3cret");
  EXPECT_EQ(errorCode([&] { d.setPassword("", "other"); }), db::errc::kNotValidPassword);
  d.setPassword("s3cret", "other");
  d.reopen();  // reopens with the new password
  d.close();
  // The file holds no clear password.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("other"), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  // Removing the password makes the file open with anything again.
  d.open(path, db::Sharing::Exclusive, db::Access::ReadWrite, "other");
  d.setPassword("other", "");
  d.close();
  d.open(path, db::Sharing::Shared, db::Access::ReadWrite, "anything");

  db::Database c;
  c.create(dir.file("b.lvd"), "pw");
  c.close();
  EXPECT_EQ(errorCode([&] { c.open(dir.file("b.lvd")); }), db::errc::kNotValidPassword);
  c.open(dir.file("b.lvd"), db::Sharing::Shared, db::Access::ReadOnly, "pw");
}

// An open file tells which passwords could open it again without the slow
// check: a file with a password only its own, a file without one any.
TEST_F(DatabaseTest, CouldOpenWithFollowsThePasswordRecord) {
  d.close();
  const std::string file = dir.file("could.lvd");
  db::Database c;
  c.create(file, "pw");
  EXPECT_TRUE(c.couldOpenWith("pw"));
  EXPECT_FALSE(c.couldOpenWith("other"));
  c.setPassword("pw", "");
  EXPECT_TRUE(c.couldOpenWith("other"));
  c.close();
  c.open(file, db::Sharing::Exclusive, db::Access::ReadWrite, "any");
  EXPECT_TRUE(c.couldOpenWith("other"));
  c.setPassword("", "pw2");
  EXPECT_FALSE(c.couldOpenWith("pw"));
  c.close();
  c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw2");
  EXPECT_TRUE(c.couldOpenWith("pw2"));
  EXPECT_FALSE(c.couldOpenWith("pw"));
}

// Checks made ahead on other threads change nothing an open decides: the
// right password opens, a wrong one is refused, files that cannot be read
// are passed over, and the checks end when waited for.
TEST_F(DatabaseTest, PasswordChecksMadeAheadDecideNothing) {
  d.close();
  db::Database::forgetPasswordChecks();
  const std::string file = dir.file("ahead.lvd");
  db::Database c;
  c.create(file, "pw");
  c.close();
  db::Database::checkPasswordsAhead(
      {{file, "pw"}, {file, "wrong"}, {dir.file("missing.lvd"), "pw"}, {dir.file("ahead.lvd-x"), "pw"}});
  c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw");
  c.close();
  EXPECT_EQ(errorCode([&] { c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "wrong"); }),
            db::errc::kNotValidPassword);
  db::Database::waitForChecksAhead();
  db::Database::waitForChecksAhead();  // nothing left to wait for
  EXPECT_EQ(errorCode([&] { c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "wrong"); }),
            db::errc::kNotValidPassword);
  c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw");
  EXPECT_TRUE(c.isOpen());
}

// Opens of one file remember their password checks: a wrong password is
// still refused after the right one opened it, and a changed password
// counts at once.
TEST_F(DatabaseTest, RepeatedOpensStillCheckThePassword) {
  d.close();
  db::Database::forgetPasswordChecks();
  const std::string file = dir.file("again.lvd");
  db::Database c;
  c.create(file, "pw1");
  c.close();
  for (int round = 0; round < 2; ++round) {
    c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw1");
    c.close();
    EXPECT_EQ(errorCode([&] { c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw2"); }),
              db::errc::kNotValidPassword);
    EXPECT_EQ(errorCode([&] { c.open(file); }), db::errc::kNotValidPassword);
  }
  c.open(file, db::Sharing::Exclusive, db::Access::ReadWrite, "pw1");
  c.setPassword("pw1", "pw2");
  c.close();
  EXPECT_EQ(errorCode([&] { c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw1"); }),
            db::errc::kNotValidPassword);
  c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw2");
  c.close();
  db::Database::forgetPasswordChecks();
  c.open(file, db::Sharing::Shared, db::Access::ReadWrite, "pw2");
}

TEST_F(DatabaseTest, LocksBetweenOpens) {
  db::Database other;
  // Created files are open exclusively.
  EXPECT_EQ(errorCode([&] { other.open(path); }), db::errc::kFileInUse);
  d.close();
  EXPECT_FALSE(db::Database::isFileInUse(path));
  d.open(path);
  EXPECT_TRUE(db::Database::isFileInUse(path));
  other.open(path);  // two shared opens
  EXPECT_EQ(errorCode([&] { db::Database x; x.open(path, db::Sharing::Exclusive); }), db::errc::kFileInUse);
  EXPECT_EQ(errorCode([&] { db::Database::removeFile(path); }), db::errc::kFileInUse);
  other.close();
  d.close();
  d.open(path, db::Sharing::Exclusive);
  EXPECT_EQ(errorCode([&] { other.open(path); }), db::errc::kFileInUse);
  d.close();
  db::Database::removeFile(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(errorCode([&] { db::Database::removeFile(path); }), db::errc::kCannotOpen);
}

TEST_F(DatabaseTest, ReadOnlyOpens) {
  d.execute("Insert Into PX(T) Values('1')");
  d.close();
  d.open(path, db::Sharing::Shared, db::Access::ReadOnly);
  EXPECT_TRUE(d.isReadOnly());
  EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 1);
  EXPECT_FALSE(d.execute("Insert Into PX(T) Values('2')", false));
  d.beginTrans();
  d.commitTrans();
}

TEST_F(DatabaseTest, CompactTo) {
  d.setPassword("", "pw");
  for (int i = 0; i < 50; ++i) d.execute("Insert Into PX(T,MRY) Values('" + std::to_string(i) + "','中文')");
  d.execute("Delete From PX Where T<>'7'");
  const std::string target = dir.file("c.lvd");
  d.beginTrans();
  EXPECT_EQ(errorCode([&] { d.compactTo(target); }), db::errc::kTransaction);
  d.rollback();
  d.compactTo(target);
  EXPECT_EQ(errorCode([&] { d.compactTo(target); }), db::errc::kFileExists);
  db::Database c;
  EXPECT_EQ(errorCode([&] { c.open(target); }), db::errc::kNotValidPassword);
  c.open(target, db::Sharing::Shared, db::Access::ReadWrite, "pw");
  EXPECT_EQ(queryTexts(c, "SELECT MRY FROM PX"), "中文");
  EXPECT_EQ(errorCode([&] { c.execute("Insert Into PX(CER) Values('12345')"); }), db::errc::kFieldTooSmall);
}

// A change that finds no room on the disk fails with a message in the
// program's words, leaves the stored rows as they were, and the file takes
// the same change once there is room. The engine meets a full disk as a
// short write (the limit inside a page) or as the system's refusal (the
// limit at a page's start); both read the same.
TEST(DatabaseFull, AWriteWithoutRoomSaysTheDiskIsFullAndChangesNothing) {
  qztest::TempDir dir{"qzdbfull"};
  for (const long extra : {0L, 100L}) {
    SCOPED_TRACE(extra);
    const std::string path = dir.file("full" + std::to_string(extra) + ".lvd");
    db::Database d;
    d.create(path);
    d.execute("CREATE TABLE PX(T CHAR(8),KNO CHAR(25),MRY CHAR(10))");
    d.execute("Insert Into PX(T,KNO) Values('1','kept')");
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(path));
    std::string message;
    auto addRows = [&] {
      db::Transaction tx(d);
      for (int i = 0; i < 400; ++i)
        d.execute("Insert Into PX(T,KNO,MRY) Values('" + std::to_string(i) + "','" +
                  std::string(25, 'k') + "','新的行')");
      tx.commit();
    };
    {
      testsupport::FileSizeLimit full(size + static_cast<rlim_t>(extra));
      try {
        addRows();
      } catch (const db::Error& e) {
        message = e.message();
      }
    }
    EXPECT_EQ(message.rfind("磁盘已满，不能写入。（", 0), 0u) << message;
    EXPECT_EQ(queryTexts(d, "SELECT KNO FROM PX"), "kept");
    addRows();
    EXPECT_EQ(queryInt(d, "SELECT Count(*) FROM PX"), 401);
  }
}

}  // namespace
