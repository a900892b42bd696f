#pragma once
// The page setup dialog 850 of the form views: paper width and length, row
// spacing and the four margins in millimetres with one decimal, the
// orientation, the colours of the frame and table lines, and the font and
// colour of each page region (title, page head, body, page foot) in a
// region list. It edits the caller's copy of a page setup record; OK
// validates and writes the values back, Cancel leaves the copy to be
// thrown away.
//
//   CQzPageSetup copy = view.m_pageSetup;
//   CQzPageSetupDlg dlg(&copy, nFlag, this);
//   if (dlg.DoModal() == IDOK && copy != view.m_pageSetup) { ...store... }
//
// The edits show the paper's own width and length (a landscape record's
// are exchanged while the dialog runs); the margins are checked against the
// printed page, which is the paper turned for landscape.

#include <QWidget>

#include <string>

#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_page_setup.h"

class QRadioButton;
class QToolButton;
class CQzPageSetupDlg;

// Control ids of dialog 850.
namespace qz_page_setup_dlg {
inline constexpr int kDialogId = 850;
inline constexpr int kWidthEdit = 1017, kWidthSpin = 1026;
inline constexpr int kLengthEdit = 1018, kLengthSpin = 1027;
inline constexpr int kRowEdit = 1038, kRowSpin = 1040;
inline constexpr int kTopEdit = 1019, kTopSpin = 1028;
inline constexpr int kBottomEdit = 1020, kBottomSpin = 1000;
inline constexpr int kLeftEdit = 1021, kLeftSpin = 1030;
inline constexpr int kRightEdit = 1022, kRightSpin = 1031;
inline constexpr int kFormLineSwatch = 1001, kFormLineButton = 1010;
inline constexpr int kOutBoxSwatch = 1130, kOutBoxButton = 1011;
inline constexpr int kPortrait = 1008, kLandscape = 1009;
inline constexpr int kRegionList = 1005;
inline constexpr int kDefaults = 1041;
inline constexpr int kPaperList = 1179;
inline constexpr int kRegionIcon = 686;
}  // namespace qz_page_setup_dlg

// The name of a colour in the region list ("自定义色" for one not named).
std::string QzPageSetupColorName(int color);
// The "字样" cell of a region font: 斜体, 粗斜, 常规 or 粗体.
std::string QzPageSetupStyleName(const LOGFONT& lf);

// A pair of arrows: the upper asks for a larger value, the lower for a
// smaller one.
class CQzSpinArrows : public QWidget {
  Q_OBJECT

 public:
  explicit CQzSpinArrows(QWidget* parent = nullptr);
  QToolButton* upButton() const { return m_pUp; }
  QToolButton* downButton() const { return m_pDown; }

 signals:
  void stepped(bool up);

 private:
  QToolButton* m_pUp;
  QToolButton* m_pDown;
};

// A colour swatch, filled inside its rectangle shrunk by 2 pixels.
class CQzColorSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit CQzColorSwatch(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetColor(int color);
  int GetColor() const { return m_nColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nColor = 0;
};

// The region list: four rows (标题, 页头, 正文, 页脚) with the record's font
// and colour; opening or modifying a row edits its font.
class CQzPageSetupList : public CQzListCtrl {
  Q_OBJECT

 public:
  CQzPageSetupList(CQzPageSetup* record, CQzPageSetupDlg* dialog);

  // Fills the columns once and the four rows from the record.
  void Fill();

  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnNewItem() override {}
  void OnDeleteItem() override {}

 private:
  CQzPageSetup* m_pRecord;
  CQzPageSetupDlg* m_pDialog;
};

class CQzPageSetupDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "Ravonel软件－页面设置";
  static constexpr const char* kMessageCaption = "Ravonel软件-页面设置";

  CQzPageSetupDlg(CQzPageSetup* record, int nFlag, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // Reads an edit: an empty text gives 0 and false, a text with anything
  // but digits and "." gives -1 and false, otherwise its number and true.
  bool ReadEdit(int id, double& value) const;
  // A step of a spin (0.1 mm); a refused step beeps and changes nothing.
  // True when the value changed.
  bool Step(int spinId, bool up);
  // Edits the font and colour of region row `row` (0..3); true on OK.
  bool EditRegionFont(int row);

  CQzPageSetupList* RegionList() const { return m_pList; }
  CQzPageSetup* Record() const { return m_pRecord; }

 protected:
  // The font dialog on a region's font and colour; true with the choice on
  // OK. Tests replace it.
  virtual bool ChooseFont(LOGFONT& lf, int& color);
  // The colour dialog; true with the choice on OK. Tests replace it.
  virtual bool ChooseColor(int& color);

 private:
  void Build();
  void FillControls();
  void ShowValue(int editId, double value);
  void ChooseLineColor(int buttonId);
  void ShowPaperList();
  // Disables or enables OK, Cancel and the three buttons around a sub-dialog.
  void EnableButtons(bool enable);
  bool IsLandscapeChecked() const;
  bool Fail(const char* message, int editId);

  CQzPageSetup* m_pRecord;
  int m_nFlag;
  CQzPageSetupList* m_pList = nullptr;
  CQzColorSwatch* m_pFormLine = nullptr;
  CQzColorSwatch* m_pOutBox = nullptr;
  // The values while the dialog runs, millimetres.
  double m_dWidth = 0, m_dLength = 0, m_dRow = 0;
  double m_dTop = 0, m_dBottom = 0, m_dLeft = 0, m_dRight = 0;
};
