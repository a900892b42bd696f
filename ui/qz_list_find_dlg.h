#pragma once
// The find dialog 803 "在列表框中查找" of the lists: a combo box with the
// search history of the window the list belongs to, and a note naming the
// column searched. The history is kept in the current user's settings under
// "Software\VeZaruv\QzListCtrl\<window caption>", values "1" to "50" in the
// order the texts were first used.

#include <string>
#include <vector>

#include "ui/qz_dlg.h"

class QComboBox;
class CQzListCtrl;

// The column a list's search looks at: its find column, or the first column
// when the list has no such column (a list of one column).
int QzListSearchColumn(const CQzListCtrl& list);

class CQzListFindDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 803;
  static constexpr int kCombo = 1000;
  static constexpr int kNote = 1003;
  static constexpr int kHistoryLimit = 50;

  // `column` counts from 0; `ownerCaption` is the caption of the window the
  // list belongs to (it names the history).
  CQzListFindDlg(int column, const std::string& ownerCaption, QWidget* parent = nullptr);

  std::string m_strFind;
  int m_nColumn;
  std::string m_strOwnerCaption;

  // The settings key of the history.
  std::string GetHistoryKeyName() const;
  // The stored texts, "1" first; empty when there are none.
  std::vector<std::string> LoadHistory() const;
  // Appends a text to the history; at most kHistoryLimit texts are kept, so
  // once the history is full a new text is not stored.
  void SaveHistory(const std::string& text) const;

  QComboBox* combo() const;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
};
