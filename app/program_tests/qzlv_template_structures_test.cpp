// Document structures carried from one year file to another through the
// module box's commands "卸出文档结构 ..." and "载入文档结构 ...", with the
// program as main() makes it and its own structure files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/program_tests/empty_home_program.h"
#include "forms/qz_form_template.h"
#include "forms/qz_template_list.h"
#include "platform/db/recordset.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_page_setup.h"

namespace template_structures_test {
namespace {

using qzprog::WhenShown;

// The first year of one unit on an empty home, logged in as 101.
struct YearProgram : qzprog::EmptyHomeProgram {
  explicit YearProgram(int year) {
    clock.time = {year, 3, 2, 9, 0, 0, 1};
    qzprog::AnswerFirstStart(messages, folder, 0, year);
    started = app.InitInstance({"qzlv"});
  }
  // The ledger's list in the module box.
  CQzTemplateList* List() {
    auto* frame = dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
    if (!frame) return nullptr;
    frame->SelectTemplateTab(0);
    return qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  }
  bool Shown(const std::string& text) const {
    for (const auto& m : messages.shown)
      if (m.text == text) return true;
    return false;
  }
  bool started = false;
};

// Answers the structure file dialog that the command opens: the file it
// proposes, in `folder`, or the file `path`; *chosen is the file accepted.
void ChooseFile(const std::string& folder, const std::string& path, std::string* chosen) {
  WhenShown<QFileDialog>([folder, path, chosen](QFileDialog* dialog) {
    if (!folder.empty()) dialog->setDirectory(QString::fromStdString(folder));
    if (!path.empty()) dialog->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    *chosen = dialog->selectedFiles().value(0).toStdString();
  });
}

// The kind and number of a row of the list, as its copy command gives them.
std::pair<int, int> RowKey(CQzTemplateList* list, int row) {
  list->ClearSelection();
  list->SetItemSelected(row, true);
  std::vector<std::string> texts;
  if (list->GetSelectedItems(texts) != 1) return {-1, -1};
  int flag = -1, form = -1;
  std::sscanf(texts.front().c_str(), "%d %d", &flag, &form);
  return {flag, form};
}

// Every stored row of a template and of its page setup, column by column.
std::string StoredRows(platform::db::Database& db, int flag, int form) {
  const std::string key = " WHERE nFlag=" + std::to_string(flag);
  const std::string number = std::to_string(form);
  std::string out;
  for (const std::string& sql :
       {"SELECT * FROM QzFormList" + key + " AND nForm=" + number,
        "SELECT * FROM QzFormFormula" + key + " AND nForm=" + number + " ORDER BY nCol",
        "SELECT * FROM QzFormTopWord" + key + " AND nForm=" + number + " ORDER BY nRow1,nCol1",
        "SELECT * FROM QzFormHeadNote" + key + " AND nForm=" + number +
            " ORDER BY bIsTail,nRow,nColPecent",
        "SELECT * FROM QZPAGESET" + key + " AND sFieldMode='" + number + "'",
        "SELECT * FROM QZFONT" + key + " AND sFieldMode='" + number + "' ORDER BY nOrd"}) {
    platform::db::Recordset rs(db);
    rs.open(sql);
    out += sql.substr(14, sql.find(' ', 14) - 14) + ":";
    for (; !rs.isEof(); rs.moveNext()) {
      for (int i = 0; i < rs.fieldCount(); ++i) out += (i ? "," : "") + rs.getText(i);
      out += ";";
    }
    out += "\n";
  }
  return out;
}

// A template of the ledger, saved in the year file of 2025 with its
// columns, head texts, notes and page setup, exported there and loaded
// into the year file of 2026 of the same unit: every stored value comes
// back. (The file was refused without a word, as a backup of another year
// would be, and nothing was loaded.)
TEST(TemplateStructures, ExportedInOneYearLoadInAnother) {
  qztest::TempDir exchange{"structures"};
  std::string file;
  std::pair<int, int> key;
  std::string sent;
  {
    YearProgram from(2025);
    ASSERT_TRUE(from.started);
    CQzTemplateList* list = from.List();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetItemCount(), 3);
    key = RowKey(list, 3);
    ASSERT_GE(key.first, 0);
    platform::db::Database& year = *from.app.GetYearDatabase();
    CQzFormTemplate t;
    t.Bind(&year, key.first, key.second);
    t.sFna = "甲单位\'月报\"（一）";
    t.nOpen = 1;
    t.nTopNum = 2;
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(100, 1212, -3, 2, "金额/NUMBER/RIGHT/11");
    t.arFormula.push_back(f);
    CQzFormTopWord w;
    w.Set(1, 1, 2, 2, "本期'发生额");
    t.arTopWord.push_back(w);
    CQzFormHeadNote n;
    n.Set(1, 0, 500, 1, 0, "制表", "制表人：张三");
    t.arHeadNote.push_back(n);
    t.StoreWhole();
    CQzPageSetup setup;
    setup.PageRow = 33;
    setup.PageLeft = 0;
    setup.PageCopies = 0;
    setup.TextColor = 0xFF8000;
    setup.Save(&year, key.first, std::to_string(key.second));
    sent = StoredRows(year, key.first, key.second);
    list->ClearSelection();
    list->SetItemSelected(3, true);
    ChooseFile(exchange.path().string(), "", &file);
    ASSERT_TRUE(list->OnCommand(kQzCmdExportStructures));
    ASSERT_TRUE(from.Shown("已成功地将文档结构卸出到文件：" + file + "！"));
  }
  YearProgram to(2026);
  ASSERT_TRUE(to.started);
  CQzTemplateList* list = to.List();
  ASSERT_NE(list, nullptr);
  to.messages.shown.clear();
  // The ledger lists the template already: it is replaced.
  to.messages.queueAnswer(platform::MsgAnswer::Yes);
  std::string opened;
  ChooseFile("", file, &opened);
  ASSERT_TRUE(list->OnCommand(kQzCmdImportStructures));
  ASSERT_EQ(opened, file);
  EXPECT_TRUE(to.Shown("已成功地从文件：" + file + "中载入文档结构！"));
  EXPECT_EQ(StoredRows(*to.app.GetYearDatabase(), key.first, key.second), sent);
}

}  // namespace
}  // namespace template_structures_test
