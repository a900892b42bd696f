// Statements from users (formula SQL) and files: joins under the text rules,
// deep and long statements, the password gate, busy files and cancelling.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/recordset.h"
#include "platform/db/tests/db_error_code.h"
#include "platform/services/fakes.h"
#include "platform/services/services.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

std::string firstValue(db::Database& d, const std::string& sql) {
  db::Recordset rs(d);
  rs.open(sql);
  return rs.isEof() ? std::string("<none>") : rs.getText(0);
}

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("a.lvd");
    d.create(path);
  }
  qztest::TempDir dir{"qzdblim"};
  std::string path;
  db::Database d;
};

// Texts that differ only in ASCII case or trailing blanks join, whatever plan
// SQLite picks for tables without an index.
TEST_F(LimitsTest, JoinsOnTextColumnsFollowTheTextRules) {
  d.execute("CREATE TABLE S(K CHAR(10), V LONG)");
  d.execute("CREATE TABLE S2(K CHAR(10), W LONG)");
  const char* left[] = {"abc", "b", "Xy", "z"};
  const char* right[] = {"ABC  ", "B ", "xY", "q"};
  for (int i = 0; i < 4; ++i) {
    d.execute(std::string("Insert Into S(K,V) Values('") + left[i] + "'," + std::to_string(i) + ")");
    d.execute(std::string("Insert Into S2(K,W) Values('") + right[i] + "'," + std::to_string(i) + ")");
  }
  // Enough rows for the planner to build its own index or filter.
  for (int i = 0; i < 300; ++i)
    d.execute("Insert Into S2(K,W) Values('f" + std::to_string(i) + "',0)");
  EXPECT_EQ(firstValue(d, "Select Count(*) From S Inner Join S2 On S.K=S2.K"), "3");
  EXPECT_EQ(firstValue(d, "Select Count(*) From S, S2 Where S.K=S2.K"), "3");
  EXPECT_EQ(firstValue(d, "Select Count(*) From S2, S Where S2.K=S.K And S.V=S2.W"), "3");
  EXPECT_EQ(firstValue(d, "Select Count(*) From S Where S.K In (Select K From S2)"), "3");
}

}  // namespace

namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

// Deep nesting of any kind is refused with a clear error, never a crash;
// nesting of a sane depth still runs.
TEST_F(LimitsTest, DeepStatementsFailCleanly) {
  const int deep = 5000;
  const std::string cases[] = {
      "Select " + repeat("(", deep) + "1" + repeat(")", deep),
      "Select " + repeat("Left(", deep) + "'a'" + repeat(",1)", deep),
      "Select " + repeat("iif(1,", deep) + "1" + repeat(",0)", deep),
      "Select " + repeat("(Select ", deep) + "1" + repeat(")", deep),
      "Select " + repeat("(", deep * 20),
      "Select " + repeat("- ", deep) + "1",
      "Select " + repeat("Not ", deep) + "1",
      "Select 1 Where 1 In " + repeat("(Select 1 Where 1 In ", deep) + "(1)" + repeat(")", deep),
  };
  for (const auto& sql : cases) {
    EXPECT_EQ(errorCode([&] { firstValue(d, sql); }), db::errc::kTooComplex) << sql.substr(0, 40);
    EXPECT_FALSE(d.execute(sql, false));
    ASSERT_NE(d.lastError(), nullptr);
    EXPECT_EQ(d.lastError()->code(), db::errc::kTooComplex);
    EXPECT_NE(d.lastError()->message().find("嵌套"), std::string::npos);
  }
  // Text the translator cannot read goes to SQLite as it stands, whose own
  // limits refuse it.
  for (const auto& sql : {"Select " + repeat("(", deep) + "'open", "Select " + repeat("Abs(", deep) + "#1"}) {
    EXPECT_NE(errorCode([&] { firstValue(d, sql); }), 0);
    EXPECT_FALSE(d.execute(sql, false));
  }
  EXPECT_EQ(firstValue(d, "Select " + repeat("(", 20) + "1+2" + repeat(")", 20)), "3");
  EXPECT_EQ(firstValue(d, "Select " + repeat("Abs(", 20) + "-2" + repeat(")", 20)), "2");
}

// Long flat statements translate (in linear time: see bench/db_dialect) and
// give the same results.
TEST_F(LimitsTest, LongFlatStatementsTranslate) {
  const int n = 20000;
  EXPECT_NE(db::translateSql("Select 0" + repeat("+1", n)).find("0 + 1 + 1"), std::string::npos);
  EXPECT_EQ(firstValue(d, "Select 0" + repeat("+1", 900)), "900");
  const std::string concat = db::translateSql("Select 'a'" + repeat(" & 'b'", n));
  EXPECT_EQ(concat.rfind("ifnull(ifnull(", 0), std::string::npos);
  EXPECT_EQ(firstValue(d, "Select 'a'" + repeat(" & 'b'", 3)), "abbb");
  EXPECT_EQ(firstValue(d, "Select 2 * 3 / 4 Mod 5 \\ 1"), "2");
  EXPECT_EQ(firstValue(d, "Select (7 \\ 2) Mod 2, 1"), "1");
  d.execute("CREATE TABLE T(A LONG, B CHAR(4))");
  d.execute("Insert Into T(A,B) Values(2,'x')");
  EXPECT_EQ(firstValue(d, "Select A+A+A+1 From T"), "7");
  EXPECT_EQ(firstValue(d, "Select B+B+'y' From T"), "xxy");
  EXPECT_EQ(firstValue(d, "Select A*3/2-1 From T"), "2");
  EXPECT_EQ(firstValue(d, "Select Count(*) From T Where A=2 Or A=3 Xor A=4 And B='X'"), "1");
}

}  // namespace

namespace {

// A shared open that meets another program's long write reports the file as
// in use, never as a foreign file, after one wait.
TEST_F(LimitsTest, BusyFileIsInUseNotForeign) {
  d.execute("CREATE TABLE T(A LONG)");
  d.close();
  db::Database writer;
  writer.open(path);
  writer.beginTrans();
  writer.execute("Insert Into T(A) Values(1)");
  // What a commit under way holds: no reader may start.
  sqlite3* raw = writer.handle();
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA main.locking_mode=EXCLUSIVE; Insert Into T(A) Values(2)", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  db::Database reader;
  reader.setBusyTimeout(50);
  int code = 0;
  std::string message;
  {
    testsupport::BusyWaitCounter counter;
    try {
      reader.open(path);
    } catch (const db::Error& e) {
      code = e.code();
      message = e.message();
    }
    // The open waits once for the file, not once more for each setting.
    EXPECT_EQ(counter.waits, 1);
  }
  EXPECT_EQ(code, db::errc::kFileInUse);
  EXPECT_NE(message.find("使用"), std::string::npos);
  writer.close();
  reader.open(path);
  EXPECT_EQ(firstValue(reader, "Select Count(*) From T"), "2");
}

}  // namespace

namespace {

// Callers' statements cannot read or change the password table, nor reach
// other files; the layer's own password work still runs.
TEST_F(LimitsTest, PasswordTableAndOtherFilesAreDenied) {
  d.setPassword("", "secret");
  d.execute("CREATE TABLE T(A LONG)");
  const std::string other = dir.file("other.lvd");
  {
    db::Database o;
    o.create(other);
    o.execute("CREATE TABLE X(A LONG)");
  }
  const std::string reads[] = {
      "Select hash From qz_sys_access",
      "Select Count(*) From QZ_SYS_ACCESS",
      "Select A From T Where Exists (Select 1 From [qz_sys_access])",
      "Select * From T Union Select rounds From qz_sys_access",
  };
  for (const auto& sql : reads)
    EXPECT_EQ(errorCode([&] { firstValue(d, sql); }), db::errc::kDenied) << sql;
  const std::string changes[] = {
      "Delete From qz_sys_access",
      "Update qz_sys_access Set rounds=1",
      "Insert Into qz_sys_access(rounds) Values(1)",
      "Drop Table qz_sys_access",
      "ATTACH DATABASE '" + other + "' AS o",
  };
  for (const auto& sql : changes) {
    EXPECT_FALSE(d.execute(sql, false)) << sql;
    EXPECT_EQ(d.lastError()->code(), db::errc::kDenied) << sql;
  }
  // Nor through a view.
  if (d.execute("Create View V As Select * From qz_sys_access", false)) {
    EXPECT_EQ(errorCode([&] { firstValue(d, "Select hash From V"); }), db::errc::kDenied);
  }
  // The gate still works: the password is asked and can be changed.
  d.setPassword("secret", "other");
  d.close();
  EXPECT_EQ(errorCode([&] { d.open(path, db::Sharing::Exclusive, db::Access::ReadWrite, "secret"); }),
            db::errc::kNotValidPassword);
  d.open(path, db::Sharing::Exclusive, db::Access::ReadWrite, "other");
  EXPECT_TRUE(d.tableExists("qz_sys_access"));
  EXPECT_EQ(d.fields("qz_sys_access").size(), 3u);
  d.compactTo(dir.file("c.lvd"));
}

// A runaway query stops when the user cancels in the progress window.
TEST_F(LimitsTest, RunawayQueryIsCancelledFromTheProgressWindow) {
  platform::RecordingProgress progress;
  platform::setProgressSink(&progress);
  progress.cancelAtPoll = 3;
  const std::string runaway =
      "With Recursive R(N) As (Select 1 Union All Select N+1 From R) Select Count(*) From R";
  int code = 0;
  std::string message;
  try {
    db::Recordset rs(d);
    rs.open(runaway);
  } catch (const db::Error& e) {
    code = e.code();
    message = e.message();
  }
  EXPECT_EQ(code, db::errc::kCancelled);
  EXPECT_EQ(message, "操作已被用户取消。");
  EXPECT_EQ(progress.polls, 3);
  // Statements run through execute stop too, and the connection goes on.
  d.execute("CREATE TABLE T(A LONG)");
  progress.polls = 0;
  EXPECT_FALSE(d.execute("Insert Into T(A) " + runaway.substr(0, runaway.find(" Select Count")) +
                             " Select N From R",
                         false));
  EXPECT_EQ(d.lastError()->code(), db::errc::kCancelled);
  progress.cancelAtPoll = -1;
  EXPECT_EQ(firstValue(d, "Select Count(*) From T"), "0");
  EXPECT_EQ(firstValue(d, "With Recursive R(N) As (Select 1 Union All Select N+1 From R Where N<300000) "
                          "Select Count(*) From R"),
            "300000");
  EXPECT_GT(progress.polls, 0);
  platform::setProgressSink(nullptr);
}

}  // namespace

namespace {

// A progress window that, while asked, does what other windows' commands
// might: run statements on the same connection, or close it.
class MeddlingProgress : public platform::RecordingProgress {
 public:
  explicit MeddlingProgress(db::Database& d) : d_(d) {}
  bool poll() override {
    ++polls;
    if (closeIt) {
      d_.close();
      return false;
    }
    executeCode = d_.execute("Insert Into T(A) Values(5)", false) ? 0 : d_.lastError()->code();
    recordsetCode = errorCode([&] { firstValue(d_, "Select 1"); });
    transactionCode = errorCode([&] { d_.beginTrans(); });
    return polls >= 2;
  }
  bool closeIt = false;
  int executeCode = -1, recordsetCode = -1, transactionCode = -1;

 private:
  db::Database& d_;
};

TEST_F(LimitsTest, ConnectionInMidStatementRefusesOtherUseAndPutsOffClosing) {
  d.execute("CREATE TABLE T(A LONG)");
  MeddlingProgress progress(d);
  platform::setProgressSink(&progress);
  const std::string runaway =
      "With Recursive R(N) As (Select 1 Union All Select N+1 From R) Select Count(*) From R";
  EXPECT_EQ(errorCode([&] { firstValue(d, runaway); }), db::errc::kCancelled);
  EXPECT_EQ(progress.executeCode, SQLITE_BUSY);
  EXPECT_EQ(progress.recordsetCode, SQLITE_BUSY);
  EXPECT_EQ(progress.transactionCode, SQLITE_BUSY);
  EXPECT_EQ(d.transactionDepth(), 0);
  EXPECT_EQ(firstValue(d, "Select Count(*) From T"), "0");

  // Closing from inside the statement stops it, then closes.
  progress.closeIt = true;
  EXPECT_EQ(errorCode([&] { firstValue(d, runaway); }), db::errc::kCancelled);
  EXPECT_FALSE(d.isOpen());
  d.open(path);
  EXPECT_FALSE(d.execute("Insert Into T(A) With Recursive R(N) As (Select 1 Union All Select N+1 From R) "
                         "Select N From R",
                         false));
  ASSERT_NE(d.lastError(), nullptr);
  EXPECT_EQ(d.lastError()->code(), db::errc::kCancelled);
  EXPECT_FALSE(d.isOpen());
  platform::setProgressSink(nullptr);
  d.open(path);
  EXPECT_EQ(firstValue(d, "Select Count(*) From T"), "0");
}

}  // namespace
