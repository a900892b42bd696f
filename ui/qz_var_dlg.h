#pragma once
// The dialogs that maintain a set of formula variables:
//   CQzVarTableDlg  dialog 820, the list of variables with new, modify,
//                   delete, copy, paste and "取默认值"; it works on a copy of
//                   the set and hands the edited set back after OK (the
//                   caller saves it);
//   CQzVarList      its list (control 1057);
//   CQzVarEditDlg   dialog 822, one variable's name, formula, type and note.
#include <functional>
#include <string>

#include "formula/qz_var.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"

class CQzEdit;

// The clipboard format of copied variables and the take-defaults command.
inline constexpr unsigned kQzVarClipFormat = 523;
inline constexpr int ID_QZ_VAR_DEFAULTS = 43204;

// Whether a variable name is well formed: "#" first and nowhere else, at
// least one further character, only ASCII letters and digits after it, and
// at most 10 columns (the width of QZVAR.SVAR).
bool QzIsValidVarName(const std::string& name);

class CQzVarList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzVarList(QWidget* parent = nullptr);

  CQzVarSet m_set;     // the set being edited
  CQzVarItem m_item;   // scratch while adding, modifying and pasting

  // Shows the set: one row per variable (name, formula, type word, note).
  void Refill();
  // Enables the owner dialog's modify (1003) and delete (1004) buttons.
  void UpdateButtons();
  // "字符" for type 5, "数值" for 4, "自动" for any other.
  static std::string TypeWord(int type);
  // Removes every variable and appends the defaults of the set's module,
  // asking first when the set holds variables.
  void OnTakeDefaults();

  bool OnCommand(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override;
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnCopy() override;
  void OnPaste() override;
  void SelectAll() override;

 private:
  void SelectRow(int row);
};

class CQzVarTableDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 820;
  static constexpr int kList = 1057;
  static constexpr int kNew = 1059;
  static constexpr int kModify = 1003;
  static constexpr int kDelete = 1004;

  CQzVarTableDlg(const CQzVarSet& set, QWidget* parent = nullptr);

  CQzVarList* m_pList;
  CQzVarSet m_resultSet;  // after IDOK: the edited set
  // When set, called on OK with the edited set to store it; false keeps
  // the dialog open (the caller has said why).
  std::function<bool(const CQzVarSet&)> m_fnStore;

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;
};

class CQzVarEditDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 822;
  static constexpr int kName = 1045;
  static constexpr int kValue = 1046;
  static constexpr int kNote = 1047;
  static constexpr int kText = 1059;
  static constexpr int kNumber = 1060;
  static constexpr int kAuto = 1053;
  static constexpr int kOk = 1062;

  // `oldName` is empty for a new variable. `names` is the set whose names a
  // new or renamed variable must not take (the list's set); may be null.
  CQzVarEditDlg(const std::string& caption, const std::string& oldName,
                QWidget* parent = nullptr, const CQzVarSet* names = nullptr);

  CQzEdit* m_editName;
  std::string m_strNote;
  std::string m_strName;
  std::string m_strValue;
  std::string m_strCaption;
  bool m_bText = false;
  bool m_bNumber = false;
  bool m_bAuto = true;
  bool m_bNew;
  std::string m_strOldName;

  // The variable type of the buttons: 5 text, 4 number, 100 automatic.
  int GetType() const { return m_bText ? 5 : m_bNumber ? 4 : 100; }
  void SetType(int type);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  const CQzVarSet* m_pNames;
};
