#include "platform/db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/db/tests/temp_dir.h"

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

TEST(Database, CreateOpenExecuteClose) {
  TempDir dir;
  const std::string path = dir.file("a.lvd");
  db::Database d;
  d.create(path);
  EXPECT_TRUE(d.isOpen());
  EXPECT_EQ(d.name(), std::filesystem::absolute(path).lexically_normal().string());
  d.execute("CREATE TABLE T(A LONG, B CHAR(4))");
  d.execute("Insert Into T(A,B) Values(1,'x')");
  EXPECT_EQ(d.recordsAffected(), 1);
  d.close();
  EXPECT_FALSE(d.isOpen());
  d.open(path);
  EXPECT_EQ(queryInt(d, "SELECT A FROM T WHERE B='X  '"), 1);
  EXPECT_THROW(d.create(path), db::Error);
}

}  // namespace
