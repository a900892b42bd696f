/*
 * Shows a folder chooser with a path edit and a tree, and accepts OK only once the path names an
 * existing folder. The tree is filled lazily: FillRoot makes the top places, and FillChildren
 * reads one level from disk when an item is expanded or becomes current. Picking an item writes
 * its stored path to m_strPath and the edit, while CheckData takes the edit's text back, so the
 * last of the two to act decides. Renames come in through the tree's itemChanged signal, which is
 * why code that changes items itself holds a QSignalBlocker on the tree, and m_pEditing marks the
 * one item whose change is a name typed by the user.
 */
#include "ui/qz_folder_dlg.h"

#include <cstdio>

#include <QAbstractItemDelegate>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QUrl>

#include "foundation/qz_file_name_check.h"
#include "foundation/qz_format.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_system_folders.h"
#include "platform/framework/application.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "platform/qt/qt_text.h"

namespace {

// Full path of the item's folder. The item's text is only a label, so disk access goes through
// this role.
constexpr int kPathRole = Qt::UserRole;
// Set once the subfolders have been read. The child count cannot tell this, since a folder without
// subfolders also has none after reading.
constexpr int kFilledRole = Qt::UserRole + 1;
constexpr int kPlaceRole = Qt::UserRole + 2;  // a place at the top: not renamed

using platform::qt::qs;
using platform::qt::utf8;

// QPixmap is null when the named picture cannot be loaded; the widget style's own icon is used
// then.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
  const QPixmap p(QStringLiteral("qzicons:%1.png").arg(QLatin1String(name)));
  if (!p.isNull()) return QIcon(p);
  return w->style()->standardIcon(fallback);
}

// Subfolders that the tree lists: visible folders, by name.
QFileInfoList subfolders(const QString& path) {
  // QDir::Hidden is not asked for, so folders whose names start with a dot are left out. Without
  // QDir::NoSymLinks, links to folders are listed too.
  QDir dir(path);
  return dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Stops at the first entry, so it is cheaper than subfolders() when only the expand arrow is in
// question. The filters must stay the same as there, or arrows and children would disagree. An
// unreadable folder counts as having none.
bool hasSubfolder(const QString& path) {
  QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
  return it.hasNext();
}

bool hasControlChar(const std::string& s) {
  // The bytes must be compared as unsigned: with a signed char, each byte of a UTF-8 Chinese
  // character would be negative and pass as below 0x20.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void showMessage(const std::string& text, platform::MsgIcon icon) {
  const platform::Application* app = platform::Application::instance();
  platform::messageBox(text, app ? app->title() : std::string(), platform::MsgButtons::Ok, icon);
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
  // The closing slash makes this a test on whole path parts: "/media/usb" lies under "/media",
  // "/mediabox" does not. The folder itself is not under itself, because the path must be longer
  // than the base.
  const std::string base = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

}  // namespace

// Both the kind of file system and the mount point must fit. "/dev/sdb1" on "/media/u/USB" passes;
// "/dev/sda1" on "/boot" is a disk too, but lies under none of the user folders. A home of "/" is
// skipped, since every mount would lie under it.
bool QzIsUserDrive(const std::string& rootPath, const std::string& device, const std::string& fsType,
                   const std::string& home) {
  static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
  bool network = false;
  for (const char* t : kNetwork) network = network || fsType == t;
  // rfind with position 0 can only match at the very start, so these are prefix tests. Loop
  // devices are refused although they also begin with "/dev/".
  const bool disk = device.rfind("/dev/", 0) == 0 && device.rfind("/dev/loop", 0) != 0 &&
                    fsType != "squashfs" && fsType != "overlay";
  if (!disk && !network) return false;
  return startsWithFolder(rootPath, "/media") || startsWithFolder(rootPath, "/run/media") ||
         startsWithFolder(rootPath, "/mnt") || (!home.empty() && home != "/" && startsWithFolder(rootPath, home));
}

std::function<bool(const std::string&)> CQzFolderDlg::s_openInFileManager;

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
  // With this policy the tree reports a right click through customContextMenuRequested, which the
  // connection below needs.
  m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // Clicks and keys never open a name editor; only the editItem call in RunContextCommand does,
  // after it has set m_pEditing.
  m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Folders deep down with long names that share their start would be cut
  // to the same text: the column takes the widest name, and the tree
  // scrolls sideways to it.
  m_pTree->header()->setStretchLastSection(false);
  m_pTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  AddControl(kTree, m_pTree, 7, 24, 186, 146);
  AddButton(IDOK, QStringLiteral("&S.确认"), 88, 176, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 143, 176, 50, 14);
  connect(m_pTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillChildren(item); });
  connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });
  connect(m_pTree, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { OnContextMenu(pos); });
  connect(m_pTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
  // An editor closed without a new name (Escape) leaves the folder as it was.
  connect(m_pTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    // The delegate commits a changed text before it closes the editor, so OnItemChanged has
    // already cleared m_pEditing by then. If it is still set, the edit was cancelled or the text
    // stayed the same.
    if (!m_pEditing) return;
    // setFlags raises itemChanged while m_pEditing still points to the item, and OnItemChanged
    // would take that for a finished rename. The blocker silences only the tree widget's signals;
    // its model still gets the view repainted.
    const QSignalBlocker block(m_pTree);
    m_pEditing->setFlags(m_pEditing->flags() & ~Qt::ItemIsEditable);
    m_pEditing = nullptr;
  });
}

CQzFolderDlg::~CQzFolderDlg() = default;

bool CQzFolderDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // SelectFolder makes an item current, which lets OnSelChanged overwrite m_strPath with the
  // tree's form of the path. The given text is therefore kept here and put back afterwards. With
  // an empty initial path the edit stays empty although the tree stands on the home folder.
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

// The order of the places matters: SelectFolder takes the first one that contains its target. Home
// comes first, and "/" must stay last because it contains every absolute path.
void CQzFolderDlg::FillRoot() {
  const QSignalBlocker block(m_pTree);
  // clear() deletes the items, so a pointer to an item being edited must not outlive it.
  m_pEditing = nullptr;
  m_pTree->clear();
  const std::string home = platform::homeFolder();
  auto place = [this](const QString& text, const QString& path, const char* icon,
                      QStyle::StandardPixmap fallback) {
    auto* item = new QTreeWidgetItem(m_pTree, {text});
    item->setData(0, kPathRole, path);
    item->setData(0, kPlaceRole, true);
    item->setIcon(0, themeIcon(icon, fallback, this));
    // A place has no child items yet, so its arrow must be set by hand; without it the user could
    // not expand the place and trigger FillChildren.
    item->setChildIndicatorPolicy(hasSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicator);
    return item;
  };
  QTreeWidgetItem* homeItem =
      place(QStringLiteral("主文件夹 (%1)").arg(qs(home)), qs(home), "user-home", QStyle::SP_DirHomeIcon);
  const std::string desktop = GetSpecialFolder(3);
  // A desktop folder that is the home folder itself would only repeat the first place.
  if (desktop != home && QFileInfo(qs(desktop)).isDir())
    place(QStringLiteral("桌面 (%1)").arg(qs(desktop)), qs(desktop), "user-desktop", QStyle::SP_DesktopIcon);
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir()) continue;
    if (!QzIsUserDrive(utf8(volume.rootPath()), volume.device().toStdString(),
                       volume.fileSystemType().toStdString(), home))
      continue;
    // QStorageInfo gives the root path as display name when the volume has no name of its own. The
    // last path part is used then, so "/media/u/USB" shows as "USB (/media/u/USB)" and not as the
    // path twice.
    const QString name = volume.displayName() == volume.rootPath() ? QFileInfo(volume.rootPath()).fileName()
                                                                   : volume.displayName();
    place(QStringLiteral("%1 (%2)").arg(name, volume.rootPath()), volume.rootPath(), "drive-removable-media",
          QStyle::SP_DriveHDIcon);
  }
  place(QStringLiteral("文件系统 (/)"), QStringLiteral("/"), "drive-harddisk", QStyle::SP_DriveHDIcon);
  homeItem->setExpanded(true);
  // The blocker above also holds back itemExpanded and currentItemChanged, so the home folder has
  // to be filled by a direct call.
  FillChildren(homeItem);
  m_pTree->setCurrentItem(homeItem);
}

// Both callers hold a signal blocker, because setting data and icon on an item already in the tree
// raises itemChanged.
QTreeWidgetItem* CQzFolderDlg::AddFolderItem(QTreeWidgetItem* parent, const QString& name,
                                             const QString& path) {
  const QIcon closed = themeIcon("folder", QStyle::SP_DirClosedIcon, this);
  const QIcon open = themeIcon("folder-open", QStyle::SP_DirOpenIcon, this);
  QIcon icon;
  icon.addPixmap(closed.pixmap(16), QIcon::Normal, QIcon::Off);
  // The open folder is stored as the Selected picture, so the view switches the icon with the
  // selection and no code has to follow it.
  icon.addPixmap(open.pixmap(16), QIcon::Selected, QIcon::Off);
  auto* child = new QTreeWidgetItem(parent, {name});
  child->setData(0, kPathRole, path);
  child->setIcon(0, icon);
  child->setChildIndicatorPolicy(hasSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicator);
  return child;
}

// Reads one level from disk, once per item. Later changes on disk do not show until RenameFolder
// clears the mark or FillRoot builds new items. The mark is set even when nothing is found, so an
// empty folder is not read again at each selection.
void CQzFolderDlg::FillChildren(QTreeWidgetItem* item) {
  if (!item || item->data(0, kFilledRole).toBool()) return;  // only the first time
  const QSignalBlocker block(m_pTree);
  item->setData(0, kFilledRole, true);
  for (const QFileInfo& info : subfolders(item->data(0, kPathRole).toString()))
    AddFolderItem(item, info.fileName(), info.absoluteFilePath());
  // The arrow was decided when the item was made; if the subfolders have gone since then, it is
  // taken away here.
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// A new folder needs write access to the folder itself, so that is tested here. Renaming is
// offered without a test, and RenameFolder reports a refusal. Places are left out because their
// text is a label such as "文件系统 (/)", not a folder name.
std::vector<std::pair<int, QString>> CQzFolderDlg::ContextCommands(const QTreeWidgetItem* item) const {
  if (!item) return {};
  std::vector<std::pair<int, QString>> out{{kOpenInFileManager, QStringLiteral("在文件管理器中打开(&O)")}};
  if (QFileInfo(item->data(0, kPathRole).toString()).isWritable())
    out.emplace_back(kNewFolder, QStringLiteral("新建文件夹(&N)"));
  if (!item->data(0, kPlaceRole).toBool()) out.emplace_back(kRename, QStringLiteral("重命名(&M)"));
  return out;
}

void CQzFolderDlg::OnContextMenu(const QPoint& pos) {
  QTreeWidgetItem* item = m_pTree->itemAt(pos);
  if (!item) return;  // no menu where there is no folder
  // Makes the clicked folder current first, so the edit shows the folder the menu acts on.
  m_pTree->setCurrentItem(item);
  QMenu menu(this);
  for (const auto& [id, text] : ContextCommands(item)) menu.addAction(text)->setData(id);
  QAction* chosen = menu.exec(m_pTree->viewport()->mapToGlobal(pos));
  // exec returns null when the menu is dismissed; otherwise the command number comes back in the
  // action's data.
  if (chosen) RunContextCommand(item, chosen->data().toInt());
}

void CQzFolderDlg::RunContextCommand(QTreeWidgetItem* item, int command) {
  if (!item) return;
  const QString path = item->data(0, kPathRole).toString();
  switch (command) {
    case kOpenInFileManager:
      if (!(s_openInFileManager ? s_openInFileManager(utf8(path))
                                : QDesktopServices::openUrl(QUrl::fromLocalFile(path))))
        showMessage(StrFormat(kFolderOpenFailed, utf8(path).c_str()), platform::MsgIcon::Error);
      return;
    case kNewFolder: {
      // The existing subfolders must be read before the new one is made. Otherwise a later first
      // fill would find the new folder on disk and add it a second time.
      FillChildren(item);
      QDir dir(path);
      QString name = QString::fromUtf8(kFolderNewName);
      // Counts up until the name is free: if "新建文件夹" is taken, "新建文件夹 (2)" is tried, then "新建文件夹
      // (3)". A file of that name also counts as taken.
      for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kFolderNewName)).arg(n);
      if (!dir.mkdir(name)) {
        showMessage(kFolderCreateFailed, platform::MsgIcon::Error);
        return;
      }
      QTreeWidgetItem* child = nullptr;
      {
        const QSignalBlocker block(m_pTree);
        child = AddFolderItem(item, name, dir.absoluteFilePath(name));
        // The folder was just made and is empty, so nothing needs to be read for it.
        child->setData(0, kFilledRole, true);
        // The parent may have had no subfolder until now and so no arrow.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->setExpanded(true);
      }
      // Stands outside the blocked scope on purpose: currentItemChanged must reach OnSelChanged so
      // that the edit shows the new path. Cancelling the rename that follows leaves the folder
      // with its default name.
      m_pTree->setCurrentItem(child);
      RunContextCommand(child, kRename);
      return;
    }
    case kRename:
      if (item->data(0, kPlaceRole).toBool()) return;
      {
        const QSignalBlocker block(m_pTree);
        // editItem needs this flag. It is set for the duration of one edit and taken away again in
        // OnItemChanged or when the editor closes.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
      }
      m_pEditing = item;
      m_pTree->scrollToItem(item);
      m_pTree->editItem(item, 0);
      return;
    default:
      return;
  }
}

// Tells a finished edit from any other change by m_pEditing. Other changes to a plain folder's
// text are undone from its stored path; a finished edit goes on to RenameFolder with the text just
// typed.
void CQzFolderDlg::OnItemChanged(QTreeWidgetItem* item) {
  if (!item) return;
  if (item != m_pEditing) {
    // Only a folder's own name is shown for it.
    const QString name = QFileInfo(item->data(0, kPathRole).toString()).fileName();
    if (!item->data(0, kPlaceRole).toBool() && item->text(0) != name) {
      const QSignalBlocker block(m_pTree);
      item->setText(0, name);
    }
    return;
  }
  // Cleared before the rename, so that the closeEditor signal that follows finds nothing left to
  // do.
  m_pEditing = nullptr;
  {
    const QSignalBlocker block(m_pTree);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
  RenameFolder(item, item->text(0));
}

// When called after an edit, the item already shows the new name while the disk still has the old
// one. Each way out without a rename therefore runs restore(), which puts back the last part of
// the old path.
bool CQzFolderDlg::RenameFolder(QTreeWidgetItem* item, const QString& name) {
  if (!item || item->data(0, kPlaceRole).toBool()) return false;
  const QString oldPath = item->data(0, kPathRole).toString();
  const QFileInfo old(oldPath);
  auto restore = [&] {
    const QSignalBlocker block(m_pTree);
    item->setText(0, old.fileName());
  };
  // An unchanged name is a success and does not touch the disk.
  if (name == old.fileName()) {
    restore();
    return true;
  }
  // A name with "/" would be taken as a path and could move the folder instead of renaming it.
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || hasControlChar(utf8(name))) {
    restore();
    showMessage(kFolderBadName, platform::MsgIcon::Error);
    return false;
  }
  QDir parent = old.dir();
  if (parent.exists(name) || !parent.rename(old.fileName(), name)) {
    restore();
    showMessage(StrFormat(kFolderRenameFailed, utf8(old.fileName()).c_str(), utf8(name).c_str()),
                platform::MsgIcon::Error);
    return false;
  }
  {
    // The item and what was filled below it now lie under the new name.
    const QSignalBlocker block(m_pTree);
    const QString newPath = parent.absoluteFilePath(name);
    item->setText(0, name);
    item->setData(0, kPathRole, newPath);
    // The children's stored paths still begin with the old name: after "/home/u/a" becomes
    // "/home/u/b", a child would keep "/home/u/a/x". They are dropped, not rewritten, and the
    // cleared mark lets FillChildren read them anew. takeChildren hands over ownership, so they
    // must be deleted here.
    qDeleteAll(item->takeChildren());
    item->setData(0, kFilledRole, false);
    item->setChildIndicatorPolicy(hasSubfolder(newPath) ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicator);
  }
  // Making no selection change, a rename of the current item would leave the old path in m_strPath
  // and the edit.
  if (m_pTree->currentItem() == item) OnSelChanged();
  return true;
}

bool CQzFolderDlg::SelectFolder(const std::string& localPath) {
  // Removes doubled and trailing slashes and resolves "..", since the comparison below works on
  // plain text.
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
  // The rest after the place's path gives the names to walk. For "/home/u/docs/a" under "/home/u",
  // mid(7) is "/docs/a", which splits into "docs" and "a". The target equal to the place gives no
  // parts, and the place itself is selected.
  const QStringList parts = target.mid(base.size()).split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    FillChildren(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int c = 0; c < item->childCount(); ++c)
      if (item->child(c)->text(0) == part) next = item->child(c);
    // A part that the tree does not list, such as a hidden folder, ends the walk; the deepest
    // folder reached is selected.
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

// Runs the tests from cheap to costly, and each refusal shows a message, goes back to the edit and
// returns false. m_strPath stays as typed; QzLocalPath is applied only for looking at the disk.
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
  // The text is at most as long as format and path together; as the path replaces the two
  // characters "%s", it comes out two bytes shorter and resize cuts the rest. The extra byte given
  // to snprintf is the terminator that std::string keeps after its data.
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
  // Success needs both the reported state and a fresh look at the disk, so true is returned only
  // for a folder that is there.
  if (create.m_nState != 1 || !QFileInfo(qs(QzLocalPath(m_strPath))).isDir()) {
    showMessage(kFolderCreateFailed, platform::MsgIcon::Error);
    GotoDlgCtrl(kPathEdit);
    return false;
  }
  return true;
}
