#include "shell/qz_book_search_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/qt/qt_text.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_environment.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"

namespace fs = std::filesystem;

namespace {

// The widest location the user may type or paste, in GBK bytes.
constexpr int kBookSearchLocationWidth = 260;

// Shows a folder the dialog chose itself (the one being searched, a found
// one, the location searched from) whole, however deep and whatever its
// name holds: the width limit, the refusal of texts of several lines and
// the characters refused are for what the user brings in. A path cut to
// the limit would name another folder, which a new search would then walk,
// and a folder named with "*" or a control character, which the disk
// allows, would stop the walk with a message about typing.
void ShowBookSearchLocation(CQzEdit* edit, const QString& folder) {
  const std::string type = edit->GetInputType();
  edit->SetInputType("");
  edit->SetLimitText(0);
  edit->SetKeepWhole(false);
  edit->setText(folder);
  edit->SetKeepWhole(true);
  edit->SetLimitText(kBookSearchLocationWidth);
  edit->SetInputType(type);
}

constexpr int kMaxSearchDepth = 32;
constexpr int kSearchLog = 4;

using platform::qt::qs;

// File systems that hold no account sets of a user: kernel views, memory,
// containers' helpers, and optical media.
bool IsSkippedFileSystem(const std::string& type) {
  static const std::set<std::string> skipped = {
      "proc",       "sysfs",     "devtmpfs",  "devpts",   "tmpfs",      "cgroup",  "cgroup2",
      "mqueue",     "debugfs",   "tracefs",   "securityfs", "pstore",   "bpf",     "autofs",
      "hugetlbfs",  "configfs",  "fusectl",   "binfmt_misc", "nsfs",    "ramfs",   "rpc_pipefs",
      "efivarfs",   "squashfs",  "iso9660",   "udf",      "selinuxfs",  "nfsd",    "fuse.gvfsd-fuse",
      "fuse.portal"};
  return skipped.count(type) != 0;
}

// "\040" and the other octal escapes of the mounts file.
std::string UnescapeMount(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether the block device behind /dev/<name> is removable (sysfs).
bool IsRemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  std::string name = fs::path(device).filename().string();
  std::error_code ec;
  const fs::path sys = fs::path("/sys/class/block") / name;
  if (!fs::exists(sys, ec)) return false;
  // A partition's removable flag lives on its whole disk.
  fs::path flag = sys / "removable";
  if (!fs::exists(flag, ec)) flag = fs::canonical(sys, ec).parent_path() / "removable";
  std::ifstream in(flag);
  int value = 0;
  return in >> value && value == 1;
}

// The folder of a list entry as the file system names it: a name in GBK is
// shown decoded and kept in its own bytes beside the text.
constexpr int kFolderRole = Qt::UserRole;

std::string FolderOf(const QListWidgetItem* item) {
  const QVariant folder = item->data(kFolderRole);
  return folder.isValid() ? folder.toByteArray().toStdString() : item->text().toStdString();
}

// The folder with every link resolved; the folder itself when it cannot be.
std::string SearchRealFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  return ec ? folder : real.string();
}

}  // namespace

std::vector<std::string> CQzBookSearchDlg::SearchRoots(
    const std::string& home, const std::string& mounts,
    const std::function<bool(const std::string&)>& removable) {
  std::vector<std::string> roots;
  if (!home.empty()) roots.push_back(home);
  std::istringstream in(mounts);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = UnescapeMount(point);
    if (IsSkippedFileSystem(type) || removable(device)) continue;
    if (point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 || point.rfind("/dev", 0) == 0 ||
        point.rfind("/run", 0) == 0)
      continue;
    if (std::find(roots.begin(), roots.end(), point) == roots.end()) roots.push_back(point);
  }
  return roots;
}

QPixmap CQzBookSearchDlg::AnimationFrame(int frame, qreal scale) {
  // A magnifying glass circling a folder, a third of a turn per picture;
  // drawn with the screen's pixels, so that at 150% or 200% it is sharp
  // rather than stretched.
  QPixmap pixmap(QSize(47, 47) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 120, 40), 1));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(10, 16, 27, 19);
  p.drawRect(10, 13, 11, 4);
  const double angle = (frame % 3) * 2.0944 - 1.5708;
  const QPointF centre(23.5 + 10 * std::cos(angle), 24.5 + 10 * std::sin(angle));
  p.setBrush(QColor(200, 230, 255, 180));
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.drawEllipse(centre, 7, 7);
  p.drawLine(centre + QPointF(5, 5), centre + QPointF(11, 11));
  return pixmap;
}

CQzBookSearchDlg::CQzBookSearchDlg(bool allowOpen, QWidget* parent)
    : CQzDlg(IDD, parent), m_bAllowOpen(allowOpen) {
  if (CQzApp* app = QzShellApp()) {
    m_strExt = app->m_strExt;
    if (app->m_env.IsOpened()) m_strOpenFile = app->m_env.GetPath();
  }
  setWindowTitle("建立新账套");
  SetDialogFont("SimSun", 9);
  SetDialogSize(252, 164);
  QLabel* where = AddLabel(-1, "&N.搜索位置：", 7, 7, 120, 10);
  m_pLocation = AddEdit(IDC_LOCATION, 7, 18, 180, 14);
  where->setBuddy(m_pLocation);
  // Paths need "/" here; the other characters no file name may hold are refused.
  m_pLocation->SetInputType("STRING NOT *?\"><|");
  // A folder typed or pasted longer than the field is refused whole: cut
  // short, it would name another folder to search.
  m_pLocation->SetLimitText(kBookSearchLocationWidth);
  m_pLocation->SetKeepWhole(true);
  AddButton(IDC_BROWSE, "浏览...", 195, 17, 50, 15);
  AddButton(IDC_SEARCH, "搜索", 195, 36, 50, 15);
  AddLabel(-1, "账套文件夹：", 7, 38, 120, 10);
  m_pFolders = new QListWidget;
  AddControl(IDC_FOLDERS, m_pFolders, 7, 49, 130, 108);
  AddLabel(-1, "年度：", 142, 38, 45, 10);
  m_pYears = new QListWidget;
  m_pYears->setSortingEnabled(true);
  AddControl(IDC_YEARS, m_pYears, 142, 49, 45, 70);
  m_pAnimation = new QLabel;
  AddControl(-1, m_pAnimation, 142, 121, 45, 36);
  m_pAnimation->setFixedSize(47, 47);
  m_pAnimation->move(m_pYears->geometry().left(), m_pYears->geometry().bottom() + 4);
  AddButton(IDC_OPEN, "打开", 195, 122, 50, 15, true);
  AddButton(IDCANCEL, "取消", 195, 142, 50, 15);
  m_bEnterToNext = false;
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(5000);
  QObject::connect(m_pTimer, &QTimer::timeout, this, [this] { Tick(); });
  QObject::connect(m_pFolders, &QListWidget::currentItemChanged, this,
                   [this](QListWidgetItem* item) {
                     if (m_bSearching || !item) return;
                     ShowBookSearchLocation(m_pLocation, item->text());
                     m_strLocationName = FolderOf(item);
                     ListYears(FolderOf(item));
                   });
  QObject::connect(m_pYears, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

CQzBookSearchDlg::~CQzBookSearchDlg() = default;

bool CQzBookSearchDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  EnableDlgItem(IDC_OPEN, m_bAllowOpen);
  DrawAnimation();
  return true;
}

bool CQzBookSearchDlg::IsValidYearFile(const std::string& path) const {
  const fs::path p(path);
  const std::string name = p.filename().string();
  if (name.size() != 5 + m_strExt.size() || name[4] != '.') return false;
  if (!std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (qs(name.substr(5)).compare(qs(m_strExt), Qt::CaseInsensitive) != 0) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return false;
  if (::access(path.c_str(), R_OK | W_OK) != 0) return false;
  CQzEnvironment env;
  const bool ok = env.Open(path, "101", false, m_strExt);
  env.Close();
  return ok;
}

std::string CQzBookSearchDlg::LocationPath() const {
  // A found folder named in GBK shows decoded: while the location shows
  // it, its name on disk is the one meant.
  const QString text = m_pLocation->text();
  if (!m_strLocationName.empty() && text == CBookDirTree::ShownName(m_strLocationName))
    return m_strLocationName;
  // Blanks around the text are dropped, unless a folder named with them
  // exists.
  const std::string typed = text.toStdString();
  std::error_code ec;
  return fs::is_directory(typed, ec) ? typed : text.trimmed().toStdString();
}

void CQzBookSearchDlg::Tick() {
  if (m_nTick % 5 == 0) DrawAnimation();
  m_nTick = (m_nTick + 1) % 100;
  m_pAnimation->repaint();
  m_pLocation->repaint();
}

void CQzBookSearchDlg::DrawAnimation() {
  m_pAnimation->setPixmap(AnimationFrame(m_nFrame % 3, m_pAnimation->devicePixelRatioF()));
  ++m_nFrame;
}

void CQzBookSearchDlg::Walk(const std::string& folder, int depth) {
  if (depth > kMaxSearchDepth || !isVisible()) return;
  if (m_pWalk && m_pWalk->Step()) return;
  // The folder searched may itself be a link (a home or data folder kept on
  // another disk); links met below it are not followed.
  struct stat st {};
  const int statted = depth == 0 ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st);
  if (statted != 0 || !S_ISDIR(st.st_mode)) return;
  if (!m_visited.insert({static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)}).second)
    return;
  std::error_code ec;
  std::vector<std::string> subfolders;
  bool found = false;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_symlink(e2)) continue;
    const std::string path = it->path().string();
    if (it->is_directory(e2)) {
      // Other file systems are walked as their own roots, or not at all.
      struct stat sub {};
      if (::lstat(path.c_str(), &sub) == 0 && sub.st_dev == st.st_dev) subfolders.push_back(path);
    } else if (!found && it->is_regular_file(e2) && IsValidYearFile(path)) {
      found = true;
      bool listed = false;
      for (int i = 0; i < m_pFolders->count() && !listed; ++i)
        listed = FolderOf(m_pFolders->item(i)) == folder;
      if (!listed) {
        auto* item = new QListWidgetItem(CBookDirTree::ShownName(folder));
        item->setData(kFolderRole, QByteArray::fromStdString(folder));
        m_pFolders->addItem(item);
      }
    }
  }
  // Walked in the order of their names, so that a search stopped midway
  // has covered the same folders each time.
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& sub : subfolders) {
    if (m_pWalk && m_pWalk->Cancelled()) return;
    ShowBookSearchLocation(m_pLocation, CBookDirTree::ShownName(sub));
    Tick();
    // The walk runs in the handler; the window is kept alive in between.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastPump > 100) {
      m_lastPump = now;
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Walk(sub, depth + 1);
  }
}

void CQzBookSearchDlg::SearchFolder(const std::string& folder) {
  std::string start = folder;
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  Walk(start, 0);
}

void CQzBookSearchDlg::Search() {
  m_bSearching = true;
  EnableDlgItem(IDC_SEARCH, false);
  EnableDlgItem(IDC_OPEN, false);
  EnableDlgItem(IDCANCEL, false);
  m_pLocation->setReadOnly(true);
  m_pTimer->start();
  const QString remembered = m_pLocation->text();
  m_pFolders->clear();
  m_pYears->clear();
  m_visited.clear();
  const std::string location = LocationPath();
  bool stopped = false;
  {
    CBookWalkProgress walk("正在搜索账套，请稍候...", this);
    m_pWalk = &walk;
    if (location.empty()) {
      std::string mounts;
      std::ifstream in("/proc/self/mounts");
      std::ostringstream text;
      text << in.rdbuf();
      mounts = text.str();
      for (const std::string& root :
           SearchRoots(QDir::homePath().toStdString(), mounts, IsRemovableDevice))
        if (!walk.Cancelled()) SearchFolder(root);
    } else {
      SearchFolder(location);
    }
    m_pWalk = nullptr;
    stopped = walk.Cancelled();
  }
  ShowBookSearchLocation(m_pLocation, remembered);
  EnableDlgItem(IDC_SEARCH, true);
  EnableDlgItem(IDCANCEL, true);
  EnableDlgItem(IDC_OPEN, m_bAllowOpen);
  m_pLocation->setReadOnly(false);
  m_pTimer->stop();
  m_bSearching = false;
  if (stopped)
    platform::messageBox("搜索已停止，只列出了停止前找到的账套文件夹。", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Information);

  // The account set of the open year file is selected with its year.
  if (m_strOpenFile.empty()) return;
  const fs::path open(m_strOpenFile);
  // Compared as real folders: the open file is named by its real folder,
  // and a search may reach the set through a linked folder.
  const std::string openFolder = SearchRealFolder(open.parent_path().string());
  const std::string openYear = open.stem().string();
  for (int i = 0; i < m_pFolders->count(); ++i) {
    if (SearchRealFolder(FolderOf(m_pFolders->item(i))) != openFolder) continue;
    m_pFolders->setCurrentRow(i);
    const QList<QListWidgetItem*> years = m_pYears->findItems(qs(openYear), Qt::MatchExactly);
    if (!years.isEmpty()) m_pYears->setCurrentItem(years.front());
    CQzApp* app = QzShellApp();
    // The search is done: a log that cannot be written is said as such.
    if (app && app->GetLogDatabase() && app->GetLogDatabase()->isOpen())
      QzLogStored(kSearchLog, "搜索账套");
    break;
  }
}

void CQzBookSearchDlg::ListYears(const std::string& folder) {
  m_pYears->clear();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (!IsValidYearFile(path)) continue;
    const QString year = qs(it->path().filename().string().substr(0, 4));
    if (m_pYears->findItems(year, Qt::MatchExactly).isEmpty()) m_pYears->addItem(year);
  }
  if (m_pYears->count() > 0) m_pYears->setCurrentRow(m_pYears->count() - 1);
}

bool CQzBookSearchDlg::CheckData() {
  if (!m_bAllowOpen) return false;
  m_strResult.clear();
  QListWidgetItem* folder = m_pFolders->currentItem();
  QListWidgetItem* year = m_pYears->currentItem();
  // A folder or year unselected with Ctrl+click keeps the focus but is not
  // chosen: nothing is opened.
  if (!folder || !year || !folder->isSelected() || !year->isSelected()) return false;
  m_strResult = FolderOf(folder) + "/" + year->text().toStdString() + "." + m_strExt;
  return true;
}

bool CQzBookSearchDlg::OnCommand(int id) {
  switch (id) {
    case IDC_SEARCH:
      if (!m_bSearching) Search();
      return true;
    case IDC_OPEN:
      if (!m_bSearching) OnOK();
      return true;
    case IDC_BROWSE: {
      CQzFolderDlg dlg(LocationPath(), this);
      if (dlg.DoModal() == IDOK && !dlg.GetPath().empty())
        ShowBookSearchLocation(m_pLocation, qs(dlg.GetPath()));
      return true;
    }
    case IDCANCEL:
    case IDOK:
      if (m_bSearching) return true;
      break;
    default:
      break;
  }
  return CQzDlg::OnCommand(id);
}
