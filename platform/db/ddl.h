#pragma once
// Translation of the data-definition statements the program runs, written
// for the Jet engine, into SQLite's.
//
//   CREATE TABLE t (c type [(n)] [constraints], ..., [CONSTRAINT k ...])
//     Jet types are declared as LONG (also INTEGER, INT), SHORT (SMALLINT),
//     DOUBLE (FLOAT, NUMBER), SINGLE (REAL), TEXT(n) (CHAR, VARCHAR, ...;
//     255 without a size), LONGTEXT (MEMO), DATETIME (DATE, TIME), BIT
//     (BOOLEAN, YESNO), BYTE, CURRENCY (MONEY), LONGBINARY (OLEOBJECT) and
//     COUNTER (AUTOINCREMENT, an INTEGER PRIMARY KEY AUTOINCREMENT). Every
//     text column gets the text collation; a TEXT(n) column also checks its
//     width in GBK bytes. Tabs and line breaks count as blanks.
//   CREATE [UNIQUE] INDEX i ON t (cols) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
//     Jet index names belong to their table while SQLite's share one name
//     space with the tables, so the index is created as "t.i".
//   DROP INDEX i ON t          -> DROP INDEX "t.i"
//   ALTER TABLE t ADD [COLUMN] c type ...   (one column, translated as above)
//   ALTER TABLE t DROP [COLUMN] c
//   ALTER TABLE t ALTER [COLUMN] c type   (not a single SQLite statement:
//     Database rebuilds the table; see parseAlterColumn)
//   DROP TABLE t               (unchanged)
// Any other statement is returned unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace platform::db {

// True when the statement starts with CREATE, ALTER or DROP.
bool isDdl(std::string_view sql);

// The SQLite form of a Jet DDL statement, or the text unchanged when it is
// not DDL. Throws Error (errc::kSyntax) for DDL it cannot translate, such as
// ALTER COLUMN or a CHAR size that is not a number.
std::string translateDdl(std::string_view sql);

// The parts of "ALTER TABLE t ALTER [COLUMN] c type", or nothing when the
// statement has another form. `definition` is the Jet column definition
// (name, type and constraints) that replaces the old one.
struct AlterColumn {
  std::string table;
  std::string column;
  std::string definition;
};
std::optional<AlterColumn> parseAlterColumn(std::string_view sql);

// SQLite's name of Jet index `index` on table `table`.
std::string sqliteIndexName(std::string_view table, std::string_view index);

}  // namespace platform::db
