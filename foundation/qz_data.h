#pragma once
// The code-table engine. Many tables hold records with a hierarchical code
// whose levels are joined by a separator (1001, 1001-01, 1001-01-03), a
// name and further values. CQzData holds one such record as three arrays of
// values (longs, doubles, texts); a subclass describes its table through
// the virtual hooks (table name, marked field names, field rules, the
// tables that refer to its codes), and the engine builds every statement
// from that description: selection of a code, its subtree or its children,
// numeric ordering of codes, insertion, re-coding of descendants, deletion,
// and the editing operations on top of them.
//
// Field names in GetTableDef may carry one marker in front:
//   "#"        key field (identifies a record; compared by IsSameValues)
//   "#S#NAME"  the code field, a key text field with level separator S
//   "?"        the name field (a text field)
//   "|"        the level field (a long field): the number of levels of the
//              record's code
//
// Modes of selection: 0 the record itself, 1 the code's subtree (the code
// and every code below it), 2 the code's direct children.
//
// Every writing operation runs as one transaction over the record, its
// descendants and the rows of other tables that refer to it. Messages go
// through platform::messageBox; database errors other than the refusal of
// a record (a duplicate key, a text too long) pass to the caller as
// platform::db::Error.

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class Database;
}
class QZ_Dbset;

// A text value written into SQL: between single quotes, every embedded
// single quote doubled. SqlQuote("O'K") == "'O''K'".
[[nodiscard]] std::string SqlQuote(std::string_view value);

// A text made literal inside a Like pattern (before quoting): the
// wildcards *, ?, # and [ are each put in brackets, so that a code holding
// them matches only itself. SqlLikeLiteral("1*2") == "1[*]2".
[[nodiscard]] std::string SqlLikeLiteral(std::string_view value);

// Where the description puts its special fields. Counts are the sizes of
// the three value arrays; indexes are -1 when the table has no such field.
struct CQzTableInfo {
  int m_nLongs = 0;
  int m_nDoubles = 0;
  int m_nTexts = 0;
  int m_nCode = -1;   // among the text fields
  int m_nName = -1;   // among the text fields
  int m_nLevel = -1;  // among the long fields
};

// The validation rule of one field.
class CQzFieldRule {
 public:
  // Fills caption, type, the two numbers and the may-be-empty flag.
  void Set(const std::string& caption, const std::string& type, int first, int second,
           int mayBeEmpty);

  std::string m_strField;    // field name, markers removed
  std::string m_strCaption;  // caption used in messages
  std::string m_strText;     // the value under test, as text
  std::string m_strType;     // input type ("NUMBER 1 13", "CLASSNOSTRING", ...); empty: anything
  int m_bMayBeEmpty = 1;     // 0: an empty text value is refused
  int m_nFirst = 0;          // first number of the input type
  int m_nSecond = 0;         // second number of the input type
};

class CQzData {
 public:
  CQzData() = default;
  CQzData(const CQzData& other) { CopyFrom(other); }
  CQzData& operator=(const CQzData& other) {
    CopyFrom(other);
    return *this;
  }
  virtual ~CQzData() = default;

  // ---- hooks ----
  // Sets every long and double value to 0 and every text to empty.
  virtual void Clear();
  // The table name and one name per field (names arrives sized to the
  // number of fields, in field order: longs, doubles, texts).
  virtual void GetTableDef(std::string& table, std::vector<std::string>& names);
  // Sizes the three value arrays.
  virtual void InitFields();
  // Appends texts "table Where condition" (no "Select"), each selecting
  // the rows of another table that use this record's code or one below it.
  virtual void GetReferenceQueries(std::vector<std::string>& queries);
  // Rewrites the rows of other tables from old's code to this record's code.
  virtual void UpdateReferences(platform::db::Database* db, CQzData& old);
  // Sets the rules of the fields that are validated (one rule per field,
  // defaults already set).
  virtual void GetFieldRules(std::vector<CQzFieldRule>& rules);
  // May clear change flags of the record at hand before values edited for
  // several records are written to it.
  virtual void MergeEditValue(platform::db::Database* db, CQzData& flags, CQzData& values);
  // 1 may be deleted, 0 refused (message says why), 2 merge into the parent.
  virtual int CheckDelete(platform::db::Database* db, std::string& message);
  // True when every key field equals other's (doubles within 1e-7).
  virtual bool IsSameValues(const CQzData& other);
  virtual bool CheckFieldValue(CQzFieldRule& rule);
  virtual std::string BuildWhere(const CQzTableInfo& info, const std::string& separator,
                                 const std::vector<std::string>& names,
                                 const std::vector<int>& keyFlags, int mode);
  virtual std::string BuildOrderBy(int codeIndex, const std::string& separator,
                                   const std::vector<std::string>& names, int mode);
  virtual bool IsReferenced(platform::db::Database* db);
  // True when a reference query counts a row; queries whose table (first
  // word) is one of `except` (ASCII case ignored) are skipped.
  virtual bool IsReferencedExcept(platform::db::Database* db,
                                  const std::vector<std::string>& except);

  // ---- record and description ----
  void CopyFrom(const CQzData& other);
  // Calls InitFields and GetTableDef and resolves the markers.
  void GetTableInfo(std::string& table, CQzTableInfo& info, std::string& separator,
                    std::vector<std::string>& names, std::vector<int>& keyFlags);
  // Copies from source every field whose key flag equals flag.
  void CopyFieldsWithFlag(const CQzData& source, const std::vector<int>& keyFlags, int flag);
  static std::string JoinFieldNames(const std::vector<std::string>& names);
  // The values in field order, joined by ",": longs "%d", doubles "%lf",
  // texts quoted.
  std::string FormatValues() const;
  // "Set ..." assigning the changed fields; the level field moves by the
  // difference of levels and the code field replaces old's code prefix.
  std::string BuildSetClause(const CQzData& old, const CQzTableInfo& info,
                             const std::vector<std::string>& names,
                             const std::vector<int>& changeFlags) const;
  // Names the recordset's long, double and text columns after the fields.
  static void SetRecordsetNames(QZ_Dbset& rs, const CQzTableInfo& info,
                                const std::vector<std::string>& names);
  // Reads the first matching record into this object (texts without
  // trailing blanks) and returns how many match; 0 leaves it unchanged.
  // A selection that cannot be read is shown with its SQL and counts 0,
  // except a file another program holds: that passes to the caller as the
  // busy Error (platform::db::isBusy), so that it is never taken for a
  // missing record. SelectAll does the same.
  int Select(platform::db::Database* db, int mode, int order);
  // Appends every matching record to records and returns how many; an
  // empty where/orderBy text means the mode's own. The object is left
  // holding the last record read.
  int SelectAll(platform::db::Database* db, std::vector<CQzData>& records, int mode,
                const std::string& where = {}, const std::string& orderBy = {});
  // Validates the record before it is written; messages when asked.
  bool CheckFields(bool message);

  // ---- editing operations ----
  bool Insert(platform::db::Database* db, bool message);
  // This object holds the new values; old the record as it was.
  bool Modify(platform::db::Database* db, const CQzData& old, bool message);
  bool DeleteCode(platform::db::Database* db, bool message);
  // Copies source's subtree from sourceDb to the place of this record's
  // code in targetDb.
  bool Paste(platform::db::Database* targetDb, platform::db::Database* sourceDb,
             const CQzData& source, bool message);
  // The next free code below this record's code.
  std::string GetNextCode(platform::db::Database* db);
  // The longest code of this record's subtree (0 without a code field).
  int GetMaxCodeLength(platform::db::Database* db);
  // The code and each prefix of it that ends before a separator, shortest
  // first; returns their number (0 for an empty code).
  static int GetAncestorCodes(std::vector<std::string>& codes, const std::string& code,
                              char separator);
  // Appends the subtree below this record's code, depth first, each name
  // indented by two blanks a level below the first. The table is read with
  // one query, whatever the depth.
  void ReadChildren(platform::db::Database* db, std::vector<CQzData>& records);
  // Appends every record below this record's code, depth first (one query).
  void CollectDescendants(platform::db::Database* db, std::vector<CQzData>& records);
  // The names from the top level down to this record, joined by "/".
  int GetNamePath(platform::db::Database* db, std::string& path,
                  std::vector<std::string>& codes, std::vector<std::string>& names);
  void GetCommonValues(platform::db::Database* db, CQzData& flags, CQzData& common,
                       std::vector<CQzData>& selection);
  void ApplyCommonValues(platform::db::Database* db, const CQzData& flags,
                         const CQzData& values, std::vector<CQzData>& selection);

  std::vector<long> m_lValue;
  std::vector<double> m_dValue;
  std::vector<std::string> m_strValue;
  std::vector<int> m_nFlag;  // carried with the record; the engine does not read it

 protected:
  int InsertRecord(int options, platform::db::Database* db);
  void UpdateDescendants(platform::db::Database* db, const CQzData& old);
  void DeleteWhere(int options, int mode, platform::db::Database* db);

 private:
  struct Description;
  Description Describe();
  std::string CodeOf(const Description& d) const;
  // Select/SelectAll/GetMaxCodeLength on other values, leaving this
  // object's values as they are.
  int SelectOther(platform::db::Database* db, CQzData& record, int mode, int order);
  // ReadChildren (names indented) and CollectDescendants.
  void AppendSubtree(platform::db::Database* db, std::vector<CQzData>& records, bool indentNames);
  int CountKey(platform::db::Database* db, int mode);
  // The widest code the code field's rule allows (its second number); 0
  // sets no limit.
  int CodeWidthLimit(const Description& d);
  bool ModifyInTransaction(platform::db::Database* db, const CQzData& old, bool message);
};
