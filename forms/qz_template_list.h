#pragma once
// The pane of a form module in the template box: one row per entry of the
// module's document templates, in the order CFormDataType::GetEntryByIndex
// counts them. This is the list the descriptor opens entries from; the
// template box's own commands (copies, import, export) are not built yet.
//
// The view style is kept as the list-view style values of the stored pane
// state: 0 icons, 1 report, 2 small icons, 3 list.

#include <QListWidget>

#include <vector>

class CQzTemplateList : public QListWidget {
  Q_OBJECT

 public:
  CQzTemplateList(int soft, QWidget* parent);

  int GetSoft() const { return m_nSoft; }
  // Refills the rows from the module's entries, enabling each entry when
  // the operator holds its permission code; the selected row stays
  // selected when it still exists.
  virtual void Refresh();
  // The selected rows, ascending.
  std::vector<int> GetSelectedRows() const;
  int GetViewStyle() const { return m_nStyle; }
  void SetViewStyle(int style);

 private:
  int m_nSoft;
  int m_nStyle = 0;
};
