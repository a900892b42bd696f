#pragma once
// Amounts written in Chinese capital numerals (vouchers, report formulas) and
// integers written with Chinese digit characters.

#include <string>

// The amount in capital numerals, rounded to fen as RoundTo rounds (2.675
// gives 贰元陆角捌分, as its figures show 2.68): 1005.20 gives
// "壹仟零伍元贰角整", 10.05 gives "壹拾元零伍分", 0 gives "零元整", and a
// negative amount that does not round to zero starts with "负". Amounts that
// round to 10^12 yuan or more have no units to write them with, and values
// that are not finite have none either: both give the empty text, never a
// shortened amount.
std::string AmountToChinese(double amount);

// Writes into `out` the capital numeral of `digit` (nothing for 0) followed
// by the unit of `position` (its place relative to the units digit of yuan:
// -2 分, -1 角, 0 元, 1 拾 ... 8 亿 ... 11 仟). A zero digit writes only the
// units 元, 万 and 亿 (positions 0, 4 and 8); positions outside -2 to 11 write
// nothing at all.
void ChineseDigit(int digit, int position, std::string& out);

// n written in decimal with each digit replaced by its Chinese digit
// character: 2024 gives "二○二四". A minus sign stays as it is.
std::string IntToChineseDigits(int n);
