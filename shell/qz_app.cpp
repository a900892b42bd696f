#include "shell/qz_app.h"

#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "forms/qz_data_type.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_registry.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/application.h"
#include "platform/framework/doc_template.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "platform/text/numbers.h"
#include "shell/qz_operator.h"
#include "shell/qz_schema.h"
#include "ui/qz_page_setup.h"
#include "ui/qz_place_dlg.h"

CQzApp::CQzApp() { MapAppCommands(); }

CQzApp::~CQzApp() {
  ReleaseWindows();
  if (&QzGetApp() == this) QzSetApp(nullptr);
  // Templates go before the descriptors' owner may go.
  m_ownTemplates.clear();
  m_logDb.close();
  m_env.Close();
  m_paramDb.close();
}

std::string CQzApp::GetDataVersionText() {
  return StrFormat("%-4d%d", GetDataVersion(), GetDataRevision());
}

void CQzApp::CreateTables(platform::db::Database* db) {
  platform::db::Transaction tx(*db);
  db->execute(qz_schema::kCreateSysTab);
  db->execute(qz_syscs::kCreateTable);
  db->execute(qz_syscs::kCreateIndex);
  // The data-version row is written again at every login; a failure here
  // does not stop the creation.
  db->execute(StrFormat("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(%d,%d,'0',%s)",
                        qz_syscs::kGroupDataVersion, qz_syscs::kDataVersionRow,
                        SqlQuote(GetDataVersionText())),
              false);
  db->execute(qz_schema::kCreateOpr);
  db->execute(qz_schema::kCreatePwr);
  db->execute(qz_schema::kCreatePwrIndex);
  for (const char* sql : qz_schema::kCreateFormTables) db->execute(sql);
  db->execute(qz_schema::kCreateQzVar);
  db->execute(qz_schema::kCreateQzVarIndex);
  CQzPageSetup::CreatePageTables(db);
  CQzPageSetup::CreateFontTable(db);
  for (CQzDataType* type : m_arDataType) type->UpgradeTables(db);
  tx.commit();
}

std::string CQzApp::GetInitialPassword() {
  CQzRegKey key;
  std::string value;
  if (key.GetString(HKEY_CURRENT_USER, kInitialPasswordKey, kInitialPasswordName, value)) return value;
  if (key.GetString(HKEY_LOCAL_MACHINE, kInitialPasswordKey, kInitialPasswordName, value)) return value;
  return {};
}


void CQzApp::InsertDefaultRows(platform::db::Database* db, int year) {
  std::vector<std::string> codes, names;
  GetPowerList(codes, names);
  const std::string initial = GetInitialPassword();

  platform::db::Transaction tx(*db);
  db->execute(StrFormat(qz_schema::kInsertSysTab, year));
  for (const auto& [opno, name] : {std::pair{qz_schema::kSystemOperator, qz_schema::kSystemOperatorName},
                                   std::pair{qz_schema::kSecondOperator, qz_schema::kSecondOperatorName}})
    db->execute(StrFormat("INSERT INTO OPR(OPNO,NA,PSD) VALUES('%s','%s',%s)", opno, name,
                          SqlQuote(QzMakeStoredPassword(initial))));
  db->execute("INSERT INTO PWR(OPNO,PWR) VALUES('101','0001')");
  for (std::size_t i = 1; i < codes.size(); ++i)
    db->execute("INSERT INTO PWR(OPNO,PWR) VALUES('102'," + SqlQuote(codes[i]) + ")");
  QzSetDefaultMonths(db, year);
  for (CQzDataType* type : m_arDataType) type->InsertDefaultRows(db, year);
  tx.commit();
}

namespace {

// The first of `folder` and the folders above it that exists, when it is no
// folder or the user cannot write in it: what keeps a file from being made
// in `folder`. Empty when that folder can be written.
std::string UnwritableFolder(std::filesystem::path folder) {
  std::error_code ec;
  while (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec)) &&
         folder.has_relative_path())
    folder = folder.parent_path();
  if (std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0)
    return {};
  return folder.string();
}

// True when the open database holds no table of its own.
bool HasNoTables(const platform::db::Database& db) {
  for (const platform::db::TableInfo& t : db.tables())
    if (!t.system) return false;
  return true;
}

// What a start killed while making the parameter file under its own name
// left there: an empty file, or a database without any table. A file that
// does not open (another password, not a database, in use) or that has any
// table is the user's, and is not judged.
bool IsHalfMadeParameterFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, path)) return false;
  try {
    return HasNoTables(db);
  } catch (const platform::db::Error&) {
    return false;
  }
}

// Makes the parameter file with its table under a temporary name beside
// `path` and gives it its name by a link, which never replaces a file that
// another copy of the program made meanwhile: a start killed while making it
// leaves only the temporary file, which a later start removes. False when it
// could not be made (the open that follows then reports it).
bool MakeParameterFile(const std::string& path) {
  return QzMakeDataFileBeside(
             path,
             [](platform::db::Database& maker) {
               maker.execute(qz_syscs::kCreateTable);
               maker.execute(qz_syscs::kCreateIndex);
             },
             "paramfile-created", "paramfile-tables") == 0;
}

}  // namespace

std::string CQzApp::GetParameterFilePath() const { return DefaultParameterFilePath(); }

std::string CQzApp::DefaultParameterFilePath() { return platform::xdgDataHome() + "/qzlv/qzlv.PST"; }

bool CQzApp::OpenParameterFile() {
  const std::string path = GetParameterFilePath();
  auto fail = [&]() {
    m_paramDb.close();
    // A file that is not there because its folder cannot be written (a
    // read-only home) needs no new installation: the folder is named.
    std::error_code ec;
    const std::string folder = std::filesystem::exists(std::filesystem::symlink_status(path, ec))
                                   ? std::string()
                                   : UnwritableFolder(std::filesystem::path(path).parent_path());
    // Nor does a path longer than the data layer takes (a deep home): the
    // file itself, or the temporary file beside it that it is made as.
    const bool tooLong = platform::db::Database::isPathTooLong(path) ||
                         (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
                          platform::db::Database::isPathTooLong(platform::tempPathBeside(path)));
    const std::string text = !folder.empty()
                                 ? "文件夹“" + folder + "”不能写入，无法建立参数文件！\n" + path
                             : tooLong ? "路径太长，无法使用参数文件！\n" + path
                                       : "无法使用数据库，请重新安装软件！\n" + path;
    platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);

  bool opened = OpenDaoDatabase(&m_paramDb, path) == 1;
  try {
    if (opened && HasNoTables(m_paramDb)) opened = false;
  } catch (const platform::db::Error&) {
    // Judged by the reads below.
  }
  if (!opened) {
    m_paramDb.close();
    // A half-made file from a killed start is made again; any other file
    // that does not open is not replaced, and start-up ends with the
    // message.
    if (IsHalfMadeParameterFile(path)) {
      try {
        platform::db::Database::removeFile(path);
      } catch (const platform::db::Error&) {
        // Held by another copy of the program: waited for below.
      }
    }
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
      MakeParameterFile(path);
    // Another copy of the program may hold the file exclusively while it
    // makes its table in place. Wait for that (a file nobody holds that
    // still does not open is damaged, and ends start-up as before). Whether
    // it is held is asked before each attempt: the other copy may let it go
    // between a failed attempt and the question.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const bool held = platform::db::Database::isFileInUse(path);
      if (OpenDaoDatabase(&m_paramDb, path)) break;
      if (!held || std::chrono::steady_clock::now() > until) return fail();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  try {
    m_wndRects.Load(&m_paramDb);
    m_nLogSwitch =
        DaoQueryString(&m_paramDb, StrFormat("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=%d And CsN=%d",
                                             qz_syscs::kGroupSwitches, qz_syscs::kLogSwitchRow)) == "0"
            ? 0
            : 1;
    CQzSysCs rows(&m_paramDb);
    CQzSysCs row;
    if (rows.Read(qz_syscs::kGroupUpdateCheck, qz_syscs::kUpdateCheckRow, row) == 1) {
      int options = 0;
      if (!platform::text::parseInt(row.m_strCsVal, options)) options = 0;
      m_nUpdaterOptions = options;
    }
  } catch (const platform::db::Error&) {
    // Opens, but is no parameter file (no SysCsTab of the right shape).
    return fail();
  }
  return true;
}

platform::db::Database* CQzApp::GetYearDatabase() {
  platform::db::Database* db = m_env.GetDatabase();
  return db->isOpen() ? db : nullptr;
}

platform::db::Database* CQzApp::GetParamDatabase() {
  return m_paramDb.isOpen() ? &m_paramDb : nullptr;
}

void CQzApp::GetDefaultVars(int nSoft, CQzVarSet& set) {
  if (CQzDataType* type = FindDataType(nSoft)) type->GetDefaultVars(set);
}

int CQzApp::CallModuleFunction(CCaculateChild* calc, const std::string& name,
                               const std::string& args, std::string* value, int* type) {
  for (CQzDataType* module : m_arDataType)
    if (const int result = module->CallFunction(calc, name, args, value, type)) return result;
  return 0;
}

bool CQzApp::HasPower(const std::string& code) {
  return !code.empty() && m_env.GetRights().find(code) != std::string::npos;
}

// ---- Module registry ----

void CQzApp::AddDataType(CQzDataType* type, platform::DocTemplate* first) {
  if (type && std::find(m_arDataType.begin(), m_arDataType.end(), type) == m_arDataType.end())
    m_arDataType.push_back(type);
  if (!first) return;
  std::unique_ptr<platform::DocTemplate> owned(first);
  if (platform::Application* app = platform::Application::instance())
    app->addDocTemplate(std::move(owned));
  else
    m_ownTemplates.push_back(std::move(owned));
}

CQzDataType* CQzApp::FindDataType(int nSoft) {
  for (CQzDataType* type : m_arDataType)
    if (type->GetSoft() == nSoft) return type;
  return nullptr;
}

CQzDataType* CQzApp::GetCurrentDataType() {
  if (m_nSelectedTab < 0 || m_nSelectedTab >= static_cast<int>(m_arDataType.size())) return nullptr;
  return m_arDataType[static_cast<std::size_t>(m_nSelectedTab)];
}

namespace {

// Removes every later entry whose key equals an earlier one, with its name.
template <class Key>
void RemoveRepeats(std::vector<Key>& keys, std::vector<std::string>& names) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = keys.size(); j-- > i + 1;)
      if (keys[j] == keys[i]) {
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(j));
        if (j < names.size()) names.erase(names.begin() + static_cast<std::ptrdiff_t>(j));
      }
}

}  // namespace

std::string CQzApp::GetPowerName(const std::string& code) {
  std::vector<std::string> codes, names;
  GetPowerList(codes, names);
  for (std::size_t i = 0; i < codes.size() && i < names.size(); ++i)
    if (codes[i] == code) return names[i];
  return {};
}

void CQzApp::GetPowerList(std::vector<std::string>& codes, std::vector<std::string>& names) {
  codes = {"0001", "0006", "0003", "0004", "0005", "0007", "0012"};
  names = {"系统管理", "数据备份", "数据关系检测", "数据关系主题操纵", "特殊打印设置",
           "SQL语言数据维护", "导出文档"};
  for (CQzDataType* type : m_arDataType) {
    std::vector<std::string> c, n;
    type->GetExtraPowers(&c, &n);
    n.resize(c.size());
    codes.insert(codes.end(), c.begin(), c.end());
    names.insert(names.end(), n.begin(), n.end());
  }
  names.resize(codes.size());
  RemoveRepeats(codes, names);
  for (CQzDataType* type : m_arDataType) {
    std::vector<std::string> items, n;
    type->GetPowerItems(&items, &n);
    n.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      codes.push_back(CQzDataType::GetPowerCode(type->GetSoft(), items[i]));
      names.push_back(n[i]);
    }
  }
}

void CQzApp::GetLogOperations(std::vector<int>& numbers, std::vector<std::string>& names) {
  static const std::pair<int, const char*> kOperations[] = {
      {0, "操作员注册"},   {1, "结束工作"},     {2, "年度文件信息"}, {3, "口令更改"},
      {5, "建新年度数据文件"}, {6, "年末转账"},  {7, "设置业务月"},   {19, "设置相关账套"},
      {8, "整理数据文件"}, {9, "整理日志文件"}, {10, "操作员管理"},  {11, "操作日志清理"},
      {12, "新建文档"},    {13, "打开文档"},    {14, "文档模板"},    {15, "文档属性"},
      {16, "文档页面设置"}, {17, "打印文档"},   {18, "套打页面设置"}, {22, "数据备份"},
      {23, "数据恢复"},    {29, "导出文档"},
  };
  numbers.clear();
  names.clear();
  for (const auto& [number, name] : kOperations) {
    numbers.push_back(number);
    names.emplace_back(name);
  }
  for (CQzDataType* type : m_arDataType) {
    std::vector<int> n;
    std::vector<std::string> t;
    type->AddAppLogOperations(&n, &t);
    t.resize(n.size());
    numbers.insert(numbers.end(), n.begin(), n.end());
    names.insert(names.end(), t.begin(), t.end());
  }
  RemoveRepeats(numbers, names);
}

bool CQzApp::CountReferences(platform::db::Database* db, const std::string& kind,
                             const std::string& text, const int* value) {
  const std::string literal = value ? std::to_string(*value) : SqlQuote(text);
  for (CQzDataType* type : m_arDataType) {
    std::vector<std::string> tables, fields, conditions;
    type->GetReferences(kind, &tables, &fields, &conditions);
    for (std::size_t i = 0; i < tables.size() && i < fields.size(); ++i) {
      // Table, field and condition are the modules' own constants.
      std::string sql = StrFormat("SELECT COUNT(*) from %s where %s=%s", tables[i], fields[i], literal);
      if (i < conditions.size() && !conditions[i].empty()) sql += conditions[i];
      try {
        if (DaoQueryInt(db, sql) > 0) return false;
      } catch (const platform::db::Error&) {
        // A count that cannot be made must not let a referenced value go.
        return false;
      }
    }
  }
  return true;
}

void CQzApp::RenameReferences(platform::db::Database* db, const std::string& kind,
                              const std::string& oldText, const std::string& newText,
                              const int* oldValue, const int* newValue) {
  const bool numbers = oldValue && newValue;
  const std::string oldLiteral = numbers ? std::to_string(*oldValue) : SqlQuote(oldText);
  const std::string newLiteral = numbers ? std::to_string(*newValue) : SqlQuote(newText);
  for (CQzDataType* type : m_arDataType) {
    std::vector<std::string> tables, fields, conditions;
    type->GetReferences(kind, &tables, &fields, &conditions);
    for (std::size_t i = 0; i < tables.size() && i < fields.size(); ++i) {
      std::string sql = StrFormat("update %s set %s=%s where %s=%s", tables[i], fields[i], newLiteral,
                                  fields[i], oldLiteral);
      if (i < conditions.size() && !conditions[i].empty()) sql += conditions[i];
      db->execute(sql);
    }
  }
}

void CQzApp::GetCarryItems(std::vector<int>& codes, std::vector<std::string>& names,
                           std::vector<std::string>& tables) {
  codes.clear();
  names.clear();
  tables.clear();
  std::string seen;
  for (CQzDataType* type : m_arDataType) {
    std::vector<int> c;
    std::vector<std::string> n, t;
    type->GetCarryItems(&c, &n, &t);
    n.resize(c.size());
    t.resize(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] >= 100) {
        const std::string key = StrFormat(" %d ", c[i] % 100);
        if (seen.find(key) != std::string::npos) continue;
        seen += key;
      }
      codes.push_back(c[i] + type->GetSoft() * 1000);
      names.push_back(n[i]);
      tables.push_back(t[i]);
    }
  }
}

bool CQzApp::GetCopyTables(platform::db::Database* source, platform::db::Database* target,
                           std::string* failed) {
  std::vector<std::string> tables = {"OPR",        "PWR",           "QZFONT",         "QZPAGESET",
                                     "FIELDWIDTH", "QzFormList",    "QzFormFormula",  "QzFormTopWord",
                                     "QzFormHeadNote", "SysCsTab", "QZVAR"};
  for (CQzDataType* type : m_arDataType) type->GetCopyTables(source, &tables);
  platform::db::Transaction tx(*target);
  for (const std::string& table : tables) {
    if (!DaoAppendTable(source, target, table)) {
      if (failed) *failed = table;
      return false;
    }
  }
  tx.commit();
  return true;
}

void CQzApp::GetDefaultPageSetup(int nFlag, const std::string& fieldMode, CQzPageSetup* record) {
  for (CQzDataType* type : m_arDataType) type->GetDefaultPageSetup(nFlag, fieldMode, record);
}

bool CQzApp::CanDeleteAccount(const std::string& /*table*/, const std::string& /*code*/) { return true; }

bool CQzApp::CanChangeMonth(int month, const std::string& oldDate, const std::string& newDate) {
  for (CQzDataType* type : m_arDataType)
    if (!type->CanChangeMonth(month, oldDate, newDate)) return false;
  return true;
}

void CQzApp::OnMonthChanged(int month, const std::string& oldDate, const std::string& newDate) {
  for (CQzDataType* type : m_arDataType) type->OnMonthChanged(month, oldDate, newDate);
}

void CQzApp::GetPrintFields(int n, int kind, std::vector<int>& numbers, std::vector<std::string>& names,
                            platform::db::Database* db) {
  numbers.clear();
  names.clear();
  for (CQzDataType* type : m_arDataType) type->GetPrintFields(n, kind, &numbers, &names, db);
}

void CQzApp::NotifyModules(int n, const std::string& text) {
  std::unique_ptr<CQzWaitDlg> wait;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) wait = std::make_unique<CQzWaitDlg>();
  for (CQzDataType* type : m_arDataType) type->OnModuleNotify(n, text);
}

std::string CQzApp::GetInterfaceFormats() {
  std::string out;
  for (CQzDataType* type : m_arDataType) out += type->GetModuleText();
  return out;
}

void CQzApp::WriteLog(int operation, const std::string& note) {
  if (&QzGetApp() == this) {
    CQzLogItem(operation, note);
    return;
  }
  // Not the installed application: write into this one's log all the same.
  struct Install {
    QzAppServices* previous;
    explicit Install(QzAppServices* app) : previous(&QzGetApp()) { QzSetApp(app); }
    ~Install() { QzSetApp(previous); }
  } install(this);
  CQzLogItem(operation, note);
}
