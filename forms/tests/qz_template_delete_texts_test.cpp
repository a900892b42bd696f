// Deleting templates from the template box when the parameter file refuses
// to forget a template's remembered texts: that template and its texts
// stay, the ones deleted before it are gone with theirs, and the box shows
// what is stored.

#include "forms/qz_template_list.h"

#include "form_demo.h"
#include "foundation/qz_format.h"
#include "platform/db/error.h"

namespace {

using namespace formtest;
using Strings = std::vector<std::string>;

class TemplateDeleteTexts : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    list = new CQzTemplateList(kDemoSoft, &host);
    for (int form : {0, 3, 4}) {
      CQzFormTemplate t;
      t.Bind(&year, kKindA, form);
      t.sFna = form == 0 ? "示例表" : StrFormat("用户表%d", form);
      t.nOpen = 1;
      t.nTopNum = 1;
      CQzFormFormula f;
      f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
      t.arFormula.push_back(f);
      t.StoreWhole();
      CQzSysCs(&param).ReplaceList(kQzRememberedTextsGroup, kKindA, form,
                                   {StrFormat("备注%d", form)}, &param);
    }
    list->Refresh();
  }
  int stored(int form) {
    return count(
        StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d AND nForm=%d", kKindA, form));
  }
  Strings texts(int form) {
    Strings out;
    CQzSysCs(&param).ReadList(kQzRememberedTextsGroup, kKindA, form, out, &param);
    return out;
  }

  QWidget host;
  CQzTemplateList* list = nullptr;
};

TEST_F(TemplateDeleteTexts, ATemplateWhoseTextsCannotGoStaysWithThem) {
  param.execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON SysCsTab WHEN OLD.Cs=9000 AND OLD.CsNa='4' "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  list->ClearSelection();
  list->SetItemSelected(list->FindRow(kKindA, 3), true);
  list->SetItemSelected(list->FindRow(kKindA, 4), true);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_THROW(list->OnDeleteItem(), platform::db::Error);
  EXPECT_EQ(stored(3), 0);
  EXPECT_EQ(texts(3), Strings{});
  EXPECT_EQ(stored(4), 1);
  EXPECT_EQ(texts(4), Strings{"备注4"});
  EXPECT_EQ(list->FindRow(kKindA, 3), -1);
  EXPECT_GE(list->FindRow(kKindA, 4), 0);

  // Once the file takes the delete, the template goes with its texts.
  param.execute("DROP TRIGGER refuse");
  list->ClearSelection();
  list->SetItemSelected(list->FindRow(kKindA, 4), true);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  list->OnDeleteItem();
  EXPECT_EQ(stored(4), 0);
  EXPECT_EQ(texts(4), Strings{});
  EXPECT_EQ(list->FindRow(kKindA, 4), -1);
  EXPECT_EQ(texts(0), Strings{"备注0"});
}

}  // namespace
