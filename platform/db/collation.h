#pragma once
// Text comparison as the data files expect it: ASCII letters compare without
// case, trailing blanks are ignored (so "AB  " equals "ab" and "    " equals
// ""), and other characters order as their GBK bytes do (common Chinese
// characters then come in pinyin order). Every text column carries this
// collation, and CHAR(n) columns check their width through qz_fits.

#include <string_view>

struct sqlite3;

namespace platform::db {

// Name of the collation every text column is declared with.
inline constexpr const char* kTextCollation = "QZTEXT";

// Name of the SQL function that checks a CHAR(n) value:
// qz_fits(value, n, 'column') is 1 when the value is NULL or at most n GBK
// bytes wide, and raises the too-long error otherwise.
inline constexpr const char* kFitsFunction = "qz_fits";

// <0, 0 or >0, by the rules above.
int compareText(std::string_view a, std::string_view b);
// The same comparison made character by character, without compareText's
// shortcut for texts that differ at ASCII characters (it gives the same
// sign; tests compare the two).
int compareTextByCharacters(std::string_view a, std::string_view b);

// Registers the collation and qz_fits on a connection.
void registerTextRules(sqlite3* db);

}  // namespace platform::db
