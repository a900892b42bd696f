// The ledger module's registration and catalogues.
#include <gtest/gtest.h>

#include <memory>

#include "forms/qz_doc_template.h"
#include "formula/qz_var.h"
#include "ledger/tests/ledger_fixture.h"
#include "platform/framework/application.h"
#include "ledger/zw_subt.h"
#include "ui/qz_page_setup.h"

using xm_test::Rows;

namespace {

TEST(XmDataType, RegisterMakesTheNineKindsInOrder) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages(&messages);
  auto app = std::make_unique<platform::Application>();
  FakeQzApp shell;
  // The templates arrive as raw pointers; wrapping each one here makes the application its owner,
  // and its list is what the test walks further down.
  shell.addTemplate = [&](platform::DocTemplate* t) {
    app->addDocTemplate(std::unique_ptr<platform::DocTemplate>(t));
  };
  ScopedQzApp scope(&shell);
  CXmDataType xm;
  xm.Initialize();
  EXPECT_EQ(xm.GetSoft(), 2);
  EXPECT_EQ(xm.GetMenuID(), 310);
  EXPECT_FALSE(xm.GetLabel().empty());
  // The registry holds the address of the module, not a copy, so the module has to live as long as
  // it is looked up there.
  ASSERT_EQ(shell.dataTypes, (std::vector<CQzDataType*>{&xm}));

  struct Row {
    int nFlag;
    bool copies;
    std::string title, note, power;
    int icon;
  };
  std::vector<Row> rows;
  for (const auto& t : app->docTemplates()) {
    auto* q = dynamic_cast<CQzDocTemplate*>(t.get());
    // Only templates of the ledger's own number, 2, are compared; the cast gives null for a
    // template of another class, which is skipped as well.
    if (!q || q->GetSoft() != 2) continue;
    // This has to stop the test, because the next line reads entry 0 without a check.
    ASSERT_EQ(q->Entries().size(), 1u);
    const CQzTemplateEntry& e = q->Entries()[0];
    EXPECT_EQ(q->resourceId(), 310);
    EXPECT_EQ(e.nForm, 0);
    EXPECT_EQ(e.bOpenOnly, 1);
    rows.push_back({q->GetFlag(), q->CopiesAllowed(), e.sTitle, e.sNote, e.sPower, e.nIcon});
  }
  // Rows are compared by position, so the order of registration counts, not the order of the
  // flags: 127 stands before 126, and 131 between 128 and 129.
  const std::vector<Row> expected = {
      {120, false, "按户录入数据", "按户录入数据", "0213", 635},
      {121, false, "按日期录入数据", "按日期录入数据", "0213", 609},
      {122, false, "会计账簿", "会计账簿", "0201", 633},
      {127, true, "账簿记录搜索", "账簿记录搜索", "0207", 634},
      {126, false, "账簿余额及发生额表", "账簿余额及发生额表", "0206", 630},
      {128, true, "利息计算表", "浏览或打印利息计算表", "0208", 632},
      {131, true, "会计与出纳对账单", "按凭证号核对会计账与出纳账", "0215", 659},
      {129, true, "余额调节表", "浏览或打印余额调节表", "0214", 623},
      {130, true, "账户表", "浏览或打印账户表", "0209", 608}};
  // A wrong count ends the test here; the loop below indexes both lists with the same i.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].nFlag, expected[i].nFlag);
    EXPECT_EQ(rows[i].copies, expected[i].copies);
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].note, expected[i].note);
    EXPECT_EQ(rows[i].power, expected[i].power);
    EXPECT_EQ(rows[i].icon, expected[i].icon);
  }

  // A kind whose document is not built yet cannot be opened.
  CQzTemplateEntry entry;
  // The entry found for kind 130 is handed on to OpenEntry, and the template is called through the
  // pointer, hence the null check first.
  CQzDocTemplate* t = xm.FindEntry(&entry, 130, 0);
  ASSERT_NE(t, nullptr);
  // The failure has to show in three ways: no document returned, exactly one message, and no
  // half-made document left in the template.
  EXPECT_EQ(t->OpenEntry(entry, true, true, false), nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "无法建立空文档。");
  EXPECT_TRUE(t->documents().empty());
}

TEST(XmDataType, Catalogues) {
  CXmDataType xm;
  std::vector<std::string> items, names;
  xm.GetPowerItems(&items, &names);
  // These are the last two digits of the rights in the registration test, for example 13 for 0213
  // and 09 for 0209; 11 and 12 belong to no template there.
  EXPECT_EQ(items, (std::vector<std::string>{"09", "11", "12", "13", "01", "06", "07", "08", "14",
                                             "15"}));
  EXPECT_EQ(names.front(), "账户查询、打印");
  EXPECT_EQ(names.back(), "会计与出纳对账");
  items.clear();
  names.clear();
  xm.GetExtraPowers(&items, &names);
  EXPECT_EQ(items, std::vector<std::string>{"0002"});
  EXPECT_EQ(names, std::vector<std::string>{"外币账户设置"});

  std::vector<std::string> tables, columns, conditions;
  // The three calls share the same vectors with no clearing in between, and the expected result is
  // two references in total, both to PX.
  xm.GetReferences("XM", &tables, &columns, &conditions);
  xm.GetReferences("OPR", &tables, &columns, &conditions);
  xm.GetReferences("WBT", &tables, &columns, &conditions);
  EXPECT_EQ(tables, (std::vector<std::string>{"PX", "PX"}));
  EXPECT_EQ(columns, (std::vector<std::string>{"KNO", "opno"}));
  EXPECT_EQ(conditions, (std::vector<std::string>{"", ""}));

  std::vector<int> numbers;
  names.clear();
  xm.AddAppLogOperations(&numbers, &names);
  EXPECT_EQ(numbers, std::vector<int>{20});
  EXPECT_EQ(names, std::vector<std::string>{"外币账户设置"});
  // Neither vector is cleared before this call, yet the 20 and its name are expected to be gone:
  // GetLogOperations replaces what it is given.
  xm.GetLogOperations(&numbers, &names);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(names, (std::vector<std::string>{"账户设置", "账户年初余额", "数据操纵"}));
}

TEST(XmDataType, DefaultRowsClearTheVariablesAndWritePageSetups) {
  qztest::TempDir dir("xm-rows");
  platform::db::Database db;
  xm_test::MakeYearFile(db, dir.file("r.lvd"), 2026);
  CQzVarSet vars;
  vars.nSoft = 2;
  // A variable under number 2 is stored first, so that the count of 0 below shows a deletion and
  // not a table that was empty anyway.
  vars.Add(CQzVarItem("#a", "1", 4, ""));
  vars.Save(&db);
  CXmDataType xm;
  xm.InsertDefaultRows(&db, 2026);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From QZVAR Where NSOFT=2"), 0);
  // One page setup for each of the nine kinds registered above, here sorted by flag.
  EXPECT_EQ(Rows(db, "Select nFlag From QZPAGESET Order By nFlag"),
            (std::vector<std::string>{"120", "121", "122", "126", "127", "128", "129", "130",
                                      "131"}));
  CQzPageSetup ps;
  ps.Load(&db, 122, "0");
  // Stored across: the loaded page is wider than long.
  EXPECT_EQ(ps.PageWidth, 2970);
  EXPECT_EQ(ps.PageLength, 2100);
  EXPECT_EQ(ps.nWidths, (std::vector<int>{3, 3, 4, 40, 12, 12, 2, 12}));
}

}  // namespace

namespace {

// The module registered with the application object itself, as at start-up.
TEST(XmDataType, ThroughTheApplicationRegistry) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages(&messages);
  qztest::TempDir dir("xm-app");
  platform::db::Database db;
  ASSERT_TRUE(CreateDaoDatabase(&db, dir.file("a.lvd")));
  CQzApp app;
  ScopedQzApp scope(&app);
  CXmDataType xm;
  // Initialize has to come before CreateTables, which makes the ledger's tables through the module
  // registered here.
  xm.Initialize();
  ASSERT_EQ(app.FindDataType(2), &xm);
  app.CreateTables(&db);
  for (const char* t : {"PX", "XM", "WBT", "WBR"}) EXPECT_TRUE(db.tableExists(t)) << t;

  std::vector<int> codes;
  std::vector<std::string> names, tables;
  app.GetCarryItems(codes, names, tables);
  EXPECT_EQ(codes, (std::vector<int>{2100, 2101, 2000, 2001}));

  // Account codes are references of the ledger records.
  xm_test::Exec(db, {xm_test::Account("4", "四"), xm_test::Account("4-1", "四一"),
                     xm_test::Record("20260105", "0", 1, "4-1", 1, 5)});
  CZwSubt rec;
  rec.KNO() = "4";
  ASSERT_EQ(rec.Select(&db, 0, 0), 1);
  // The copy is taken before the code is changed, since Modify needs the old code to find what
  // must follow it.
  const CZwSubt old = rec;
  rec.KNO() = "6";
  ASSERT_TRUE(rec.Modify(&db, old, false));
  // Renaming 4 to 6 reaches the record on the sub-account too: only the leading part changes, so
  // 4-1 becomes 6-1.
  EXPECT_EQ(Rows(db, "Select KNO From PX"), std::vector<std::string>{"6-1"});
  rec.KNO() = "6";
  // The record is on 6-1, not on 6 itself, and that is enough to refuse the deletion of the
  // parent.
  EXPECT_FALSE(rec.DeleteCode(&db, false));
}

}  // namespace
