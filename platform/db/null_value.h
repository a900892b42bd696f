#pragma once
// A NULL read through the recordset comes back as the null marker of its
// kind. Where an empty amount counts as nothing (a peer may leave amounts
// empty; a sum over no rows is NULL), it reads as 0 through these.

#include <cstdint>

#include "platform/db/recordset.h"

namespace platform::db {

inline double orZero(double value) { return value == kNullDouble ? 0.0 : value; }
inline std::int32_t orZero(std::int32_t value) { return value == kNullLong ? 0 : value; }
// A whole-number column as the recordset holds it (long).
inline std::int32_t orZero(long value) { return orZero(static_cast<std::int32_t>(value)); }

}  // namespace platform::db
