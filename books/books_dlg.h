#pragma once
// Controls the query dialogs of the account books share.

#include <QString>

class CQzDlg;

// A date row at y: the caption (labelWidth wide) at x 10, then the year,
// month and day edits (4, 2 and 2 digits) from x, each followed by its
// "年", "月" or "日" label.
void AddBooksDateRow(CQzDlg* dlg, int x, int y, int labelWidth, const QString& caption, int yearId,
                     int monthId, int dayId);
