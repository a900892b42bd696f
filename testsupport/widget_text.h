#pragma once
// Whether a widget shows a text whole, for the tests of dialogs filled with
// the longest texts their fields take.

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace testsupport {

// Whether a one-line label shows its whole text in its width.
inline bool LabelShowsAll(const QLabel* label) {
  return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

// Whether an edit shows a text whole, without scrolling.
inline bool EditHolds(const QLineEdit* edit, const QString& text) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  contents = contents.marginsRemoved(edit->textMargins());
  return edit->fontMetrics().horizontalAdvance(text) + 4 <= contents.width();
}

}  // namespace testsupport
