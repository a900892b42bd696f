/*
 * Exercises prepared statements on a small table: binding, running again and reading rows, then
 * the errors raised on preparing, running and reading. Values go in through numbered parameters
 * and come back through columns, so quotes in a text must survive the round trip unchanged. Each
 * test starts from its own new database made by the fixture.
 */
#include "platform/db/prepared_statement.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

class PreparedStatementTest : public ::testing::Test {
 protected:
  PreparedStatementTest() {
    d.create(dir.file("p.lvd"));
    d.execute("Create Table T(A Long,B Char(4),C Double)");
  }
  // Declared before d because the constructor needs its path, and members are destroyed in reverse
  // order, so d goes first.
  qztest::TempDir dir{"qzprep"};
  db::Database d;
};

TEST_F(PreparedStatementTest, BoundValuesNeverBecomeSql) {
  // Parameters count from 1, while the columns read further down count from 0.
  db::PreparedStatement ins(d, "Insert Into T(A,B,C) Values(?,?,?)");
  ins.bind(1, 1);
  ins.bind(2, "a'b");
  ins.bind(3, 0.1);
  EXPECT_EQ(ins.execute(), 1);
  ins.bind(1, 2);
  ins.bind(2, "x');");
  EXPECT_EQ(ins.execute(), 1);  // the other values stay bound
  ins.bind(1, 3);
  ins.bindNull(2);
  EXPECT_EQ(ins.execute(), 1);

  db::PreparedStatement sel(d, "Select A,RTrim(B),C From T Where A>=? Order By A");
  sel.bind(1, 1);
  std::string seen;
  while (sel.step()) {
    seen += std::to_string(sel.getLong(0)) + ":" + sel.getText(1) + (sel.isNull(1) ? "(null)" : "") + ":" +
            std::to_string(sel.getDouble(2)) + ";";
  }
  // std::to_string writes doubles with six decimals, hence 0.100000. The third row's null B reads
  // as an empty text, so only isNull tells it from a stored blank.
  EXPECT_EQ(seen, "1:a'b:0.100000;2:x');:0.100000;3:(null):0.100000;");
  // Run again with another value, after ending a run early.
  sel.bind(1, 3);
  ASSERT_TRUE(sel.step());
  EXPECT_EQ(sel.getLong(0), 3);
  // The run for 3 is still on its row here; binding 2 and stepping must start afresh and give row
  // 2.
  sel.bind(1, 2);
  ASSERT_TRUE(sel.step());
  EXPECT_EQ(sel.getLong(0), 2);
}

TEST_F(PreparedStatementTest, ErrorsCarryTheSql) {
  db::PreparedStatement ins(d, "Insert Into T(A,B) Values(?,?)");
  ins.bind(1, 1);
  ins.bind(2, "中文太长");  // 8 GBK bytes into CHAR(4)
  try {
    ins.execute();
    FAIL();
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), db::errc::kFieldTooSmall);
    EXPECT_EQ(e.sql(), "Insert Into T(A,B) Values(?,?)");
  }
  EXPECT_THROW(db::PreparedStatement(d, "Select * From Missing"), db::Error);
  EXPECT_THROW(db::PreparedStatement(d, "Select 1; Select 2"), db::Error);
  db::PreparedStatement big(d, "Select ?");
  // 2 to the 40th does not fit the 32-bit range: getLong throws, yet the row stays readable
  // through getInt64.
  big.bind(1, std::int64_t{1} << 40);
  ASSERT_TRUE(big.step());
  EXPECT_THROW(big.getLong(0), db::Error);
  EXPECT_EQ(big.getInt64(0), std::int64_t{1} << 40);
}

}  // namespace
