#include "ui/qz_tree_ctrl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <set>
#include <utility>

#include "foundation/qz_clipboard.h"
#include "platform/framework/application.h"
#include "platform/framework/resources.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_command_target.h"
#include "ui/qz_list_ctrl.h"
#include "platform/qt/qt_text.h"

using namespace qz_list_cmd;

namespace {

using platform::qt::qs;

int checkState(QTreeWidgetItem* item) {
  if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) return -1;
  return item->checkState(0) == Qt::Checked ? 1 : 0;
}

}  // namespace

CQzTreeCtrl::CQzTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setExpandsOnDoubleClick(true);
}

CQzTreeCtrl::~CQzTreeCtrl() = default;

bool CQzTreeCtrl::OnCommand(int id) {
  return QzRunGuarded([this, id] { return RunCommand(id); });
}

bool CQzTreeCtrl::RunCommand(int id) {
  if (QzRunItemCommand(this, id)) return true;
  if (id != kCalculator) return false;
  OnCalculator();
  return true;
}

void CQzTreeCtrl::Init() {
  m_nClipFormat = GetClipboardFormat();
  m_strDataFile = GetDataFileName();
  LoadImages();
}

void CQzTreeCtrl::LoadImages() {
  std::vector<int> first, second;
  GetIconIds(first, second);
  if (first.empty()) return;
  m_images[0].clear();
  m_images[1].clear();
  for (size_t i = 0; i < first.size(); ++i) {
    m_images[0].push_back(QzListIcon(first[i]));
    if (i < second.size()) m_images[1].push_back(QzListIcon(second[i]));
  }
  m_nIcons = static_cast<int>(first.size());
}

unsigned CQzTreeCtrl::GetClipboardFormat() { return 512; }
std::string CQzTreeCtrl::GetDataFileName() { return {}; }
void CQzTreeCtrl::GetIconIds(std::vector<int>&, std::vector<int>&) {}
void CQzTreeCtrl::PrepareContextMenu(QMenu*) {}

bool CQzTreeCtrl::IsCommandEnabled(int id) {
  return QzItemCommandReady(id, currentItem() != nullptr, m_nClipFormat) && IsCommandAllowed(id);
}

bool CQzTreeCtrl::IsCommandAllowed(int) { return true; }

int CQzTreeCtrl::GetItemPath(std::vector<std::string>& path, QTreeWidgetItem* item) {
  path.clear();
  if (!item) item = currentItem();
  if (!item) return 0;
  for (QTreeWidgetItem* i = item; i; i = i->parent())
    path.insert(path.begin(), i->text(0).toStdString());
  return static_cast<int>(path.size());
}

bool CQzTreeCtrl::GetSelectedText(std::string* text) {
  QTreeWidgetItem* item = currentItem();
  *text = item ? item->text(0).toStdString() : std::string();
  return item != nullptr;
}

void CQzTreeCtrl::CopyToClipboard(bool cut) {
  std::vector<std::string> path;
  GetItemPath(path);
  // A failing write is silent.
  SetClipboardText(QzItemClipboardText(cut, m_strDataFile, path), m_nClipFormat, this);
}

bool CQzTreeCtrl::ReadClipboard(std::vector<std::string>& path, bool* cut) {
  path.clear();
  std::string name;
  std::vector<std::string> pieces;
  bool isCut = false;
  if (!QzReadItemClipboard(m_nClipFormat, this, &name, &pieces, &isCut)) return false;
  // The header line alone (a copy without a selected item) names nothing.
  if (pieces.empty()) return false;
  m_strPasteSource = name;
  path = std::move(pieces);
  if (cut) *cut = isCut;
  if (isCut) EmptyClipboard();
  return true;
}

void CQzTreeCtrl::OnCheckChanged(QTreeWidgetItem* item, bool ticked) { SetChildrenCheck(item, ticked); }

int CQzTreeCtrl::SetChildrenCheck(QTreeWidgetItem* item, bool ticked) {
  if (!item) return 0;
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    child->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    SetChildrenCheck(child, ticked);
  }
  return 0;
}

void CQzTreeCtrl::OnDeleteItem() {}
void CQzTreeCtrl::OnNewItem() {}
void CQzTreeCtrl::OnModifyItem() {}
void CQzTreeCtrl::OnOpenItem() {}
void CQzTreeCtrl::OnCopy() { CopyToClipboard(false); }
void CQzTreeCtrl::OnCut() { CopyToClipboard(true); }
void CQzTreeCtrl::OnPaste() {}

QMenu* CQzTreeCtrl::BuildContextMenu() {
  std::unique_ptr<QMenu> menu(QzLoadCommandMenu(this, kTreeMenu));
  PrepareContextMenu(menu.get());
  QzEnableMenuCommands(menu.get(), [this](int id) { return IsCommandEnabled(id); });
  return menu.release();
}

void CQzTreeCtrl::ShowContextMenu(const QPoint& globalPos) {
  QPointer<CQzTreeCtrl> self(this);
  // The hooks that prepare the menu and the command chosen (a subclass's
  // own OnCommand included) fail into a message, not into Qt's handling of
  // the menu event.
  QzRunGuarded([&] {
    const int id = QzExecCommandMenu(BuildContextMenu(), globalPos);
    if (self && id > 0) OnCommand(id);
    return true;
  });
}

QIcon CQzTreeCtrl::GetImage(int list, int index) const {
  if (list < 0 || list > 1 || index < 0 || index >= static_cast<int>(m_images[list].size()))
    return {};
  return m_images[list][static_cast<size_t>(index)];
}

QTreeWidgetItem* CQzTreeCtrl::InsertItem(const std::string& text, int image,
                                         QTreeWidgetItem* parent) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, qs(text));
  if (image >= 0) item->setIcon(0, GetImage(0, image));
  if (m_bCheckBoxes) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  return item;
}

std::string CQzTreeCtrl::GetItemText(const QTreeWidgetItem* item) const {
  return item ? item->text(0).toStdString() : std::string();
}

bool CQzTreeCtrl::GetCheck(const QTreeWidgetItem* item) const {
  return item && item->checkState(0) == Qt::Checked;
}

void CQzTreeCtrl::SetCheck(QTreeWidgetItem* item, bool ticked) {
  if (item) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CQzTreeCtrl::CheckChangedByUser(QTreeWidgetItem* item, bool ticked) {
  // The states of the item and its descendants before the change went down.
  std::vector<std::pair<QTreeWidgetItem*, Qt::CheckState>> before;
  before.emplace_back(item, ticked ? Qt::Unchecked : Qt::Checked);
  for (size_t i = 0; i < before.size(); ++i) {
    QTreeWidgetItem* at = before[i].first;
    for (int c = 0; c < at->childCount(); ++c)
      before.emplace_back(at->child(c), at->child(c)->checkState(0));
  }
  QPointer<CQzTreeCtrl> self(this);
  const bool done = QzRunGuarded([&] {
    OnCheckChanged(item, ticked);
    return true;
  });
  if (done || !self) return;
  // The failure was shown: the boxes go back to what they were, on the items
  // the tree still holds.
  std::set<QTreeWidgetItem*> alive;
  for (QTreeWidgetItemIterator it(this); *it; ++it) alive.insert(*it);
  for (const auto& [at, state] : before)
    if (alive.count(at) && (at->flags() & Qt::ItemIsUserCheckable)) at->setCheckState(0, state);
}

void CQzTreeCtrl::keyPressEvent(QKeyEvent* event) {
  bool consume = false;  // Qt's own meaning of the key would differ
  const int id = QzCommandOfKey(event->key(), event->modifiers(), false, &consume);
  QPointer<CQzTreeCtrl> self(this);
  // A key whose command failed counts as consumed: Qt's own meaning of it
  // does not run after the message.
  const bool ran = QzRunGuarded([&] {
    if (id == kCalculator || (id != 0 && IsCommandEnabled(id))) OnCommand(id);
    return true;
  });
  if (!self) return;
  if (consume || !ran) {
    event->accept();
    return;
  }
  QTreeWidgetItem* item = currentItem();
  const int before = checkState(item);
  QTreeWidget::keyPressEvent(event);
  if (self && item == currentItem()) {
    const int after = checkState(item);
    if (before >= 0 && after >= 0 && after != before) CheckChangedByUser(item, after == 1);
  }
}

void CQzTreeCtrl::mousePressEvent(QMouseEvent* event) {
  m_pPressed = itemAt(event->position().toPoint());
  m_nPressedState = checkState(m_pPressed);
  QTreeWidget::mousePressEvent(event);
}

void CQzTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  QPointer<CQzTreeCtrl> self(this);
  QTreeWidget::mouseReleaseEvent(event);
  if (!self) return;
  // A click on a check box: the descendants follow the new state.
  if (item && item == m_pPressed && event->button() == Qt::LeftButton) {
    const int after = checkState(item);
    if (m_nPressedState >= 0 && after >= 0 && after != m_nPressedState)
      CheckChangedByUser(item, after == 1);
    if (!self) return;
  }
  m_pPressed = nullptr;
  m_nPressedState = -1;
}

void CQzTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: its release changes a box as a
  // click does, so the descendants must follow it as well.
  m_pPressed = itemAt(event->position().toPoint());
  m_nPressedState = checkState(m_pPressed);
  QPointer<CQzTreeCtrl> self(this);
  QTreeWidget::mouseDoubleClickEvent(event);  // expands or collapses a parent
  if (!self || event->button() != Qt::LeftButton) return;
  QTreeWidgetItem* item = currentItem();
  if (!item || item->childCount() != 0) return;
  // Only the item clicked opens: a double click on the empty part of the
  // tree leaves the item selected before as the current one.
  if (itemAt(event->position().toPoint()) != item) return;
  QzRunGuarded([this] {
    if (IsCommandEnabled(kOpen))
      OnOpenItem();
    else
      OnOpenRefused();
    return true;
  });
}

QItemSelectionModel::SelectionFlags CQzTreeCtrl::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  const QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
  // The commands act on the current item: a Ctrl+click or Ctrl+Space on it,
  // or a click on the empty part under the last item, keeps it selected
  // rather than leave it focused but shown unselected, where Delete or Enter
  // would still delete or open it. The program taking the current item away
  // (no event) still clears the selection.
  if ((!index.isValid() && event) ||
      ((flags & QItemSelectionModel::Deselect) && !(flags & QItemSelectionModel::Select)))
    return QItemSelectionModel::NoUpdate;
  return flags;
}

void CQzTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QPoint pos = event->globalPos();
  if (event->reason() == QContextMenuEvent::Mouse) {
    // The item under the right button becomes the selected one first.
    if (QTreeWidgetItem* item = itemAt(event->pos())) setCurrentItem(item);
  } else if (QTreeWidgetItem* item = currentItem()) {
    pos = viewport()->mapToGlobal(visualItemRect(item).center());
  }
  ShowContextMenu(pos);
  event->accept();
}

