/*
 * Builds the date input rows of the book query dialogs and supplies the business-year bounds as
 * ready field texts. Both work on separate year, month and day parts, so the six texts match two
 * rows of three edits.
 */
#include "books/books_dlg.h"

#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"

void AddBooksDateRow(CQzDlg* dlg, int x, int y, int labelWidth, const QString& caption, int yearId,
                     int monthId, int dayId) {
  dlg->AddLabel(-1, caption, 10, y + 2, labelWidth, 10);
  CQzEdit* year = dlg->AddEdit(yearId, x, y, 28, 13);
  dlg->AddLabel(-1, QStringLiteral("年"), x + 30, y + 2, 10, 10);
  CQzEdit* month = dlg->AddEdit(monthId, x + 42, y, 18, 13);
  dlg->AddLabel(-1, QStringLiteral("月"), x + 62, y + 2, 10, 10);
  CQzEdit* day = dlg->AddEdit(dayId, x + 74, y, 18, 13);
  dlg->AddLabel(-1, QStringLiteral("日"), x + 94, y + 2, 10, 10);
  year->SetInputType("STRING DIGIT", 4);
  year->SetLimitText(4);
  for (CQzEdit* e : {month, day}) {
    e->SetInputType("STRING DIGIT", 2);
    e->SetLimitText(2);
  }
}

std::array<std::string, 6> BooksBusinessYear(platform::db::Database* db, int year) {
  std::string first = StrFormat("%04d0101", year);
  std::string last = StrFormat("%04d1231", year);
  try {
    if (db && db->isOpen()) {
      // Fixed-width digits compare as text in date order, so f <= l rejects a year that would end
      // before it starts.
      const std::string f = QzGetMonthDate(db, 1, false), l = QzGetMonthDate(db, 12, true);
      // A calendar that cannot be read gives zeros: the calendar year stays.
      if (f.size() == 8 && l.size() == 8 && StrToInt(f.substr(0, 4)) >= 1990 && f <= l) {
        // Both bounds change together, so calendar and business dates never mix in one result.
        first = f;
        last = l;
      }
    }
  } catch (const platform::db::Error&) {
  }
  // 20250401 and 20260331 give 2025, 04, 01, 2026, 03, 31.
  return {first.substr(0, 4), first.substr(4, 2), first.substr(6, 2),
          last.substr(0, 4),  last.substr(4, 2),  last.substr(6, 2)};
}
