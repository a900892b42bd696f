#pragma once
// The edit dialogs of the template properties sheet, one item each:
//   CQzColumnDlg   (854 "栏属性修改")               one column
//   CQzTopWordDlg  (856 "修改栏名、栏头单元块坐标")  one block of the column head
//   CQzHeadNoteDlg (858 "表头表尾属性修改")           one field of the page head or foot
// The caller sets the document, the template, the item's index and the
// new-item flag before DoModal. CheckData shows the first problem with the
// focus on its control and keeps the dialog open; when everything is valid
// it writes the item into the template and the dialog closes with IDOK.
//
// Number fields are an edit with spin arrows (CQzSpinButton). The arrows
// keep a range; a number typed outside it is refused by CheckData with its
// message, never silently clamped.

#include <QWidget>

#include <string>

#include "ui/qz_place_dlg.h"

class CQzDoc;
class CQzEdit;
class CQzFormTemplate;
class CQzListCtrl;
class QComboBox;
class QLineEdit;

// The spin arrows of a buddy edit: they step the edit's number within
// [lower, upper].
class CQzSpinButton : public QWidget {
  Q_OBJECT

 public:
  explicit CQzSpinButton(QWidget* parent = nullptr);
  void SetBuddy(QLineEdit* buddy) { m_pBuddy = buddy; }
  QLineEdit* GetBuddy() const { return m_pBuddy; }
  void SetRange(int lower, int upper);
  int Lower() const { return m_nLower; }
  int Upper() const { return m_nUpper; }
  // The buddy's number (the foundation's text-to-int).
  int GetPos() const;
  void SetPos(int pos);
  // Whether the buddy's number lies within the range.
  bool InRange() const;
  // One step up (+1) or down (-1), kept within the range.
  void Step(int delta);

 private:
  QLineEdit* m_pBuddy = nullptr;
  int m_nLower = 0;
  int m_nUpper = 100;
};

// Adds an edit at `editId` and its arrows at `spinId`; returns the arrows.
CQzSpinButton* QzAddSpin(CQzDlg* dlg, int editId, int spinId, int x, int y, int width, int height);
// The text without trailing white space (the foundation's trim, mode 2).
std::string QzTrimRight(const std::string& text);

class CQzColumnDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  explicit CQzColumnDlg(QWidget* parent = nullptr);

  CQzDoc* m_pDoc = nullptr;
  CQzFormTemplate* m_pTemplate = nullptr;
  CQzListCtrl* m_pList = nullptr;
  // The column's index; after OK its final position, 1-based.
  int m_nIndex = 0;
  bool m_bNew = false;

  // Exchanged values.
  std::string m_strCaption, m_strFormula;
  bool m_bNumber = true, m_bText = false;
  bool m_bLeft = false, m_bMid = false, m_bRight = true;
  int m_nTotal = 0;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  void OnNumberClicked();
  void OnTextClicked();
  void OnAlignClicked(int id);
  void OnLessKillFocus();
  void OnMoreKillFocus();

 private:
  void LoadControls();
  void EnableNumberControls();
  int m_nKind = 1;
  int m_nScale = 0;
};

class CQzTopWordDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  explicit CQzTopWordDlg(QWidget* parent = nullptr);

  CQzDoc* m_pDoc = nullptr;
  CQzFormTemplate* m_pTemplate = nullptr;
  int m_nIndex = 0;
  bool m_bNew = false;
  std::string m_strCaption;

  // For a new block: the first cell no block covers, as (column, row);
  // false when every cell is covered.
  static bool FindFreeCell(const CQzFormTemplate& t, int* column, int* row);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  // DoModal, but "栏头单元块已被定义完毕！" and IDCANCEL at once when a
  // new block has no free cell.
  int Run();
};

class CQzHeadNoteDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  explicit CQzHeadNoteDlg(QWidget* parent = nullptr);

  CQzDoc* m_pDoc = nullptr;
  CQzFormTemplate* m_pTemplate = nullptr;
  int m_nIndex = 0;
  bool m_bNew = false;
  std::string m_strNote, m_strWords;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
};
