#pragma once
// Formula variables. A variable is a name beginning with "#" whose value is
// itself a formula. Variables belong to a module (nSoft; 0 for the general
// variables) and within the report module to a report (nNo); they are kept
// in the table QZVAR of the year data file:
//
//   QZVAR(nSoft Long, nNo Long, SVAR CHAR(10), SEXP CHAR(200), SNOTE CHAR(60), NTYPE LONG)
//
// NTYPE is the value type the variable must give: 4 number, 5 text, 100 any.

#include <string>
#include <vector>

#include "platform/db/database.h"

class CQzVarItem {
 public:
  CQzVarItem() = default;
  CQzVarItem(std::string name, std::string expression, int type, std::string note)
      : name(std::move(name)), expression(std::move(expression)), type(type),
        note(std::move(note)) {}
  virtual ~CQzVarItem() = default;
  CQzVarItem(const CQzVarItem&) = default;
  CQzVarItem& operator=(const CQzVarItem&) = default;

  // Equal when all four fields are equal (texts byte by byte).
  bool operator==(const CQzVarItem& other) const;
  bool operator!=(const CQzVarItem& other) const { return !(*this == other); }

  std::string name;        // SVAR, with its "#"
  std::string expression;  // SEXP
  int type = 0;            // NTYPE
  std::string note;        // SNOTE
};

class CQzVarSet {
 public:
  // Column widths of QZVAR, counted as the double-byte code page counts.
  static constexpr int kNameWidth = 10;
  static constexpr int kExpressionWidth = 200;
  static constexpr int kNoteWidth = 60;

  CQzVarSet() = default;
  virtual ~CQzVarSet() = default;
  CQzVarSet(const CQzVarSet&) = default;
  CQzVarSet& operator=(const CQzVarSet&) = default;

  // Equal when both hold the same items in the same order; nSoft, nNo and
  // flag do not take part.
  bool operator==(const CQzVarSet& other) const { return items == other.items; }
  bool operator!=(const CQzVarSet& other) const { return !(*this == other); }

  // nSoft, nNo and flag 0, no items.
  void RemoveAll();
  // True with a copy of the first item named exactly `name` (case counts).
  bool Find(const std::string& name, CQzVarItem& out) const;
  // The first item named exactly `name`, or null; valid while the items
  // stay as they are.
  const CQzVarItem* FindItem(const std::string& name) const;
  // Appends the default variables of module nSoft: for module 0 the general
  // ones (#z, #y, #y1; nNo and flag become 0), for another module what its
  // descriptor supplies. The set is not emptied first.
  void SetDefault();
  // Appends the stored variables of (nSoft, nNo), ordered by name, texts
  // without trailing blanks. Database errors are thrown.
  void Load(platform::db::Database* db);
  // Replaces the stored variables of (nSoft, nNo) by the items, in one
  // transaction. Every text is checked against its column width first: an
  // over-long one throws platform::db::Error (field too small) and nothing
  // is changed. Other database errors are thrown as well, after the
  // transaction was rolled back.
  void Save(platform::db::Database* db) const;

  // Item access.
  int GetSize() const { return static_cast<int>(items.size()); }
  CQzVarItem GetAt(int index) const { return items.at(static_cast<std::size_t>(index)); }
  void Add(const CQzVarItem& item) { items.push_back(item); }
  void SetAt(int index, const CQzVarItem& item) { items.at(static_cast<std::size_t>(index)) = item; }

  int nSoft = 0;  // module number
  int nNo = 0;    // report number within the module
  int flag = 0;   // copied with the set, never stored
  std::vector<CQzVarItem> items;
};
