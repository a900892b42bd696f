// "增加文档模板" in the ledger's module box of a year file just made, where
// no template of the ledger has been opened yet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_tests/empty_home_program.h"
#include "forms/qz_form_template.h"
#include "forms/qz_template_list.h"
#include "foundation/dao_query.h"
#include "platform/db/recordset.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"

namespace template_box_copy_test {
namespace {

struct NewYearProgram : qzprog::EmptyHomeProgram {
  NewYearProgram() {
    qzprog::AnswerFirstStart(messages, folder, 0);
    started = app.InitInstance({"qzlv"});
  }
  CQzTemplateList* List() {
    auto* frame = dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
    if (!frame) return nullptr;
    frame->SelectTemplateTab(0);
    return qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  }
  bool started = false;
};

// The columns of a stored template, one text each.
std::vector<std::string> Columns(platform::db::Database& db, int flag, int form) {
  std::vector<std::string> out;
  platform::db::Recordset rs(db);
  rs.open("SELECT nType,nFact,Trim(sFormula) FROM QzFormFormula WHERE nFlag=" +
          std::to_string(flag) + " AND nForm=" + std::to_string(form) + " ORDER BY nCol");
  for (; !rs.isEof(); rs.moveNext())
    out.push_back(rs.getText(0) + "/" + rs.getText(1) + "/" + rs.getText(2));
  return out;
}

// Every ledger template that allows copies gets one, with the columns its
// first opening gives it (the command did nothing, without a word, until
// the template had been opened once).
TEST(TemplateBoxCopy, ATemplateNeverOpenedIsCopiedWithItsLayout) {
  NewYearProgram p;
  ASSERT_TRUE(p.started);
  CQzTemplateList* list = p.List();
  ASSERT_NE(list, nullptr);
  platform::db::Database& year = *p.app.GetYearDatabase();
  p.messages.shown.clear();
  std::vector<int> kinds;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    list->ClearSelection();
    list->SetItemSelected(row, true);
    if (list->IsCommandAllowed(kQzCmdAddTemplate))
      kinds.push_back(std::stoi(list->GetItemText(row, 1)));
  }
  for (int flag : kinds) {
    SCOPED_TRACE(flag);
    ASSERT_EQ(
        DaoQueryInt(&year, "SELECT Count(*) FROM QzFormList WHERE nFlag=" + std::to_string(flag)),
        0);
    list->ClearSelection();
    list->SetItemSelected(list->FindRow(flag, 0), true);
    const int rows = list->GetItemCount();
    ASSERT_TRUE(list->OnCommand(kQzCmdAddTemplate));
    EXPECT_TRUE(p.messages.shown.empty());
    ASSERT_EQ(list->GetItemCount(), rows + 1);
    const std::vector<int> selected = list->GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(list->GetItemText(selected.front(), 0).rfind("复件_", 0), 0u);
    EXPECT_EQ(list->GetItemText(selected.front(), 1), std::to_string(flag));
    const int form = std::stoi(list->GetItemText(selected.front(), 2));
    EXPECT_GT(form, 0);
    const std::vector<std::string> columns = Columns(year, flag, form);
    EXPECT_FALSE(columns.empty());
    EXPECT_EQ(columns, Columns(year, flag, 0));
  }
  EXPECT_EQ(kinds.size(), 5u);
}

}  // namespace
}  // namespace template_box_copy_test
