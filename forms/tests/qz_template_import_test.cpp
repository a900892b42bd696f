// Loading document structures from a file into the template box when some
// or all of the templates in the file are skipped.

#include <QWidget>

#include "form_demo.h"
#include "forms/qz_template_list.h"
#include "ui/qz_page_setup.h"

namespace template_import_test {

using namespace formtest;

// A list whose file chooser always names the same structure file.
class ImportList : public CQzTemplateList {
 public:
  using CQzTemplateList::CQzTemplateList;
  std::string ChooseStructureFile(bool, const std::string&) override { return "结构.lvdtempl"; }
};

// A stored template of one column.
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
  CQzPageSetup ps;
  ps.PageRow = 40;
  ps.Save(&db, flag, std::to_string(form));
}

class TemplateImport : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    shell.unitName = "示例单位";
    shell.createTables = [](platform::db::Database* db) {
      createYearTables(*db);
      replacePageSetupTables(*db);
    };
    // The structure file holds the two templates the module lists already:
    // 示例表 (its kind allows copies) and 只读汇总 (its kind does not).
    shell.loadArchive = [](platform::db::Database* db, const std::string&, int) {
      storeTemplate(*db, kKindA, 0, "外来表");
      storeTemplate(*db, kKindB, 0, "外来汇总");
      return true;
    };
    storeTemplate(year, kKindA, 0, "示例表");
    storeTemplate(year, kKindB, 0, "只读汇总");
    list = new ImportList(kDemoSoft, &host);
    list->Refresh();
  }

  std::string title(int flag, int form) {
    CQzFormTemplate t;
    t.Bind(&year, flag, form);
    t.LoadListRow();
    return t.sFna;
  }

  QWidget host;
  ImportList* list = nullptr;
};

TEST_F(TemplateImport, NothingLoadedIsNotReportedAsASuccess) {
  using platform::MsgAnswer;
  const std::string success = "已成功地从文件：结构.lvdtempl中载入文档结构！";
  struct Case {
    const char* name;
    MsgAnswer first, second;  // answers for 示例表, then 只读汇总
    bool loaded;
  };
  for (const Case& c : {Case{"both cancelled", MsgAnswer::Cancel, MsgAnswer::Cancel, false},
                        Case{"cancelled, copy refused", MsgAnswer::Cancel, MsgAnswer::No, false},
                        Case{"one overwritten", MsgAnswer::Cancel, MsgAnswer::Yes, true}}) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    messages.queueAnswer(c.first);
    messages.queueAnswer(c.second);
    list->ImportStructures();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text == success, c.loaded);
    if (!c.loaded) {
      EXPECT_EQ(messages.shown.back().text, "没有载入文档结构！");
      EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);
    }
    // The year file's own templates are kept unless overwritten.
    EXPECT_EQ(title(kKindA, 0), "示例表");
    EXPECT_EQ(title(kKindB, 0), c.loaded ? "外来汇总" : "只读汇总");
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList"), 2);
  }
}

}  // namespace template_import_test
