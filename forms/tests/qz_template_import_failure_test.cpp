// Loading document structures when the year file refuses one of the
// templates halfway: the templates loaded before it stay, and the template
// box shows them.

#include <QWidget>

#include "form_demo.h"
#include "forms/qz_template_list.h"
#include "platform/db/error.h"

namespace template_import_failure_test {

using namespace formtest;

class FailingImportList : public CQzTemplateList {
 public:
  using CQzTemplateList::CQzTemplateList;
  std::string ChooseStructureFile(bool, const std::string&) override { return "结构.lvdtempl"; }
};

void storeTemplate(platform::db::Database& db, int flag, int form, const std::string& title) {
  CQzFormTemplate t;
  t.Bind(&db, flag, form);
  t.sFna = title;
  t.nOpen = 1;
  t.nTopNum = 1;
  CQzFormFormula f;
  f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
  t.arFormula.push_back(f);
  t.StoreWhole();
}

class TemplateImportFailure : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    shell.createTables = [](platform::db::Database* db) {
      createYearTables(*db);
      replacePageSetupTables(*db);
    };
    shell.loadArchive = [](platform::db::Database* db, const std::string&, int) {
      storeTemplate(*db, kKindA, 0, "外来表");
      storeTemplate(*db, kKindB, 0, "外来汇总");
      return true;
    };
    storeTemplate(year, kKindA, 0, "示例表");
    storeTemplate(year, kKindB, 0, "只读汇总");
    list = new FailingImportList(kDemoSoft, &host);
    list->Refresh();
  }

  QWidget host;
  FailingImportList* list = nullptr;
};

TEST_F(TemplateImportFailure, TheBoxShowsTheTemplatesLoadedBeforeTheFailure) {
  year.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON QzFormList WHEN NEW.sFna='外来汇总' "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  messages.queueAnswer(platform::MsgAnswer::No);   // 示例表: stored as a copy
  messages.queueAnswer(platform::MsgAnswer::Yes);  // 只读汇总: overwritten, refused
  EXPECT_THROW(list->ImportStructures(), platform::db::Error);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=1"), 1);
  EXPECT_GE(list->FindRow(kKindA, 1), 0);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=502 AND sFna='只读汇总'"), 1);
}

}  // namespace template_import_failure_test
