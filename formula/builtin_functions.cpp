// The built-in functions of the formula language and the argument helpers
// that functions supplied by subclasses and program modules use as well.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formula/caculate.h"
#include "formula/number_text.h"
#include "foundation/qz_amount.h"
#include "foundation/qz_date.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"


using formula_detail::numberText;
using formula_detail::readInt;
using formula_detail::readNumber;
using formula_detail::truncToInt;

namespace {

enum BuiltinId {
  kFnNone,
  kFnIif,
  kFnCaseIf,
  kFnCaseOne,
  kFnStrRepl,
  kFnFormatCode,
  kFnRound,
  kFnLen,
  kFnVal,
  kFnStr,
  kFnLeft,
  kFnRight,
  kFnTrim,
  kFnTrimL,
  kFnTrimR,
  kFnDate,
  kFnDay,
  kFnChangeDay,
  kFnNum,
  kFnMoney,
  kFnMathFirst,
  kFnAbs = kFnMathFirst,
  kFnAbsZ,
  kFnAbsF,
  kFnSign,
  kFnSqrt,
  kFnExp,
  kFnLn,
  kFnLog,
  kFnSin,
  kFnCos,
  kFnTg,
  kFnCtg,
  kFnArcSin,
  kFnArcCos,
  kFnArcTg,
  kFnInt,
};

struct Builtin {
  std::string_view name;
  BuiltinId id;
};

// Names are compared exactly: IIF is not iif.
constexpr Builtin kBuiltins[] = {
    {"abs", kFnAbs},         {"absz", kFnAbsZ},         {"absf", kFnAbsF},
    {"sign", kFnSign},       {"sqrt", kFnSqrt},         {"exp", kFnExp},
    {"ln", kFnLn},           {"log", kFnLog},           {"sin", kFnSin},
    {"cos", kFnCos},         {"tg", kFnTg},             {"ctg", kFnCtg},
    {"arcsin", kFnArcSin},   {"arccos", kFnArcCos},     {"arctg", kFnArcTg},
    {"int", kFnInt},         {"iif", kFnIif},           {"caseif", kFnCaseIf},
    {"caseone", kFnCaseOne}, {"strrepl", kFnStrRepl},   {"formatcode", kFnFormatCode},
    {"round", kFnRound},     {"len", kFnLen},           {"val", kFnVal},
    {"str", kFnStr},         {"left", kFnLeft},         {"right", kFnRight},
    {"trim", kFnTrim},       {"triml", kFnTrimL},       {"trimr", kFnTrimR},
    {"date", kFnDate},       {"day", kFnDay},           {"changeday", kFnChangeDay},
    {"num", kFnNum},         {"money", kFnMoney},
};

// For each first byte, the lengths (as bits) of the built-in names that
// begin with it. Most calls in report formulas are to other functions
// (report, data and module functions): they are turned away at once.
constexpr std::array<std::uint16_t, 256> kBuiltinLengths = [] {
  std::array<std::uint16_t, 256> lengths{};
  for (const Builtin& b : kBuiltins)
    lengths[static_cast<unsigned char>(b.name[0])] |=
        static_cast<std::uint16_t>(1u << b.name.size());
  return lengths;
}();

BuiltinId findBuiltin(std::string_view name) {
  if (name.empty()) return kFnNone;
  if (name.size() < 16 &&
      (kBuiltinLengths[static_cast<unsigned char>(name[0])] & (1u << name.size())) == 0)
    return kFnNone;
  for (const Builtin& b : kBuiltins)
    if (b.name.size() == name.size() && b.name[0] == name[0] && b.name == name) return b.id;
  return kFnNone;
}

// Decimals beyond this show nothing of a double but zeros; the limit keeps
// round() from building texts of millions of characters.
constexpr int kMaxRoundDecimals = 340;

// Widest code formatcode() builds.
constexpr int kMaxCodeWidth = 4096;

int clampDecimals(int d) { return d > kMaxRoundDecimals ? kMaxRoundDecimals : d; }

}  // namespace

// ---- Arguments --------------------------------------------------------------

namespace {

// The positions of the commas that separate a function's arguments: those
// outside quotes and outside brackets of either kind.
std::vector<std::size_t> TopLevelCommas(const std::string& args) {
  std::vector<std::size_t> commas;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(' || c == '[')
        ++depth;
      else if (c == ')' || c == ']')
        --depth;
      else if (c == ',' && depth == 0)
        commas.push_back(i);
    }
  }
  return commas;
}

}  // namespace

namespace {

// The separating commas as TopLevelCommas finds them, without keeping
// them: `index` 0 and more asks for the bounds of that argument (false when
// there is none), -1 only counts the commas into `count`.
bool ArgumentBounds(const std::string& args, int index, std::size_t& from, std::size_t& to,
                    std::size_t& count) {
  int depth = 0;
  bool quoted = false;
  count = 0;
  from = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(' || c == '[') {
        ++depth;
      } else if (c == ')' || c == ']') {
        --depth;
      } else if (c == ',' && depth == 0) {
        if (index >= 0 && count == static_cast<std::size_t>(index)) {
          to = i;
          return true;
        }
        ++count;
        from = i + 1;
      }
    }
  }
  to = args.size();
  return index >= 0 && count == static_cast<std::size_t>(index);
}

}  // namespace

std::string CCaculate::GetArgText(const std::string& args, int index, int& start, int& end) {
  std::size_t from = 0, to = 0, count = 0;
  if (index < 0 || !ArgumentBounds(args, index, from, to, count)) {
    start = -1;
    end = static_cast<int>(args.size());
    return std::string();
  }
  start = static_cast<int>(from);
  end = static_cast<int>(to);
  return args.substr(from, to - from);
}

std::string CCaculate::GetArgText(const std::string& args, int index) {
  int start = 0;
  int end = 0;
  return GetArgText(args, index, start, end);
}

std::vector<std::string> CCaculate::GetArgTexts(const std::string& args) {
  std::vector<std::string> out;
  if (!IsNotBlank(args)) return out;
  std::size_t from = 0;
  for (std::size_t comma : TopLevelCommas(args)) {
    out.push_back(args.substr(from, comma - from));
    from = comma + 1;
  }
  out.push_back(args.substr(from));
  return out;
}

int CCaculate::GetArgCount(const std::string& args) {
  if (!IsNotBlank(args)) return 0;
  std::size_t from = 0, to = 0, count = 0;
  ArgumentBounds(args, -1, from, to, count);
  return static_cast<int>(count) + 1;
}

bool CCaculate::CheckArgCount(const std::string& args, int n) { return CheckArgRange(args, n, n); }

bool CCaculate::CheckArgRange(const std::string& args, int least, int most) {
  const int n = GetArgCount(args);
  if (n < least) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  if (n > most) {
    SetError(kCalcErrTooManyArgs);
    return false;
  }
  return true;
}

std::unique_ptr<CCaculate> CCaculate::NewNestedEvaluator() {
  if (m_nNesting >= kMaxNesting) {
    SetError(kCalcErrTooDeep);
    return nullptr;
  }
  std::unique_ptr<CCaculate> sub = CreateWithSettings();
  sub->m_nNesting = m_nNesting + 1;
  return sub;
}

std::unique_ptr<CCaculate> CCaculate::CreateWithSettings() {
  std::unique_ptr<CCaculate> sub = CreateSame();
  CopySettingsTo(sub.get());
  return sub;
}

bool CCaculate::EvalArg(const std::string& formula, std::string& value, int* type, bool asNumber,
                        bool comments) {
  // A plain number or quoted text (the commonest argument) gives its value
  // as an evaluator would, without making one.
  if (m_nNesting < kMaxNesting) {
    std::string literal;
    int literalType = kCalcTypeText;
    if (LiteralValue(formula, comments, literal, literalType) &&
        (!asNumber || literalType == kCalcTypeNumber)) {
      if (asNumber) {
        value = DoubleToText(readNumber(literal));
      } else {
        value = std::move(literal);
        if (type) *type = literalType;
      }
      return true;
    }
    // A bare word of letters and digits, with colons, such as a cell or an
    // area (B1:BG1), is read as one name, whose value is its own text.
    if (!asNumber && !comments && !formula.empty() &&
        ((formula[0] >= 'A' && formula[0] <= 'Z') || (formula[0] >= 'a' && formula[0] <= 'z')) &&
        std::all_of(formula.begin(), formula.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == ':';
        })) {
      value = formula;
      if (type) *type = kCalcTypeText;
      return true;
    }
  }
  std::unique_ptr<CCaculate> sub = NewNestedEvaluator();
  if (!sub) return false;
  sub->m_bComments = comments;
  bool ok;
  if (asNumber) {
    double x = 0;
    ok = sub->CalculateNumber(formula, x);
    if (ok) value = DoubleToText(x);
  } else {
    int local = kCalcTypeText;
    ok = sub->Calculate(value, type ? *type : local, formula);
  }
  if (!ok) CopyState(sub.get());
  return ok;
}

bool CCaculate::PlainQuotedArg(const std::string& args, std::string_view& text) const {
  if (m_nNesting >= kMaxNesting || args.size() < 2 || args.front() != '"' || args.back() != '"')
    return false;
  const std::string_view inner = std::string_view(args).substr(1, args.size() - 2);
  for (char c : inner)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  text = inner;
  return true;
}

// Argument `index` evaluated as a formula; a number is rewritten as a number
// text (007 becomes 7).
bool CCaculate::EvalTextArg(const std::string& args, int index, std::string& value) {
  int type = kCalcTypeText;
  if (!EvalArg(GetArgText(args, index), value, &type, false, false)) return false;
  if (type == kCalcTypeNumber) value = numberText(readNumber(value));
  return true;
}

// Argument `index` that must give a number, read as "%d" reads it.
bool CCaculate::EvalIntArg(const std::string& args, int index, int& value) {
  std::string text;
  int type = kCalcTypeText;
  if (!EvalArg(GetArgText(args, index), text, &type, false, false)) return false;
  if (type != kCalcTypeNumber) {
    SetError(kCalcErrType);
    return false;
  }
  value = readInt(text);
  return true;
}

// ---- Dispatcher -------------------------------------------------------------

bool CCaculate::CallBuiltin(std::string& value, int& type) {
  type = kCalcTypeNumber;
  value.clear();
  // The name and the argument text are taken from the token in place.
  const std::string_view call = m_token;
  const auto bracket =
      std::find_if(call.begin(), call.end(), [](char c) { return c == '(' || c == '['; });
  const std::size_t open = bracket == call.end() ? std::string_view::npos
                                                 : static_cast<std::size_t>(bracket - call.begin());
  const std::string name(call.substr(0, open));
  const std::string args(call.substr(open + 1, call.size() - open - 2));
  if (!IsVarNameChars(name)) {
    SetError(kCalcErrBadName);
    return false;
  }
  const BuiltinId id = findBuiltin(name);
  if (id >= kFnMathFirst) {
    bool known = true;
    return CallMath(name, args, value, type, known);
  }
  switch (id) {
    case kFnIif: return FnIif(args, value, type);
    case kFnCaseIf: return FnCase(args, true, value, type);
    case kFnCaseOne: return FnCase(args, false, value, type);
    case kFnFormatCode: return FnFormatCode(args, value, type);
    case kFnRound: return FnRound(args, value, type);
    case kFnLen: return FnLen(args, value, type);
    case kFnVal: return FnVal(args, value, type);
    case kFnStr: return FnStr(args, value, type);
    case kFnLeft: return FnLeftRight(args, true, value, type);
    case kFnRight: return FnLeftRight(args, false, value, type);
    case kFnTrim: return FnTrim(args, 3, value, type);
    case kFnTrimL: return FnTrim(args, 1, value, type);
    case kFnTrimR: return FnTrim(args, 2, value, type);
    case kFnDate: return FnDate(args, value, type);
    case kFnStrRepl: return FnStrRepl(args, value, type);
    case kFnDay: return FnDay(args, value, type);
    case kFnChangeDay: return FnChangeDay(args, value, type);
    case kFnNum: return FnNum(args, false, value, type);
    case kFnMoney: return FnNum(args, true, value, type);
    default: break;
  }
  return CallFunction(name, args, value, type);
}

// ---- Math -------------------------------------------------------------------

bool CCaculate::CallMath(const std::string& name, const std::string& args, std::string& value,
                         int& type, bool& known) {
  const BuiltinId id = findBuiltin(name);
  known = id >= kFnMathFirst;
  if (!known) return false;
  if (!CheckArgCount(args, 1)) return false;
  std::string text;
  int argType = kCalcTypeText;
  if (!EvalArg(GetArgText(args, 0), text, &argType, false, false)) return false;
  if (argType != kCalcTypeNumber) {
    SetError(kCalcErrType);
    return false;
  }
  const double x = readNumber(text);
  if ((id == kFnSqrt || id == kFnLn || id == kFnLog) && x < -0.000001) {
    SetError(kCalcErrDomain);
    return false;
  }
  double r = 0;
  switch (id) {
    case kFnAbs: r = std::fabs(x); break;
    case kFnAbsZ: r = (std::fabs(x) + x) / 2; break;
    case kFnAbsF: r = (std::fabs(x) - x) / 2; break;
    case kFnSign: r = x > 1e-7 ? 1 : (x < -1e-7 ? -1 : 0); break;
    case kFnSqrt: r = std::sqrt(x); break;
    case kFnExp: r = std::exp(x); break;
    case kFnLn: r = std::log(x); break;
    case kFnLog: r = std::log10(x); break;
    case kFnSin: r = std::sin(x); break;
    case kFnCos: r = std::cos(x); break;
    case kFnTg: r = std::tan(x); break;
    case kFnCtg: r = 1 / std::tan(x); break;
    case kFnArcSin: r = std::asin(x); break;
    case kFnArcCos: r = std::acos(x); break;
    case kFnArcTg: r = std::atan(x); break;
    case kFnInt: r = std::trunc(x); break;
    default: break;
  }
  // ln(0), ctg(0), arcsin(2), exp(1000): no number to show.
  if (!std::isfinite(r)) {
    SetError(kCalcErrDomain);
    return false;
  }
  value = platform::text::formatFixed(r, 6);
  type = kCalcTypeNumber;
  return true;
}

// ---- Conditionals -----------------------------------------------------------

bool CCaculate::FnIif(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 3)) return false;
  const std::string condition = GetArgText(args, 0);
  if (!IsNotBlank(condition)) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  std::string text;
  int condType = kCalcTypeText;
  if (!EvalArg(condition, text, &condType, false, false)) return false;
  if (condType != kCalcTypeNumber) {
    SetError(kCalcErrType);
    return false;
  }
  // Only the chosen branch is evaluated: iif(x>0, 1/x, 0) never divides by 0.
  const std::string chosen = GetArgText(args, std::fabs(readNumber(text)) > 1e-7 ? 1 : 2);
  if (!IsNotBlank(chosen)) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  return EvalArg(chosen, value, &type, false, false);
}

// caseif(x, t1..tk, r1..rk) accumulates progressive rates over the brackets
// [t(j), t(j+1)] up to the one that holds x; caseone gives the rate of that
// bracket.
bool CCaculate::FnCase(const std::string& args, bool accumulate, std::string& value, int& type) {
  type = kCalcTypeNumber;
  // Split once: looking each argument up from the start would take time
  // growing with the square of the count.
  const std::vector<std::string> texts = GetArgTexts(args);
  const int n = static_cast<int>(texts.size());
  if (n == 0) {
    value.assign(1, '0');
    return true;
  }
  if (n % 2 == 0) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  std::vector<double> numbers;
  numbers.reserve(static_cast<std::size_t>(n));
  std::string text;
  for (int i = 0; i < n; ++i) {
    int argType = kCalcTypeText;
    if (!EvalArg(texts[static_cast<std::size_t>(i)], text, &argType, false, false)) return false;
    if (argType != kCalcTypeNumber) {
      SetError(kCalcErrType);
      return false;
    }
    if (n == 1) {
      value = text;
      return true;
    }
    numbers.push_back(readNumber(text));
  }
  const int k = (n - 1) / 2;
  const double x = numbers[0];
  auto limit = [&](int j) { return numbers[static_cast<std::size_t>(j)]; };       // t(j), 1-based
  auto rate = [&](int j) { return numbers[static_cast<std::size_t>(k + j)]; };    // r(j), 1-based
  double result = 0;
  for (int j = 1; j <= k; ++j) {
    const bool last = j == k;
    const bool holds = last || x <= limit(j + 1);
    if (accumulate) {
      const double top = last ? x : std::min(x, limit(j + 1));
      result += (top - limit(j)) * rate(j);
    } else if (holds) {
      result = rate(j);
    }
    if (holds) break;
  }
  value = platform::text::formatFixed(result, 6);
  return true;
}

// ---- Texts ------------------------------------------------------------------

bool CCaculate::FnStrRepl(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 3)) return false;
  if (!IsNotBlank(GetArgText(args, 1))) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  std::string text, search, replacement;
  if (!EvalArg(GetArgText(args, 0), text, nullptr, false, false) ||
      !EvalArg(GetArgText(args, 1), search, nullptr, false, false) ||
      !EvalArg(GetArgText(args, 2), replacement, nullptr, false, false))
    return false;
  value = StrReplaceAll(text, search, replacement);
  type = kCalcTypeText;
  return true;
}

// formatcode(code, width[, fill]): the code padded on the left with the fill
// character (default "0") to `width` bytes.
bool CCaculate::FnFormatCode(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 2, 3)) return false;
  const int n = GetArgCount(args);
  if (!IsNotBlank(GetArgText(args, 1)) || (n == 3 && !IsNotBlank(GetArgText(args, 2)))) {
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  std::string code;
  int width = 0;
  std::string fill = "0";
  if (!EvalArg(GetArgText(args, 0), code, nullptr, false, false)) return false;
  if (!EvalIntArg(args, 1, width)) return false;
  // A code is at most a field wide; a width of millions would build
  // gigabytes of fill.
  if (width > kMaxCodeWidth) {
    SetError(kCalcErrType);
    return false;
  }
  if (n == 3 && !EvalArg(GetArgText(args, 2), fill, nullptr, false, false)) return false;
  // The fill must be one single-byte character, and the code must fit.
  if (fill.size() != 1 || static_cast<unsigned char>(fill[0]) >= 0x80) {
    SetError(kCalcErrType);
    return false;
  }
  const int length = platform::text::gbkWidth(code);
  if (length > width) {
    SetError(kCalcErrNumber);
    return false;
  }
  value.assign(static_cast<std::size_t>(width - length), fill[0]);
  value += code;
  type = kCalcTypeText;
  return true;
}

// round(x[, d1[, d2]]): x with at least d1 and at most d2 decimals.
bool CCaculate::FnRound(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 1, 3)) return false;
  const int n = GetArgCount(args);
  double numbers[3] = {0, 0, 0};
  std::string text;
  for (int i = 0; i < n; ++i) {
    int argType = kCalcTypeText;
    if (!EvalArg(GetArgText(args, i), text, &argType, false, false)) return false;
    if (argType != kCalcTypeNumber) {
      SetError(kCalcErrType);
      return false;
    }
    numbers[i] = readNumber(text);
  }
  const int d1 = n >= 2 ? clampDecimals(truncToInt(numbers[1])) : 0;
  const int d2 = n >= 3 ? clampDecimals(truncToInt(numbers[2])) : d1;
  const std::string formatted = FormatNumber(numbers[0], 0, d1, d2, 0, "");
  value.clear();
  for (char c : formatted)
    if (c != ',') value += c;
  type = kCalcTypeNumber;
  return true;
}

bool CCaculate::FnLen(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 1)) return false;
  std::string text;
  if (!EvalTextArg(args, 0, text)) return false;
  value = platform::text::formatInt(platform::text::gbkWidth(text));
  type = kCalcTypeNumber;
  return true;
}

bool CCaculate::FnVal(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 1)) return false;
  std::string text;
  if (!EvalArg(GetArgText(args, 0), text, nullptr, false, false)) return false;
  value = numberText(readNumber(text));
  type = kCalcTypeNumber;
  return true;
}

// str(text[, start[, count]]): bytes from `start` (0 is the first), `count`
// of them or to the end. A character is never cut in half: one that the
// start falls into is left out, as is one that would cross the end.
bool CCaculate::FnStr(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 1, 3)) return false;
  const int n = GetArgCount(args);
  std::string text;
  if (!EvalTextArg(args, 0, text)) return false;
  int start = 0;
  int count = -1;
  if (n >= 2 && !EvalIntArg(args, 1, start)) return false;
  if (n >= 3 && !EvalIntArg(args, 2, count)) return false;
  if (n >= 2) {
    // The characters that lie wholly within bytes [start, start + count).
    if (start < 0) start = 0;
    std::size_t from = platform::text::byteOffsetAtWidth(text, start);
    if (from < text.size() && platform::text::widthAtByteOffset(text, from) < start)
      from += platform::text::charLength(text, from);  // the start falls inside it
    std::size_t to = text.size();
    if (n >= 3) {
      if (count < 0) count = 0;
      const long long stop = static_cast<long long>(start) + count;
      to = platform::text::cutToWidth(text, stop > INT_MAX ? INT_MAX : static_cast<int>(stop)).size();
    }
    text = from < to ? text.substr(from, to - from) : std::string();
  }
  value = std::move(text);
  type = kCalcTypeText;
  return true;
}

bool CCaculate::FnLeftRight(const std::string& args, bool left, std::string& value, int& type) {
  if (!CheckArgRange(args, 1, 2)) return false;
  std::string text;
  if (!EvalTextArg(args, 0, text)) return false;
  if (GetArgCount(args) == 2) {
    int count = 0;
    if (!EvalIntArg(args, 1, count)) return false;
    if (count < 0) count = 0;
    text = left ? platform::text::cutToWidth(text, count) : platform::text::rightByWidth(text, count);
  }
  value = std::move(text);
  type = kCalcTypeText;
  return true;
}

// mode 3: trim both ends of blanks, tabs, CR and LF (numbers rewritten
// first); 1: leading and 2: trailing white space of any kind.
bool CCaculate::FnTrim(const std::string& args, int mode, std::string& value, int& type) {
  if (!CheckArgCount(args, 1)) return false;
  if (mode == 3) {
    std::string text;
    if (!EvalTextArg(args, 0, text)) return false;
    value = StrTrimSet(text, " \n\t\r");
  } else {
    if (!EvalArg(GetArgText(args, 0), value, nullptr, false, false)) return false;
    StrTrimMode(value, mode);
  }
  type = kCalcTypeText;
  return true;
}

// ---- Dates and Chinese numerals ----------------------------------------------

// date(): today as eight digits (a text); date(0) the year, date(1) the
// month, date(other) the day, as numbers.
bool CCaculate::FnDate(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 0, 1)) return false;
  const platform::LocalDateTime now = platform::clockService().localNow();
  if (GetArgCount(args) == 0) {
    value = platform::text::formatInt(static_cast<long long>(now.year) * 10000 + now.month * 100 +
                                      now.day);
    type = kCalcTypeText;
    return true;
  }
  std::string text;
  if (!EvalArg(GetArgText(args, 0), text, nullptr, true, false)) return false;
  const int part = truncToInt(readNumber(text));
  value = platform::text::formatInt(part == 0 ? now.year : part == 1 ? now.month : now.day);
  type = kCalcTypeNumber;
  return true;
}

bool CCaculate::FnDay(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 2)) return false;
  int year = 0;
  int month = 0;
  if (!EvalIntArg(args, 0, year) || !EvalIntArg(args, 1, month)) return false;
  if (year < 0) {
    SetError(kCalcErrDayYear);
    return false;
  }
  if (month < 1 || month > 12) {
    SetError(kCalcErrDayMonth);
    return false;
  }
  value = platform::text::formatInt(DaysInMonth(year, month));
  type = kCalcTypeNumber;
  return true;
}

bool CCaculate::FnChangeDay(const std::string& args, std::string& value, int& type) {
  if (!CheckArgCount(args, 1)) return false;
  std::string text;
  if (!EvalArg(GetArgText(args, 0), text, nullptr, false, false)) return false;
  value = FormatDateText(text, "");
  type = kCalcTypeText;
  return true;
}

bool CCaculate::FnNum(const std::string& args, bool money, std::string& value, int& type) {
  if (!CheckArgCount(args, 1)) return false;
  std::string text;
  if (!EvalArg(GetArgText(args, 0), text, nullptr, false, false)) return false;
  const double x = StrToDouble(text);
  if (money) {
    value = AmountToChinese(x);
  } else if (std::isfinite(x) && std::fabs(std::trunc(x)) > static_cast<double>(INT_MAX)) {
    // Beyond the int range (an account or telephone number): every digit of
    // the whole part, rather than the digits of the int limit.
    value.clear();
    for (char c : platform::text::formatFixed(std::trunc(x), 0))
      value += c >= '0' && c <= '9' ? IntToChineseDigits(c - '0') : std::string(1, c);
  } else {
    value = IntToChineseDigits(truncToInt(x));
  }
  type = kCalcTypeText;
  return true;
}
