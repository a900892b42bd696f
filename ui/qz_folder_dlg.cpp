#include "ui/qz_folder_dlg.h"

#include <cstdio>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include "foundation/qz_file_name_check.h"
#include "foundation/qz_local_path.h"
#include "platform/framework/application.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "platform/qt/qt_text.h"

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

using platform::qt::qs;
using platform::qt::utf8;

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
  const QPixmap p(QStringLiteral("qzicons:%1.png").arg(QLatin1String(name)));
  if (!p.isNull()) return QIcon(p);
  return w->style()->standardIcon(fallback);
}

// Subfolders that the tree lists: visible folders, by name.
QFileInfoList subfolders(const QString& path) {
  QDir dir(path);
  return dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

bool hasSubfolder(const QString& path) {
  QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
  return it.hasNext();
}

bool hasControlChar(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void showMessage(const std::string& text, platform::MsgIcon icon) {
  const platform::Application* app = platform::Application::instance();
  platform::messageBox(text, app ? app->title() : std::string(), platform::MsgButtons::Ok, icon);
}

}  // namespace

CQzFolderDlg::CQzFolderDlg(const std::string& initialPath, QWidget* parent)
    : CQzDlg(kTemplate, parent, 128), m_strPath(initialPath) {
  m_bEnterToNext = false;
  setWindowTitle(QStringLiteral("文件夹浏览"));
  SetDialogSize(200, 196);
  AddEdit(kPathEdit, 7, 7, 186, 12);
  m_pTree = new QTreeWidget;
  m_pTree->setHeaderHidden(true);
  m_pTree->setColumnCount(1);
  m_pTree->setRootIsDecorated(true);
  m_pTree->setUniformRowHeights(true);
  m_pTree->setContextMenuPolicy(Qt::NoContextMenu);
  AddControl(kTree, m_pTree, 7, 24, 186, 146);
  AddButton(IDOK, QStringLiteral("&S.确认"), 88, 176, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 143, 176, 50, 14);
  connect(m_pTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillChildren(item); });
  connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });
}

CQzFolderDlg::~CQzFolderDlg() = default;

bool CQzFolderDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  const std::string initial = m_strPath;
  FillRoot();
  // The tree opens on the initial folder when it has one; the edit keeps the
  // path as it was given.
  if (!initial.empty()) SelectFolder(QzLocalPath(initial));
  m_strPath = initial;
  UpdateData(false);
  GotoDlgCtrl(kPathEdit);
  return true;
}

void CQzFolderDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) m_strPath = GetDlgItemText(kPathEdit);
  else SetDlgItemText(kPathEdit, m_strPath);
}

std::string CQzFolderDlg::ItemPath(const QTreeWidgetItem* item) {
  return item ? utf8(item->data(0, kPathRole).toString()) : std::string();
}

void CQzFolderDlg::FillRoot() {
  m_pTree->clear();
  const std::string home = platform::homeFolder();
  auto* homeItem = new QTreeWidgetItem(m_pTree, {QStringLiteral("主文件夹 (%1)").arg(qs(home))});
  homeItem->setData(0, kPathRole, qs(home));
  homeItem->setIcon(0, themeIcon("user-home", QStyle::SP_DirHomeIcon, this));
  auto* rootItem = new QTreeWidgetItem(m_pTree, {QStringLiteral("文件系统 (/)")});
  rootItem->setData(0, kPathRole, QStringLiteral("/"));
  rootItem->setIcon(0, themeIcon("drive-harddisk", QStyle::SP_DriveHDIcon, this));
  for (QTreeWidgetItem* item : {homeItem, rootItem})
    item->setChildIndicatorPolicy(hasSubfolder(item->data(0, kPathRole).toString())
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicator);
  const QSignalBlocker block(m_pTree);
  homeItem->setExpanded(true);
  FillChildren(homeItem);
  m_pTree->setCurrentItem(homeItem);
}

void CQzFolderDlg::FillChildren(QTreeWidgetItem* item) {
  if (!item || item->data(0, kFilledRole).toBool()) return;  // only the first time
  item->setData(0, kFilledRole, true);
  const QIcon closed = themeIcon("folder", QStyle::SP_DirClosedIcon, this);
  const QIcon open = themeIcon("folder-open", QStyle::SP_DirOpenIcon, this);
  QIcon icon;
  icon.addPixmap(closed.pixmap(16), QIcon::Normal, QIcon::Off);
  icon.addPixmap(open.pixmap(16), QIcon::Selected, QIcon::Off);
  for (const QFileInfo& info : subfolders(item->data(0, kPathRole).toString())) {
    auto* child = new QTreeWidgetItem(item, {info.fileName()});
    child->setData(0, kPathRole, info.absoluteFilePath());
    child->setIcon(0, icon);
    child->setChildIndicatorPolicy(hasSubfolder(info.absoluteFilePath())
                                       ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicator);
  }
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

bool CQzFolderDlg::SelectFolder(const std::string& localPath) {
  const QString target = QDir::cleanPath(qs(localPath));
  if (!QFileInfo(target).isDir()) return false;
  // The home folder's tree is preferred for what lies under it.
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < m_pTree->topLevelItemCount() && !item; ++i) {
    QTreeWidgetItem* root = m_pTree->topLevelItem(i);
    const QString base = root->data(0, kPathRole).toString();
    if (target == base || target.startsWith(base.endsWith('/') ? base : base + '/')) item = root;
  }
  if (!item) return false;
  const QString base = item->data(0, kPathRole).toString();
  const QStringList parts = target.mid(base.size()).split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    FillChildren(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int c = 0; c < item->childCount(); ++c)
      if (item->child(c)->text(0) == part) next = item->child(c);
    if (!next) break;
    item = next;
  }
  m_pTree->setCurrentItem(item);
  m_pTree->scrollToItem(item);
  return true;
}

void CQzFolderDlg::OnSelChanged() {
  QTreeWidgetItem* item = m_pTree->currentItem();
  if (!item) return;
  // A folder that was never expanded gets its children at once.
  FillChildren(item);
  m_strPath = ItemPath(item);
  SetDlgItemText(kPathEdit, m_strPath);
}

bool CQzFolderDlg::CheckData() {
  UpdateData(true);
  if (m_strPath.empty()) {
    showMessage(kFolderNoName, platform::MsgIcon::Error);
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  if (hasControlChar(m_strPath)) {
    showMessage(kFolderControlChars, platform::MsgIcon::Error);
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  CQzFileNameCheck check(m_strPath);
  check.CheckFileExists();
  std::string message;
  if (check.GetMessage(message) != 1) {
    showMessage(message, platform::MsgIcon::Error);
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  if (QFileInfo(qs(QzLocalPath(m_strPath))).isDir()) return true;
  std::string ask(std::string(kFolderAskCreate).size() + m_strPath.size(), '\0');
  ask.resize(std::snprintf(ask.data(), ask.size() + 1, kFolderAskCreate, m_strPath.c_str()));
  const platform::Application* app = platform::Application::instance();
  if (platform::messageBox(ask, app ? app->title() : std::string(), platform::MsgButtons::YesNo,
                           platform::MsgIcon::Question) != platform::MsgAnswer::Yes) {
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  CQzFileNameCheck create;
  create.CreateFolder(m_strPath);
  if (create.m_nState != 1 || !QFileInfo(qs(QzLocalPath(m_strPath))).isDir()) {
    showMessage(kFolderCreateFailed, platform::MsgIcon::Error);
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  return true;
}
