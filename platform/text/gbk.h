#pragma once
// Text is UTF-8 everywhere in memory. Where the program measures, cuts or
// orders text the way a double-byte code page does, it uses these helpers:
// an ASCII character is 1 wide and any other character 2 wide, a cut never
// splits a character, and ordering follows GBK (GB18030) byte order.
//
// A byte that does not start a valid UTF-8 sequence is taken as one
// character of width 2 on its own, so measuring and cutting never fail and
// never run past the end of the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Length in bytes of the character that starts at s[pos] (1 for a bad byte).
std::size_t charLength(std::string_view s, std::size_t pos);

// Code point of the character at s[pos]; a bad byte gives 0xFFFD.
char32_t decodeAt(std::string_view s, std::size_t pos);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

bool isValidUtf8(std::string_view s);

// Number of characters (not bytes).
std::size_t charCount(std::string_view s);

// Width of one character: 1 for ASCII, 2 otherwise.
int charWidth(std::string_view s, std::size_t pos);

// Width of a text as GBK counts it.
int gbkWidth(std::string_view s);

// Byte offset of the first character that starts at or beyond `width`
// columns, never inside a character. A double-width character that would
// straddle `width` is left out: byteOffsetAtWidth("a中", 2) == 1.
std::size_t byteOffsetAtWidth(std::string_view s, int width);

// Width of the characters before byte offset `pos` (pos is clamped to the text).
int widthAtByteOffset(std::string_view s, std::size_t pos);

// The longest prefix that is at most `width` wide.
std::string cutToWidth(std::string_view s, int width);

// The text that starts `start` columns in and is at most `width` wide
// (width < 0: to the end). A character that straddles `start` is skipped.
std::string midByWidth(std::string_view s, int start, int width = -1);

// The longest suffix that is at most `width` wide.
std::string rightByWidth(std::string_view s, int width);

// Splits into characters (views into s).
std::vector<std::string_view> splitChars(std::string_view s);

// Compares two texts in GBK byte order: <0, 0 or >0. Common Chinese
// characters then come in pinyin order and ASCII comes first.
int gbkCompare(std::string_view a, std::string_view b);

// Sort key of one character: its GB18030 bytes packed big-endian and
// left-aligned into 32 bits, so that comparing keys compares bytes.
std::uint32_t gbkKey(char32_t cp);

// The code page of the files the original system reads and writes ("GBK"
// here): ASCII in one byte, the characters of GBK in two bytes (the same
// bytes as GB18030 gives them) and the euro sign in the single byte 0x80,
// where that code page has it. A character outside that set (an emoji, a
// hanzi of the later standards) has no form there: GB18030 would write it
// in four bytes that the original cannot read.
bool isGbkChar(char32_t cp);

// Byte offset of the first character of a UTF-8 text that has no GBK form
// (a bad byte counts as one, with the code point 0xFFFD), std::string_view::npos
// when every character has one. `cp` receives its code point.
std::size_t findNonGbk(std::string_view utf8, char32_t* cp = nullptr);

// A code point as people write it: "U+1F600".
std::string codePointText(char32_t cp);

// What to do with bytes that cannot be converted.
enum class BadBytes {
  Fail,     // conversion fails, nothing is produced
  Replace,  // each bad sequence or character without GBK form becomes '?'
            // (to GBK), each bad byte U+FFFD (to UTF-8)
};

// UTF-8 -> GBK bytes (the on-disk "ANSI" form); the euro sign becomes 0x80.
// Returns false, leaving `out` empty, when the input is not valid UTF-8 or
// holds a character without GBK form and the policy is Fail; with Replace
// each of those becomes '?', so no four-byte sequence is ever written.
bool utf8ToGbk(std::string_view in, std::string& out, BadBytes policy = BadBytes::Fail);

// GBK bytes -> UTF-8; the byte 0x80 reads as the euro sign. Four-byte
// GB18030 sequences (which the original never writes) read as the
// characters they stand for. Returns false, leaving `out` empty, when the
// input holds bytes that are no character and the policy is Fail.
bool gbkToUtf8(std::string_view in, std::string& out, BadBytes policy = BadBytes::Fail);

// Convenience forms with the Replace policy.
std::string toGbk(std::string_view utf8);
std::string fromGbk(std::string_view gbk);

// The text of a file's bytes, in UTF-8: the bytes as they are when they are
// UTF-8 (a byte order mark dropped), else read as GBK. GBK characters whose
// second byte lies in 0xA1..0xBF can pair into UTF-8 by chance (GBK "小写"
// is the UTF-8 of "Сд"); every Chinese character takes three bytes in
// UTF-8, so bytes without a byte order mark whose UTF-8 reading has no
// character from U+0800 up, and that are whole GBK too, are read as GBK,
// the code page of the files exchanged with this program.
std::string fileText(std::string_view bytes);

// The same conversions into a buffer the caller provides, for writers and
// readers of many short texts. kNotConverted means the text needs the
// general conversion above (a bad byte, a character without GBK form).
inline constexpr std::size_t kNotConverted = static_cast<std::size_t>(-1);
// UTF-8 -> GBK into `out`, which has room for utf8.size() bytes; the length
// written or kNotConverted.
std::size_t encodeGbkInto(std::string_view utf8, char* out);
// GBK -> UTF-8 into `out`, which has room for 3 * gbk.size() bytes; a last
// character cut off by the end of `gbk` is dropped. The length written or
// kNotConverted.
std::size_t decodeGbkInto(std::string_view gbk, char* out);

}  // namespace platform::text
