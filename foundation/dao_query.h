#pragma once
// Scalar queries and table operations over an open database.
//
// The scalar queries run one SQL text and return the first row's column
// "Expr1000" (so the text must yield its value as an unnamed first
// expression, or name it so): 0, 0.0 or an empty text when there is no row,
// the null marker when the value is NULL. Errors are platform::db::Error,
// passed to the caller.

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/services/services.h"

int DaoQueryInt(platform::db::Database* db, const std::string& sql);
double DaoQueryDouble(platform::db::Database* db, const std::string& sql);
// Without trailing white space.
std::string DaoQueryString(platform::db::Database* db, const std::string& sql);

// Appends every record of `table` in `source` to the same table in `target`.
// Long and Integer fields, Double fields and Text fields are copied (by name);
// a field of any other type makes the function return 0 before anything is
// written. With key fields, a record whose key values the target already
// holds is skipped. Texts lose their trailing blanks; NULLs stay NULL.
// The whole append is one transaction on the target: 1 when every record was
// appended or skipped, 0 on failure (missing table, unsupported field, a
// failing read or insert), and then the target is as before.
// `progress`, when given, is told the position (records done) after each
// record, and with key fields the key values of the record. `failure`,
// when given, gets the message of a database error that made it fail.
int DaoAppendTable(platform::db::Database* source, platform::db::Database* target,
                   const std::string& table, platform::ProgressSink* progress = nullptr,
                   const std::vector<std::string>& keys = {}, std::string* failure = nullptr);

// Copies the records of every user table of the source file into the same
// tables of the existing target file, in one transaction: empty text on
// success, else the message of the first failure (and the target is as
// before). Both files are opened with the password candidates and closed
// again.
std::string DaoCopyAllTables(const std::string& sourcePath, const std::string& targetPath);

// 1 when the table has a field of that name (without case), else 0; a
// missing table throws platform::db::Error.
int DaoFieldExists(platform::db::Database* db, const std::string& table, const std::string& field);

// 1 when the database has a table of that name (without case; the layer's
// system tables included), else 0.
int DaoTableExists(platform::db::Database* db, const std::string& table);
