#pragma once
// Rich cell text: visible text with inline codes that change the font and
// the colour from where they stand. A code is ESC (27) followed by a letter:
//
//   ESC O face FS      face name                 (FS is 28)
//   ESC P number FS    height (a LOGFONT height)
//   ESC Q number FS    colour, decimal 0x00BBGGRR
//   ESC A / ESC B      italic on / off
//   ESC C / ESC D      underline on / off
//   ESC E / ESC F      strike-out on / off
//   ESC G / ESC H      bold on (weight 700) / off (weight 400)
//   ESC I              break mark (written into texts that are drawn only)
//
// Reading rules: ESC + O, P or Q runs to the first FS after it; without an
// FS the ESC alone is skipped and the letter after it is text. ESC + any
// other character is a two-part code (a letter without a meaning changes
// nothing). An ESC at the end of the text is skipped. The file helper's
// CutEscText keeps an older rule for letters after I; everything that lays
// out or parses formats reads with this one.
//
// Code texts. Besides whole rich texts, two kinds of texts hold codes only:
// a template lists the two-part codes of the attributes to set (ESC O, ESC P
// and ESC Q without values, filled in later by QzFillEscValues), and a mixed
// text lists the attributes that differ over a selection (either code of an
// attribute means it differs). QzHasEscCode and QzAddEscLetters read both.
//
// Texts are UTF-8; positions and lengths are byte offsets. A visible
// character is never split: the reader hands out whole characters.

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/qz_logfont.h"
#include "platform/services/device_metrics.h"

inline constexpr char kQzEsc = '\x1b';
inline constexpr char kQzFs = '\x1c';

// The code letters.
namespace qz_code {
inline constexpr char kFace = 'O';
inline constexpr char kSize = 'P';
inline constexpr char kColor = 'Q';
inline constexpr char kItalicOn = 'A';
inline constexpr char kItalicOff = 'B';
inline constexpr char kUnderlineOn = 'C';
inline constexpr char kUnderlineOff = 'D';
inline constexpr char kStrikeOn = 'E';
inline constexpr char kStrikeOff = 'F';
inline constexpr char kBoldOn = 'G';
inline constexpr char kBoldOff = 'H';
inline constexpr char kBreak = 'I';
}  // namespace qz_code

// True for the letters that carry a value up to FS (O, P, Q).
constexpr bool QzEscHasValue(char letter) { return letter == 'O' || letter == 'P' || letter == 'Q'; }

// The four on/off styles, in the order the font dialog lists them.
enum class QzStyle { Bold = 0, Italic = 1, Underline = 2, StrikeOut = 3 };
inline constexpr QzStyle kQzStyles[] = {QzStyle::Bold, QzStyle::Italic, QzStyle::Underline,
                                        QzStyle::StrikeOut};

// The letter of a style's on or off code: bold G/H, italic A/B, underline
// C/D, strike-out E/F.
char QzStyleLetter(QzStyle style, bool on);
// Whether the font has the style: bold means a weight of exactly 700; the
// others a nonzero flag.
bool QzFontHasStyle(const LOGFONT& font, QzStyle style);
// Sets or clears the style: bold gives weight 700 or 400, the others 1 or 0.
void QzSetFontStyle(LOGFONT& font, QzStyle style, bool on);

// The state that codes change as a text is read.
struct QzTextState {
  LOGFONT font;
  platform::Rgb color = 0;
  bool operator==(const QzTextState&) const = default;
};

// One piece of a rich text.
struct QzEscPiece {
  enum Kind {
    Char,  // one visible character
    Code,  // a code
    Skip,  // an ESC that is no code (no FS after O, P or Q; the end of the text)
  };
  Kind kind = Char;
  std::size_t pos = 0;     // byte offset of the piece in the text
  std::size_t len = 0;     // its length in bytes
  char letter = 0;         // a code's letter (the byte after ESC)
  std::string_view value;  // the value of an O, P or Q code (between letter and FS)
  int width = 0;           // a character's width as GBK counts it: 1 ASCII, 2 other
};

// Reads a rich text piece by piece.
class QzEscReader {
 public:
  explicit QzEscReader(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}
  // The next piece; false at the end of the text.
  bool Next(QzEscPiece& piece);
  // Byte offset of the next piece.
  std::size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_;
};

// The value of a P or Q code as "%d" reads it (0 when it holds no number).
int QzEscNumber(std::string_view value);

// Applies a code piece to a state: O sets the face, P the height, Q the
// colour, A-H the styles. Other pieces change nothing.
void QzApplyEscCode(const QzEscPiece& piece, QzTextState& state);

// The state after every code of `text` before byte `end`, starting from
// `start`.
QzTextState QzReadEscState(std::string_view text, const QzTextState& start,
                           std::size_t end = std::string_view::npos);

// The visible text: every code and skipped ESC removed.
std::string QzStripEscCodes(std::string_view text);

// --- Composing codes. ---
// ESC + letter: a style code, or a template's code for O, P or Q.
std::string QzEscCode(char letter);
// ESC O face FS; ESC P height FS; ESC Q colour FS (colour written as decimal).
std::string QzFaceCode(const std::string& face);
std::string QzSizeCode(int height);
std::string QzColorCode(platform::Rgb color);
// The on or off code of a style.
std::string QzStyleCode(QzStyle style, bool on);

// The codes that turn state `from` into state `to`, only for what differs,
// in this order: colour, height, face, italic, underline, strike-out, then
// bold (G when `from` is not 700 and `to` is, H when `from` is 700 and `to`
// is not; other weight changes give nothing).
std::string QzEscCodesBetween(const QzTextState& from, const QzTextState& to);

// A template with its value codes filled in: ESC O, ESC P and ESC Q of the
// template get the face, height and colour with their FS; other codes stay.
std::string QzFillEscValues(std::string_view codeTemplate, const LOGFONT& font,
                            platform::Rgb color);

// --- Reading code texts (templates and mixed texts). ---
// Whether a code text holds the code ESC + letter (with or without a value).
bool QzHasEscCode(std::string_view codes, char letter);
// Whether a code text holds either code of a style.
bool QzHasStyleCode(std::string_view codes, QzStyle style);
// Adds to `codes` the letter of every code of `text` that it does not hold
// yet, as a bare ESC + letter (values are not copied).
void QzAddEscLetters(std::string& codes, std::string_view text);

// --- Visible and raw positions (report cell editing, layers and export). ---
// The byte offset in `text` after `visible` visible bytes (GBK widths: 1 for
// ASCII, 2 for any other character). Codes before the first character are
// always passed; codes after the last character taken are not; a character
// is never split, so a double-byte character that straddles the count is
// taken whole. On return `visible` holds the width taken and, when given,
// `shown` the visible characters taken. Control characters other than ESC
// codes (such as 1, 3, 15, 20, 21 or a stray FS) are visible bytes.
std::size_t QzEscRawPos(std::string_view text, int& visible, std::string* shown = nullptr);
