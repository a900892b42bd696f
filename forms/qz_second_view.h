#pragma once
// The second layer of the grid views: a CQzFormView that owns a form
// template and lays itself out from it (template-driven layout and fixed
// texts are drawn by the next layer of hooks), and the table editing
// commands of the form frames' Edit menu: paste one value into many cells,
// copy the caret cell's value down its column, insert a blank row, select
// all, find, find next, replace and overprinting. The find and replace
// histories live in the year data file (SysCsTab 1000 to 1003).

#include <string>

#include "forms/qz_form_template.h"
#include "forms/qz_form_view.h"
#include "ui/qz_dlg.h"

class QCheckBox;
class QComboBox;
class CSecondView;

// Command ids of CSecondView.
inline constexpr int kQzCmdOverprint = 43400;
inline constexpr int kQzCmdPasteMany = 43401;
inline constexpr int kQzCmdCopyDown = 43402;
inline constexpr int kQzCmdInsertRowAt = 43403;
inline constexpr int kQzCmdInsertRowAfter = 43404;

// SysCsTab groups of the find dialog, in the year data file.
inline constexpr int kQzFindHistoryGroup = 1000;
inline constexpr int kQzReplaceFindHistoryGroup = 1001;
inline constexpr int kQzReplacementHistoryGroup = 1002;
inline constexpr int kQzWholeMatchGroup = 1003;
// A history keeps CsN 0 (the newest) to 50.
inline constexpr int kQzFindHistoryLast = 50;

class CSecondView : public CQzFormView {
  Q_OBJECT

 public:
  CSecondView();
  ~CSecondView() override;

  void onInitialUpdate() override;
  void onDraw(platform::DrawContext& dc) override;
  bool onPreparePrinting(platform::PrintInfo& info) override;

  // --- Virtual operations added -------------------------------------------
  // The title, head and foot notes and head blocks of the template.
  virtual void DrawFixedTexts(platform::DrawContext* /*pDC*/) {}
  virtual void DrawDecorations(platform::DrawContext* pDC) { DrawFixedTexts(pDC); }
  virtual void PrepareHeadNote(CQzFormHeadNote& /*note*/) {}
  virtual void AfterInitialUpdate1() {}
  virtual void AfterInitialUpdate2() {}
  virtual platform::ColorRef GetCellTextColor(int /*col*/, int /*row*/, const std::string& region) {
    return GetRegionColor(region);
  }

  // --- Operations ---------------------------------------------------------
  void SetDirectPrint(bool direct) { m_bDirectPrint = direct; }
  bool WasPrintConfirmed() const { return m_bPrintResult; }
  // The selected rectangle when anchor and caret are different "TEXT"
  // cells (true), otherwise the whole body (false).
  bool GetFindRange(QzCellRange& range) const;
  // The next cell of the range: right, then the next row, then the top.
  static void NextCell(int& col, int& row, const QzCellRange& range);
  // The caret cell's text, or the text between anchor and caret within it.
  std::string GetSelectedText();

  // Commands.
  void OnDelete();
  void OnOverprint();
  void OnPasteMany();
  void OnCopyDown();
  void OnInsertRow(bool after);
  void OnSelectAll();
  void OnFind();
  void OnFindNext();
  void OnReplace();

  // Searches the range from the start cell (not examined); true when the
  // caret moved to a match.
  bool FindFrom(const QzCellRange& range, int startCol, int startRow);
  // Replaces in every editable cell of the range; the number of cells
  // written.
  int ReplaceIn(const QzCellRange& range, int startCol, int startRow);

  // --- Fields -------------------------------------------------------------
  bool m_bDirectPrint = false;
  bool m_bPrintResult = false;
  bool m_bDeleting = false;
  bool m_bEnterMovesDown = false;
  bool m_bTemplateDriven = false;
  CQzFormTemplate m_template;
  std::vector<int> m_arColumnLeftCache;
  int m_nBodyTopCache = 0, m_nBodyRowHeightCache = 0, m_nBodyScrollRowCache = 0;
  int m_nVisibleRowsCache = 0;
  int m_nCharWidthCache[4] = {0, 0, 0, 0};
  bool m_bOverprint = false;
  std::string m_strFind;
  std::string m_strReplaceFind;
  std::string m_strReplacement;
  bool m_bWholeMatch = false;
  QzCellRange m_findRange;

 protected:
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
  // Runs the find dialog (mode 1 find, 0 replace); true on OK. Tests
  // replace it.
  virtual bool RunFindDialog(int mode);
  // Whether a cell text matches the find text.
  bool Matches(const std::string& text, const std::string& find) const;
};

// The find and replace dialog 851 of the grid views.
class CQzFindDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 851;
  static constexpr int kFindCombo = 1000;
  static constexpr int kReplaceCombo = 1001;
  static constexpr int kWholeMatch = 1004;
  static constexpr int kReplaceLabel = 1005;
  static constexpr int kFindLabel = 1006;
  static constexpr int kMaxText = 200;

  // mode 1 find, 0 replace.
  CQzFindDlg(CSecondView* view, int mode, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  // Fills a combo box from a history (CsN order); selects the newest entry
  // when the starting text is empty.
  void FillCombo(QComboBox* box, int group, const std::string& start);
  // Adds the text to a history unless the combo box already lists it.
  void AddToHistory(int group, const std::string& text, QComboBox* box);

  QComboBox* FindCombo() const;
  QComboBox* ReplaceCombo() const;
  QCheckBox* WholeMatchCheck() const;

  CSecondView* m_pView;
  int m_nMode;
  std::string m_strFind;
  std::string m_strReplace;
  bool m_bWholeMatch = false;
};
