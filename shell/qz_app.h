#pragma once
// The application object: the single root of the running program. This
// part holds what needs no window: the year-data environment, the window
// rectangles, the parameter file with the log switch and the updater
// options, the document-type texts, the data version, the year-file schema
// (CreateTables) and the default rows of a new year (InsertDefaultRows).
// The windowed start-up, the module registry and the commands build on it.
//
// Lower layers reach it through QzGetApp() (QzAppServices).

#include <functional>
#include <string>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_wnd_rects.h"
#include "platform/db/database.h"
#include "shell/qz_environment.h"

class CQzDataType;

class CQzApp : public QzAppServices {
 public:
  CQzApp();
  ~CQzApp() override;
  CQzApp(const CQzApp&) = delete;
  CQzApp& operator=(const CQzApp&) = delete;

  // The registered module descriptors in registration order (not owned
  // here); the position of a descriptor is its tab in the module box.
  std::vector<CQzDataType*> m_arDataType;
  // The year-data environment of the run.
  CQzEnvironment m_env;
  // Dialog positions, loaded from the parameter file at start-up.
  CQzWndRects m_wndRects;
  // Bitmap of the main window's client area; 0 for none.
  int m_nClientPicture = 0;
  // The left and top margins of the paper record last prepared for printing.
  int m_nPrintOffsetX = 0;
  int m_nPrintOffsetY = 0;
  // Options passed to the updater; read from the parameter file.
  int m_nUpdaterOptions = 3;
  // Document-type texts (GetDocTypeStrings).
  int m_nSoftType = 3;
  std::string m_strVersionLabel;
  std::string m_strFullVersion;
  std::string m_strExt = "lvd";
  std::string m_strFileTypeDesc = "Ravonel单式账数据文件";
  std::string m_strInternalName = "Qzlv";
  std::string m_strProductName = "Ravonel单式账软件";
  std::string m_strModulePrefix;
  // The parameter file, open from start-up to exit.
  platform::db::Database m_paramDb;
  // 1 while operation-log entries are written; 0 when the parameter file
  // switches logging off.
  int m_nLogSwitch = 1;

  // The stored form of an operator password. Until the operator store is
  // installed the text is kept as given.
  std::function<std::string(const std::string& password)> m_fnMakeStoredPassword;

  // Creates the framework schema of a year data file in `db` and lets every
  // module create or upgrade its tables. One transaction: a failing
  // statement raises platform::db::Error and nothing is created.
  void CreateTables(platform::db::Database* db) override;
  // Writes the default rows of a new year file: the identity row, the
  // operators 101 and 102 with the initial password and their rights, the
  // business months, then every module's rows. One transaction.
  virtual void InsertDefaultRows(platform::db::Database* db, int year);
  // The permission catalogue: the application's codes, then the modules'.
  virtual void GetPowerList(std::vector<std::string>& codes, std::vector<std::string>& names);

  // Opens or creates the parameter file (GetParameterFilePath) and reads
  // the window rectangles, the log switch and the updater options. False,
  // after the message "无法使用数据库，请重新安装软件！" with the file's
  // path, when the file cannot be opened or made.
  bool OpenParameterFile();
  // qzlv.PST in the per-user application folder ($XDG_DATA_HOME/qzlv).
  virtual std::string GetParameterFilePath() const;

  virtual int GetDataVersion() { return 7; }
  virtual int GetDataRevision() { return 18; }
  // The data-version row's value: the version left-aligned in 4
  // characters, then the revision ("7   18").
  std::string GetDataVersionText();

  // The initial password of the operators of a new year file: a setting
  // (kInitialPasswordKey, value kInitialPasswordName; the user's value wins
  // over the machine's), empty by default.
  static constexpr const char* kInitialPasswordKey = "Software\\VeZaruv\\Qzlv\\Operators";
  static constexpr const char* kInitialPasswordName = "InitialPassword";
  static std::string GetInitialPassword();

  // QzAppServices.
  platform::db::Database* GetYearDatabase() override;
  platform::db::Database* GetParamDatabase() override;
  std::string GetOperatorNo() override { return m_env.GetOperatorNo(); }
  std::string GetOperatorName() override { return m_env.GetOperatorName(); }
  void GetDefaultVars(int nSoft, CQzVarSet& set) override;
  int CallModuleFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                         std::string* value, int* type) override;
  // True when the operator's rights text holds the code; no operator is
  // excepted.
  bool HasPower(const std::string& code) override;
  std::string GetUnitName(int flag = 0) override { return m_env.GetUnitName(flag); }
  std::string GetSupervisorName(int flag = 0) override { return m_env.GetSupervisorName(flag); }
  int GetYear(int flag = 0) override { return m_env.GetYear(flag); }
  int GetPrintOffsetX() override { return m_nPrintOffsetX; }
  int GetPrintOffsetY() override { return m_nPrintOffsetY; }

  // --- Backup archives (CQzMDBBak, qz_app_archive.cpp). ---
  bool SaveArchive(platform::db::Database* db, const std::string& path) override;
  bool LoadArchive(platform::db::Database* db, const std::string& path, int mode) override;

 private:
  std::string MakeStoredPassword(const std::string& password) const;
};
