#pragma once
// A fingerprint of stored rows, to tell whether they changed between the
// read a window shows and the write that would replace them.

#include <string>

#include "platform/db/prepared_statement.h"

namespace platform::db {

// Steps `st` to its end and returns the count of its rows and an FNV-1a hash
// over the first `columns` columns of each, field by field, a NULL apart
// from any text ("<count>:<16 hex digits>"). Equal rows in equal order give
// equal fingerprints.
std::string FingerprintRows(PreparedStatement& st, int columns);

}  // namespace platform::db
