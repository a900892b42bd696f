// The table document: stored and default templates, formula references,
// titles, row operations, cell access, the save question, the remembered
// texts of a kind and the column finders.

#include <QPointer>

#include "form_demo.h"
#include "forms/qz_property_pages.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup.h"

namespace formtest {
namespace {

using Strings = std::vector<std::string>;

// The tests get their documents from the fixture and steer them through shared state: script()
// sets what a document reports and how a save ends, calls() lists the hooks that ran, and messages
// records the boxes shown and hands out queued answers. That state outlives a single document, so
// a test compares it only after clearing or setting it for the step at hand.
class FormDoc : public FormFixture {
 protected:
  // A document of the demo kind with `rows` rows numbered "0", "1", ... in
  // its first cell, not shown.
  DemoDoc* numbered(int rows) {
    DemoDoc* doc = open(kKindA, 0);
    // The demo document opens with rows of its own. The lists that go with the rows are emptied
    // together, so that AppendBlankRow starts them from the same length.
    doc->m_arRows.clear();
    doc->m_arRowMark.clear();
    doc->m_arScaled.clear();
    for (int i = 0; i < rows; ++i) {
      doc->AppendBlankRow();
      doc->m_arRows.back()[0] = std::to_string(i);
    }
    return doc;
  }
  // A row without cells gives "?", which keeps it apart from a blank row, whose first cell is "".
  static Strings firstCells(const CQzDoc* doc) {
    Strings out;
    for (const auto& row : doc->m_arRows) out.push_back(row.empty() ? "?" : row[0]);
    return out;
  }
};

// The first opening writes the default template to the year file, the second has to read it from
// there. The table counts show that a single copy was written, and the hook log shows that no
// default was built again.
TEST_F(FormDoc, DefaultTemplateIsStoredOnceThenTheStoredOneIsUsed) {
  ASSERT_NE(open(kKindA, 0), nullptr);
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=501 And nForm=0"), 1);
  EXPECT_EQ(count("Select Count(*) From QzFormFormula Where nFlag=501 And nForm=0"), 4);
  EXPECT_EQ(count("Select Count(*) From QzFormTopWord Where nFlag=501 And nForm=0"), 4);
  EXPECT_EQ(count("Select Count(*) From QzFormHeadNote Where nFlag=501 And nForm=0"), 1);

  // Drops the hooks of the first opening, so that the counts below belong to the second one alone.
  calls().clear();
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  for (const char* hook : {"InitDefaultTemplate", "InitDefaultColumns", "InitDefaultHeadNotes",
                           "BuildDefaultTopWords"})
    EXPECT_EQ(std::count(calls().begin(), calls().end(), hook), 0) << hook;
  EXPECT_EQ(count("Select Count(*) From QzFormList Where nFlag=501 And nForm=0"), 1);
  // What was stored is what the document works with.
  EXPECT_EQ(doc->m_nColNum, 4);
  EXPECT_EQ(doc->m_arWidth, (std::vector<int>{10, 20, 12, 12}));
  EXPECT_EQ(doc->m_arEditWidth, (std::vector<int>{10, 20, 12, 12}));
  EXPECT_EQ(doc->m_arType, (Strings{"STRING", "STRING", "NUMBER", "NUMBER"}));
  EXPECT_EQ(doc->m_arKind, (std::vector<int>{0, 0, 0, 2}));
  // Column numbers in a formula start at 1 while the arrays start at 0: "#c3*2" at index 3 doubles
  // the amount at index 2, so 1200.5 gives 2401.
  EXPECT_EQ(doc->m_arFormula[3], "#c3*2");
  EXPECT_EQ(doc->m_template.arTopWord[1].sWords, "名称");
  // The head field "主体名" on head row 0.
  ASSERT_EQ(doc->m_arHeadNote.size(), 1u);
  EXPECT_EQ(doc->m_arHeadNote[0], (std::vector<int>{0}));
  EXPECT_EQ(doc->m_arHeadMark[0], "0");
  // The outputs start at -1 so that one left unset shows up in the sum. Row 0, field 0 and foot 0
  // give 0, but a foot still at -1 would give -1.
  int row = -1, field = -1, foot = -1;
  EXPECT_TRUE(doc->FindHeadFootField("主体名", &row, &field, &foot));
  EXPECT_EQ(row * 100 + field * 10 + foot, 0);
  EXPECT_FALSE(doc->FindHeadFootField("页码", &row, &field, &foot));
}

// The added note sits on head row 2 and is fixed text. The head must still grow to three rows,
// with rows 1 and 2 holding no field, and reading a cell of such a document must still give a type
// and lengths.
TEST_F(FormDoc, NotesThatAreNoDocumentFieldsStillCountTheirRow) {
  DemoDoc* doc = open(kKindA, 0);
  CQzFormHeadNote fixed;
  fixed.Set(0, 2, 1010, 0, 0, "说明", "固定文字");
  doc->m_template.arHeadNote.push_back(fixed);
  // The note is stored before LoadTemplate, so that the reload meets it as part of the stored
  // template.
  doc->m_template.SaveHeadNotes();
  doc->LoadTemplate();
  ASSERT_EQ(doc->m_arHeadNote.size(), 3u);  // rows 0..2
  EXPECT_TRUE(doc->m_arHeadNote[1].empty());
  EXPECT_TRUE(doc->m_arHeadNote[2].empty());
  std::string text, type;
  int l1 = -1, l2 = -1;
  doc->GetCellData(0, 0, "HEAD", &text, &type, &l1, &l2);
  EXPECT_EQ(type, "STRING");
  EXPECT_EQ(l1, 20);
  EXPECT_EQ(l2, 0);
}

// "@01" stands for the formula of the first column, index 0, and is replaced by its bare text,
// without brackets. Index 1 becomes "#c1+1*2" first, and index 2 then takes in that expanded text,
// not "@01*2".
TEST_F(FormDoc, AtReferencesAreReplacedByTheFormulaText) {
  DemoDoc* doc = open(kKindA, 0);
  doc->m_arFormula = {"#c1+1", "@01*2", "@02-@01", ""};
  EXPECT_TRUE(doc->ExpandFormulaReferences());
  EXPECT_EQ(doc->m_arFormula[1], "#c1+1*2");
  EXPECT_EQ(doc->m_arFormula[2], "#c1+1*2-#c1+1");
  EXPECT_TRUE(messages.shown.empty());
}

// Each formula names the one before it twice, so its length is twice the previous one plus 1: 7,
// 15, 31 and so on. The last of the 40 would need about 4.4 million million characters, so the
// expansion has to stop at the length limit instead of running out of memory.
TEST_F(FormDoc, AtReferencesThatDoubleEachStepStopWithTheFormulaMessage) {
  DemoDoc* doc = open(kKindA, 0);
  doc->m_arFormula.assign(40, "");
  doc->m_arFormula[0] = "#c1+#c2";
  for (int k = 1; k < 40; ++k) {
    char f[16];
    std::snprintf(f, sizeof f, "@%02d+@%02d", k, k);
    doc->m_arFormula[k] = f;
  }
  EXPECT_FALSE(doc->ExpandFormulaReferences());
  ASSERT_EQ(messages.shown.size(), 1u);
  // Sixteen bytes are the five Chinese characters and signs at three UTF-8 bytes each plus the
  // "@", so the comparison ends on a character boundary.
  EXPECT_EQ(messages.shown[0].text.substr(0, 16), "栏公式：“@");
  EXPECT_NE(messages.shown[0].text.find("”出错！"), std::string::npos);
  // The limit holds for the formulas left behind by the failed expansion too.
  for (const std::string& f : doc->m_arFormula) EXPECT_LE(f.size(), kQzMaxFormulaLength);
}

// Width counts a Chinese character as two. A title up to 30 wide stays whole; a wider one keeps at
// most 28 and gets "...", so 31 Chinese characters, 62 wide, are cut to 14.
TEST_F(FormDoc, TitlesWiderThanThirtyAreCut) {
  DemoDoc* doc = open(kKindA, 0);
  struct Case {
    std::string title, shown;
  } cases[] = {
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(31, 'a'), std::string(28, 'a') + "..."},
      {"", ""},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一",
       "一二三四五六七八九十一二三四...", },
      // 27 ASCII then Chinese: the 28th byte would split a character.
      {std::string(27, 'a') + "中文字", std::string(27, 'a') + "..."},
  };
  for (const Case& c : cases) {
    doc->m_entry.sTitle = c.title;
    // The argument has no effect on the result: the title comes from m_entry.sTitle.
    doc->setTitle("ignored");
    EXPECT_EQ(doc->title(), c.shown);
  }
}

// A positive count takes that many rows from below the anchor and puts as many blank ones in at
// the target, counted after the removal. A negative count inserts blanks below the anchor and
// removes the rows just before the target. Either way ten rows stay ten, whatever the arguments.
TEST_F(FormDoc, ShiftRowsKeepsTheRowCount) {
  struct Case {
    int target, anchor, count;
    Strings want;
  } cases[] = {
      // Remove rows 1 and 2, insert two blank rows at 5.
      {5, 0, 2, {"0", "3", "4", "5", "6", "", "", "7", "8", "9"}},
      // Insert two blank rows after row 6, remove rows 1 and 2.
      {3, 6, -2, {"0", "3", "4", "5", "6", "", "", "7", "8", "9"}},
      // Past the end: only the rows that exist move.
      {0, 8, 5, {"", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
      {100, 9, 3, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {-5, -7, 1, {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {0, 100, -3, {"3", "4", "5", "6", "7", "8", "9", "", "", ""}},
      {0, 0, -20, {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {0, 0, INT_MIN, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
  };
  // INT_MIN has no positive counterpart in an int, so it cannot simply be negated; the table
  // expects it to leave the rows as they are. With target 0, anchor 8 and count 5 only row 9 lies
  // below the anchor, so one row moves and one blank appears.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + "," + std::to_string(c.anchor) + "," +
                 std::to_string(c.count));
    DemoDoc* doc = numbered(10);
    doc->ShiftRows(c.target, c.anchor, c.count);
    EXPECT_EQ(firstCells(doc), c.want);
    EXPECT_EQ(doc->m_arRowMark.size(), 10u);
    // The blank rows must have all four cells, since other code indexes a row by column.
    for (const auto& row : doc->m_arRows) EXPECT_EQ(row.size(), 4u);
    doc->onCloseDocument();
  }
}

// A negative number removes rows from the end. When nothing would remain, as with 3 rows and -5,
// the document gets one blank row instead of an empty list; the old first row is not spared.
TEST_F(FormDoc, AddRowsAtEndKeepsOneRow) {
  struct Case {
    int rows, n;
    Strings want;
  } cases[] = {
      {3, -5, {""}},       {3, -1, {"0", "1"}}, {3, 2, {"0", "1", "2", "", ""}},
      {3, 0, {"0", "1", "2"}}, {1, INT_MIN, {""}}, {0, -1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "," + std::to_string(c.n));
    DemoDoc* doc = numbered(c.rows);
    doc->AddRowsAtEnd(c.n);
    EXPECT_EQ(firstCells(doc), c.want);
    EXPECT_EQ(doc->m_arRowMark.size(), c.want.size());
    doc->onCloseDocument();
  }
}

// With two rows and four columns, row 2 and column 4 are the first positions past the end. The
// pairs also cover negative positions and INT_MAX, where adding to the index would overflow.
TEST_F(FormDoc, CellAccessOutsideTheRowsReadsEmptyAndWritesNothing) {
  DemoDoc* doc = numbered(2);
  doc->SetCellData(1, 2, "TEXT", "99.5");
  std::string text, type;
  int l1 = 0, l2 = 0;
  doc->GetCellData(1, 2, "TEXT", &text, &type, &l1, &l2);
  EXPECT_EQ(text, "99.5");
  EXPECT_EQ(type, "NUMBER");
  EXPECT_EQ(l1, 12);
  EXPECT_EQ(l2, 2);
  for (auto [row, col] : {std::pair{-1, 0}, {2, 0}, {0, 4}, {0, -1}, {INT_MAX, INT_MAX}}) {
    doc->SetCellData(row, col, "TEXT", "x");
    doc->SetCellData(row, col, "HEAD", "x");
    doc->SetCellData(row, col, "FOOT", "x");
    // Text already in the output shows that an outside read empties it and does not merely leave
    // it alone.
    text = "keep";
    doc->GetCellData(row, col, "TEXT", &text, &type, &l1, &l2);
    EXPECT_EQ(text, "");
    doc->GetCellData(row, col, "FOOT", &text, &type, &l1, &l2);
    EXPECT_EQ(text, "");
  }
  EXPECT_EQ(firstCells(doc), (Strings{"0", "1"}));
  // Head row 0 does have a field 0, so this write is kept, unlike the ones above.
  doc->SetCellData(0, 0, "HEAD", "单位");
  doc->GetCellData(0, 0, "HEAD", &text, &type, &l1, &l2);
  EXPECT_EQ(text, "单位");
}

// A document may close after a successful save or after No. Cancel and a failed save both keep it
// open, so that changes are not lost, and only Yes calls the save at all.
TEST_F(FormDoc, TheSaveQuestionDecidesTheClose) {
  DemoDoc* doc = open(kKindA, 0);
  script().dataModified = true;
  struct Case {
    platform::MsgAnswer answer;
    bool saveResult;
    bool mayClose;
    int saves;
  } cases[] = {
      {platform::MsgAnswer::Yes, true, true, 1},   {platform::MsgAnswer::Yes, false, false, 1},
      {platform::MsgAnswer::No, true, true, 0},    {platform::MsgAnswer::Cancel, true, false, 0},
  };
  for (const Case& c : cases) {
    script().saves = 0;
    script().saveResult = c.saveResult;
    messages.shown.clear();
    // The answer has to be queued before saveModified, which asks its question during the call.
    messages.queueAnswer(c.answer);
    EXPECT_EQ(doc->saveModified(), c.mayClose);
    EXPECT_EQ(script().saves, c.saves);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "当前文档已发生了变化，存盘吗？");
    EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNoCancel);
  }
  // Read-only documents and documents without changes close without asking.
  messages.shown.clear();
  // dataModified is still true here, so being read-only is by itself enough to suppress the
  // question.
  script().readOnly = true;
  EXPECT_TRUE(doc->saveModified());
  script().readOnly = false;
  script().dataModified = false;
  EXPECT_TRUE(doc->saveModified());
  EXPECT_TRUE(messages.shown.empty());
}

// Saving and loading text depend on the read-only state, closing does not. The properties command
// follows nTopNum, and setting that to 0 disables it without a call to UpdateReadOnly.
TEST_F(FormDoc, CommandsAreEnabledByTheDocumentsState) {
  DemoDoc* doc = open(kKindA, 0);
  script().readOnly = true;
  doc->UpdateReadOnly();
  EXPECT_FALSE(app->queryCommand(platform::cmd::FileSave).enabled);
  EXPECT_FALSE(app->queryCommand(kQzCmdLoadText).enabled);
  EXPECT_TRUE(app->queryCommand(platform::cmd::FileClose).enabled);
  EXPECT_TRUE(app->queryCommand(kQzCmdDocProperties).enabled);  // nTopNum 1
  script().readOnly = false;
  doc->UpdateReadOnly();
  EXPECT_TRUE(app->queryCommand(platform::cmd::FileSave).enabled);
  EXPECT_TRUE(app->queryCommand(kQzCmdLoadText).enabled);
  doc->m_template.nTopNum = 0;
  EXPECT_FALSE(app->queryCommand(kQzCmdDocProperties).enabled);
  // A document of this kind refuses to be opened from a file path.
  EXPECT_FALSE(doc->onOpenDocument("/tmp/x"));
}

// The texts live in the document template, not in the document. Closing writes them under the kind
// and form number, and opening reads them back, so they have to be set while a document is open to
// be stored.
TEST_F(FormDoc, RememberedTextsAreKeptAcrossClosing) {
  DemoDoc* doc = open(kKindA, 0);
  CQzDocTemplate* t = doc->GetQzTemplate();
  ASSERT_NE(t, nullptr);
  t->Strings() = {"2024", "现金日记账"};
  // The guarded pointer turns null once the document is destroyed, which happens in processDeletes
  // and not in onCloseDocument itself.
  QPointer<DemoDoc> alive(doc);
  doc->onCloseDocument();
  processDeletes();
  EXPECT_TRUE(alive.isNull());
  std::vector<std::string> stored;
  CQzSysCs(&param).ReadList(9000, kKindA, 0, stored, &param);
  EXPECT_EQ(stored, (Strings{"2024", "现金日记账"}));
  // The last document gone: the main frame's bars and the template box return.
  EXPECT_TRUE(shell.mainBarsShown);
  EXPECT_TRUE(shell.templateBoxShown);

  // Replaced, not appended, and read again by the next document.
  t->Strings() = {"x"};
  DemoDoc* next = open(kKindA, 0);
  EXPECT_EQ(t->Strings(), (Strings{"2024", "现金日记账"}));
  t->Strings() = {"2025"};
  next->onCloseDocument();
  CQzSysCs(&param).ReadList(9000, kKindA, 0, stored, &param);
  EXPECT_EQ(stored, (Strings{"2025"}));
}

// All windows of a kind share one list in the template, while each window needs its own texts at
// closing. The test switches between entries and closes them out of order to show that no list
// ends up under another form's number.
TEST_F(FormDoc, RememberedTextsOfOpenWindowsSurviveOtherOpenings) {
  auto stored = [&](int form) {
    std::vector<std::string> texts;
    CQzSysCs(&param).ReadList(9000, kKindA, form, texts, &param);
    return texts;
  };
  DemoDoc* first = open(kKindA, 0);
  ASSERT_NE(first, nullptr);
  CQzDocTemplate* t = first->GetQzTemplate();
  t->Strings() = {"甲"};
  // A second window of the same entry starts from what the first accepted.
  DemoDoc* again = open(kKindA, 0);
  ASSERT_NE(again, nullptr);
  // Nothing has been closed yet, so these texts can only come from the first window.
  EXPECT_EQ(t->Strings(), Strings{"甲"});
  again->onCloseDocument();
  EXPECT_EQ(stored(0), Strings{"甲"});

  // Another entry of the kind: each window's texts go under its own number,
  // whichever closes first.
  t->Strings() = {"甲2"};
  DemoDoc* other = open(kKindA, 1);
  ASSERT_NE(other, nullptr);
  // Form 1 has no stored texts, and those of form 0 must not show through.
  EXPECT_TRUE(t->Strings().empty());
  t->Strings() = {"乙"};
  // The shared list holds the other window's "乙" at this moment, yet "甲2" has to be stored for
  // form 0.
  first->onCloseDocument();
  EXPECT_EQ(stored(0), Strings{"甲2"});
  other->onCloseDocument();
  EXPECT_EQ(stored(1), Strings{"乙"});
  EXPECT_EQ(stored(0), Strings{"甲2"});
  DemoDoc* reopened = open(kKindA, 0);
  EXPECT_EQ(t->Strings(), Strings{"甲2"});
  reopened->onCloseDocument();
}

// Texts are stored by form number, so a new number must carry them along. The two ways to renumber
// differ: from its own window the document takes the new number, while a window left open during a
// change from the template box still has the old one.
TEST_F(FormDoc, RememberedTextsFollowARenumberedTemplate) {
  replacePageSetupTables(year);
  auto renumberTo = [](const char* number) {
    // The hook stands in for the user at the property sheet: it fills in the number and presses
    // OK. It runs after renumberTo has returned, so the number is captured by value.
    CQzPublicSheet::SetRunHook([number](CQzPublicSheet& s) {
      s.m_pPage1->m_pNumber->setText(number);
      s.OnOK();
      return s.result() == QDialog::Accepted ? 1 : 2;
    });
  };
  auto stored = [&](int form) {
    std::vector<std::string> texts;
    CQzSysCs(&param).ReadList(9000, kKindA, form, texts, &param);
    return texts;
  };
  // Renumbered from the document's own window: the document goes on under
  // the new number.
  DemoDoc* doc = open(kKindA, 1);
  ASSERT_NE(doc, nullptr);
  CQzDocTemplate* t = doc->GetQzTemplate();
  renumberTo("12");
  doc->OnDocProperties();
  // The entry and the template must change together, and the texts go under 12 at closing.
  EXPECT_EQ(doc->m_entry.nForm, 12);
  EXPECT_EQ(doc->m_template.nForm, 12);
  t->Strings() = {"新备注"};
  doc->onCloseDocument();
  EXPECT_EQ(stored(12), Strings{"新备注"});
  EXPECT_TRUE(stored(1).empty());

  // Renumbered from the template box while a window of it is open: the
  // texts moved with the template, and nothing is written under the old
  // number when the window closes.
  CQzTemplateEntry twelve;
  module->FindEntry(&twelve, kKindA, 1);
  twelve.nForm = 12;
  // From here the sheet ends without being accepted, so opening the entry cannot renumber it.
  CQzPublicSheet::SetRunHook([](CQzPublicSheet&) { return 2; });
  doc = static_cast<DemoDoc*>(t->OpenEntry(twelve, true, true, false));
  ASSERT_NE(doc, nullptr);
  renumberTo("13");
  CQzTemplateEntry entry = doc->m_entry;
  // With the last argument true the call runs the property sheet and gives no document, so a null
  // result is expected here.
  EXPECT_EQ(t->OpenEntry(entry, true, true, true), nullptr);
  EXPECT_EQ(stored(13), Strings{"新备注"});
  // The window still belongs to number 12, which no longer exists. Its texts are dropped at
  // closing: storing them would revive 12 or overwrite those already moved to 13.
  t->Strings() = {"旧窗口"};
  doc->onCloseDocument();
  EXPECT_TRUE(stored(12).empty());
  EXPECT_EQ(stored(13), Strings{"新备注"});

  // A registered template keeps its texts under its number.
  doc = open(kKindA, 0);
  t->Strings() = {"登记"};
  doc->onCloseDocument();
  EXPECT_EQ(stored(0), Strings{"登记"});
}

TEST_F(FormDoc, ColumnFinders) {
  DemoDoc* doc = open(kKindA, 0);
  EXPECT_EQ(doc->FindShownColumn(3), 2);
  // A code raised by 100 finds the same column as the plain code: 103 and 3 both give index 2.
  EXPECT_EQ(doc->FindShownColumn(103), 2);
  EXPECT_EQ(doc->FindShownColumn(9), -1);
  EXPECT_EQ(doc->FindColumn(2), 1);
  // Text columns of widths 10 and 20 before the first number column.
  EXPECT_EQ(doc->FindLabelColumn(), 1);

  CQzFormTemplate t;
  auto add = [&t](int type) {
    CQzFormFormula f;
    f.nType = type;
    t.arFormula.push_back(f);
  };
  for (int type : {103, 104, 105}) add(type);
  // -9 is neither an index nor the -1 for not found, so an output left unset would be noticed.
  int first = -9;
  std::vector<int> found;
  // Codes 3 and 5 are both there, but 104 stands between them, so they are not adjacent. In the
  // order 103, 105, 104 they are, starting at index 0.
  EXPECT_FALSE(FindAdjacentColumns(doc, &t, &first, &found, {3, 5}));
  t.arFormula.clear();
  for (int type : {103, 105, 104}) add(type);
  EXPECT_TRUE(FindAdjacentColumns(doc, &t, &first, &found, {3, 5}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(found, (std::vector<int>{3, 5}));
  // Codes that are missing altogether are no failure: the result is true and first is -1.
  EXPECT_TRUE(FindAdjacentColumns(doc, &t, &first, &found, {9}));
  EXPECT_EQ(first, -1);

  // Head blocks for chosen codes.
  CQzFormTemplate blocks = doc->m_template;
  blocks.arTopWord.clear();
  // Blocks come in the order of the codes asked for, and the unknown code 9 is skipped. The block
  // for 3 comes first but keeps 3 in nCol1.
  doc->BuildTopWordsFor(&blocks, {3, 9, 1});
  ASSERT_EQ(blocks.arTopWord.size(), 2u);
  EXPECT_EQ(blocks.arTopWord[0].nCol1, 3);
  EXPECT_EQ(blocks.arTopWord[0].sWords, "金额");
  EXPECT_EQ(blocks.arTopWord[1].sWords, "编码");
}

// A number in the first column leaves no place for a label, which gives -1. With widths 10, 20 and
// 20 before the number at index 3, the first of the two widest wins, index 1.
TEST_F(FormDoc, LabelColumnNeedsATextColumnBeforeTheFirstNumber) {
  DemoDoc* doc = open(kKindA, 0);
  doc->m_arType = {"NUMBER", "NUMBER", "NUMBER", "NUMBER"};
  EXPECT_EQ(doc->FindLabelColumn(), -1);
  doc->m_arType = {"STRING", "STRING", "STRING", "NUMBER"};
  doc->m_arWidth = {10, 20, 20, 5};
  EXPECT_EQ(doc->FindLabelColumn(), 1);
}

}  // namespace
}  // namespace formtest
