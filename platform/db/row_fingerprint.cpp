/*
 * Folds the rows of a query into a single running hash, so both their order and the borders
 * between fields shape the result.
 */
#include "platform/db/row_fingerprint.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace platform::db {

std::string FingerprintRows(PreparedStatement& st, int columns) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 1099511628211ull;
    }
    // Without this mark the fields "ab", "c" and "a", "bc" would hash alike.
    h ^= 0xFF;  // ends the field
    h *= 1099511628211ull;
  };
  long count = 0;
  while (st.step()) {
    ++count;
    for (int i = 0; i < columns; ++i)
      mix(st.isNull(i) ? std::string_view("\x01null", 5) : st.getTextView(i));
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%ld:%016llx", count, static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace platform::db
