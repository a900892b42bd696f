// The account record: re-coding of ledger records with a renamed account,
// refused deletions, the first-child move, attribute merges.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/zw_subt.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

using xm_test::BrokenModule;

// Runs the account record against a small year file, with the ledger module registered so that
// changes to an account also reach the records in PX.
class ZwSubtTest : public xm_test::YearFileTest {
 protected:
  ZwSubtTest() : YearFileTest("zw-subt") {}
  void SetUp() override {
    OpenYearFile("a.lvd", false);
    app.dataTypes.push_back(&xm);
    // Code 31 begins with the same digit as 3 but is not below it; only a dash makes a
    // sub-account. Account 5-1 is created with "1", which marks it as in use, and 8 has neither
    // children nor records.
    Exec(db, {Account("3", "三"), Account("3-1", "三一"), Account("3-1-2", "三一二"),
              Account("31", "三十一"), Account("5", "五"), Account("5-1", "五一", "1"),
              Account("6", "六"), Account("8", "八")});
    // Each record has its own date, so a test can still tell which one it was after its account
    // code has changed.
    Exec(db, {Record("20260101", "", 0, "3", 1, 1), Record("20260102", "0", 1, "3-1", 1, 2),
              Record("20260103", "0", 2, "3-1-2", -1, 3), Record("20260104", "0", 3, "31", 1, 4),
              Record("20260105", "0", 4, "6", 1, 5)});
  }

  // Sets the key and lets Select fill in the rest. A miss is reported with the code, but the
  // record is still returned.
  CZwSubt Load(const std::string& code) {
    CZwSubt rec;
    rec.KNO() = code;
    EXPECT_EQ(rec.Select(&db, 0, 0), 1) << code;
    return rec;
  }

  CXmDataType xm;
};

TEST_F(ZwSubtTest, RenamingMovesTheRecordsOfTheSubtreeOnly) {
  CZwSubt rec = Load("3");
  // The copy has to be taken before KNO changes, because Modify needs the old code to find the
  // rows to move.
  const CZwSubt old = rec;
  rec.KNO() = "7";
  ASSERT_TRUE(rec.Modify(&db, old, false));
  // 3, 3-1 and 3-1-2 become 7, 7-1 and 7-1-2, while 31 stays. Matching on the bare prefix 3 would
  // have moved it too.
  EXPECT_EQ(Rows(db, "Select KNO From PX Order By T"),
            (std::vector<std::string>{"7", "7-1", "7-1-2", "31", "6"}));
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Not In ('5','5-1','6','8') Order By KNO"),
            (std::vector<std::string>{"31", "7", "7-1", "7-1-2"}));
}

TEST_F(ZwSubtTest, FailingRecodeChangesNothing) {
  BrokenModule broken;
  // The broken module joins the ledger module, so the rename fails partway. The dump covers all
  // tables, so neither XM nor PX may keep any part of it.
  app.dataTypes.push_back(&broken);
  const std::string before = Dump(db);
  CZwSubt rec = Load("3");
  const CZwSubt old = rec;
  rec.KNO() = "7";
  EXPECT_THROW(rec.Modify(&db, old, false), platform::db::Error);
  EXPECT_EQ(Dump(db), before);
}

TEST_F(ZwSubtTest, DeletionRefusedBySubAccountInUseAndByRecords) {
  // Account 5 has no records of its own; its child 5-1 being in use is enough to refuse.
  CZwSubt inUse = Load("5");
  EXPECT_FALSE(inUse.DeleteCode(&db, false));
  CZwSubt withRecords = Load("6");
  EXPECT_FALSE(withRecords.DeleteCode(&db, false));
  CZwSubt free = Load("8");
  EXPECT_TRUE(free.DeleteCode(&db, false));
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO In ('5','5-1','6','8') Order By KNO"),
            (std::vector<std::string>{"5", "5-1", "6"}));
}

TEST_F(ZwSubtTest, FirstChildTakesOverTheParentsRecords) {
  CZwSubt child;
  child.KNO() = "6-1";
  child.NA() = "六一";
  child.CLAS() = 2;
  child.OP() = "0";
  child.FZ() = "0";
  // Account 6 had no children and one record. Inserting 6-1 beneath it moves that record down, so
  // the parent no longer holds entries directly.
  ASSERT_TRUE(child.Insert(&db, false));
  EXPECT_EQ(Rows(db, "Select KNO From PX Where T='20260105'"), (std::vector<std::string>{"6-1"}));
}

TEST_F(ZwSubtTest, MergeKeepsAuxiliaryAccountingOfAParent) {
  CZwSubt flags, values;
  flags.FZ() = "1";
  values.FZ() = "1";
  CZwSubt parent = Load("3");
  CZwSubt leaf = Load("3-1-2");
  // MergeEditValue changes the flags it is given, so each call gets its own copy. For 3, which has
  // sub-accounts, it clears the FZ flag, and the value is then not applied; the leaf keeps it.
  CZwSubt parentFlags = flags, leafFlags = flags;
  parent.MergeEditValue(&db, parentFlags, values);
  leaf.MergeEditValue(&db, leafFlags, values);
  EXPECT_EQ(parentFlags.FZ(), "0");
  EXPECT_EQ(leafFlags.FZ(), "1");
}

TEST_F(ZwSubtTest, TableFlagNamesTheTables) {
  // The constructor argument picks the table: the default is XM, and 1 is Subt.
  CZwSubt xmRec, subt(1);
  std::string table;
  std::vector<std::string> names;
  xmRec.GetTableDef(table, names);
  EXPECT_EQ(table, "XM");
  EXPECT_EQ(names[3], "#-#KNO");
  EXPECT_EQ(names[13], "K4");
  subt.GetTableDef(table, names);
  EXPECT_EQ(table, "Subt");
  std::vector<std::string> queries;
  subt.KNO() = "1";
  subt.GetReferenceQueries(queries);
  // The ledger refers only to XM; a Subt code has no ledger references.
  EXPECT_EQ(queries, (std::vector<std::string>{"Subt Where OP<>'0' And (KNO='1' Or KNO Like '1-*')"}));
  xmRec.KNO() = "1";
  xmRec.GetReferenceQueries(queries);
  // For XM the ledger adds its own PX query. The dash in the pattern takes in 1-1 but leaves out
  // 11.
  EXPECT_EQ(queries.back(), "PX where (KNO='1' Or KNO Like '1-*')");
  std::vector<CZwSubt> copies;
  xmRec.NA() = "现金";
  // The copies follow the order of the codes and differ from the source only in KNO.
  xmRec.CopyForCodes({"1-1", "1-2"}, copies);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1].KNO(), "1-2");
  EXPECT_EQ(copies[1].NA(), "现金");
}

TEST_F(ZwSubtTest, CurrencyName) {
  Exec(db, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"});
  EXPECT_EQ(GetCurrencyName("0001", &db), "美元");
  EXPECT_EQ(GetCurrencyName("0002", &db), "");
  // A quote in the code has to be treated as part of the value; it finds nothing and raises no SQL
  // error.
  EXPECT_EQ(GetCurrencyName("x'y", &db), "");
}

}  // namespace
