#include "formula/qz_var.h"

#include <gtest/gtest.h>

#include "foundation/dao_query.h"
#include "platform/db/error.h"
#include "year_fixture.h"

namespace {

using VarSetTest = YearFileTest;

TEST(VarItem, EqualityAndCopies) {
  CQzVarItem a("#a", "1+2", 4, "note");
  CQzVarItem b = a;
  EXPECT_EQ(a, b);
  b.note = "Note";
  EXPECT_NE(a, b);
  CQzVarSet s1, s2;
  s1.nSoft = 3;
  s1.Add(a);
  s1.Add(CQzVarItem("#b", "2", 4, ""));
  s2.Add(CQzVarItem("#b", "2", 4, ""));
  s2.Add(a);
  EXPECT_NE(s1, s2);  // same items in another order
  CQzVarSet s3 = s1;
  s3.nSoft = 9;  // module and report numbers do not count
  EXPECT_EQ(s1, s3);
}

// A name finds the first item of exactly that name: not one that shares
// its length, its first or last character, or begins or ends like it.
TEST(VarSet, FindsTheItemOfExactlyThatName) {
  CQzVarSet set;
  for (const char* name : {"#ab", "#b", "#a", "#xb", "#", "#a", "#k"})
    set.Add(CQzVarItem(name, name, 4, ""));
  set.items[5].expression = "second #a";
  const struct {
    const char* name;
    int index;  // -1: none
  } cases[] = {{"#a", 2},  {"#b", 1},   {"#ab", 0}, {"#xb", 3}, {"#", 4},    {"#k", 6},
               {"#c", -1}, {"#cb", -1}, {"b", -1},  {"", -1},   {"#ab ", -1}};
  for (const auto& c : cases) {
    const CQzVarItem* item = set.FindItem(c.name);
    EXPECT_EQ(item ? static_cast<int>(item - set.items.data()) : -1, c.index) << c.name;
  }
}

TEST(VarSet, DefaultsOfModuleZero) {
  CQzVarSet set;
  set.nNo = 5;
  set.flag = 2;
  set.SetDefault();
  ASSERT_EQ(set.GetSize(), 3);
  EXPECT_EQ(set.GetAt(0), CQzVarItem("#z", "zw()", 5, "当前账务数据文件名"));
  EXPECT_EQ(set.GetAt(1), CQzVarItem("#y", "pzt(1)", 4, "当前业务月"));
  EXPECT_EQ(set.GetAt(2), CQzVarItem("#y1", "\"1:\"+str(pzt(1))", 5, "一月至当前业务月"));
  EXPECT_EQ(set.nNo, 0);
  EXPECT_EQ(set.flag, 0);
  set.SetDefault();
  EXPECT_EQ(set.GetSize(), 6);

  CQzVarItem found;
  EXPECT_TRUE(set.Find("#y1", found));
  EXPECT_EQ(found.type, 5);
  EXPECT_FALSE(set.Find("#Y1", found));  // case counts
  set.RemoveAll();
  EXPECT_FALSE(set.Find("#z", found));
}

TEST_F(VarSetTest, DefaultsOfOtherModulesComeFromTheirDescriptor) {
  app.defaultVars = [](int nSoft, CQzVarSet& set) {
    if (nSoft == 3) set.Add(CQzVarItem("#d", "bb()", 5, "当前报表"));
  };
  CQzVarSet set;
  set.nSoft = 3;
  set.SetDefault();
  ASSERT_EQ(set.GetSize(), 1);
  EXPECT_EQ(set.GetAt(0).name, "#d");
  CQzVarSet none;
  none.nSoft = 7;  // no descriptor has module 7
  none.SetDefault();
  EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(VarSetTest, SaveAndLoadRoundTrip) {
  CQzVarSet set;
  set.nSoft = 3;
  set.nNo = 12;
  set.Add(CQzVarItem("#z", "zw()", 5, "当前账务数据文件名"));
  set.Add(CQzVarItem("#y", "sql('Select NA From OPR Where OPNO=''101''', 2)", 100, "it's"));
  set.Save(&year);
  // Another set of the same module is not touched by saving this one.
  CQzVarSet other;
  other.nSoft = 3;
  other.nNo = 13;
  other.Add(CQzVarItem("#a", "1", 4, ""));
  other.Save(&year);

  CQzVarSet loaded;
  loaded.nSoft = 3;
  loaded.nNo = 12;
  loaded.Load(&year);
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_EQ(loaded.GetAt(0), set.GetAt(1));  // ordered by name: #y before #z
  EXPECT_EQ(loaded.GetAt(1), set.GetAt(0));
  loaded.Load(&year);  // Load appends
  EXPECT_EQ(loaded.GetSize(), 4);

  CQzVarSet empty;
  empty.nSoft = 3;
  empty.nNo = 12;
  empty.Save(&year);
  EXPECT_EQ(DaoQueryInt(&year, "Select Count(*) From QZVAR Where nSoft=3 And nNo=12"), 0);
  EXPECT_EQ(DaoQueryInt(&year, "Select Count(*) From QZVAR Where nSoft=3 And nNo=13"), 1);
}

TEST_F(VarSetTest, LoadTrimsTrailingBlanks) {
  year.execute("INSERT INTO QZVAR VALUES(0,0,'#z  ','zw()   ','文件  ',5)");
  year.execute("INSERT INTO QZVAR VALUES(0,0,'#y','pzt(1)','',4)");
  CQzVarSet set;
  set.Load(&year);
  ASSERT_EQ(set.GetSize(), 2);
  EXPECT_EQ(set.GetAt(0).name, "#y");
  EXPECT_EQ(set.GetAt(1), CQzVarItem("#z", "zw()", 5, "文件"));
}

TEST_F(VarSetTest, EmptyTypeLeftByAPeerReadsAsAutomatic) {
  // A row whose NTYPE is empty is shown as automatic by the dialog; it must
  // load, evaluate and save as automatic, never as the empty-column marker.
  year.execute("INSERT INTO QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#a','1',NULL,NULL)");
  year.execute("INSERT INTO QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#b','2','',4)");
  CQzVarSet set;
  set.Load(&year);
  ASSERT_EQ(set.GetSize(), 2);
  EXPECT_EQ(set.GetAt(0), CQzVarItem("#a", "1", 100, ""));
  EXPECT_EQ(set.GetAt(1).type, 4);
  set.Save(&year);
  EXPECT_EQ(DaoQueryInt(&year, "Select Count(*) From QZVAR Where NTYPE=100 And SVAR='#a'"), 1);
}

TEST_F(VarSetTest, OverLongVariableLosesNothing) {
  CQzVarSet set;
  set.Add(CQzVarItem("#a", "1", 4, ""));
  set.Add(CQzVarItem("#b", "2", 4, ""));
  set.Save(&year);

  CQzVarSet changed = set;
  changed.SetAt(0, CQzVarItem("#a", "3", 4, ""));
  // Six Chinese characters are 12 bytes wide: too long for SVAR (10).
  changed.Add(CQzVarItem("#变量名太长了", "4", 4, ""));
  try {
    changed.Save(&year);
    FAIL() << "an over-long name was saved";
  } catch (const platform::db::Error& e) {
    EXPECT_EQ(e.code(), platform::db::errc::kFieldTooSmall);
    EXPECT_NE(e.message().find("SVAR"), std::string::npos);
  }
  CQzVarSet loaded;
  loaded.Load(&year);
  EXPECT_EQ(loaded, set);

  // A failure inside the database rolls the deletion back as well.
  year.execute("CREATE TRIGGER refuse BEFORE INSERT ON QZVAR WHEN NEW.SVAR='#bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  changed.items.pop_back();
  changed.Add(CQzVarItem("#bad", "5", 4, ""));
  EXPECT_THROW(changed.Save(&year), platform::db::Error);
  CQzVarSet again;
  again.Load(&year);
  EXPECT_EQ(again, set);
}

}  // namespace
