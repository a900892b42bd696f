#include "forms/qz_template_list.h"

#include <algorithm>

#include "forms/form_data_type.h"
#include "forms/qz_doc_template.h"
#include "foundation/qz_app_services.h"

CQzTemplateList::CQzTemplateList(int soft, QWidget* parent) : QListWidget(parent), m_nSoft(soft) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetViewStyle(0);
}

void CQzTemplateList::Refresh() {
  const int current = currentRow();
  clear();
  auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(m_nSoft));
  if (!type) return;
  // Every refresh decides again which entries the operator may open.
  int nFlag = 0;
  CQzTemplateEntry entry;
  for (int i = 0; CQzDocTemplate* t = type->GetEntryByIndex(i, &nFlag, &entry); ++i) {
    for (CQzTemplateEntry& e : t->Entries())
      if (e.nForm == entry.nForm) e.bEnabled = QzGetApp().HasPower(e.sPower) ? 1 : 0;
    auto* item = new QListWidgetItem(QString::fromStdString(entry.sTitle), this);
    item->setToolTip(QString::fromStdString(entry.sNote));
    if (!QzGetApp().HasPower(entry.sPower)) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  }
  if (current >= 0 && current < count()) {
    setCurrentRow(current);
    scrollToItem(item(current));
  }
}

std::vector<int> CQzTemplateList::GetSelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CQzTemplateList::SetViewStyle(int style) {
  m_nStyle = style & 3;
  switch (m_nStyle) {
    case 0:
      setViewMode(QListView::IconMode);
      setIconSize(QSize(32, 32));
      break;
    case 2:
      setViewMode(QListView::IconMode);
      setIconSize(QSize(16, 16));
      break;
    default:  // report and list
      setViewMode(QListView::ListMode);
      setIconSize(QSize(16, 16));
      break;
  }
}
