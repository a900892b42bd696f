#include "foundation/pinyin.h"

#include <cstdint>

#include "foundation/pinyin_table.h"
#include "platform/text/gbk.h"

namespace txt = platform::text;

namespace {

// Zone and position (zone * 100 + position) of the first level-1 character
// whose pinyin starts with each letter; level 1 is ordered by pinyin.
struct Start {
  int code;
  char letter;
};
constexpr Start kLevel1Starts[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'},
    {2433, 'G'}, {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'},
    {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'},
    {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
};

// The initial of the character at s[pos], or 0 when it is not a GB2312
// Chinese character with a reading.
char initialAt(std::string_view s, std::size_t pos) {
  const char32_t cp = txt::decodeAt(s, pos);
  if (cp < 0x80) return 0;
  const std::uint32_t key = txt::gbkKey(cp);
  if ((key & 0xFFFF) != 0) return 0;  // not a two-byte character
  const int lead = static_cast<int>(key >> 24);
  const int trail = static_cast<int>((key >> 16) & 0xFF);
  if (lead < 0xA1 || trail < 0xA1) return 0;
  const int zone = lead - 160;
  const int position = trail - 160;
  const int code = zone * 100 + position;
  if (code > 1600 && code < 5590) {
    char letter = 0;
    for (const Start& s : kLevel1Starts) {
      if (s.code > code) break;
      letter = s.letter;
    }
    return letter;
  }
  const int index = (zone - 56) * 94 + (position - 1);
  if (index < 0 || index >= kPinyinLevel2Count) return 0;
  return kPinyinLevel2Initials[index];
}

}  // namespace

std::string GetPinyinInitial(std::string_view character) {
  if (character.empty()) return {};
  const char letter = initialAt(character, 0);
  if (letter != 0) return std::string(1, letter);
  return std::string(character.substr(0, txt::charLength(character, 0)));
}

std::string GetPinyinInitials(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size(); pos += txt::charLength(text, pos)) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += text[pos];
      continue;
    }
    const char letter = initialAt(text, pos);
    if (letter >= 'A' && letter <= 'Z') out += letter;
  }
  return out;
}
