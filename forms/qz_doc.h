#pragma once
// The table document: the base of every table of the program (the ledger
// documents and books, the operation log). It holds one form template and
// the per-column facts derived from it, the texts of the page-head and
// page-foot fields, and the body rows, each a row of cell texts under the
// shown columns (addressed by shown position, plus m_nExtraCells further
// cells). CQzDocTemplate drives its opening; business documents override
// the hooks to build default templates, ask for parameters, load and save
// rows and react to changes.
//
// Computed columns (column kind 2) get their cells from their formulas, in
// which #c1, #c2 ... stand for the cells of the row by shown position and
// #cA:B for the sum of columns A to B; number columns are shown scaled by
// the power of ten their column text names (CalcFormulaColumns,
// ApplyScaleFactors).

#include <string>
#include <vector>

#include "forms/qz_doc_template.h"
#include "forms/qz_form_template.h"
#include "platform/framework/document.h"

class CCaculateChild;
namespace platform::db {
class Database;
}

// Command ids the document handles.
inline constexpr int kQzCmdDocProperties = 43405;  // "文档属性(&B)..."
inline constexpr int kQzCmdLoadText = 43414;       // "从文本文档中载入 ..."

// The SysCsTab group (parameter file) of the texts a kind remembers.
inline constexpr int kQzRememberedTextsGroup = 9000;

// The widest a column is shown, in characters (its display width).
inline constexpr int kQzMaxColumnWidth = 255;

// The longest formula the expansion of "@NN" references may build.
inline constexpr std::size_t kQzMaxFormulaLength = 32000;

class CQzDoc : public platform::Document {
  Q_OBJECT

 public:
  CQzDoc();
  ~CQzDoc() override;

  // --- Framework overrides ---------------------------------------------
  // Ignores its argument and shows the entry's title, cut to 28 bytes (as
  // the double-byte code page counts) and "..." when it is wider than 30,
  // followed by "：" and TitleSubject when that is not empty.
  void setTitle(const std::string& ignored) override;
  void SetTitle() { setTitle({}); }
  // What this document shows, to tell its window from others of the same
  // entry (an account book's account); empty by default.
  virtual std::string TitleSubject() { return {}; }
  bool onNewDocument() override;
  // Table documents are never opened from a file.
  bool onOpenDocument(const std::string& path) override;
  void onCloseDocument() override;
  bool saveModified() override;
  bool doFileSave() override;

  // --- Hooks, in the order of the opening sequence ----------------------
  virtual void InitDocument();
  virtual void MakeTitle() {}
  virtual void LoadTemplate();
  virtual void InitDefaultTemplate(CQzFormTemplate* /*pTemplate*/) {}
  virtual void InitDefaultColumns(CQzFormTemplate* pTemplate);
  virtual void OnTemplateLoaded(CQzFormTemplate* /*pTemplate*/) {}
  // 1 show, 0 hide, anything else leaves nType as stored.
  virtual int ApplyColumnVisibility(CQzFormTemplate* pTemplate);
  virtual int GetColumnVisibility(CQzFormTemplate* /*pTemplate*/, int /*index*/) { return 2; }
  virtual void InitDefaultHeadNotes(CQzFormTemplate* /*pTemplate*/) {}
  virtual bool IsReadOnly() { return true; }
  virtual bool SetParameters(std::vector<std::string> /*params*/) { return false; }
  virtual bool QueryParameters(int /*bOpened*/) { return true; }
  virtual void NewData();
  virtual void LoadRows() {}

  // Computed columns and number scaling. A formula that cannot be read is
  // shown in a message unless `tell` is false (callers that run while the
  // window paints, after the opening has shown it once).
  virtual bool CompileColumnFormula(CCaculateChild& calc, std::vector<int>& columns,
                                    std::vector<std::string>& formulas, bool tell = true);
  virtual void CalcRowFormulas(CCaculateChild& calc, const std::vector<int>& columns,
                               const std::vector<std::string>& formulas,
                               std::vector<std::string>* row);
  virtual void CalcFormulaColumns();
  // Scales and formats the NUMBER columns of every row not yet scaled;
  // returns the shown column count.
  virtual int ApplyScaleFactors();
  // Rewrites #cA:B as (#cA+...+#cB); B is clamped to the shown columns.
  virtual std::string ExpandColumnRanges(const std::string& formula);

  virtual int MakeBlankRow(std::vector<std::string>* row, std::string* marks);
  virtual void AppendBlankRow();
  virtual void OnHeadFootField(int /*noteIndex*/, std::string* /*text*/, int /*phase*/) {}
  virtual void BuildDefaultTopWords(CQzFormTemplate* pTemplate);
  virtual void OnTemplateReady(CQzFormTemplate* /*pTemplate*/) {}
  // Head blocks over the shown columns of the given codes, in their order.
  virtual void BuildTopWordsFor(CQzFormTemplate* pTemplate, std::initializer_list<int> codes);
  virtual bool SaveData(int /*n*/) { return true; }
  virtual bool IsDataModified(std::string* message) {
    message->clear();
    return false;
  }
  virtual bool CanEditTemplate() { return true; }
  // Cell access of the views. Out-of-range cells give empty texts and are
  // not written.
  virtual void GetCellData(int row, int column, const std::string& region, std::string* text,
                           std::string* type, int* limit1, int* limit2, int flag = 0);
  virtual void SetCellData(int row, int column, const std::string& region,
                           const std::string& text);
  virtual void AddRowsAtEnd(int n);
  virtual void ShiftRows(int target, int anchor, int count);
  virtual bool CanChangeTemplate(bool /*b*/, int /*kind*/, int /*value*/,
                                 const CQzFormTemplate* /*before*/,
                                 const CQzFormTemplate* /*edited*/) {
    return true;
  }
  virtual int FindLabelColumn();

  // --- Non-virtual members ----------------------------------------------
  bool UpdateReadOnly();
  bool HasUnsavedEdits();
  int FindShownColumn(int code, const CQzFormTemplate* pTemplate = nullptr) const;
  int FindColumn(int code, const CQzFormTemplate* pTemplate = nullptr) const;
  bool FindHeadFootField(const std::string& prompt, int* row, int* field, int* foot) const;
  void NotifyHeadFootFields(int phase);
  // Command 43405: the properties sheet for this document.
  void OnDocProperties();
  // The document's template, when it is a table-document template.
  CQzDocTemplate* GetQzTemplate() const;
  // Whether the document's template number still names a template of its
  // kind (stored, or registered by the module); true when that cannot be
  // told (no kind, no year file).
  bool TemplateStillNumbered();
  // Expands the "@NN" references of the column formulas; false (message
  // shown, formulas as far as they got) when a formula would grow beyond
  // kQzMaxFormulaLength.
  bool ExpandFormulaReferences();

  // --- Data --------------------------------------------------------------
  platform::db::Database* m_pDatabase = nullptr;  // the year data file; not owned
  int m_nSoft = 0;
  int m_nFlag = 0;
  CQzTemplateEntry m_entry;
  int m_bOpen = 0;
  bool m_bReadOnly = true;
  CQzFormTemplate m_template;
  std::vector<std::vector<int>> m_arHeadNote, m_arFootNote;           // note index per field
  std::vector<std::vector<std::string>> m_arHeadText, m_arFootText;   // text per field
  std::vector<std::string> m_arHeadMark, m_arFootMark;                // "0" per field
  int m_nColNum = 0;       // shown column count
  int m_nExtraCells = 0;   // further cells at the end of every body row
  std::vector<int> m_arWidth;     // per shown column: nFact / 100
  std::vector<int> m_arColIndex;  // per shown column: template column index
  std::vector<std::string> m_arAlign, m_arType;  // per column
  std::vector<int> m_arEditWidth, m_arMore, m_arLess, m_arKind, m_arScale, m_arTotal;
  std::vector<std::string> m_arFormula;
  std::vector<std::vector<std::string>> m_arRows;  // body rows
  std::vector<std::string> m_arRowMark;            // "0" per shown column
  // Per body row: already scaled by ApplyScaleFactors. Rows beyond its size
  // (rows a document appended itself) count as not scaled.
  std::vector<char> m_arScaled;

  // The body rows as shown, kept before a reload that may fail (another
  // program holding the file) so that the rows can be put back.
  struct ShownRows {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> marks;
    std::vector<char> scaled;
  };
  ShownRows KeepShownRows() const { return {m_arRows, m_arRowMark, m_arScaled}; }
  void PutBackShownRows(ShownRows&& shown) {
    m_arRows = std::move(shown.rows);
    m_arRowMark = std::move(shown.marks);
    m_arScaled = std::move(shown.scaled);
  }

 protected:
  void ClearDerived();
  // The remembered texts of the kind (from the template), or a local list
  // when the document has no table-document template.
  std::vector<std::string>& RememberedTexts();

 private:
  void InsertBlankRows(int at, int n);
  void EraseRows(int from, int n);
  // Makes the kind's remembered texts the list of this document's entry;
  // false when they already are (a window of the entry is open) and are
  // not to be read again.
  bool TakeRememberedTexts();
  // Whether the kind's remembered texts still hold this document's entry.
  bool HoldsRememberedTexts() const;
  // Stores the kind's remembered texts under this document's template
  // number (failures shown).
  void StoreRememberedTexts();
  std::vector<std::string> m_arLocalStrings;
  // The template number the remembered texts were read for; -1 before.
  int m_nTextsForm = -1;
};

// Whether the shown columns of the given codes stand side by side; `first`
// gets the shown position of the first found, `found` the codes in shown
// order. True as well when none was found.
bool FindAdjacentColumns(const CQzDoc* doc, const CQzFormTemplate* pTemplate, int* first,
                         std::vector<int>* found, std::initializer_list<int> codes);
