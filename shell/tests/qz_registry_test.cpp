// The module registry of the application object, with scripted modules.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "forms/qz_data_type.h"
#include "formula/qz_var.h"
#include "platform/framework/doc_template.h"
#include "shell/qz_app.h"
#include "testsupport/temp_dir.h"

namespace {

using platform::db::Database;

// A module whose answers are set by the test.
class ScriptedModule : public CQzDataType {
 public:
  // The number given here drives much of what the tests expect. It is the key for FindDataType,
  // the front part of the permission codes (2 with item "05" gives "0205") and the thousands of
  // the carry codes (2 with 103 gives 2103).
  explicit ScriptedModule(int soft, std::string label = "模块") {
    m_nSoft = soft;
    m_strLabel = std::move(label);
  }
  // Code and name lists belong together by index, so a test must fill both to the same length. The
  // overrides below copy them out without comparing sizes.
  std::vector<std::string> extraCodes, extraNames, items, itemNames;
  std::vector<int> appOps;
  std::vector<std::string> appOpNames;
  std::vector<int> ownOps;
  std::vector<std::string> ownOpNames;
  std::vector<std::string> refTables, refFields, refConditions;
  std::vector<int> carryCodes;
  std::vector<std::string> carryNames, carryTables;
  std::vector<std::string> copyTables;
  bool monthAnswer = true;
  // Zero means that this module does not know the function, and the application goes on to the
  // next one. Any other value, negative ones included, ends the search.
  int functionAnswer = 0;
  std::string text;
  // Several modules can point at one string, which then shows the order of calls across modules
  // and not just within one. The string belongs to the test. While the pointer is null nothing is
  // recorded.
  std::string* trace = nullptr;

  // Appends and keeps what the vectors already hold. GetLogOperations and GetCarryItems below
  // assign instead and so replace the caller's contents.
  void GetExtraPowers(std::vector<std::string>* codes, std::vector<std::string>* names) override {
    codes->insert(codes->end(), extraCodes.begin(), extraCodes.end());
    names->insert(names->end(), extraNames.begin(), extraNames.end());
  }
  void GetPowerItems(std::vector<std::string>* i, std::vector<std::string>* names) override {
    i->insert(i->end(), items.begin(), items.end());
    names->insert(names->end(), itemNames.begin(), itemNames.end());
  }
  void AddAppLogOperations(std::vector<int>* numbers, std::vector<std::string>* names) override {
    numbers->insert(numbers->end(), appOps.begin(), appOps.end());
    names->insert(names->end(), appOpNames.begin(), appOpNames.end());
  }
  void GetLogOperations(std::vector<int>* numbers, std::vector<std::string>* names) override {
    *numbers = ownOps;
    *names = ownOpNames;
  }
  void GetReferences(const std::string& kind, std::vector<std::string>* tables,
                     std::vector<std::string>* fields, std::vector<std::string>* conditions) override {
    // For another kind the three vectors stay as they came. The test that counts under "OTHER"
    // relies on this to get a result without any table being named.
    if (kind != "OPR") return;
    tables->insert(tables->end(), refTables.begin(), refTables.end());
    fields->insert(fields->end(), refFields.begin(), refFields.end());
    conditions->insert(conditions->end(), refConditions.begin(), refConditions.end());
  }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = carryCodes;
    *names = carryNames;
    *tables = carryTables;
  }
  void GetCopyTables(platform::db::Database*, std::vector<std::string>* tables) override {
    tables->insert(tables->end(), copyTables.begin(), copyTables.end());
  }
  bool CanChangeMonth(int n, const std::string& o, const std::string& v) override {
    // The question is recorded before the answer is given, so a refusing module still shows up in
    // the trace.
    if (trace) *trace += StrFormat("ask%d %d %s>%s;", m_nSoft, n, o, v);
    return monthAnswer;
  }
  void OnMonthChanged(int n, const std::string& o, const std::string& v) override {
    if (trace) *trace += StrFormat("changed%d %d %s>%s;", m_nSoft, n, o, v);
  }
  int CallFunction(CCaculateChild*, const std::string& name, const std::string&, std::string* value,
                   int*) override {
    if (trace) *trace += StrFormat("call%d %s;", m_nSoft, name);
    // The value is written for a nonzero answer, including a negative one, and is left alone at
    // zero. Its text names the module that answered, as in "by 3".
    if (functionAnswer) *value = "by " + std::to_string(m_nSoft);
    return functionAnswer;
  }
  void OnModuleNotify(int n, const std::string& t) override {
    if (trace) *trace += StrFormat("notify%d %d %s;", m_nSoft, n, t);
  }
  std::string GetModuleText() override { return text; }
  // The set is left untouched. The trace entry alone tells the test that this module was reached.
  void GetDefaultVars(CQzVarSet&) override {
    if (trace) *trace += StrFormat("vars%d;", m_nSoft);
  }
  void GetDefaultPageSetup(int nFlag, const std::string& mode, CQzPageSetup*) override {
    if (trace) *trace += StrFormat("page%d %d %s;", m_nSoft, nFlag, mode);
  }
};

// Makes one string of "code=name " pairs, so that a single comparison covers codes, names and
// their order. A code without a name shows as "?", while names beyond the last code are not shown.
std::string Join(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) out += a[i] + "=" + (i < b.size() ? b[i] : "?") + " ";
  return out;
}

TEST(ModuleRegistry, LookupsAndRegistration) {
  CQzApp app;
  EXPECT_EQ(app.FindDataType(2), nullptr);  // empty list
  EXPECT_EQ(app.GetCurrentDataType(), nullptr);
  // The third module repeats number 2 on purpose. The registry accepts both, and the order of
  // registration decides which one a lookup returns.
  ScriptedModule ledger(2), report(3), second(2);
  auto* first = new platform::DocTemplate(120, nullptr, nullptr, nullptr);
  app.AddDataType(&ledger, first);  // kept by the application object without a platform application
  app.AddDataType(&report, nullptr);
  app.AddDataType(&second, nullptr);
  app.AddDataType(&ledger, nullptr);  // once only
  ASSERT_EQ(app.m_arDataType.size(), 3u);
  EXPECT_EQ(app.FindDataType(2), &ledger);  // the first of its number
  EXPECT_EQ(app.FindDataType(3), &report);
  EXPECT_EQ(app.FindDataType(5), nullptr);
  EXPECT_EQ(app.FindDataType(0), nullptr);
  // The selected tab is a position in m_arDataType, not a module number: tab 1 gives the report
  // module, whose number is 3. The values -1 and 3 lie just outside the three entries and must
  // give null.
  for (const auto& [tab, expected] : std::vector<std::pair<int, CQzDataType*>>{
           {-1, nullptr}, {0, &ledger}, {1, &report}, {2, &second}, {3, nullptr}}) {
    app.m_nSelectedTab = tab;
    EXPECT_EQ(app.GetCurrentDataType(), expected) << tab;
  }
  // A descriptor registering itself reaches the installed application.
  ScopedQzApp scope(&app);
  ScriptedModule later(7);
  later.AddTemplate(new platform::DocTemplate(130, nullptr, nullptr, nullptr));
  EXPECT_EQ(app.FindDataType(7), &later);
}

TEST(ModuleRegistry, PermissionCatalogue) {
  CQzApp app;
  ScriptedModule ledger(2), report(3);
  // "0006" is already in the application's own list, so the name given here must not appear in the
  // result. "0002" is new and is kept with this module's name, which makes the report module's
  // "0002" the one that is dropped.
  ledger.extraCodes = {"0002", "0201", "0006"};
  ledger.extraNames = {"账务A", "账户设置", "备份重名"};
  ledger.items = {"05", "13"};
  ledger.itemNames = {"录入", "查询"};
  report.extraCodes = {"0002", "0301"};
  report.extraNames = {"账务B", "报表"};
  // Item codes are built from module number and item, so these become 0305 and 0301. The latter
  // equals the extra code "0301" above, and the expected list holds both, because items are added
  // without looking for duplicates.
  report.items = {"05", "01"};  // 0305 twice: the items are not cut
  report.itemNames = {"报表录入", "报表甲"};
  app.m_arDataType = {&ledger, &report};
  // The old entries must be gone afterwards: the list is built anew and not added to what the
  // caller passes.
  std::vector<std::string> codes{"stale"}, names{"stale"};
  app.GetPowerList(codes, names);
  EXPECT_EQ(Join(codes, names),
            "0001=系统管理 0006=数据备份 0003=数据关系检测 0004=数据关系主题操纵 0005=特殊打印设置 "
            "0007=SQL语言数据维护 0012=导出文档 0002=账务A 0201=账户设置 0301=报表 "
            "0205=录入 0213=查询 0305=报表录入 0301=报表甲 ");
  // Module numbers of two digits and more keep the last four characters.
  EXPECT_EQ(CQzDataType::GetPowerCode(12, "05"), "1205");
}

TEST(ModuleRegistry, LogOperationCatalogue) {
  CQzApp app;
  ScriptedModule ledger(2);
  // Of these four, 8 is taken by the application and the second 40 repeats the first. That leaves
  // 40 and 41 after the application's 22 entries, 24 in all.
  ledger.appOps = {8, 40, 41, 40};
  ledger.appOpNames = {"冒名", "币种设置", "汇率设置", "重复"};
  app.m_arDataType = {&ledger};
  std::vector<int> numbers;
  std::vector<std::string> names;
  app.GetLogOperations(numbers, names);
  ASSERT_EQ(numbers.size(), 24u);
  const std::vector<int> head(numbers.begin(), numbers.begin() + 22);
  // Position and number differ in this list: 19 stands at index 7, so number 8 is found at index 8
  // and number 29 at index 21. The name checks below use these positions.
  EXPECT_EQ(head, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 19, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                     22, 23, 29}));
  EXPECT_EQ(names[8], "整理数据文件");  // the application's name wins over the module's 8
  EXPECT_EQ(names[21], "导出文档");
  EXPECT_EQ(numbers[22], 40);
  EXPECT_EQ(names[22], "币种设置");
  EXPECT_EQ(numbers[23], 41);
}

TEST(ModuleRegistry, CarryItemsOfAllModules) {
  CQzApp app;
  ScriptedModule ledger(2), report(3);
  ledger.carryCodes = {3, 103, 104};
  ledger.carryNames = {"汇率", "余额", "利率"};
  ledger.carryTables = {"WBR", "XM", "LL"};
  // 203 is missing from the result: its last two digits repeat those of 103, taken earlier from
  // module 2. The code 3 ends the same way but lies below 100, and it is kept for both modules, as
  // 2003 and 3003.
  report.carryCodes = {203, 205, 3};
  report.carryNames = {"重号", "报表", "零类"};
  report.carryTables = {"A", "B", "C"};
  app.m_arDataType = {&ledger, &report};
  std::vector<int> codes;
  std::vector<std::string> names, tables;
  app.GetCarryItems(codes, names, tables);
  EXPECT_EQ(codes, (std::vector<int>{2003, 2103, 2104, 3205, 3003}));
  // The name and table of the dropped code go with it, so the three lists still match by index.
  EXPECT_EQ(names, (std::vector<std::string>{"汇率", "余额", "利率", "报表", "零类"}));
  EXPECT_EQ(tables, (std::vector<std::string>{"WBR", "XM", "LL", "B", "C"}));
}

class References : public ::testing::Test {
 protected:
  void SetUp() override {
    db.create(dir.file("2006.lvd"));
    db.execute("Create Table PX(OPNO Char(3),KNO Char(20))");
    db.execute("Create Table LOGX(OP Char(3),K Long)");
    // The three lists are read by index: PX.OPNO without a condition, LOGX.OP with K>0. The
    // condition starts with " And" because it continues a Where clause that already compares the
    // field.
    module.refTables = {"PX", "LOGX"};
    module.refFields = {"OPNO", "OP"};
    module.refConditions = {"", " And K>0"};
    app.m_arDataType = {&module};
  }
  // Members are destroyed in reverse order, so the database object declared after the directory
  // goes before it.
  qztest::TempDir dir{"qzrefs"};
  Database db;
  CQzApp app;
  ScriptedModule module{2};
};

TEST_F(References, CountAndRenameACodeHoldingAQuote) {
  // True means that no row holds the code, so it is free to be deleted or changed. The code is
  // passed raw, and its quote has to be doubled on the way into the SQL text, or it would end the
  // literal early.
  EXPECT_TRUE(app.CountReferences(&db, "OPR", "1'2"));
  db.execute("Insert Into LOGX(OP,K) Values('1''2',0)");
  EXPECT_TRUE(app.CountReferences(&db, "OPR", "1'2"));  // the condition leaves it out
  db.execute("Insert Into PX(OPNO,KNO) Values('1''2','1001')");
  EXPECT_FALSE(app.CountReferences(&db, "OPR", "1'2"));
  // The whole value is compared: "1" is not found in a row holding "1'2".
  EXPECT_TRUE(app.CountReferences(&db, "OPR", "1"));
  EXPECT_TRUE(app.CountReferences(&db, "OTHER", "1'2"));  // no module names a table

  db.execute("Insert Into LOGX(OP,K) Values('1''2',5)");
  // Renaming applies the same conditions as counting. Of the two LOGX rows the one with K=5
  // changes and the one with K=0 keeps the old code.
  app.RenameReferences(&db, "OPR", "1'2", "9'9");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX Where OPNO='9''9'"), 1);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From LOGX Where OP='9''9'"), 1);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From LOGX Where OP='1''2'"), 1);  // K=0 stays
  EXPECT_TRUE(app.CountReferences(&db, "OPR", "1'2"));  // only the K=0 row is left
  EXPECT_FALSE(app.CountReferences(&db, "OPR", "9'9"));
}

TEST_F(References, NumbersAndAFailingCountRefuses) {
  module.refTables = {"LOGX"};
  module.refFields = {"K"};
  module.refConditions = {""};
  const int five = 5, six = 6;
  // With a number pointer the field is compared with the number, and the empty text code plays no
  // part. This is needed for a numeric column such as K.
  EXPECT_TRUE(app.CountReferences(&db, "OPR", "", &five));
  db.execute("Insert Into LOGX(OP,K) Values('x',5)");
  EXPECT_FALSE(app.CountReferences(&db, "OPR", "", &five));
  app.RenameReferences(&db, "OPR", "", "", &five, &six);
  EXPECT_EQ(DaoQueryInt(&db, "Select Max(K) From LOGX"), 6);
  // A table that does not exist: the count fails and the value stays.
  module.refTables = {"NOSUCH"};
  // A count that cannot be carried out answers like a code in use, so the caller does not go on to
  // delete something still referred to. Renaming has no such answer to give and lets the database
  // error through.
  EXPECT_FALSE(app.CountReferences(&db, "OPR", "", &five));
  EXPECT_THROW(app.RenameReferences(&db, "OPR", "", "", &five, &six), platform::db::Error);
}

TEST(ModuleRegistry, BroadcastsAskEveryModuleInOrder) {
  CQzApp app;
  std::string trace;
  ScriptedModule ledger(2), report(3);
  ledger.trace = report.trace = &trace;
  app.m_arDataType = {&ledger, &report};

  EXPECT_TRUE(app.CanChangeMonth(5, "20060501", "20060505"));
  ledger.monthAnswer = false;
  EXPECT_FALSE(app.CanChangeMonth(6, "a", "b"));  // the report module is not asked
  // This broadcast does not ask again: both modules are told, although the ledger module still
  // answers no to CanChangeMonth.
  app.OnMonthChanged(5, "20060501", "20060505");
  EXPECT_EQ(trace,
            "ask2 5 20060501>20060505;ask3 5 20060501>20060505;ask2 6 a>b;"
            "changed2 5 20060501>20060505;changed3 5 20060501>20060505;");

  trace.clear();
  std::string value;
  int type = 0;
  EXPECT_EQ(app.CallModuleFunction(nullptr, "KM", "", &value, &type), 0);
  report.functionAnswer = 1;
  EXPECT_EQ(app.CallModuleFunction(nullptr, "KM", "", &value, &type), 1);
  EXPECT_EQ(value, "by 3");
  ledger.functionAnswer = -2;  // a failure stops the search too
  EXPECT_EQ(app.CallModuleFunction(nullptr, "KM", "", &value, &type), -2);
  // Three searches give five calls: the first finds nobody, the second ends at module 3, and the
  // third stops at module 2 with its -2.
  EXPECT_EQ(trace, "call2 KM;call3 KM;call2 KM;call3 KM;call2 KM;");

  trace.clear();
  app.NotifyModules(4, "通知");
  EXPECT_EQ(trace, "notify2 4 通知;notify3 4 通知;");
  ledger.text = "A;";
  report.text = "B;";
  EXPECT_EQ(app.GetInterfaceFormats(), "A;B;");
  // The lists start filled so that the checks can tell emptied from untouched.
  std::vector<int> numbers{1};
  std::vector<std::string> names{"x"};
  app.GetPrintFields(0, -1, numbers, names, nullptr);
  EXPECT_TRUE(numbers.empty());
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(app.CanDeleteAccount("XM", "1001"));

  trace.clear();
  CQzVarSet set;
  app.GetDefaultVars(3, set);  // only the module asked for
  // No module has the number 5, so the call leaves no trace and does not fail.
  app.GetDefaultVars(5, set);
  // Unlike the variables, the page setup goes to all registered modules, in order of registration.
  app.GetDefaultPageSetup(120, "1,2", nullptr);
  EXPECT_EQ(trace, "vars3;page2 120 1,2;page3 120 1,2;");
}

TEST(ModuleRegistry, CopyTablesAfterTheFrameworkInOneTransaction) {
  qztest::TempDir dir("qzcopy");
  CQzApp app;
  ScriptedModule ledger(2);
  ledger.copyTables = {"XM"};
  app.m_arDataType = {&ledger};
  Database source, target;
  source.create(dir.file("2006.lvd"));
  target.create(dir.file("2007.lvd"));
  // Both files need the framework's tables and XM beforehand, as the copy moves rows and creates
  // no tables. XM is made by hand because ScriptedModule creates none.
  for (Database* db : {&source, &target}) {
    app.CreateTables(db);
    db->execute("Create Table XM(KNO Char(20),NA Char(40))");
  }
  // The default rows go into the source alone, so what the target holds later came through the
  // copy.
  app.InsertDefaultRows(&source, 2006);
  source.execute("Insert Into XM(KNO,NA) Values('1001','现金')");
  source.execute("Insert Into OPR(OPNO,NA,PSD) Values('103','张三','')");
  std::string failed = "none";
  ASSERT_TRUE(app.GetCopyTables(&source, &target, &failed));
  // The name is written on failure only; after success the caller's text is unchanged.
  EXPECT_EQ(failed, "none");
  // Three rows are the one for 103 inserted above and two from the default rows.
  EXPECT_EQ(DaoQueryInt(&target, "Select Count(*) From OPR"), 3);
  EXPECT_EQ(DaoQueryInt(&target, "Select Count(*) From XM Where NA='现金'"), 1);
  EXPECT_EQ(DaoQueryInt(&target, "Select Count(*) From SysCsTab Where CS=4"), 13);

  // A module table missing in the target: nothing of the copy stays.
  ledger.copyTables = {"NOSUCH"};
  Database other;
  other.create(dir.file("2008.lvd"));
  app.CreateTables(&other);
  EXPECT_FALSE(app.GetCopyTables(&source, &other, &failed));
  EXPECT_EQ(failed, "NOSUCH");
  // The framework's tables are copied before the module's, so OPR had been filled when NOSUCH
  // failed. Zero rows here show that the rollback took those back too.
  EXPECT_EQ(DaoQueryInt(&other, "Select Count(*) From OPR"), 0);
  // The failed copy must also close its transaction, or later writes to this database would land
  // inside it.
  EXPECT_EQ(other.transactionDepth(), 0);
}

// The month store asks the real registry: a module's refusal keeps the date.
TEST(ModuleRegistry, SavingAMonthThroughTheModules) {
  qztest::TempDir dir("qzregmonth");
  CQzApp app;
  ScopedQzApp scope(&app);
  std::string trace;
  ScriptedModule ledger(2), report(3);
  ledger.trace = report.trace = &trace;
  app.m_arDataType = {&ledger, &report};
  // QzSaveMonth takes no database argument, so the test has to create its file in the installed
  // application's own database.
  Database* db = app.m_env.GetDatabase();
  db->create(dir.file("2006.lvd"));
  app.CreateTables(db);
  app.InsertDefaultRows(db, 2006);

  report.monthAnswer = false;
  // The new date comes before the old one here, the reverse of CanChangeMonth and OnMonthChanged,
  // as the trace below shows.
  EXPECT_FALSE(QzSaveMonth(5, "20060505", "20060501"));
  // The default rows give month 5 the date 20060501, which is why that is passed as the old value
  // and expected again after the refusal.
  EXPECT_EQ(QzGetMonthDate(db, 5, false), "20060501");
  EXPECT_EQ(trace, "ask2 5 20060501>20060505;ask3 5 20060501>20060505;");
  report.monthAnswer = true;
  trace.clear();
  EXPECT_TRUE(QzSaveMonth(5, "20060505", "20060501"));
  EXPECT_EQ(QzGetMonthDate(db, 5, false), "20060505");
  EXPECT_EQ(trace,
            "ask2 5 20060501>20060505;ask3 5 20060501>20060505;changed2 5 20060501>20060505;"
            "changed3 5 20060501>20060505;");
}

}  // namespace
