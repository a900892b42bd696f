#pragma once
// The report catalogue: the table bbInfo7 of a year data file, one row per
// mother table (empty sSubNo) and one per child table (sSubNo its path of
// levels joined by backslashes, at most 15 characters). CBbTableId is one
// row, with the operations that read, find, list, rename, renumber, delete
// and copy reports and child tables across all report tables.
//
// The descendants of a child-table path P are the rows whose path begins
// with P and a backslash. A full report path text is the report number, a
// backslash and the child-table path ("12\A\B"), or the number alone.
//
// Every change runs in one transaction (a savepoint inside the caller's):
// when it fails or is refused, the year file is as it was.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

class CBbTableId;
class CBbTableIdArray : public std::vector<CBbTableId> {
 public:
  // Appends a copy; returns its index.
  int Add(const CBbTableId& id);
};

class CBbTableId {
 public:
  static constexpr int kMaxSubNo = 15;

  CBbTableId() = default;
  CBbTableId(int no, std::string subNo, std::string name = {}, std::string rptNo = {})
      : nNo(no), sSubNo(std::move(subNo)), sNa(std::move(name)), srptNo(std::move(rptNo)) {}
  virtual ~CBbTableId() = default;
  CBbTableId(const CBbTableId&) = default;
  CBbTableId& operator=(const CBbTableId&) = default;
  bool operator==(const CBbTableId& o) const {
    return nNo == o.nNo && sSubNo == o.sSubNo && sNa == o.sNa && srptNo == o.srptNo;
  }

  // Number 0, texts empty.
  void Clear();
  // Splits a full report path text: -1 and "" for an empty text; else the
  // first field read as a number (0 when it is none) and the rest after its
  // backslash.
  static void SplitPath(const std::string& path, int& nNo, std::string& sSubNo);
  // Reads one catalogue row into the record (for a mother table, a row whose
  // path is NULL is its row too); false (record unchanged) when there is
  // none.
  bool Load(int no, const std::string& subNo, platform::db::Database* db);
  // Copies the first element with that number and path into the record;
  // its index, or -1.
  int FindIn(int no, const std::string& subNo, const CBbTableIdArray& list);
  // Appends the catalogue rows selected by `condition` (a Where and Order By
  // clause written by the program, never by the user) to `list`, leaving out
  // rows whose number is missing or beyond the range of report numbers;
  // returns the list's new size.
  int List(const std::string& condition, CBbTableIdArray& list, platform::db::Database* db);
  // True when report `no` has child-table cell rows.
  static bool HasChildTables(int no, platform::db::Database* db);
  // Changes the table named by `old` into this record's number, path, name
  // and report-up number: a child table keeps its report, a mother table
  // takes all its tables and variables along. False, with nothing changed,
  // when the change is refused (a taken number or path, an over-long path:
  // with a message; a change between mother and child table: silently).
  bool Renumber(const CBbTableId& old, platform::db::Database* db);
  // Deletes a child table with its descendants, or a whole report with its
  // child tables and variables.
  static void Delete(int no, const std::string& subNo, platform::db::Database* db);
  // Copies report `no` of `source` with its child tables' cell texts into
  // `target`: under the same number when `target` has no report of that
  // number, else under the next free number and a name beginning "复件_".
  // False when `source` has no such report or the copy cannot be written.
  bool Copy(int no, int& newNo, platform::db::Database* target, platform::db::Database* source);
  // Copies the catalogue rows of the child tables of report `no` below
  // `oldPrefix` (all of them when it is empty) under number `newNo` and
  // `newPrefix`. Paths that would grow past 15 characters are skipped.
  bool CopyChildCatalogue(int no, const std::string& oldPrefix, int& newNo,
                          const std::string& newPrefix, platform::db::Database* target,
                          platform::db::Database* source);

  int nNo = 0;
  std::string sSubNo;
  std::string sNa;
  std::string srptNo;

 private:
  bool RenumberChild(const CBbTableId& old, platform::db::Database* db);
  bool RenumberMother(const CBbTableId& old, platform::db::Database* db);
};
