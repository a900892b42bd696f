/*
 * Checks the parameter table's record class against a real database file built afresh for each
 * test. A row is keyed by two numbers and holds a name and a value; a list is stored as several
 * rows that share both numbers and the name, with the position written in front of each value.
 * Calls work on the database the object was constructed with or on one passed in, and report -1 or
 * do nothing when there is neither. Replacing has to be all or nothing: the tests make writes fail
 * and then check that the old content is still there.
 */
#include "foundation/qz_sys_cs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_query.h"
#include "platform/db/error.h"

namespace db = platform::db;

namespace {

// A data file with the parameter table, in a temporary folder.
class SysCsTest : public ::testing::Test {
 protected:
  SysCsTest() {
    // mkdtemp overwrites the X characters in place, so it needs a writable string, and the
    // folder's real name is known only after the call. A constructor cannot use the ASSERT macros,
    // hence the abort.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzsyscs-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    database.create(dir_ + "/param.db");
    database.execute(qz_syscs::kCreateTable);
    database.execute(qz_syscs::kCreateIndex);
  }
  ~SysCsTest() override {
    // The file is closed before its folder is removed; the error_code form keeps a failed removal
    // from throwing out of the destructor.
    database.close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int count(const std::string& where) {
    return DaoQueryInt(&database, "Select Count(*) From SysCsTab Where " + where);
  }
  void insert(int cs, int csN, const std::string& name, const std::string& value) {
    // The row is both the object called and the data written. It has no database of its own, so
    // the call passes one.
    CQzSysCs row;
    row.Set(cs, csN, name, value);
    ASSERT_EQ(row.Insert(row, &database), 1);
  }

  db::Database database;

 private:
  std::string dir_;
};

TEST_F(SysCsTest, CopyKeepsValuesButNotTheDatabase) {
  CQzSysCs a(&database);
  a.Set(9001, 815, "名", "值");
  CQzSysCs copy(a);
  EXPECT_EQ(copy.m_pDatabase, nullptr);
  EXPECT_EQ(copy.m_nCs, 9001);
  EXPECT_EQ(copy.m_strCsVal, "值");

  db::Database other;
  CQzSysCs target(&other);
  // Assignment takes over the values but leaves the target bound to its own database, while a
  // copy-constructed record starts with none.
  target = a;
  EXPECT_EQ(target.m_pDatabase, &other);
  EXPECT_EQ(target.m_nCsN, 815);
  EXPECT_EQ(target.m_strCsNa, "名");
}

TEST_F(SysCsTest, ReadsRowsAndValues) {
  insert(4, 13, "十二月结束日", "20241231");
  insert(9142, 1, "自动更新检测参数", "12.5");
  insert(9142, 2, "", "abc");
  insert(7, 1, "it's", "O'Brien '' 中文  ");

  CQzSysCs rec(&database);
  CQzSysCs row;
  // Filled beforehand to show that a read that finds nothing clears the row, so no stale values
  // are left for the caller.
  row.Set(1, 2, "x", "y");
  EXPECT_EQ(rec.Read(4, 12, row), 0);
  EXPECT_EQ(row.m_nCs, 0);
  EXPECT_EQ(row.m_nCsN, 0);
  EXPECT_EQ(row.m_strCsNa, "");
  EXPECT_EQ(row.m_strCsVal, "");

  ASSERT_EQ(rec.Read(4, 13, row), 1);
  EXPECT_EQ(row.m_nCs, 4);
  EXPECT_EQ(row.m_nCsN, 13);
  EXPECT_EQ(row.m_strCsNa, "十二月结束日");
  EXPECT_EQ(row.m_strCsVal, "20241231");

  // Quotes are stored and read back unchanged; trailing blanks are not kept.
  ASSERT_EQ(rec.Read(7, 1, row), 1);
  EXPECT_EQ(row.m_strCsNa, "it's");
  EXPECT_EQ(row.m_strCsVal, "O'Brien '' 中文");
  EXPECT_EQ(rec.GetValue(7, 1), "O'Brien '' 中文");

  EXPECT_EQ(rec.GetValue(4, 99), "");
  // A missing row gives -1, as does a missing database further down, while text that is not a
  // number gives 0.
  EXPECT_DOUBLE_EQ(rec.GetDouble(4, 99), -1);
  EXPECT_DOUBLE_EQ(rec.GetDouble(9142, 1), 12.5);
  EXPECT_DOUBLE_EQ(rec.GetDouble(9142, 2), 0);

  // Without any database: -1 or nothing.
  CQzSysCs none;
  EXPECT_EQ(none.Read(4, 13, row), -1);
  EXPECT_EQ(none.GetValue(4, 13), "");
  EXPECT_DOUBLE_EQ(none.GetDouble(4, 13), -1);
  std::vector<CQzSysCs> all;
  EXPECT_EQ(none.ReadAll(4, all), -1);
  EXPECT_EQ(none.Insert(row), -1);
  // Delete returns nothing to check, so the count shows that without a database the row stays.
  none.Delete(4, 13);
  EXPECT_EQ(count("Cs=4"), 1);
  // The argument is used when given.
  EXPECT_EQ(none.Read(4, 13, row, &database), 1);
}

TEST_F(SysCsTest, ReadAllAppendsInNumberOrder) {
  insert(9005, 3, "c", "3");
  insert(9005, -1, "a", "-1");
  insert(9005, 1, "b", "1");
  insert(9006, 1, "other", "x");
  // One element is there from the start: three rows are read but the size becomes four, because
  // ReadAll appends and does not clear.
  std::vector<CQzSysCs> rows(1);
  CQzSysCs rec(&database);
  EXPECT_EQ(rec.ReadAll(9005, rows), 3);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].m_nCsN, -1);
  EXPECT_EQ(rows[2].m_strCsNa, "b");
  EXPECT_EQ(rows[3].m_strCsVal, "3");
  for (const CQzSysCs& r : rows) EXPECT_EQ(r.m_pDatabase, nullptr);
}

TEST_F(SysCsTest, UpdateDeleteAndReplace) {
  insert(1201, -1, "", "1 2 3");
  insert(1201, -2, "初始模块标签索引", "0");
  CQzSysCs rec(&database);
  rec.UpdateValue(1201, -1, "4 5 '6'");
  EXPECT_EQ(rec.GetValue(1201, -1), "4 5 '6'");

  CQzSysCs row;
  row.Set(1201, -2, "初始模块标签索引", "2");
  rec.Replace(row);
  EXPECT_EQ(count("Cs=1201 And CsN=-2"), 1);
  EXPECT_EQ(rec.GetValue(1201, -2), "2");

  // A replacement that cannot be written leaves the old row.
  row.Set(1201, -2, std::string(201, 'n'), "3");
  EXPECT_THROW(rec.Replace(row), db::Error);
  EXPECT_EQ(rec.GetValue(1201, -2), "2");

  rec.Delete(1201, -1);
  EXPECT_EQ(count("Cs=1201"), 1);
}

TEST_F(SysCsTest, InsertFailureIsThrownOrReturnedByOption) {
  CQzSysCs row;
  row.Set(9, 1, "", std::string(201, 'v'));
  try {
    row.Insert(row, &database);
    FAIL() << "a value wider than its column was written";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), db::errc::kFieldTooSmall);
  }
  // With 0 as the last argument the same failure comes back as 0 instead of an exception, and the
  // reason has to be fetched from the database's last error.
  EXPECT_EQ(row.Insert(row, &database, 0), 0);
  ASSERT_NE(database.lastError(), nullptr);
  EXPECT_EQ(database.lastError()->code(), db::errc::kFieldTooSmall);
  EXPECT_EQ(count("Cs=9"), 0);
}

TEST_F(SysCsTest, ListsKeepTheirOrder) {
  CQzSysCs rec(&database);
  // Each element becomes one row with the list number 7 as its name. The value is the index padded
  // to three places and then the text, so element 0 is "  0甲" and element 2 is "  2it's".
  rec.InsertList(9000, 3, 7, {"甲", "b", "it's"}, &database);
  EXPECT_EQ(DaoQueryString(&database, "Select Rtrim(CsVal) From SysCsTab Where Cs=9000 And CsN=3 And CsNa='7' And CsVal Like '  0*'"),
            "  0甲");
  EXPECT_EQ(count("CsNa='7' And CsVal='  2it''s'"), 1);

  std::vector<std::string> list{"stale"};
  EXPECT_EQ(rec.ReadList(9000, 3, 7, list), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"甲", "b", "it's"}));

  // Eleven elements: " 10" sorts after "  9".
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back("第" + std::to_string(i) + "项");
  rec.ReplaceList(9000, 4, 7, eleven);
  EXPECT_EQ(rec.ReadList(9000, 4, 7, list), 11);
  EXPECT_EQ(list, eleven);

  // A list of 1,000 elements (three-digit indexes) reads back in order.
  std::vector<std::string> full;
  // The elements count down from 999, so an order taken from the texts and not from the indexes
  // would show. Index 999 is the last that fits in three places, which is why 1,001 elements are
  // refused below.
  for (int i = 0; i < 1000; ++i) full.push_back(std::to_string(999 - i));
  rec.ReplaceList(9000, 5, 1, full);
  EXPECT_EQ(rec.ReadList(9000, 5, 1, list), 1000);
  EXPECT_EQ(list, full);

  // Lists under other keys are left alone.
  rec.DeleteList(9000, 4, 7);
  EXPECT_EQ(rec.ReadList(9000, 4, 7, list), 0);
  EXPECT_EQ(rec.ReadList(9000, 3, 7, list), 3);

  rec.InsertList(9000, 6, 1, {}, &database);
  EXPECT_EQ(count("CsN=6"), 0);
  CQzSysCs none;
  // Without a database the list is still cleared, so the earlier content cannot pass for a result.
  EXPECT_EQ(none.ReadList(9000, 3, 7, list), -1);
  EXPECT_TRUE(list.empty());
}

TEST_F(SysCsTest, ListThatCannotBeStoredWholeIsRefusedBeforeAnythingChanges) {
  CQzSysCs rec(&database);
  const std::vector<std::string> old{"a", "b"};
  rec.ReplaceList(9000, 1, 2, old);

  std::vector<std::string> tooMany(1001, "x");
  // 中 counts as two bytes here: 98 + 2 + 98 = 198, and three for the index make 201. The longest
  // accepted text has 95 + 4 + 98 = 197, which makes 200. In UTF-8 both are 199 bytes, so a check
  // on the string's own size could not tell them apart.
  std::vector<std::string> tooLong{"ok", std::string(98, 'x') + "中" + std::string(98, 'x')};  // 198 bytes
  std::vector<std::string> longest{std::string(95, 'x') + "中中" + std::string(98, 'x')};      // 197 bytes
  for (const auto* bad : {&tooMany, &tooLong}) {
    try {
      rec.ReplaceList(9000, 1, 2, *bad);
      FAIL() << "refused list stored";
    } catch (const db::Error& e) {
      EXPECT_EQ(e.code(), db::errc::kFieldTooSmall);
      EXPECT_FALSE(e.message().empty());
    }
    // The first element of the too long list would fit, so finding no row under 8 shows that the
    // whole list is checked before anything is written.
    EXPECT_THROW(rec.InsertList(9000, 8, 2, *bad, &database), db::Error);
    std::vector<std::string> list;
    EXPECT_EQ(rec.ReadList(9000, 1, 2, list), 2);
    EXPECT_EQ(list, old);
    EXPECT_EQ(count("CsN=8"), 0);
  }

  rec.ReplaceList(9000, 1, 2, longest);
  std::vector<std::string> list;
  EXPECT_EQ(rec.ReadList(9000, 1, 2, list), 1);
  EXPECT_EQ(list, longest);
}

TEST_F(SysCsTest, ListReplacementRollsBackWhenAWriteFails) {
  CQzSysCs rec(&database);
  rec.ReplaceList(9000, 1, 2, {"a", "b"});
  // A trigger makes the second insert fail after the delete has run.
  database.execute("CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.CsVal = '  1d' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // By then the old rows are deleted and "  0c" is inserted; both steps must be undone together
  // for a and b to come back.
  EXPECT_THROW(rec.ReplaceList(9000, 1, 2, {"c", "d"}), db::Error);
  std::vector<std::string> list;
  EXPECT_EQ(rec.ReadList(9000, 1, 2, list), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
