// The template box opened on entries that another program changed since the
// box was filled: a user template deleted, renumbered or renamed there.

#include <QAbstractItemView>
#include <QTest>

#include <functional>

#include "form_demo.h"
#include "forms/qz_template_list.h"

namespace stalebox {

using namespace formtest;

class StaleTemplateBox : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    storeUserTemplate(year, 3, "用户表");
    year.lockShared();  // the year file as a second program finds it
    other.open(year.name());
    ASSERT_TRUE(module->CreatePane(main));
    pane = qobject_cast<CQzTemplateList*>(module->GetPane());
    ASSERT_NE(pane, nullptr);
    module->RefreshPane();  // 示例表, 用户表, 只读汇总
    ASSERT_EQ(pane->GetItemText(1, 0), "用户表");
  }
  void TearDown() override {
    other.close();
    FormFixture::TearDown();
  }

  // A user template of three columns, unlike the kind's default layout of
  // four.
  static void storeUserTemplate(platform::db::Database& db, int form, const std::string& title) {
    CQzFormTemplate t;
    t.Bind(&db, kKindA, form);
    t.sFna = title;
    t.nOpen = 1;
    t.nTopNum = 1;
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "用户编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(102, 2020, 0, 0, "用户名称/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(103, 1212, 0, 2, "用户金额/NUMBER/RIGHT/10");
    t.arFormula.push_back(f);
    t.StoreWhole();
  }  // What the other program does to user template 3 (用户表): deletes it, or
  // renumbers it to 4; and the box's titles once it shows the file again.
  struct GoneCase {
    const char* what;
    std::function<void(platform::db::Database&)> change;
    std::vector<std::string> after;
  };
  static std::vector<GoneCase> GoneCases() {
    return {
        {"deleted",
         [](platform::db::Database& db) { CQzFormTemplate::DeleteStored(kKindA, 3, &db); },
         {"示例表", "只读汇总"}},
        {"renumbered",
         [](platform::db::Database& db) {
           CQzFormTemplate::DeleteStored(kKindA, 3, &db);
           storeUserTemplate(db, 4, "用户表");
         },
         {"示例表", "用户表", "只读汇总"}},
    };
  }

  // The user selects the row and presses Enter in the box.
  void openRow(int row) {
    pane->ClearSelection();
    pane->SetItemSelected(row, true);
    QTest::keyClick(pane->currentView(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (int r = 0; r < pane->GetItemCount(); ++r) out.push_back(pane->GetItemText(r, 0));
    return out;
  }
  CQzDoc* openDocument() const {
    if (main->childFrames().empty()) return nullptr;
    return dynamic_cast<CQzDoc*>(main->childFrames().back()->activeDocument());
  }

  platform::db::Database other;  // the second program on the same year file
  CQzTemplateList* pane = nullptr;
};

// A user template deleted or renumbered by the other program is not opened
// with the kind's default layout (and that layout is not stored under its
// number): the box says it is gone and shows the file as it is now.
TEST_F(StaleTemplateBox, AnEntryGoneFromTheFileOpensNothing) {
  for (const GoneCase& c : GoneCases()) {
    SCOPED_TRACE(c.what);
    CQzFormTemplate::DeleteStored(kKindA, 4, &year);
    storeUserTemplate(year, 3, "用户表");
    module->RefreshPane();
    messages.shown.clear();
    c.change(other);

    openRow(1);
    EXPECT_EQ(openDocument(), nullptr);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"文档模板〔用户表〕已不存在！"});
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
    EXPECT_EQ(titles(), c.after);
  }
  // The properties of such an entry are not edited either.
  CQzFormTemplate::DeleteStored(kKindA, 4, &year);
  storeUserTemplate(year, 3, "用户表");
  module->RefreshPane();
  CQzFormTemplate::DeleteStored(kKindA, 3, &other);
  messages.shown.clear();
  pane->ClearSelection();
  pane->SetItemSelected(1, true);
  int sheets = 0;
  CQzPublicSheet::SetRunHook([&](CQzPublicSheet&) { return ++sheets, 2; });
  module->ShowSelectedProperties();
  EXPECT_EQ(sheets, 0);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"文档模板〔用户表〕已不存在！"});
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
}

// A copy added of a user template the other program deleted is not made
// from the kind's default layout: the box says the template is gone.
TEST_F(StaleTemplateBox, ACopyOfAnEntryGoneFromTheFileIsNotMade) {
  CQzFormTemplate::DeleteStored(kKindA, 3, &other);
  pane->ClearSelection();
  pane->SetItemSelected(1, true);
  ASSERT_TRUE(pane->IsCommandAllowed(kQzCmdAddTemplate));
  pane->OnCommand(kQzCmdAddTemplate);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"文档模板〔用户表〕已不存在！"});
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501"), 0);
  EXPECT_EQ(titles(), (std::vector<std::string>{"示例表", "只读汇总"}));
}

// Deleting a user template the other program deleted or renumbered deletes
// nothing and logs no deletion: the box says the template is gone and shows
// the file as it is, and what the other program stored stays.
TEST_F(StaleTemplateBox, DeletingAnEntryGoneFromTheFileLogsNoDeletion) {
  for (const GoneCase& c : GoneCases()) {
    SCOPED_TRACE(c.what);
    CQzFormTemplate::DeleteStored(kKindA, 4, &year);
    storeUserTemplate(year, 3, "用户表");
    module->RefreshPane();
    ASSERT_EQ(titles(), (std::vector<std::string>{"示例表", "用户表", "只读汇总"}));
    messages.shown.clear();
    const size_t logged = shell.logRows.size();
    c.change(other);

    pane->ClearSelection();
    pane->SetItemSelected(1, true);
    messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(pane->currentView(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"真的要删除文档模扳吗？", "文档模板〔用户表〕已不存在！"}));
    EXPECT_EQ(shell.logRows.size(), logged);
    EXPECT_EQ(titles(), c.after);
    EXPECT_TRUE(pane->GetSelectedRows().empty());
  }
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=4"), 1);
}

// A user template renamed by the other program opens under its new name,
// with its own columns, and the box shows the new name.
TEST_F(StaleTemplateBox, AnEntryRenamedElsewhereOpensUnderItsNewName) {
  other.execute("UPDATE QzFormList SET sFna='改过的表' WHERE nFlag=501 AND nForm=3");
  openRow(1);
  CQzDoc* doc = openDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_EQ(doc->m_entry.sTitle, "改过的表");
  EXPECT_EQ(doc->m_entry.nForm, 3);
  EXPECT_EQ(doc->m_nColNum, 3);
  EXPECT_EQ(titles(), (std::vector<std::string>{"示例表", "改过的表", "只读汇总"}));
}

}  // namespace stalebox
