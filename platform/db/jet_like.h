#pragma once
// Pattern matching of the Like operator: "*" any run of characters, "?" any
// one character, "#" one digit, "[abc]" / "[a-z]" one of a set, "[!abc]" one
// character outside a set. ASCII letters match without case; trailing blanks
// of the value are ignored. Characters are UTF-8 code points; a range of a
// set spans its ends in GBK (GB18030) byte order, the order of the text
// collation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class LikePattern {
 public:
  // Compiles a pattern; valid() is false for a pattern with an unclosed "[".
  explicit LikePattern(std::string_view pattern);

  bool valid() const { return valid_; }
  bool matches(std::string_view value) const;

  // The characters every match must start with (up to the first wildcard or
  // set), and whether the pattern is that prefix followed only by "*".
  const std::string& literalPrefix() const { return prefix_; }
  bool isPrefixThenStar() const { return prefixThenStar_; }
  // True when the pattern holds no wildcard or set at all.
  bool isLiteral() const { return literal_; }

 private:
  enum class Kind { Char, Any, Digit, Set, Star };
  struct Range {
    std::uint32_t lo, hi;  // GBK sort keys (platform::text::gbkKey) of the folded ends
  };
  struct Element {
    Kind kind = Kind::Char;
    char32_t ch = 0;         // Char: the folded character
    bool negated = false;    // Set
    std::vector<Range> set;  // Set: ranges of sort keys
  };

  bool matchOne(const Element& e, char32_t c) const;

  std::vector<Element> elements_;
  std::string prefix_;
  bool valid_ = true;
  bool prefixThenStar_ = false;
  bool literal_ = true;
};

// Upper bound of a prefix range under the text collation: every text that
// starts with `prefix` (compared as the collation does) is >= prefix and <
// the returned bound, and every text in between starts with it. The bound is
// exact for prefixes whose last character is ASCII other than blank and DEL;
// for others it returns false.
bool likePrefixUpperBound(std::string_view prefix, std::string& bound);

}  // namespace platform::db
