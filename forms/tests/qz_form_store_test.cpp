// Form templates stored in a data file: round trips, the current template,
// deletion with the page setup, and what a failure leaves behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "forms/qz_form_template.h"
#include "foundation/dao_query.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "testsupport/temp_dir.h"

namespace {

using platform::db::Database;

// Stores templates in a temporary data file and reads them back, to pin down what loading, saving,
// deleting and choosing the current template do to the tables. The fixture creates the four
// template tables and the three page setup tables, sample builds a template bound to that file,
// and loadWhole reads one back into an empty object. Tests then compare the result or count rows
// per kind and number. The failure tests drop a table or use an overlong text and expect the
// stored rows to be as they were before the call.
class FormStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.create(dir_.file("year.lvd"));
    for (const char* ddl : {
             "CREATE TABLE QzFormList(nFlag Long,nForm Long,sFna Char(200),nOpen Long,nTopNum Long)",
             "CREATE TABLE QzFormFormula(nFlag Long,nForm Long,nCol Long,nType Long,nFact Long,"
             "nLess Long,nMore Long,sFormula Char(200))",
             "CREATE TABLE QzFormTopWord(nFlag Long,nForm Long,nCol1 Long,nRow1 Long,nCol2 Long,"
             "nRow2 Long,sWords Char(100))",
             "CREATE TABLE QzFormHeadNote(nFlag Long,nForm Long,bIsTail Long,nRow Long,"
             "nColPecent Long,bIsUse Long,bIsSystem Long,sNote Char(20),sWords Char(200))",
             "CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG)",
             "CREATE TABLE QZPAGESET(nFlag LONG,sFieldMode CHAR(20),AllPage LONG,PageRow LONG)",
             "CREATE TABLE QZFONT(nFlag LONG,sFieldMode CHAR(20),nOrd LONG,lfHeight LONG,"
             "lfFaceName CHAR(60))",
         })
      db_.execute(ddl);
  }
  void TearDown() override {
    db_.close();
  }

  int count(const std::string& sql) { return DaoQueryInt(&db_, sql); }
  // Rows of one template over its four tables. A stored sample gives 1 + 3 + 3 + 4 = 11, and 0
  // means nothing of it is left.
  int rowsOf(int flag, int form) {
    int n = 0;
    for (const char* t : {"QzFormList", "QzFormFormula", "QzFormTopWord", "QzFormHeadNote"})
      n += count(std::string("Select Count(*) From ") + t + " Where nFlag=" +
                 std::to_string(flag) + " And nForm=" + std::to_string(form));
    return n;
  }

  // A template of the ledger kind with Chinese texts, a quote in its title
  // and the tab marker.
  CQzFormTemplate sample(int form) {
    CQzFormTemplate t;
    t.Bind(&db_, 120, form);
    t.sFna = "现金日记账 (O'Brien 的\"样式\")";
    t.bTabMark = true;
    t.nOpen = 1;
    t.nTopNum = 2;
    t.arFormula.resize(3);
    t.arFormula[0].Set(101, 1010, 0, 0, "日期/STRING/MID/00/0/");
    t.arFormula[1].Set(102, 1412, 2, 2, "借方金额/NUMBER/RIGHT/10/0/");
    // Quotes and slashes inside the formula have to come through the insert and the load
    // unchanged.
    t.arFormula[2].Set(100, 1412, 2, 4, "余额/NUMBER/RIGHT/12/-2/#c2/#c1+'它'");
    t.arTopWord.resize(3);
    t.arTopWord[0].Set(1, 1, 1, 2, "日期");
    t.arTopWord[1].Set(2, 1, 3, 1, "金 额");
    t.arTopWord[2].Set(2, 2, 2, 2, "借方");
    // Stored out of order: loaded by side, row, then position percentage.
    t.arHeadNote.resize(4);
    // The position percentage is the last two digits of the third value: 2005 stands at 5 and 1240
    // at 40. Sorting by the whole number would put 1240 first, so the pair tells the two orders
    // apart.
    t.arHeadNote[0].Set(1, 0, 1050, 0, 1, "操作员", "#fy");
    t.arHeadNote[1].Set(0, 0, 1240, 1, 1, "主体名", "#yy");
    t.arHeadNote[2].Set(0, 0, 2005, 0, 0, "单位", "某某 '公司'");
    t.arHeadNote[3].Set(0, 1, 890, 1, 1, "页码", "#pp/#pt");
    return t;
  }

  qztest::TempDir dir_{"qzform"};
  Database db_;
};

// Loads the four parts in turn into a new template, so nothing seen in the result can be left over
// from the one that was stored. *found gets the result of LoadListRow: 1 for a stored title row, 0
// for none.
CQzFormTemplate loadWhole(Database* db, int flag, int form, int* found) {
  CQzFormTemplate t;
  t.Bind(db, flag, form);
  *found = t.LoadListRow();
  t.LoadFormulas();
  t.LoadTopWords();
  t.LoadHeadNotes();
  return t;
}

TEST_F(FormStore, TemplateRoundTripsThroughTheDatabase) {
  CQzFormTemplate t = sample(3);
  t.StoreWhole();

  // The title is stored with its marker, the quote as written.
  {
    // Read by a plain query, since LoadListRow would split the tab off again.
    platform::db::Recordset rs(db_);
    rs.open("Select sFna From QzFormList Where nFlag=120 And nForm=3");
    ASSERT_FALSE(rs.isEof());
    EXPECT_EQ(rs.getText(0), "\t现金日记账 (O'Brien 的\"样式\")");
  }

  int found = -1;
  CQzFormTemplate back = loadWhole(&db_, 120, 3, &found);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(back.bTabMark);
  EXPECT_EQ(back.sFna, t.sFna);
  EXPECT_EQ(back.arFormula, t.arFormula);
  EXPECT_EQ(back.arTopWord, t.arTopWord);
  ASSERT_EQ(back.arHeadNote.size(), 4u);
  EXPECT_EQ(back.arHeadNote[0], t.arHeadNote[2]);  // head row 0 at 5%
  EXPECT_EQ(back.arHeadNote[1], t.arHeadNote[1]);  // head row 0 at 40%
  EXPECT_EQ(back.arHeadNote[2], t.arHeadNote[3]);  // head row 1
  EXPECT_EQ(back.arHeadNote[3], t.arHeadNote[0]);  // foot

  // Stored again from what was loaded, it loads the same.
  back.nForm = 4;
  // The notes of back are already in load order, so the whole templates can be compared here;
  // those of t are not. The number is changed first because equality includes it.
  back.StoreWhole();
  CQzFormTemplate again = loadWhole(&db_, 120, 4, &found);
  EXPECT_EQ(again, back);
}

TEST_F(FormStore, MissingTemplateLoadsEmpty) {
  // Filled on purpose: the loads have to empty the fields and lists, not only report 0.
  CQzFormTemplate t = sample(7);
  EXPECT_EQ(t.LoadListRow(), 0);
  EXPECT_EQ(t.sFna, "");
  EXPECT_FALSE(t.bTabMark);
  EXPECT_EQ(t.nOpen, 0);
  EXPECT_EQ(t.LoadFormulas(), 0);
  EXPECT_EQ(t.LoadTopWords(), 0);
  EXPECT_EQ(t.LoadHeadNotes(), 0);
  EXPECT_TRUE(t.arFormula.empty() && t.arTopWord.empty() && t.arHeadNote.empty());
}

TEST_F(FormStore, SaveReplacesTheStoredRows) {
  CQzFormTemplate t = sample(1);
  t.StoreWhole();
  t.arFormula.pop_back();
  t.arTopWord.erase(t.arTopWord.begin());
  t.arHeadNote.clear();
  // Each save replaces its own table's rows of this template; adding to them would give 3 + 2
  // columns on loading. The empty note list must remove the four stored fields.
  t.SaveFormulas();
  t.SaveTopWords();
  t.SaveHeadNotes();
  int found = 0;
  CQzFormTemplate back = loadWhole(&db_, 120, 1, &found);
  EXPECT_EQ(back.arFormula, t.arFormula);
  EXPECT_EQ(back.arTopWord, t.arTopWord);
  EXPECT_TRUE(back.arHeadNote.empty());
}

TEST_F(FormStore, SelectCurrentStoresTemplateZeroForANewKind) {
  CQzFormTemplate t = sample(5);
  // Nothing is stored for the kind yet, so LoadCurrent stores the columns and notes held in memory
  // as template 0, marks it current and reports it as found.
  t.nOpen = 0;
  EXPECT_EQ(t.LoadCurrent(), 1);
  EXPECT_EQ(t.nForm, 0);
  EXPECT_EQ(t.nOpen, 1);
  EXPECT_FALSE(t.bTabMark);
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=120 And nForm=0 And nOpen=1"), 1);
  EXPECT_EQ(count("Select Count(*) From QzFormFormula Where nFlag=120 And nForm=0"), 3);
  EXPECT_EQ(count("Select Count(*) From QzFormHeadNote Where nFlag=120 And nForm=0"), 4);
}

TEST_F(FormStore, TwoProgramsStoringANewKindAtOnceLeaveOneTemplate) {
  // Both found no template of the kind before either stored its default.
  const std::string path = db_.name();
  db_.close();
  db_.open(path);
  Database other;
  other.open(path);
  CQzFormTemplate mine = sample(0), theirs = sample(0);
  theirs.Bind(&other, 120, 0);
  EXPECT_EQ(mine.LoadListRow(), 0);
  EXPECT_EQ(theirs.LoadListRow(), 0);
  // The loads that found nothing emptied both objects, so they are filled again; the copy is bound
  // to db_ and needs its own connection back.
  mine = theirs = sample(0);
  theirs.Bind(&other, 120, 0);
  theirs.StoreWhole();
  // The second store has to replace the first one's rows: 11 rows are expected, 22 would mean that
  // both were kept.
  mine.StoreWhole();
  EXPECT_EQ(rowsOf(120, 0), 1 + 3 + 3 + 4);
  int found = 0;
  EXPECT_EQ(loadWhole(&db_, 120, 0, &found).sFna, mine.sFna);
  EXPECT_EQ(found, 1);
}

TEST_F(FormStore, SelectCurrentKeepsExactlyOneCurrentTemplate) {
  // Two current templates of kind 121, the higher number stored first; one
  // of kind 122 is current too and must stay so.
  for (const char* sql : {
           "Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(121,9,'B',1,1)",
           "Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(121,2,'A',1,1)",
           "Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(121,5,'C',0,1)",
           "Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(122,1,'D',1,1)",
       })
    db_.execute(sql);
  CQzFormTemplate t;
  // The bound number 5 has no say: the lowest current number, 2, wins, and 9 loses its mark. Count
  // 1 together with Max 2 shows that the one marked row is number 2.
  t.Bind(&db_, 121, 5);
  t.SelectCurrent();
  EXPECT_EQ(t.nForm, 2);
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=121 And nOpen=1"), 1);
  EXPECT_EQ(count("Select Max(nForm) From QzFormList Where nFlag=121 And nOpen=1"), 2);
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=122 And nOpen=1"), 1);
  EXPECT_EQ(t.LoadCurrent(), 1);
  EXPECT_EQ(t.sFna, "A");

  // No current template: template 0 is made current.
  db_.execute("Update QzFormList Set nOpen=0 Where nFlag=121");
  db_.execute("Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(121,0,'Z',0,1)");
  t.SelectCurrent();
  EXPECT_EQ(t.nForm, 0);
  EXPECT_EQ(count("Select Max(nForm) From QzFormList Where nFlag=121 And nOpen=1"), 0);
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=121 And nOpen=1"), 1);
}

TEST_F(FormStore, DeleteStoredRemovesOnlyThatTemplateAndItsPageSetup) {
  sample(1).StoreWhole();
  sample(10).StoreWhole();
  CQzFormTemplate other = sample(1);
  other.nFlag = 121;
  other.StoreWhole();
  // sFieldMode is text: 10 and 11 begin with 1, so a match on the beginning would take their rows
  // too. Each mode gets two width rows, one page row and one font row, the counts expected for the
  // three that stay.
  for (const char* mode : {"1", "10", "11", "0"}) {
    const std::string m = mode;
    db_.execute("Insert Into FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) Values(120,'" + m + "',0,30)");
    db_.execute("Insert Into FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) Values(120,'" + m + "',1,40)");
    db_.execute("Insert Into QZPAGESET(nFlag,sFieldMode,AllPage,PageRow) Values(120,'" + m + "',1,20)");
    db_.execute("Insert Into QZFONT(nFlag,sFieldMode,nOrd,lfHeight,lfFaceName) Values(120,'" + m +
                "',0,-29,'黑体')");
  }
  db_.execute("Insert Into QZPAGESET(nFlag,sFieldMode,AllPage,PageRow) Values(121,'1',1,20)");

  CQzFormTemplate::DeleteStored(120, 1, &db_);

  EXPECT_EQ(rowsOf(120, 1), 0);
  EXPECT_EQ(rowsOf(120, 10), 1 + 3 + 3 + 4);
  EXPECT_EQ(rowsOf(121, 1), 1 + 3 + 3 + 4);
  EXPECT_EQ(count("Select Count(*) From FIELDWIDTH Where SFIELDMODE='1'"), 0);
  // Limited to kind 120 because kind 121 has a page row of mode 1 as well, which must stay.
  EXPECT_EQ(count("Select Count(*) From QZPAGESET Where nFlag=120 And sFieldMode='1'"), 0);
  EXPECT_EQ(count("Select Count(*) From QZFONT Where sFieldMode='1'"), 0);
  for (const char* mode : {"10", "11", "0"}) {
    SCOPED_TRACE(mode);
    const std::string m = mode;
    EXPECT_EQ(count("Select Count(*) From FIELDWIDTH Where SFIELDMODE='" + m + "'"), 2);
    EXPECT_EQ(count("Select Count(*) From QZPAGESET Where sFieldMode='" + m + "'"), 1);
    EXPECT_EQ(count("Select Count(*) From QZFONT Where sFieldMode='" + m + "'"), 1);
  }
  EXPECT_EQ(count("Select Count(*) From QZPAGESET Where nFlag=121"), 1);
}

TEST_F(FormStore, FailedDeleteLeavesTheTemplateAsItWas) {
  sample(1).StoreWhole();
  db_.execute("Insert Into FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) Values(120,'1',0,30)");
  db_.execute("DROP TABLE QZFONT");  // the last delete fails
  // By the time the font delete fails the other rows are gone inside the transaction; the rollback
  // has to bring back all 11 and the width row, and leave no transaction open.
  EXPECT_THROW(CQzFormTemplate::DeleteStored(120, 1, &db_), platform::db::Error);
  EXPECT_EQ(rowsOf(120, 1), 1 + 3 + 3 + 4);
  EXPECT_EQ(count("Select Count(*) From FIELDWIDTH"), 1);
  EXPECT_EQ(db_.transactionDepth(), 0);
}

TEST_F(FormStore, FailedStoreWritesNothing) {
  db_.execute("DROP TABLE QzFormHeadNote");  // the last step fails
  CQzFormTemplate t = sample(2);
  EXPECT_THROW(t.StoreWhole(), platform::db::Error);
  EXPECT_EQ(count("Select Count(*) From QzFormList"), 0);
  EXPECT_EQ(count("Select Count(*) From QzFormFormula"), 0);
  EXPECT_EQ(count("Select Count(*) From QzFormTopWord"), 0);

  // A new kind: the failed store of template 0 leaves the kind without rows.
  EXPECT_THROW(t.SelectCurrent(), platform::db::Error);
  EXPECT_EQ(count("Select Count(*) From QzFormList"), 0);
  EXPECT_EQ(db_.transactionDepth(), 0);
}

TEST_F(FormStore, TooWideTextsAreRefusedBeforeAnythingIsWritten) {
  std::string hundred;  // 100 Chinese characters: exactly 200 bytes
  for (int i = 0; i < 100; ++i) hundred += "字";

  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing and get the long text as an
    // argument.
    void (*spoil)(CQzFormTemplate&, const std::string&);
    const char* inMessage;
  };
  // Widths count a Chinese character as two bytes, though in memory it takes three. Title: 200
  // plus the tab is 201. Head block: 153 bytes in memory are 51 characters, so 102 against a width
  // of 100. Prompt: ten characters and one letter are 21 against 20. The column message counts
  // from 1, so index 2 is reported as 3.
  const Case cases[] = {
      {"title with its marker", [](CQzFormTemplate& t, const std::string& h) {
         t.sFna = h;
         t.bTabMark = true;
       },
       "模板标题"},
      {"column spec", [](CQzFormTemplate& t, const std::string& h) { t.arFormula[2].sFormula = h + "x"; },
       "第 3 栏"},
      {"head block", [](CQzFormTemplate& t, const std::string& h) { t.arTopWord[1].sWords = h.substr(0, 153); },
       "表头文字"},
      {"note prompt", [](CQzFormTemplate& t, const std::string&) { t.arHeadNote[1].sNote = "一二三四五六七八九十a"; },
       "字域提示"},
      {"note content", [](CQzFormTemplate& t, const std::string& h) { t.arHeadNote[3].sWords = h + "#"; },
       "显示内容"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQzFormTemplate t = sample(6);
    t.bTabMark = false;
    c.spoil(t, hundred);
    try {
      t.StoreWhole();
      ADD_FAILURE() << "stored";
    } catch (const platform::db::Error& e) {
      EXPECT_EQ(e.code(), platform::db::errc::kFieldTooSmall);
      EXPECT_NE(e.message().find(c.inMessage), std::string::npos) << e.message();
    }
    EXPECT_EQ(rowsOf(120, 6), 0);
  }

  // Exactly the width is stored; the tab marker counts.
  CQzFormTemplate t = sample(6);
  t.bTabMark = false;
  t.sFna = hundred;
  t.StoreWhole();
  // sample sets the tab mark, so the same 200-byte title now needs 201.
  CQzFormTemplate marked = sample(8);
  marked.sFna = hundred;
  EXPECT_THROW(marked.InsertListRow(), platform::db::Error);

  // A refused save keeps the columns stored before.
  t.arFormula[0].sFormula = hundred + "/";
  EXPECT_THROW(t.SaveFormulas(), platform::db::Error);
  EXPECT_EQ(count("Select Count(*) From QzFormFormula Where nFlag=120 And nForm=6"), 3);
}

// Rewriting a stored template: delete and store again in one transaction.
TEST_F(FormStore, RewriteInOneTransaction) {
  sample(1).StoreWhole();
  CQzFormTemplate edited = sample(1);
  edited.sFna = "改过的";
  edited.arFormula.resize(1);
  const auto& n = edited.arHeadNote;
  // The braced list copies the four notes before the vector is replaced, so reading through n,
  // which refers to that same vector, still gives the old ones.
  edited.arHeadNote = {n[2], n[1], n[3], n[0]};  // the order they load in
  {
    // The outer transaction holds both steps, each of which is its own unit when called alone;
    // only this commit makes them final.
    platform::db::Transaction tx(db_);
    CQzFormTemplate::DeleteStored(120, 1, &db_);
    edited.StoreWhole();
    tx.commit();
  }
  int found = 0;
  EXPECT_EQ(loadWhole(&db_, 120, 1, &found), edited);

  // A refused store inside the rewrite leaves the old template stored.
  CQzFormTemplate bad = edited;
  // One byte over the width of 100. The store throws after the delete, so tx ends without its
  // commit and the delete is undone.
  bad.arTopWord[0].sWords = std::string(101, 'w');
  EXPECT_THROW(
      {
        platform::db::Transaction tx(db_);
        CQzFormTemplate::DeleteStored(120, 1, &db_);
        bad.StoreWhole();
        tx.commit();
      },
      platform::db::Error);
  EXPECT_EQ(loadWhole(&db_, 120, 1, &found), edited);
}

TEST_F(FormStore, ClosedDatabaseIsAnError) {
  CQzFormTemplate t;
  t.Bind(nullptr, 120, 1);
  EXPECT_THROW(t.LoadListRow(), platform::db::Error);
  EXPECT_THROW(CQzFormTemplate::DeleteStored(120, 1, nullptr), platform::db::Error);
}

}  // namespace
