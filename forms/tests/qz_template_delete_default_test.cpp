// The question before user templates are deleted from the template box
// defaults to No: Enter on it keeps them, and only Yes deletes.

#include <QTest>
#include <QTreeView>

#include "forms/qz_template_list.h"
#include "form_demo.h"
#include "foundation/qz_format.h"

namespace {

using namespace formtest;

class TemplateDeleteDefault : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    list = new CQzTemplateList(kDemoSoft, &host);
    for (int form : {0, 3}) {
      CQzFormTemplate t;
      t.Bind(&year, kKindA, form);
      t.sFna = form == 0 ? "示例表" : StrFormat("用户表%d", form);
      t.nOpen = 1;
      t.nTopNum = 1;
      CQzFormFormula f;
      f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
      t.arFormula.push_back(f);
      t.StoreWhole();
    }
    list->Refresh();
    host.show();
  }
  int stored(int form) {
    return count(
        StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d AND nForm=%d", kKindA, form));
  }

  QWidget host;
  CQzTemplateList* list = nullptr;
};

TEST_F(TemplateDeleteDefault, EnterOnTheQuestionKeepsTheTemplate) {
  list->ClearSelection();
  ASSERT_GE(list->FindRow(kKindA, 3), 0);
  list->SetItemSelected(list->FindRow(kKindA, 3), true);
  list->reportView()->setFocus();

  // Delete, and the question answered with its default button.
  messages.shown.clear();
  QTest::keyClick(list->reportView(), Qt::Key_Delete);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "真的要删除文档模扳吗？");
  EXPECT_EQ(platform::defaultAnswer(messages.shown[0].buttons, messages.shown[0].defaultButton),
            platform::MsgAnswer::No);
  EXPECT_EQ(stored(3), 1);
  EXPECT_GE(list->FindRow(kKindA, 3), 0);

  // Yes deletes it.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  list->ClearSelection();
  list->SetItemSelected(list->FindRow(kKindA, 3), true);
  QTest::keyClick(list->reportView(), Qt::Key_Delete);
  EXPECT_EQ(stored(3), 0);
  EXPECT_EQ(list->FindRow(kKindA, 3), -1);
}

}  // namespace
