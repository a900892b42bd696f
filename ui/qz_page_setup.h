#pragma once
// The page setup of one form view: paper, margins, orientation, row
// spacing, the colours and fonts of the page regions, the print-range values
// and the column widths. One record per form kind (nFlag) and column layout
// (field mode, at most 20 bytes; "0" is the default layout), kept in three
// tables of the year data file: QZPAGESET (one row), QZFONT (four rows,
// nOrd 0 title, 1 head, 2 body, 3 foot) and FIELDWIDTH (one row per column).
//
// Lengths are in 0.1 mm, colours are COLORREF values (red in the low byte).
// The record holds the printed page: width across and length down. For a
// landscape page (PageCopies 0) the table holds the paper's own width and
// length, so both are exchanged when loading and saving.
//
//   CQzPageSetup ps;
//   ps.Load(&db, nFlag, "0");
//   ...
//   ps.Save(&db, nFlag, "0");   // one transaction

#include <string>
#include <vector>

#include "foundation/qz_logfont.h"
#include "platform/db/database.h"

class CQzPageSetup {
 public:
  // Column widths of the tables.
  static constexpr int kFieldModeWidth = 20;
  static constexpr int kFaceWidth = 60;

  CQzPageSetup();
  CQzPageSetup(const CQzPageSetup& other);
  CQzPageSetup& operator=(const CQzPageSetup& other);
  virtual ~CQzPageSetup() = default;

  // True unless the 19 values, the widths and the four fonts are equal; the
  // field mode is not compared.
  bool operator!=(const CQzPageSetup& other) const;
  bool operator==(const CQzPageSetup& other) const { return !(*this != other); }

  // The 19 stored values, named as their columns.
  int AllPage = 1;  // print-range values, stored unchanged
  int SelectPage = 0;
  int MaxPage = 5;
  int FromPage = 1;
  int ToPage = 1;
  int PageRow = 25;       // row spacing
  int PageWidth = 2100;   // printed page across
  int PageLength = 2970;  // printed page down
  int PageLeft = 200;
  int PageTop = 200;      // page head
  int PageRight = 200;
  int PageBottom = 200;   // page foot
  int PageCopies = 1;     // orientation: 1 portrait, 0 landscape
  int TopicColor = 0;     // title region
  int HeadColor = 0;      // page head
  int TextColor = 0;      // body text
  int TailColor = 0;      // page foot
  int OutBox = 0;         // frame lines
  int FormLine = 0;       // table lines

  LOGFONT lfTopic;  // title, nOrd 0
  LOGFONT lfHead;   // page head, nOrd 1
  LOGFONT lfText;   // body, nOrd 2
  LOGFONT lfTail;   // page foot, nOrd 3

  std::string sFieldMode;   // the field mode the record was last loaded for
  std::vector<int> nWidths;  // column widths in column order

  // The font of region nOrd (0..3).
  LOGFONT& Font(int nOrd);
  const LOGFONT& Font(int nOrd) const;
  // The colour member of region nOrd (0..3).
  int& RegionColor(int nOrd);

  // With count below 1 returns 0 and keeps the widths; otherwise the widths
  // become the given values and count is returned.
  int SetWidths(int count, const int* widths);
  int SetWidths(const std::vector<int>& widths) {
    return SetWidths(static_cast<int>(widths.size()), widths.data());
  }

  // The defaults (black colours), then every module adjusts the record for
  // the form (QzGetApp().GetDefaultPageSetup). Widths and field mode stay.
  void Reset(int nFlag, const std::string& fieldMode);

  // Loads the page row (the reset record when there is none), the four
  // fonts (a missing font row keeps the font) and the widths. Database
  // errors are platform::db::Error.
  void Load(platform::db::Database* db, int nFlag, const std::string& fieldMode);
  void LoadWidths(platform::db::Database* db, int nFlag, const std::string& fieldMode);
  // Replaces the stored rows of (nFlag, field mode) in one transaction. A
  // field mode or face too wide for its column throws platform::db::Error
  // (errc::kFieldTooSmall) before anything changes.
  void Save(platform::db::Database* db, int nFlag, const std::string& fieldMode) const;

  // The table definitions of a year data file.
  static void CreatePageTables(platform::db::Database* db);  // QZPAGESET, FIELDWIDTH
  static void CreateFontTable(platform::db::Database* db);   // QZFONT

  // The SQL text of a field mode: the mode without leading and trailing
  // blanks, quotes doubled, between quotes.
  static std::string FieldModeLiteral(const std::string& fieldMode);

 private:
  void SetDefaults();
};
