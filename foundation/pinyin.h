#pragma once
// Pinyin initials of Chinese texts, used to find list entries by the first
// letters of their names. Characters are looked up by their GB2312 zone and
// position: level-1 characters (sorted by pinyin in GB2312) by the zone of
// their first letter, level-2 characters in a generated table. A character
// with more than one reading gets the initial of its usual one.

#include <string>
#include <string_view>

// The initial letters of a text: ASCII characters are kept as they are, each
// GB2312 Chinese character adds its upper-case initial, any other character
// (symbols, characters outside GB2312, bad bytes) adds nothing.
// GetPinyinInitials("ab现金1") == "abXJ1".
std::string GetPinyinInitials(std::string_view text);

// The upper-case initial of the first character of `character` when it is a
// GB2312 Chinese character; otherwise that character itself (so the result is
// then not a single letter; a level-2 position without a reading gives "[").
std::string GetPinyinInitial(std::string_view character);
