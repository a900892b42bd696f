#include "shell/qz_app.h"

#include <filesystem>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_registry.h"
#include "foundation/qz_sys_cs.h"
#include "forms/qz_data_type.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"
#include "shell/qz_month.h"
#include "shell/qz_schema.h"
#include "ui/qz_page_setup.h"

CQzApp::CQzApp() { MapAppCommands(); }

CQzApp::~CQzApp() {
  ReleaseWindows();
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

std::string CQzApp::MakeStoredPassword(const std::string& password) const {
  return m_fnMakeStoredPassword ? m_fnMakeStoredPassword(password) : password;
}

std::string CQzApp::GetInitialPassword() {
  CQzRegKey key;
  std::string value;
  if (key.GetString(HKEY_CURRENT_USER, kInitialPasswordKey, kInitialPasswordName, value)) return value;
  if (key.GetString(HKEY_LOCAL_MACHINE, kInitialPasswordKey, kInitialPasswordName, value)) return value;
  return {};
}

void CQzApp::GetPowerList(std::vector<std::string>& codes, std::vector<std::string>& names) {
  codes = {"0001", "0006", "0003", "0004", "0005", "0007", "0012"};
  names = {"系统管理", "数据备份", "数据关系检测", "数据关系主题操纵", "特殊打印设置",
           "SQL语言数据维护", "导出文档"};
}

void CQzApp::InsertDefaultRows(platform::db::Database* db, int year) {
  std::vector<std::string> codes, names;
  GetPowerList(codes, names);
  const std::string stored = SqlQuote(MakeStoredPassword(GetInitialPassword()));

  platform::db::Transaction tx(*db);
  db->execute(StrFormat(qz_schema::kInsertSysTab, year));
  for (const auto& [opno, name] : {std::pair{qz_schema::kSystemOperator, qz_schema::kSystemOperatorName},
                                   std::pair{qz_schema::kSecondOperator, qz_schema::kSecondOperatorName}})
    db->execute(StrFormat("INSERT INTO OPR(OPNO,NA,PSD) VALUES('%s','%s',%s)", opno, name, stored));
  db->execute("INSERT INTO PWR(OPNO,PWR) VALUES('101','0001')");
  for (std::size_t i = 1; i < codes.size(); ++i)
    db->execute("INSERT INTO PWR(OPNO,PWR) VALUES('102'," + SqlQuote(codes[i]) + ")");
  QzSetDefaultMonths(db, year);
  for (CQzDataType* type : m_arDataType) type->InsertDefaultRows(db, year);
  tx.commit();
}

std::string CQzApp::GetParameterFilePath() const {
  return platform::xdgDataHome() + "/qzlv/qzlv.PST";
}

bool CQzApp::OpenParameterFile() {
  const std::string path = GetParameterFilePath();
  auto fail = [&]() {
    m_paramDb.close();
    platform::messageBox("无法使用数据库，请重新安装软件！\n" + path, "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);

  if (!OpenDaoDatabase(&m_paramDb, path)) {
    // A file that exists but does not open is not replaced: creating over
    // it fails and start-up ends with the message.
    if (!CreateDaoDatabase(&m_paramDb, path)) return fail();
    try {
      m_paramDb.execute(qz_syscs::kCreateTable);
      m_paramDb.execute(qz_syscs::kCreateIndex);
    } catch (const platform::db::Error&) {
      return fail();
    }
    // Created exclusively; the program keeps it open shared.
    m_paramDb.close();
    if (!OpenDaoDatabase(&m_paramDb, path)) return fail();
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

void CQzApp::GetDefaultVars(int /*nSoft*/, CQzVarSet& /*set*/) {
  // Answered by the module descriptors through the module registry.
}

int CQzApp::CallModuleFunction(CCaculateChild* /*calc*/, const std::string& /*name*/,
                               const std::string& /*args*/, std::string* /*value*/, int* /*type*/) {
  // Answered by the module descriptors through the module registry.
  return 0;
}

bool CQzApp::HasPower(const std::string& code) {
  return !code.empty() && m_env.GetRights().find(code) != std::string::npos;
}
