#pragma once
// Translation of the program's data statements, written in the Access
// dialect, into SQLite's:
//   - an unnamed expression in a select list is named "Expr1000",
//     "Expr1001", ... after its position (0-based) in the list;
//   - "+" joins texts when an operand is text and adds numbers otherwise
//     (decided from the operands where they show it, else at run time
//     through jet_add); "&" joins texts; "/" divides as floating point,
//     "\" as integers, Mod is the remainder;
//   - Left, Right, Mid, Len, Val, Instr, StrComp, Trim, RTrim, LTrim, iif,
//     Abs and the aggregates map to the functions of sql_functions.h or to
//     SQLite's own;
//   - Like / Not Like take the Jet wildcards (jet_like); a pattern that is a
//     literal prefix followed by "*" on a column becomes a range on that
//     column, so that an index on it is used;
//   - comparisons between expressions that are not columns compare texts as
//     the columns do (collation QZTEXT);
//   - "..." strings become '...'; Select Top n becomes LIMIT n; Delete * From
//     becomes Delete From.
// Statements the translator cannot read are returned unchanged, so that
// SQLite reports the error with the statement. A statement nested deeper
// than the translator allows (brackets, calls, sub-selects, signs) throws
// Error errc::kTooComplex; translation takes time linear in the length.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

// Translates one data statement (select, insert, update, delete). Pure text
// to text; no cache (translateSql in dialect.h caches).
std::string translateAccessSql(std::string_view sql);

// A translation with what is needed to pick its faster form. A prefix that
// may begin the text of a number ("10*") needs, on a number column, a second
// test of the column's numbers, which keeps SQLite from a plain index range.
// textColumnsSql is the form without that test, valid when every column of
// prefixColumns is a text column in each of `tables` that has it; it is
// empty when there is no such prefix.
struct AccessTranslation {
  std::string sql;
  std::string textColumnsSql;
  std::vector<std::string> prefixColumns;
  std::vector<std::string> tables;  // tables the statement names
};
std::optional<AccessTranslation> translateAccessSqlFully(std::string_view sql);

// As translateAccessSql, but nothing when the translator cannot read the
// text (which translateAccessSql then returns unchanged).
std::optional<std::string> tryTranslateAccessSql(std::string_view sql);

}  // namespace platform::db
