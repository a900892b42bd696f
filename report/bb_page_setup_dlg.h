#pragma once
// Dialog 831 "Ravonel软件--页面设置": the page fields of a report sheet
// (paper, unit, margins, fixed reference rows and columns, page-break
// lines, print scale, orientation and order) with the printed table size
// and a preview of the page. The caller fills the members before DoModal
// and reads them back after IDOK; the dialog touches no document. Every
// length member is in 0.1 mm.

#include <array>
#include <string>
#include <vector>

#include "ui/qz_dlg.h"

class QComboBox;
class QListWidget;

class CBbPageSetupDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 831 };
  enum {
    IDC_WIDTH = 1005, IDC_WIDTH_SPIN = 1006, IDC_LENGTH = 1007, IDC_LENGTH_SPIN = 1016,
    IDC_UNIT_MM = 1036, IDC_UNIT_CM = 1035,
    IDC_TOP = 1008, IDC_BOTTOM = 1009, IDC_LEFT = 1010, IDC_RIGHT = 1011,
    IDC_TOP_SPIN = 1012, IDC_BOTTOM_SPIN = 1013, IDC_LEFT_SPIN = 1014, IDC_RIGHT_SPIN = 1015,
    IDC_FIX_TOP = 1017, IDC_FIX_BOTTOM = 1018, IDC_FIX_LEFT = 1019, IDC_FIX_RIGHT = 1020,
    IDC_FIX_TOP_SPIN = 1021, IDC_FIX_BOTTOM_SPIN = 1022, IDC_FIX_LEFT_SPIN = 1023, IDC_FIX_RIGHT_SPIN = 1024,
    IDC_ZOOM = 1190, IDC_ROW_BREAKS = 1032, IDC_COL_BREAKS = 1033,
    IDC_TABLE_WIDTH = 1048, IDC_TABLE_LENGTH = 1049,
    IDC_PORTRAIT = 1037, IDC_LANDSCAPE = 1038, IDC_DOWN_FIRST = 1025, IDC_ACROSS_FIRST = 1026,
    IDC_ORIENT_GROUP = 1059, IDC_ORDER_GROUP = 1060, IDC_PREVIEW_GROUP = 1044, IDC_PREVIEW = 1043,
  };

  explicit CBbPageSetupDlg(QWidget* parent = nullptr);

  void DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // Reads the paper and margin texts (and when `full` the fixed counts,
  // break selections and scale) into the members.
  void ReadFields(bool full);
  void UpdateFits(bool strict);
  // One step of a spin button: up raises the value. False (beep) when refused.
  bool OnSpin(int spinId, bool up);
  // 毫米 or 厘米 chosen.
  void SetUnit(bool mm);
  // Ctrl+arrow in a break list: toggles the item at the caret.
  void ToggleCaretItem(QListWidget* list);
  // The page picture drawn into the preview area.
  void DrawPreview(QPainter& p, const QRect& area);
  void DrawOrderPicture(QPainter& p);

  int m_nSumHeights = 0;
  int m_nSumWidths = 0;
  int m_nFocusList = -1;
  bool m_bAcrossFirst = false;
  bool m_bDownFirst = true;
  bool m_bPortrait = true;
  bool m_bLandscape = false;
  bool m_bUnitMm = true;
  bool m_bUnitCm = false;
  bool m_bLengthFits = true;
  bool m_bWidthFits = true;
  std::vector<int> m_colBreaks;
  std::vector<int> m_rowBreaks;
  std::array<int, 4> m_rcMargins{};  // left, top, right, bottom
  std::array<int, 4> m_rcFixed{};    // left columns, top rows, right columns, bottom rows
  std::array<int, 2> m_sizePaper{};  // width, length
  int m_nScale = 100;
  int m_nRows = 0;
  int m_nCols = 0;
  std::vector<int> m_rowHeights;
  std::vector<int> m_colWidths;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string LengthText(int tenthsMm) const;
  int ReadLength(int id) const;
  void UpdateTableTexts();
  bool Refuse(const char* text, int focus);

  QComboBox* m_zoom = nullptr;
  QListWidget* m_rowList = nullptr;
  QListWidget* m_colList = nullptr;
  QWidget* m_preview = nullptr;
};
