#include "ui/qz_tree_ctrl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "foundation/qz_clipboard.h"
#include "platform/framework/application.h"
#include "platform/framework/resources.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

using namespace qz_list_cmd;

namespace {

QString qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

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

namespace {

// Runs work started by the user: a failure (a database error) is shown as
// a message, as at every command boundary of the program.
bool guarded(const std::function<bool()>& work) {
  bool result = false;
  if (platform::Application* app = platform::Application::instance()) {
    app->runGuarded([&] { result = work(); });
    return result;
  }
  try {
    result = work();
  } catch (const std::exception& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
  return result;
}

}  // namespace

bool CQzTreeCtrl::OnCommand(int id) {
  return guarded([this, id] { return RunCommand(id); });
}

bool CQzTreeCtrl::RunCommand(int id) {
  switch (id) {
    case kNew: OnNewItem(); return true;
    case kOpen: OnOpenItem(); return true;
    case kModify: OnModifyItem(); return true;
    case kDelete: OnDeleteItem(); return true;
    case kCut: OnCut(); return true;
    case kCopy: OnCopy(); return true;
    case kPaste: OnPaste(); return true;
    case kHelp:
      platform::messageBox(kQzNoHelpText, "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
      return true;
    case kCalculator: OnCalculator(); return true;
    default: return false;
  }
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
  switch (id) {
    case kOpen:
    case kModify:
    case kDelete:
    case kCopy:
    case kCut:
      if (!currentItem()) return false;
      break;
    case kPaste:
      if (!IsClipboardTextAvailable(m_nClipFormat)) return false;
      break;
    default: break;
  }
  return IsCommandAllowed(id);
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
  std::string text = std::string(cut ? "剪切" : "复制") + m_strDataFile + "\n";
  for (const std::string& p : path) text += p + "\n";
  SetClipboardText(text, m_nClipFormat, this);  // a failing write is silent
}

bool CQzTreeCtrl::ReadClipboard(std::vector<std::string>& path, bool* cut) {
  path.clear();
  std::string text;
  if (!GetClipboardText(text, m_nClipFormat, this)) return false;
  if (!platform::text::isValidUtf8(text)) return false;
  static const std::string kCopyMark = "复制";
  static const std::string kCutMark = "剪切";
  bool isCut = false;
  if (text.compare(0, kCopyMark.size(), kCopyMark) == 0) isCut = false;
  else if (text.compare(0, kCutMark.size(), kCutMark) == 0) isCut = true;
  else return false;
  const std::string rest = text.substr(kCopyMark.size());
  const size_t nl = rest.find('\n');
  if (nl == std::string::npos) return false;
  const std::string name = rest.substr(0, nl);
  if (platform::text::gbkWidth(name) < 2) return false;
  std::vector<std::string> pieces;
  size_t pos = nl + 1;
  for (size_t end; (end = rest.find('\n', pos)) != std::string::npos; pos = end + 1)
    pieces.push_back(rest.substr(pos, end - pos));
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
  QzRegisterListMenus();
  auto* menu = new QMenu(this);
  const platform::Menu* res = platform::resources().menu(kTreeMenu);
  if (res && !res->empty()) {
    for (const platform::MenuItem& item : res->front().items) {
      if (item.separator) menu->addSeparator();
      else if (!item.popup) menu->addAction(qs(item.text))->setData(item.id);
    }
  }
  PrepareContextMenu(menu);
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || a->menu()) continue;
    a->setEnabled(IsCommandEnabled(a->data().toInt()));
  }
  return menu;
}

void CQzTreeCtrl::ShowContextMenu(const QPoint& globalPos) {
  QPointer<CQzTreeCtrl> self(this);
  QMenu* menu = BuildContextMenu();
  QAction* chosen = menu->exec(globalPos);
  const int id = chosen ? chosen->data().toInt() : 0;
  delete menu;
  if (self && id > 0) OnCommand(id);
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

void CQzTreeCtrl::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  int id = 0;
  bool consume = false;  // Qt's own meaning of the key would differ
  if (ctrl && !alt) {
    switch (event->key()) {
      case Qt::Key_C: id = kCopy; break;
      case Qt::Key_M: id = kModify; break;
      case Qt::Key_N: id = kNew; break;
      case Qt::Key_O: id = kOpen; break;
      case Qt::Key_V: id = kPaste; break;
      case Qt::Key_X: id = kCut; break;
      default: break;
    }
    consume = id != 0;
  }
  switch (event->key()) {
    case Qt::Key_Home:
      if (shift) id = kPaste;
      else if (ctrl) id = kCopy;
      break;
    case Qt::Key_Delete: id = shift ? kCut : kDelete; break;
    case Qt::Key_F12:
      id = kCalculator;
      consume = true;  // the owning dialog would open a second calculator
      break;
    default: break;
  }
  QPointer<CQzTreeCtrl> self(this);
  if (id == kCalculator || (id != 0 && IsCommandEnabled(id))) OnCommand(id);
  if (!self) return;
  if (consume) {
    event->accept();
    return;
  }
  QTreeWidgetItem* item = currentItem();
  const int before = checkState(item);
  QTreeWidget::keyPressEvent(event);
  if (self && item == currentItem()) {
    const int after = checkState(item);
    if (before >= 0 && after >= 0 && after != before) OnCheckChanged(item, after == 1);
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
      OnCheckChanged(item, after == 1);
  }
  m_pPressed = nullptr;
  m_nPressedState = -1;
}

void CQzTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QPointer<CQzTreeCtrl> self(this);
  QTreeWidget::mouseDoubleClickEvent(event);  // expands or collapses a parent
  if (!self || event->button() != Qt::LeftButton) return;
  QTreeWidgetItem* item = currentItem();
  if (item && item->childCount() == 0 && IsCommandEnabled(kOpen))
    guarded([this] {
      OnOpenItem();
      return true;
    });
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

