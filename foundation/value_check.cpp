#include "foundation/value_check.h"

#include <algorithm>
#include <string>

#include "foundation/qz_date.h"
#include "foundation/qz_number.h"
#include "platform/text/gbk.h"

namespace txt = platform::text;

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimLeft(std::string_view s) {
  const std::size_t p = s.find_first_not_of(" \t\r\n");
  return p == std::string_view::npos ? std::string_view{} : s.substr(p);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool hasDigit(std::string_view s) { return std::any_of(s.begin(), s.end(), isDigit); }

// A control character other than a tab or a line break (NUL, ESC, Ctrl+A,
// DEL, ...). Such a character stands unseen in a field, cuts the SQL text it
// is quoted into at a NUL, and makes a text export that the text load
// refuses: a typed field takes none, as typing adds none.
bool isRefusedControl(std::string_view ch) {
  if (ch.size() != 1) return false;
  const auto c = static_cast<unsigned char>(ch[0]);
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

bool hasRefusedControl(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (isRefusedControl(s.substr(i, 1))) return true;
  return false;
}

// Splits at the first blank: the part before it and the part after it.
void splitAtBlank(std::string_view s, std::string_view& first, std::string_view& rest) {
  const std::size_t p = s.find(' ');
  first = s.substr(0, p);
  rest = p == std::string_view::npos ? std::string_view{} : s.substr(p + 1);
}

int codeWellFormed(std::string_view code, int maxSeparators, std::string_view sep) {
  if (sep.empty()) return 0;
  int separators = 0;
  bool afterSeparator = true;  // the start counts as a level boundary
  bool first = true;
  for (std::size_t i = 0; i < code.size();) {
    if (code.substr(i, sep.size()) == sep) {
      if (afterSeparator) return 0;  // at the start or doubled
      ++separators;
      afterSeparator = true;
      i += sep.size();
      continue;
    }
    if (!isDigit(code[i])) return 0;
    if (afterSeparator && !first && code[i] == '0') return 0;
    afterSeparator = false;
    first = false;
    ++i;
  }
  if (!code.empty() && afterSeparator) return 0;  // ends with the separator
  if (maxSeparators >= 0 && separators > maxSeparators) return 0;
  return 1;
}

// "NUMBER": the text after the word is either bounds or a set of the
// characters allowed.
int checkNumber(std::string_view words, std::string_view text, int maxInt, int maxDec,
                ValueCheckMode mode) {
  const bool final = mode == ValueCheckMode::Final;
  if (!IsNumberText(text, maxInt, maxDec)) return 0;
  // A value must hold a digit; "-" or "." alone are only on their way.
  if (final && !hasDigit(text)) return 0;

  const std::string_view bounds = trimLeft(words);
  if (bounds.empty() || startsWith(bounds, "-+")) return 1;
  std::string_view lowerText, upperRest;
  splitAtBlank(bounds, lowerText, upperRest);

  // A run of all ten digits marks a set of allowed characters, not a bound.
  if (lowerText.find("0123456789") != std::string_view::npos) {
    for (char c : text)
      if (lowerText.find(c) == std::string_view::npos) return 0;
    return 1;
  }

  const double v = StrToDouble(text);
  if (lowerText != "-") {
    const double lower = StrToDouble(lowerText);
    if (lower > -kQzZeroTolerance && (v < 0 || startsWith(text, "-"))) return 0;
    if (lower < 0 && v < lower) return 0;
    // While typing, a small value may still grow into the range (1 on the
    // way to 15); a final value must reach the bound.
    if (final && v < lower) return 0;
  }
  std::string upperText;
  for (char c : upperRest)
    if (c != ' ') upperText += c;
  if (!upperText.empty() && upperText != "-") {
    const double upper = StrToDouble(upperText);
    if (upper < 0 && v > 1e-6) return 0;
    if (upper > 0 && v > upper) return 0;
    // A negative bound can only be passed by a complete value (-1 on the
    // way to -15 is above -10).
    if (final && upper < 0 && v > upper) return 0;
  }
  return 1;
}

// "TIMESTRING": year (4 digits), month (2) and day (2) as the form code says.
int checkDate(std::string_view text, int form, ValueCheckMode mode) {
  const bool hasYear = (form / 100) % 10 != 0;
  const bool hasMonth = (form / 10) % 10 != 0;
  const bool hasDay = form % 10 != 0;
  const std::size_t length = (hasYear ? 4 : 0) + (hasMonth ? 2 : 0) + (hasDay ? 2 : 0);
  if (!IsNumberText(text, static_cast<int>(length), 0)) return 0;
  if (length == 0) return 1;
  if (!std::all_of(text.begin(), text.end(), isDigit) || text.size() > length) return 0;
  if (mode == ValueCheckMode::Final && text.size() != length) return 0;

  // Every part typed so far must be the start of a valid part.
  std::size_t pos = 0;
  int year = 2000, month = 0;
  if (hasYear) {
    const std::string_view typed = text.substr(0, 4);
    std::string highest(typed);
    highest.append(4 - typed.size(), '9');
    if (highest < "1990") return 0;
    if (typed.size() == 4) year = std::stoi(highest);
    pos = 4;
  }
  if (hasMonth) {
    const std::string_view typed = pos < text.size() ? text.substr(pos, 2) : std::string_view{};
    if (typed.size() == 1 && typed[0] > '1') return 0;
    if (typed.size() == 2) {
      month = (typed[0] - '0') * 10 + (typed[1] - '0');
      if (month < 1 || month > 12) return 0;
    }
    pos += 2;
  }
  if (hasDay) {
    const std::string_view typed = pos < text.size() ? text.substr(pos, 2) : std::string_view{};
    int least = 0;  // the least day the typed digits can still become
    if (typed.size() == 1) {
      if (typed[0] > '3') return 0;
      least = typed[0] == '0' ? 1 : (typed[0] - '0') * 10;
    } else if (typed.size() == 2) {
      least = (typed[0] - '0') * 10 + (typed[1] - '0');
      if (least < 1 || least > 31) return 0;
    }
    if (hasMonth && month > 0 && least > DaysInMonth(year, month)) return 0;
  }
  return 1;
}

// "CLASSNOSTRING".
int checkCode(std::string_view words, std::string_view text, bool atEnd, int maxSeparators,
              int maxWidth, ValueCheckMode mode) {
  if (maxWidth > 0 && txt::gbkWidth(text) > maxWidth) return 0;
  const std::string_view rest = trimLeft(words);
  const std::string_view sep = rest.empty() ? std::string_view("-") : rest.substr(0, txt::charLength(rest, 0));
  std::string test(text);
  // While typing at the end, a separator may end the text: the next level
  // follows. A final code may not end with it.
  if (mode == ValueCheckMode::Typing && atEnd) test += '1';
  return codeWellFormed(test, maxSeparators, sep);
}

// "STRING".
int checkString(std::string_view words, std::string_view inserted, std::string_view text,
                int maxWidth, ValueCheckMode mode) {
  if (maxWidth > 0 && txt::gbkWidth(text) > maxWidth) return 0;
  if (words.empty()) return 1;
  std::string_view allowed, forbidden;
  splitAtBlank(trimLeft(words), allowed, forbidden);
  const std::string_view chars = mode == ValueCheckMode::Final ? text : inserted;
  if (chars.empty()) return 1;
  return CheckStringChars(allowed, chars) == 1 && CheckStringChars(forbidden, chars) == -1 ? 1 : 0;
}

}  // namespace

int CheckCharClass(std::string_view classText, std::string_view character) {
  if (classText.empty() || character.empty()) return 0;
  const std::string_view ch = character.substr(0, txt::charLength(character, 0));
  const bool contains = classText.find(ch) != std::string_view::npos;
  const auto c = static_cast<unsigned char>(ch[0]);
  if (startsWith(classText, "NOT")) return 1;
  if (c >= 0x80) return contains ? 1 : 0;
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  const bool digit = c >= '0' && c <= '9';
  bool match = contains;
  if (startsWith(classText, "UPPERCHAR"))
    match = upper;
  else if (startsWith(classText, "LOWERCHAR"))
    match = lower;
  else if (startsWith(classText, "SPACE"))
    match = c == ' ' || (c >= '\t' && c <= '\r');
  else if (startsWith(classText, "DIGIT"))
    match = digit;
  else if (startsWith(classText, "ASCII"))
    match = true;
  else if (startsWith(classText, "CHAR_DIGIT"))
    match = upper || lower || digit;
  else if (startsWith(classText, "CHAR"))
    match = upper || lower;
  return match ? 1 : 0;
}

int CheckStringChars(std::string_view classText, std::string_view text) {
  int sum = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += txt::charLength(text, pos)) {
    const int width = txt::charWidth(text, pos);
    sum += CheckCharClass(classText, text.substr(pos)) ? width : -width;
  }
  const int width = txt::gbkWidth(text);
  if (sum == width) return 1;
  if (sum == -width) return -1;
  return 0;
}

int CheckCodeSeparator(std::string_view code, int maxSeparators, char separator) {
  return codeWellFormed(code, maxSeparators, std::string_view(&separator, 1));
}

int CheckValueByType(std::string_view inserted, std::string_view current, int position,
                     std::string_view typeText, int firstNumber, int secondNumber,
                     ValueCheckMode mode) {
  std::string type(typeText);
  std::string ins(inserted);
  if (startsWith(type, "DOUBLE")) {
    type.replace(0, 6, "NUMBER");
    ins.erase(std::remove(ins.begin(), ins.end(), ','), ins.end());
  }
  if (mode == ValueCheckMode::Typing && ins.empty()) return 1;
  if (type == "MDBSTRING") type = "STRING NOT |[]'";
  if (txt::findNonGbk(ins) != std::string_view::npos) return 0;
  if (type.empty()) return 1;
  if (hasRefusedControl(ins)) return 0;

  const std::size_t offset = txt::byteOffsetAtWidth(current, std::max(position, 0));
  const bool atEnd = offset >= current.size();
  std::string text(current.substr(0, offset));
  text += ins;
  text += current.substr(std::min(offset, current.size()));
  if (text.empty()) return 1;

  const std::string_view t = trimLeft(type);
  if (startsWith(t, "NUMBER")) return checkNumber(t.substr(6), text, firstNumber, secondNumber, mode);
  if (startsWith(t, "TIMESTRING")) return checkDate(text, firstNumber, mode);
  if (startsWith(t, "CLASSNOSTRING"))
    return checkCode(t.substr(13), text, atEnd, firstNumber, secondNumber, mode);
  if (startsWith(t, "STRING")) return checkString(t.substr(6), ins, text, firstNumber, mode);
  return 1;
}

std::vector<std::string> RefusedCharacters(std::string_view text, std::string_view typeText) {
  std::string type(typeText);
  if (type == "MDBSTRING") type = "STRING NOT |[]'";
  const std::string_view t = trimLeft(type);
  std::string_view allowed, forbidden;
  const bool classes = startsWith(t, "STRING") && !trimLeft(t.substr(6)).empty();
  if (classes) splitAtBlank(trimLeft(t.substr(6)), allowed, forbidden);
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < text.size(); pos += txt::charLength(text, pos)) {
    const std::string_view ch = text.substr(pos, txt::charLength(text, pos));
    const bool refused =
        txt::findNonGbk(ch) != std::string_view::npos || (!t.empty() && isRefusedControl(ch)) ||
        (classes && (!CheckCharClass(allowed, ch) || CheckCharClass(forbidden, ch)));
    if (refused && std::find(out.begin(), out.end(), ch) == out.end()) out.emplace_back(ch);
  }
  return out;
}

std::string RefusedCharactersMessage(const std::vector<std::string>& chars) {
  std::string outside, notAllowed;
  for (const std::string& ch : chars) {
    char32_t cp = 0;
    if (txt::findNonGbk(ch, &cp) != std::string_view::npos)
      outside += "“" + (cp == 0xFFFD ? std::string("?") : ch) + "”（" + txt::codePointText(cp) + "）";
    else if (isRefusedControl(ch))  // unseen between quotes: named by its code
      notAllowed += "（" + txt::codePointText(static_cast<unsigned char>(ch[0])) + "）";
    else
      notAllowed += "“" + ch + "”";
  }
  std::string message;
  if (!outside.empty())
    message = "字符" + outside + "不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。";
  if (!notAllowed.empty()) {
    if (!message.empty()) message += "\n";
    message += "字符" + notAllowed + "不能用在这里。";
  }
  return message;
}

std::string NonGbkLineMessage(std::string_view text) {
  const std::size_t bad = txt::findNonGbk(text);
  if (bad == std::string_view::npos) return {};
  int line = 1;
  for (std::size_t i = 0; i < bad; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  return "第" + std::to_string(line) + "行：" +
         RefusedCharactersMessage({std::string(text.substr(bad, txt::charLength(text, bad)))});
}

std::string GbkLossMessage(std::string_view text) {
  char32_t cp = 0;
  const std::size_t bad = txt::findNonGbk(text, &cp);
  if (bad == std::string_view::npos) return {};
  const std::string ch =
      cp == 0xFFFD ? std::string("?") : std::string(text.substr(bad, txt::charLength(text, bad)));
  return "字符“" + ch + "”（" + txt::codePointText(cp) + "）不在GBK字符集内，文本文件中写为“?”。";
}
