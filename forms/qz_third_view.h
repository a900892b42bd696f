#pragma once
// The third layer of the grid views: a CSecondView laid out from the form
// template a derived view supplies (GetFormTemplate). It fills and draws the
// fields of the page head and foot (page numbers, the unit, the supervisor,
// the operator, today's date), prints every page or only the odd or the even
// ones, builds the context menu and the editing keys, loads body rows from
// a tab-separated text file and saves the view as text or as an Excel
// workbook (ExportExcel, qz_third_view_export.cpp).
//
// Head and foot fields are the template's CQzFormHeadNote records:
// nColPecent holds the edit-box length in its hundreds and the position in
// percent of the table width in its last two digits. Fixed-text fields
// (bIsSystem 0) are drawn here; value fields are cells of the derived view.
//
// Placeholders of a field's display text: "#pp" the page, "#pt" the page
// count (page fields print only: empty on the screen); "#yy", "#mm", "#dd"
// today's year, month and day and "#fy" the data file's year (fields whose
// prompt begins with "当前时间").

#include <string>
#include <utility>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_second_view.h"

// Command ids of CThirdView.
inline constexpr int kQzCmdCellAction = 43201;  // F2: OnDoubleClick
inline constexpr int kQzCmdPrintOdd = 43412;    // "打印奇数页"
inline constexpr int kQzCmdPrintEven = 43413;   // "打印偶数页"
// SysCsTab row (year data file) of the last folder of text loading.
inline constexpr int kQzTextFolderGroup = 9139;

class CThirdView : public CSecondView {
  Q_OBJECT

 public:
  CThirdView();
  ~CThirdView() override;

  // --- Framework operations -------------------------------------------------
  void onInitialUpdate() override;
  // Printing only the odd or the even pages of the range.
  void onPrepareContext(platform::DrawContext& dc, platform::PrintInfo* info) override;

  // --- Operations of the chain overridden -----------------------------------
  void SetupLayout() override;
  void DrawExtras(platform::DrawContext* pDC) override;
  void InitViewState() override;
  void DrawDecorations(platform::DrawContext* pDC) override;

  // --- Virtual operations added, in slot order ------------------------------
  virtual void DrawLineString(int row, platform::DrawContext* pDC, const std::string& text,
                              const std::string& align, const std::string& region);
  virtual void DrawCellString(int row, int position, platform::DrawContext* pDC,
                              const std::string& text, const std::string& align,
                              const std::string& region, int offsetY);
  // Receives the context popup once, after OnInitialUpdate has built it.
  virtual void PrepareContextMenu(platform::Menu* /*popup*/) {}
  // The last condition of every context-menu item.
  virtual bool IsCommandEnabled(int /*id*/) { return true; }
  // The template to lay out and print; none by default.
  virtual CQzFormTemplate* GetFormTemplate() { return nullptr; }
  // A plain Enter in an editable view; true when handled.
  virtual bool OnEnterKey() { return false; }
  // Fills sWords of a field copy from its prompt.
  virtual void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field);
  // Writes the page number into a page field (empty on the screen).
  virtual void FillPageNumber(platform::DrawContext* pDC, CQzFormHeadNote& field);
  // The text a fixed-text field shows on the screen (DC of the screen), as
  // the Excel export writes it: filled and prepared as the fields are drawn.
  // A view that draws a field elsewhere gives that field's text here too.
  virtual std::string GetShownNoteText(platform::DrawContext* pDC, const CQzFormHeadNote& field);
  // Draws the fixed-text fields of the template.
  virtual void DrawHeadNotes(platform::DrawContext* pDC);
  // A left double click and command 43201 (F2).
  virtual void OnDoubleClick() {}

  // --- Non-virtual members --------------------------------------------------
  // Command 57607: the print command, then a repaint.
  void OnFilePrint();
  // Fills an empty caret cell from the nearest non-empty cell of its column.
  void FillFromNeighbour();
  // Column count and widths from display widths (nothing for none).
  void TakeColumnWidths(const std::vector<int>& widths);
  // The cell table of one head or foot row: (position ‰, width) pairs.
  void SetHeadNoteCells(const std::string& region, int row,
                        const std::vector<std::pair<int, int>>& cells);
  // The following need a table document (CQzDoc); without one they do
  // nothing.
  // Writes the body as tab-separated GBK text, rows ended by CR LF but
  // the last. False with GetExportError set when the file cannot be written
  // (an existing file then stays as it was). A character GBK cannot hold is
  // written as "?", and GetExportWarning then names the first one.
  bool SaveAsText(const std::string& path);
  const std::string& GetExportWarning() const { return m_strExportWarning; }
  // Writes the view as an .xlsx workbook; false with GetExportError set
  // (no file left behind) when it cannot.
  bool ExportExcel(const std::string& path);
  const std::string& GetExportError() const { return m_strExportError; }

  // Commands.
  void OnPrintParity(int parity);  // 43412 (1), 43413 (2)
  void OnLoadText();               // 43414
  // Loads tab-separated text at the caret row: the rows inserted. From
  // kLoadTextProgressRows lines on the progress window shows; cancelled
  // there, the grid is left as it was and 0 is returned.
  int LoadTextRows(const std::string& text);
  static constexpr int kLoadTextProgressRows = 2000;
  void OnSaveAs();                 // 57604

  // The enabled state of a context-menu item, as the menu shows it.
  bool IsContextItemEnabled(int id);
  // The context popup built by onInitialUpdate.
  const platform::Menu& ContextPopup() const { return m_contextPopup; }

  int m_nPrintParity = 0;  // 0 all pages, 1 odd, 2 even
  bool m_bInitialised = false;
  bool m_bTemplateLaidOut = false;

 protected:
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Asks for the text file to load, starting in the folder; false on
  // Cancel. Tests replace it.
  virtual bool ChooseTextFile(const std::string& folder, std::string* path);
  // The view's document when it is a table document.
  CQzDoc* GetQzDoc() const;

  platform::Menu m_contextPopup;
  std::string m_strExportError;
  std::string m_strExportWarning;

 private:
  void BuildContextPopup();
};
