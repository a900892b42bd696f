/*
 * Builds a QMessageBox from a request, runs it and translates the clicked button back into an
 * answer. The button table fixes both captions and order, and the default, Escape and result
 * lookups all use positions in that one list. The call blocks until the box is closed.
 */
#include "platform/qt/qt_message_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

// A value outside the listed cases yields a single OK button, so the list is never empty and show
// can index its first entry.
std::vector<MessageButton> messageButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return {{"确定", MsgAnswer::Ok}};
    case MsgButtons::OkCancel: return {{"确定", MsgAnswer::Ok}, {"取消", MsgAnswer::Cancel}};
    case MsgButtons::YesNo: return {{"是(&Y)", MsgAnswer::Yes}, {"否(&N)", MsgAnswer::No}};
    case MsgButtons::YesNoCancel:
      return {{"是(&Y)", MsgAnswer::Yes}, {"否(&N)", MsgAnswer::No}, {"取消", MsgAnswer::Cancel}};
    case MsgButtons::RetryCancel: return {{"重试(&R)", MsgAnswer::Retry}, {"取消", MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
      return {{"中止(&A)", MsgAnswer::Abort}, {"重试(&R)", MsgAnswer::Retry}, {"忽略(&I)", MsgAnswer::Ignore}};
  }
  return {{"确定", MsgAnswer::Ok}};
}

MsgAnswer QtMessageService::show(const MessageRequest& r) {
  // The QPointer turns null when the parent is destroyed, and the active window then takes its
  // place.
  QMessageBox box(parent_ ? parent_.data() : QApplication::activeWindow());
  box.setWindowTitle(QString::fromStdString(r.caption));
  // Messages quote names and paths of the user's: shown as written, never
  // read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(r.text));
  switch (r.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  const std::vector<MessageButton> list = messageButtons(r.buttons);
  // Runs parallel to list: pushed[i] is the button for list[i].
  std::vector<QPushButton*> pushed;
  for (const MessageButton& b : list) {
    const bool rejects = b.answer == MsgAnswer::Cancel || b.answer == MsgAnswer::No ||
                         b.answer == MsgAnswer::Abort;
    pushed.push_back(box.addButton(QString::fromUtf8(b.caption),
                                   rejects ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  // An index out of range selects the first button: with two buttons, 2 becomes 0.
  const int def = r.defaultButton >= 0 && r.defaultButton < static_cast<int>(list.size()) ? r.defaultButton : 0;
  box.setDefaultButton(pushed[def]);
  // Escape answers Cancel when there is one, else No; a box of one button
  // answers it.
  int escape = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].answer == MsgAnswer::Cancel) escape = static_cast<int>(i);
  if (escape < 0)
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].answer == MsgAnswer::No) escape = static_cast<int>(i);
  // Abort, Retry and Ignore leave this at -1. QMessageBox then chooses its own escape button, the
  // sole one with the reject role, Abort.
  if (escape < 0 && list.size() == 1) escape = 0;
  if (escape >= 0) box.setEscapeButton(pushed[escape]);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (clicked == pushed[i]) return list[i].answer;
  // Reached when no button of the list was recorded as clicked.
  return escape >= 0 ? list[escape].answer : defaultAnswer(r.buttons, r.defaultButton);
}

}  // namespace platform
