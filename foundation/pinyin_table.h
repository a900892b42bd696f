#pragma once
// Pinyin initials of the GB2312 level-2 characters (zones 56 to 87), one
// upper-case letter per character in zone and position order, "[" for a
// position without one. Generated: see tools/gen_pinyin_table.py.

inline constexpr int kPinyinLevel2Count = 32 * 94;

extern const char kPinyinLevel2Initials[kPinyinLevel2Count + 1];
