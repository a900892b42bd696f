// Statements from users (formula SQL) and files: joins under the text rules,
// deep and long statements, the password gate, busy files and cancelling.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/recordset.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

[[maybe_unused]] int errorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::Error& e) {
    return e.code();
  }
  return 0;
}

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
