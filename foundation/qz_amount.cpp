#include "foundation/qz_amount.h"

#include <cmath>

#include "foundation/qz_number.h"
#include "platform/text/numbers.h"

namespace {

const char* const kCapital[10] = {"", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
// Units by position + 2 (position -2 is 分).
const char* const kUnit[14] = {"分", "角", "元", "拾", "佰", "仟", "万",
                               "拾", "佰", "仟", "亿", "拾", "佰", "仟"};
const char* const kDigit[10] = {"○", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// Largest number of digits (in fen) that the units can write: up to 仟亿.
constexpr std::size_t kMaxFenDigits = 14;

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

void ChineseDigit(int digit, int position, std::string& out) {
  out.clear();
  if (position < -2 || position > 11) return;
  if (digit > 0 && digit <= 9) out = kCapital[digit];
  if (digit == 0 && position != 0 && position != 4 && position != 8) return;
  out += kUnit[position + 2];
}

std::string AmountToChinese(double amount) {
  if (!std::isfinite(amount)) return {};
  // Rounded to fen as the figures of the same amount are (FormatNumber): an
  // amount such as 2.675, whose double lies just below the half, is written
  // 2.68 in figures, and its capital numerals must say the same.
  std::string printed = platform::text::formatFixed(RoundTo(std::fabs(amount), 2), 2);
  std::string digits;
  for (char c : printed)
    if (c != '.') digits += c;
  // Leading zeros do not count towards the size of the amount.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "零元整";
  if (digits.size() - first > kMaxFenDigits) return {};
  digits.erase(0, first);

  // The sign follows the rounded amount: anything that is not written as
  // zero keeps its minus sign.
  const std::string sign = amount < 0 ? "负" : "";
  const int n = static_cast<int>(digits.size());
  std::string body, written;
  bool afterZero = false;
  for (int i = 0; i < n; ++i) {
    const int d = digits[static_cast<std::size_t>(i)] - '0';
    if (d != 0 && afterZero && !body.empty()) body += "零";
    ChineseDigit(d, n - i - 3, written);
    body += written;
    afterZero = d == 0;
  }
  replaceAll(body, "亿万", "亿");
  if (digits.back() == '0') body += "整";
  return sign + body;
}

std::string IntToChineseDigits(int n) {
  std::string out;
  for (char c : platform::text::formatInt(n)) {
    if (c >= '0' && c <= '9')
      out += kDigit[c - '0'];
    else
      out += c;
  }
  return out;
}
