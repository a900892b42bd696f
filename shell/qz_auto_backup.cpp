// Backup settings of the current user and the automatic backup of the open
// year file.
#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "foundation/qz_app_services.h"
#include "foundation/qz_date.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_registry.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "shell/qz_environment.h"
#include "shell/qz_mdb_bak.h"

namespace {

constexpr const char* kLastBackupName = "最近一次数据备份时间";

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const auto a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

std::string StripTrailingSeparators(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A text value read as the original read numbers: blank or not a number is 0.
int ToInt(const std::string& s) {
  try {
    return std::stoi(Trim(s));
  } catch (...) {
    return 0;
  }
}

// The folder the backups go to, as this file system names it. A folder set
// without its place ("备份", "..\\备份") lies in the data folder: taken as it
// is it would name a folder in whatever folder the program was started from.
std::string BackupDir(const std::string& folder) {
  std::string dir = StripTrailingSeparators(QzLocalPath(folder));
  if (!dir.empty() && dir.front() != '/')
    dir = StripTrailingSeparators(QzLocalPath(CQzEnvironment::DefaultDataRoot() + "/" + folder));
  return dir;
}

std::string BackupDateText(const platform::LocalDateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace

std::string CQzEnvironment::GetBackupKey() {
  QzAppServices& app = QzGetApp();
  return "Software\\RoDadi\\" + std::to_string(app.GetSoftType()) + "\\" + app.GetRegistryName();
}

std::string CQzEnvironment::DefaultBackupFolder() { return DefaultDataRoot() + "/备份"; }

void CQzEnvironment::GetBackupSettings(int& mode, int& time, std::string& folder) {
  CQzRegKey reg;
  std::string value;
  const std::string key = GetBackupKey();
  mode = reg.GetString(HKEY_CURRENT_USER, key, "BakMode", value) ? ToInt(value) : 1;
  time = reg.GetString(HKEY_CURRENT_USER, key, "BakTime", value) ? ToInt(value) : 1;
  folder = reg.GetString(HKEY_CURRENT_USER, key, "BakPath", value) ? Trim(value) : std::string();
  if (folder.empty()) folder = DefaultBackupFolder();
}

bool CQzEnvironment::SetBackupSettings(int mode, int time, const std::string& folder) {
  CQzRegKey reg;
  const std::string key = GetBackupKey();
  if (mode == 0)
    reg.SetString(HKEY_CURRENT_USER, key, "BakMode", "0");
  else
    reg.DeleteValue(HKEY_CURRENT_USER, key, "BakMode");
  if (time != 1)
    reg.SetString(HKEY_CURRENT_USER, key, "BakTime", std::to_string(time));
  else
    reg.DeleteValue(HKEY_CURRENT_USER, key, "BakTime");
  const std::string path = StripTrailingSeparators(Trim(folder));
  if (!path.empty() && LowerAscii(path) != LowerAscii(DefaultBackupFolder()))
    reg.SetString(HKEY_CURRENT_USER, key, "BakPath", path);
  else
    reg.DeleteValue(HKEY_CURRENT_USER, key, "BakPath");
  // What the next backup will read: a settings file that could not be
  // written keeps the earlier settings.
  int storedMode = 1, storedTime = 1;
  std::string storedFolder;
  GetBackupSettings(storedMode, storedTime, storedFolder);
  return storedMode == (mode == 0 ? 0 : 1) && storedTime == time &&
         LowerAscii(StripTrailingSeparators(storedFolder)) ==
             LowerAscii(path.empty() ? DefaultBackupFolder() : path);
}

void CQzEnvironment::RemoveLeftovers() {
  if (!m_db.isOpen()) return;
  const std::string path = m_db.name();
  platform::removeStaleTemps(std::filesystem::path(path).parent_path().string());
  std::error_code ec;
  if (std::filesystem::is_regular_file(path + ".restoring", ec)) std::filesystem::remove(path + ".restoring", ec);
  int mode = 1, time = 1;
  std::string folder;
  GetBackupSettings(mode, time, folder);
  platform::removeStaleTemps(BackupDir(folder));
}

bool CQzEnvironment::AutoBackup(bool routine, std::string* outPath) {
  namespace db = platform::db;
  int mode = 1, time = 1;
  std::string folder;
  GetBackupSettings(mode, time, folder);
  if (routine && mode == 0) return false;
  if (!m_db.isOpen()) return false;

  std::string last;
  try {
    db::PreparedStatement q(m_db, "Select RTrim(CsVal) From SysCsTab Where Cs=0 And CsN=1");
    if (q.step() && !q.isNull(0)) last = q.getText(0);
    q.reset();
  } catch (const db::Error&) {
  }
  // One reading of the clock for the date stored and the archive's name:
  // read apart at midnight, an archive named on the 1st would be stored as
  // made on the day before, and the next one would come a day early.
  const platform::LocalDateTime t = platform::clockService().localNow();
  const std::string today = BackupDateText(t);
  auto storeToday = [&] {
    try {
      db::Transaction tx(m_db);
      m_db.execute("Delete From SysCsTab Where Cs=0 And CsN=1");
      db::PreparedStatement ins(m_db, "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(0,1,?,?)");
      ins.bind(1, kLastBackupName);
      ins.bind(2, today);
      ins.execute();
      tx.commit();
    } catch (const db::Error&) {
    }
  };
  if (routine && last.size() != 8) {
    storeToday();
    return true;
  }
  if (routine) {
    const bool digits = std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int d = digits ? DaysBetweenYmd(std::stoi(last.substr(0, 4)), std::stoi(last.substr(4, 2)),
                                          std::stoi(last.substr(6, 2)), std::stoi(today.substr(0, 4)),
                                          std::stoi(today.substr(4, 2)), std::stoi(today.substr(6, 2)))
                         : 1 << 20;
    // A last date after today was stored while the clock was set ahead: it
    // says nothing about the last backup, and waiting for it would stop the
    // backups until then.
    if (d >= 0 && ((time == 0 && d < 1) || (time == 1 && d < 7) || (time == 2 && d < 30)))
      return false;
  }

  const std::string dir = BackupDir(folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  const std::string path = dir + "/" + QzSafeFileNamePart(GetUnitName() + stamp + "_" + std::to_string(GetYear()) +
                                                          "_" + GetExtension() + ".bak");
  bool ok = false;
  {
    std::optional<platform::WaitWindow> wait;
    if (qApp) wait.emplace("正在备份数据，请稍候…");
    CQzMDBBak bak(&m_db);
    ok = !ec && bak.SaveArchive(path);
  }
  if (outPath) {
    *outPath = path;
  } else {
    // A folder that cannot be made (its name taken by a file, a drive not
    // there) is named with the reason: the archive itself was not tried.
    const std::string why = ec ? "\n不能建立文件夹“" + dir + "”：" + ec.message() : std::string();
    std::string text;
    if (routine)
      text = ok ? "按例执行备份成功，备件：\n" + path : "按例执行备份失败！" + why;
    else
      text = ok ? "执行此操作前，已为你作了一次数据备份，备件：\n" + path
                : "执行操作前备份数据失败！" + why;
    platform::messageBox(text, "", platform::MsgButtons::Ok,
                         ok ? platform::MsgIcon::Information : platform::MsgIcon::Error);
  }
  if (!ok) return false;
  storeToday();
  return true;
}
