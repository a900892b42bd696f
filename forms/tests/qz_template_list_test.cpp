// The template box list: rows and permission marks, commands, copies,
// deleting, pasting within and between data files, export and import.

#include "forms/qz_template_list.h"

#include <QDir>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <functional>

#include "form_demo.h"
#include "foundation/qz_clipboard.h"
#include "other_writer.h"
#include "ui/qz_page_setup.h"

namespace {

using namespace formtest;
using Strings = std::vector<std::string>;

// A list whose file chooser answers from the test.
class TestList : public CQzTemplateList {
 public:
  using CQzTemplateList::CQzTemplateList;
  std::string ChooseStructureFile(bool save, const std::string& proposed) override {
    asked.push_back((save ? "save " : "open ") + proposed);
    return answer;
  }
  std::string answer;
  Strings asked;
};

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Copies every row of the template and page-setup tables (the stand-in of
// the archive format in these tests).
void copyTables(platform::db::Database& from, platform::db::Database& to) {
  for (const char* table : {"QzFormList", "QzFormFormula", "QzFormTopWord", "QzFormHeadNote",
                            "FIELDWIDTH", "QZPAGESET", "QZFONT"}) {
    to.execute(std::string("DELETE FROM ") + table);
    platform::db::Recordset rs(from);
    rs.open(std::string("SELECT * FROM ") + table);
    for (; !rs.isEof(); rs.moveNext()) {
      std::string values;
      for (int i = 0; i < rs.fieldCount(); ++i) {
        bool null = false;
        const std::string v = rs.getText(i, &null);
        values += (i ? "," : "") + (null ? std::string("NULL") : quoted(v));
      }
      to.execute(std::string("INSERT INTO ") + table + " VALUES(" + values + ")");
    }
  }
}

// The demo year tables with the real page-setup tables.
void createTables(platform::db::Database& db) {
  createYearTables(db);
  replacePageSetupTables(db);
}

class TemplateList : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    shell.unitName = "示例单位";
    shell.createTables = [](platform::db::Database* db) { createTables(*db); };
    shell.saveArchive = [this](platform::db::Database* db, const std::string& path) {
      ++archivesSaved;
      platform::db::Database out;
      out.create(path);
      createTables(out);
      copyTables(*db, out);
      tempFile = db->name();
      return true;
    };
    shell.loadArchive = [this](platform::db::Database* db, const std::string& path, int mode) {
      EXPECT_EQ(mode, 3);
      platform::db::Database in;
      in.open(path);
      copyTables(in, *db);
      tempFile = db->name();
      return true;
    };
    list = new TestList(kDemoSoft, &host);
    // The pane is the module's, as CreatePane makes it.
    storeTemplate(year, kKindA, 0, "示例表", 1);
  }

  // A stored template of two columns with a page setup.
  static void storeTemplate(platform::db::Database& db, int flag, int form, const std::string& title,
                            int open, bool marker = false) {
    CQzFormTemplate t;
    t.Bind(&db, flag, form);
    t.sFna = title;
    t.bTabMark = marker;
    t.nOpen = open;
    t.nTopNum = 1;
    CQzFormFormula f;
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(100, 1212, 0, 2, "金额/NUMBER/RIGHT/11");
    t.arFormula.push_back(f);
    CQzFormTopWord w;
    w.Set(1, 1, 2, 1, "表头");
    t.arTopWord.push_back(w);
    t.StoreWhole();
    CQzPageSetup ps;
    ps.PageRow = 30 + form;
    ps.Save(&db, flag, std::to_string(form));
  }

  Strings rowTexts() const {
    Strings out;
    for (int r = 0; r < list->GetItemCount(); ++r)
      out.push_back(list->GetItemText(r, 0) + "|" + list->GetItemText(r, 1) + "|" +
                    list->GetItemText(r, 2) + "|" + list->GetItemText(r, 3));
    return out;
  }
  void selectRows(std::initializer_list<int> rows) {
    list->ClearSelection();
    for (int r : rows) list->SetItemSelected(r, true);
  }
  int stored(int flag, int form) {
    return count("SELECT Count(*) FROM QzFormList WHERE nFlag=" + std::to_string(flag) +
                 " AND nForm=" + std::to_string(form));
  }

  QWidget host;
  TestList* list = nullptr;
  int archivesSaved = 0;
  std::string tempFile;
};

TEST_F(TemplateList, RefreshListsRegisteredAndStoredUserTemplates) {
  storeTemplate(year, kKindA, 3, "用户表", 1, true);
  storeTemplate(year, kKindA, 4, "隐藏表", 0);
  storeTemplate(year, kKindB, 5, "不可复制", 1);
  list->Refresh();
  // Entry 1 is deletable and not stored: it is dropped. Entry 0 takes the
  // stored title; the user template 3 shows without its tab marker.
  EXPECT_EQ(rowTexts(), (Strings{"示例表|501|0|示例表", "用户表|501|3|用户表", "只读汇总|502|0|只读汇总"}));
  CQzTemplateEntry e;
  ASSERT_NE(module->FindEntry(&e, kKindA, 3), nullptr);
  EXPECT_EQ(e.nMarker, 1);
  EXPECT_EQ(e.bDeletable, 1);
  EXPECT_EQ(module->IndexOfEntry(kKindA, 3), 1);
  module->FindEntry(&e, kKindA, 0);
  EXPECT_EQ(e.bDeletable, 0);

  // Permission marks follow the rights and ignore the mouse and keys.
  shell.allPowers = false;
  shell.powers = "0501";
  list->Refresh();
  EXPECT_TRUE(list->IsItemChecked(0));
  EXPECT_FALSE(list->IsItemChecked(2));
  EXPECT_FALSE(list->SetItemImageState(2, 1));
  EXPECT_FALSE(list->SetItemImageState(0, 0));
  EXPECT_FALSE(list->IsItemChecked(2));
  EXPECT_TRUE(list->IsItemChecked(0));
  module->FindEntry(&e, kKindB, 0);
  EXPECT_EQ(e.bEnabled, 0);
}

TEST_F(TemplateList, AStoredTemplateWithoutNumberIsNotListed) {
  // Another program left the number of a copy empty: the row cannot be
  // opened, copied or deleted by its number, and stays as it is.
  storeTemplate(year, kKindA, 3, "用户表", 1);
  year.execute("UPDATE QzFormList SET nForm=NULL WHERE nFlag=501 AND nForm=3");
  list->Refresh();
  EXPECT_EQ(rowTexts(), (Strings{"示例表|501|0|示例表", "只读汇总|502|0|只读汇总"}));
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nForm Is Null"), 1);
}

TEST_F(TemplateList, CommandsAllowedBySelection) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  list->Refresh();  // rows: 示例表, 用户表, 只读汇总 (open only)
  struct Case {
    std::vector<int> rows;
    int id;
    bool allowed;
  } cases[] = {
      {{0}, 43004, true},   {{2}, 43004, false}, {{0, 1}, 43004, false}, {{}, 43004, false},
      {{2}, 43005, true},   {{}, 43005, false},  {{0}, 43405, true},     {{0}, 57634, true},
      {{0}, 43007, false},  {{1}, 43007, true},  {{0, 2}, 43007, true},  {{0}, 43407, true},
      {{2}, 43407, false},  {{0, 1}, 43407, false}, {{0, 1}, 43410, true}, {{}, 43410, false},
      {{0}, 57635, false},  {{}, 43411, true},   {{}, 43101, true},
      // Open and the properties act on exactly one row; copy takes several.
      {{0, 1}, 43005, false}, {{0, 1}, 43405, false}, {{0, 1}, 57634, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.rows.size()) + " rows");
    list->ClearSelection();
    for (int r : c.rows) list->SetItemSelected(r, true);
    EXPECT_EQ(list->IsCommandAllowed(c.id), c.allowed);
  }
  // A disabled entry can be neither opened nor copied.
  shell.allPowers = false;
  shell.powers = "0501";
  list->Refresh();
  selectRows({2});
  EXPECT_FALSE(list->IsCommandAllowed(43005));
  EXPECT_FALSE(list->IsCommandAllowed(57634));

  // The context menu: 43006 and 57635 gone, the box's commands before the
  // separator that stood before 57635.
  std::unique_ptr<QMenu> menu(list->BuildContextMenu());
  Strings ids;
  for (QAction* a : menu->actions()) ids.push_back(a->isSeparator() ? "-" : std::to_string(a->data().toInt()));
  EXPECT_EQ(Strings(ids.begin(), ids.begin() + 14),
            (Strings{"43004", "43005", "43007", "-", "43407", "43405", "43410", "43411", "-", "43122",
                     "43101", "-", "57634", "57637"}));
  EXPECT_EQ(QzMenuFindCommand(menu.get(), 43407)->text().toStdString(), "增加文档模板(&A)");
  EXPECT_EQ(list->GetClipboardFormat(), 519u);
  EXPECT_EQ(list->GetDataFileName(), year.name());
}

TEST_F(TemplateList, AddCopyTakesTheNextStoredNumberAndPrefixesOnce) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  storeTemplate(year, kKindA, 7, "未列出", 0);  // stored, not listed
  list->Refresh();
  selectRows({0});
  ASSERT_TRUE(list->OnCommand(43407));
  // The last entry (3) copied under 8, one above every stored number.
  EXPECT_EQ(stored(kKindA, 8), 1);
  EXPECT_EQ(list->FindRow(kKindA, 8), 2);
  EXPECT_TRUE(list->IsItemSelected(2));
  EXPECT_EQ(list->GetItemText(2, 0), "复件_用户表");
  CQzPageSetup ps;
  ps.Load(&year, kKindA, "8");
  EXPECT_EQ(ps.PageRow, 33);
  CQzFormTemplate copy;
  copy.Bind(&year, kKindA, 8);
  copy.LoadListRow();
  EXPECT_EQ(copy.LoadFormulas(), 2);
  EXPECT_EQ(copy.nOpen, 1);
  ASSERT_FALSE(shell.logRows.empty());
  EXPECT_EQ(shell.logRows.back(), std::make_pair(14, std::string("增加文档模板：复件_用户表")));

  // A copy of the copy keeps a single prefix.
  selectRows({2});
  ASSERT_TRUE(list->AddCopy());
  EXPECT_EQ(list->GetItemText(3, 0), "复件_用户表");
  EXPECT_EQ(list->GetItemText(3, 2), "9");
}

// A template never opened was never stored: a copy of it is the layout its
// first opening stores, and that layout is stored for the template too.
TEST_F(TemplateList, AddCopyOfATemplateNeverOpenedCopiesItsDefaultLayout) {
  CQzFormTemplate::DeleteStored(kKindA, 0, &year);
  list->Refresh();  // 示例表, 只读汇总
  selectRows({0});
  ASSERT_TRUE(list->IsCommandAllowed(43407));
  ASSERT_TRUE(list->OnCommand(43407));
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_EQ(stored(kKindA, 0), 1);
  EXPECT_EQ(stored(kKindA, 1), 1);
  EXPECT_EQ(rowTexts(), (Strings{"示例表|501|0|示例表", "复件_示例表|501|1|复件_示例表",
                                 "只读汇总|502|0|只读汇总"}));
  EXPECT_TRUE(list->IsItemSelected(1));
  CQzFormTemplate copy;
  copy.Bind(&year, kKindA, 1);
  ASSERT_EQ(copy.LoadListRow(), 1);
  EXPECT_EQ(copy.LoadFormulas(), 4);  // the demo's default columns
  EXPECT_EQ(copy.nOpen, 1);
  EXPECT_TRUE(main->childFrames().empty());  // nothing was shown
  processDeletes();
  EXPECT_EQ(DemoDoc::live(), 0);
}

// A template deleted while a window made from it is still open: its number
// is not given to a new copy while that window is open, which would take
// the new copy for its own (reopen it under the old title, store its
// remembered texts and its properties over it).
TEST_F(TemplateList, ANumberStillOpenInAWindowIsNotGivenToANewCopy) {
  storeTemplate(year, kKindA, 1, "用户表", 1);
  // The demo document shows three columns.
  year.execute(
      "INSERT INTO QzFormFormula(nFlag,nForm,nCol,nType,nFact,nLess,nMore,sFormula) "
      "VALUES(501,1,2,103,1212,0,2,'数量/NUMBER/RIGHT/10')");
  list->Refresh();  // 示例表, 用户表, 只读汇总
  DemoDoc* doc = open(kKindA, 1);
  ASSERT_NE(doc, nullptr);
  selectRows({1});
  messages.queueAnswer(platform::MsgAnswer::Yes);
  ASSERT_TRUE(list->OnCommand(43007));
  ASSERT_EQ(stored(kKindA, 1), 0);
  selectRows({0});
  ASSERT_TRUE(list->OnCommand(43407));
  EXPECT_EQ(stored(kKindA, 1), 0);
  EXPECT_EQ(stored(kKindA, 2), 1);
  EXPECT_EQ(rowTexts(), (Strings{"示例表|501|0|示例表", "复件_示例表|501|2|复件_示例表",
                                 "只读汇总|502|0|只读汇总"}));
  EXPECT_FALSE(doc->TemplateStillNumbered());
}

TEST_F(TemplateList, DeleteRemovesOnlyUserTemplatesAndKeepsTheOthersSelected) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  storeTemplate(year, kKindA, 4, "用户表二", 1);
  list->Refresh();  // 示例表, 用户表, 用户表二, 只读汇总
  selectRows({0, 1, 3});
  messages.queueAnswer(platform::MsgAnswer::Yes);
  list->OnDeleteItem();
  EXPECT_EQ(messages.shown.back().text, "真的要删除文档模扳吗？");
  EXPECT_EQ(stored(kKindA, 3), 0);
  EXPECT_EQ(stored(kKindA, 0), 1);
  EXPECT_EQ(rowTexts().size(), 3u);
  EXPECT_EQ(list->GetSelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(list->GetItemText(2, 0), "只读汇总");
  EXPECT_EQ(shell.logRows.back(), std::make_pair(14, std::string("删除文档模板：用户表")));

  // No keeps everything.
  selectRows({1});
  messages.queueAnswer(platform::MsgAnswer::No);
  list->OnDeleteItem();
  EXPECT_EQ(stored(kKindA, 4), 1);
}

TEST_F(TemplateList, DeletingATemplateForgetsItsRememberedTexts) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  CQzSysCs texts(&param);
  texts.ReplaceList(kQzRememberedTextsGroup, kKindA, 3, {"旧备注", "旧摘要"}, &param);
  texts.ReplaceList(kQzRememberedTextsGroup, kKindA, 0, {"示例备注"}, &param);
  texts.ReplaceList(kQzRememberedTextsGroup, kKindB, 3, {"别种备注"}, &param);
  list->Refresh();  // 示例表, 用户表, 只读汇总
  selectRows({0, 1});
  messages.queueAnswer(platform::MsgAnswer::Yes);
  list->OnDeleteItem();
  ASSERT_EQ(stored(kKindA, 3), 0);
  Strings kept;
  EXPECT_EQ(texts.ReadList(kQzRememberedTextsGroup, kKindA, 3, kept, &param), 0);
  // The texts of the registered template and of another kind stay.
  EXPECT_EQ(texts.ReadList(kQzRememberedTextsGroup, kKindA, 0, kept, &param), 1);
  EXPECT_EQ(texts.ReadList(kQzRememberedTextsGroup, kKindB, 3, kept, &param), 1);

  // A template later given the number starts without the old texts.
  storeTemplate(year, kKindA, 2, "新表", 1);
  list->Refresh();
  selectRows({1});
  ASSERT_TRUE(list->AddCopy());
  ASSERT_EQ(stored(kKindA, 3), 1);
  ASSERT_NE(open(kKindA, 3, false), nullptr);
  EXPECT_TRUE(module->FindTemplate(kKindA)->Strings().empty());
}

TEST_F(TemplateList, NewNumbersTakenWhileAnotherProgramStoresOneAreNotShared) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  platform::db::Database structures;
  structures.create(dir.file("structures.lvd"));
  createTables(structures);
  storeTemplate(structures, kKindA, 3, "载入表", 1);
  year.lockShared();  // the year file as a second program finds it
  // The three ways a template gets the kind's next number: a copy, a paste
  // within the file, an import kept beside the listed template.
  const std::function<void()> ways[] = {
      [&] {
        selectRows({0});
        EXPECT_TRUE(list->AddCopy());
      },
      [&] {
        selectRows({1});
        list->OnCommand(57634);
        list->OnCommand(57637);
      },
      [&] {
        messages.queueAnswer(platform::MsgAnswer::No);
        EXPECT_TRUE(list->ImportFrom(&structures, &year));
      },
  };
  int theirs = 4;
  for (const auto& way : ways) {
    SCOPED_TRACE(theirs);
    list->Refresh();
    // The other program stores a template under the number this one is
    // about to give, and has not committed yet.
    platform::db::Database other;
    other.open(year.name());
    other.beginTrans();
    storeTemplate(other, kKindA, theirs, "另一程序的表", 1);
    {
      OtherWriter writer(year, other);
      way();
      EXPECT_GT(writer.waits, 0);
    }
    CQzFormTemplate t;
    t.Bind(&year, kKindA, theirs);
    t.LoadListRow();
    EXPECT_EQ(t.sFna, "另一程序的表");
    EXPECT_EQ(t.LoadFormulas(), 2);
    EXPECT_EQ(stored(kKindA, theirs + 1), 1);
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501"), theirs);
    theirs += 2;
  }
}

TEST_F(TemplateList, PasteWithinTheFileMakesACopy) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  list->Refresh();
  selectRows({1});
  list->OnCommand(57634);
  list->OnCommand(57637);
  EXPECT_EQ(stored(kKindA, 4), 1);
  const int row = list->FindRow(kKindA, 4);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list->GetItemText(row, 0), "复件_用户表");
  EXPECT_TRUE(list->IsItemSelected(row));
  EXPECT_EQ(shell.logRows.back().second, "从" + year.name() + "粘贴文档模板：复件_用户表");
}

// The operation log cannot be written after templates are stored or deleted
// (busy in another program, a full disk): the change stands, the failure is
// said for each, and the list shows what the year file holds.
TEST_F(TemplateList, ALogThatCannotBeWrittenLeavesTheListAsStored) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  storeTemplate(year, kKindA, 4, "用户表二", 1);
  list->Refresh();  // 示例表, 用户表, 用户表二, 只读汇总
  const std::size_t logged = shell.logRows.size();
  shell.logFailure = [] {
    throw platform::db::Error(platform::db::errc::kFileInUse, "日志文件正被其他用户使用");
  };
  messages.shown.clear();

  // Two copies pasted: both stored, listed and selected.
  selectRows({1, 2});
  list->OnCommand(57634);
  EXPECT_NO_THROW(list->OnCommand(57637));
  ASSERT_EQ(stored(kKindA, 5), 1);
  ASSERT_EQ(stored(kKindA, 6), 1);
  EXPECT_EQ(list->GetSelectedRows(),
            (std::vector<int>{list->FindRow(kKindA, 5), list->FindRow(kKindA, 6)}));
  EXPECT_EQ(rowTexts().size(), 6u);

  // Three deleted: all go, and the list no longer shows them.
  selectRows({list->FindRow(kKindA, 3), list->FindRow(kKindA, 5), list->FindRow(kKindA, 6)});
  messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_NO_THROW(list->OnDeleteItem());
  EXPECT_EQ(stored(kKindA, 3) + stored(kKindA, 5) + stored(kKindA, 6), 0);
  EXPECT_EQ(rowTexts().size(), 3u);
  EXPECT_EQ(list->FindRow(kKindA, 3), -1);

  int failures = 0;
  for (const auto& m : messages.shown)
    if (m.text.rfind("操作已完成，但未能写入操作日志：", 0) == 0) {
      ++failures;
      EXPECT_EQ(m.icon, platform::MsgIcon::Error);
    }
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(shell.logRows.size(), logged);
  shell.logFailure = nullptr;
}

TEST_F(TemplateList, PasteFromAnotherFileAsksBeforeOverwriting) {
  platform::db::Database other;
  other.create(dir.file("other.lvd"));
  createTables(other);
  storeTemplate(other, kKindA, 0, "外来表", 1);
  storeTemplate(other, kKindA, 6, "外来副本", 1);
  other.close();
  list->Refresh();
  SetClipboardText("复制" + dir.file("other.lvd") + "\n501 0\n501 6\n", 519);

  messages.queueAnswer(platform::MsgAnswer::No);  // keep our template 0
  list->OnPaste();
  EXPECT_EQ(messages.shown.front().text, "〔示例表〕已存在，覆盖吗？");
  CQzFormTemplate t;
  t.Bind(&year, kKindA, 0);
  t.LoadListRow();
  EXPECT_EQ(t.sFna, "示例表");
  // Template 6 keeps its number and shows up as a user template.
  EXPECT_EQ(stored(kKindA, 6), 1);
  EXPECT_TRUE(list->IsItemSelected(list->FindRow(kKindA, 6)));

  messages.queueAnswer(platform::MsgAnswer::Yes);
  SetClipboardText("复制" + dir.file("other.lvd") + "\n501 0\n", 519);
  list->OnPaste();
  t.LoadListRow();
  EXPECT_EQ(t.sFna, "外来表");
  EXPECT_EQ(stored(kKindA, 0), 1);
  // The source is unchanged.
  other.open(dir.file("other.lvd"));
  EXPECT_EQ(DaoQueryInt(&other, "SELECT Count(*) FROM QzFormList"), 2);
}

TEST_F(TemplateList, ClipboardNamingAMissingOrForeignFileCreatesNothing) {
  list->Refresh();
  const std::string missing = dir.file("missing.lvd");
  const std::string foreign = dir.file("notes.txt");
  std::ofstream(foreign) << "not a data file";
  for (const std::string& name : {missing, foreign}) {
    SCOPED_TRACE(name);
    messages.shown.clear();
    SetClipboardText("复制" + name + "\n501 0\n", 519);
    list->OnPaste();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList"), 1);

  // A template the source does not hold.
  SetClipboardText("复制" + year.name() + "\n501 42\n", 519);
  list->OnPaste();
  EXPECT_EQ(messages.shown.back().text, "源文档模板(501-42)尚未存在盘，无法粘帖！");
}

TEST_F(TemplateList, ExportThenImportRoundTrips) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  list->Refresh();
  const std::string file = dir.file("结构.lvdtempl");
  list->answer = file;
  selectRows({1});
  list->ExportStructures();
  EXPECT_EQ(list->asked.back(),
            "save " + QDir::homePath().toStdString() + "/示例单位文档结构.lvdtempl");
  ASSERT_EQ(archivesSaved, 1);
  EXPECT_EQ(messages.shown.back().text, "已成功地将文档结构卸出到文件：" + file + "！");
  EXPECT_FALSE(std::filesystem::exists(tempFile));
  EXPECT_EQ(CQzSysCs(&param).GetValue(9009, 10), file);

  // Import into a year file that lost the template.
  CQzFormTemplate::DeleteStored(kKindA, 3, &year);
  list->Refresh();
  list->ImportStructures();
  // Nothing is remembered yet for import: the home folder.
  EXPECT_EQ(list->asked.back(),
            "open " + QDir::homePath().toStdString() + "/示例单位文档结构.lvdtempl");
  EXPECT_EQ(stored(kKindA, 3), 1);
  EXPECT_GE(list->FindRow(kKindA, 3), 0);
  CQzPageSetup ps;
  ps.Load(&year, kKindA, "3");
  EXPECT_EQ(ps.PageRow, 33);
  EXPECT_EQ(messages.shown.back().text, "已成功地从文件：" + file + "中载入文档结构！");
  EXPECT_FALSE(std::filesystem::exists(tempFile));
  EXPECT_EQ(CQzSysCs(&param).GetValue(9009, 11), file);

  // Importing again: the listed template is asked about; No stores a copy
  // under the next number.
  messages.queueAnswer(platform::MsgAnswer::No);
  list->ImportStructures();
  EXPECT_EQ(stored(kKindA, 4), 1);
  EXPECT_EQ(stored(kKindA, 3), 1);
}

TEST_F(TemplateList, ExportWithNothingStoredWritesNoFile) {
  list->Refresh();
  selectRows({2});  // registered, never stored
  list->answer = dir.file("none.lvdtempl");
  list->ExportStructures();
  EXPECT_EQ(archivesSaved, 0);
  EXPECT_EQ(messages.shown.back().text, "没有卸出文档结构！");
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.lvdtempl")));
  // Nothing selected: no file either.
  list->ClearSelection();
  list->ExportStructures();
  EXPECT_EQ(archivesSaved, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.lvdtempl")));
  // Cancelling the file dialog does nothing.
  list->answer.clear();
  messages.shown.clear();
  list->ExportStructures();
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TemplateList, ClosingADocumentKeepsTheSelectedEntriesOfTheBox) {
  storeTemplate(year, kKindA, 3, "用户表", 1);
  ASSERT_TRUE(module->CreatePane(&host));
  auto* pane = qobject_cast<CQzTemplateList*>(module->GetPane());
  ASSERT_NE(pane, nullptr);
  module->RefreshPane();  // 示例表, 用户表, 只读汇总
  pane->SetItemSelected(2, true);
  ASSERT_EQ(module->OpenSelected(), 1);
  ASSERT_EQ(main->childFrames().size(), 1u);
  auto* doc = dynamic_cast<CQzDoc*>(main->childFrames().front()->activeDocument());
  ASSERT_NE(doc, nullptr);
  doc->onCloseDocument();  // refills the box
  EXPECT_EQ(pane->GetSelectedRows(), (std::vector<int>{2}));
  EXPECT_EQ(module->OpenSelected(), 1);  // Open goes on working at once

  // A refill after the entry went away selects what is left of the selection.
  pane->ClearSelection();
  pane->SetItemSelected(0, true);
  pane->SetItemSelected(1, true);
  year.execute("DELETE FROM QzFormList WHERE nFlag=501 AND nForm=3");
  module->RefreshPane();
  EXPECT_EQ(pane->GetSelectedRows(), (std::vector<int>{0}));
}

}  // namespace
