#include "formula/caculate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formula/number_text.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

using formula_detail::isNumberText;
using formula_detail::numberText;
using formula_detail::readNumber;

namespace {

// Bytes that end a number token. CR and LF end it as well: they separate
// tokens everywhere else, and a line break after a number must not turn the
// number into a text.
constexpr char kNumberEnd[] = " \t\r\n+-*/%()[]^!<&|>=";
// Bytes that end a name token (besides a double quote); "(" and "[" turn it
// into a function call.
constexpr char kNameEnd[] = " \t\r\n+-*/)]^!=<&|>";

// The bytes of a set as a table, for the loops that test every byte of a
// text against the same set (NUL is never a member).
class ByteSet {
 public:
  constexpr explicit ByteSet(const char* set) : m_has{} {
    for (; *set; ++set) m_has[static_cast<unsigned char>(*set)] = true;
  }
  constexpr bool operator()(char c) const { return m_has[static_cast<unsigned char>(c)]; }

 private:
  bool m_has[256];
};

constexpr ByteSet kNumberEndBytes(kNumberEnd);
// What the pre-pass takes off starts with one of these: "//", "/*", "{" or
// a selector's ":".
constexpr ByteSet kPrepassBytes("/{:");

bool inSet(char c, const char* set) {
  if (c == '\0') return false;
  for (const char* p = set; *p; ++p)
    if (*p == c) return true;
  return false;
}

// Whether the token is exactly `op` (length first, then the bytes).
template <std::size_t N>
bool tokenIs(std::string_view token, const char (&op)[N]) {
  return token.size() == N - 1 && std::char_traits<char>::compare(token.data(), op, N - 1) == 0;
}

std::size_t countQuotes(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '"'));
}

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The numeric value of an operation; `op` is one of the binary operators.
double applyNumeric(std::string_view op, double a, double b) {
  switch (op[0]) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    case '%': return std::fmod(std::trunc(a), std::trunc(b));
    case '^': return std::pow(a, b);
    case '=': return std::fabs(a - b) < 1e-7 ? 1 : 0;
    case '!': return std::fabs(a - b) > 1e-7 ? 1 : 0;  // "!="
    case '>': return op.size() == 1 ? (a - b > 1e-7 ? 1 : 0) : (a - b >= 0 ? 1 : 0);
    case '<': return op.size() == 1 ? (a - b < -1e-7 ? 1 : 0) : (a - b <= 0 ? 1 : 0);
    case '&': return std::fabs(a) > 1e-7 && std::fabs(b) > 1e-7 ? 1 : 0;
    case '|': return std::fabs(a) > 1e-7 || std::fabs(b) > 1e-7 ? 1 : 0;
  }
  return 0;
}

bool compareTexts(std::string_view op, const std::string& a, const std::string& b) {
  const int c = platform::text::gbkCompare(a, b);
  if (tokenIs(op, ">")) return c > 0;
  if (tokenIs(op, "<")) return c < 0;
  if (tokenIs(op, ">=")) return c >= 0;
  if (tokenIs(op, "<=")) return c <= 0;
  if (tokenIs(op, "=")) return c == 0;
  return c != 0;  // "!="
}

// Deepest nesting of "(" and "[" outside double quotes.
int bracketDepth(const std::string& s) {
  int depth = 0, deepest = 0;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(' || c == '[') {
        if (++depth > deepest) deepest = depth;
      } else if ((c == ')' || c == ']') && depth > 0) {
        --depth;
      }
    }
  }
  return deepest;
}

}  // namespace

// ---- Read formulas ----------------------------------------------------------
//
// Evaluating a formula reads its text twice over: the pre-pass takes off
// comments, the note and the selector, and the tokenizer cuts the rest into
// tokens as the grammar asks for them. Both depend on the text alone, so
// they are done once per text and kept: the pre-pass outcome, and every
// token with the tokenizer's state after it (position, bracket depth, token
// type, whether it named the token text, and an error). Replaying them
// leaves the evaluator in exactly the state reading would have left it in,
// so values, types, errors, positions and messages stay as they were; only
// the reading is saved. Values are never kept: variables, cells and data
// are read at every evaluation.

struct CCaculateToken {
  std::uint32_t start = 0;  // the token's text in the working copy
  std::uint32_t len = 0;
  std::uint32_t posAfter = 0;  // reading position after the token
  std::int32_t depthAfter = 0;  // bracket depth after the token
  std::int16_t type = 0;        // token type after reading
  std::int16_t error = 0;       // the error reading it raised, 0 none
  bool namesToken = false;      // the token text field took the token
  double number = 0;            // a number token: the number it reads as
};

struct CCaculateCode {
  // The formula as given, and whether the pre-pass ran on it.
  std::string text;
  bool comments = false;
  // Pre-pass (with comments): its error (0 none), the note it left and the
  // selector it found.
  int prepassError = 0;
  std::string note;
  int selector = 0;
  // The text evaluated (after the pre-pass, when it ran), its deepest
  // bracket nesting, and its tokens up to the end of the text or the first
  // error. The text evaluated is mostly a part of the formula (the whole of
  // it, or all but a selector or a trailing comment): it is then a view of
  // `text` and needs no memory of its own; otherwise it lies in `ownWork`.
  std::string_view work;
  std::string ownWork;
  int brackets = 0;
  std::vector<CCaculateToken> tokens;

  CCaculateCode() = default;
  // `work` may point into the object itself: it is never copied.
  CCaculateCode(const CCaculateCode&) = delete;
  CCaculateCode& operator=(const CCaculateCode&) = delete;
};

namespace {

// The read formulas of this thread, by text; two tables, with and without
// the pre-pass. Emptied when full (formulas in use keep theirs). Callers
// that evaluate many formulas again and again (the cells of a report) keep
// their read forms themselves.
constexpr std::size_t kMaxKeptFormulas = 4096;

struct CaculateCodeCache {
  std::unordered_map<std::string, std::shared_ptr<const CCaculateCode>> plain, commented;
};

CaculateCodeCache& codeCache() {
  thread_local CaculateCodeCache cache;
  return cache;
}

}  // namespace

void CCaculate::RecordTokens(const std::string& text, CCaculateCode& code) {
  thread_local std::vector<CCaculateToken> tokens;
  tokens.clear();
  CCaculate reader;
  reader.m_work = text;
  // No token can equal a text longer than the formula: the mark shows
  // whether reading a token named it.
  const std::string unnamed(text.size() + 1, '#');
  for (;;) {
    reader.m_strToken = unnamed;
    reader.m_nErrorCode = 0;
    const bool ok = reader.ReadToken();
    CCaculateToken t;
    t.len = static_cast<std::uint32_t>(reader.m_token.size());
    // The token is a part of the working copy: where it starts.
    if (!reader.m_token.empty())
      t.start = static_cast<std::uint32_t>(reader.m_token.data() - reader.m_work.data());
    t.posAfter = static_cast<std::uint32_t>(reader.m_pos);
    t.depthAfter = reader.m_nDepth;
    t.type = static_cast<std::int16_t>(reader.m_nTokenType);
    t.error = static_cast<std::int16_t>(ok ? 0 : reader.m_nErrorCode);
    t.namesToken = reader.m_strToken != unnamed;
    if (ok && t.type == kTokNumber) t.number = readNumber(reader.m_token);
    tokens.push_back(t);
    // The end reads as an empty name, again and again.
    if (!ok || (reader.m_nTokenType == kTokName && reader.m_token.empty())) break;
  }
  code.tokens.assign(tokens.begin(), tokens.end());
}

CCaculate::Code CCaculate::Read(const std::string& formula, bool comments) {
  auto code = std::make_shared<CCaculateCode>();
  code->text = formula;
  code->comments = comments;
  std::string text = formula;
  if (comments) {
    CCaculate prepass;
    if (!prepass.StripLineComment(text) || !prepass.StripBlockComments(text, false) ||
        !prepass.StripBlockComments(text, true)) {
      code->prepassError = prepass.m_nErrorCode;
      text.clear();
    } else {
      code->selector = prepass.TakeSelector(text);
    }
    code->note = prepass.m_strNote;
  }
  if (code->prepassError == 0 && !text.empty()) {
    code->brackets = bracketDepth(text);
    RecordTokens(text, *code);
  }
  const std::string_view whole = code->text;
  if (const std::size_t at = whole.find(text); at != std::string_view::npos) {
    code->work = whole.substr(at, text.size());
  } else {
    code->ownWork = std::move(text);
    code->work = code->ownWork;
  }
  return code;
}

CCaculate::Code CCaculate::Compile(const std::string& formula, bool comments) {
  CaculateCodeCache& cache = codeCache();
  auto& table = comments ? cache.commented : cache.plain;
  if (auto it = table.find(formula); it != table.end()) return it->second;
  Code code = Read(formula, comments);
  if (cache.plain.size() + cache.commented.size() >= kMaxKeptFormulas) {
    cache.plain.clear();
    cache.commented.clear();
  }
  table.emplace(formula, code);
  return code;
}

CCaculate::CCaculate() = default;
CCaculate::~CCaculate() = default;

std::unique_ptr<CCaculate> CCaculate::CreateSame() const { return std::make_unique<CCaculate>(); }

// ---- Evaluation ---------------------------------------------------------

bool CCaculate::Calculate(std::string& result, int& type, const std::string& formula) {
  return Run(result, type, formula, formula.empty() ? Code() : Compile(formula, m_bComments));
}

bool CCaculate::Calculate(std::string& result, int& type, const std::string& formula, Code& kept) {
  if (!formula.empty() && !(kept && kept->comments == m_bComments && kept->text == formula))
    kept = Read(formula, m_bComments);
  return Run(result, type, formula, formula.empty() ? Code() : kept);
}

bool CCaculate::CalculateKept(std::string& result, int& type, Code& kept) {
  if (kept->comments != m_bComments) kept = Read(kept->text, m_bComments);
  const Code code = kept;
  return Run(result, type, code->text, code);
}

// `code` is the read form of `formula`: the pre-pass's outcome and the
// tokens, replayed here instead of reading the text again.
bool CCaculate::Run(std::string& result, int& type, const std::string& formula, Code code) {
  type = kCalcTypeNumber;
  result.clear();
  m_strNote.clear();
  m_strUnread.clear();
  m_nFoundSelector = 0;
  m_pos = 0;
  m_work = {};
  if (formula.empty()) return true;
  // A message must never name a token of an earlier formula, also when this
  // one fails before its tokens are read (an unclosed quote found by the
  // pre-pass, or a formula that is only a comment where a number is due).
  m_strToken.clear();
  m_tokenPending = false;

  if (m_bComments) {
    m_strNote = code->note;
    if (code->prepassError != 0) {
      SetError(code->prepassError);
      return false;
    }
    m_nFoundSelector = code->selector;
    if (m_bSelectorFilter && m_nFoundSelector != m_nWantSelector) return true;
  }
  if (code->work.empty()) {
    type = kCalcTypeAuto;
    return true;
  }

  m_work = code->work;
  m_pos = 0;
  m_token = {};
  m_nDepth = 0;
  m_nErrorCode = 0;
  m_nTokenType = kTokNone;

  // Every bracket nests one level (a bracketed part or a call), so a formula
  // whose brackets nest deeper than the limit fails here, in one pass,
  // rather than after each level has looked through the rest of the text.
  if (m_nNesting == 0 && code->brackets > kMaxNesting) {
    SetError(kCalcErrTooDeep);
    m_work = {};
    return false;
  }

  Code outer = std::move(m_code);
  const std::size_t outerNext = m_nextToken;
  m_code = std::move(code);
  m_nextToken = 0;
  Value v;
  v.text = std::move(result);
  const bool ok = GetToken() && EvalLevel1(v);
  FlushToken();
  // The end of the formula reads as an empty name; any other token here is
  // where a complete expression was followed by more text.
  if (ok && !(m_nTokenType == kTokName && m_token.empty())) {
    // The token ends where reading stands; a quoted text has its quotes
    // besides.
    const std::size_t taken = m_token.size() + (m_nTokenType == kTokText ? 2 : 0);
    m_strUnread.assign(m_work.substr(m_pos >= taken ? m_pos - taken : 0));
  }
  result = std::move(v.Text());
  type = v.type;
  m_code = std::move(outer);
  m_nextToken = outerNext;
  m_work = {};
  m_token = {};
  return ok;
}

bool CCaculate::LiteralValue(const std::string& formula, bool comments, std::string& value, int& type) {
  // With the pre-pass on, a comment, a note or a selector needs the whole
  // evaluation.
  if (comments &&
      std::any_of(formula.begin(), formula.end(), [](char c) { return kPrepassBytes(c); }))
    return false;
  const std::size_t n = formula.size();
  std::size_t p = 0;
  while (p < n && IsBlankChar(formula[p])) ++p;
  if (p >= n) return false;
  std::size_t from = 0, len = 0, end = 0;
  int kind = kCalcTypeText;
  if (formula[p] == '"') {
    const std::size_t close = formula.find('"', p + 1);
    if (close == std::string::npos) return false;
    from = p + 1;
    len = close - p - 1;
    end = close + 1;
  } else if ((formula[p] >= '0' && formula[p] <= '9') || formula[p] == '.') {
    end = p;
    while (end < n && !kNumberEndBytes(formula[end])) ++end;
    from = p;
    len = end - p;
    kind = -1;  // decided below
  } else {
    return false;
  }
  // Nothing but blanks may follow: the next token must be the end.
  for (std::size_t q = end; q < n; ++q)
    if (!IsBlankChar(formula[q])) return false;
  value.assign(formula, from, len);
  type = kind == -1 ? (isNumberText(value) ? kCalcTypeNumber : kCalcTypeText) : kind;
  return true;
}

bool CCaculate::CalculateNumber(const std::string& formula, double& value) {
  value = 0;
  std::string result;
  int type = kCalcTypeNumber;
  return Calculate(result, type, formula) && NumberResult(result, type, value);
}

bool CCaculate::CalculateNumber(const std::string& formula, double& value, Code& kept) {
  value = 0;
  std::string result;
  int type = kCalcTypeNumber;
  return Calculate(result, type, formula, kept) && NumberResult(result, type, value);
}

bool CCaculate::NumberResult(const std::string& result, int type, double& value) {
  if (type != kCalcTypeNumber) {
    SetError(kCalcErrType);
    return false;
  }
  value = readNumber(result);
  return true;
}

// ---- Hooks ----------------------------------------------------------------

bool CCaculate::GetVariable(const std::string&, std::string&, int&) {
  SetError(kCalcErrVariable);
  return false;
}

bool CCaculate::CallFunction(const std::string&, const std::string&, std::string&, int&) {
  SetError(kCalcErrFunction);
  return false;
}

void CCaculate::CopySettingsTo(CCaculate*) {}

void CCaculate::CopyState(CCaculate* other) {
  m_nErrorCode = other->m_nErrorCode;
  if (!other->m_strToken.empty()) m_strToken = other->m_strToken;
  if (!other->m_strNote.empty()) m_strNote = other->m_strNote;
}

bool CCaculate::Prepare() { return true; }

// ---- Errors -------------------------------------------------------------

const char* CCaculate::ErrorMessage(int code) {
  switch (code) {
    case kCalcErrBracket: return "括号出错！";
    case kCalcErrDivideByZero: return "除数为零！";
    case kCalcErrNumber: return "数字出错！";
    case kCalcErrBadName: return "函数名或变量名中有非法字符！";
    case kCalcErrNoRightBracket: return "函数无右括号！";
    case kCalcErrVariable: return "变量名出错！";
    case kCalcErrFunction: return "函数名出错！";
    case kCalcErrSymbol: return "符号出错！";
    case kCalcErrOperator: return "运算符号出错！";
    case kCalcErrPower: return "幂运算出错！";
    case kCalcErrTooFewArgs: return "函数参数数目过少！";
    case kCalcErrTooManyArgs: return "函数参数数目过多！";
    case kCalcErrQuote: return "引号不配对！";
    case kCalcErrType: return "数据类型不匹配！";
    case kCalcErrDomain: return "数学函数的定义域出错！";
    case kCalcErrDayYear: return "取月末日函数据的年参数出错！";
    case kCalcErrDayMonth: return "取月末日函数据的月参数出错！";
    case kCalcErrTooDeep: return "公式嵌套层数过多！";
  }
  return "";
}

void CCaculate::SetError(int code) {
  m_nErrorCode = code;
  m_nErrorPos = static_cast<int>(std::min(m_pos, m_work.size()));
}

bool CCaculate::GetErrorText(int& code, std::string& text, int& position) {
  code = m_nErrorCode;
  text.clear();
  if (!m_strToken.empty()) text = m_strToken + "：";
  if (code == 0)
    text = m_strToken;
  else
    text += ErrorMessage(code);
  if (code < 0) {
    position = m_nErrorPos;
    return true;
  }
  position = 0;
  return false;
}

// ---- Pre-pass -------------------------------------------------------------

bool CCaculate::StripLineComment(std::string& text) {
  std::string_view rest = text;
  std::string out;
  while (!rest.empty()) {
    const std::size_t p = rest.find("//");
    if (p == std::string_view::npos) {
      out += rest;
      break;
    }
    if (p == 0) break;
    out += rest.substr(0, p);
    rest.remove_prefix(p);
    if (countQuotes(out) % 2 == 0) break;
    // The "//" stands inside a quoted text: keep it up to the closing quote.
    const std::size_t q = rest.find('"');
    if (q == std::string_view::npos) {
      SetError(kCalcErrQuote);
      return false;
    }
    out += rest.substr(0, q + 1);
    rest.remove_prefix(q + 1);
  }
  text = std::move(out);
  return true;
}

bool CCaculate::StripBlockComments(std::string& text, bool notes) {
  const std::string_view open = notes ? "{" : "/*";
  const std::string_view close = notes ? "}" : "*/";
  std::string_view rest = text;
  std::string out;
  while (!rest.empty()) {
    const std::size_t p = rest.find(open);
    if (p == std::string_view::npos) {
      out += rest;
      break;
    }
    if (countQuotes(rest.substr(0, p)) % 2 != 0) {
      // The delimiter stands inside a quoted text.
      const std::size_t q = rest.find('"', p);
      if (q == std::string_view::npos) {
        SetError(kCalcErrQuote);
        return false;
      }
      out += rest.substr(0, q + 1);
      rest.remove_prefix(q + 1);
      continue;
    }
    out += rest.substr(0, p);
    rest.remove_prefix(p + open.size());
    const std::size_t c = rest.find(close);
    if (c != std::string_view::npos) {
      if (notes) m_strNote = std::string(rest.substr(0, c));
      rest.remove_prefix(c + close.size());
    } else {
      if (notes) m_strNote = std::string(rest);
      rest = {};
    }
  }
  text = std::move(out);
  return true;
}

int CCaculate::TakeSelector(std::string& text) {
  std::size_t lead = 0;
  while (lead < text.size() && isWhiteSpace(text[lead])) ++lead;
  text.erase(0, lead);
  const std::size_t colon = text.find(':');
  if (colon != 1 && colon != 2) return 0;
  for (std::size_t i = 0; i < colon; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  int value = 0;
  platform::text::parseInt(std::string_view(text).substr(0, colon), value);
  text.erase(0, colon + 1);
  return value;
}

// ---- Character helpers ----------------------------------------------------

bool CCaculate::CharInSet(char c, const std::string& set) {
  return c != '\0' && set.find(c) != std::string::npos;
}

bool CCaculate::IsVarNameChars(std::string_view name) {
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_';
    if (!ok) return false;
  }
  return true;
}

bool CCaculate::IsNotBlank(const std::string& text) {
  for (char c : text)
    if (!IsBlankChar(c)) return true;
  return false;
}

// ---- Tokenizer ------------------------------------------------------------

bool CCaculate::GetToken() {
  if (m_code && m_nextToken < m_code->tokens.size()) {
    // The next token as it was read before, with the state after it.
    const CCaculateToken& t = m_code->tokens[m_nextToken++];
    m_token = m_work.substr(t.start, t.len);
    m_nTokenType = t.type;
    m_tokenNumber = t.number;
    m_tokenNumberKnown = t.type == kTokNumber;
    m_pos = t.posAfter;
    m_nDepth = t.depthAfter;
    if (t.namesToken) {
      m_pendingToken = m_token;
      m_tokenPending = true;
    }
    if (t.error != 0) {
      SetError(t.error);
      return false;
    }
    return true;
  }
  return ReadToken();
}

bool CCaculate::ReadToken() {
  FlushToken();
  m_token = {};
  m_tokenNumberKnown = false;
  const std::size_t n = m_work.size();
  while (m_pos < n && IsBlankChar(m_work[m_pos])) ++m_pos;
  if (m_pos >= n) {
    // The end of the formula reads as an empty name.
    m_nTokenType = kTokName;
    m_strToken.clear();
    return true;
  }
  const char c = m_work[m_pos];

  if (inSet(c, "+-/%*()[]^&|!=<>")) {
    m_nTokenType = kTokOperator;
    const std::size_t start = m_pos;
    ++m_pos;
    const char next = m_pos < n ? m_work[m_pos] : '\0';
    if ((c == '!' && next == '=') || (c == '>' && next == '=') || (c == '<' && next == '=') ||
        (c == '|' && next == '|') || (c == '&' && next == '&'))
      ++m_pos;
    m_token = m_work.substr(start, m_pos - start);
    m_strToken = m_token;
    if (c == '(' || c == '[') ++m_nDepth;
    if (c == ')' || c == ']') {
      if (--m_nDepth < 0) {
        SetError(kCalcErrBracket);
        return false;
      }
    }
    if (m_token == "&" || m_token == "|") {
      SetError(kCalcErrOperator);
      return false;
    }
    return true;
  }

  if (c == '"') {
    const std::size_t close = m_work.find('"', m_pos + 1);
    if (close == std::string::npos) {
      m_pos = n;
      SetError(kCalcErrQuote);
      return false;
    }
    m_token = m_work.substr(m_pos + 1, close - m_pos - 1);
    m_nTokenType = kTokText;
    m_pos = close + 1;
    return true;
  }

  if ((c >= '0' && c <= '9') || c == '.') {
    const std::size_t start = m_pos;
    while (m_pos < n && !inSet(m_work[m_pos], kNumberEnd)) ++m_pos;
    m_token = m_work.substr(start, m_pos - start);
    m_nTokenType = isNumberText(m_token) ? kTokNumber : kTokText;
    return true;
  }

  // A name, or a function call when a bracket follows the name.
  const std::size_t start = m_pos;
  m_nTokenType = kTokName;
  while (m_pos < n) {
    const char b = m_work[m_pos];
    if (b == '"' || inSet(b, kNameEnd)) break;
    if (b == '(' || b == '[') {
      m_nTokenType = kTokCall;
      break;
    }
    ++m_pos;
  }
  if (m_nTokenType == kTokCall) {
    int depth = 0;
    bool quoted = false;
    bool closed = false;
    while (m_pos < n) {
      const char b = m_work[m_pos++];
      if (b == '"') {
        quoted = !quoted;
      } else if (!quoted) {
        if (b == '(' || b == '[') {
          ++depth;
        } else if ((b == ')' || b == ']') && --depth == 0) {
          closed = true;
          break;
        }
      }
    }
    m_token = m_work.substr(start, m_pos - start);
    m_strToken = m_token;
    if (!closed) {
      SetError(kCalcErrNoRightBracket);
      return false;
    }
    return true;
  }
  m_token = m_work.substr(start, m_pos - start);
  m_strToken = m_token;
  return true;
}

// ---- Grammar --------------------------------------------------------------

bool CCaculate::Enter() {
  if (m_nNesting >= kMaxNesting) {
    SetError(kCalcErrTooDeep);
    return false;
  }
  ++m_nNesting;
  return true;
}

bool CCaculate::EvalLevel1(Value& v) {
  if (!EvalLevel2(v)) return false;
  while (m_nTokenType == kTokOperator && (tokenIs(m_token, "||") || tokenIs(m_token, "&&"))) {
    const std::string_view op = m_token;
    if (!GetToken()) return false;
    Value rv;
    if (!EvalLevel2(rv) || !ApplyBinary(op, v, rv)) return false;
  }
  return true;
}

bool CCaculate::EvalLevel2(Value& v) {
  if (!EvalLevel3(v)) return false;
  while (m_nTokenType == kTokOperator &&
         (tokenIs(m_token, ">") || tokenIs(m_token, "<") || tokenIs(m_token, ">=") ||
          tokenIs(m_token, "<=") || tokenIs(m_token, "=") || tokenIs(m_token, "!="))) {
    const std::string_view op = m_token;
    if (!GetToken()) return false;
    Value rv;
    if (!EvalLevel3(rv) || !ApplyBinary(op, v, rv)) return false;
  }
  return true;
}

bool CCaculate::EvalLevel3(Value& v) {
  if (!EvalLevel4(v)) return false;
  while (m_nTokenType == kTokOperator && (tokenIs(m_token, "+") || tokenIs(m_token, "-"))) {
    const std::string_view op = m_token;
    if (!GetToken()) return false;
    Value rv;
    if (!EvalLevel4(rv) || !ApplyBinary(op, v, rv)) return false;
  }
  return true;
}

bool CCaculate::EvalLevel4(Value& v) {
  if (!EvalLevel5(v)) return false;
  while (m_nTokenType == kTokOperator &&
         (tokenIs(m_token, "*") || tokenIs(m_token, "/") || tokenIs(m_token, "%"))) {
    const std::string_view op = m_token;
    if (!GetToken()) return false;
    Value rv;
    if (!EvalLevel5(rv)) return false;
    // Only a division looks at the divisor here (a product needs no second
    // reading of its operand).
    const bool divide = tokenIs(op, "/");
    if (divide || tokenIs(op, "%")) {
      const double divisor = std::fabs(rv.Number());
      if ((divide && divisor < 1e-7) || (!divide && divisor < 1.0000001)) {
        SetError(kCalcErrDivideByZero);
        return false;
      }
    }
    if (!ApplyBinary(op, v, rv)) return false;
  }
  return true;
}

bool CCaculate::EvalLevel5(Value& v) {
  if (!EvalLevel6(v)) return false;
  if (m_nTokenType != kTokOperator || !tokenIs(m_token, "^")) return true;
  if (!Enter()) return false;
  Value rv;
  const bool ok = GetToken() && EvalLevel5(rv);
  Leave();
  if (!ok) return false;
  if (std::fabs(v.Number()) < 1e-7 && std::fabs(rv.Number()) < 1e-7) {
    SetError(kCalcErrPower);
    return false;
  }
  return ApplyBinary("^", v, rv);
}

bool CCaculate::EvalLevel6(Value& v) {
  char prefix = 0;
  if (m_nTokenType == kTokOperator &&
      (tokenIs(m_token, "+") || tokenIs(m_token, "-") || tokenIs(m_token, "!"))) {
    prefix = m_token[0];
    if (!GetToken()) return false;
  }
  if (!EvalLevel7(v)) return false;
  return prefix == 0 || ApplyUnary(prefix, v);
}

bool CCaculate::EvalLevel7(Value& v) {
  if (m_nTokenType != kTokOperator) return EvalAtom(v);
  if (m_token[0] != '(' && m_token[0] != '[') {
    SetError(kCalcErrSymbol);
    return false;
  }
  if (!Enter()) return false;
  bool ok = GetToken() && EvalLevel1(v);
  Leave();
  if (!ok) return false;
  if (m_nTokenType != kTokOperator || (m_token[0] != ')' && m_token[0] != ']')) {
    SetError(kCalcErrBracket);
    return false;
  }
  return GetToken();
}

bool CCaculate::EvalAtom(Value& v) {
  switch (m_nTokenType) {
    case kTokNumber:
    case kTokText:
      v.SetText(m_token, m_nTokenType);
      if (m_tokenNumberKnown) {
        v.number = m_tokenNumber;
        v.numberKnown = true;
      }
      break;
    case kTokName:
      if (!EvalName(m_token, v)) return false;
      break;
    case kTokCall: {
      FlushToken();
      if (!CallBuiltin(v.TextToWrite(), v.type)) return false;
      break;
    }
    default:
      SetError(kCalcErrSymbol);
      return false;
  }
  return GetToken();
}

bool CCaculate::EvalName(std::string_view name, Value& v) {
  if (name.empty()) {
    // The formula ended where an operand was due: an empty operand.
    v.SetText({}, v.type);
    return true;
  }
  if (name[0] != '#') {
    v.SetText(name, kCalcTypeText);
    return true;
  }
  if (!IsVarNameChars(name.substr(1))) {
    SetError(kCalcErrBadName);
    return false;
  }
  FlushToken();
  return GetVariable(std::string(name), v.TextToWrite(), v.type);
}

// ---- Values between the steps ---------------------------------------------

double CCaculate::Value::Number() {
  if (!numberKnown) {
    number = readNumber(text);
    numberKnown = true;
  }
  return number;
}

std::string& CCaculate::Value::Text() {
  if (textPending) {
    text = numberText(number);
    textPending = false;
  }
  return text;
}

std::string& CCaculate::Value::TextToWrite() {
  std::string& t = Text();
  numberKnown = false;
  return t;
}

void CCaculate::Value::SetText(std::string_view t, int ty) {
  text.assign(t.data(), t.size());
  type = ty;
  numberKnown = false;
  textPending = false;
}

void CCaculate::Value::SetComputed(double x) {
  type = kCalcTypeNumber;
  // A whole number of moderate size is written with its own digits (zero
  // as the empty text) and reads back as the very same number: it is
  // carried as the number. Any other is written now and read from its
  // text, which is rounded to six decimals.
  if (x > -2147483648.0 && x < 2147483648.0 && x == std::trunc(x)) {
    number = x == 0 ? 0.0 : x;
    numberKnown = true;
    textPending = true;
    return;
  }
  text = numberText(x);
  numberKnown = false;
  textPending = false;
}

// ---- Operators ------------------------------------------------------------

bool CCaculate::ApplyBinary(std::string_view op, Value& lv, Value& rv) {
  if (lv.type == kCalcTypeText || rv.type == kCalcTypeText) lv.type = rv.type = kCalcTypeText;
  if (lv.type == kCalcTypeNumber && rv.type == kCalcTypeNumber) {
    const double r = applyNumeric(op, lv.Number(), rv.Number());
    // A result that is no number (0 to a negative power, a negative number
    // to a fractional power, an overflow) would be written as the empty
    // text, which reads as 0: it is an error instead.
    if (!std::isfinite(r)) {
      SetError(op[0] == '^' ? kCalcErrPower : kCalcErrNumber);
      return false;
    }
    lv.SetComputed(r);
    return true;
  }
  if (inSet(op[0], "*/%^&|")) {
    SetError(kCalcErrType);
    return false;
  }
  std::string& left = lv.TextToWrite();
  if (tokenIs(op, "+")) {
    left += rv.Text();
  } else if (tokenIs(op, "-")) {
    left += '-';
    left += rv.Text();
  } else {
    left = compareTexts(op, left, rv.Text()) ? "1" : "0";
    lv.type = kCalcTypeNumber;
  }
  return true;
}

bool CCaculate::ApplyUnary(char op, Value& v) {
  if (v.type != kCalcTypeNumber) {
    SetError(kCalcErrType);
    return false;
  }
  double x = v.Number();
  if (op == '-') x = -x;
  if (op == '!') x = std::fabs(x) <= 1e-7 ? 1 : 0;
  v.SetComputed(x);
  return true;
}
