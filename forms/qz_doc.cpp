/*
 * Holds a form document in memory: its template, the columns and the head and foot fields derived
 * from it, and the grid rows, kept in parallel vectors that must change together. InitDocument
 * binds the template and reads the remembered texts, LoadTemplate reads or builds the template and
 * derives the columns, and NewData starts the rows; virtual hooks let a kind shape these steps.
 * The remembered texts are one list per document template, shared by its open documents, and a
 * static map records which entry's texts the list holds. Closing stores that list and refreshes
 * the module's pane.
 */
#include "forms/qz_doc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>

#include "forms/qz_data_type.h"
#include "forms/qz_public_sheet.h"
#include "forms/qz_second_view.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/error.h"
#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"

namespace {

std::string Caption() {
  platform::Application* app = platform::Application::instance();
  return app ? app->title() : std::string();
}

// The caption of a column: its spec text up to the first "/".
std::string SpecCaption(const CQzFormFormula& f) {
  const auto slash = f.sFormula.find('/');
  return slash == std::string::npos ? f.sFormula : f.sFormula.substr(0, slash);
}

// Refuses negative indexes as well as those past the end, so a position of -1 can be passed in
// unchecked.
bool InRange(int i, std::size_t size) { return i >= 0 && static_cast<std::size_t>(i) < size; }

// The template number whose remembered texts each kind's shared list holds:
// the entry opened last.
std::map<const CQzDocTemplate*, int>& RememberedTextsHolders() {
  // A kind without an entry here has not had texts taken for it yet; TakeRememberedTexts makes the
  // entry.
  static std::map<const CQzDocTemplate*, int> holders;
  return holders;
}

}  // namespace

CQzDoc::CQzDoc() {
  // The handler uses the answer last stored by UpdateReadOnly and does not ask IsReadOnly again,
  // so a changed state shows in the command after the next UpdateReadOnly.
  mapUpdate(platform::cmd::FileSave, [this](platform::CommandUi& ui) { ui.enable(!m_bReadOnly); });
  mapCommand(kQzCmdDocProperties, [this] { OnDocProperties(); });
  mapUpdate(kQzCmdDocProperties,
            [this](platform::CommandUi& ui) { ui.enable(m_template.nTopNum != 0); });
  // Loading a text file is the view's command; the document only decides
  // whether it is enabled.
  mapUpdate(kQzCmdLoadText, [this](platform::CommandUi& ui) { ui.enable(!m_bReadOnly); });
}

CQzDoc::~CQzDoc() = default;

// --- Framework overrides -----------------------------------------------------

void CQzDoc::setTitle(const std::string&) {
  // A text up to 30 wide stays whole; a wider one is cut to 28 and given three dots, so it ends at
  // 31 at most. The entry title and the subject are cut separately, so a long title cannot push
  // the subject out.
  auto cut = [](std::string text) {
    if (platform::text::gbkWidth(text) > 30) text = platform::text::cutToWidth(text, 28) + "...";
    return text;
  };
  // The title passed in is ignored: the caption is rebuilt from the entry and the subject,
  // whatever the framework proposes.
  std::string title = cut(m_entry.sTitle);
  const std::string subject = TitleSubject();
  if (!subject.empty()) title += "：" + cut(subject);
  platform::Document::setTitle(title);
}

bool CQzDoc::onNewDocument() { return platform::Document::onNewDocument(); }

bool CQzDoc::onOpenDocument(const std::string&) { return false; }

void CQzDoc::onCloseDocument() {
  // A call that arrives while the close is under way returns at once, so the texts are not stored
  // and the pane is not refreshed twice.
  if (isClosing()) return;
  platform::Document::Use use(this);
  // The kind's remembered texts go back to the parameter file, replaced in
  // one transaction. When another entry of the kind was opened since, they
  // are that entry's; this document's were stored at that opening.
  if (HoldsRememberedTexts()) StoreRememberedTexts();
  if (CQzDataType* type = QzGetApp().FindDataType(m_nSoft)) type->RefreshPane();

  platform::Document::onCloseDocument();

  // After the base close this code uses the application's services and no member of the document.
  // When no form window is left active, the main bars and the template box come back.
  platform::Application* app = platform::Application::instance();
  platform::MainFrame* main = app ? app->mainFrame() : nullptr;
  if (!main || !main->activeChildFrame()) {
    QzGetApp().ShowMainBars(true);
    QzGetApp().ShowTemplateBox(true);
  }
}

bool CQzDoc::saveModified() {
  // The state is asked afresh here. A read-only document has nothing to save, so closing goes on
  // without a question.
  if (UpdateReadOnly()) return true;
  std::string message;
  if (!IsDataModified(&message)) return true;
  if (message.empty()) message = "当前文档已发生了变化，存盘吗？";
  showBeforeAsking();
  const platform::MsgAnswer a = platform::messageBox(
      message, Caption(), platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
  // False stops the closing. It comes from Cancel and also from a save that fails after Yes, so
  // the edits stay open in the window; No goes on without saving.
  if (a == platform::MsgAnswer::Cancel) return false;
  if (a == platform::MsgAnswer::Yes) return doFileSave();
  return true;
}

bool CQzDoc::doFileSave() {
  // The modified flags are cleared after a successful save alone, so after a failure the document
  // still counts as changed and can be saved again.
  if (!SaveData(0)) return false;
  setModifiedFlag(false);
  // The windows' edits are saved: their save command is off until the next
  // edit.
  for (platform::ScrollView* view : views())
    if (auto* form = dynamic_cast<CQzFormView*>(view)) form->m_bModified = false;
  return true;
}

// --- Opening -----------------------------------------------------------------

namespace {

// Whether `form` still names a template of `kind` (see TemplateStillNumbered).
bool FormStillNumbered(CQzDocTemplate* kind, platform::db::Database* db, int flag, int form) {
  // When the number cannot be checked it counts as valid, so a missing template or a closed
  // database does not suppress the storing.
  if (!kind || !db || !db->isOpen()) return true;
  // A template deleted or renumbered from the template box while this
  // window was open has no row under the number any more (its texts moved
  // with a renumbered one); texts written under the old number would be
  // found by the next template given that number.
  CQzFormTemplate stored;
  // The lookup uses a template object of its own, so the one the open document works with is not
  // overwritten.
  stored.Bind(db, flag, form);
  if (stored.LoadListRow() > 0) return true;
  // An entry that cannot be deleted keeps its number even when no row is stored for it.
  for (const CQzTemplateEntry& e : kind->Entries())
    if (e.nForm == form && !e.bDeletable) return true;
  return false;
}

}  // namespace

bool CQzDoc::TemplateStillNumbered() {
  return FormStillNumbered(GetQzTemplate(), m_pDatabase, m_nFlag, m_entry.nForm);
}

void CQzDoc::StoreRememberedTexts() {
  platform::db::Database* param = QzGetParamDatabase();
  if (!param) return;
  platform::Application* app = platform::Application::instance();
  // The texts go back under the number they were read from: a window that
  // changed its form since (an entry day with quantity accounts takes the
  // quantity form) would otherwise leave them where the next opening does
  // not look.
  const int form = m_nTextsForm >= 0 ? m_nTextsForm : m_entry.nForm;
  auto store = [&] {
    if (!FormStillNumbered(GetQzTemplate(), m_pDatabase, m_nFlag, form)) return;
    CQzSysCs(param).ReplaceList(kQzRememberedTextsGroup, m_nFlag, form, RememberedTexts(), param);
  };
  if (app)
    app->runGuarded(store);
  else
    store();
}

bool CQzDoc::HoldsRememberedTexts() const {
  CQzDocTemplate* kind = GetQzTemplate();
  if (!kind || m_nTextsForm < 0) return true;
  const auto& holders = RememberedTextsHolders();
  // Example: form 3 is opened, then form 5 of the same kind. The map now says 5, so closing form 3
  // stores nothing, while closing form 5 stores the list.
  const auto it = holders.find(kind);
  return it == holders.end() || it->second == m_nTextsForm;
}

bool CQzDoc::TakeRememberedTexts() {
  CQzDocTemplate* kind = GetQzTemplate();
  // Noted before the test for a kind, because StoreRememberedTexts needs the number for a document
  // with a local list too.
  m_nTextsForm = m_entry.nForm;
  if (!kind) return true;
  // All documents of a kind share one list. An open window of the entry the
  // list holds may have accepted texts newer than the stored ones: a second
  // window of that entry keeps them, and before another entry's texts are
  // read, they are stored.
  auto& holders = RememberedTextsHolders();
  const auto it = holders.find(kind);
  bool read = true;
  if (it != holders.end()) {
    const int held = it->second;
    for (platform::Document* d : kind->documents()) {
      auto* other = dynamic_cast<CQzDoc*>(d);
      if (!other || other == this || other->m_nTextsForm != held) continue;
      // The same entry is already open: the false result makes InitDocument skip the read, which
      // would put older stored texts over the shared list. For another entry, the list is written
      // back before it is replaced.
      if (held == m_entry.nForm)
        read = false;
      else
        other->StoreRememberedTexts();
      // One window is enough, since the documents of a kind share the list and a second store
      // would write the same texts.
      break;
    }
  }
  // Changed after the old texts are stored, so from here on the earlier entry's documents no
  // longer count as holders.
  holders[kind] = m_entry.nForm;
  return read;
}

std::vector<std::string>& CQzDoc::RememberedTexts() {
  // Returned by reference: a text added through one document is seen at once by the others of its
  // kind. A document without a kind falls back to its own list.
  if (CQzDocTemplate* t = GetQzTemplate()) return t->Strings();
  return m_arLocalStrings;
}

CQzDocTemplate* CQzDoc::GetQzTemplate() const {
  return dynamic_cast<CQzDocTemplate*>(docTemplate());
}

void CQzDoc::InitDocument() {
  m_pDatabase = QzGetDatabase();
  m_template.Bind(m_pDatabase, m_nFlag, m_entry.nForm);
  m_nExtraCells = 0;
  // The blanks on both sides keep the numbers apart: kinds 9 and 990 give " 9  990 ", where " 9 "
  // does not match inside " 990 ".
  QzGetApp().PendingKinds() += " " + std::to_string(m_nFlag) + " ";
  if (platform::db::Database* param = QzGetParamDatabase())
    if (TakeRememberedTexts())
      CQzSysCs(param).ReadList(kQzRememberedTextsGroup, m_nFlag, m_entry.nForm, RememberedTexts(),
                               param);
  MakeTitle();
}

// The grid rows are cleared too, because their cells follow the columns; rows therefore have to be
// filled after LoadTemplate. m_template itself is left alone.
void CQzDoc::ClearDerived() {
  m_arHeadNote.clear();
  m_arFootNote.clear();
  m_arHeadText.clear();
  m_arFootText.clear();
  m_arHeadMark.clear();
  m_arFootMark.clear();
  m_nColNum = 0;
  m_arWidth.clear();
  m_arColIndex.clear();
  m_arAlign.clear();
  m_arType.clear();
  m_arEditWidth.clear();
  m_arMore.clear();
  m_arLess.clear();
  m_arKind.clear();
  m_arScale.clear();
  m_arTotal.clear();
  m_arFormula.clear();
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
}

void CQzDoc::LoadTemplate() {
  // Bound again because m_entry.nForm may have changed since InitDocument.
  m_template.Bind(m_pDatabase, m_nFlag, m_entry.nForm);
  ClearDerived();
  // Exactly one stored row counts as found. Without a database, or with another count, the
  // template is built from the kind's defaults.
  const bool found = m_pDatabase && m_template.LoadListRow() == 1;
  if (found) {
    m_entry.nMarker = m_template.bTabMark ? 1 : 0;
    m_template.LoadFormulas();
    m_template.LoadTopWords();
    m_template.LoadHeadNotes();
    ApplyColumnVisibility(&m_template);
  } else {
    InitDefaultTemplate(&m_template);
    InitDefaultColumns(&m_template);
    InitDefaultHeadNotes(&m_template);
  }
  OnTemplateLoaded(&m_template);
  // A template without column formulas ends here: the derived arrays stay empty, nothing is stored
  // and OnTemplateReady is not called.
  if (m_template.arFormula.empty()) return;

  // Cleared a second time, so that whatever the hooks above filled in cannot end up in front of
  // the columns pushed below.
  ClearDerived();
  for (std::size_t i = 0; i < m_template.arFormula.size(); ++i) {
    const CQzFormFormula& f = m_template.arFormula[i];
    // A type of 100 or more marks a shown column. Types 101, 2 and 103 give m_arColIndex {0, 2}
    // and m_nColNum 2: position 1 on the screen is formula 2.
    if (f.nType < 100) continue;
    // Another program may have stored any width: one below 0 counts as
    // none, and one wider than any page is cut (a column millions of
    // characters wide took seconds to draw at every repaint).
    m_arWidth.push_back(std::clamp(f.nFact / 100, 0, kQzMaxColumnWidth));
    m_arColIndex.push_back(static_cast<int>(i));
    ++m_nColNum;
  }
  if (!found) {
    BuildDefaultTopWords(&m_template);
    // The default template is stored once, whole, in one transaction. While
    // another program keeps the file in a save past the wait, it is stored
    // at a later opening instead: the document works from the template in
    // memory, and nothing was written.
    if (m_pDatabase) {
      try {
        m_template.StoreWhole();
      } catch (const platform::db::Error& e) {
        if (!platform::db::isBusy(e)) throw;
      }
    }
  }
  OnTemplateReady(&m_template);

  // These arrays get an element for hidden columns as well and are indexed by formula number,
  // unlike m_arWidth, which goes by shown position. m_arColIndex leads from the second numbering
  // to the first.
  for (const CQzFormFormula& f : m_template.arFormula) {
    std::string caption, type, align, formula;
    int kind = 0, scale = 0, total = 0;
    f.ParseSpec(caption, type, align, kind, formula, scale, total);
    m_arType.push_back(type);
    m_arAlign.push_back(align);
    m_arKind.push_back(kind);
    m_arFormula.push_back(formula);
    m_arScale.push_back(scale);
    m_arTotal.push_back(total);
    // nFact packs two numbers: 1208 means a column 12 wide (the hundreds, taken above) and an edit
    // width of 8.
    m_arEditWidth.push_back(f.nFact % 100);
    m_arMore.push_back(f.nMore);
    m_arLess.push_back(f.nLess);
  }
  // Has to wait until the formulas are complete, since a column may refer to a later one.
  ExpandFormulaReferences();

  // Head and foot fields: the foot first, then the head.
  for (int side = 1; side >= 0; --side) {
    auto& notes = side ? m_arFootNote : m_arHeadNote;
    auto& texts = side ? m_arFootText : m_arHeadText;
    auto& marks = side ? m_arFootMark : m_arHeadMark;
    const int rows = m_template.NextNoteRow(side, true);
    notes.assign(static_cast<std::size_t>(rows), {});
    texts.assign(static_cast<std::size_t>(rows), {});
    marks.assign(static_cast<std::size_t>(rows), {});
    for (int r = 0; r < rows; ++r) {
      for (std::size_t n = 0; n < m_template.arHeadNote.size(); ++n) {
        const CQzFormHeadNote& note = m_template.arHeadNote[n];
        // Takes the notes of this side and row; those with bIsSystem 0 get no field.
        if ((note.bIsTail ? 1 : 0) != side || note.nRow != r || note.bIsSystem == 0) continue;
        // The index into arHeadNote is kept, not a copy, so the notes must not be reordered while
        // these arrays are in use. Text and mark are added in the same step and share the field's
        // position.
        notes[r].push_back(static_cast<int>(n));
        texts[r].emplace_back();
        marks[r] += "0";
      }
    }
  }
}

bool CQzDoc::ExpandFormulaReferences() {
  const std::size_t n = m_arFormula.size();
  const std::vector<std::string> original = m_arFormula;
  for (std::size_t i = 0; i < n; ++i) {
    char tag[16];
    // References count columns from 1, so i = 2 is written "@03".
    std::snprintf(tag, sizeof tag, "@%02d", static_cast<int>(i + 1));
    const std::string ref = tag;
    // One pass per referenced column also resolves chains. With "@02+1", "@03*2" and "5", the pass
    // for "@02" turns the first into "@03*2+1", and the pass for "@03" then gives "5*2+1" and
    // "5*2".
    for (std::size_t k = 0; k < n; ++k) {
      if (k == i) continue;
      std::string& f = m_arFormula[k];
      std::string out;
      std::size_t from = 0;
      bool changed = false;
      // The search goes on behind the reference in the old text, so inserted text is not scanned
      // again in this pass and the loop ends even when it contains the same reference.
      for (std::size_t at; (at = f.find(ref, from)) != std::string::npos; from = at + ref.size()) {
        out.append(f, from, at - from);
        out += m_arFormula[i];
        changed = true;
        if (out.size() > kQzMaxFormulaLength) break;
      }
      if (!changed) continue;
      // The second test counts the tail not copied yet, so the limit holds for the finished
      // formula. On failure this formula keeps its text, and those expanded earlier stay expanded.
      if (out.size() > kQzMaxFormulaLength ||
          out.size() + (f.size() - std::min(from, f.size())) > kQzMaxFormulaLength) {
        platform::messageBox("栏公式：“" + original[k] + "”出错！", Caption(),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
      }
      out.append(f, from, std::string::npos);
      f = std::move(out);
    }
  }
  return true;
}

void CQzDoc::InitDefaultColumns(CQzFormTemplate* pTemplate) { ApplyColumnVisibility(pTemplate); }

int CQzDoc::ApplyColumnVisibility(CQzFormTemplate* pTemplate) {
  for (std::size_t i = 0; i < pTemplate->arFormula.size(); ++i) {
    CQzFormFormula& f = pTemplate->arFormula[i];
    const int code = f.nType % 100;
    if (code == 0) continue;
    const int v = GetColumnVisibility(pTemplate, static_cast<int>(i));
    // The code sits in the last two digits: an answer of 1 turns 5 into 105 (shown), and 0 turns
    // 105 into 5 (hidden). Another answer leaves the stored state, and code 0 is skipped above.
    if (v == 1)
      f.nType = code + 100;
    else if (v == 0)
      f.nType = code;
  }
  return static_cast<int>(pTemplate->arFormula.size());
}

void CQzDoc::BuildDefaultTopWords(CQzFormTemplate* pTemplate) {
  std::vector<const CQzFormFormula*> shown;
  for (const CQzFormFormula& f : pTemplate->arFormula)
    if (f.nType >= 100) shown.push_back(&f);
  // Replaces the existing headings with one per shown column, each spanning rows 1 to nTopNum;
  // with nTopNum 2 the third column gets the cell (3, 1, 3, 2).
  pTemplate->arTopWord.assign(shown.size(), {});
  for (std::size_t b = 0; b < shown.size(); ++b) {
    const int col = static_cast<int>(b) + 1;
    pTemplate->arTopWord[b].Set(col, 1, col, pTemplate->nTopNum, SpecCaption(*shown[b]));
  }
}

void CQzDoc::BuildTopWordsFor(CQzFormTemplate* pTemplate, std::initializer_list<int> codes) {
  for (int code : codes) {
    const int p = FindShownColumn(code, pTemplate);
    const int c = FindColumn(code, pTemplate);
    // Two numberings are needed: p is the place among the shown columns and positions the heading,
    // c is the formula index and supplies the caption. Hidden or unknown codes are skipped, and
    // the new headings are added to those already there.
    if (p < 0 || c < 0) continue;
    CQzFormTopWord w;
    w.Set(p + 1, 1, p + 1, pTemplate->nTopNum,
          SpecCaption(pTemplate->arFormula[static_cast<std::size_t>(c)]));
    pTemplate->arTopWord.push_back(w);
  }
}

void CQzDoc::NewData() { AppendBlankRow(); }

// --- Rows --------------------------------------------------------------------

int CQzDoc::MakeBlankRow(std::vector<std::string>* row, std::string* marks) {
  // With 4 columns and 2 extra cells the row gets 6 cells but the marks are "0000": extra cells
  // carry data without a mark. The lower bound of 0 keeps a negative count from becoming a huge
  // size.
  row->assign(static_cast<std::size_t>(std::max(0, m_nColNum + m_nExtraCells)), std::string());
  marks->assign(static_cast<std::size_t>(std::max(0, m_nColNum)), '0');
  return m_nColNum;
}

void CQzDoc::AppendBlankRow() {
  std::vector<std::string> row;
  std::string marks;
  MakeBlankRow(&row, &marks);
  m_arScaled.resize(m_arRows.size(), 0);
  m_arRows.push_back(std::move(row));
  m_arRowMark.push_back(std::move(marks));
  m_arScaled.push_back(0);
}

void CQzDoc::InsertBlankRows(int at, int n) {
  const int size = static_cast<int>(m_arRows.size());
  at = std::clamp(at, 0, size);
  if (n <= 0) return;
  // The side vectors may be shorter than the rows. They are filled up first, because inserting at
  // a position past their end would be undefined behaviour; EraseRows does the same before
  // erasing.
  m_arRowMark.resize(m_arRows.size());
  m_arScaled.resize(m_arRows.size(), 0);
  std::vector<std::string> row;
  std::string marks;
  MakeBlankRow(&row, &marks);
  m_arRows.insert(m_arRows.begin() + at, static_cast<std::size_t>(n), row);
  m_arRowMark.insert(m_arRowMark.begin() + at, static_cast<std::size_t>(n), marks);
  m_arScaled.insert(m_arScaled.begin() + at, static_cast<std::size_t>(n), 0);
}

void CQzDoc::EraseRows(int from, int n) {
  const int size = static_cast<int>(m_arRows.size());
  from = std::clamp(from, 0, size);
  // Limited to the rows that exist: with 5 rows, from 3 and n 9, two rows go. A negative n removes
  // none.
  n = std::clamp(n, 0, size - from);
  if (n == 0) return;
  m_arRowMark.resize(m_arRows.size());
  m_arScaled.resize(m_arRows.size(), 0);
  m_arRows.erase(m_arRows.begin() + from, m_arRows.begin() + from + n);
  m_arRowMark.erase(m_arRowMark.begin() + from, m_arRowMark.begin() + from + n);
  m_arScaled.erase(m_arScaled.begin() + from, m_arScaled.begin() + from + n);
}

void CQzDoc::AddRowsAtEnd(int n) {
  if (n > 0) {
    InsertBlankRows(static_cast<int>(m_arRows.size()), n);
    return;
  }
  const int size = static_cast<int>(m_arRows.size());
  // INT_MIN cannot be negated in an int, so it is taken as "remove all rows".
  const int m = n == 0 ? 0 : std::min(size, n == INT_MIN ? size : -n);
  EraseRows(size - m, m);
  // The grid keeps at least one row: with 2 rows and n = -3 both are removed and a blank one is
  // added.
  if (m_arRows.empty()) AppendBlankRow();
}

void CQzDoc::ShiftRows(int target, int anchor, int count) {
  const int size = static_cast<int>(m_arRows.size());
  if (count > 0) {
    // Remove the rows after the anchor, then as many blank rows at target.
    const int from = anchor < 0 ? 0 : (anchor >= size ? size : anchor + 1);
    // The row count stays the same. With 6 rows, target 1, anchor 3 and count 2, rows 4 and 5 are
    // dropped and two blanks go in at 1, so the old rows 1 to 3 become 3 to 5.
    const int n = std::min(count, size - from);
    EraseRows(from, n);
    InsertBlankRows(target, n);
  } else {
    if (count == INT_MIN) return;
    const int m = std::min(-count, size);
    if (m == 0) return;
    // The reverse move inserts first and then removes the m rows before target. With 6 rows,
    // target 3, anchor 5 and count -2, blanks are added at the end and rows 1 and 2 go, so the old
    // rows 3 to 5 become 1 to 3.
    InsertBlankRows(anchor < -1 ? 0 : anchor + 1, m);
    const int after = static_cast<int>(m_arRows.size());
    const int from = std::clamp(target - m, 0, after - m);
    EraseRows(from, m);
  }
}

void CQzDoc::GetCellData(int row, int column, const std::string& region, std::string* text,
                         std::string* type, int* limit1, int* limit2, int) {
  text->clear();
  if (region == "TEXT") {
    if (InRange(row, m_arRows.size()) && InRange(column, m_arRows[row].size()))
      *text = m_arRows[row][column];
    type->clear();
    *limit1 = 0;
    *limit2 = 0;
    // The column is a shown position and has to be translated before the type and limits are read.
    // Extra cells lie past m_arColIndex, so they return their text with an empty type and zero
    // limits.
    if (InRange(column, m_arColIndex.size())) {
      const int c = m_arColIndex[column];
      if (InRange(c, m_arType.size())) *type = m_arType[c];
      if (InRange(c, m_arEditWidth.size())) *limit1 = m_arEditWidth[c];
      if (InRange(c, m_arMore.size())) *limit2 = m_arMore[c];
    }
    return;
  }
  const bool head = region == "HEAD";
  const auto& texts = head ? m_arHeadText : m_arFootText;
  const auto& notes = head ? m_arHeadNote : m_arFootNote;
  *type = "STRING";
  *limit1 = 0;
  *limit2 = 0;
  if (InRange(row, texts.size()) && InRange(column, texts[row].size()))
    *text = texts[row][column];
  if (InRange(row, notes.size()) && InRange(column, notes[row].size())) {
    const int n = notes[row][column];
    if (InRange(n, m_template.arHeadNote.size()))
      *limit1 = m_template.arHeadNote[n].nColPecent / 100;
  }
}

void CQzDoc::SetCellData(int row, int column, const std::string& region, const std::string& text) {
  // A region other than "TEXT" and "HEAD" means the foot. A position outside the arrays is
  // ignored, and the modified flag is not touched here.
  auto& rows = region == "TEXT" ? m_arRows : (region == "HEAD" ? m_arHeadText : m_arFootText);
  if (InRange(row, rows.size()) && InRange(column, rows[row].size())) rows[row][column] = text;
}

int CQzDoc::FindLabelColumn() {
  int best = -1;
  for (int p = 0; p < m_nColNum && InRange(p, m_arColIndex.size()); ++p) {
    const int c = m_arColIndex[p];
    const bool number = InRange(c, m_arType.size()) && m_arType[c].compare(0, 6, "NUMBER") == 0;
    const bool computed = InRange(c, m_arKind.size()) && m_arKind[c] != 0;
    // Number and computed columns before the first usable text column are skipped; after it, one
    // ends the search. For number, text 10 wide, text 30 wide, number, text 40 wide, the result is
    // 2.
    if (number || computed) {
      if (best >= 0) break;
      continue;
    }
    const int w = InRange(p, m_arWidth.size()) ? m_arWidth[p] : 0;
    // A column of width 0 cannot be chosen, and of two equally wide ones the earlier stays.
    // Without a candidate the result is -1.
    if (w > 0 && (best < 0 || w > m_arWidth[best])) best = p;
  }
  return best;
}

// --- Non-virtual members -----------------------------------------------------

bool CQzDoc::UpdateReadOnly() {
  m_bReadOnly = IsReadOnly();
  return m_bReadOnly;
}

// Relies on the state stored by the last UpdateReadOnly.
bool CQzDoc::HasUnsavedEdits() { return isModified() && !m_bReadOnly; }

int CQzDoc::FindShownColumn(int code, const CQzFormTemplate* pTemplate) const {
  const CQzFormTemplate* t = pTemplate ? pTemplate : &m_template;
  int p = 0;
  for (const CQzFormFormula& f : t->arFormula) {
    if (f.nType < 100) continue;
    // Codes are compared by their last two digits, so 3 and 103 find the same column. For types
    // 101, 2 and 103, code 3 gives 1 here but 2 from FindColumn, which counts hidden columns too.
    if (f.nType % 100 == code % 100) return p;
    ++p;
  }
  return -1;
}

int CQzDoc::FindColumn(int code, const CQzFormTemplate* pTemplate) const {
  const CQzFormTemplate* t = pTemplate ? pTemplate : &m_template;
  for (std::size_t i = 0; i < t->arFormula.size(); ++i)
    if (t->arFormula[i].nType % 100 == code % 100) return static_cast<int>(i);
  return -1;
}

bool CQzDoc::FindHeadFootField(const std::string& prompt, int* row, int* field, int* foot) const {
  // The head is searched before the foot, so a prompt present in both is found in the head. When
  // it is missing, the three results are left unchanged.
  for (int side = 0; side < 2; ++side) {
    const auto& notes = side ? m_arFootNote : m_arHeadNote;
    for (std::size_t r = 0; r < notes.size(); ++r)
      for (std::size_t f = 0; f < notes[r].size(); ++f) {
        const int n = notes[r][f];
        if (InRange(n, m_template.arHeadNote.size()) && m_template.arHeadNote[n].sNote == prompt) {
          *row = static_cast<int>(r);
          *field = static_cast<int>(f);
          *foot = side;
          return true;
        }
      }
  }
  return false;
}

void CQzDoc::NotifyHeadFootFields(int phase) {
  for (int side = 0; side < 2; ++side) {
    auto& notes = side ? m_arFootNote : m_arHeadNote;
    auto& texts = side ? m_arFootText : m_arHeadText;
    for (std::size_t r = 0; r < notes.size() && r < texts.size(); ++r)
      for (std::size_t f = 0; f < notes[r].size() && f < texts[r].size(); ++f)
        OnHeadFootField(notes[r][f], &texts[r][f], phase);
  }
}

void CQzDoc::OnDocProperties() {
  CQzPublicSheet sheet(this, "文档属性");
  // Taken before the sheet runs, since the sheet may give the template another number.
  const int before = m_template.nForm;
  sheet.DoModal();
  const int after = sheet.m_template.nForm;
  if (sheet.result() != QDialog::Accepted || after == before) return;
  // The sheet moved the template, its page setup and its remembered texts
  // to a new number: this document and its windows go on under that number
  // (their texts, page setup and a File New or Open inside the window would
  // otherwise go to the number that no longer exists).
  m_entry.nForm = after;
  m_template.nForm = after;
  // The remembered texts moved with the template.
  if (CQzDocTemplate* kind = GetQzTemplate()) {
    auto& holders = RememberedTextsHolders();
    // Renaming 3 to 8 has to change the map and the documents' m_nTextsForm together; otherwise
    // HoldsRememberedTexts would compare 3 with 8 and the texts would not be stored at closing.
    if (const auto it = holders.find(kind); it != holders.end() && it->second == before)
      it->second = after;
    for (platform::Document* d : kind->documents())
      if (auto* doc = dynamic_cast<CQzDoc*>(d); doc && doc->m_nTextsForm == before)
        doc->m_nTextsForm = after;
  }
  for (platform::ScrollView* v : views())
    if (auto* grid = dynamic_cast<CSecondView*>(v)) {
      grid->m_template.nForm = after;
      grid->m_pageSetup.sFieldMode = std::to_string(after);
    }
}

bool FindAdjacentColumns(const CQzDoc* doc, const CQzFormTemplate* pTemplate, int* first,
                         std::vector<int>* found, std::initializer_list<int> codes) {
  // The document may be null when a template is given. With neither, the answer is true with
  // nothing found and *first at -1.
  const CQzFormTemplate* t = pTemplate ? pTemplate : (doc ? &doc->m_template : nullptr);
  found->clear();
  *first = -1;
  if (!t) return true;
  std::string marks;
  int p = 0;
  for (const CQzFormFormula& f : t->arFormula) {
    if (f.nType < 100) continue;
    bool match = false;
    for (int code : codes)
      if (f.nType % 100 == code % 100) {
        match = true;
        // The caller's code is stored as given, in the order of the columns and not of the codes
        // list.
        found->push_back(code);
        break;
      }
    if (match && *first < 0) *first = p;
    marks += match ? '1' : '0';
    ++p;
  }
  // The marks hold one digit per shown column. "0110" is a single run and gives true; in "0101" a
  // 1 follows the first 0 after the run, so the columns are split and the answer is false. No
  // match counts as true.
  const auto one = marks.find('1');
  if (one == std::string::npos) return true;
  const auto zero = marks.find('0', one);
  if (zero == std::string::npos) return true;
  return marks.find('1', zero) == std::string::npos;
}
