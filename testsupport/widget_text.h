#pragma once
// Whether a widget shows a text whole, for the tests of dialogs filled with
// the longest texts their fields take.

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>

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

// The text the tool tip of `widget` shows when the mouse rests on it, empty
// when none shows: the characters drawn, whether Qt took the tip for plain
// text or for markup. The tip is hidden again.
inline QString ToolTipShows(QWidget* widget) {
  const QPoint at = widget->rect().center();
  QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
  QString shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* tip = qobject_cast<QLabel*>(top);
    if (!tip || !tip->isVisible() || tip->objectName() != QLatin1String("qtooltip_label")) continue;
    // A tip taken for markup is drawn from the label's text document.
    const auto* document = tip->findChild<QTextDocument*>();
    shown = document ? document->toPlainText() : tip->text();
  }
  QToolTip::hideText();
  return shown;
}

}  // namespace testsupport
