// The in-memory records of a form template and the column spec text.

#include "forms/qz_form_template.h"

#include <algorithm>

#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "platform/text/gbk.h"

namespace {

// Tests only the start of the text, so "NUMBER" followed by further characters also counts as a
// number type; the comparison is case-sensitive.
bool beginsWithNumber(const std::string& type) { return type.rfind("NUMBER", 0) == 0; }

int digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

// ---- CQzFormFormula ----

bool CQzFormFormula::operator==(const CQzFormFormula& o) const {
  return nType == o.nType && nFact == o.nFact && nLess == o.nLess && nMore == o.nMore &&
         sFormula == o.sFormula;
}

void CQzFormFormula::Set(int type, int fact, int less, int more, std::string formula) {
  nType = type;
  nFact = fact;
  nLess = less;
  nMore = more;
  sFormula = std::move(formula);
}

// Peels fields off the front of a working copy, so sFormula itself stays as it is. For example
// "Sum/NUMBER/RIGHT/12/3/a/b" gives caption "Sum", total mode 1, kind 2, scale 3 and formula
// "a/b".
void CQzFormFormula::ParseSpec(std::string& caption, std::string& type, std::string& align,
                               int& kind, std::string& formula, int& scale,
                               int& totalMode) const {
  caption.clear();
  type = "MDBSTRING";
  align = "LEFT";
  kind = 0;
  scale = 0;
  formula.clear();
  totalMode = 1;

  std::string work = sFormula;
  for (int i = 0; i < 6; ++i) {
    std::string field;
    // The sixth field never looks for a slash, so everything left over becomes the formula, its
    // own slashes included.
    const std::size_t slash = i < 5 ? work.find('/') : std::string::npos;
    if (slash != std::string::npos) {
      field = work.substr(0, slash);
      work.erase(0, slash + 1);
    } else {
      // The spec ended early: the remaining fields keep the defaults set above.
      if (work.empty()) break;
      field = std::move(work);
      work.clear();
    }
    // An empty field still uses up its position, so in "Sum//MID" the type keeps its default and
    // "MID" is read as the alignment.
    if (field.empty()) continue;
    switch (i) {
      case 0: caption = field; break;
      case 1: type = field; break;
      case 2: align = field; break;
      case 3:
        // Two characters as the double-byte code page counts them. In UTF-8
        // the first and last bytes are digits only when they are ASCII
        // digits, so a wide character reads as 0 as it did there.
        if (platform::text::gbkWidth(field) == 2) {
          totalMode = digitValue(field.front());
          kind = digitValue(field.back());
        } else {
          // A single digit such as "2" gives kind 2 and leaves the total mode at its default of 1.
          kind = digitValue(field.back());
        }
        break;
      case 4: scale = StrToInt(field, 0); break;
      case 5: formula = field; break;
    }
  }
  // Has to follow the loop: the default total mode of 1 must also be dropped when the flags or the
  // type are absent, as in an empty spec.
  if (!beginsWithNumber(type)) totalMode = 0;
}

// Counterpart of ParseSpec. Caption, type and alignment are written unescaped and must hold no
// "/", or the later fields would shift when read back.
void CQzFormFormula::BuildSpec(const std::string& caption, const std::string& type,
                               const std::string& align, int kind, const std::string& formula,
                               int scale, int totalMode) {
  const std::string t = type.empty() ? std::string("STRING") : type;
  const std::string a = align.empty() ? std::string("LEFT") : align;
  if (kind < 0 || kind > 2) kind = 0;
  if (!beginsWithNumber(t)) totalMode = 0;
  // The total mode comes before the kind, and each must be one digit for ParseSpec to recognise
  // the pair: mode 1 and kind 2 are written as "12".
  sFormula = StrFormat("%s/%s/%s/%d%d/%d/%s", caption, t, a, totalMode, kind, scale, formula);
  // Integer division drops the column code: 105 becomes 100 and 5 becomes 0, so a shown column
  // stays shown and a hidden one hidden.
  if (kind != 0) nType = (nType / 100) * 100;
}

// ---- CQzFormTopWord ----

bool CQzFormTopWord::operator==(const CQzFormTopWord& o) const {
  return nCol1 == o.nCol1 && nRow1 == o.nRow1 && nCol2 == o.nCol2 && nRow2 == o.nRow2 &&
         sWords == o.sWords;
}

void CQzFormTopWord::Set(int col1, int row1, int col2, int row2, std::string words) {
  nCol1 = col1;
  nRow1 = row1;
  nCol2 = col2;
  nRow2 = row2;
  sWords = std::move(words);
}

// ---- CQzFormHeadNote ----

bool CQzFormHeadNote::operator==(const CQzFormHeadNote& o) const {
  return bIsTail == o.bIsTail && nRow == o.nRow && nColPecent == o.nColPecent &&
         bIsUse == o.bIsUse && bIsSystem == o.bIsSystem && sNote == o.sNote &&
         sWords == o.sWords;
}

void CQzFormHeadNote::Set(int isTail, int row, int colPecent, int isUse, int isSystem,
                          std::string note, std::string words) {
  bIsTail = isTail;
  nRow = row;
  nColPecent = colPecent;
  bIsUse = isUse;
  bIsSystem = isSystem;
  sNote = std::move(note);
  sWords = std::move(words);
}

// ---- CQzFormTemplate: in-memory operations ----

bool CQzFormTemplate::operator==(const CQzFormTemplate& o) const {
  // The arrays are compared element by element in order, so the same columns in another order make
  // two templates differ.
  return nFlag == o.nFlag && nForm == o.nForm && sFna == o.sFna && nOpen == o.nOpen &&
         nTopNum == o.nTopNum && bTabMark == o.bTabMark && arFormula == o.arFormula &&
         arTopWord == o.arTopWord && arHeadNote == o.arHeadNote;
}

void CQzFormTemplate::Bind(platform::db::Database* db, int flag, int form) {
  pDatabase = db;
  nFlag = flag;
  nForm = form;
}

int CQzFormTemplate::ShownColumnCount() const {
  int n = 0;
  for (const CQzFormFormula& f : arFormula)
    if (f.nType / 100 != 0) ++n;
  return n;
}

int CQzFormTemplate::NextNoteRow(int side, bool all) const {
  int rows = 0;
  for (const CQzFormHeadNote& note : arHeadNote) {
    if (note.bIsTail != side || (!all && note.bIsUse == 0)) continue;
    if (note.nRow < 0 || note.nRow >= kQzFormMaxNoteRows) continue;
    // Empty rows in between are counted: notes on rows 0 and 3 alone give 4.
    rows = std::max(rows, note.nRow + 1);
  }
  return rows;
}

std::string CQzFormTemplate::GetStoredTitle() const {
  return bTabMark ? "\t" + sFna : sFna;
}

void CQzFormTemplate::SetStoredTitle(const std::string& stored) {
  // Only the first tab is taken as the marker; a second one stays in sFna, so GetStoredTitle
  // rebuilds the same text.
  bTabMark = !stored.empty() && stored.front() == '\t';
  sFna = bTabMark ? stored.substr(1) : stored;
}
