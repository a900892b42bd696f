/*
 * Gives SQLite the jet_ functions and its own versions of trim, upper and their kin, so that
 * translated SQL computes text and numbers in the dialect's way. registerSqlFunctions ties the
 * callbacks to a connection; when a statement runs, SQLite calls them with argument values and
 * they answer through the context with a result or an error. The callbacks share helpers: isNull
 * lets Null pass through, intArg rounds number arguments, and textOf yields a view that may point
 * into a buffer of the caller, which must outlive it. Positions and lengths count characters, not
 * bytes.
 */
#include "platform/db/sql_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/db/collation.h"
#include "platform/db/jet_like.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace platform::db {

// Reads the number at the start of a text and ignores what follows: "12abc" gives 12, "1 234.5"
// gives 1234.5 since blanks are skipped anywhere, and a text with no number gives 0. The accepted
// characters are gathered in clean, which is then parsed in one go.
double jetVal(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string clean;
  clean.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  // &H (hexadecimal) and &O (octal) integers.
  if (i + 1 < s.size() && s[i] == '&' &&
      (s[i + 1] == 'H' || s[i + 1] == 'h' || s[i + 1] == 'O' || s[i + 1] == 'o')) {
    const int base = (s[i + 1] == 'H' || s[i + 1] == 'h') ? 16 : 8;
    std::int64_t v = 0;
    int digits = 0;
    for (i += 2; i < s.size(); ++i) {
      const char c = s[i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else if (blank(c))
        continue;
      else
        break;
      if (d >= base || digits >= 16) break;
      v = v * base + d;
      ++digits;
    }
    // A 16-bit or 32-bit value with its top bit set is negative, as in Val.
    if (digits <= 4 && v >= 0x8000)
      v -= 0x10000;
    else if (digits > 4 && digits <= 8 && v >= 0x80000000LL)
      v -= 0x100000000LL;
    // "&HFFFF" has four digits and the value 65535, so it comes out as -1; "&H10000" has five and
    // stays 65536.
    return static_cast<double>(v);
  }
  // The state tells which characters may still come: a sign only in first place or right after the
  // exponent mark, one point and that before the exponent, and one exponent mark, not in first
  // place.
  enum { kSign, kInt, kFrac, kExpSign, kExp } state = kSign;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (blank(c)) continue;
    if (c >= '0' && c <= '9') {
      if (state == kSign) state = kInt;
      if (state == kExpSign) state = kExp;
      clean.push_back(c);
    } else if ((c == '+' || c == '-') && (state == kSign || state == kExpSign)) {
      if (state == kSign) state = kInt;
      else state = kExp;
      clean.push_back(c);
    } else if (c == '.' && (state == kSign || state == kInt)) {
      state = kFrac;
      clean.push_back(c);
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && (state == kInt || state == kFrac)) {
      state = kExpSign;
      // A d exponent becomes e for the parser: "1.5d3" is read as 1.5e3, which is 1500.
      clean.push_back('e');
    } else {
      break;
    }
  }
  // Drop an exponent mark with no digits after it.
  while (!clean.empty() && (clean.back() == 'e' || clean.back() == '+' || clean.back() == '-')) {
    const char c = clean.back();
    clean.pop_back();
    // "1e+" loses the plus and then the e, and the loop ends there, leaving "1"; a lone sign
    // leaves nothing and reads as 0.
    if (c == 'e') break;
  }
  double v = 0;
  if (clean.empty() || !platform::text::parseDouble(clean, v)) return 0;
  return v;
}

namespace {

using platform::text::charLength;

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// The text of a value as the dialect writes it: a floating-point value as a
// recordset shows it (Recordset::getText: 15 significant digits, so a whole
// 3.0 is "3", where SQLite would write "3.0"); texts, integers and blobs as
// SQLite gives them; Null as an empty text. `buf` keeps a text made here.
std::string_view textOf(sqlite3_value* v, std::string& buf) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    buf = platform::text::formatGeneral(sqlite3_value_double(v), 15);
    return buf;
  }
  // The length is asked for after the text, because fetching the text may convert the value.
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (!p) return {};
  return std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// Number arguments are taken as Jet takes them: rounded to the nearest
// integer, halves to even. A value beyond the 64-bit integers has no such
// integer (converting it would be undefined): none, reported as an overflow.
std::optional<std::int64_t> intArg(sqlite3_value* v) {
  // The numeric type also covers text that looks like an integer, so "3" is taken exactly, without
  // a detour through a double.
  if (sqlite3_value_numeric_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
  const double d = std::nearbyint(sqlite3_value_double(v));
  // The upper bound is exclusive: 2 to the power 63 can be held by a double but is one more than
  // the largest 64-bit integer.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

void overflow(sqlite3_context* ctx) { sqlite3_result_error(ctx, "数值溢出：超出了整数的范围。", -1); }

// Byte offset of character `n` (0-based); the end when the text is shorter.
std::size_t offsetOfChar(std::string_view s, std::int64_t n) {
  // Characters differ in byte length, so the text has to be walked from its start; a huge n costs
  // no more than the text's length, since the walk ends with it.
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    i += charLength(s, i);
    --n;
  }
  return i;
}

void resultText(sqlite3_context* ctx, std::string_view s) {
  // SQLite copies the bytes here, which matters because s may view a local buffer of the calling
  // function.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void badArgument(sqlite3_context* ctx, const char* function) {
  const std::string msg = std::string("函数 ") + function + " 的参数无效。";
  sqlite3_result_error(ctx, msg.c_str(), -1);
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  const std::optional<std::int64_t> arg = intArg(argv[1]);
  if (!arg) return overflow(ctx);
  const std::int64_t n = *arg;
  if (n < 0) return badArgument(ctx, "Left");
  std::string buf;
  const std::string_view s = textOf(argv[0], buf);
  resultText(ctx, s.substr(0, offsetOfChar(s, n)));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  const std::optional<std::int64_t> arg = intArg(argv[1]);
  if (!arg) return overflow(ctx);
  const std::int64_t n = *arg;
  if (n < 0) return badArgument(ctx, "Right");
  std::string buf;
  const std::string_view s = textOf(argv[0], buf);
  const auto count = static_cast<std::int64_t>(platform::text::charCount(s));
  // A count at or past the length takes the whole text; otherwise "abcde" with 2 skips 5 - 2 = 3
  // characters and gives "de".
  if (n >= count) return resultText(ctx, s);
  resultText(ctx, s.substr(offsetOfChar(s, count - n)));
}

void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2])))
    return sqlite3_result_null(ctx);
  const std::optional<std::int64_t> startArg = intArg(argv[1]);
  if (!startArg) return overflow(ctx);
  const std::int64_t start = *startArg;
  if (start < 1) return badArgument(ctx, "Mid");
  std::string buf;
  const std::string_view s = textOf(argv[0], buf);
  // The start is counted from 1. For "abcdef", 3, 2 this skips two characters, leaving "cdef", and
  // the length is then measured on that rest, giving "cd"; a start past the end gives an empty
  // text.
  const std::size_t from = offsetOfChar(s, start - 1);
  std::string_view rest = s.substr(from);
  if (argc > 2) {
    const std::optional<std::int64_t> lenArg = intArg(argv[2]);
    if (!lenArg) return overflow(ctx);
    const std::int64_t len = *lenArg;
    if (len < 0) return badArgument(ctx, "Mid");
    rest = rest.substr(0, offsetOfChar(rest, len));
  }
  resultText(ctx, rest);
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  std::string buf;
  sqlite3_result_int64(ctx,
                       static_cast<std::int64_t>(platform::text::charCount(textOf(argv[0], buf))));
}


void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
      return sqlite3_result_double(ctx, static_cast<double>(sqlite3_value_int64(argv[0])));
    case SQLITE_FLOAT:
      return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    default: {
      std::string buf;
      return sqlite3_result_double(ctx, jetVal(textOf(argv[0], buf)));
    }
  }
}

// Turns text into one element per character, so that a find position in the result is a character
// position. Folding touches ASCII letters only.
std::u32string decode(std::string_view s, bool fold) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
    char32_t c = platform::text::decodeAt(s, i);
    if (fold && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    out.push_back(c);
  }
  return out;
}

// compare argument: 0 binary, otherwise text. -1 when it is Null or no
// integer.
int compareMode(sqlite3_value* v) {
  if (isNull(v)) return -1;
  const std::optional<std::int64_t> mode = intArg(v);
  if (!mode) return -1;
  return *mode == 0 ? 0 : 1;
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::int64_t start = 1;
  int mode = 1;
  sqlite3_value* a = argv[0];
  sqlite3_value* b = argv[1];
  // With three or more arguments the first is the start and the texts move up by one; a fourth
  // sets the compare mode. A Null start is an error, while a Null text gives Null.
  if (argc >= 3) {
    if (isNull(argv[0])) return badArgument(ctx, "Instr");
    const std::optional<std::int64_t> startArg = intArg(argv[0]);
    if (!startArg) return overflow(ctx);
    start = *startArg;
    a = argv[1];
    b = argv[2];
    if (argc == 4) {
      mode = compareMode(argv[3]);
      if (mode < 0) return badArgument(ctx, "Instr");
    }
  }
  if (start < 1) return badArgument(ctx, "Instr");
  if (isNull(a) || isNull(b)) return sqlite3_result_null(ctx);
  std::string buf;
  const std::u32string s1 = decode(textOf(a, buf), mode == 1);
  const std::u32string s2 = decode(textOf(b, buf), mode == 1);
  // The order matters: an empty first text gives 0 even when the second is empty too, and an empty
  // second text gives the start, even one past the end.
  if (s1.empty()) return sqlite3_result_int(ctx, 0);
  if (s2.empty()) return sqlite3_result_int64(ctx, start);
  if (start > static_cast<std::int64_t>(s1.size())) return sqlite3_result_int(ctx, 0);
  // Searching "abcabc" for "a" from 3 begins at index 2, finds index 3 and returns 4; the position
  // counts from the beginning of the text, not from start.
  const std::size_t at = s1.find(s2, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
}

std::string_view trimTrailingBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

void fnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  int mode = 1;
  if (argc == 3) {
    mode = compareMode(argv[2]);
    if (mode < 0) return badArgument(ctx, "StrComp");
  }
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  // Two buffers, because both views are in use at the same time.
  std::string buf0, buf1;
  const std::string_view s0 = textOf(argv[0], buf0);
  const std::string_view s1 = textOf(argv[1], buf1);
  int c;
  // Trailing blanks are cut here so that "a" and "a  " compare equal in binary mode.
  if (mode == 0)
    c = platform::text::gbkCompare(trimTrailingBlanks(s0), trimTrailingBlanks(s1));
  else
    c = compareText(s0, s1);
  sqlite3_result_int(ctx, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

// Joins when either side is text or a blob and adds otherwise: 1 and "2" give "12", 1 and 2 give
// 3. One Null operand makes the result Null, unlike in fnCat.
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int ta = sqlite3_value_type(argv[0]);
  const int tb = sqlite3_value_type(argv[1]);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (ta == SQLITE_TEXT || tb == SQLITE_TEXT || ta == SQLITE_BLOB || tb == SQLITE_BLOB) {
    std::string buf;
    std::string s(textOf(argv[0], buf));
    // The first text already sits in s, so buf may be overwritten now.
    s.append(textOf(argv[1], buf));
    return resultText(ctx, s);
  }
  if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
    std::int64_t r;
    // Integers that overflow fall through to the floating-point sum below, which keeps the
    // magnitude but may lose the last digits.
    if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r))
      return sqlite3_result_int64(ctx, r);
  }
  sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
}

// The & operator: the texts of both operands joined, a Null one taken as
// empty; Null only when both are Null.
void fnCat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) && isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string buf;
  std::string s(textOf(argv[0], buf));
  s.append(textOf(argv[1], buf));
  resultText(ctx, s);
}

// trim, ltrim, rtrim, upper and lower of one argument, in place of SQLite's
// own (the translator maps Trim, LTrim, RTrim, UCase and LCase onto them):
// blanks are cut and ASCII letters changed as SQLite's functions do, but a
// floating-point value is written as a recordset shows it ("3", where SQLite
// writes "3.0"). The user data tells which of the five it is.
enum TextOp { kTrimBoth, kTrimLeft, kTrimRight, kUpper, kLower };

void fnTextOp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const auto op = static_cast<TextOp>(reinterpret_cast<std::intptr_t>(sqlite3_user_data(ctx)));
  std::string buf;
  std::string_view s = textOf(argv[0], buf);
  if (op == kUpper || op == kLower) {
    std::string out(s);
    for (char& c : out) {
      if (op == kUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (op == kLower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return resultText(ctx, out);
  }
  if (op != kTrimRight)
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (op != kTrimLeft)
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  resultText(ctx, s);
}

// Rounds through intArg, so 2.5 gives 2 and 3.5 gives 4, and the result is an integer.
void fnRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const std::optional<std::int64_t> n = intArg(argv[0]);
  if (!n) return overflow(ctx);
  sqlite3_result_int64(ctx, *n);
}

void deletePattern(void* p) { delete static_cast<LikePattern*>(p); }

void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string patternBuf;
  const std::string_view patternText = textOf(argv[1], patternBuf);
  // A constant pattern is compiled once per statement.
  auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
  std::unique_ptr<LikePattern> local;
  if (!pattern) {
    auto* fresh = new LikePattern(patternText);
    sqlite3_set_auxdata(ctx, 1, fresh, deletePattern);
    // SQLite owns fresh after the set and may delete it at once, so the pointer must be asked for
    // again and not reused.
    pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!pattern) {
      // Not kept (the pattern is not constant): compile for this row only.
      local = std::make_unique<LikePattern>(patternText);
      pattern = local.get();
    }
  }
  if (!pattern->valid()) {
    const std::string msg = "Like 的模式字符串无效：" + std::string(patternText);
    return sqlite3_result_error(ctx, msg.c_str(), -1);
  }
  std::string buf;
  sqlite3_result_int(ctx, pattern->matches(textOf(argv[0], buf)) ? 1 : 0);
}

}  // namespace

void registerSqlFunctions(sqlite3* db) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  // One name may stand for several argument counts; SQLite picks the entry by the count, so a
  // callback can rely on argc being one of those listed for it.
  static const Fn kFns[] = {
      {"jet_left", 2, fnLeft},       {"jet_right", 2, fnRight},     {"jet_mid", 2, fnMid},
      {"jet_mid", 3, fnMid},         {"jet_len", 1, fnLen},         {"jet_val", 1, fnVal},
      {"jet_instr", 2, fnInstr},     {"jet_instr", 3, fnInstr},     {"jet_instr", 4, fnInstr},
      {"jet_strcomp", 2, fnStrComp}, {"jet_strcomp", 3, fnStrComp}, {"jet_add", 2, fnAdd},
      {"jet_round", 1, fnRound},     {"jet_like", 2, fnLike},       {"jet_cat", 2, fnCat}};
  for (const Fn& f : kFns)
    sqlite3_create_function_v2(db, f.name, f.args,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               f.fn, nullptr, nullptr, nullptr);
  // These replace SQLite's functions of the same name and one argument.
  static const std::pair<const char*, TextOp> kTextOps[] = {
      {"trim", kTrimBoth}, {"ltrim", kTrimLeft}, {"rtrim", kTrimRight},
      {"upper", kUpper},   {"lower", kLower}};
  // The operation travels in the user-data pointer itself, not in memory it points to, so nothing
  // has to be freed.
  for (const auto& [name, op] : kTextOps)
    sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               reinterpret_cast<void*>(static_cast<std::intptr_t>(op)), fnTextOp,
                               nullptr, nullptr, nullptr);
}

}  // namespace platform::db
