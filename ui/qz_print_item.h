#pragma once
// One fixed-position item of a preprinted form: a short text printed at a
// given place of the sheet. The items of one print kind K (a SysCsTab group
// of the year data file) are stored one row per item:
//
//   Cs K, CsN number (1 or more), CsNa name,
//   CsVal "x y height weight italic underline+10*width face"
//
// and the kind's paper size in the row (K, 0, "纸张尺寸", "width length")
// (CQzPrintJob::LoadPaper / SavePaper). Positions are in 0.1 mm from the
// origin of the printable area; the height is in hundredths of an inch.
//
//   std::vector<CQzPrintItem> items;
//   CQzPrintItem::LoadAll(kind, items, &db);

#include <string>
#include <vector>

#include "platform/db/database.h"

class CQzSysCs;

class CQzPrintItem {
 public:
  // Module fields are numbered below 1000 and print m_strText, which the
  // caller fills; user-defined fields (1000 and above) print their name.
  static constexpr int kFirstUserField = 1000;

  CQzPrintItem() { Reset(); }

  std::string m_strName;  // CsNa; the printed text of a user field
  std::string m_strText;  // the value of a module field; never stored
  int m_nNumber = 0;      // CsN
  int m_nX = 0;           // left edge, 0.1 mm
  int m_nY = 0;           // top edge of a one-line text, 0.1 mm
  int m_nHeight = 0;      // font height, hundredths of an inch
  int m_nWeight = 0;      // 100..900
  int m_nItalic = 0;
  int m_nUnderline = 0;
  int m_nWidth = 0;       // bytes per line (a Chinese character counts 2); 0: no wrapping
  std::string m_strFace;

  // Empty texts, number and position 0, no wrapping, and the default font's
  // height, weight, italic, underline and face.
  void Reset();
  // Reset, then the row's number, name and values. Up to six numbers are
  // read in turn, each ending at the next blank or at the end of the value;
  // what is left after the sixth, without its leading blanks, is the face.
  // Values not read keep their defaults (the sixth: no width, no underline).
  void FromSysCs(const CQzSysCs& row);
  void ToSysCs(CQzSysCs& row) const;

  // Reads the row (kind, number): 1 found, 0 no row (the item is then reset
  // with that number's row cleared), -1 without a database.
  int Load(int kind, int number, platform::db::Database* db);
  // Appends the items of a kind in number order (not the paper row);
  // returns the array's size.
  static int LoadAll(int kind, std::vector<CQzPrintItem>& items, platform::db::Database* db);
  // Inserts the item's row (failures recorded in the database's lastError).
  // Callers replacing an item delete the old row first.
  void Save(int kind, platform::db::Database* db) const;

  // The printed text cut into lines of at most the item's width (a Chinese
  // character that would straddle the end of a line starts the next); an
  // empty text gives one empty line. Returns the number of lines.
  int SplitLines(std::vector<std::string>& lines) const;
  // The text that prints: the name for user fields, else the text.
  const std::string& PrintedText() const {
    return m_nNumber >= kFirstUserField ? m_strName : m_strText;
  }
};
