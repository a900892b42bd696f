/*
 * Reads text with embedded font and colour codes into pieces, state and plain text, and builds
 * such codes from fonts. A code is ESC and a letter; a letter that carries a value is followed by
 * that value and FS. QzEscReader walks display text and QzApplyEscCode folds its pieces into a
 * QzTextState; stripping and position lookup run on the same reader. CodeTextScan walks lists of
 * codes instead, where a value letter may still lack its value: QzAddEscLetters collects such bare
 * codes, and QzFillEscValues puts in the values of a font and a colour.
 */
#include "foundation/qz_rich_text.h"

#include <cstdint>

#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

// A code of a code text: ESC + letter, with a value up to FS when the letter
// carries one and an FS comes before the next ESC.
struct CodeTextScan {
  std::string_view text;
  std::size_t pos = 0;

  // The next code's letter and its whole length; false when none is left.
  bool next(char& letter, std::size_t& start, std::size_t& len) {
    // Bytes between codes are passed over. An ESC as the last byte has no letter and ends the
    // scan; pos then goes to the end, so that further calls return false as well.
    pos = text.find(kQzEsc, pos);
    if (pos == std::string_view::npos || pos + 1 >= text.size()) {
      pos = text.size();
      return false;
    }
    start = pos;
    letter = text[pos + 1];
    len = 2;
    // An FS beyond another ESC belongs to a later code, so this one stays bare with length 2,
    // which QzFillEscValues takes as the sign of a missing value.
    if (QzEscHasValue(letter)) {
      const std::size_t fs = text.find(kQzFs, pos + 2);
      const std::size_t esc = text.find(kQzEsc, pos + 2);
      if (fs != std::string_view::npos && (esc == std::string_view::npos || fs < esc))
        len = fs + 1 - pos;
    }
    pos += len;
    return true;
  }
};

}  // namespace

char QzStyleLetter(QzStyle style, bool on) {
  switch (style) {
    case QzStyle::Bold: return on ? qz_code::kBoldOn : qz_code::kBoldOff;
    case QzStyle::Italic: return on ? qz_code::kItalicOn : qz_code::kItalicOff;
    case QzStyle::Underline: return on ? qz_code::kUnderlineOn : qz_code::kUnderlineOff;
    case QzStyle::StrikeOut: return on ? qz_code::kStrikeOn : qz_code::kStrikeOff;
  }
  return 0;
}

bool QzFontHasStyle(const LOGFONT& font, QzStyle style) {
  switch (style) {
    // Only a weight of exactly 700 is bold: 600 and 800 both count as not bold.
    case QzStyle::Bold: return font.lfWeight == 700;
    case QzStyle::Italic: return font.lfItalic != 0;
    case QzStyle::Underline: return font.lfUnderline != 0;
    case QzStyle::StrikeOut: return font.lfStrikeOut != 0;
  }
  return false;
}

void QzSetFontStyle(LOGFONT& font, QzStyle style, bool on) {
  switch (style) {
    case QzStyle::Bold: font.lfWeight = on ? 700 : 400; break;
    case QzStyle::Italic: font.lfItalic = on ? 1 : 0; break;
    case QzStyle::Underline: font.lfUnderline = on ? 1 : 0; break;
    case QzStyle::StrikeOut: font.lfStrikeOut = on ? 1 : 0; break;
  }
}

bool QzEscReader::Next(QzEscPiece& piece) {
  if (pos_ >= text_.size()) return false;
  piece = QzEscPiece{};
  piece.pos = pos_;
  if (text_[pos_] != kQzEsc) {
    piece.kind = QzEscPiece::Char;
    piece.len = platform::text::charLength(text_, pos_);
    piece.width = platform::text::charWidth(text_, pos_);
  } else if (pos_ + 1 >= text_.size()) {
    piece.kind = QzEscPiece::Skip;
    piece.len = 1;
  } else {
    const char letter = text_[pos_ + 1];
    if (QzEscHasValue(letter)) {
      const std::size_t fs = text_.find(kQzFs, pos_ + 2);
      // Without an FS only the ESC is skipped, so the letter itself comes out as an ordinary
      // character on the next call.
      if (fs == std::string_view::npos) {
        piece.kind = QzEscPiece::Skip;
        piece.len = 1;
      } else {
        piece.kind = QzEscPiece::Code;
        piece.letter = letter;
        // For ESC, letter, "12", FS the FS stands at pos_ + 4: the piece is 5 bytes long and its
        // value 2.
        piece.len = fs + 1 - pos_;
        piece.value = text_.substr(pos_ + 2, fs - pos_ - 2);
      }
    } else {
      piece.kind = QzEscPiece::Code;
      piece.letter = letter;
      // The byte after ESC may begin a multi-byte character; taking that character whole keeps its
      // later bytes from being read as text.
      piece.len = 1 + platform::text::charLength(text_, pos_ + 1);
    }
  }
  if (piece.pos + piece.len > text_.size()) piece.len = text_.size() - piece.pos;
  pos_ += piece.len;
  return true;
}

int QzEscNumber(std::string_view value) {
  int n = 0;
  return platform::text::parseInt(value, n) ? n : 0;
}

void QzApplyEscCode(const QzEscPiece& piece, QzTextState& state) {
  if (piece.kind != QzEscPiece::Code) return;
  switch (piece.letter) {
    case qz_code::kFace: state.font.lfFaceName = std::string(piece.value); break;
    case qz_code::kSize: state.font.lfHeight = QzEscNumber(piece.value); break;
    case qz_code::kColor: {
      // Written from a 32-bit colour; read back whatever fits in one.
      std::int64_t n = 0;
      if (!platform::text::parseInt64(piece.value, n)) n = 0;
      // Going through the unsigned type keeps the low 32 bits of a negative number: -1 gives
      // 0xFFFFFFFF.
      state.color = static_cast<platform::Rgb>(static_cast<std::uint64_t>(n) & 0xFFFFFFFFu);
      break;
    }
    default:
      // A letter that matches neither form of a style leaves the state as it is.
      for (QzStyle s : kQzStyles) {
        if (piece.letter == QzStyleLetter(s, true)) QzSetFontStyle(state.font, s, true);
        else if (piece.letter == QzStyleLetter(s, false)) QzSetFontStyle(state.font, s, false);
      }
      break;
  }
}

QzTextState QzReadEscState(std::string_view text, const QzTextState& start, std::size_t end) {
  QzTextState state = start;
  // The reader sees nothing past `end`, so a value code whose FS lies beyond it is skipped and
  // does not change the state. An `end` past the text means the whole text.
  QzEscReader reader(text.substr(0, end < text.size() ? end : text.size()));
  QzEscPiece piece;
  while (reader.Next(piece)) QzApplyEscCode(piece, state);
  return state;
}

std::string QzStripEscCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  QzEscReader reader(text);
  QzEscPiece piece;
  while (reader.Next(piece))
    if (piece.kind == QzEscPiece::Char) out.append(text.substr(piece.pos, piece.len));
  return out;
}

std::string QzEscCode(char letter) { return std::string{kQzEsc, letter}; }

std::string QzFaceCode(const std::string& face) { return QzEscCode(qz_code::kFace) + face + kQzFs; }

std::string QzSizeCode(int height) {
  return QzEscCode(qz_code::kSize) + std::to_string(height) + kQzFs;
}

std::string QzColorCode(platform::Rgb color) {
  return QzEscCode(qz_code::kColor) + std::to_string(color) + kQzFs;
}

std::string QzStyleCode(QzStyle style, bool on) { return QzEscCode(QzStyleLetter(style, on)); }

// Writes codes only for what differs, so equal states give the empty text. Weights are compared as
// bold or not bold: going from 400 to 500 writes nothing, from 400 to 700 the bold-on code.
std::string QzEscCodesBetween(const QzTextState& from, const QzTextState& to) {
  std::string out;
  if (from.color != to.color) out += QzColorCode(to.color);
  if (from.font.lfHeight != to.font.lfHeight) out += QzSizeCode(to.font.lfHeight);
  if (from.font.lfFaceName != to.font.lfFaceName) out += QzFaceCode(to.font.lfFaceName);
  for (QzStyle s : {QzStyle::Italic, QzStyle::Underline, QzStyle::StrikeOut}) {
    const bool a = QzFontHasStyle(from.font, s);
    const bool b = QzFontHasStyle(to.font, s);
    if (a != b) out += QzStyleCode(s, b);
  }
  const bool boldFrom = from.font.lfWeight == 700;
  const bool boldTo = to.font.lfWeight == 700;
  if (!boldFrom && boldTo) out += QzStyleCode(QzStyle::Bold, true);
  if (boldFrom && !boldTo) out += QzStyleCode(QzStyle::Bold, false);
  return out;
}

std::string QzFillEscValues(std::string_view codeTemplate, const LOGFONT& font,
                            platform::Rgb color) {
  std::string out;
  CodeTextScan scan{codeTemplate};
  char letter = 0;
  std::size_t start = 0;
  std::size_t len = 0;
  std::size_t copied = 0;
  while (scan.next(letter, start, len)) {
    // Codes with a value of their own, and letters that take none, are left alone: `copied` does
    // not move, so they go out unchanged with the next stretch.
    if (len != 2 || !QzEscHasValue(letter)) continue;
    out.append(codeTemplate.substr(copied, start - copied));
    if (letter == qz_code::kFace) out += QzFaceCode(font.lfFaceName);
    else if (letter == qz_code::kSize) out += QzSizeCode(font.lfHeight);
    else out += QzColorCode(color);
    copied = start + len;
  }
  out.append(codeTemplate.substr(copied));
  return out;
}

bool QzHasEscCode(std::string_view codes, char letter) {
  CodeTextScan scan{codes};
  char l = 0;
  std::size_t start = 0;
  std::size_t len = 0;
  while (scan.next(l, start, len))
    if (l == letter) return true;
  return false;
}

bool QzHasStyleCode(std::string_view codes, QzStyle style) {
  return QzHasEscCode(codes, QzStyleLetter(style, true)) ||
         QzHasEscCode(codes, QzStyleLetter(style, false));
}

// `codes` is searched again for each letter, so one that occurs twice in `text` is added once.
// Values are not taken over. `text` must not view `codes`, whose buffer may move as it grows.
void QzAddEscLetters(std::string& codes, std::string_view text) {
  CodeTextScan scan{text};
  char letter = 0;
  std::size_t start = 0;
  std::size_t len = 0;
  while (scan.next(letter, start, len))
    if (!QzHasEscCode(codes, letter)) codes += QzEscCode(letter);
}

// `visible` goes in as the width wanted and comes out as the width taken. Characters are not
// split, so it can end higher: wanting 3 from characters of width 2 takes 4. It ends lower when
// the text runs out. With 0 wanted, the codes before the first character are still passed, and the
// result points at that character.
std::size_t QzEscRawPos(std::string_view text, int& visible, std::string* shown) {
  const int wanted = visible;
  int taken = 0;
  std::size_t raw = 0;
  if (shown) shown->clear();
  QzEscReader reader(text);
  QzEscPiece piece;
  while (reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Char) {
      if (taken >= wanted) break;
      taken += piece.width;
      if (shown) shown->append(text.substr(piece.pos, piece.len));
    } else if (taken > 0 && taken >= wanted) {
      break;  // codes after the last character taken stay behind
    }
    raw = piece.pos + piece.len;
  }
  visible = taken;
  return raw;
}
