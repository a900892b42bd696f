/*
 * Decides whether a path names a usable year database, opens it and fills the environment from
 * SYSTAB, OPR and PWR. Open leads the way: CheckFileCode completes and tests the path, ReadSysTab
 * compares the year of the name with the table, and the operator is looked up, with a default one
 * as fallback. Failures travel as negative check codes, 1 meaning success, and ShowError turns a
 * code into a message and the value false. The table readers share m_db, so a file must be open
 * before they run; LoadRights is left to the caller, after the login. The settings functions work
 * on the registry alone and change no member.
 */
#include "shell/qz_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_registry.h"
#include "foundation/qz_system_folders.h"
#include "platform/db/null_value.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"

namespace {

// Shared by the test of the file name and the test of SYSTAB.PY, so both refuse the same years:
// 1989 fails in either place.
constexpr int kLowestYear = 1990;

// Cuts at the last "/": "/a/2006.lvd" gives "/a", "/2006.lvd" gives "/" instead of an empty text,
// and a bare name gives an empty text.
std::string FolderOf(const std::string& path) {
  const std::size_t sep = path.find_last_of('/');
  if (sep == std::string::npos) return {};
  return sep == 0 ? std::string("/") : path.substr(0, sep);
}

std::string NameOf(const std::string& path) {
  const std::size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Links are followed, and a folder of that name counts as existing too.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

CQzEnvironment::CQzEnvironment() : m_strRoot(DefaultDataRoot()) {}

CQzEnvironment::~CQzEnvironment() { m_db.close(); }

std::string CQzEnvironment::DefaultDataRoot() {
  std::string root = GetDefaultDataFolder();
  if (root.empty()) {
    root = platform::homeFolder();
    // The home folder may be "/" itself; a second slash would give "//Ravonel数据".
    if (root != "/") root += '/';
    root += "Ravonel数据";
  }
  return root;
}

std::string CQzEnvironment::RealFolderPath(const std::string& path) {
  if (path.empty()) return path;
  const std::filesystem::path file(path);
  std::error_code ec;
  // A bare name such as "2006.lvd" has no parent path, so the current folder is resolved and the
  // result becomes absolute. The error code keeps a missing folder from throwing.
  const std::filesystem::path folder =
      std::filesystem::canonical(file.has_parent_path() ? file.parent_path() : ".", ec);
  return ec ? path : (folder / file.filename()).string();
}

std::string CQzEnvironment::CheckMessage(int code) const {
  switch (code) {
    case kNoFile: return "该文件不存在！";
    case kEmptyPath: return "文件名为空！";
    case kFolder: return "Ravonel账务数据文件不能是文件夹！";
    case kReadOnly: return "Ravonel账务数据文件不能是只读文件！";
    case kSystemFile: return "Ravonel账务数据文件不能是系统文件！";
    case kHidden: return "Ravonel账务数据文件不能是隐藏文件！";
    case kBadYearName: return "文件名不是由有效年度构成！";
    case kNoSysTab: return "无环境信息！";
    case kYearMismatch:
      // The year shown is m_nYear, which ReadSysTab sets to the year of SYSTAB before it reports
      // this code: with PY 2007 and extension "lvd" the text offers "2007.lvd".
      return std::string("文件名中的年度与实际账务年度不相符！\n") +
             StrFormat("文件名应当改为：“%d.%s”", m_nYear, m_strExt);
    case kNoOperators: return "本账套无操作员！";
    case kNoSuchOperator: return "无此操作员！";
    case kNoSystemOperator:
      return "本账套无系统管理员(101)！\n请用备份恢复本账套。";
    case kCannotOpen: return "无法打开此文件！";
    case kNoSysTabYear:
      return "环境信息中没有有效的账务年度！";
    case kBusy:
      return "数据库正被其他用户使用，请稍后再试。";
    default: return {};
  }
}

bool CQzEnvironment::ShowError(int code, bool show) {
  if (show) {
    const std::string text = CheckMessage(code);
    if (!text.empty()) platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::None);
  }
  // The fixed result lets callers report and fail in one statement. A code without a text shows no
  // box even when show is set.
  return false;
}

bool CQzEnvironment::Open(const std::string& path, const std::string& opno, bool show,
                          const std::string& ext) {
  // Set before the checks, because CheckFileCode appends this extension to a path that has none.
  m_strExt = ext;
  // Each failing return below leaves the flag false, even when the database opened earlier is
  // still open.
  m_bOpened = false;
  std::string checked = path, folder;
  int year = 0;
  if (!m_db.isOpen()) {
    // The open made by the checks is the session's: the file is opened
    // (and its schema read) once.
    const int code = CheckFileCode(checked, folder, year, &m_db);
    if (code != 1) return ShowError(code, show);
  } else {
    // Another file stays open until this one has passed its checks.
    if (!CheckFile(checked, folder, year, show)) return false;
    // The check opened the file with a probe of its own and closed it again. Another program can
    // take it in between, so this second open is tested as well.
    m_db.close();
    bool busy = false;
    if (!OpenDaoDatabase(&m_db, checked, &busy)) return ShowError(busy ? kBusy : kCannotOpen, show);
  }
  // The year must be in place before ReadSysTab compares it, and the operator code before
  // LookupOperator searches for it.
  m_strFolder = folder;
  m_nYear = year;
  m_strOpno = opno;
  // The rights belong to the operator logged in before: they are read anew
  // (LoadRights) once the login has finished, and until then none are held.
  m_strRights.clear();
  if (!ReadSysTab(show)) return false;
  // An unknown code shows its message first and then falls back; an empty code falls back
  // silently. Open fails here when there is no default operator either.
  if (!LookupOperator(show) && !SelectDefaultOperator(show)) return false;
  m_bOpened = true;
  m_strPath = checked;
  return true;
}

bool CQzEnvironment::OpenAsOperator(const std::string& path, const std::string& opno, bool show,
                                    const std::string& ext) {
  if (opno.empty()) {
    m_bOpened = false;
    return false;
  }
  // Open shows "无此操作员！" and goes on with the default operator; a login
  // stops there.
  if (Open(path, opno, show, ext) && m_strOpno == opno) return true;
  // Nobody is logged in: not the default operator either.
  m_bOpened = false;
  // Only the database and the operator's texts are taken back; the folder, the year and the SYSTAB
  // texts keep what Open left in them.
  m_db.close();
  m_strOpno.clear();
  m_strOpName.clear();
  m_strPassword.clear();
  m_strRights.clear();
  return false;
}

// Passes no database to keep, so the file is opened by a local probe and m_db is not touched.
bool CQzEnvironment::CheckFile(std::string& path, std::string& folder, int& year, bool show) {
  const int code = CheckFileCode(path, folder, year);
  return code == 1 ? true : ShowError(code, show);
}

// Name and file status are tested before the costly open, and the first failure decides the code.
// path is written only on success, but folder and year are already set when the open fails, and
// m_strExt may have changed by then.
int CQzEnvironment::CheckFileCode(std::string& path, std::string& folder, int& year,
                                  platform::db::Database* keepOpen) {
  year = 0;
  if (path.empty()) return kEmptyPath;

  // The extension is settled by the last "." of the file name. Paths are
  // taken as they stand: no wildcard is expanded.
  std::string full = path;
  // Both separators count, since a path in Windows form is mapped only further down.
  const std::size_t sep = full.find_last_of("/\\");
  const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  std::size_t dot = full.rfind('.');
  // A dot in a folder name is no extension: "/data.old/2006" has none and becomes
  // "/data.old/2006.lvd" when m_strExt is "lvd".
  if (dot != std::string::npos && dot < nameStart) dot = std::string::npos;
  // "2006" and "2006." both take the current extension, while "2006.mdb" keeps its own, which then
  // replaces m_strExt for later calls such as GetAdjacentYearFile.
  if (dot == std::string::npos)
    full += "." + m_strExt;
  else if (dot + 1 == full.size())
    full += m_strExt;
  else
    m_strExt = full.substr(dot + 1);

  // The file's own name, found without case where it differs.
  const std::string local = RealFolderPath(QzLocalPath(full));
  struct stat st {};
  if (local.empty() || ::stat(local.c_str(), &st) != 0) return kNoFile;
  const std::string name = NameOf(local);
  if (name == "." || name == ".." || S_ISDIR(st.st_mode)) return kFolder;
  // The owner's write bit is tested besides access, because access succeeds for the superuser even
  // on a file marked read-only.
  if ((st.st_mode & S_IWUSR) == 0 || ::access(local.c_str(), W_OK) != 0) return kReadOnly;
  if (!name.empty() && name[0] == '.') return kHidden;

  const std::size_t nameDot = name.rfind('.');
  const std::string stem = nameDot == std::string::npos ? name : name.substr(0, nameDot);
  // Nine digits at most, so that the number fits an int. Signs, blanks and letters fail the digit
  // test: "2006" passes, "2006a" and "+2006" do not.
  bool digits = !stem.empty() && stem.size() <= 9;
  for (char c : stem) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  int number = 0;
  if (!digits || !platform::text::parseInt(stem, number) || number < kLowestYear) return kBadYearName;
  year = number;
  folder = FolderOf(local);

  platform::db::Database probe;
  // A database that is already open is never reused for the check; the local probe takes its
  // place.
  platform::db::Database* db = keepOpen && !keepOpen->isOpen() ? keepOpen : &probe;
  bool busy = false;
  if (!OpenDaoDatabase(db, local, &busy)) return busy ? kBusy : kCannotOpen;
  // When keepOpen was used, the probe was never opened and the file stays open for the caller.
  probe.close();
  path = local;
  return 1;
}

void CQzEnvironment::Close() { m_db.close(); }

bool CQzEnvironment::ReadSysTab(bool show) {
  try {
    // The two numbers and five texts must agree with the SELECT list below. Unnamed expressions
    // are called by position from 1000 on, so the third column is Expr1002.
    QZ_Dbset rs(2, 0, 5, &m_db);
    rs.m_strLongName[0] = "PY";
    rs.m_strLongName[1] = "MM";
    for (int i = 0; i < 5; ++i) rs.m_strTextName[static_cast<std::size_t>(i)] = StrFormat("Expr%d", 1002 + i);
    rs.Open("SELECT PY,MM,rtrim(NA),rtrim(KJ),rtrim(AN),rtrim(T1),rtrim(T13) FROM SYSTAB");
    if (rs.IsEOF()) return ShowError(kNoSysTab, show);
    // A year another program left empty (or wrote as 0): no file name could
    // match it, so none is offered.
    if (rs.m_lValue[0] == platform::db::kNullLong || rs.m_lValue[0] < kLowestYear)
      return ShowError(kNoSysTabYear, show);
    if (rs.m_lValue[0] != m_nYear) {
      // Stored before the message is built, which reads m_nYear. The year therefore changes
      // although the function fails.
      m_nYear = static_cast<int>(rs.m_lValue[0]);
      return ShowError(kYearMismatch, show);
    }
    // The row is accepted from here on; a refused one leaves the month and the five texts as they
    // were.
    m_nMonth = platform::db::orZero(rs.m_lValue[1]);
    m_strUnitName = rs.m_strValue[0];
    m_strSupervisor = rs.m_strValue[1];
    m_strIdentCode = rs.m_strValue[2];
    m_strLegal = rs.m_strValue[3];
    m_strT13 = rs.m_strValue[4];
    return true;
  } catch (const platform::db::Error&) {
    // Not a year file (no SYSTAB, or one of another shape).
    return ShowError(kNoSysTab, show);
  }
}

bool CQzEnvironment::LookupOperator(bool show) {
  if (m_strOpno.empty()) return false;
  try {
    QZ_Dbset rs(0, 0, 2, &m_db);
    rs.m_strTextName[0] = "Expr1000";
    rs.m_strTextName[1] = "Expr1001";
    rs.Open("select trim(na),trim(psd) from opr where opno=" + SqlQuote(m_strOpno));
    if (rs.IsEOF()) {
      // A file that has operators but not the system operator is named as
      // damaged.
      const bool others = m_strOpno == "101" &&
                          DaoQueryInt(&m_db, "Select Count(*) From OPR Where Trim(OPNO)<>''") > 0;
      // The count skips blank codes, so a table with nothing but such rows reports kNoSuchOperator
      // even for "101".
      return ShowError(others ? kNoSystemOperator : kNoSuchOperator, show);
    }
    m_strOpName = rs.m_strValue[0];
    m_strPassword = rs.m_strValue[1];
    return true;
  } catch (const platform::db::Error&) {
    return ShowError(kNoSuchOperator, show);
  }
}

bool CQzEnvironment::SelectDefaultOperator(bool show) {
  // Cleared first, so that a failure leaves no operator behind.
  m_strOpno.clear();
  m_strOpName.clear();
  m_strPassword.clear();
  try {
    QZ_Dbset rs(0, 0, 3, &m_db);
    rs.m_strTextName[0] = "Expr1000";
    rs.m_strTextName[1] = "Expr1001";
    rs.m_strTextName[2] = "Expr1002";
    // An operator another program left without a code cannot log in: he is
    // never the default.
    rs.Open("select trim(opno),trim(na),trim(psd) from opr where trim(opno)<>'' order by opno");
    if (rs.IsEOF()) return ShowError(kNoOperators, show);
    // With "101" and "102" the second row is taken. With "101" alone the move runs past the end,
    // and the saved copy restores his values.
    if (rs.m_strValue[0] == "101") {
      const std::vector<std::string> first = rs.m_strValue;
      rs.MoveNext();
      if (rs.IsEOF()) rs.m_strValue = first;
    }
    m_strOpno = rs.m_strValue[0];
    m_strOpName = rs.m_strValue[1];
    m_strPassword = rs.m_strValue[2];
    return true;
  } catch (const platform::db::Error&) {
    return ShowError(kNoOperators, show);
  }
}

bool CQzEnvironment::LoadRights() {
  m_strRights.clear();
  if (!m_db.isOpen()) return false;
  try {
    QZ_Dbset rs(0, 0, 1, &m_db);
    rs.m_strTextName[0] = "Expr1000";
    rs.Open("select trim(pwr) from pwr where opno = " + SqlQuote(m_strOpno));
    if (rs.IsEOF()) return false;
    while (!rs.IsEOF()) {
      m_strRights += rs.m_strValue[0] + " ";
      rs.MoveNext();
    }
    return true;
  } catch (const platform::db::Error&) {
    // An error half-way must not leave part of the rights in force.
    m_strRights.clear();
    return false;
  }
}

// ReadSettings and WriteSettings both build their key here, so they address the same place.
std::string CQzEnvironment::SettingsKey(const std::string& first, const std::string& second) {
  return "Software\\VeZaruv\\" + first + "\\" + second;
}

bool CQzEnvironment::ReadSettings(std::string& dataPath, std::string& opno, const std::string& first,
                                  const std::string& second, std::string& root, int& openMode,
                                  int& listStyle) {
  CQzRegKey key;
  // A key that cannot be opened ends the call before any output variable is touched.
  if (key.Open(HKEY_CURRENT_USER, SettingsKey(first, second)) != CQzRegKey::kSuccess) return false;
  bool all = true;
  // A missing value is only noted, so the values after it are still read.
  auto text = [&](const char* name, std::string& target) {
    if (key.QueryValue(target, name) != CQzRegKey::kSuccess) all = false;
  };
  auto flag = [&](const char* name, int& target) {
    std::string value;
    if (key.QueryValue(value, name) != CQzRegKey::kSuccess) {
      all = false;
      return;
    }
    int number = 0;
    // A value that is present but not a number leaves the target alone and still counts as read.
    if (platform::text::parseInt(value, number)) target = number;
  };
  text("DataDir", dataPath);
  text("Opno", opno);
  text("RootDir", root);
  flag("IsFileDialogOpenMode", openMode);
  flag("ListStyle", listStyle);
  return all;
}

bool CQzEnvironment::WriteSettings(const std::string& dataPath, const std::string& opno,
                                   const std::string& first, const std::string& second,
                                   const std::string& root, int openMode, int listStyle) {
  CQzRegKey key;
  const std::string sub = SettingsKey(first, second);
  // The chain stops at the first failure; values written before it stay written.
  return key.SetString(HKEY_CURRENT_USER, sub, "DataDir", dataPath) == 1 &&
         key.SetString(HKEY_CURRENT_USER, sub, "Opno", opno) == 1 &&
         key.SetString(HKEY_CURRENT_USER, sub, "IsFileDialogOpenMode", platform::text::formatInt(openMode)) == 1 &&
         key.SetString(HKEY_CURRENT_USER, sub, "ListStyle", platform::text::formatInt(listStyle)) == 1 &&
         key.SetString(HKEY_CURRENT_USER, sub, "RootDir", root) == 1;
}

std::string CQzEnvironment::GetAdjacentYearFile(bool previous) const {
  // From 2006 this looks for 2005 or 2007 in the same folder with the same extension. Only
  // existence is tested, none of the file checks.
  const int year = previous ? m_nYear - 1 : m_nYear + 1;
  const std::string path = QzLocalPath(StrFormat("%s/%d.%s", m_strFolder, year, m_strExt));
  return FileExists(path) ? path : std::string();
}

std::string CQzEnvironment::GetUnitName(int refresh) {
  // The result is ignored: after a failed read the text known so far is returned. The other
  // getters do the same.
  if (refresh) ReadSysTab(false);
  return m_strUnitName;
}
std::string CQzEnvironment::GetSupervisorName(int refresh) {
  if (refresh) ReadSysTab(false);
  return m_strSupervisor;
}
std::string CQzEnvironment::GetIdentCode(int refresh) {
  if (refresh) ReadSysTab(false);
  return m_strIdentCode;
}
std::string CQzEnvironment::GetLegalRepresentative(int refresh) {
  if (refresh) ReadSysTab(false);
  return m_strLegal;
}
std::string CQzEnvironment::GetSysTabT13(int refresh) {
  if (refresh) ReadSysTab(false);
  return m_strT13;
}
int CQzEnvironment::GetYear(int refresh) {
  // A silent mismatch still replaces m_nYear by SYSTAB's year, so a refresh can change the year
  // even when it fails.
  if (refresh) ReadSysTab(false);
  return m_nYear;
}
int CQzEnvironment::GetSysTabMonth(int refresh) {
  if (refresh) ReadSysTab(false);
  return m_nMonth;
}

// Changes the copies in memory; no table is written.
void CQzEnvironment::SetSysTabTexts(const std::string& unitName, const std::string& supervisor,
                                    const std::string& legalRepresentative, const std::string& t13) {
  m_strUnitName = unitName;
  m_strSupervisor = supervisor;
  m_strLegal = legalRepresentative;
  m_strT13 = t13;
}

// The operator's name, password and rights and the open database are left as they are, so the
// caller has to keep them in step.
void CQzEnvironment::SetPathAndOperator(const std::string& path, const std::string& opno) {
  m_strPath = path;
  m_strOpno = opno;
}
