/*
 * Fills a tree with the year data files found below a root folder and turns a selection into a
 * disk path and back. Rebuild notes the expanded folders, clears the tree, lets FillFolder read
 * the disk under a CBookWalkProgress, then restores expansion and selection. The shared state is
 * m_arSelPath, the names from the root down: GetSelectedFile and the refresh command overwrite it
 * from the current item, SetSelectionFromPath from a disk path. That last one leaves the tree
 * alone, so Rebuild or SelectPath has to follow before the choice shows. Items are matched by
 * their stored bytes, not by the text shown.
 */
#include "shell/qz_book_dir_tree.h"

#include <QApplication>
#include <QMenu>
#include <QProgressDialog>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/qt/qt_text.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "resources/qz_resources.h"
#include "shell/qz_open_data_dlg.h"
#include "ui/qz_list_ctrl.h"

namespace fs = std::filesystem;
using namespace qz_list_cmd;

namespace {

// Bounds the recursion of FillFolder. The root is depth 0, so folders up to 32 levels below it are
// read.
constexpr int kMaxTreeDepth = 32;
// The leading space is part of the suffix. Items are built with it and IsYearItemText recognises
// them by it, so both sides must use this one constant.
constexpr const char* kYearSuffix = " 年";

using platform::qt::qs;

// Resolves links in the part of the path that exists, so a path whose end is missing can still be
// compared. On an error the path is returned as given.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

// Accepts exactly four digits plus the suffix, as in "2026 年". The longer "2026 年 (2026.LVD)"
// fails on its size; that item is known by its stored file name instead.
bool IsYearItemText(const std::string& text) {
  const std::string suffix = kYearSuffix;
  if (text.size() != 4 + suffix.size() || text.compare(4, suffix.size(), suffix) != 0) return false;
  return std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
}

// The file system's own name of an item, kept beside its text: a name that
// is no UTF-8 (written in GBK on another system) is shown decoded, and the
// paths are built from the bytes.
constexpr int kNameRole = Qt::UserRole;

std::string ItemName(const QTreeWidgetItem* item) {
  const QVariant name = item->data(0, kNameRole);
  return name.isValid() ? name.toByteArray().toStdString() : item->text(0).toStdString();
}

// Shows the wait cursor while it lives.
struct WaitCursor {
  // Override cursors form a stack in Qt, so each set needs its one restore. Without an application
  // object there is no cursor to change.
  WaitCursor() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
};

}  // namespace

// Ends the sink only if Step began it, so a walk over fewer than kShowAfter folders leaves it
// untouched.
CBookWalkProgress::~CBookWalkProgress() {
  if (m_bShown) platform::progressSink().end();
}

// Once cancelled, the answer stays true without counting or polling again, which lets the whole
// recursion unwind.
bool CBookWalkProgress::Step() {
  if (m_bCancelled) return true;
  ++m_nFolders;
  if (!m_bShown && m_nFolders >= kShowAfter) {
    platform::ProgressSink& sink = platform::progressSink();
    sink.begin(m_strText, 0);
    m_bShown = true;
    if (auto* qt = dynamic_cast<platform::QtProgressSink*>(&sink)) {
      QProgressDialog* window = qt->dialog();
      if (window && m_pOwner && !window->parentWidget()) {
        // Passing the window flags keeps the dialog a window of its own rather than a child drawn
        // inside the owner. Changing the parent hides a widget in Qt, hence the show() after it.
        window->setParent(m_pOwner->window(), window->windowFlags());
        window->show();
      }
    }
  }
  if (m_bShown) m_bCancelled = platform::progressSink().poll();
  return m_bCancelled;
}

CBookDirTree::CBookDirTree(CQzOpenDataDlg* owner, QWidget* parent) : CQzTreeCtrl(parent), m_pOwner(owner) {
  // The order must match the image enum (root, folder, open folder, year), since Image uses those
  // values as indexes.
  m_icons = {QzIcon("drive-harddisk"), QzIcon("folder"), QzIcon("folder-open"), QzIcon("x-office-spreadsheet")};
  setIconSize(QSize(16, 16));
  auto picture = [this](QTreeWidgetItem* item, bool open) {
    // Items without a parent are skipped, so the root keeps its own picture whether open or
    // closed.
    if (item && item->parent()) item->setIcon(0, Image(open ? kImageFolderOpen : kImageFolder));
  };
  connect(this, &QTreeWidget::itemExpanded, this, [picture](QTreeWidgetItem* item) { picture(item, true); });
  connect(this, &QTreeWidget::itemCollapsed, this, [picture](QTreeWidgetItem* item) { picture(item, false); });
}

QIcon CBookDirTree::Image(int index) const {
  return index >= 0 && index < static_cast<int>(m_icons.size()) ? m_icons[static_cast<size_t>(index)] : QIcon();
}

void CBookDirTree::GetIconIds(std::vector<int>& first, std::vector<int>& second) {
  first = {606, 600, 601, 129};
  second = first;
}

QTreeWidgetItem* CBookDirTree::Insert(const std::string& text, int image, QTreeWidgetItem* parent) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, ShownName(text));
  // Keeps the raw bytes that ItemName reads back. A caller may change the visible text afterwards
  // without changing the path the item stands for.
  item->setData(0, kNameRole, QByteArray::fromStdString(text));
  item->setIcon(0, Image(image));
  return item;
}

QString CBookDirTree::ShownName(const std::string& name) {
  if (platform::text::isValidUtf8(name)) return qs(name);
  // Part by part: a folder in GBK may lie in a path whose other parts are
  // UTF-8.
  std::string shown;
  std::size_t start = 0;
  while (start <= name.size()) {
    // At the last part find gives npos, which min turns into the end of the name. Cutting at "/"
    // cannot split a GBK character, because that byte value does not occur in its second byte.
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, slash - start);
    shown += platform::text::isValidUtf8(part) ? std::string(part) : platform::text::fromGbk(part);
    if (slash < name.size()) shown += '/';
    start = slash + 1;
  }
  return qs(shown);
}

// Climbs from the item to the root, putting each name in front. With no item given and none
// current, the path is empty and the result 0.
int CBookDirTree::GetItemPath(std::vector<std::string>& path, QTreeWidgetItem* item) {
  path.clear();
  if (!item) item = currentItem();
  for (QTreeWidgetItem* i = item; i; i = i->parent()) path.insert(path.begin(), ItemName(i));
  return static_cast<int>(path.size());
}

bool CBookDirTree::IsYearFileName(const std::string& name) const {
  const std::string::size_type dot = name.find('.');
  // The first dot must follow four characters and something must follow the dot: "2026.LVD" passes
  // for "lvd", while "2026." and "2026.old.lvd" do not.
  if (dot != 4 || name.size() < 6) return false;
  if (!std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) return false;
  return qs(name.substr(5)).compare(qs(m_strExt), Qt::CaseInsensitive) == 0;
}

// Returns true when a year file was listed in this folder or anywhere below it; the caller removes
// the item otherwise. A folder refused for its depth or because the walk was stopped counts as
// empty.
bool CBookDirTree::FillFolder(QTreeWidgetItem* item, const std::string& folder, int depth) {
  if (depth > kMaxTreeDepth) return false;
  if (m_pWalk && m_pWalk->Step()) return false;
  std::error_code ec;
  std::vector<std::string> years, folders;
  // A folder that cannot be opened or read to its end raises no message: the loop ends and the
  // names read so far are used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // Symbolic links are not followed: a link loop cannot make the tree endless.
    if (it->is_symlink(e2)) continue;
    const std::string name = it->path().filename().string();
    if (it->is_directory(e2)) {
      if (name != "." && name != "..") folders.push_back(name);
    } else if (it->is_regular_file(e2) && IsYearFileName(name)) {
      years.push_back(name);
    }
  }
  // Byte order of the names as the code page writes them: ASCII first,
  // common Chinese names by pinyin.
  const auto byteOrder = [](const std::string& a, const std::string& b) {
    return platform::text::gbkCompare(a, b) < 0;
  };
  // Puts the files of one year next to each other, which the grouping loop below relies on.
  // Capitals sort first, so "2026.LVD" comes before "2026.lvd".
  std::sort(years.begin(), years.end());
  std::sort(folders.begin(), folders.end(), byteOrder);
  bool any = false;
  // A year's file is its "2026 年" item. Another file of the same year (one
  // whose extension differs only in case, copied from another system) gets
  // an item of its own, named by its file, so that each file can be chosen.
  for (std::size_t i = 0; i < years.size();) {
    const std::string year = years[i].substr(0, 4);
    std::size_t end = i;
    while (end < years.size() && years[end].compare(0, 4, year) == 0) ++end;
    const std::string exact = year + "." + m_strExt;
    const auto first = std::find(years.begin() + static_cast<long>(i),
                                 years.begin() + static_cast<long>(end), exact);
    // The exact name wins, otherwise the first in byte order: of "2026.LVD" and "2026.Lvd" it is
    // "2026.LVD". YearFileName must choose by the same rule, or the plain year item would open a
    // different file from the one left out below.
    const std::string main = first != years.begin() + static_cast<long>(end) ? exact : years[i];
    Insert(year + kYearSuffix, kImageYear, item);
    for (std::size_t j = i; j < end; ++j)
      if (years[j] != main)
        Insert(years[j], kImageYear, item)
            ->setText(0, qs(year + kYearSuffix + " (" + years[j] + ")"));
    i = end;
    any = true;
  }
  // For the root "/" the base is empty, so a subfolder becomes "/home" and not "//home".
  const std::string base = folder == "/" ? std::string() : folder;
  for (const std::string& f : folders) {
    if (m_pWalk && m_pWalk->Cancelled()) break;
    // The item has to exist before the recursion, which hangs its children on it. It is deleted
    // again when no year file turned up below.
    QTreeWidgetItem* child = Insert(f, kImageFolder, item);
    if (FillFolder(child, base + "/" + f, depth + 1))
      any = true;
    else
      delete child;
  }
  return any;
}

void CBookDirTree::Rebuild() {
  WaitCursor wait;
  // Clearing destroys the items, so expanded folders are remembered by their names from the root
  // down.
  std::set<std::string> expanded;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if ((*it)->parent() && (*it)->isExpanded()) {
      std::vector<std::string> path;
      GetItemPath(path, *it);
      std::string key;
      // The line break after each name keeps different paths apart: "a","bc" and "ab","c" would
      // otherwise give the same key.
      for (const std::string& p : path) key += p + '\n';
      expanded.insert(key);
    }
  // Emptying the tree reports a selection change, which reads the
  // selection path again: the wanted one is kept aside.
  const std::vector<std::string> wanted = m_arSelPath;
  clear();
  m_arSelPath = wanted;
  QTreeWidgetItem* root = Insert(m_strRoot, kImageRoot, nullptr);
  bool stopped = false;
  {
    // The walk lives in its own block so that its destructor closes the progress window before the
    // message below can appear. m_pWalk points at this local object and must be null again before
    // the block ends.
    CBookWalkProgress walk("正在查找账套，请稍候...", this);
    m_pWalk = &walk;
    FillFolder(root, m_strRoot, 0);
    m_pWalk = nullptr;
    stopped = walk.Cancelled();
  }
  root->setExpanded(true);
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    // The root is expanded above, and year items have no children to show.
    if (!(*it)->parent() || (*it)->childCount() == 0) continue;
    std::vector<std::string> path;
    GetItemPath(path, *it);
    std::string key;
    for (const std::string& p : path) key += p + '\n';
    if (expanded.count(key)) (*it)->setExpanded(true);
  }
  SelectPath();
  if (stopped)
    platform::messageBox("查找账套已停止，只列出了停止前找到的账套。", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
}

void CBookDirTree::SelectPath() {
  if (m_arSelPath.empty() || topLevelItemCount() == 0) return;
  QTreeWidgetItem* item = topLevelItem(0);
  // The stored path belongs to another root, so nothing is selected.
  if (ItemName(item) != m_arSelPath[0]) return;
  for (size_t level = 1; level < m_arSelPath.size(); ++level) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (ItemName(item->child(i)) == m_arSelPath[level]) next = item->child(i);
    // Stops at the deepest level still present: if the year file has gone, its folder is selected.
    if (!next) break;
    item = next;
  }
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  setCurrentItem(item);
}

std::string CBookDirTree::YearFileName(const std::string& folder, const std::string& year) const {
  const std::string name = year + "." + m_strExt;
  std::error_code ec;
  // Looks at the name itself without following a link, and skips the folder scan when the exact
  // name is there.
  if (fs::exists(fs::symlink_status(fs::path(folder) / name, ec))) return name;
  std::vector<std::string> others;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    std::error_code e2;
    if (other.compare(0, 5, year + ".") == 0 && IsYearFileName(other) && !it->is_symlink(e2) &&
        it->is_regular_file(e2))
      others.push_back(other);
  }
  // With no match the regular name is returned all the same, so the result does not prove that a
  // file exists; callers check the disk themselves.
  return others.empty() ? name : *std::min_element(others.begin(), others.end());
}

std::string CBookDirTree::BuildFilePath() const {
  std::string path;
  for (size_t i = 0; i < m_arSelPath.size(); ++i) {
    std::string part = m_arSelPath[i];
    // Only the last name is translated, and never the root. At this point path holds the parent
    // folder, where YearFileName looks: "/data", "甲", "2026 年" gives "/data/甲/2026.lvd".
    if (i + 1 == m_arSelPath.size() && i > 0 && IsYearItemText(part))
      part = YearFileName(path, part.substr(0, 4));
    // The root is taken as it stands. Later names get a "/" in front unless the path already ends
    // with one, as it does for the root "/".
    if (i == 0)
      path = part;
    else
      path += (path.empty() || path.back() != '/' ? "/" : "") + part;
  }
  return path;
}

bool CBookDirTree::GetSelectedFile(std::string& path) {
  // Overwrites m_arSelPath from the current item even when the result is false.
  GetItemPath(m_arSelPath);
  path = BuildFilePath();
  if (path.empty() || m_arSelPath.size() < 2 ||
      !(IsYearItemText(m_arSelPath.back()) || IsYearFileName(m_arSelPath.back())))
    return false;
  std::error_code ec;
  // A symbolic link is not accepted, just as the walk does not list one; a missing file gives
  // false too.
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

void CBookDirTree::SetSelectionFromPath(const std::string& path) {
  m_arSelPath.clear();
  if (path.empty() || m_strRoot.empty()) return;
  const std::string root = Canonical(m_strRoot);
  const std::string target = Canonical(path);
  std::string rest;
  if (target == root) {
    rest.clear();
  } else {
    // The closing "/" keeps "/data2/x" from passing as a path below "/data".
    const std::string prefix = root == "/" ? root : root + "/";
    if (target.rfind(prefix, 0) != 0) return;
    rest = target.substr(prefix.size());
  }
  // Stores the root as configured, not its canonical form, because SelectPath compares it with the
  // root item's name. The canonical form goes into grown, which is used for the disk checks.
  m_arSelPath.push_back(m_strRoot);
  std::string grown = root == "/" ? std::string() : root;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    // A year file is found whatever the case of its extension, as the tree
    // lists it.
    const std::string parent = grown.empty() ? "/" : grown;
    std::error_code missing;
    if (IsYearFileName(part) && !fs::exists(fs::symlink_status(fs::path(parent) / part, missing)))
      part = YearFileName(parent, part.substr(0, 4));
    grown += "/" + part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(grown, ec);
    // The names collected so far remain, so a path that no longer exists still leads to its
    // nearest existing folder.
    if (ec || !fs::exists(st)) break;
    if (fs::is_directory(st)) {
      m_arSelPath.push_back(part);
    } else if (fs::is_regular_file(st) && IsYearFileName(part)) {
      // The year's own file is its "2026 年" item; another file of that
      // year is named by itself.
      const bool main = YearFileName(parent, part.substr(0, 4)) == part;
      m_arSelPath.push_back(main ? part.substr(0, 4) + kYearSuffix : part);
      break;
    } else {
      break;
    }
  }
}

bool CBookDirTree::OnCommand(int id) {
  if (id == kRefreshCommand) {
    // Takes the selection over before Rebuild, which selects again by m_arSelPath.
    GetItemPath(m_arSelPath);
    Rebuild();
    setFocus();
    return true;
  }
  if (id == kSearchCommand) {
    if (m_pOwner) m_pOwner->OnCommand(CQzOpenDataDlg::IDC_SEARCH);
    return true;
  }
  return CQzTreeCtrl::OnCommand(id);
}

void CBookDirTree::PrepareContextMenu(QMenu* popup) {
  // The inserts use kCut as their position, so it may be removed only after them.
  QzMenuInsertBefore(popup, kCut, kRefreshCommand, "刷新");
  QzMenuInsertBefore(popup, kCut, kSearchCommand, "搜索 ...");
  QzMenuInsertBefore(popup, kCut, 0, "");
  for (int id : {kCut, kCopy, kPaste, kModify}) QzMenuRemoveCommand(popup, id);
}

bool CBookDirTree::IsCommandAllowed(int id) {
  switch (id) {
    case kOpen:
    case kDelete: {
      std::string path;
      // Open and delete need a year file that exists on disk. Asking also refreshes m_arSelPath,
      // as GetSelectedFile does.
      return GetSelectedFile(path);
    }
    case kCut:
    case kCopy:
    case kPaste:
      return false;
    default:
      return true;
  }
}

void CBookDirTree::OnDeleteItem() {
  // The owner may be null, the constructor's default; this command and the two below then do
  // nothing.
  if (m_pOwner) m_pOwner->DeleteDataFile();
}

void CBookDirTree::OnNewItem() {
  if (m_pOwner) m_pOwner->OnCommand(CQzOpenDataDlg::IDC_NEW);
}

void CBookDirTree::OnOpenItem() {
  if (m_pOwner) m_pOwner->OnOK();
}
