#include "shell/qz_backup_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_local_path.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "shell/qz_log_item.h"
#include "shell/qz_mdb_bak.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"
#include "ui/qz_place_dlg.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Every hint line starts with "%4s" of an empty text.
constexpr const char* kIndent = "    ";

// The restore's copy of the year file is named after it with this ending.
constexpr const char* kBackupSafetySuffix = ".safety";

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Replace1(const char* fmt, const std::string& a) {
  std::string s(fmt);
  const auto p = s.find("%s");
  if (p != std::string::npos) s.replace(p, 2, a);
  return s;
}

// A folder as the hint names it: without its trailing separator ("/" stays).
std::string ShownFolder(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

std::string Replace2(const char* fmt, const std::string& a, const std::string& b) {
  std::string s = Replace1(fmt, a);
  const auto p = s.find("%s");
  if (p != std::string::npos) s.replace(p, 2, b);
  return s;
}

platform::db::Database* YearDb() { return QzGetApp().GetYearDatabase(); }

// True when `target` is the copy a restore keeps of a year file before it
// replaces its data ("<year file>.safety", however the path is written): the
// way back from a bad restore, which no archive may overwrite.
bool IsSafetyCopy(const std::string& target, const std::string& ext) {
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) return false;
  const std::string name = Upper(std::filesystem::canonical(target, ec).filename().string());
  const std::string tail = Upper("." + ext + kBackupSafetySuffix);
  return !ec && name.size() > tail.size() &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// A path as the archive list shows it. The file system keeps names as bytes:
// an archive named on a machine that writes names in GBK (copied or unpacked
// from there) has a name that is no UTF-8; each such part is shown decoded
// from GBK. The list keeps the path's own bytes beside the text shown.
QString ShownPath(const std::string& path) {
  if (platform::text::isValidUtf8(path)) return QString::fromStdString(path);
  std::string shown;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, slash - start);
    if (platform::text::isValidUtf8(part))
      shown.append(part);
    else
      shown += platform::text::fromGbk(part);
    if (slash < path.size()) shown += '/';
    start = slash + 1;
  }
  return QString::fromStdString(shown);
}

}  // namespace

bool QzIsWorkingFile(const std::string& target) {
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) return false;
  QzAppServices& app = QzGetApp();
  std::vector<std::string> own = {CQzLogItem::GetLogFileName()};
  for (platform::db::Database* db : {app.GetYearDatabase(), app.GetParamDatabase()})
    if (db && db->isOpen()) own.push_back(db->name());
  for (const std::string& file : own)
    if (!file.empty() && std::filesystem::equivalent(target, file, ec)) return true;
  return platform::db::Database::isFileInUse(target);
}

// ---------------------------------------------------------------------------

CCommonFileBox::CCommonFileBox(const QString& folder, QWidget* parent) : QFileDialog(parent, QString(), folder) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setOption(QFileDialog::ReadOnly, true);
  setFileMode(QFileDialog::ExistingFile);
}

void CCommonFileBox::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  if (auto* box = findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
        b->setEnabled(false);
        // The dialog enables Open again when a file is picked; keep it off.
        connect(b, &QAbstractButton::toggled, b, [b] { b->setEnabled(false); });
        QObject::connect(this, &QFileDialog::currentChanged, b, [b] { b->setEnabled(false); },
                         Qt::QueuedConnection);
      }
  }
}

// ---------------------------------------------------------------------------

std::string CQzBackupDlg::MakeDefaultName(const std::string& unitName, int fileYear, const std::string& ext) {
  const platform::LocalDateTime t = platform::clockService().localNow();
  char date[32];
  std::snprintf(date, sizeof date, "%d%04d_%d_", t.year, t.month * 100 + t.day, fileYear);
  return QzSafeFileNamePart(unitName + date + ext + ".bak");
}

std::string CQzBackupDlg::GetStoredFolder(platform::db::Database* paramDb) {
  if (!paramDb || !paramDb->isOpen()) return {};
  try {
    platform::db::PreparedStatement q(*paramDb, "Select RTrim(CsVal) From SysCsTab Where Cs=9006 And CsN=1");
    std::string v = q.step() && !q.isNull(0) ? q.getText(0) : std::string();
    q.reset();
    return v;
  } catch (const platform::db::Error&) {
    return {};
  }
}

void CQzBackupDlg::SetStoredFolder(platform::db::Database* paramDb, const std::string& folder) {
  if (!paramDb || !paramDb->isOpen()) return;
  try {
    platform::db::Transaction tx(*paramDb);
    paramDb->execute("Delete From SysCsTab Where Cs=9006 And CsN=1");
    platform::db::PreparedStatement ins(*paramDb, "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9006,1,'',?)");
    ins.bind(1, folder);
    ins.execute();
    tx.commit();
  } catch (const platform::db::Error&) {
    // The folder is only remembered for the next time.
  }
}

std::vector<std::string> CQzBackupDlg::FindArchives(const std::string& folder, const std::string& ext) {
  std::vector<std::string> out;
  const std::string wantTail = Upper(ext);
  // Depth first; symbolic links to folders are listed but never entered.
  std::function<void(const std::filesystem::path&, int)> walk = [&](const std::filesystem::path& dir, int depth) {
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    // In the byte order of the code page, as the account sets are listed:
    // ASCII first, common Chinese names by pinyin; a name in GBK by the name
    // it is shown as.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      order.emplace_back(ShownPath(entries[i].path().filename().string()).toStdString(), i);
    std::sort(order.begin(), order.end(), [&entries](const auto& a, const auto& b) {
      const int c = platform::text::gbkCompare(a.first, b.first);
      if (c != 0) return c < 0;
      return entries[a.second].path().filename() < entries[b.second].path().filename();
    });
    for (const auto& [shown, index] : order) {
      const auto& e = entries[index];
      std::error_code e2;
      if (e.is_symlink(e2)) continue;
      if (e.is_directory(e2)) {
        if (depth < 32) walk(e.path(), depth + 1);
        continue;
      }
      if (!e.is_regular_file(e2)) continue;
      const std::string name = e.path().filename().string();
      const auto dot = name.rfind('.');
      if (dot == std::string::npos || Upper(name.substr(dot + 1)) != "BAK") continue;
      const std::string stem = Upper(name.substr(0, dot));
      if (stem.size() < wantTail.size() || stem.compare(stem.size() - wantTail.size(), wantTail.size(), wantTail) != 0)
        continue;
      out.push_back(e.path().string());
    }
  };
  walk(folder, 0);
  return out;
}

CQzBackupDlg::CQzBackupDlg(int mode, QWidget* parent) : CQzDlg(kTemplate, parent), m_nMode(mode) {
  m_nState = mode * 10;
  m_bEnterToNext = false;
  platform::db::Database* db = YearDb();
  const std::string path = db && db->isOpen() ? db->name() : std::string();
  const std::string ext = std::filesystem::path(path).extension().string();
  m_strExt = ext.empty() ? std::string() : ext.substr(1);
  m_strDefaultName = MakeDefaultName(QzGetApp().GetUnitName(0), QzGetApp().GetYear(0), m_strExt);

  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(270, 150);
  auto* hint = AddMultiEdit(kHint, 7, 7, 256, 78);
  hint->setReadOnly(true);
  AddLabel(-1, QStringLiteral("备份件："), 7, 91, 34, 10);
  AddLabel(kFolder, QString(), 42, 91, 221, 10);
  auto* target = AddEdit(kTarget, 7, 104, 256, 13);
  // No length is set: a path here may be far longer than 260 characters, and
  // a pasted text over a limit would be put back to the earlier target, to
  // which the copy would then go. A name the system cannot take is refused
  // by the copy with the system's reason.
  target->SetInputType("STRING NOT :*?\"<>|");
  m_pList = new QComboBox(this);
  AddControl(kList, m_pList, 7, 104, 256, 13);  // the list drops down by itself
  AddButton(kBrowse, QStringLiteral("&B.浏览"), 7, 128, 50, 14);
  AddButton(kFileBox, QStringLiteral("&F.文件框"), 61, 128, 50, 14);
  m_pAction = AddButton(IDOK, QString(), 153, 128, 56, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 213, 128, 50, 14);
  // Enter takes the next step as the action button does (and nothing while
  // it is disabled); it must not end the dialog before the work is done.
  SetDefID(IDOK);
  connect(m_pList, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnChoice(); });
}

CQzBackupDlg::~CQzBackupDlg() = default;

bool CQzBackupDlg::RunCommand(int command, QWidget* parent) {
  if (command != kCmdBackup && command != kCmdRestore) return false;
  CQzBackupDlg dlg(command == kCmdBackup ? 0 : 1, parent);
  return dlg.DoModal() == IDOK && command == kCmdRestore;
}

void CQzBackupDlg::SetHint(const std::string& text) { SetDlgItemText(kHint, text); }

void CQzBackupDlg::SetTarget(const std::string& path) {
  // The edit refuses some characters when typed, and puts a
  // refused text back to the one before. A path the program made from the
  // chosen folder and the unit name (a network share's folder holds ":", a
  // unit name may hold a quote) must stay as it is: put back, the copy would
  // go to the earlier target while the folder shown is the new one.
  if (auto* edit = Item<CQzEdit>(kTarget)) edit->m_strLastValid = path;
  SetDlgItemText(kTarget, path);
}

void CQzBackupDlg::SetActionCaption(const char* caption) { m_pAction->setText(QString::fromUtf8(caption)); }

std::string CQzBackupDlg::LengthLine(const std::string& path) const {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return Replace2("%s备份件长度为：%s千字节。\r\n", kIndent, std::to_string(ec ? 0 : size / 1024));
}

bool CQzBackupDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  platform::db::Database* db = YearDb();
  if (m_nMode == 0) {
    setWindowTitle(QStringLiteral("数据备份"));
    m_pList->hide();
    m_pList->setEnabled(false);
    EnableDlgItem(kBrowse, false);
    EnableDlgItem(kTarget, false);
    SetActionCaption("&S.卸出数据");
    m_strUnloadPath = db && db->isOpen() ? db->name() + ".bak" : std::string();
    SetDlgItemText(kTarget, m_strUnloadPath);
    m_strFolder = WithSlash(std::filesystem::path(m_strUnloadPath).parent_path().string());
    SetHint(Replace1("%s备份数据前应当先从数据库中卸出数据，请按“卸出数据”按扭卸出数据。", kIndent));
  } else {
    setWindowTitle(QStringLiteral("数据恢复"));
    GetDlgItem(kTarget)->hide();
    EnableDlgItem(kTarget, false);
    m_pAction->setEnabled(false);
    SetActionCaption("&S.拷贝");
    const std::string stored = GetStoredFolder(QzGetApp().GetParamDatabase());
    m_strFolder = WithSlash(QzLocalPath(stored.empty() ? "A:\\" : stored));
    SetHint(Replace1("%s恢复数据前应当先从存储介质中选择备份文件，请按“浏览”按扭选择备份文件所处的位置（即所处的文件夹）。",
                     kIndent));
  }
  SetDlgItemText(kFolder, m_strFolder);
  return true;
}

bool CQzBackupDlg::OnCommand(int id) {
  switch (id) {
    case IDOK:
      OnAction();
      return true;
    case kBrowse:
      Browse();
      return true;
    case kFileBox:
      ShowFileBox();
      return true;
    case IDCANCEL:
      if (m_nState == 11) return true;
      break;
    default:
      break;
  }
  return CQzDlg::OnCommand(id);
}

void CQzBackupDlg::OnCancel() {
  if (m_nState == 11) return;
  CQzDlg::OnCancel();
}

void CQzBackupDlg::OnAction() {
  switch (m_nState) {
    case 0:
      Unload();
      break;
    case 1:
    case 2:
      Copy();
      break;
    case 10:
      Restore();
      break;
    case 11:
      EndDialog(IDOK);
      break;
    default:
      break;
  }
}

void CQzBackupDlg::Unload() {
  platform::db::Database* db = YearDb();
  if (!db || !db->isOpen()) return;
  bool ok;
  {
    CQzWaitDlg wait;
    CQzMDBBak bak(db);
    ok = bak.SaveArchive(m_strUnloadPath);
  }
  if (!ok) return;
  EnableDlgItem(kBrowse, true);
  EnableDlgItem(kTarget, true);
  SetActionCaption("&S.拷贝");
  const std::string stored = GetStoredFolder(QzGetApp().GetParamDatabase());
  m_strFolder = WithSlash(QzLocalPath(stored.empty() ? "A:\\" : stored));
  // The hint names the folder the archive goes to: the one used last time,
  // or the home folder.
  std::string hint = Replace1("%s已成功地卸出数据！\r\n", kIndent) + LengthLine(m_strUnloadPath) +
                     Replace2("%s备份文件将拷贝到文件夹“%s”中。", kIndent, ShownFolder(m_strFolder)) +
                     "若要存放到别处(如U盘或移动硬盘)，请按“浏览”按扭选定存放位置。" +
                     "然后请按“拷贝”按扭拷贝备份文件。\r\n" +
                     Replace2("%s此时您也可以使用其它备份工具将文件“%s”拷贝到您的介质上", kIndent, m_strUnloadPath) +
                     "(如光盘刻录程序)，若这样，现在您即可退出！";
  SetHint(hint);
  SetDlgItemText(kFolder, m_strFolder);
  SetTarget(m_strFolder + m_strDefaultName);
  m_nState = 1;
}

void CQzBackupDlg::Copy() {
  std::error_code ec;
  if (!std::filesystem::is_directory(m_strFolder, ec)) {
    platform::messageBox(Replace1("“%s”不存在！", m_strFolder), "", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  const std::string typed = GetDlgItemText(kTarget);
  std::string target = QzLocalPath(typed);
  if (target.empty()) return;
  // A name without its folder goes into the folder the dialog shows, not
  // into whatever folder the program was started from.
  if (target.front() != '/') target = QzLocalPath(m_strFolder + typed);
  // A folder typed as the target would be asked about as a file to
  // overwrite, and the copy would then fail.
  if (std::filesystem::is_directory(target, ec)) {
    platform::messageBox(Replace1("“%s”是文件夹，不能作为备份件！", target), "", MsgButtons::Ok,
                         MsgIcon::Warning);
    return;
  }
  if (QzIsWorkingFile(target)) {
    platform::messageBox(Replace1("“%s”是正在使用的数据文件，不能作为备份件！", target), "",
                         MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  if (IsSafetyCopy(target, m_strExt)) {
    platform::messageBox(Replace1("“%s”是数据恢复前保存的原数据文件，不能作为备份件！", target), "",
                         MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  if (std::filesystem::exists(target, ec) &&
      platform::messageBox(Replace1("“%s”已存在，覆盖它吗？", target), "", MsgButtons::YesNo, MsgIcon::Question) !=
          MsgAnswer::Yes)
    return;
  bool ok;
  std::string why;
  {
    CQzWaitDlg wait;
    ok = QzCopyFileWhole(m_strUnloadPath, target, &why);
  }
  if (ok) {
    // The archive is written: a log that cannot be written leaves it done.
    QzLogStored(22, "成功地进行了数据备份。");
    SetHint(Replace1("%s备份成功，若还想拷贝一个备件，请更换存储介质(或位置)后，再按“拷贝”按扭拷贝！", kIndent));
    m_nState = 2;
  } else {
    // The failure is said, with the system's reason (a folder that is a
    // file, a name too long, a full disk), and a log that cannot be written
    // either on a line after it.
    std::string text = Replace2("从“%s”到“%s”拷贝文件失败！", m_strUnloadPath, target) + "\n" + why;
    WriteFailureLog(22, "数据备份失败。", text);
    platform::messageBox(text, "", MsgButtons::Ok, MsgIcon::Warning);
  }
}

bool CQzBackupDlg::ChooseFolder(std::string& folder) {
  CQzFolderDlg dlg(folder, this);
  if (dlg.DoModal() != IDOK) return false;
  folder = dlg.GetPath();
  return true;
}

void CQzBackupDlg::ShowFileBox() {
  CCommonFileBox box(QString::fromStdString(m_strFolder), this);
  box.exec();
}

bool CQzBackupDlg::IsUsable(const std::string& path, std::string* hint) {
  CQzMDBBak bak(YearDb());
  if (!bak.LoadArchive(path, CQzMDBBak::kRecognise) || !bak.LoadArchive(path, CQzMDBBak::kHeader)) return false;
  if (hint) {
    *hint = Replace1("%s这是一个可用备份件：\r\n", kIndent) + LengthLine(path) +
            Replace2("%s原始数据文件名：%s\r\n", kIndent, bak.m_strFileName) +
            Replace2("%s数据文件的主体：%s\r\n", kIndent, bak.m_strUnitName) +
            Replace2("%s原备份人：%s\r\n", kIndent, bak.m_strPerson) +
            Replace2("%s备份时间：%s\r\n", kIndent, bak.m_strTime) +
            Replace1("%s请按“恢复数据”按扭即可将所选备份件中的数据", kIndent) + "替换您当前年度文件中的数据！";
  }
  return true;
}

void CQzBackupDlg::Browse() {
  std::string folder = m_strFolder;
  if (!ChooseFolder(folder)) return;
  m_strFolder = WithSlash(folder);
  SetDlgItemText(kFolder, m_strFolder);
  SetTarget(m_strFolder + m_strDefaultName);
  SetStoredFolder(QzGetApp().GetParamDatabase(), m_strFolder);
  if (m_nState != 10) return;
  {
    CQzWaitDlg wait;
    m_pList->clear();
    for (const std::string& f : FindArchives(m_strFolder, m_strExt))
      if (IsUsable(f))
        m_pList->addItem(ShownPath(f), QByteArray(f.data(), static_cast<qsizetype>(f.size())));
  }
  if (m_pList->count() > 0) {
    m_pList->setCurrentIndex(0);
    // The focus leaves the browse button before it is disabled: to the
    // archives found, where Enter restores the one shown (left to itself it
    // would fall on the file box, which Enter would open).
    GotoDlgCtrl(kList);
    EnableDlgItem(kBrowse, false);
    m_pAction->setEnabled(true);
    SetActionCaption("&S.恢复数据");
    OnChoice();
    return;
  }
  // Nothing to restore from here (no archive, one the user renamed, one of
  // another year): said, with what an archive this file can take looks like.
  SetHint(Replace2("%s文件夹“%s”（含其子文件夹）中没有可以恢复的备份件。\r\n", kIndent,
                   ShownFolder(m_strFolder)) +
          Replace2("%s可以恢复的是本程序所备份的%s年度数据，", kIndent,
                   std::to_string(QzGetApp().GetYear(0))) +
          Replace2("备份件的文件名以“%s.bak”结尾（如“%s”）。", m_strExt, m_strDefaultName) +
          "请按“浏览”按扭选择其它文件夹。");
}

std::string CQzBackupDlg::SelectedArchive() const {
  const QByteArray path = m_pList->currentData().toByteArray();
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

void CQzBackupDlg::OnChoice() {
  if (m_pList->count() == 0) return;
  if (m_pList->currentIndex() < 0) {
    platform::messageBox("未选择源文件！", "", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  std::string hint;
  if (!IsUsable(SelectedArchive(), &hint)) {
    platform::messageBox("所选择源文件，不是可用备份件！", "", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  SetHint(hint);
}

void CQzBackupDlg::Restore() {
  if (m_pList->count() == 0) return;
  if (m_pList->currentIndex() < 0) {
    platform::messageBox("未选择源文件！", "", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  const std::string archive = SelectedArchive();
  if (!IsUsable(archive)) {
    platform::messageBox("所选择源文件，不是可用备份件！", "", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  platform::db::Database* db = YearDb();
  if (!db || !db->isOpen()) return;
  const std::string path = db->name();
  // From the safety copy to the end nobody else may have the file open:
  // rows saved there meanwhile would be in neither the restored file nor
  // the safety copy.
  if (!db->lockExclusive()) {
    platform::messageBox(kQzFileInUseText, "", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  struct Release {
    platform::db::Database* db;
    ~Release() { db->lockShared(); }
  } release{db};
  // The safety copy has a name of its own: the unload archive keeps ".bak".
  const std::string safety = path + kBackupSafetySuffix;
  bool ok;
  std::string why;
  {
    CQzWaitDlg wait;
    ok = QzCopyOpenDatabase(db, safety, &why);
  }
  if (!ok) {
    // The reason (a full disk) follows on a line of its own.
    platform::messageBox(
        Replace2("复制当前数据文件：\n%s\n\t成\n%s\n时出错，请退出查看该文件！", path, safety) +
            (why.empty() ? std::string() : "\n" + why),
        "", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  CQzMDBBak bak(db);
  // A failure is said after the log is written, in one message with the
  // log's own failure.
  std::string failures;
  bak.m_pFailures = &failures;
  {
    CQzWaitDlg wait;
    ok = bak.LoadArchive(archive, CQzMDBBak::kRestore);
  }
  bak.m_pFailures = nullptr;
  if (ok) {
    platform::messageBox("数据恢复成功！\n  请退出重新注册。", "", MsgButtons::Ok, MsgIcon::Information);
    m_nState = 11;
    // Only the action is left: the focus goes to it before the list it may
    // be on is disabled (it would fall on the file box).
    GotoDlgCtrl(IDOK);
    EnableDlgItem(IDCANCEL, false);
    m_pList->setEnabled(false);
    SetActionCaption("&S.重新注册");
    QzLogStored(23, "成功地进行了数据恢复");
    return;
  }
  // A failed restore never touched the year file (the new content is built
  // beside it and put in place only when complete): nothing to put back.
  if (bak.m_strOwnIdent == bak.m_strIdent) WriteFailureLog(23, "数据恢复失败。", failures);
  if (!failures.empty()) platform::messageBox(failures, "", MsgButtons::Ok, MsgIcon::Error);
}

void CQzBackupDlg::WriteFailureLog(int operation, const std::string& note, std::string& text) {
  try {
    QzGetApp().WriteLog(operation, note);
  } catch (const platform::db::Error& e) {
    text += (text.empty() ? "" : "\n") + std::string("未能写入操作日志：") + e.what();
  }
}
