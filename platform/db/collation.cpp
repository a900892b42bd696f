#include "platform/db/collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace platform::db {

namespace {

std::string_view trimBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

inline unsigned char lowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int collate(void*, int lenA, const void* a, int lenB, const void* b) {
  return compareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lenA)),
                     std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lenB)));
}

void fits(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 1);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  const int limit = sqlite3_value_int(argv[1]);
  std::string_view value(text ? text : "", static_cast<std::size_t>(bytes));
  // Width can only exceed the limit when the byte length does.
  if (static_cast<int>(value.size()) <= limit || platform::text::gbkWidth(value) <= limit) {
    sqlite3_result_int(ctx, 1);
    return;
  }
  std::string column;
  if (argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL)
    column = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
  const std::string message = "字段 '" + column + "' 太小而不能接受所要添加的数据的数量（CHAR(" +
                              platform::text::formatInt(limit) + ")，值宽 " +
                              platform::text::formatInt(platform::text::gbkWidth(value)) +
                              " 字节）。请插入或粘贴较少的数据。";
  sqlite3_result_error(ctx, message.c_str(), -1);
  sqlite3_result_error_code(ctx, SQLITE_TOOBIG);
}

}  // namespace

int compareText(std::string_view a, std::string_view b) {
  // Most texts compared (dates, codes, marks) differ first at two ASCII
  // characters that are not blanks, or one is the other with more bytes
  // after it: both are decided here from the first byte that differs, with
  // the result the character-by-character comparison gives. The rest go to
  // it.
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) {
    if (a.size() == b.size()) return 0;
    const std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
    const int longer = a.size() > n ? 1 : -1;
    std::size_t k = 0;
    while (k < rest.size() && rest[k] == ' ') ++k;
    if (k == rest.size()) return 0;  // trailing blanks
    // More than blanks after the shorter text: the longer is greater, when
    // the shorter one ends on a whole character.
    if ((static_cast<unsigned char>(rest[0]) & 0xC0) != 0x80) return longer;
  } else {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca < 0x80 && cb < 0x80 && ca != ' ' && cb != ' ') {
      const unsigned char la = lowerAscii(ca), lb = lowerAscii(cb);
      if (la != lb) return la < lb ? -1 : 1;
    }
  }
  return compareTextByCharacters(a, b);
}

int compareTextByCharacters(std::string_view a, std::string_view b) {
  a = trimBlanks(a);
  b = trimBlanks(b);
  // Skip the common prefix byte by byte, then step back to the start of the
  // character it ends in (the same in both texts, since the bytes agree).
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return 0;
  const std::string_view longer = a.size() > i ? a : b;
  while (i > 0 && (static_cast<unsigned char>(longer[i]) & 0xC0) == 0x80) --i;
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      const unsigned char la = lowerAscii(ca), lb = lowerAscii(cb);
      if (la != lb) return la < lb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    // At least one side is not ASCII: compare GBK sort keys. An ASCII
    // character's key is its (lowered) byte in the top position, below every
    // GBK lead byte.
    const std::uint32_t ka = ca < 0x80 ? std::uint32_t(lowerAscii(ca)) << 24
                                       : platform::text::gbkKey(platform::text::decodeAt(a, i));
    const std::uint32_t kb = cb < 0x80 ? std::uint32_t(lowerAscii(cb)) << 24
                                       : platform::text::gbkKey(platform::text::decodeAt(b, j));
    if (ka != kb) return ka < kb ? -1 : 1;
    i += platform::text::charLength(a, i);
    j += platform::text::charLength(b, j);
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void registerTextRules(sqlite3* db) {
  sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, &collate, nullptr);
  sqlite3_create_function_v2(db, kFitsFunction, -1,
                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &fits,
                             nullptr, nullptr, nullptr);
}

}  // namespace platform::db
