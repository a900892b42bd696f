#pragma once
// QZ_Dbset: a read-only recordset over SQL text whose columns are chosen at
// run time. The caller says how many long, double and text columns it wants,
// names them (result-column names, matched without case; unnamed expressions
// are "Expr1000", "Expr1001", ... by select-list position), opens the SQL
// text and reads the current record's values from the three value arrays:
//
//   QZ_Dbset rs(1, 0, 1, db);
//   rs.m_strLongName[0] = "Cs";
//   rs.m_strTextName[0] = "Expr1001";
//   rs.Open("Select Cs,Rtrim(CsVal) From SysCsTab Where Cs=9001");
//   while (!rs.IsEOF()) { use(rs.m_lValue[0], rs.m_strValue[0]); rs.MoveNext(); }
//
// A NULL reads as the null marker (1246576928, -9.123e19, empty text). Text
// values are read whole and lose their trailing white space. Errors (bad SQL,
// a missing table, a name the result does not have, a statement that is not
// a query) are platform::db::Error, thrown out of Open.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/recordset.h"

class QZ_Dbset {
 public:
  QZ_Dbset(int nLongs, int nDoubles, int nTexts, platform::db::Database* db);
  virtual ~QZ_Dbset();
  QZ_Dbset(const QZ_Dbset&) = delete;
  QZ_Dbset& operator=(const QZ_Dbset&) = delete;

  int m_nLongs;
  int m_nDoubles;
  int m_nTexts;
  int m_nTextSize = 255;  // kept for callers; texts are read whole regardless
  std::vector<long> m_lValue;
  std::vector<double> m_dValue;
  std::vector<std::string> m_strValue;
  std::vector<std::string> m_strLongName;
  std::vector<std::string> m_strDoubleName;
  std::vector<std::string> m_strTextName;
  int m_nFields;

  virtual std::string GetDefaultDBName() { return {}; }
  virtual std::string GetDefaultSQL() { return {}; }

  // Opens the SQL text, binds the named columns and reads the first record.
  // An open recordset is closed first.
  void Open(const std::string& sql);
  void Close();
  bool IsOpen() const;
  bool IsEOF() const;
  // Moves to the next record and reads it; throws at the end.
  void MoveNext();
  // Moves to the last record and reads it; throws when there is none.
  void MoveLast();
  // Records visited so far (all of them after MoveLast).
  long GetRecordCount() const;

 protected:
  // Reads the current record into the value arrays (longs, then doubles,
  // then texts), then trims the trailing white space of every text.
  virtual void DoFieldExchange();

 private:
  platform::db::Database* m_pDatabase;
  std::unique_ptr<platform::db::Recordset> m_rs;
  std::vector<int> m_longCol, m_doubleCol, m_textCol;
};
