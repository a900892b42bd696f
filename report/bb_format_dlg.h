#pragma once
// The report editor's format dialogs: table lines and background (828),
// inserting and deleting rows and columns (825), alignment (826), row
// heights and column widths (829) and the number format of cells (833).
// Each is given the current state by its command, run modally and read
// back after OK; none changes the sheet itself.

#include <array>
#include <string>
#include <vector>

#include "report/qz_rn_doc.h"
#include "ui/qz_dlg.h"

class QPainter;
class QAbstractButton;

// Spin buttons of these dialogs ignore their own position: the up arrow
// raises the field's value, the down arrow lowers it, and a step that
// would leave the allowed range only beeps.

// ---- 828 表线设置 -------------------------------------------------------------
class CBbLineDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 828 };
  enum {
    IDC_INNER = 1020, IDC_TOP = 1021, IDC_BOTTOM = 1022, IDC_LEFT = 1023, IDC_RIGHT = 1024,
    IDC_NONE = 1002, IDC_THIN = 1003, IDC_THICK = 1004, IDC_DOTTED = 1005, IDC_KEEP = 1025,
    IDC_LINE_SWATCH = 1014, IDC_LINE_COLOR = 43003, IDC_BK_SWATCH = 1015, IDC_BK_COLOR = 1009,
    IDC_PREVIEW = 1026,
  };
  // Line types: 0 top, 1 bottom, 2 left, 3 right, 4 inner lines.
  // Style states: 0 none, 1 thin, 2 thick, 3 dotted, 4 keep.
  enum { kStateKeep = 4 };

  CBbLineDlg(const CQzrnDoc::RangeLines& values, const CQzrnDoc::RangeLineFlags& same, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void DoDataExchange(bool save) override;

  // The values to apply, each with whether to apply it.
  void GetResult(CQzrnDoc::RangeLines& values, CQzrnDoc::RangeLineFlags& set) const;
  // The line style of a style state: 0 .. 3, -1 for keep.
  static int KindOf(int state);
  // Makes a line type current (its radio on, its style and colour shown).
  void SelectType(int type);
  // Sets the current type's style state.
  void SelectStyle(int state);
  // Takes an answer of the colour popup for the current line type
  // (background false) or the background: chosen with a colour, or keep.
  void TakeColor(bool background, bool chosen, std::uint32_t color);
  void DrawPreview(QPainter& p, const QRect& area) const;

  int m_nType = 0;
  std::array<int, 5> m_state{};
  std::array<bool, 5> m_colorSet{};
  std::array<std::uint32_t, 5> m_colors{};
  bool m_bkSet = false;
  std::uint32_t m_bk = 0xFFFFFF;

 private:
  void OpenColorPopup(bool background);
  void RefreshSwatches();
};

// ---- 825 行、栏操作 -----------------------------------------------------------
class CBbRowColDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 825 };
  enum {
    IDC_START_ROW = 1025, IDC_START_ROW_SPIN = 1026, IDC_START_COL = 1027, IDC_START_COL_SPIN = 1028,
    IDC_ROWS = 1029, IDC_ROWS_SPIN = 1030, IDC_COLS = 1031, IDC_COLS_SPIN = 1032,
    IDC_ROW_LABEL = 1047, IDC_COL_LABEL = 1048,
  };

  // insert: true adds rows and columns, false deletes them. Positions are
  // 0-based.
  CBbRowColDlg(bool insert, int rows, int cols, int curRow, int curCol, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  // Reads the four fields into the results (column letters in either case).
  void ReadValues();
  bool OnSpin(int spinId, bool up);

  bool m_bInsert;
  int m_nRows, m_nCols, m_nCurRow, m_nCurCol;
  // Results: start row and column (0-based) and the counts.
  int m_nStartRow = 0, m_nStartCol = 0, m_nRowCount = 0, m_nColCount = 0;
};

// ---- 826 对齐格式 -------------------------------------------------------------
class CBbAlignDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 826 };
  enum { IDC_H_FIRST = 1041, IDC_H_LAST = 1048, IDC_V_FIRST = 1049, IDC_V_LAST = 1052 };

  // Codes and whether each is the same over the selection; several: Ctrl
  // areas are selected (span codes are not offered).
  CBbAlignDlg(int h, int v, bool uniformH, bool uniformV, bool several, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // Results: the codes and whether to apply each.
  int m_nHorz, m_nVert;
  bool m_bApplyHorz, m_bApplyVert;
  bool m_bSeveral;
  std::array<bool, 12> m_checks{};

 private:
  void ShowChecks();
};

// ---- 829 行高列宽设置 ---------------------------------------------------------
class CBbSizeDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 829 };
  enum {
    IDC_START_ROW = 1004, IDC_START_ROW_SPIN = 1006, IDC_END_ROW = 1007, IDC_END_ROW_SPIN = 1008,
    IDC_HEIGHT = 1009, IDC_HEIGHT_SPIN = 1010, IDC_START_COL = 1024, IDC_START_COL_SPIN = 1026,
    IDC_END_COL = 1027, IDC_END_COL_SPIN = 1029, IDC_WIDTH = 1032, IDC_WIDTH_SPIN = 1031,
    IDC_KEEP_HEIGHT = 1015, IDC_KEEP_WIDTH = 1016, IDC_ROW_COUNT = 1012, IDC_COL_COUNT = 1013,
    IDC_SUM_HEIGHTS = 1037, IDC_SUM_WIDTHS = 1047,
  };

  // range: first column, first row, last column, last row (0-based);
  // sizes in 0.1 mm.
  CBbSizeDlg(const QzRect& range, int width, int height, bool sameWidth, bool sameHeight,
             std::vector<std::int32_t> heights, std::vector<std::int32_t> widths, int rows, int cols,
             QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  void ReadValues();
  bool OnSpin(int spinId, bool up);
  // Turns a keep radio on or off with its fields.
  void SetKeep(bool height, bool keep);

  QzRect m_range;
  int m_nWidth, m_nHeight;
  bool m_bSameWidth, m_bSameHeight;
  bool m_bSetWidths = false, m_bSetHeights = false;
  std::vector<std::int32_t> m_heights, m_widths;
  int m_nRows, m_nCols;
  bool m_bKeepHeight = false, m_bKeepWidth = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QzRect m_savedRange;
  int m_nSavedWidth = 0, m_nSavedHeight = 0;
};

// ---- 833 单元数据格式 ---------------------------------------------------------
class CBbNumFormatDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 833 };
  enum {
    IDC_KEEP = 1025, IDC_PREVIEW = 1026, IDC_MIN = 1045, IDC_MIN_SPIN = 1049, IDC_MAX = 1050,
    IDC_MAX_SPIN = 1051, IDC_NUMBER = 1092, IDC_TEXT = 1093,
  };

  // A negative minimum is a text cell.
  CBbNumFormatDlg(int minimum, int decimals, bool uniform, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  bool OnSpin(int spinId, bool up);
  // The format chosen: minimum decimals (-1 a text cell) and decimals.
  void GetResult(int& minimum, int& decimals) const;
  // 保持原状 left on: every cell keeps its own format.
  bool KeepsFormats() const { return m_bKeep; }
  // One preview line: the sample cut after n decimals, "-->", and that
  // number in the chosen format.
  std::string FormatSample(int n) const;
  // The preview lines for the current choice.
  std::vector<std::string> PreviewLines() const;
  void DrawPreview(QPainter& p, const QRect& area) const;

  int m_nMin, m_nDec;
  bool m_bUniform;
  bool m_bKeep;
  bool m_bText;
  std::array<std::string, 7> m_texts;

 private:
  void EnableSpins();
};
