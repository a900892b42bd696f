#pragma once
// The top of the grid view chain and the base of every view of a table
// document (CQzDoc): the layout comes from the document's template and
// columns, cells are read and written through the document, head and foot
// value fields are the document's field cells, and number columns may carry
// total rows under the body ("合 计" for the rows of the table or of the
// page, "累 计" for the rows up to the end of the page when several pages
// print). File New and File Open work inside an open form, and the overprint
// preview shows what prints on a preprinted form.
//
// Derived views set m_nFootFormRows (the number of total rows, 0 by
// default) in their SetupLayout, override DrawCellCustom to draw cells of
// their own, AccumulateRow and DrawTotalRow to change the totals, and call
// RedrawTotals after a cell change. What they show in place of the
// document's texts they also give through GetShownCellText and
// GetShownTotalTexts, which the Excel export writes.
//
// A column is a number column when its value type begins with "NUMBER".

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/qz_third_view.h"

// Command ids of CForthView.
inline constexpr int kQzCmdOverprintPreview = 43408;  // "套打预览"
inline constexpr int kQzCmdReloadRows = 43112;  // "重新读取并显示当前文本内容"

// One total under the body: the body rows it sums, the total rows it covers
// and the first character of its label ("合" or "累").
struct QzTotalSpan {
  int firstBody = 0, lastBody = -1;  // inclusive; lastBody < firstBody sums nothing
  int firstRow = 0, lastRow = 0;     // column-foot rows, inclusive
  std::string labelChar;
  bool operator==(const QzTotalSpan&) const = default;
};

class CForthView : public CThirdView {
  Q_OBJECT

 public:
  CForthView();
  ~CForthView() override;

  CQzDoc* GetDocument() const { return GetQzDoc(); }

  // --- Framework operations -------------------------------------------------
  void onUpdate(platform::ScrollView* sender, long hint) override;

  // --- Operations of the chain overridden -----------------------------------
  void SetupLayout() override;
  void ChangeRowCount(int count) override;
  void DrawExtras(platform::DrawContext* pDC) override;
  void DrawCell(platform::DrawContext* pDC, int row, int col, const std::string& region) override;
  void GetCellData(int row, int col, const std::string& region, std::string& text,
                   std::string& type, int& limit1, int& limit2, int flag = 0) override;
  void SetCellData(int row, int col, const std::string& region, const std::string& text) override;
  void MoveRows(int at, int last, int count) override;
  // The document's cells behind the shown columns, the row's marks and its
  // scaled flag go with the row, as inserting rows moves whole rows.
  void MoveRowExtras(int from, int to) override;
  void DrawDecorations(platform::DrawContext* pDC) override;
  CQzFormTemplate* GetFormTemplate() override;

  // --- Virtual operations added, in slot order ------------------------------
  // Asked first by DrawCell; true when the derived view drew the cell.
  virtual bool DrawCellCustom(platform::DrawContext* /*pDC*/, int /*row*/, int /*col*/,
                              const std::string& /*region*/) {
    return false;
  }
  virtual void DrawTotalLine(platform::DrawContext* pDC);
  virtual void DrawTotalColumnLines(int col, platform::DrawContext* pDC);
  virtual void DrawTotalDecorations(platform::DrawContext* pDC);
  virtual void DrawTotalLabels(platform::DrawContext* pDC);
  virtual void DrawTotals(platform::DrawContext* pDC);
  // Draws the totals on the window at once (after a cell change).
  virtual void RedrawTotals();
  // Adds one body row to the sums (one per shown column).
  virtual void AccumulateRow(int row, std::vector<double>& sums);
  // Draws the total texts of the number columns over total rows first..last.
  virtual void DrawTotalRow(int first, int last, const std::vector<std::string>& texts,
                            platform::DrawContext* pDC);
  // The text a body cell shows, as the grid draws it before number
  // formatting (the document's cell unless the view shows other words).
  virtual std::string GetShownCellText(int row, int col);
  // The total texts as the total row shows them, made from GetTotalTexts:
  // number columns their values unformatted, text columns their words. The
  // default shows the texts unchanged.
  virtual std::vector<std::string> GetShownTotalTexts(const std::vector<std::string>& texts) { return texts; }

  // --- Non-virtual members --------------------------------------------------
  // File New (0) and File Open (1) inside the form: closes the document and
  // opens its entry anew, only once the document has really closed.
  void ReopenEntry(int open);
  // Command 43112: reads the rows again.
  void ReloadRows();
  // Command 43408: the print preview of overprinting.
  void OnOverprintPreview();

  // Which body rows each total covers on the device of the DC (the page
  // the DC prints when printing).
  std::vector<QzTotalSpan> GetTotalSpans(platform::DrawContext* pDC);
  // The total texts (one per shown column) of body rows first..last;
  // cached until the data change.
  const std::vector<std::string>& GetTotalTexts(int first, int last);
  // Forgets the cached totals (the rows changed).
  void InvalidateTotals() { m_totalCache.clear(); }
  // The label column (-1 none) and the label made from a character for it.
  int GetLabelColumn();
  std::string MakeTotalLabel(const std::string& first);
  // Whether a shown column is a number column, and its spec facts.
  bool IsNumberColumn(int col) const;
  int GetColumnKind(int col) const;
  int GetColumnTotalMode(int col) const;
  int GetColumnLess(int col) const;
  int GetColumnMore(int col) const;
  std::string GetColumnAlign(int col) const;
  std::string GetColumnType(int col) const;
  // The number x of shown column `col` as it fits `room` pixels in the font
  // of `region`: formatted with the column's decimals; without its thousands
  // separators when they make it too wide; a row of "*" filling the room
  // when its digits do not fit, never with digits cut off.
  std::string FitNumber(double x, int col, int room, const std::string& region,
                        platform::DrawContext* pDC);

 protected:
  // The template column index of a shown column (-1 none).
  int TemplateColumn(int col) const;

 private:
  // A column's sum as this class adds it, in millionths of the cell texts as
  // they are written: amounts of tens of billions with cents leave no
  // remainder of a double's last bits. Texts no millionth holds are added
  // beside as a double. A column a derived class adds keeps its double sum.
  struct ExactSum {
    __int128 units = 0;
    double rest = 0;
    bool used = false;
  };
  void AddExact(ExactSum& sum, const std::string& text);
  std::string ExactText(const ExactSum& sum);

  std::map<std::pair<int, int>, std::vector<std::string>> m_totalCache;
  std::vector<ExactSum> m_exactSums;
};
