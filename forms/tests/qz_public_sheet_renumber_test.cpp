// Renumbering a template from its properties sheet when the parameter file
// refuses to move the template's remembered texts: nothing moves, the
// failure is said, and OK once the file takes the texts again renumbers.

#include <QApplication>

#include "form_demo.h"
#include "forms/qz_property_pages.h"
#include "forms/qz_public_sheet.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_format.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup.h"

namespace {

using namespace formtest;

class SheetRenumber : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    ASSERT_TRUE(module->CreatePane(&host));
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 3);
    t.sFna = "用户表";
    t.nOpen = 1;
    t.nTopNum = 1;
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    CQzFormTopWord w;
    w.Set(1, 1, 1, 1, "编码");
    t.arTopWord.push_back(w);
    t.StoreWhole();
    CQzPageSetup ps;
    ps.PageRow = 33;
    ps.Save(&year, kKindA, "3");
    CQzSysCs(&param).ReplaceList(kQzRememberedTextsGroup, kKindA, 3, {"备注"}, &param);
    module->RefreshPane();
  }
  int stored(int form) {
    return count(
        StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d AND nForm=%d", kKindA, form));
  }
  std::vector<std::string> texts(int form) {
    std::vector<std::string> out;
    CQzSysCs(&param).ReadList(kQzRememberedTextsGroup, kKindA, form, out, &param);
    return out;
  }

  QWidget host;
};

TEST_F(SheetRenumber, TextsTheParameterFileRefusesLeaveTheTemplateUnderItsNumber) {
  param.execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON SysCsTab WHEN NEW.Cs=9000 "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  bool accepted = false;
  CQzPublicSheet::SetRunHook([&](CQzPublicSheet& s) {
    s.m_pPage1->m_pNumber->setText("12");
    s.OnOK();
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text, "磁盘已满");
    EXPECT_NE(s.result(), QDialog::Accepted);
    // Nothing moved: the template, its page setup and its texts are under 3.
    EXPECT_EQ(stored(3), 1);
    EXPECT_EQ(stored(12), 0);
    EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND SFIELDMODE='3'"), 1);
    EXPECT_EQ(texts(3), std::vector<std::string>{"备注"});
    // The file takes the texts again: the same OK renumbers.
    param.execute("DROP TRIGGER refuse");
    s.OnOK();
    accepted = s.result() == QDialog::Accepted;
    if (!accepted) s.reject();
    return accepted ? 1 : 2;
  });
  CQzTemplateEntry e;
  CQzDocTemplate* kind = module->FindEntry(&e, kKindA, 3);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->OpenEntry(e, true, true, true), nullptr);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(stored(3), 0);
  EXPECT_EQ(stored(12), 1);
  EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND SFIELDMODE='12'"), 1);
  EXPECT_EQ(texts(3), std::vector<std::string>{});
  EXPECT_EQ(texts(12), std::vector<std::string>{"备注"});
}

}  // namespace
