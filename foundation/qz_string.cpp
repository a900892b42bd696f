/*
 * Edits, splits and matches UTF-8 text held as byte strings. Code that compares against a
 * character set steps by pt::charLength, so a multi-byte character is taken whole; code that looks
 * for ASCII characters can scan single bytes, because a multi-byte UTF-8 sequence has no byte
 * below 0x80. Pasted grid text takes the longest path: its line breaks are reduced to "\n", then
 * the QzTextGrid constructor splits it once into a cell buffer and index arrays that Cell reads.
 * No state outlives a call except what the caller holds, such as a grid or the pending surrogate
 * of TypedCharText.
 */
#include "foundation/qz_string.h"

#include <algorithm>

#include <climits>
#include <cstdio>
#include <vector>

#include "platform/text/gbk.h"

namespace pt = platform::text;

namespace {

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// True when the character `ch` (a whole UTF-8 sequence) is one of the
// characters of `set`.
bool setHas(std::string_view set, std::string_view ch) {
  // The set is stepped by whole characters, so `ch` cannot match bytes that straddle two
  // neighbouring characters of the set.
  for (std::size_t i = 0; i < set.size();) {
    const std::size_t n = pt::charLength(set, i);
    if (set.substr(i, n) == ch) return true;
    i += n;
  }
  return false;
}

// Byte offset where the last character of `text` starts (text not empty).
std::size_t lastCharStart(std::string_view text) {
  // UTF-8 lengths are read from the front, so this walks the whole text. A loop that calls it once
  // per removed character pays that walk each time.
  std::size_t i = 0, last = 0;
  while (i < text.size()) {
    last = i;
    i += pt::charLength(text, i);
  }
  return last;
}

// The order matters: the pairs must go before the lone "\r". Replacing "\r" first would turn each
// "\r\n" into two line breaks and add empty rows to a grid.
std::string normaliseLineBreaks(std::string_view text) {
  std::string s = StrReplaceAll(text, "\r\n", "\n");
  s = StrReplaceAll(s, "\n\r", "\n");
  return StrReplaceAll(s, "\r", "\n");
}

std::size_t lastSeparator(std::string_view path) {
  const std::size_t pos = path.find_last_of("\\/");
  return pos;
}

}  // namespace

std::string StrReplaceAll(std::string_view text, std::string_view search,
                          std::string_view replacement) {
  if (search.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // A match counts only where it begins and ends on character starts, so
  // that a search text that is not whole characters never splits one. ASCII
  // bytes always stand alone; other search texts need the starts marked.
  std::vector<bool> starts;
  for (char c : search)
    if (static_cast<unsigned char>(c) >= 0x80) {
      // One entry more than the text has bytes, because a match that ends the text asks isStart
      // about the position text.size().
      starts.assign(text.size() + 1, false);
      for (std::size_t i = 0; i < text.size(); i += platform::text::charLength(text, i)) starts[i] = true;
      starts[text.size()] = true;
      break;
    }
  auto isStart = [&](std::size_t pos) { return starts.empty() || starts[pos]; };
  for (std::size_t look = 0;;) {
    const std::size_t at = text.find(search, look);
    if (at == std::string_view::npos) break;
    // A rejected match moves `look` but not `from`, so the bytes passed over are still copied by
    // the next append or by the final one.
    if (!isStart(at) || !isStart(at + search.size())) {
      look = at + 1;
      continue;
    }
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = look = at + search.size();
  }
  out.append(text.substr(from));
  return out;
}

bool StrTrimMode(std::string& text, int mode) {
  // Settled before any trimming, so the result describes the text as it was given, whatever the
  // mode.
  bool blank = true;
  for (char c : text) {
    if (!isWhite(c)) {
      blank = false;
      break;
    }
  }
  if (mode == 1) {
    std::size_t i = 0;
    while (i < text.size() && isWhite(text[i])) ++i;
    text.erase(0, i);
  } else if (mode == 2) {
    std::size_t n = text.size();
    while (n > 0 && isWhite(text[n - 1])) --n;
    text.erase(n);
  } else if (mode == 3) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      // Mode 3 also removes blanks between words, but just the character ' ': "a b\tc" becomes
      // "ab\tc".
      if (c != ' ') out += c;
    }
    text = std::move(out);
  }
  return blank;
}

std::string StrTrimSet(std::string_view text, std::string_view set) {
  if (std::all_of(set.begin(), set.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // A set of ASCII characters: an ASCII byte is always a character of its
    // own (strictly decoded), and no other character is in the set.
    const auto inSet = [set](char c) {
      return static_cast<unsigned char>(c) < 0x80 && set.find(c) != std::string_view::npos;
    };
    std::size_t begin = 0, end = text.size();
    while (begin < end && inSet(text[begin])) ++begin;
    while (end > begin && inSet(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
  }
  // The set holds a character outside ASCII, so both ends are compared by whole characters. The
  // front is cut first, which leaves lastCharStart less text to walk for each trailing character.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = pt::charLength(text, begin);
    if (!setHas(set, text.substr(begin, n))) break;
    begin += n;
  }
  text.remove_prefix(begin);
  while (!text.empty()) {
    const std::size_t last = lastCharStart(text);
    if (!setHas(set, text.substr(last))) break;
    text.remove_suffix(text.size() - last);
  }
  return std::string(text);
}

// One pass over the set, with no return to earlier set characters. With "ab, ;" and " ;,": the
// blank does not end the text, ";" is removed and leaves "ab, ", then "," does not end the text,
// so the blank stays.
std::string StrTrimRightSet(std::string_view text, std::string_view set) {
  for (std::size_t i = 0; i < set.size();) {
    const std::size_t n = pt::charLength(set, i);
    const std::string_view ch = set.substr(i, n);
    // The size test comes first, so substr gets a valid offset and lastCharStart is not reached
    // with an empty text. The lastCharStart test accepts the match only when it is the whole last
    // character, not the tail bytes of a longer one.
    while (text.size() >= ch.size() && text.substr(text.size() - ch.size()) == ch &&
           lastCharStart(text) == text.size() - ch.size()) {
      text.remove_suffix(ch.size());
    }
    i += n;
  }
  return std::string(text);
}

std::string StrRemoveSet(std::string_view text, std::string_view set) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = pt::charLength(text, i);
    const std::string_view ch = text.substr(i, n);
    if (!setHas(set, ch)) out.append(ch);
    i += n;
  }
  return out;
}

bool StrAllInSet(std::string_view text, std::string_view set) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = pt::charLength(text, i);
    if (!setHas(set, text.substr(i, n))) return false;
    i += n;
  }
  return true;
}

// Testing bytes is enough: every byte of a non-ASCII character fails the range, so full-width
// digits are refused, as are signs and blanks.
bool IsAllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsAllLetters(std::string_view text) {
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A text that begins with one of these separators gives an empty word, as leading blanks are not
// skipped. When none is found, `at` is npos and substr takes the whole text.
std::string StrFirstWord(std::string_view text) {
  const std::size_t at = text.find_first_of(" \t\r\n");
  return std::string(text.substr(0, at));
}

// An empty result has two causes: `c` does not occur, or its last occurrence is the first byte. A
// caller that must tell them apart has to look for `c` itself.
std::string StrLeftOfLast(std::string_view text, char c) {
  const std::size_t at = text.rfind(c);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(0, at));
}

// Each turn of the loop takes a group of wildcards and then the literal up to the next wildcard.
// "abc" against "a?c": "a" is found at 0, "?" drops "b", "c" is found at 0 and nothing is left, so
// it matches. "abxc" fails, because "c" is then found at 1 while `floating` is false.
bool MatchWildcard(std::string_view text, std::string_view pattern, char one, char run) {
  bool floating = false;
  while (!pattern.empty()) {
    while (!pattern.empty() && (pattern.front() == one || pattern.front() == run)) {
      if (pattern.front() == one) {
        if (text.empty()) return false;
        // `one` takes a whole character off the text, so a Chinese character counts as one and the
        // next literal search starts on a character boundary.
        text.remove_prefix(pt::charLength(text, 0));
      } else {
        floating = true;
      }
      pattern.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < pattern.size() && pattern[end] != one && pattern[end] != run) ++end;
    const std::string_view literal = pattern.substr(0, end);
    pattern.remove_prefix(end);
    // A pattern that ends in wildcards leaves an empty literal here; the loop then ends and the
    // final return decides.
    if (literal.empty()) continue;
    const std::size_t at = text.find(literal);
    if (at == std::string_view::npos) return false;
    if (!floating && at != 0) return false;
    text.remove_prefix(at + literal.size());
  }
  return floating || text.empty();
}

// Quotes toggle exactly as in GetField, so the count and the field indexes agree; change both
// together. A quote that is never closed hides every separator after it.
int GetFieldCount(std::string_view text, char separator, char quote) {
  int count = 1;
  bool inside = false;
  for (char c : text) {
    if (quote != 0 && c == quote) {
      inside = !inside;
    } else if (c == separator && !inside) {
      ++count;
    }
  }
  return count;
}

// With separator ',' and quote '"', the text a,"b,c",d has field 1 from byte 2 up to the comma at
// byte 7, which gives "b,c" with its quotes. The comma at byte 4 lies inside the quotes and is
// passed over.
std::string GetField(std::string_view text, int index, char separator, char quote) {
  if (index < 0) return {};
  int field = 0;
  bool inside = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0 && c == quote) {
      inside = !inside;
    } else if (c == separator && !inside) {
      if (field == index) return std::string(text.substr(start, i - start));
      ++field;
      start = i + 1;
    }
  }
  // The last field has no separator after it, so it is returned here. "a," has an empty field 1,
  // which looks the same as a field that does not exist; GetFieldCount tells them apart.
  if (field == index) return std::string(text.substr(start));
  return {};
}

std::string GetPathExt(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::size_t sep = lastSeparator(path);
  // The last dot belongs to a folder name, as in "a.b/c", so the file has no extension.
  if (sep != std::string_view::npos && dot < sep) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ext;
}

bool PathExtIs(std::string_view path, std::string_view upperExt) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return upperExt.empty();
  const std::string_view ext = path.substr(dot + 1);
  // An extension of another length never matches (with or without a
  // separator after the dot), so the separators need no look.
  if (!upperExt.empty() && ext.size() != upperExt.size()) return false;
  const std::size_t sep = lastSeparator(path);
  if (sep != std::string_view::npos && dot < sep) return upperExt.empty();
  if (ext.size() != upperExt.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i] >= 'a' && ext[i] <= 'z' ? static_cast<char>(ext[i] - 'a' + 'A') : ext[i];
    if (c != upperExt[i]) return false;
  }
  return true;
}

// The folder is cut off before the dot is searched, so a dot in a folder name cannot end the
// title. Only the last extension goes: "a.tar.gz" gives "a.tar", and ".txt" gives an empty title.
std::string GetPathTitle(std::string_view path) {
  const std::size_t sep = lastSeparator(path);
  if (sep != std::string_view::npos) path.remove_prefix(sep + 1);
  const std::size_t dot = path.rfind('.');
  return std::string(path.substr(0, dot));
}

std::string GetPathDir(std::string_view path) {
  if (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  const std::size_t sep = lastSeparator(path);
  if (sep == std::string_view::npos) return {};
  const std::string_view dir = path.substr(0, sep);
  // "/a" leaves an empty folder and "C:\\B" written with two separators leaves one at the end;
  // both give an empty result.
  if (dir.empty() || isSeparator(dir.back())) return {};
  return std::string(dir);
}

// Splits the whole text on each call, as GetTextGridCell does. A caller that reads many cells
// should keep one QzTextGrid instead.
void TextLineStats(std::string_view text, int& rows, int& columns) {
  const QzTextGrid grid(text);
  rows = grid.Rows();
  columns = grid.Columns();
}

std::string GetTextGridCell(std::string_view text, int row, int column) {
  // The copy into a string is needed: Cell returns a view into the temporary grid, which is
  // destroyed at the end of this statement.
  return std::string(QzTextGrid(text).Cell(row, column));
}

namespace {

// A cell that a spreadsheet wrote quoted, starting at `at` (a quote): the
// cell's text, and in `end` where the quoted text ends. Spreadsheets quote a
// cell only when its text holds a line break, a tab or a quote (written
// doubled), so only such a text counts as quoted, and only when the closing
// quote ends the cell; anything else is taken as it stands, quotes and all.
bool ReadQuotedCell(const std::string& s, std::size_t at, std::string& cell, std::size_t& end) {
  cell.clear();
  bool needed = false;
  std::size_t from = at + 1;
  for (;;) {
    const std::size_t q = s.find('"', from);
    if (q == std::string::npos) return false;
    cell.append(s, from, q - from);
    if (q + 1 < s.size() && s[q + 1] == '"') {
      cell += '"';
      needed = true;
      from = q + 2;
      continue;
    }
    // Text after the closing quote, other than a tab or line break, means the quotes were part of
    // ordinary text.
    if (q + 1 < s.size() && s[q + 1] != '\t' && s[q + 1] != '\n') return false;
    end = q + 1;
    if (cell.find_first_of("\t\n") == std::string::npos) return needed;
    // A grid cell holds one line: its line breaks and tabs become spaces,
    // which keeps every row and every saved file one line per row.
    std::replace(cell.begin(), cell.end(), '\t', ' ');
    std::replace(cell.begin(), cell.end(), '\n', ' ');
    return true;
  }
}

}  // namespace

// Cells are appended to m_text without separators, and the arrays remember the bounds. "a\tb\nc"
// gives m_text "abc", cell starts 0, 1, 2, cell ends 1, 2, 3 and first cells 0, 2, 3, so there are
// 2 rows and 2 columns. An empty text still gives one row with one empty cell.
QzTextGrid::QzTextGrid(std::string_view text) {
  const std::string s = normaliseLineBreaks(text);
  const std::size_t n = s.size();
  m_text.reserve(n);
  m_firstCell.push_back(0);
  std::string quoted;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = 0;
    m_cellStart.push_back(m_text.size());
    if (at < n && s[at] == '"' && ReadQuotedCell(s, at, quoted, end)) {
      m_text += quoted;
    } else {
      // Also sets `end` afresh after a failed ReadQuotedCell. After a trailing tab `at` equals n:
      // nothing is found, min gives n, and an empty last cell is stored.
      end = std::min(s.find_first_of("\t\n", at), n);
      m_text.append(s, at, end - at);
    }
    m_cellEnd.push_back(m_text.size());
    if (end >= n) break;
    at = end + 1;
    if (s[end] == '\n') {
      // A line break that ends the text starts no further row.
      if (at >= n) break;
      m_firstCell.push_back(m_cellStart.size());
    }
  }
  // The closing entry lets each row's cell count be the difference of two neighbours. It also
  // ensures that m_firstCell[1] exists for the column count.
  m_firstCell.push_back(m_cellStart.size());
  m_rows = static_cast<int>(m_firstCell.size()) - 1;
  m_columns = static_cast<int>(m_firstCell[1] - m_firstCell[0]);
}

// The column is checked against the cells of its own row, not against m_columns, since rows may
// differ in length. The view points into m_text and is valid only while the grid lives unchanged.
std::string_view QzTextGrid::Cell(int row, int column) const {
  if (row < 0 || column < 0 || row >= m_rows) return {};
  const std::size_t first = m_firstCell[static_cast<std::size_t>(row)];
  const std::size_t cells = m_firstCell[static_cast<std::size_t>(row) + 1] - first;
  if (static_cast<std::size_t>(column) >= cells) return {};
  const std::size_t i = first + static_cast<std::size_t>(column);
  return std::string_view(m_text).substr(m_cellStart[i], m_cellEnd[i] - m_cellStart[i]);
}

// The caller passes the same `pending` for each key of one input. A control code returns before
// `pending` is touched, so a waiting high surrogate survives it; a second high surrogate replaces
// the first.
std::string TypedCharText(int& pending, int c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return {};
  if (c >= 0xD800 && c <= 0xDBFF) {
    pending = c;
    return {};
  }
  std::string out;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (pending >= 0xD800 && pending <= 0xDBFF) {
      // Each surrogate carries ten bits. For 0xD83D then 0xDE00: 0x3D shifted by 10 is 0xF400,
      // plus 0x200 and 0x10000 gives 0x1F600.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(pending) - 0xD800) << 10) +
                          (static_cast<char32_t>(c) - 0xDC00);
      pt::appendUtf8(out, cp);
    }
    pending = 0;
    return out;
  }
  pending = 0;
  if (c > 0x10FFFF) return {};
  pt::appendUtf8(out, static_cast<char32_t>(c));
  return out;
}

std::string StrFixDbcsEnd(std::string_view text) {
  // Walk back over at most three continuation bytes to the lead byte.
  std::size_t i = text.size();
  int continuation = 0;
  while (i > 0 && continuation < 4 &&
         (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  // The text is empty or holds nothing but continuation bytes, so there is no lead byte to judge
  // and it is returned as it is.
  if (i == 0) return std::string(text);
  const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
  int need = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3;
  }
  // The lead byte promises more bytes than follow it, so it is cut off with them. "A" followed by
  // the bytes E4 B8 needs 2 and has 1, which leaves "A"; with a third byte AD the character is
  // complete and stays.
  if (need > continuation) return std::string(text.substr(0, i - 1));
  return std::string(text);
}

int GetDbcsBytePos(std::string_view text, int position) {
  if (position < 0) return -1;
  int column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const int w = pt::charWidth(text, i);
    // Earlier characters have been passed, so `position` is at least `column` here. For "A" and
    // then a Chinese character, positions 0, 1 and 2 give 0, 1 and 2, and position 3 gives -1.
    if (position < column + w) {
      if (w == 1) return 0;
      return position == column ? 1 : 2;
    }
    column += w;
    i += pt::charLength(text, i);
  }
  return -1;
}

bool StepTrailingNumber(std::string& text, int up) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  if (start == text.size()) return false;
  const char wrapFrom = up ? '9' : '0';
  const char wrapTo = up ? '0' : '9';
  std::size_t i = text.size();
  while (i > start && text[i - 1] == wrapFrom) --i;
  // Nothing has been written yet, so the text is unchanged on this return.
  if (i == start) return false;  // the carry or borrow would leave the run
  // "A099" up: the two 9s are passed, the 0 before them becomes 1, and the passed digits become 0,
  // giving "A100". This digit is not `wrapFrom`, so the step stays within 0 to 9.
  text[i - 1] = static_cast<char>(text[i - 1] + (up ? 1 : -1));
  for (std::size_t k = i; k < text.size(); ++k) text[k] = wrapTo;
  return true;
}

void StrArrayClearItems(std::vector<std::string>& items) {
  for (auto& s : items) s.clear();
}

// `text` is read again for every element, so it must not be a view of part of one of them.
void StrArrayFill(std::vector<std::string>& items, std::string_view text) {
  for (auto& s : items) s.assign(text);
}

std::string StrPart(std::string_view text, std::size_t pos, std::size_t n) {
  // The test is needed because substr throws when `pos` lies beyond the end; a too large `n` is
  // simply cut to what is left.
  return pos < text.size() ? std::string(text.substr(pos, n)) : std::string();
}

int StrScanInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isWhite(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Read as a wider number and held just past the int range, so that a
  // number too large stays too large: a month typed or stored as
  // 4294967297 must not wrap round to 1 and pass as January.
  constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 1;
  long long value = 0;
  const std::size_t digits = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), kBeyond);
  // No digit followed the blanks and sign, so "-" and "abc" both give 0, the same as a real zero.
  if (i == digits) return 0;
  // The cap of 2147483648 negates to exactly the least int, so this cast stays in range. The
  // positive side needs one more cap: 4294967297 is held at 2147483648 and returned as 2147483647.
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}
