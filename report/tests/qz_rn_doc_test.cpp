// The report document: the save prompt, titles, opening from the year file
// (passwords) and from report files (mother search, size check), the row
// and column changes carried into child tables, and the refusal while a
// relative is open.

#include <sqlite3.h>
#include <sys/stat.h>

#include <QPushButton>

#include <filesystem>
#include <functional>

#include "report/bb_save_dlg.h"
#include "report/bb_table_id.h"
#include "report/tests/report_doc_fixture.h"
#include "report/tests/report_test_util.h"

namespace rntest {
namespace {

namespace fs = std::filesystem;
using platform::MsgAnswer;

class QzrnDocTest : public ReportFixture {
 protected:
  // A report file of rows x cols whose cell (c, r) holds "<tag>r,c".
  // A mother (child false) leaves the cells of columns firstEmpty and up
  // empty, as the cells that take child values are.
  static void WriteSheet(const std::string& path, int rows, int cols, const std::string& tag,
                         bool child = false, int firstEmpty = 1000) {
    CQzrnData sheet;
    if (child) {
      sheet.m_nRows = rows;
      sheet.m_nCols = cols;
      sheet.m_cellTexts.resize(static_cast<std::size_t>(rows * cols));
    } else {
      QzrnSizeSheet(sheet, rows, cols);
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols && c < firstEmpty; ++c)
        sheet.m_cellTexts[static_cast<std::size_t>(sheet.CellIndex(c, r))] =
            tag + std::to_string(r) + "," + std::to_string(c);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(sheet.SaveFile(path));
  }
};

TEST_F(QzrnDocTest, SaveModifiedAsksThePromptOfItsFormAndState) {
  struct Case {
    bool db;
    int nNo;
    std::string sub, file, subFile;
    bool structure;
    std::string prompt;
  };
  const std::string f = "/r/资产.RVN", q = "/r/资产/1.QDX";
  const std::vector<Case> cases = {
      {true, -1, "", "", "", false, "新建报表存盘吗？"},
      {true, 5, "", "", "", false, "当前报表：\n\n  (5)资产表\n\n    已被改变，存盘吗？"},
      {true, 5, "3\\1", "", "", false, "当前报表：\n\n  (5)资产表\\3\\1\n\n    已被改变，存盘吗？"},
      {true, 5, "", "", "", true, "当前报表：\n\n  (5)资产表\n\n    的行栏数已被改变，存盘吗？"},
      {false, -1, "", "", "", false, "新建报表存盘吗？"},
      {false, -1, "", f, "", true, "当前报表：\n\n  /r/资产.RVN\n\n    的行栏数已被改变，存盘吗？"},
      {false, -1, "", f, q, false, "当前报表：\n\n  /r/资产.RVN\n  /r/资产/1.QDX\n\n    已被改变，存盘吗？"},
      {false, -1, "", f, "", false, "当前报表：\n\n  /r/资产.RVN\n\n    已被改变，存盘吗？"},
  };
  for (const Case& c : cases) {
    CQzrnDoc doc;
    QzrnSizeSheet(doc.m_data, 2, 2);
    doc.m_data.m_strName = "资产表";
    doc.m_bSaveToDb = c.db;
    doc.m_nNo = c.nNo;
    doc.m_sSubNo = c.sub;
    doc.m_bSubTable = !c.sub.empty() || !c.subFile.empty();
    doc.m_sFilePath = c.file;
    doc.m_sSubFilePath = c.subFile;
    doc.m_nChanges[4] = 1;
    if (c.structure) doc.m_structChanges.push_back({0, 1, 0, 1});
    messages.shown.clear();
    messages.queueAnswer(MsgAnswer::Cancel);
    EXPECT_FALSE(doc.saveModified()) << c.prompt;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.prompt);
    EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNoCancel);
    // No closes without saving.
    messages.queueAnswer(MsgAnswer::No);
    EXPECT_TRUE(doc.saveModified());
  }
  // Unchanged, read-only or empty documents close without a question.
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 2, 2);
  doc.m_nNo = 5;
  messages.shown.clear();
  EXPECT_TRUE(doc.saveModified());
  doc.m_nChanges[0] = 1;
  doc.m_bReadOnly = true;
  EXPECT_TRUE(doc.saveModified());
  doc.m_bReadOnly = false;
  QzrnSizeSheet(doc.m_data, 0, 0);
  EXPECT_TRUE(doc.saveModified());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(QzrnDocTest, TitlesAreCutByDoubleByteWidth) {
  CQzrnDoc doc;
  doc.setTitle(std::string(30, 'a'));
  EXPECT_EQ(doc.title(), std::string(30, 'a'));
  doc.setTitle(std::string(31, 'a'));
  EXPECT_EQ(doc.title(), std::string(28, 'a') + "...");
  // The 28th byte would be the first half of a character: 27 are kept.
  doc.setTitle("a" + std::string("报表报表报表报表报表报表报表报表"));
  EXPECT_EQ(doc.title(), "a报表报表报表报表报表报表报..." );
  // The window title of a database report names number, name and child.
  doc.m_nNo = 12;
  doc.m_data.m_strName = "利润表";
  doc.setPathName({});
  EXPECT_EQ(doc.title(), "(12)利润表");
  doc.m_sSubNo = "3\\1";
  doc.m_bSubTable = true;
  doc.setPathName({});
  EXPECT_EQ(doc.title(), "(12)利润表\\3\\1");
  doc.m_nNo = -1;
  doc.setPathName({});
  EXPECT_EQ(doc.title(), "新报表");
  doc.m_bSaveToDb = false;
  doc.m_bSubTable = false;
  doc.setPathName({});
  EXPECT_EQ(doc.title(), "新报表文件");
}

TEST_F(QzrnDocTest, DatabaseReportAsksItsPasswords) {
  AddReport(7, "密表", 3, 3, "w1", "r1");
  AddReport(8, "半密", 3, 3, "w2", "");
  CQzrnDocTemplate* t = Template();
  ASSERT_NE(t, nullptr);

  // The modify password is right: writable.
  passwordAnswers = {true};
  CQzrnDoc* doc = t->OpenReport(nullptr, true, 7, "", false, true);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->m_bReadOnly);
  EXPECT_EQ(prompts, std::vector<std::string>{"密表:w1"});
  EXPECT_EQ(doc->GetCellText(1, 1, 0), "1,1");
  EXPECT_EQ(doc->title(), "(7)密表");
  EXPECT_FALSE(shell.templateBoxShown);
  EXPECT_FALSE(shell.mainBarsShown);
  doc->onCloseDocument();
  ProcessDeletes();
  EXPECT_TRUE(shell.templateBoxShown);
  EXPECT_TRUE(shell.mainBarsShown);

  // Cancelled, and no read-only opening wanted: nothing opens.
  prompts.clear();
  passwordAnswers = {false};
  messages.queueAnswer(MsgAnswer::No);
  EXPECT_EQ(t->OpenReport(nullptr, true, 7, "", false, true), nullptr);
  EXPECT_EQ(LastMessage(), "你想以只读方式打开此报表吗？");
  EXPECT_EQ(prompts, std::vector<std::string>{"密表:w1"});
  EXPECT_TRUE(t->documents().empty());
  EXPECT_EQ(main->activeChildFrame(), nullptr);

  // Read-only wanted: the read password is asked in turn.
  prompts.clear();
  passwordAnswers = {false, true};
  messages.queueAnswer(MsgAnswer::Yes);
  doc = t->OpenReport(nullptr, true, 7, "", false, true);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->m_bReadOnly);
  EXPECT_EQ(prompts, (std::vector<std::string>{"密表:w1", "密表:r1"}));
  EXPECT_FALSE(doc->isModified());
  doc->onCloseDocument();

  // The read password refused: nothing opens.
  prompts.clear();
  passwordAnswers = {false, false};
  messages.queueAnswer(MsgAnswer::Yes);
  EXPECT_EQ(t->OpenReport(nullptr, true, 7, "", false, true), nullptr);

  // Without a read password, read-only opens after the one prompt.
  prompts.clear();
  passwordAnswers = {false};
  messages.queueAnswer(MsgAnswer::Yes);
  doc = t->OpenReport(nullptr, true, 8, "", false, true);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->m_bReadOnly);
  EXPECT_EQ(prompts, std::vector<std::string>{"半密:w2"});
  doc->onCloseDocument();

  // Read-only from the start asks the read password only.
  prompts.clear();
  passwordAnswers = {true};
  doc = t->OpenReport(nullptr, true, 7, "", true, true);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(prompts, std::vector<std::string>{"密表:r1"});
  doc->onCloseDocument();

  // An absent report opens nothing.
  EXPECT_EQ(t->OpenReport(nullptr, true, 99, "", false, true), nullptr);
}

// A report with a read-only password and no modify password (made by
// another program or an exchange file) is not opened writable without it,
// in either storage form; read-only it asks the same one password.
TEST_F(QzrnDocTest, ReadOnlyPasswordAloneGuardsEveryOpening) {
  AddReport(6, "只读表", 3, 3, "", "r6");
  const std::string file = dir.file("只读.RVN");
  {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    sheet.m_strReadPsd = "r7";
    ASSERT_TRUE(sheet.SaveFile(file));
  }
  struct Case {
    bool db, readOnly, answer;
    std::string prompt;
  };
  const Case cases[] = {
      {true, false, false, "只读表:r6"},   {true, false, true, "只读表:r6"},
      {true, true, true, "只读表:r6"},     {false, false, false, file + ":r7"},
      {false, false, true, file + ":r7"}, {false, true, true, file + ":r7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt + (c.readOnly ? " read-only" : "") + (c.answer ? " given" : " refused"));
    prompts.clear();
    messages.shown.clear();
    passwordAnswers = {c.answer};
    CQzrnDoc* doc = c.db ? Template()->OpenReport(nullptr, true, 6, "", c.readOnly, true)
                         : Template()->OpenReport(file.c_str(), false, -1, "", c.readOnly, true);
    EXPECT_EQ(prompts, std::vector<std::string>{c.prompt});
    EXPECT_TRUE(messages.shown.empty());
    if (!c.answer) {
      EXPECT_EQ(doc, nullptr);
      continue;
    }
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_bReadOnly, c.readOnly);
    doc->onCloseDocument();
    ProcessDeletes();
  }
}

TEST(QzrnOpenReport, WithoutTheReportTemplateNothingOpens) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  TestApp app;
  EXPECT_EQ(OpenReport(nullptr, true, 1, "", false), nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "没有安装报表处理模块！");
}

TEST_F(QzrnDocTest, ChildFileNeedsItsMotherAndAValidName) {
  const std::string orphan = dir.file("无母/x/1.QDX");
  WriteSheet(orphan, 2, 2, "c", true);
  EXPECT_EQ(OpenReport(orphan.c_str(), false, -1, "", false), nullptr);
  EXPECT_EQ(LastMessage(), orphan + "\n\n无母表文件!");
  const std::string other = dir.file("表.txt");
  EXPECT_EQ(OpenReport(other.c_str(), false, -1, "", false), nullptr);
  EXPECT_EQ(LastMessage(), other + "\n\n该文件名无效!");
  EXPECT_TRUE(Template()->documents().empty());
  // A report file not yet on disk opens as a new report of that name.
  const std::string fresh = dir.file("新表.RVN");
  CQzrnDoc* doc = OpenReport(fresh.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_sFilePath, fresh);
  EXPECT_EQ(doc->title(), "新表.RVN");
  EXPECT_FALSE(doc->m_bSubTable);
}

TEST_F(QzrnDocTest, ChildFileOfAnotherSizeIsMergedAfterTheQuestion) {
  const std::string mother = dir.file("月报.RVN");
  const std::string child = dir.file("月报/3/1.QDX");
  WriteSheet(mother, 10, 6, "m", false, 3);
  WriteSheet(child, 10, 5, "c", true);
  // No: nothing opens.
  messages.queueAnswer(MsgAnswer::No);
  EXPECT_EQ(OpenReport(child.c_str(), false, -1, "", false), nullptr);
  EXPECT_EQ(LastMessage(), mother + ":6栏,10行\n" + child + ":5栏,10行\n\n该表和母表的栏、行数目不相等,打开吗?");
  // Yes: the first five columns of every row get the child's texts.
  messages.queueAnswer(MsgAnswer::Yes);
  CQzrnDoc* doc = OpenReport(child.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->m_bSubTable);
  EXPECT_EQ(doc->m_nEditState, 3);
  EXPECT_EQ(doc->m_sFilePath, mother);
  EXPECT_EQ(doc->title(), "1.QDX");
  EXPECT_EQ(doc->pathName(), child);
  // Child values go to the cells without a display text.
  EXPECT_EQ(doc->GetCellText(4, 9, 3), "c9,4");
  EXPECT_EQ(doc->GetCellText(2, 9, 0), "m9,2");
  EXPECT_EQ(doc->GetCellText(5, 9, 3), "");  // past the child's columns

  // A child table not yet on disk opens writable even when read-only was asked.
  const std::string fresh = dir.file("月报/4.QDX");
  CQzrnDoc* made = OpenReport(fresh.c_str(), false, -1, "", true);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->m_bReadOnly);

  // Saving the child writes its file and rewrites the mother without child texts.
  made->SetCellText(4, 0, "新值");
  made->m_nChanges[0] = 1;
  ASSERT_TRUE(made->doFileSave());
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(fresh));
  EXPECT_EQ(back.m_cellTexts[4], "新值");
  CQzrnData motherBack;
  ASSERT_TRUE(motherBack.LoadFile(mother));
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(motherBack.m_cellTexts[0], 0, false), "m0,0");
  EXPECT_EQ(CQzrnDocModel::LayerText(motherBack.m_cellTexts[4], 3), "");

  // A read-only mother file refuses the child's save before writing anything.
  fs::permissions(mother, fs::perms::owner_write, fs::perm_options::remove);
  made->SetCellText(4, 0, "再改");
  made->m_nChanges[0] = 1;
  const std::string before = ReadBytes(fresh);
  EXPECT_FALSE(made->doFileSave());
  EXPECT_EQ(LastMessage(), mother + "\n\n母表文件是只读文件，无法存盘！");
  EXPECT_EQ(ReadBytes(fresh), before);
  fs::permissions(mother, fs::perms::owner_write, fs::perm_options::add);

  // So does a read-only child file: neither file is written.
  fs::permissions(fresh, fs::perms::owner_write, fs::perm_options::remove);
  const std::string motherBefore = ReadBytes(mother);
  EXPECT_FALSE(made->doFileSave());
  EXPECT_NE(LastMessage().find("不能写文件“" + fresh + "”"), std::string::npos);
  EXPECT_EQ(ReadBytes(fresh), before);
  EXPECT_EQ(ReadBytes(mother), motherBefore);
  fs::permissions(fresh, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(QzrnDocTest, StructureChangesMoveChildCellsOrAreRefused) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 6, 3);  // the mother after the changes: 4 + 2 rows, 4 - 1 columns
  doc.m_structChanges = {{0, 3, 0, 2}, {0, 0, -1, 0}};
  CQzrnData child;
  child.m_nRows = 4;
  child.m_nCols = 4;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) child.m_cellTexts.push_back(std::to_string(r) + std::to_string(c));
  ASSERT_TRUE(doc.ApplyStructureChanges("子表", child));
  EXPECT_EQ(child.m_nRows, 6);
  EXPECT_EQ(child.m_nCols, 3);
  const std::vector<std::string> expected = {"01", "02", "03", "11", "12", "13", "21", "22", "23",
                                             "",   "",   "",   "",   "",   "",   "31", "32", "33"};
  EXPECT_EQ(child.m_cellTexts, expected);

  struct Refusal {
    std::vector<StructureChange> changes;
    int code;
    const char* text;
  };
  const std::vector<Refusal> refusals = {
      {{{0, 0, 1, -1}}, -2, "\n\n行栏增减数目不合理，修改失败！"},
      {{{-1, 0, 1, 0}}, -3, "\n\n行、栏起始坐标不合理，修改失败！"},
      {{{5, 0, 1, 0}}, -3, "\n\n行、栏起始坐标不合理，修改失败！"},
      {{{4, 4, -1, 0}}, -3, "\n\n行、栏起始坐标不合理，修改失败！"},  // the start is the end
      {{{3, 0, -2, 0}}, -4, "\n\n删除区域过大，修改失败！"},
      {{{0, 2, 0, -3}}, -4, "\n\n删除区域过大，修改失败！"},
      {{{0, 0, 1, 0}}, -5, "\n\n该表和母表的栏、行数目不相等，修改失败！"},
  };
  for (const Refusal& r : refusals) {
    CQzrnData sheet;
    sheet.m_nRows = 4;
    sheet.m_nCols = 4;
    sheet.m_cellTexts.assign(16, "x");
    doc.m_structChanges = r.changes;
    CQzrnData probe = sheet;
    EXPECT_EQ(doc.StructureChangeError(probe), r.code) << r.text;
    messages.shown.clear();
    EXPECT_FALSE(doc.ApplyStructureChanges("(9)表/1", sheet));
    EXPECT_EQ(LastMessage(), std::string("(9)表/1") + r.text);
    EXPECT_EQ(sheet.m_nRows, 4);
    EXPECT_EQ(sheet.m_cellTexts, std::vector<std::string>(16, "x"));
  }
}

TEST_F(QzrnDocTest, DatabasePropagationCarriesChangesIntoEveryChildOrNone) {
  AddReport(9, "季报", 4, 4);
  for (const char* sub : {"1", "2", "3"}) AddChild(9, sub, "季", 4, 4);
  const auto childText = [this](const char* sub, int x, int y) {
    return Value("Select sValue From bbInfo6 Where nNo=9 And sSubNo='" + std::string(sub) +
                                     "' And nx=" + std::to_string(x) + " And ny=" + std::to_string(y));
  };
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 9, "", false, true);
  ASSERT_NE(doc, nullptr);
  // Two rows inserted at row 3 and the first column deleted, as the editing
  // commands would leave the mother.
  CQzrnData& m = doc->m_data;
  QzrnSizeSheet(m, 6, 3);
  doc->m_structChanges = {{0, 3, 0, 2}, {0, 0, -1, 0}};

  // The third child table fails to be written: nothing changes anywhere.
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(year.handle(),
                         "CREATE TRIGGER fail3 BEFORE INSERT ON bbInfo6 WHEN NEW.sSubNo='3' "
                         "BEGIN SELECT RAISE(ABORT,'disk full'); END",
                         nullptr, nullptr, &err),
            SQLITE_OK);
  EXPECT_ANY_THROW(doc->doFileSave());
  for (const char* sub : {"1", "2", "3"}) EXPECT_EQ(childText(sub, 1, 1), std::string(sub) + ":0,0") << sub;
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=9"), 4);
  EXPECT_FALSE(doc->m_structChanges.empty());

  sqlite3_exec(year.handle(), "DROP TRIGGER fail3", nullptr, nullptr, &err);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_TRUE(doc->m_structChanges.empty());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=9"), 6);
  EXPECT_EQ(Count("Select -nColNum From bbInfo Where nNo=9"), 3);
  for (const char* sub : {"1", "2", "3"}) {
    const std::string s(sub);
    EXPECT_EQ(childText(sub, 1, 1), s + ":0,1") << sub;  // column 0 is gone
    EXPECT_EQ(childText(sub, 3, 3), s + ":2,3");
    EXPECT_EQ(childText(sub, 1, 4), "");  // the new rows are empty
    EXPECT_EQ(childText(sub, 1, 6), s + ":3,1");
  }
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=9 And sSubNo='2' And sNa='季'"), 1);
}

TEST_F(QzrnDocTest, FilePropagationFailingInTheThirdChildLeavesEveryFile) {
  const std::string mother = dir.file("年报.RVN");
  const std::vector<std::string> children = {dir.file("年报.QDX"), dir.file("年报/1.QDX"),
                                             dir.file("年报/2.QDX")};
  WriteSheet(mother, 4, 4, "m");
  WriteSheet(children[0], 4, 4, "a", true);
  WriteSheet(children[1], 4, 4, "b", true);
  WriteSheet(children[2], 4, 3, "c", true);  // does not match the mother
  std::vector<std::string> before;
  for (const auto& p : children) before.push_back(ReadBytes(p));
  const std::string motherBefore = ReadBytes(mother);

  CQzrnDoc* doc = OpenReport(mother.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  QzrnSizeSheet(doc->m_data, 6, 3);
  doc->m_structChanges = {{0, 3, 0, 2}, {0, 0, -1, 0}};
  EXPECT_FALSE(doc->doFileSave());
  EXPECT_EQ(LastMessage(), children[2] + "\n\n该表和母表的栏、行数目不相等，修改失败！");
  for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(ReadBytes(children[i]), before[i]) << i;
  EXPECT_EQ(ReadBytes(mother), motherBefore);
  EXPECT_FALSE(fs::exists(dir.file("年报/2.~qzprop.QDX")));

  // With the third child mended every file changes.
  WriteSheet(children[2], 4, 4, "c", true);
  ASSERT_TRUE(doc->doFileSave());
  for (const auto& p : children) {
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFile(p));
    EXPECT_EQ(sheet.m_nRows, 6);
    EXPECT_EQ(sheet.m_nCols, 3);
  }
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(children[1]));
  EXPECT_EQ(back.m_cellTexts[0], "b0,1");
  EXPECT_EQ(back.m_cellTexts[9], "");  // the inserted rows
  EXPECT_EQ(back.m_cellTexts[15], "b3,1");
  CQzrnData m;
  ASSERT_TRUE(m.LoadFile(mother));
  EXPECT_EQ(m.m_nRows, 6);
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find("~qzprop"), std::string::npos) << e.path();
}

// Child files rewritten for a change of the mother's rows and columns keep
// the permissions their owners gave them.
TEST_F(QzrnDocTest, FilePropagationKeepsTheChildFilesPermissions) {
  const std::string mother = dir.file("年报.RVN");
  const std::vector<std::pair<std::string, mode_t>> children = {{dir.file("年报/1.QDX"), 0660},
                                                                {dir.file("年报/2.QDX"), 0600}};
  WriteSheet(mother, 4, 4, "m");
  for (const auto& [path, mode] : children) {
    WriteSheet(path, 4, 4, "c", true);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  CQzrnDoc* doc = OpenReport(mother.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  QzrnSizeSheet(doc->m_data, 6, 4);
  doc->m_structChanges = {{0, 3, 0, 2}};
  ASSERT_TRUE(doc->doFileSave());
  for (const auto& [path, mode] : children) {
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFile(path));
    EXPECT_EQ(sheet.m_nRows, 6) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

// Report files kept on another disk and linked into the report folder are
// rewritten where the links lead: the links stay and the linked files get
// the new rows (the child of the mother's own name; linked children in the
// mother's folder are not walked).
TEST_F(QzrnDocTest, FilePropagationThroughLinksRewritesTheLinkedFiles) {
  namespace fs = std::filesystem;
  const std::string mother = dir.file("年报.RVN");
  const std::string child = dir.file("年报.QDX");
  const std::string realMother = dir.file("other/年报.RVN");
  const std::string realChild = dir.file("other/年报.QDX");
  fs::create_directories(dir.path() / "other");
  WriteSheet(realMother, 4, 4, "m");
  WriteSheet(realChild, 4, 4, "c", true);
  fs::create_symlink(realMother, mother);
  fs::create_symlink("other/年报.QDX", child);
  CQzrnDoc* doc = OpenReport(mother.c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  QzrnSizeSheet(doc->m_data, 6, 4);
  doc->m_structChanges = {{0, 3, 0, 2}};
  ASSERT_TRUE(doc->doFileSave());
  for (const std::string& link : {mother, child}) EXPECT_TRUE(fs::is_symlink(link)) << link;
  for (const std::string& path : {realMother, realChild}) {
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFile(path));
    EXPECT_EQ(sheet.m_nRows, 6) << path;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "other"), {}), 2);
}

TEST_F(QzrnDocTest, ChildFileWithRowChangesKeepsItsUnsavedValues) {
  const std::string mother = dir.file("年报.RVN");
  const std::string own = dir.file("年报/1.QDX"), sibling = dir.file("年报/2.QDX");
  WriteSheet(mother, 4, 4, "m", false, 2);
  WriteSheet(own, 4, 4, "b", true);
  WriteSheet(sibling, 4, 4, "c", true);
  // Opened under another spelling of its path.
  CQzrnDoc* doc = OpenReport(dir.file("年报/../年报/1.QDX").c_str(), false, -1, "", false);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->m_bSubTable);
  ASSERT_EQ(doc->m_nEditState, 3);
  doc->SetCellText(2, 0, "新值");
  doc->m_nChanges[3] = 1;
  const StructureChange change{0, 3, 0, 1};
  doc->PushStructureUndo(change);
  doc->m_structChanges.push_back(change);
  doc->InsertRows(3, 1);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_FALSE(doc->isModified());
  CQzrnData back;
  ASSERT_TRUE(back.LoadFile(own));
  EXPECT_EQ(back.m_nRows, 5);
  EXPECT_EQ(back.m_cellTexts[2], "新值");
  EXPECT_EQ(back.m_cellTexts[3], "b0,3");
  EXPECT_EQ(back.m_cellTexts[19], "b3,3");
  // The other child still follows the mother.
  ASSERT_TRUE(back.LoadFile(sibling));
  EXPECT_EQ(back.m_nRows, 5);
  EXPECT_EQ(back.m_cellTexts[12], "");
  EXPECT_EQ(back.m_cellTexts[19], "c3,3");
  ASSERT_TRUE(back.LoadFile(mother));
  EXPECT_EQ(back.m_nRows, 5);
}

TEST_F(QzrnDocTest, DatabaseErrorsLeaveNoWindowAndKeepTheDocument) {
  AddReport(4, "表四", 2, 2);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 4, "", false, true);
  ASSERT_NE(doc, nullptr);
  doc->m_nChanges[0] = 1;
  doc->m_data.m_strName = "表四改";
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(year.handle(),
                         "CREATE TRIGGER fail BEFORE INSERT ON bbInfo BEGIN SELECT RAISE(ABORT,'disk full'); END",
                         nullptr, nullptr, &err),
            SQLITE_OK);
  // The close question answered Yes: the failing save is shown and the
  // window stays.
  messages.queueAnswer(MsgAnswer::Yes);
  EXPECT_FALSE(doc->saveModified());
  ASSERT_GE(messages.shown.size(), 2u);
  EXPECT_NE(LastMessage().find("disk full"), std::string::npos);
  EXPECT_TRUE(doc->isModified());
  doc->onCloseDocument();
  ProcessDeletes();

  // An open that fails in the database leaves no window behind.
  year.execute("Drop Table bbInfo5");
  EXPECT_ANY_THROW(Template()->OpenReport(nullptr, true, 4, "", false, true));
  ProcessDeletes();
  EXPECT_TRUE(Template()->documents().empty());
  EXPECT_TRUE(main->childFrames().empty());
}

// A child table whose report is gone is saved as a new report; the child
// table's name and report-up number typed in the dialog reach its row.
TEST_F(QzrnDocTest, ChildTableSavedAsANewReportTakesTheDialogsChildFields) {
  AddReport(9, "季报", 2, 2);
  AddChild(9, "1", "季", 2, 2);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 9, "1", false, true);
  ASSERT_NE(doc, nullptr);
  year.execute("Delete From bbInfo Where nNo=9");
  doc->m_nChanges[0] = 1;
  bool asked = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "新增母、子表");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME, "年报");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_NAME, "一季");
    dlg->SetDlgItemText(CBbSaveDlg::IDC_CHILD_RPTNO, "11");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_TRUE(asked);
  ASSERT_EQ(doc->m_nNo, 10);
  EXPECT_EQ(doc->m_sSubNo, "1");
  EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=10"), "年报");
  EXPECT_EQ(Value("Select sNa From bbInfo7 Where nNo=10 And sSubNo='1'"), "一季");
  EXPECT_EQ(Value("Select srptNo From bbInfo7 Where nNo=10 And sSubNo='1'"), "11");
}

TEST_F(QzrnDocTest, SavingRefusedWhileARelativeIsOpen) {
  AddReport(9, "季报", 4, 4);
  AddChild(9, "1", "季", 4, 4);
  CQzrnDoc* mother = Template()->OpenReport(nullptr, true, 9, "", false, true);
  CQzrnDoc* child = Template()->OpenReport(nullptr, true, 9, "1", false, true);
  ASSERT_NE(mother, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->title(), "(9)季报\\1");
  QzrnSizeSheet(mother->m_data, 5, 4);
  mother->m_structChanges = {{0, 4, 0, 1}};
  EXPECT_FALSE(mother->doFileSave());
  EXPECT_EQ(LastMessage(), "    请关闭下列已打开的报表后，\n才可以将当前的报表存盘！\n\n    (9)季报/1");
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=9"), 4);
  // Closing the child lets the save through.
  child->onCloseDocument();
  ProcessDeletes();
  EXPECT_TRUE(mother->doFileSave());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=9"), 5);
}

// Another program on the same year file changes the report while one of its
// child tables is open here. A save of the child over a changed mother
// layout, or of a child renamed or deleted meanwhile, writes nothing, says
// so and keeps the window's work; a change of the mother's texts alone does
// not stop it.
TEST_F(QzrnDocTest, ChildSaveRefusedAfterItsReportChangedElsewhere) {
  platform::db::Database other;  // the other program's connection
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2024.lvd")));
  const auto resizeMother = [&other](int nNo, int rows, int cols) {
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFromDatabase(nNo, "", false, &other));
    QzrnSizeSheet(sheet, rows, cols);
    ASSERT_TRUE(sheet.SaveToDatabase(nNo, "", false, &other));
  };
  const std::string layout = "\n\n该表和母表的栏、行数目不相等，修改失败！";
  const std::string gone = "\n\n源报表已不存在！";
  struct Case {
    const char* what;
    std::function<void(int nNo)> change;
    std::string message;  // empty: the save goes through
  };
  const Case cases[] = {
      {"rows inserted", [&](int n) { resizeMother(n, 6, 4); }, layout},
      {"column deleted", [&](int n) { resizeMother(n, 4, 3); }, layout},
      {"child renamed",
       [&](int n) {
         ASSERT_TRUE(CBbTableId(n, "7", "季", "").Renumber(CBbTableId(n, "1"), &other));
       },
       gone},
      {"child deleted", [&](int n) { CBbTableId::Delete(n, "1", &other); }, gone},
      {"number given to another report",
       [&](int n) {
         AddReport(n + 100, "别表", 4, 4);
         AddChild(n + 100, "1", "季", 4, 4);
         ASSERT_TRUE(CBbTableId(n + 200, "", "季报", "").Renumber(CBbTableId(n, ""), &other));
         ASSERT_TRUE(CBbTableId(n, "", "别表", "").Renumber(CBbTableId(n + 100, ""), &other));
       },
       "\n\n该编号的报表已被改名或换成了另一张报表（别表），修改失败！"},
      {"mother text changed",
       [&](int n) {
         other.execute("Update bbInfo5 Set sValue='改' Where nNo=" + std::to_string(n) + " And nx=1 And ny=1");
       },
       ""},
  };
  int nNo = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++nNo;
    const std::string no = std::to_string(nNo);
    AddReport(nNo, "季报", 4, 4);
    AddChild(nNo, "1", "季", 4, 4);
    CQzrnDoc* doc = Template()->OpenReport(nullptr, true, nNo, "1", false, true);
    ASSERT_NE(doc, nullptr);
    std::string& cell = doc->m_data.m_cellTexts[static_cast<std::size_t>(doc->m_data.CellIndex(0, 0))];
    cell = cell.substr(0, cell.rfind(kQzrnLayerSep) + 1) + "新值";
    doc->m_nChanges[0] = 1;
    c.change(nNo);
    const auto stored = [&] {
      return Value("Select group_concat(sSubNo||':'||nx||','||ny||'='||RTrim(sValue),';') From bbInfo6 Where nNo=" +
                   no) +
             "|" + Value("Select group_concat(RTrim(sSubNo)||'='||RTrim(sNa),';') From bbInfo7 Where nNo=" + no) +
             "|" + Value("Select nRowNum||','||nColNum From bbInfo Where nNo=" + no);
    };
    const std::string before = stored();
    messages.shown.clear();
    if (c.message.empty()) {
      EXPECT_TRUE(doc->doFileSave());
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(Value("Select sValue From bbInfo6 Where nNo=" + no + " And sSubNo='1' And nx=1 And ny=1"), "新值");
    } else {
      EXPECT_FALSE(doc->doFileSave());
      EXPECT_EQ(LastMessage(), "(" + no + ")季报/1" + c.message);
      EXPECT_EQ(stored(), before);
      EXPECT_TRUE(doc->isModified());
      EXPECT_EQ(CQzrnDocModel::GetPlainLayer(cell, 3), "新值");
    }
    doc->m_nChanges.fill(0);
    doc->onCloseDocument();
    ProcessDeletes();
  }
}

// Two windows of one report: the first inserts a row and saves; a later
// save of the other, still on the old layout, writes nothing, says so and
// keeps its work. A report deleted and made anew under its number in the
// meantime is not overwritten either.
TEST_F(QzrnDocTest, MotherSaveRefusedAfterItsLayoutChangedElsewhere) {
  AddReport(30, "月报", 4, 4);
  CQzrnDoc* first = Template()->OpenReport(nullptr, true, 30, "", false, true);
  CQzrnDoc* second = Template()->OpenReport(nullptr, true, 30, "", false, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->InsertRows(0, 1);
  first->m_structChanges = {{0, 0, 0, 1}};
  ASSERT_TRUE(first->doFileSave());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=30"), 5);
  EXPECT_EQ(Value("Select sValue From bbInfo5 Where nNo=30 And nx=1 And ny=2 And sFlg='0'"), "0,0");

  const auto texts = [this](int nNo) {
    return Value("Select group_concat(nx||','||ny||'='||RTrim(sValue),';') From bbInfo5 Where nNo=" +
                 std::to_string(nNo));
  };
  const std::string before = texts(30);
  second->SetCellText(0, 0, "新");
  second->m_nChanges[0] = 1;
  ASSERT_TRUE(second->isModified());
  messages.shown.clear();
  EXPECT_FALSE(second->doFileSave());
  EXPECT_EQ(LastMessage(), "(30)月报\n\n该表和母表的栏、行数目不相等，修改失败！");
  EXPECT_EQ(texts(30), before);
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=30"), 5);
  EXPECT_TRUE(second->isModified());
  EXPECT_EQ(second->GetCellText(0, 0, 0), "新");
  second->m_nChanges.fill(0);
  second->onCloseDocument();
  first->onCloseDocument();
  ProcessDeletes();

  // Deleted in the tree, then another report of another size saved under
  // the same number: the old window's save does not mix into it.
  AddReport(31, "旧表", 3, 3);
  CQzrnDoc* old = Template()->OpenReport(nullptr, true, 31, "", false, true);
  ASSERT_NE(old, nullptr);
  CBbTableId::Delete(31, "", &year);
  AddReport(31, "新表", 2, 5);
  const std::string fresh = texts(31);
  old->SetCellText(1, 1, "改");
  old->m_nChanges[0] = 1;
  messages.shown.clear();
  EXPECT_FALSE(old->doFileSave());
  EXPECT_EQ(LastMessage(), "(31)旧表\n\n该表和母表的栏、行数目不相等，修改失败！");
  EXPECT_EQ(texts(31), fresh);
  EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=31"), "新表");
  old->m_nChanges.fill(0);
}

// A report renumbered in the report tree while its window is open, and its
// number then given to another report of the same size, or only renamed:
// the window's save writes nothing into the report now under the number,
// says so and keeps its work.
TEST_F(QzrnDocTest, MotherSaveRefusedAfterItsNumberWentToAnotherReport) {
  const auto texts = [this](int nNo) {
    return Value(
        "Select group_concat(nx||','||ny||'='||RTrim(sValue),';') From bbInfo5 Where nNo=" +
        std::to_string(nNo));
  };
  struct Case {
    const char* what;
    std::string now;   // the name stored under 40 afterwards
    bool rowInserted;  // the window inserted a row: the whole report is written
  };
  const Case cases[] = {{"renumbered, number taken", "利润表", false},
                        {"renamed", "资产总表", false},
                        {"row inserted, renumbered, number taken", "利润表", true},
                        {"row inserted, renamed", "资产总表", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddReport(40, "资产表", 4, 4);
    AddReport(49, "利润表", 4, 4);
    CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 40, "", false, true);
    ASSERT_NE(doc, nullptr);
    if (c.now == "利润表") {
      ASSERT_TRUE(CBbTableId(48, "", "资产表", "").Renumber(CBbTableId(40, ""), &year));
      ASSERT_TRUE(CBbTableId(40, "", "利润表", "").Renumber(CBbTableId(49, ""), &year));
    } else {
      ASSERT_TRUE(CBbTableId(40, "", c.now, "").Renumber(CBbTableId(40, ""), &year));
    }
    const std::string before = texts(40);
    if (c.rowInserted) {
      doc->InsertRows(0, 1);
      doc->m_structChanges = {{0, 0, 0, 1}};
    }
    doc->SetCellText(0, 0, "改");
    doc->m_nChanges[0] = 1;
    messages.shown.clear();
    EXPECT_FALSE(doc->doFileSave());
    EXPECT_EQ(LastMessage(),
              "(40)资产表\n\n该编号的报表已被改名或换成了另一张报表（" + c.now + "），修改失败！");
    EXPECT_EQ(texts(40), before);
    EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=40"), 4);
    EXPECT_EQ(Value("Select sNa From bbInfo Where nNo=40"), c.now);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->GetCellText(0, 0, 0), "改");
    doc->m_nChanges.fill(0);
    doc->onCloseDocument();
    ProcessDeletes();
    for (int n : {40, 48, 49}) CBbTableId::Delete(n, "", &year);
  }
  // Saved again after its own save under a new name, the report goes through.
  AddReport(41, "费用表", 3, 3);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 41, "", false, true);
  ASSERT_NE(doc, nullptr);
  doc->SetCellText(0, 0, "一");
  doc->m_nChanges[0] = 1;
  ASSERT_TRUE(doc->doFileSave());
  doc->SetCellText(0, 0, "二");
  doc->m_nChanges[0] = 1;
  EXPECT_TRUE(doc->doFileSave()) << LastMessage();
  EXPECT_EQ(Value("Select sValue From bbInfo5 Where nNo=41 And nx=1 And ny=1 And sFlg='0'"), "二");
  doc->onCloseDocument();
  ProcessDeletes();

  // A report whose catalogue name another program left different from its
  // header's is still the report loaded: its changes and its row insertion
  // are saved.
  AddReport(42, "工资表", 3, 3);
  year.execute("Update bbInfo7 Set sNa='工资明细表' Where nNo=42 And sSubNo=''");
  for (bool rowInserted : {false, true}) {
    SCOPED_TRACE(rowInserted);
    doc = Template()->OpenReport(nullptr, true, 42, "", false, true);
    ASSERT_NE(doc, nullptr);
    if (rowInserted) {
      doc->InsertRows(0, 1);
      doc->m_structChanges = {{0, 0, 0, 1}};
    }
    doc->SetCellText(0, 0, rowInserted ? "四" : "三");
    doc->m_nChanges[0] = 1;
    messages.shown.clear();
    EXPECT_TRUE(doc->doFileSave()) << LastMessage();
    EXPECT_EQ(Value("Select sValue From bbInfo5 Where nNo=42 And nx=1 And ny=1 And sFlg='0'"),
              rowInserted ? "四" : "三");
    doc->onCloseDocument();
    ProcessDeletes();
  }
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=42"), 4);
}

TEST_F(QzrnDocTest, CommandsFollowTheReportState) {
  AddReport(3, "表三", 2, 2);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 3, "", false, true);
  ASSERT_NE(doc, nullptr);
  platform::CommandUi ui;
  const auto state = [doc](int id) {
    platform::CommandUi u;
    u.id = id;
    doc->onUpdateCommand(u);
    return u;
  };
  EXPECT_TRUE(state(kQzrnCmdSave).enabled);
  EXPECT_TRUE(state(kQzrnCmdSaveToDb).checked);
  EXPECT_FALSE(state(kQzrnCmdSaveToFile).checked);
  doc->onCommand(kQzrnCmdSaveToFile);
  EXPECT_FALSE(doc->m_bSaveToDb);
  EXPECT_EQ(doc->title(), "新报表文件");
  EXPECT_TRUE(state(kQzrnCmdSaveToFile).checked);
  doc->onCommand(kQzrnCmdSaveToDb);
  EXPECT_EQ(doc->title(), "(3)表三");
  doc->m_bReadOnly = true;
  EXPECT_FALSE(state(kQzrnCmdSave).enabled);
  // Save As needs the export right "0012".
  shell.allPowers = false;
  shell.powers = "";
  EXPECT_FALSE(state(kQzrnCmdSaveAs).enabled);
  shell.powers = "0012";
  EXPECT_TRUE(state(kQzrnCmdSaveAs).enabled);
}

}  // namespace
}  // namespace rntest
