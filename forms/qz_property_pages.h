#pragma once
// The four pages of the template properties sheet and their lists. Every
// page changes the sheet's edited template in place, so what one page does
// the others see at once; nothing is stored before the sheet's OK.
//   CQzPublicPage1 (852 "综合设置")      title, number, head rows, per-page sum
//   CQzPublicPage2 (853 "栏 属 性  ")    the columns   (CQzColumnList)
//   CQzPublicPage3 (855 "栏头属性")      head blocks   (CQzTopWordList, clipboard 541)
//   CQzPublicPage4 (857 "表头表尾属性")  page fields   (CQzHeadNoteList, clipboard 542)

#include <QWidget>

#include <string>
#include <vector>

#include "ui/qz_list_ctrl.h"

class CQzDoc;
class CQzEdit;
class CQzFormTemplate;
class CQzSpinButton;
class QCheckBox;
class QLabel;
class QLineEdit;

// Command 43406 "取默认值(De&f)" of the three lists.
inline constexpr int kQzCmdDefaults = 43406;
inline constexpr unsigned kQzTopWordClipFormat = 541;
inline constexpr unsigned kQzHeadNoteClipFormat = 542;

// The name of a scale (-6 to 6), "" outside.
std::string QzScaleName(int scale);

// What the three lists share: the document and the edited template.
class CQzPropertyList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzPropertyList(QWidget* parent = nullptr) : CQzListCtrl(parent) {}
  CQzDoc* m_pDoc = nullptr;
  CQzFormTemplate* m_pTemplate = nullptr;
  virtual void Refill() = 0;
  void OnOpenItem() override { OnModifyItem(); }
  bool OnCommand(int id) override;
  virtual void OnDefaults() = 0;
  // Selects and shows one row alone.
  void SelectOnly(int row);
};

class CQzColumnList : public CQzPropertyList {
  Q_OBJECT

 public:
  explicit CQzColumnList(QWidget* parent = nullptr);
  void Setup();
  void Refill() override;
  void OnDefaults() override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  int GetColumnFormat(int column) override;
  void GetIconIds(std::vector<int>& ids) override { ids = {626}; }
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  bool OnCheckChanging(int row, bool ticked) override;

  bool m_bFilling = false;

 private:
  void RunDialog(int index, bool isNew);
};

class CQzTopWordList : public CQzPropertyList {
  Q_OBJECT

 public:
  explicit CQzTopWordList(QWidget* parent = nullptr);
  void Setup();
  void Refill() override;
  void OnDefaults() override;
  void CopyToClipboard(bool cut) override;
  int ReadClipboard(std::vector<std::string>& texts, bool* cut) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override { return kQzTopWordClipFormat; }
  int GetColumnFormat(int column) override;
  void GetIconIds(std::vector<int>& ids) override { ids = {627}; }
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
};

class CQzHeadNoteList : public CQzPropertyList {
  Q_OBJECT

 public:
  explicit CQzHeadNoteList(QWidget* parent = nullptr);
  void Setup();
  void Refill() override;
  void OnDefaults() override;
  void CopyToClipboard(bool cut) override;
  int ReadClipboard(std::vector<std::string>& texts, bool* cut) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override { return kQzHeadNoteClipFormat; }
  int GetColumnFormat(int column) override;
  void GetIconIds(std::vector<int>& ids) override { ids = {628}; }
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
};

// A page of the sheet.
class CQzPublicPage : public QWidget {
  Q_OBJECT

 public:
  CQzPublicPage(int templateId, QWidget* parent = nullptr);
  int m_nTemplateID;
  CQzDoc* m_pDoc = nullptr;
  CQzFormTemplate* m_pTemplate = nullptr;
  // Once, when the sheet is shown.
  virtual void OnInitDialog() {}
  // Each time the page becomes the current one.
  virtual void OnSetActive() {}
};

class CQzPublicPage1 : public CQzPublicPage {
  Q_OBJECT

 public:
  explicit CQzPublicPage1(QWidget* parent = nullptr);
  void OnInitDialog() override;
  void OnSetActive() override;
  // The data exchange: save true controls → template.
  void UpdateData(bool save);

  CQzEdit* m_pTitle;
  QLabel* m_pFlag;
  CQzEdit* m_pNumber;
  CQzEdit* m_pTopNum;
  CQzSpinButton* m_pSpin;
  QCheckBox* m_pTabMark;
};

class CQzPublicPage2 : public CQzPublicPage {
  Q_OBJECT

 public:
  explicit CQzPublicPage2(QWidget* parent = nullptr);
  void OnInitDialog() override;
  CQzColumnList* m_pList;
};

class CQzPublicPage3 : public CQzPublicPage {
  Q_OBJECT

 public:
  explicit CQzPublicPage3(QWidget* parent = nullptr);
  void OnInitDialog() override;
  CQzTopWordList* m_pList;
};

class CQzPublicPage4 : public CQzPublicPage {
  Q_OBJECT

 public:
  explicit CQzPublicPage4(QWidget* parent = nullptr);
  void OnInitDialog() override;
  CQzHeadNoteList* m_pList;
};
