#pragma once
// The SQL functions the program's statements call, registered on every
// connection Database opens. The translator (access_sql.h) maps the Access
// names onto them:
//   jet_left(s,n) jet_right(s,n) jet_mid(s,start[,len]) jet_len(s)
//     characters, not bytes; Null gives Null; a negative length or a start
//     below 1 is an error
//   jet_val(s)        the number a text begins with (blanks skipped, "&H"
//                     and "&O" prefixes, "D" or "E" exponents), 0 when none
//   jet_instr([start,]s1,s2[,compare])  1-based position or 0
//   jet_strcomp(s1,s2[,compare])        -1, 0 or 1
//     compare 0 is binary (case kept, GBK order), 1 or none is text order
//     (the text collation); both ignore trailing blanks
//   jet_add(a,b)      joins when an operand is text, else adds
//   jet_cat(a,b)      the & operator: joins, a Null operand taken as empty;
//                     Null when both are Null
//   trim(s) ltrim(s) rtrim(s) upper(s) lower(s)
//                     SQLite's functions of one argument, replaced: blanks
//                     cut, ASCII letters changed, as SQLite's own do
//   Where these take a number as text, a floating-point value is written as a
//   recordset shows it ("3", not "3.0"; "0.3" for 0.1+0.2).
//   jet_like(s,p)     the Like operator (jet_like.h); Null gives Null
//   jet_round(x)      the integer an operand of Mod and "\" is taken as

#include <string_view>

struct sqlite3;

namespace platform::db {

void registerSqlFunctions(sqlite3* db);

// The number a text begins with, as jet_val (Val) reads it.
double jetVal(std::string_view text);

}  // namespace platform::db
