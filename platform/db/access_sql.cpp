#include "platform/db/access_sql.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/jet_like.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace platform::db {

namespace {

struct Fail {};
struct TooDeep {};

// Brackets, calls, sub-selects and signs nest at most this deep: the
// translator recurses per level, and statements come from users.
constexpr int kMaxDepth = 200;

enum class Tok { End, Word, QIdent, String, Number, Op, Date };

// Kept small: a long statement has about one token per two characters.
struct Token {
  std::string_view text;   // as written (for String and Date: with their quotes)
  Tok kind = Tok::End;
  bool reserved = false;   // Word: a clause or operator keyword
  std::int32_t owned = -1;  // String: index of its decoded characters in Tokens::owned
};

// Tokens of one statement. A string whose quotes are doubled inside keeps
// its decoded characters in `owned`.
struct Tokens {
  std::vector<Token> list;
  std::deque<std::string> owned;

  // String, Date: the characters between the quotes.
  std::string_view value(const Token& t) const {
    if (t.owned >= 0) return owned[static_cast<std::size_t>(t.owned)];
    return t.text.size() >= 2 ? t.text.substr(1, t.text.size() - 2) : std::string_view();
  }
};

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
inline bool isWordChar(char c) { return isWordStart(c) || isDigit(c) || c == '$'; }

std::string upper(std::string_view w) {
  std::string u(w);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (x != b[i]) return false;
  }
  return true;
}

// Words that end an expression: clause and operator keywords.
bool isReserved(std::string_view w) {
  // Grouped by length, so that a word is compared with a few keywords only.
  static constexpr std::string_view k2[] = {"BY", "ON", "AS", "OR", "IN", "IS"};
  static constexpr std::string_view k3[] = {"ASC", "SET", "ALL", "TOP", "AND", "NOT", "MOD", "XOR"};
  static constexpr std::string_view k4[] = {"FROM", "DESC", "INTO", "JOIN", "LIKE", "WITH"};
  static constexpr std::string_view k5[] = {"WHERE", "GROUP", "ORDER", "INNER", "OUTER", "UNION"};
  static constexpr std::string_view k6[] = {"SELECT", "HAVING", "VALUES", "UPDATE", "INSERT", "DELETE"};
  static constexpr std::string_view k7[] = {"BETWEEN", "PERCENT"};
  static constexpr std::string_view k8[] = {"DISTINCT"};
  static constexpr std::string_view k11[] = {"DISTINCTROW"};
  auto any = [w](const auto& list) {
    for (std::string_view k : list)
      if (equalsNoCase(w, k)) return true;
    return false;
  };
  switch (w.size()) {
    case 2: return any(k2);
    case 3: return any(k3);
    case 4: return any(k4);
    case 5: return any(k5);
    case 6: return any(k6);
    case 7: return any(k7);
    case 8: return any(k8);
    case 11: return any(k11);
    default: return false;
  }
}

void tokenize(std::string_view s, Tokens& tokens) {
  std::vector<Token>& out = tokens.list;
  // At most one token per character (and the end); pages of the reserve
  // that are not used are never touched.
  out.reserve(s.size() + 1);
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (isSpace(c)) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    Token t;
    if (isWordStart(c)) {
      while (i < n && isWordChar(s[i])) ++i;
      t.kind = Tok::Word;
      t.reserved = isReserved(s.substr(start, i - start));
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(s[i + 1]))) {
      while (i < n && isDigit(s[i])) ++i;
      if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) ++i;
      }
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && isDigit(s[j])) {
          i = j;
          while (i < n && isDigit(s[i])) ++i;
        }
      }
      if (i < n && isWordStart(s[i])) throw Fail{};
      t.kind = Tok::Number;
    } else if (c == '\'' || c == '"') {
      // Jet takes both quotes as string delimiters; a doubled quote stands
      // for one.
      ++i;
      bool doubled = false;
      for (;;) {
        if (i >= n) throw Fail{};
        if (s[i] == c) {
          if (i + 1 < n && s[i + 1] == c) {
            doubled = true;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      t.kind = Tok::String;
      if (doubled) {
        const std::string_view raw = s.substr(start + 1, i - start - 2);
        std::string v;
        for (std::size_t k = 0; k < raw.size(); ++k) {
          v.push_back(raw[k]);
          if (raw[k] == c) ++k;
        }
        t.owned = static_cast<std::int32_t>(tokens.owned.size());
        tokens.owned.push_back(std::move(v));
      }
    } else if (c == '[' || c == '`') {
      const char close = c == '[' ? ']' : '`';
      ++i;
      while (i < n && s[i] != close) ++i;
      if (i >= n) throw Fail{};
      ++i;
      t.kind = Tok::QIdent;
    } else if (c == '#') {
      ++i;
      while (i < n && s[i] != '#') ++i;
      if (i >= n) throw Fail{};
      ++i;
      t.kind = Tok::Date;
    } else {
      t.kind = Tok::Op;
      if (i + 1 < n) {
        const char d = s[i + 1];
        if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
            (c == '!' && d == '=') || (c == '=' && d == '=') || (c == '|' && d == '|'))
          ++i;
      }
      ++i;
    }
    t.text = s.substr(start, i - start);
    out.push_back(t);
  }
  out.push_back(Token{});
}

enum Kind { kUnknown, kNum, kText };

// Precedence of the rendered SQLite expression (higher binds tighter).
enum Prec {
  kOr = 10,
  kAnd = 20,
  kNot = 30,
  kEq = 35,
  kRel = 40,
  kAdd = 60,
  kMul = 70,
  kConcat = 80,
  kCollate = 85,
  kUnary = 90,
  kAtom = 100
};

struct Val {
  std::string sql;
  int prec = kAtom;
  Kind kind = kUnknown;
  bool column = false;
  bool strLit = false;
  std::string_view strValue;  // a string literal's characters
};

std::string quote(std::string_view v) {
  std::string q;
  q.reserve(v.size() + 2);
  q.push_back('\'');
  for (char c : v) {
    if (c == '\'') q.push_back('\'');
    q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

std::string wrap(const Val& v, int prec, bool right = false) {
  if (v.prec < prec || (right && v.prec == prec)) return "(" + v.sql + ")";
  return v.sql;
}

void appendWrapped(std::string& out, const Val& v, int prec, bool right = false) {
  const bool paren = v.prec < prec || (right && v.prec == prec);
  if (paren) out.push_back('(');
  out.append(v.sql);
  if (paren) out.push_back(')');
}

Val make(std::string sql, int prec, Kind kind) {
  Val v;
  v.sql = std::move(sql);
  v.prec = prec;
  v.kind = kind;
  return v;
}

// A left-nested chain (a + b + c ..., jet_add(jet_add(a, b), c) ...) built
// in time linear in its length: text that goes before the whole left side
// (a function name, a bracket) is collected reversed and put in front once,
// when the chain is done.
class Chain {
 public:
  explicit Chain(Val first) : v_(std::move(first)) {}
  const Val& left() const { return v_; }
  // Puts `p` in front of everything so far.
  void prefix(std::string_view p) { reversedPrefix_.append(p.rbegin(), p.rend()); }
  // Brackets the left side as wrap() would.
  void wrapLeft(int prec) {
    if (v_.prec < prec) {
      prefix("(");
      v_.sql.push_back(')');
    }
  }
  std::string& tail() { return v_.sql; }
  // The left side is now the result of an operator.
  void become(int prec, Kind kind) {
    v_.prec = prec;
    v_.kind = kind;
    v_.column = false;
    v_.strLit = false;
    v_.strValue = {};
  }
  // l op r, as binary() gives it.
  void binary(std::string_view op, const Val& r, int prec, Kind kind) {
    wrapLeft(prec);
    v_.sql.push_back(' ');
    v_.sql.append(op);
    v_.sql.push_back(' ');
    appendWrapped(v_.sql, r, prec, true);
    become(prec, kind);
  }
  // name(l, r) or another call around the left side: pre + l + mid + r + post.
  void around(std::string_view pre, std::string_view mid, const Val& r, std::string_view post,
              int prec, Kind kind) {
    prefix(pre);
    v_.sql.append(mid);
    v_.sql.append(r.sql);
    v_.sql.append(post);
    become(prec, kind);
  }
  Val done() {
    if (!reversedPrefix_.empty()) {
      std::string s(reversedPrefix_.rbegin(), reversedPrefix_.rend());
      s.append(v_.sql);
      v_.sql = std::move(s);
      reversedPrefix_.clear();
    }
    return std::move(v_);
  }

 private:
  Val v_;
  std::string reversedPrefix_;
};

// True when the text can begin the text form of a number ("-", "1.", "2e"):
// a number column then needs its own test, since its values compare as
// numbers with a numeric-looking bound and sort before every text.
bool mayBeginNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i > 0 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  return i == s.size();
}

class Translator {
 public:
  // numberSafe: prefix ranges on values that may begin a number also test
  // the number values of the column (see like()).
  Translator(std::string_view sql, bool numberSafe) : numberSafe_(numberSafe) {
    tokenize(sql, tokens_);
  }

  const std::vector<std::string>& prefixColumns() const { return prefixColumns_; }
  const std::vector<std::string>& tables() const { return tables_; }

  std::string run() {
    std::string out = statement(false);
    if (peek().kind != Tok::End) throw Fail{};
    return out;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const {
    const std::size_t k = pos_ + ahead;
    return k < tokens_.list.size() ? tokens_.list[k] : tokens_.list.back();
  }
  const Token& next() {
    const Token& t = tokens_.list[pos_];
    if (pos_ + 1 < tokens_.list.size()) ++pos_;
    return t;
  }
  bool isOp(const Token& t, std::string_view op) const { return t.kind == Tok::Op && t.text == op; }
  bool isKw(const Token& t, std::string_view kw) const {
    return t.kind == Tok::Word && equalsNoCase(t.text, kw);
  }
  void expectOp(const char* op) {
    if (!isOp(peek(), op)) throw Fail{};
    next();
  }

  // Counts one level of nesting for as long as it lives.
  class Level {
   public:
    explicit Level(Translator& t) : t_(t) {
      if (++t_.depth_ > kMaxDepth) throw TooDeep{};
    }
    ~Level() { --t_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    Translator& t_;
  };

  static void emit(std::string& out, std::string_view s) {
    if (!out.empty() && out.back() != '(' && s != "," && s != ")" && s != ";")
      out.push_back(' ');
    out.append(s);
  }

  // One statement, up to its end or (nested) the ")" that closes it.
  std::string statement(bool nested) {
    Level level(*this);
    std::string out;
    std::string limit;  // from Select Top n, written after the select
    // Inside Order By and Group By, computed texts sort and group as the
    // columns do.
    bool sortKeys = false;
    // Names that follow From, Join, Update or Into (and commas in a From
    // list) are tables.
    bool inFrom = false, expectTable = false;
    for (;;) {
      const Token& t = peek();
      if (t.kind == Tok::End) break;
      if (isOp(t, ")")) {
        if (nested) break;
        throw Fail{};
      }
      if (t.kind == Tok::Word) {
        if (isKw(t, "SELECT")) {
          if (!limit.empty()) throw Fail{};
          selectList(out, limit);
          continue;
        }
        if (isKw(t, "DELETE")) {
          next();
          emit(out, "DELETE");
          // Delete * From t, Delete t.* From t
          if (isOp(peek(), "*")) {
            next();
          } else if ((peek().kind == Tok::Word || peek().kind == Tok::QIdent) &&
                     isOp(peek(1), ".") && isOp(peek(2), "*")) {
            next();
            next();
            next();
          }
          continue;
        }
        if (isKw(t, "UNION")) {
          if (!limit.empty()) {
            emit(out, "LIMIT " + limit);
            limit.clear();
          }
          emit(out, "UNION");
          next();
          continue;
        }
        if (isKw(t, "DISTINCTROW")) {
          emit(out, "DISTINCT");
          next();
          continue;
        }
        if (t.reserved ||
            ((isKw(t, "LEFT") || isKw(t, "RIGHT")) && !isOp(peek(1), "("))) {
          if (isKw(t, "BY"))
            sortKeys = true;
          else if (!isKw(t, "ASC") && !isKw(t, "DESC"))
            sortKeys = false;
          if (isKw(t, "FROM")) {
            inFrom = expectTable = true;
          } else if (isKw(t, "JOIN") || isKw(t, "UPDATE") || isKw(t, "INTO")) {
            expectTable = true;
          } else if (!isKw(t, "INNER") && !isKw(t, "OUTER") && !isKw(t, "LEFT") &&
                     !isKw(t, "RIGHT") && !isKw(t, "AS")) {
            inFrom = expectTable = false;
          }
          emit(out, upper(t.text));
          next();
          continue;
        }
      }
      if (isOp(t, ",") || isOp(t, ";")) {
        if (inFrom && isOp(t, ",")) expectTable = true;
        emit(out, t.text);
        next();
        continue;
      }
      const bool tableName = expectTable && (t.kind == Tok::Word || t.kind == Tok::QIdent);
      expectTable = false;
      Val v = expr();
      if (tableName && v.column) tables_.push_back(bareName(v.sql));
      if (sortKeys && !v.column && v.kind != kNum)
        emit(out, wrap(v, kCollate + 1) + " COLLATE QZTEXT");
      else
        emit(out, v.sql);
    }
    if (!limit.empty()) emit(out, "LIMIT " + limit);
    return out;
  }

  void selectList(std::string& out, std::string& limit) {
    next();
    emit(out, "SELECT");
    bool distinct = false;
    for (;;) {
      const Token& t = peek();
      if (isKw(t, "DISTINCT") || isKw(t, "ALL")) {
        distinct = distinct || isKw(t, "DISTINCT");
        emit(out, upper(t.text));
        next();
      } else if (isKw(t, "DISTINCTROW")) {
        distinct = true;
        emit(out, "DISTINCT");
        next();
      } else {
        break;
      }
    }
    if (isKw(peek(), "TOP")) {
      next();
      if (peek().kind != Tok::Number) throw Fail{};
      limit = std::string(next().text);
      if (isKw(peek(), "PERCENT")) throw Fail{};
    }
    for (int index = 0;; ++index) {
      const Token& t = peek();
      if (isOp(t, "*")) {
        next();
        emit(out, "*");
      } else if ((t.kind == Tok::Word || t.kind == Tok::QIdent) && isOp(peek(1), ".") &&
                 isOp(peek(2), "*")) {
        std::string s(t.text);
        next();
        next();
        next();
        emit(out, s + ".*");
      } else {
        Val v = expr();
        // Distinct computed texts are told apart as the columns compare.
        if (distinct && !v.column && v.kind != kNum) {
          v.sql = wrap(v, kCollate + 1) + " COLLATE QZTEXT";
          v.prec = kCollate;
        }
        if (isKw(peek(), "AS")) {
          next();
          const Token& a = next();
          if (a.kind == Tok::Word || a.kind == Tok::QIdent)
            emit(out, v.sql + " AS " + std::string(a.text));
          else if (a.kind == Tok::String)
            emit(out, v.sql + " AS " + quote(tokens_.value(a)));
          else
            throw Fail{};
        } else if (!v.column) {
          emit(out, v.sql + " AS Expr" + platform::text::formatInt(1000 + index));
        } else {
          emit(out, v.sql);
        }
      }
      if (!isOp(peek(), ",")) break;
      next();
      emit(out, ",");
    }
  }

  Val expr() {
    Level level(*this);
    return orExpr();
  }

  Val orExpr() {
    Chain l(andExpr());
    while (isKw(peek(), "OR") || isKw(peek(), "XOR")) {
      const bool x = isKw(peek(), "XOR");
      next();
      Val r = andExpr();
      if (x) {
        l.wrapLeft(kEq);
        l.prefix("(");
        l.tail() += ") <> (" + wrap(r, kEq) + ")";
        l.become(kEq, kUnknown);
      } else {
        l.binary("OR", r, kOr, kUnknown);
      }
    }
    return l.done();
  }

  Val andExpr() {
    Chain l(notExpr());
    while (isKw(peek(), "AND")) {
      next();
      Val r = notExpr();
      l.binary("AND", r, kAnd, kUnknown);
    }
    return l.done();
  }

  Val notExpr() {
    if (isKw(peek(), "NOT")) {
      Level level(*this);
      next();
      Val v = notExpr();
      return make("NOT " + wrap(v, kNot), kNot, kUnknown);
    }
    return compare();
  }

  Val compare() {
    Val l = concat();
    const Token& t = peek();
    if (t.kind == Tok::Op) {
      std::string_view op = t.text;
      if (op == "=" || op == "==" || op == "<>" || op == "!=" || op == "<" || op == ">" ||
          op == "<=" || op == ">=") {
        next();
        if (op == "==") op = "=";
        if (op == "!=") op = "<>";
        Val r = concat();
        return comparison(l, op, r);
      }
      return l;
    }
    if (isKw(t, "IS")) {
      next();
      bool neg = false;
      if (isKw(peek(), "NOT")) {
        next();
        neg = true;
      }
      if (!isKw(peek(), "NULL")) throw Fail{};
      next();
      return make(wrap(l, kEq) + (neg ? " IS NOT NULL" : " IS NULL"), kEq, kUnknown);
    }
    bool neg = false;
    if (isKw(t, "NOT") &&
        (isKw(peek(1), "LIKE") || isKw(peek(1), "IN") || isKw(peek(1), "BETWEEN"))) {
      next();
      neg = true;
    }
    if (isKw(peek(), "LIKE")) {
      next();
      Val r = concat();
      return like(l, r, neg);
    }
    if (isKw(peek(), "IN")) {
      next();
      if (!isOp(peek(), "(")) throw Fail{};
      Val r = primary();
      return make(textOperand(l) + (neg ? " NOT IN " : " IN ") + r.sql, kEq, kUnknown);
    }
    if (isKw(peek(), "BETWEEN")) {
      next();
      Val a = concat();
      if (!isKw(peek(), "AND")) throw Fail{};
      next();
      Val b = concat();
      return make(textOperand(l) + (neg ? " NOT BETWEEN " : " BETWEEN ") + wrap(a, kEq, true) +
                      " AND " + wrap(b, kEq, true),
                  kEq, kUnknown);
    }
    if (neg) throw Fail{};
    return l;
  }

  // The left operand of In and Between: a computed text compares as the
  // columns do.
  static std::string textOperand(const Val& l) {
    if (l.column || l.kind == kNum) return wrap(l, kEq);
    return wrap(l, kCollate + 1) + " COLLATE QZTEXT";
  }

  static Val comparison(const Val& l, std::string_view op, const Val& r) {
    const int prec = (op == "=" || op == "<>") ? kEq : kRel;
    // A column brings its collation; between two other expressions SQLite
    // would compare bytes, so the text collation is named.
    const bool collate = !l.column && !r.column && l.kind != kNum && r.kind != kNum &&
                         l.sql != "NULL" && r.sql != "NULL";
    std::string s;
    s.reserve(l.sql.size() + r.sql.size() + 24);
    appendWrapped(s, l, prec);
    s.push_back(' ');
    s.append(op);
    s.push_back(' ');
    if (collate) {
      appendWrapped(s, r, kCollate + 1);
      s.append(" COLLATE QZTEXT");
    } else {
      appendWrapped(s, r, prec, true);
    }
    return make(std::move(s), prec, kUnknown);
  }

  Val like(const Val& l, const Val& r, bool neg) {
    if (r.strLit && l.column && !neg) {
      LikePattern pat(r.strValue);
      if (pat.valid()) {
        const std::string check = "jet_like(" + l.sql + "," + r.sql + ")";
        if (pat.isLiteral() && !pat.literalPrefix().empty()) {
          // Equal under the collation, then the exact test for what the
          // collation forgives (blanks after the pattern, numbers).
          return make("(" + l.sql + " = " + r.sql + " AND " + check + ")", kAtom, kUnknown);
        }
        if (pat.isPrefixThenStar()) {
          std::string prefix = pat.literalPrefix();
          std::string bound;
          bool exact = likePrefixUpperBound(prefix, bound);
          if (!exact) {
            // Shorten the prefix until its range can be bounded; the exact
            // test then picks the matches out of the wider range.
            while (!prefix.empty() && !likePrefixUpperBound(prefix, bound)) {
              std::size_t k = prefix.size() - 1;
              while (k > 0 && (static_cast<unsigned char>(prefix[k]) & 0xC0) == 0x80) --k;
              prefix.resize(k);
            }
          }
          if (!prefix.empty()) {
            std::string range = l.sql + " >= " + quote(prefix) + " AND " + l.sql + " < " +
                                quote(bound);
            if (!exact) range += " AND " + check;
            if (mayBeginNumber(prefix)) prefixColumns_.push_back(bareName(l.sql));
            // On a number column the bounds are read as numbers ('1.9' to '1.:' would take
            // every number from 1.9 on, and 10 to 11 leaves out 100): the range only narrows
            // the search there, the exact test decides, and the numbers outside the range
            // (which sort before every text) take the exact test too.
            if (mayBeginNumber(prefix) && numberSafe_) {
              if (exact) range += " AND " + check;
              return make("((" + range + ") OR (" + l.sql + " < '' AND " + check + "))", kAtom,
                          kUnknown);
            }
            return make("(" + range + ")", kAtom, kUnknown);
          }
        }
      }
    }
    std::string s = "jet_like(" + l.sql + "," + r.sql + ")";
    if (neg) return make("NOT " + s, kNot, kUnknown);
    return make(std::move(s), kAtom, kUnknown);
  }

  Val concat() {
    Chain l(additive());
    while (isOp(peek(), "&")) {
      next();
      Val r = additive();
      // jet_cat writes numbers as the recordsets do and keeps a Null only
      // when both sides are Null.
      l.around("jet_cat(", ",", r, ")", kAtom, kText);
    }
    return l.done();
  }

  Val additive() {
    Chain l(modulo());
    for (;;) {
      if (isOp(peek(), "+")) {
        next();
        Val r = modulo();
        if (l.left().kind == kText || r.kind == kText)
          l.binary("||", r, kConcat, kText);
        else if (l.left().kind == kNum && r.kind == kNum)
          l.binary("+", r, kAdd, kNum);
        else
          l.around("jet_add(", ",", r, ")", kAtom, kUnknown);
      } else if (isOp(peek(), "-")) {
        next();
        Val r = modulo();
        l.binary("-", r, kAdd, kNum);
      } else {
        return l.done();
      }
    }
  }

  Val modulo() {
    Chain l(intDiv());
    while (isKw(peek(), "MOD")) {
      next();
      Val r = intDiv();
      l.around("jet_round(", ") % jet_round(", r, ")", kMul, kNum);
    }
    return l.done();
  }

  Val intDiv() {
    Chain l(multiplicative());
    while (isOp(peek(), "\\")) {
      next();
      Val r = multiplicative();
      l.around("jet_round(", ") / jet_round(", r, ")", kMul, kNum);
    }
    return l.done();
  }

  Val multiplicative() {
    Chain l(unary());
    for (;;) {
      if (isOp(peek(), "*")) {
        next();
        Val r = unary();
        l.binary("*", r, kMul, kNum);
      } else if (isOp(peek(), "/")) {
        next();
        Val r = unary();
        // Jet divides as floating point, SQLite integers as integers.
        l.wrapLeft(kMul);
        l.around("", " / CAST(", r, " AS REAL)", kMul, kNum);
      } else {
        return l.done();
      }
    }
  }

  Val unary() {
    if (isOp(peek(), "-")) {
      Level level(*this);
      next();
      Val v = unary();
      // "--" would begin a comment in SQLite: a second sign keeps a blank.
      const std::string operand = wrap(v, kUnary);
      return make((operand.front() == '-' ? "- " : "-") + operand, kUnary, kNum);
    }
    if (isOp(peek(), "+")) {
      Level level(*this);
      next();
      return unary();
    }
    return primary();
  }

  Val primary() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::End:
        throw Fail{};
      case Tok::Number: {
        next();
        return make(std::string(t.text), kAtom, kNum);
      }
      case Tok::String: {
        next();
        Val v = make(quote(tokens_.value(t)), kAtom, kText);
        v.strLit = true;
        v.strValue = tokens_.value(t);
        return v;
      }
      case Tok::Date: {
        next();
        return make(quote(tokens_.value(t)), kAtom, kUnknown);
      }
      case Tok::Op: {
        if (isOp(t, "?")) {
          next();
          return make("?", kAtom, kUnknown);
        }
        if (!isOp(t, "(")) throw Fail{};
        next();
        if (isKw(peek(), "SELECT")) {
          std::string sub = statement(true);
          expectOp(")");
          return make("(" + sub + ")", kAtom, kUnknown);
        }
        std::vector<Val> items;
        for (;;) {
          items.push_back(expr());
          if (!isOp(peek(), ",")) break;
          next();
        }
        expectOp(")");
        if (items.size() == 1) {
          Val v = make("(" + items[0].sql + ")", kAtom, items[0].kind);
          return v;
        }
        std::string s = "(";
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i) s.push_back(',');
          s += items[i].sql;
        }
        s.push_back(')');
        return make(std::move(s), kAtom, kUnknown);
      }
      case Tok::QIdent:
      case Tok::Word:
        break;
    }
    if (t.kind == Tok::Word) {
      if (isKw(t, "NULL")) {
        next();
        return make("NULL", kAtom, kUnknown);
      }
      if (isKw(t, "EXISTS")) {
        next();
        if (!isOp(peek(), "(")) throw Fail{};
        Val sub = primary();
        return make("EXISTS " + sub.sql, kAtom, kUnknown);
      }
      if (isOp(peek(1), "(")) return call();
      if (t.reserved) throw Fail{};
    }
    std::string name(t.text);
    next();
    if (isOp(peek(), ".") && (peek(1).kind == Tok::Word || peek(1).kind == Tok::QIdent)) {
      next();
      name.push_back('.');
      name.append(next().text);
    }
    Val v = make(std::move(name), kAtom, kUnknown);
    v.column = true;
    return v;
  }

  Val call() {
    const std::string_view name = next().text;
    next();  // (
    std::vector<Val> args;
    if (isOp(peek(), "*")) {
      next();
      args.push_back(make("*", kAtom, kUnknown));
    } else if (!isOp(peek(), ")")) {
      for (;;) {
        args.push_back(expr());
        if (!isOp(peek(), ",")) break;
        next();
      }
    }
    expectOp(")");

    struct Map {
      std::string_view jet;
      const char* sqlite;
      Kind kind;
    };
    static constexpr Map kMap[] = {
        {"LEFT", "jet_left", kText},   {"RIGHT", "jet_right", kText},
        {"MID", "jet_mid", kText},     {"LEN", "jet_len", kNum},
        {"VAL", "jet_val", kNum},      {"INSTR", "jet_instr", kNum},
        {"STRCOMP", "jet_strcomp", kNum}, {"TRIM", "trim", kText},
        {"RTRIM", "rtrim", kText},     {"LTRIM", "ltrim", kText},
        {"ABS", "abs", kNum},          {"COUNT", "count", kNum},
        {"SUM", "sum", kNum},          {"AVG", "avg", kNum},
        {"MAX", "max", kUnknown},      {"MIN", "min", kUnknown},
        {"IIF", "iif", kUnknown},      {"UCASE", "upper", kText},
        {"LCASE", "lower", kText}};
    std::string fn(name);
    Kind kind = kUnknown;
    for (const Map& m : kMap)
      if (equalsNoCase(name, m.jet)) {
        fn = m.sqlite;
        kind = m.kind;
        break;
      }
    if (fn == "iif") {
      if (args.size() != 3) throw Fail{};
      if (args[1].kind == args[2].kind) kind = args[1].kind;
    } else if ((fn == "max" || fn == "min") && args.size() == 1) {
      kind = args[0].kind;
      // The largest of computed texts as the columns order them.
      if (!args[0].column && kind != kNum)
        args[0].sql = wrap(args[0], kCollate + 1) + " COLLATE QZTEXT";
    }
    std::string s = fn;
    s.push_back('(');
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) s.push_back(',');
      s += args[i].sql;
    }
    s.push_back(')');
    return make(std::move(s), kAtom, kind);
  }

  static std::string bareName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(dot + 1);
    if (name.size() >= 2 && (name.front() == '[' || name.front() == '`'))
      name = name.substr(1, name.size() - 2);
    return std::string(name);
  }

  Tokens tokens_;
  std::size_t pos_ = 0;
  bool numberSafe_ = true;
  int depth_ = 0;
  std::vector<std::string> prefixColumns_;  // columns of ranges from prefixes like "10"
  std::vector<std::string> tables_;         // tables the statement names
};

[[noreturn]] void tooDeep(std::string_view sql) {
  throw Error(errc::kTooComplex,
              "查询过于复杂：括号、函数或子查询嵌套超过 " + platform::text::formatInt(kMaxDepth) +
                  " 层。",
              std::string(sql));
}

}  // namespace

std::optional<std::string> tryTranslateAccessSql(std::string_view sql) {
  try {
    return Translator(sql, true).run();
  } catch (const Fail&) {
    return std::nullopt;
  } catch (const TooDeep&) {
    tooDeep(sql);
  }
}

std::optional<AccessTranslation> translateAccessSqlFully(std::string_view sql) {
  try {
    Translator safe(sql, true);
    AccessTranslation t;
    t.sql = safe.run();
    t.prefixColumns = safe.prefixColumns();
    t.tables = safe.tables();
    if (!t.prefixColumns.empty()) t.textColumnsSql = Translator(sql, false).run();
    return t;
  } catch (const Fail&) {
    return std::nullopt;
  } catch (const TooDeep&) {
    tooDeep(sql);
  }
}

std::string translateAccessSql(std::string_view sql) {
  auto out = tryTranslateAccessSql(sql);
  return out ? std::move(*out) : std::string(sql);
}

}  // namespace platform::db
