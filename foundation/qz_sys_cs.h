#pragma once
// Parameter rows: the key/value table SysCsTab that the parameter file and
// every year data file hold. A row is addressed by a group number (Cs) and a
// number within the group (CsN, may be negative) and carries a name (CsNa)
// and a value (CsVal), both CHAR(200) texts read without trailing blanks.
//
//   CQzSysCs rec(&db);
//   std::string months = rec.GetValue(4, 13);
//   CQzSysCs row;
//   row.Set(9142, 1, "自动更新检测参数", "3");
//   row.Replace(row, &db);           // delete and insert, in one transaction
//
// The database of an operation is its database argument when given, else
// the record's own; without either the operation does nothing (those with
// a result return -1). Database errors are platform::db::Error and pass to
// the caller.
//
// List form: a text array stored under a key (Cs, CsN, CsNa = the key number
// written with "%d"), one row per element whose CsVal is the element's
// index written with "%3d" followed by its text; reading orders by CsVal and
// drops the three index characters. A list holds at most 1,000 elements of
// at most 197 bytes each (as the double-byte code page counts them).

#include <string>
#include <vector>

#include "platform/db/database.h"

class CQzSysCs {
 public:
  // Execute options of Insert: with kFailOnError a failing statement throws;
  // with 0 it is only recorded in the database's lastError() and Insert
  // returns 0.
  static constexpr int kFailOnError = 128;

  // Limits of the list form.
  static constexpr int kMaxListElements = 1000;
  static constexpr int kMaxListElementWidth = 197;

  CQzSysCs() = default;
  explicit CQzSysCs(platform::db::Database* db) : m_pDatabase(db) {}
  // A copy made by construction has no database; an assignment copies the
  // four row values and keeps the target's database.
  CQzSysCs(const CQzSysCs& other);
  CQzSysCs& operator=(const CQzSysCs& other);

  platform::db::Database* m_pDatabase = nullptr;
  int m_nCs = 0;
  int m_nCsN = 0;
  std::string m_strCsNa;
  std::string m_strCsVal;

  void Set(int cs, int csN, const std::string& name, const std::string& value);
  void Clear();

  // On the record's own database: the value of the row, empty when there is
  // no row (or no database).
  std::string GetValue(int cs, int csN) const;
  // The value read as a number: -1 when it is empty, 0 when it does not
  // start with a number.
  double GetDouble(int cs, int csN) const;

  // Deletes the row.
  void Delete(int cs, int csN, platform::db::Database* db = nullptr) const;
  // Inserts the record's four values as a row. 1 when written; 0 when the
  // statement failed under options 0; -1 without a database.
  int Insert(CQzSysCs record, platform::db::Database* db = nullptr, int options = kFailOnError) const;
  // Replaces the row (Cs, CsN) of the record by the record: delete and
  // insert in one transaction, so that a failure leaves the old row.
  void Replace(const CQzSysCs& record, platform::db::Database* db = nullptr) const;

  // Fills `record` with the row (its database is kept): 1 when the row
  // exists, 0 when not (the record is then cleared), -1 without a database.
  int Read(int cs, int csN, CQzSysCs& record, platform::db::Database* db = nullptr) const;
  // Appends one record (without database) per row of the group, in CsN
  // order; the number appended, -1 without a database.
  int ReadAll(int cs, std::vector<CQzSysCs>& records, platform::db::Database* db = nullptr) const;
  // Sets the value of the row.
  void UpdateValue(int cs, int csN, const std::string& value, platform::db::Database* db = nullptr) const;

  // List form. ReadList empties `list` and fills it in stored order; the
  // count, -1 without a database.
  int ReadList(int cs, int csN, int key, std::vector<std::string>& list,
               platform::db::Database* db = nullptr) const;
  // Writes the elements as rows, in one transaction. A list that cannot be
  // stored whole (too many elements, an element too long) is refused with a
  // platform::db::Error before anything is written. Needs `db`.
  void InsertList(int cs, int csN, int key, const std::vector<std::string>& list,
                  platform::db::Database* db) const;
  void DeleteList(int cs, int csN, int key, platform::db::Database* db = nullptr) const;
  // Replaces the stored list by `list`: checked first, then deleted and
  // written in one transaction, so a refused or failing list leaves the
  // stored one.
  void ReplaceList(int cs, int csN, int key, const std::vector<std::string>& list,
                   platform::db::Database* db = nullptr) const;

  // Throws platform::db::Error (errc::kFieldTooSmall) when the list cannot
  // be stored whole.
  static void CheckList(const std::vector<std::string>& list);

 private:
  platform::db::Database* Db(platform::db::Database* db) const { return db ? db : m_pDatabase; }
};

// The groups of SysCsTab that the program uses, with their fixed rows.
namespace qz_syscs {

// The table, as created in the parameter file and every year file.
inline constexpr char kCreateTable[] =
    "CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\t\tCSNA CHAR(200),CSVAL CHAR(200))";
inline constexpr char kCreateIndex[] = "CREATE Index SYSCSTAB On SysCsTab(CS)";

// 0: program switches. CsN 0 (parameter file): the operation log, on unless
// the value is "0"; CsN 1: the date of the last automatic backup, "%Y%m%d".
inline constexpr int kGroupSwitches = 0;
inline constexpr int kLogSwitchRow = 0;
inline constexpr char kLogSwitchName[] = "日志开关";
inline constexpr int kLastBackupRow = 1;
inline constexpr char kLastBackupName[] = "最近一次数据备份时间";

// 1: integer options of the account dialog (CsN 2 and 6); 1 when missing.
inline constexpr int kGroupAccountOptions = 1;

// 4 (year file): business months. CsN 1..12 named "%s月起始日" hold each
// month's first day as an 8-character date; CsN 13 named "十二月结束日" the
// year's last day ("%d1231" by default).
inline constexpr int kGroupBusinessMonths = 4;
inline constexpr char kMonthStartNameFormat[] = "%s月起始日";
inline constexpr int kYearEndRow = 13;
inline constexpr char kYearEndName[] = "十二月结束日";
inline constexpr char kYearEndDefaultFormat[] = "%d1231";

// 6: deleted from a new year file made from the previous one.
inline constexpr int kGroupDroppedOnNewYear = 6;

// 1000..1002: histories of the three text boxes of the grid's find dialog,
// CsN 0 (the newest) to 50; a new text is inserted as CsN 0 after shifting
// the others up and dropping those beyond 50. 1003: its whole-match check
// box in CsN 0 ("0" or "1").
inline constexpr int kGroupFindHistory1 = 1000;
inline constexpr int kGroupFindHistory2 = 1001;
inline constexpr int kGroupFindHistory3 = 1002;
inline constexpr int kGroupFindWholeMatch = 1003;
inline constexpr int kFindHistoryLastRow = 50;
inline constexpr char kSqlShiftHistory[] = "Update SysCsTab Set CsN=CsN+1 Where Cs=%d";
inline constexpr char kSqlTrimHistory[] = "Delete From SysCsTab Where Cs=%d And CsN>50";

// 1201 (parameter file): CsN -1 the main-frame layout "%d %d %d"; CsN -2
// the index of the selected module tab; CsN = a module number: the style
// bits of that module's pane ("%d").
inline constexpr int kGroupPanes = 1201;
inline constexpr int kMainFrameLayoutRow = -1;
inline constexpr char kMainFrameLayoutFormat[] = "%d %d %d";
inline constexpr int kModuleTabRow = -2;
inline constexpr char kModuleTabName[] = "初始模块标签索引";

// 9000 (parameter file): text lists of the form documents in list form,
// CsN = document kind, key = template number; also deleted from a new year
// file.
inline constexpr int kGroupDocumentTexts = 9000;
// 9001 (parameter file): window rectangles, CsN = window id, CsVal
// "%d %d %d %d" (left, top, right, bottom).
inline constexpr int kGroupWindowRects = 9001;
// 9002: list-print settings, CsN = the list's id.
inline constexpr int kGroupListPrint = 9002;
// 9005 (year file): data-relation check topics, CsN = topic number.
inline constexpr int kGroupCheckTopics = 9005;
// 9006 (parameter file), CsN 1: folder of the backup and restore dialogs.
inline constexpr int kGroupBackupFolder = 9006;
inline constexpr int kBackupFolderRow = 1;
// 9009, CsN 10 (write) and 11 (read): folders of template-structure files.
inline constexpr int kGroupStructureFolders = 9009;
inline constexpr int kStructureWriteRow = 10;
inline constexpr int kStructureReadRow = 11;
inline constexpr char kStructureFolderName[] = "文档结构文件";
// 9010: report data exchange. CsN 2: the reporting unit's name; rows named
// "报表数据文件": folders of report data files.
inline constexpr int kGroupReportExchange = 9010;
inline constexpr int kReportingUnitRow = 2;
inline constexpr char kReportingUnitName[] = "上报表单位名称";
inline constexpr char kReportDataFolderName[] = "报表数据文件";
// 9011 (year file): rows keyed by account class.
inline constexpr int kGroupAccountClassRows = 9011;
// 9133 (year file), CsN 1 and 2: data-format version and revision.
inline constexpr int kGroupDataVersion = 9133;
inline constexpr int kDataVersionRow = 1;
inline constexpr int kDataRevisionRow = 2;
// 9139 (year file), CsN 1: folder of the form view's load-text command.
inline constexpr int kGroupLoadTextFolder = 9139;
inline constexpr int kLoadTextFolderRow = 1;
// 9142 (parameter file), CsN 1: options of the update check, an integer.
inline constexpr int kGroupUpdateCheck = 9142;
inline constexpr int kUpdateCheckRow = 1;
inline constexpr char kUpdateCheckName[] = "自动更新检测参数";
// 9150 (year file): six rows per account class, CsN = class * 6 + 0..5.
inline constexpr int kGroupAccountClassSix = 9150;

// Other groups are numbered by their callers at run time: the fixed-position
// print items and the report module's user-defined fields (not below 1000).

}  // namespace qz_syscs
