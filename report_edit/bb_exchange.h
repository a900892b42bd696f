#pragma once
// Report data exchange without windows: what an export copies from the year
// data file into the exchange database, how a load list becomes a load plan
// (source table in the exchange database, target table in the year file),
// the check of a received exchange database and the load itself.
//
// A report path text is the report number, and for a child table a
// backslash and the child-table path ("7", "7\1\2").

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "report/bb_table_id.h"

namespace platform::db {
class Database;
}

// One row of the exchange list: the report-up number (in a load the target
// path in the year file), the table's own path in the file it comes from
// and its name.
struct QzExchangeRow {
  std::string upNo;
  std::string source;
  std::string name;
};

// The exchange database's parameter row that names the reporting unit.
inline constexpr int kQzExchangeCs = 9010;
inline constexpr int kQzExchangeUnitCsN = 2;
inline constexpr int kQzExchangeUnitWidth = 40;

// A report's path as shown: its number, and its child-table path after a
// backslash when it has one.
std::string BbPathText(int nNo, const std::string& sSubNo);

// Export: copies the rows' tables from `year` into `exch` (whole mother
// tables, child tables as cells and catalogue row), each with its row's
// report-up number, then writes the unit row. Rows with an empty source are
// skipped. The year file is not
// changed: the catalogue rows whose report-up number the list changed are
// appended to `renumbers` (row as read, row with the new number), for
// QzApplyRenumbers once the archive is written. False when a table the
// year file no longer holds, or one numbered below 0, is listed or a table
// cannot be written (reason shown); database errors are thrown.
bool QzCopyReports(const std::vector<QzExchangeRow>& rows, const std::string& unit,
                   platform::db::Database* year, platform::db::Database* exch,
                   std::vector<std::pair<CBbTableId, CBbTableId>>* renumbers);
void QzApplyRenumbers(const std::vector<std::pair<CBbTableId, CBbTableId>>& renumbers,
                      platform::db::Database* year);

// Whether a table `source` may be loaded as `target`: both split into a
// number (the target's path passes the code check), both mother tables, or
// both child tables with the target's mother table in `existing`.
bool QzCheckTarget(const std::string& source, const std::string& target,
                   const CBbTableIdArray& existing, int* srcNo = nullptr,
                   std::string* srcSub = nullptr, int* dstNo = nullptr,
                   std::string* dstSub = nullptr);

// The load plan of the list rows against the year file's catalogue rows
// `existing`: pairs of sources (number -1 for a placeholder level) and
// targets, and the catalogue as it will look in the changed places.
struct QzLoadPlan {
  CBbTableIdArray sources;
  CBbTableIdArray targets;
  CBbTableIdArray view;
};
QzLoadPlan QzBuildLoadPlan(const std::vector<QzExchangeRow>& rows, const CBbTableIdArray& existing,
                           const std::string& unit);

// Checks a received exchange database before anything of it is used. A
// file that lacks a report table or whose unit name is unfit is refused:
// `problem` holds the message to show. Otherwise every row of the report
// tables is checked (value types, text widths, report numbers, child-table
// paths, sheet sizes of at most 900 x 60, cell positions): a malformed row
// leaves its whole table (mother table or child table) out of the load, and
// a row that names no report is dropped by itself; the catalogue row of a
// mother table whose header row is missing is left out too. What is left out is
// deleted from `exch`; `leftOut` counts the catalogue rows (the rows of the
// load list) that went with it.
struct QzExchangeCheck {
  std::string problem;
  int leftOut = 0;
};
QzExchangeCheck QzCheckExchangeDb(platform::db::Database* exch);

// The list of a received exchange database (one row per catalogue row).
std::vector<QzExchangeRow> QzExchangeList(platform::db::Database* exch);

// The names of the reports the plan replaces whose kept child tables have
// another size than the new sheet ("(n)name" each).
std::vector<std::string> QzSizeChangedReports(const QzLoadPlan& plan, platform::db::Database* exch,
                                              platform::db::Database* year);

// The first target of the plan that two rows of the load list name ("12\\5"),
// empty when every table goes into a table of its own.
std::string QzRepeatedTarget(const QzLoadPlan& plan);

// The child tables the plan writes ("12\\5" each) whose incoming cells lie
// beyond the rows or columns their report will have when they are written
// (the report's own size, or the size of the report the same load writes
// before them): those cells would be left out of the load.
std::vector<std::string> QzCutOffChildTables(const QzLoadPlan& plan, platform::db::Database* exch,
                                             platform::db::Database* year);

// Writes the plan into the year file as one transaction: every report or
// nothing. False (year file unchanged, reason shown where there is one)
// when a table cannot be written; database errors are thrown after the
// rollback. Returns the number of tables written through `written`.
bool QzLoadReports(const QzLoadPlan& plan, platform::db::Database* exch,
                   platform::db::Database* year, int* written = nullptr);
