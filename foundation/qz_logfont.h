#pragma once
// A font as the program describes it: the fields of a logical font, with the
// face name as UTF-8 text. Heights are in the units of whoever fills it
// (cell fonts use pixels at 96 dpi).

#include <string>

struct LOGFONT {
  int lfHeight = 0;
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 0;  // 400 normal, 700 bold
  unsigned char lfItalic = 0;
  unsigned char lfUnderline = 0;
  unsigned char lfStrikeOut = 0;
  unsigned char lfCharSet = 0;  // 134 = GB2312
  unsigned char lfOutPrecision = 0;
  unsigned char lfClipPrecision = 0;
  unsigned char lfQuality = 0;
  unsigned char lfPitchAndFamily = 0;
  std::string lfFaceName;

  bool operator==(const LOGFONT&) const = default;
};
