#pragma once
// The year-data environment: which year data file is open and who works in
// it. It holds the open year database, the data root, the account-set
// folder, the file path, the year, the identity texts of table SYSTAB and
// the logged-in operator with his rights text; it checks a file before
// opening it (numbered check codes, each with a fixed message), reads the
// operator from OPR, his permission codes from PWR, and reads and writes the
// login settings of the current user.
//
// A year file is named by its four-digit year and the data-file extension
// ("2006.lvd") and lies in an account-set folder below the data root
// (~/Ravonel数据 by default). Paths given in Windows form are mapped through
// QzLocalPath; the extension is compared without case and the file's real
// name is kept.
//
// Open never tests a password: the login dialog compares it.

#include <string>

#include "platform/db/database.h"

class CQzEnvironment {
 public:
  // Check codes; each has a fixed message (CheckMessage).
  enum : int {
    kNoFile = -1,          // the file does not exist
    kEmptyPath = -2,
    kFolder = -4,          // the path names a folder
    kReadOnly = -5,        // not writable for us, or marked read-only
    kSystemFile = -6,      // never on this system
    kHidden = -7,          // the name starts with "."
    kBadYearName = -8,     // the name is not a year of at least 1990
    kNoSysTab = -9,        // SYSTAB has no row
    kYearMismatch = -10,   // SYSTAB.PY differs from the year of the name
    kNoOperators = -11,
    kNoSuchOperator = -12,
    kCannotOpen = -13,     // not a database we can open
    kNoSysTabYear = -14,   // SYSTAB.PY is empty or no year
    // "101" asked for: OPR has other operators, but not him
    kNoSystemOperator = -15,
    // another program holds the file for now (busy, or held whole)
    kBusy = -16,
  };

  CQzEnvironment();
  virtual ~CQzEnvironment();
  CQzEnvironment(const CQzEnvironment&) = delete;
  CQzEnvironment& operator=(const CQzEnvironment&) = delete;

  // Checks, opens and reads a year file and its operator: on success the
  // environment describes the new file and operator (an unknown or empty
  // operator code gives the default operator). When the file check fails,
  // the database that was open stays open.
  bool Open(const std::string& path, const std::string& opno, bool show, const std::string& ext);
  // Open for a login as the operator `opno`: he must be in OPR. A code that
  // is not there fails with check code -12 ("无此操作员！") instead of
  // taking the default operator, an empty code fails without a message; the
  // database is then closed, the opened flag stays false and no operator is
  // left in the environment.
  bool OpenAsOperator(const std::string& path, const std::string& opno, bool show, const std::string& ext);
  // The file checks alone. `path` is completed (extension, real name),
  // `folder` gets the account-set folder and `year` the year of the name.
  bool CheckFile(std::string& path, std::string& folder, int& year, bool show);
  // The same checks without messages: 1 when the file passes, else its
  // check code. The checks open the file once; with `keepOpen` (a closed
  // database) that open is kept there when the file passes.
  int CheckFileCode(std::string& path, std::string& folder, int& year,
                    platform::db::Database* keepOpen = nullptr);
  // Closes the year database; every text and the opened flag stay.
  void Close();
  bool IsOpened() const { return m_bOpened; }
  // Shows the message of the check code when asked; always false.
  bool ShowError(int code, bool show);
  // The message of a check code (empty for another number). -10 names the
  // file name that the year would need.
  std::string CheckMessage(int code) const;

  // Reads SYSTAB into the environment: the year must agree with the file
  // name (-10 otherwise, and the year becomes SYSTAB's).
  bool ReadSysTab(bool show);
  // Code, name and stored password of the operator code; false (no message)
  // for an empty code, -12 when the code is not in OPR.
  bool LookupOperator(bool show);
  // The default operator: the first by code, or the second when the first
  // is the system operator "101" and there is another; -11 without any.
  bool SelectDefaultOperator(bool show);
  // Reads the rights text of the operator: each permission code followed by
  // one blank. False when the database is closed or he has none.
  bool LoadRights();

  // The login settings under HKEY_CURRENT_USER\Software\VeZaruv\<first>\<second>.
  // A missing value leaves the caller's variable; true only when all five
  // values were read.
  bool ReadSettings(std::string& dataPath, std::string& opno, const std::string& first,
                    const std::string& second, std::string& root, int& openMode, int& listStyle);
  // Writes the five values; false at the first that cannot be written.
  bool WriteSettings(const std::string& dataPath, const std::string& opno, const std::string& first,
                     const std::string& second, const std::string& root, int openMode,
                     int listStyle);
  static std::string SettingsKey(const std::string& first, const std::string& second);

  // The next (previous = false) or previous year's file of the same account
  // set when it exists, else an empty text.
  std::string GetAdjacentYearFile(bool previous) const;

  // Getters. A non-zero refresh re-reads SYSTAB (silently) first.
  std::string GetPath() const { return m_strPath; }
  std::string GetFolder() const { return m_strFolder; }
  std::string GetUnitName(int refresh = 0);
  std::string GetSupervisorName(int refresh = 0);
  std::string GetIdentCode(int refresh = 0);
  std::string GetLegalRepresentative(int refresh = 0);
  std::string GetSysTabT13(int refresh = 0);
  int GetYear(int refresh = 0);
  int GetSysTabMonth(int refresh = 0);
  std::string GetOperatorNo() const { return m_strOpno; }
  std::string GetOperatorName() const { return m_strOpName; }
  std::string GetOperatorPassword() const { return m_strPassword; }
  std::string GetRights() const { return m_strRights; }
  std::string GetDataRoot() const { return m_strRoot; }
  std::string GetExtension() const { return m_strExt; }
  int GetOpenMode() const { return m_nOpenMode; }
  int GetListStyle() const { return m_nListStyle; }

  // Setters that keep the environment in step with tables changed elsewhere.
  void SetSysTabTexts(const std::string& unitName, const std::string& supervisor,
                      const std::string& legalRepresentative, const std::string& t13);
  void SetIdentCode(const std::string& code) { m_strIdentCode = code; }
  void SetOperatorName(const std::string& name) { m_strOpName = name; }
  void SetOperatorPassword(const std::string& stored) { m_strPassword = stored; }
  void SetPathAndOperator(const std::string& path, const std::string& opno);
  void SetDataRoot(const std::string& root) { m_strRoot = root; }
  void SetExtension(const std::string& ext) { m_strExt = ext; }
  void SetFlags(int openMode, int listStyle) {
    m_nOpenMode = openMode;
    m_nListStyle = listStyle;
  }

  // The year database (closed when no file is open).
  platform::db::Database* GetDatabase() { return &m_db; }

  // The default data root: ~/Ravonel数据.
  static std::string DefaultDataRoot();
  // `path` with its folder written as the real folder: data files are never
  // opened through a symbolically linked folder (a data root or home kept on
  // another disk), so a file found there is named by where it lies. The
  // file's own name stays; a folder that cannot be resolved leaves `path`.
  static std::string RealFolderPath(const std::string& path);

  // Removes what programs killed while writing left beside the open year
  // file and in the backup folder: temporary files as large as the file
  // (platform/services/temp_files.h) and the new file of a restore that did
  // not finish ("<file>.restoring", as restores used to name it). Called
  // once the year file is open (shared: no restore of it runs elsewhere).
  void RemoveLeftovers();

  // --- Backup settings and the automatic backup (qz_auto_backup.cpp). ---
  // The settings live under HKEY_CURRENT_USER\Software\RoDadi\<type>\<name>
  // (the application's program type and registry name).
  static std::string GetBackupKey();
  // BakMode (1 automatic, 0 manual), BakTime (0 daily, 1 weekly, 2 monthly)
  // and BakPath with their defaults (1, 1, DefaultBackupFolder()).
  void GetBackupSettings(int& mode, int& time, std::string& folder);
  // Stores only the values that differ from the defaults and deletes the
  // others; the folder without a trailing "/" or "\". False when the
  // settings read afterwards are not the ones given (the settings file could
  // not be written: a full disk).
  bool SetBackupSettings(int mode, int time, const std::string& folder);
  // The data root's folder "备份".
  static std::string DefaultBackupFolder();
  // Saves the open year file into a time-stamped archive in the backup
  // folder. Routine (after opening a year file): only when automatic and the
  // last backup (row 0/1) is old enough; the first time only stores today.
  // With `outPath` the archive's path is handed back and no message shown.
  bool AutoBackup(bool routine, std::string* outPath = nullptr);

 protected:
  platform::db::Database m_db;
  std::string m_strRoot;
  int m_nOpenMode = 1;
  int m_nListStyle = 0;
  std::string m_strFolder;
  std::string m_strPath;
  bool m_bOpened = false;
  std::string m_strUnitName;
  std::string m_strSupervisor;
  int m_nYear = 0;
  int m_nMonth = 0;
  std::string m_strOpno;
  std::string m_strOpName;
  std::string m_strIdentCode;
  std::string m_strPassword;
  std::string m_strRights;
  std::string m_strExt;
  std::string m_strLegal;
  std::string m_strT13;

};
