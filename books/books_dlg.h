#pragma once
// Controls the query dialogs of the account books share.

#include <QString>

#include <array>
#include <string>

class CQzDlg;
namespace platform::db {
class Database;
}

// A date row at y: the caption (labelWidth wide) at x 10, then the year,
// month and day edits (4, 2 and 2 digits) from x, each followed by its
// "年", "月" or "日" label.
void AddBooksDateRow(CQzDlg* dlg, int x, int y, int labelWidth, const QString& caption, int yearId,
                     int monthId, int dayId);

// The first and last day of the open file's business year, the bounds the
// query dialogs check a period against: the start of business month 1 and
// the year end. 0101 and 1231 of `year` when the calendar cannot be read.
// As the texts of a period's six fields: the year, month and day of the
// first day, then of the last.
std::array<std::string, 6> BooksBusinessYear(platform::db::Database* db, int year);
