#include "platform/db/jet_like.h"

#include "platform/text/gbk.h"

namespace platform::db {

namespace {

inline char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

LikePattern::LikePattern(std::string_view p) {
  using platform::text::charLength;
  using platform::text::decodeAt;
  std::size_t i = 0;
  bool inPrefix = true;
  while (i < p.size()) {
    const char32_t c = decodeAt(p, i);
    i += charLength(p, i);
    Element e;
    e.kind = Kind::Char;
    if (c == '*') {
      e.kind = Kind::Star;
    } else if (c == '?') {
      e.kind = Kind::Any;
    } else if (c == '#') {
      e.kind = Kind::Digit;
    } else if (c == '[') {
      e.kind = Kind::Set;
      if (i < p.size() && p[i] == '!') {
        e.negated = true;
        ++i;
      }
      bool closed = false;
      bool first = true;
      while (i < p.size()) {
        char32_t a = decodeAt(p, i);
        i += charLength(p, i);
        if (a == ']' && !first) {
          closed = true;
          break;
        }
        first = false;
        char32_t b = a;
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
          ++i;
          b = decodeAt(p, i);
          i += charLength(p, i);
        }
        // A range spans the characters between its ends in the code
        // page's byte order, the order texts compare in: [李-王] holds 刘
        // (li to wang by pinyin) as the collation puts it between them.
        e.set.push_back(Range{platform::text::gbkKey(fold(a)), platform::text::gbkKey(fold(b))});
      }
      if (!closed) {
        valid_ = false;
        return;
      }
    } else {
      e.ch = fold(c);
      if (inPrefix) platform::text::appendUtf8(prefix_, c);
    }
    if (e.kind != Kind::Char) {
      inPrefix = false;
      literal_ = false;
    }
    elements_.push_back(std::move(e));
  }
  // Prefix followed only by stars.
  std::size_t k = 0;
  while (k < elements_.size() && elements_[k].kind == Kind::Char) ++k;
  if (k < elements_.size()) {
    bool onlyStars = true;
    for (std::size_t j = k; j < elements_.size(); ++j)
      if (elements_[j].kind != Kind::Star) onlyStars = false;
    prefixThenStar_ = onlyStars;
  }
}

bool LikePattern::matchOne(const Element& e, char32_t c) const {
  switch (e.kind) {
    case Kind::Char:
      return fold(c) == e.ch;
    case Kind::Any:
      return true;
    case Kind::Digit:
      return c >= '0' && c <= '9';
    case Kind::Set: {
      const std::uint32_t f = platform::text::gbkKey(fold(c));
      bool in = false;
      for (const Range& r : e.set)
        if (f >= r.lo && f <= r.hi) {
          in = true;
          break;
        }
      return in != e.negated;
    }
    case Kind::Star:
      return false;
  }
  return false;
}

bool LikePattern::matches(std::string_view value) const {
  using platform::text::charLength;
  using platform::text::decodeAt;
  if (!valid_) return false;
  std::size_t n = value.size();
  while (n > 0 && value[n - 1] == ' ') --n;
  value = value.substr(0, n);
  // Greedy matching that backtracks to the last star: linear in practice.
  // Positions in the value are byte offsets of whole characters.
  std::size_t pi = 0, vi = 0;
  std::size_t starP = std::string::npos, starV = 0;
  const std::size_t pe = elements_.size();
  while (vi < n) {
    if (pi < pe && elements_[pi].kind == Kind::Star) {
      starP = pi++;
      starV = vi;
    } else if (pi < pe && matchOne(elements_[pi], decodeAt(value, vi))) {
      ++pi;
      vi += charLength(value, vi);
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      starV += charLength(value, starV);
      vi = starV;
    } else {
      return false;
    }
  }
  while (pi < pe && elements_[pi].kind == Kind::Star) ++pi;
  return pi == pe;
}

bool likePrefixUpperBound(std::string_view prefix, std::string& bound) {
  if (prefix.empty()) return false;
  const auto last = static_cast<unsigned char>(prefix.back());
  if (last < 0x21 || last >= 0x7F) return false;
  // The collation lowers ASCII letters, so keys 'A'..'Z' never occur: the
  // next key after '@' is '[', and after 'z' (or 'Z') it is '{'.
  unsigned char l = last;
  if (l >= 'A' && l <= 'Z') l = static_cast<unsigned char>(l + ('a' - 'A'));
  unsigned char next = static_cast<unsigned char>(l + 1);
  if (next == 'A') next = '[';
  if (next >= 0x7F) return false;
  bound.assign(prefix.substr(0, prefix.size() - 1));
  bound.push_back(static_cast<char>(next));
  return true;
}

}  // namespace platform::db
