#include "ui/qz_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>

#include "foundation/qz_number.h"
#include "foundation/value_check.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_calc_dlg.h"

namespace {

// Whether `now` is `before` with one stretch of it deleted.
bool isDeletionOf(const std::string& now, const std::string& before) {
  if (now.size() >= before.size()) return false;
  std::size_t p = 0;
  while (p < now.size() && now[p] == before[p]) ++p;
  const std::string tail = now.substr(p);
  return before.compare(before.size() - tail.size(), tail.size(), tail) == 0;
}

// The stretch [from, end) of `now` that differs from `before`: what was
// inserted in place of what `before` held there. `caret`, when given, is
// where the caret stands after the insertion, at the end of what came in: a
// text brought in that ends as `before` ends ("/home<break>/账套" pasted over
// ".../home/账套") is then not taken for its start alone, with the rest
// taken for the earlier text that stayed.
void insertedStretch(const QString& now, const QString& before, qsizetype& from, qsizetype& end,
                     qsizetype caret = -1) {
  const qsizetype shorter = std::min(now.size(), before.size());
  from = 0;
  while (from < shorter && now[from] == before[from]) ++from;
  qsizetype same = 0;
  while (same < shorter - from && now[now.size() - 1 - same] == before[before.size() - 1 - same])
    ++same;
  end = now.size() - same;
  // What follows the caret is part of the tail both texts share, so the
  // stretch may end there.
  if (caret > end && caret <= now.size()) end = caret;
}

// How much of `inserted` (UTF-16 units, whole characters) fits within
// `limit` GBK bytes when `used` bytes are already taken. Each line break
// takes `breakExtra` bytes more than its one.
qsizetype fittingLength(QStringView inserted, int used, int limit, int breakExtra = 0) {
  qsizetype taken = 0;
  while (taken < inserted.size()) {
    const qsizetype next =
        taken + (inserted[taken].isHighSurrogate() && taken + 1 < inserted.size() ? 2 : 1);
    used += platform::text::gbkWidth(inserted.mid(taken, next - taken).toString().toStdString());
    if (inserted[taken] == QLatin1Char('\n')) used += breakExtra;
    if (used > limit) break;
    taken = next;
  }
  return taken;
}

// Where a text the user brought in is cut to fit `limit` GBK bytes: of the
// stretch of `now` that differs from `before`, whole characters up to `cut`
// stay and [cut, end) goes. False when not one character fits. Each line
// break takes `breakExtra` bytes more than its one.
bool cutToWidth(const QString& now, const QString& before, int limit, int breakExtra,
                qsizetype caret, qsizetype& cut, qsizetype& end) {
  qsizetype from = 0;
  insertedStretch(now, before, from, end, caret);
  const QString around = now.left(from) + now.mid(end);
  const int used = platform::text::gbkWidth(around.toStdString()) +
                   breakExtra * static_cast<int>(around.count(QLatin1Char('\n')));
  const qsizetype fit =
      fittingLength(QStringView(now).mid(from, end - from), used, limit, breakExtra);
  cut = from + fit;
  return fit > 0;
}

}  // namespace

// ---- CQzEditRule -----------------------------------------------------------

void CQzEditRule::SetInputType(const std::string& type, int firstNumber, int secondNumber) {
  m_strInputType = type == "MDBSTRING" ? std::string("STRING NOT |[]'") : type;
  m_nFirstNumber = firstNumber;
  m_nSecondNumber = secondNumber;
}

int CQzEditRule::CheckText(const std::string& text) const {
  if (m_strInputType.empty()) return 1;
  return CheckValueByType(text, "", 0, m_strInputType, m_nFirstNumber, m_nSecondNumber,
                          ValueCheckMode::Typing);
}

int CQzEditRule::CheckFinal(const std::string& text) const {
  if (m_strInputType.empty()) return 1;
  return CheckValueByType(text, "", 0, m_strInputType, m_nFirstNumber, m_nSecondNumber,
                          ValueCheckMode::Final);
}

bool CQzEditRule::IsUnfinished(const std::string& text) const {
  return text != m_strProgramText && CheckText(text) == 1 && CheckFinal(text) != 1;
}

std::string CQzEditRule::UnfinishedMessage(const std::string& text) const {
  // A number with a digit is complete in itself: it is outside the bounds.
  if (IsNumberType() && text.find_first_of("0123456789") != std::string::npos)
    return "“" + text + "”不合适！";
  return "“" + text + "”还没有输完整！请输完整后再确认，或清空该栏。";
}

std::string CQzEditRule::CalculatorExpression(const std::string& text) {
  return DoubleToText(StrToDouble(text));
}

bool CQzEditRule::RunCalculator(QWidget* edit, bool writable, const std::string& text,
                                std::string& result) {
  CQzCalcDlg dlg(writable, CalculatorExpression(text), nullptr);
  (void)edit;
  if (dlg.DoModal() != 1 || !writable) return false;
  result = dlg.m_strResult;
  return true;
}

bool CQzEditRule::HandleCalculatorKey(QKeyEvent* event, QWidget* edit, bool writable,
                                      const std::string& text,
                                      const std::function<void(const QString&)>& write) {
  if (event->key() != Qt::Key_F12 || event->modifiers() != Qt::NoModifier) return false;
  event->accept();
  std::string result;
  if (!RunCalculator(edit, writable, text, result) || !writable) return true;
  // The calculator gives up to six decimals: a number type's result is
  // rounded to the decimals the type allows.
  if (IsNumberType() && m_nSecondNumber >= 0 && IsNumberText(result, -1, -1) &&
      !IsNumberText(result, -1, m_nSecondNumber))
    result = FormatPlainNumber(RoundTo(StrToDouble(result), m_nSecondNumber), 0, m_nSecondNumber);
  // A result the edit would put back (too many digits, outside the bounds,
  // too long) is named instead of vanishing; the text stays.
  if (result != text && !AcceptsText(result)) {
    if (RefusedCharacters(result, m_strInputType).empty())
      platform::messageBox("“" + result + "”不合适！", "", platform::MsgButtons::Ok,
                           platform::MsgIcon::Warning);
    else
      ExplainRefusal(result);
    return true;
  }
  write(QString::fromStdString(result));
  return true;
}

bool CQzEditRule::IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

void CQzEditRule::SeedText(const std::string& text) {
  if (m_bSeeded) return;
  // The first text shown is kept as it is, even when it no longer fits.
  m_bSeeded = true;
  m_strLastValid = text;
}

int CQzEditRule::TextWidth(const std::string& text) const {
  return platform::text::gbkWidth(text) +
         BreakExtra() * static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool CQzEditRule::CutToFit(const QString& now, qsizetype caret, qsizetype& cut,
                           qsizetype& end) const {
  if (!cutToWidth(now, QString::fromStdString(m_strLastValid), WidthLimit(), BreakExtra(), caret,
                  cut, end))
    return false;
  return AcceptsText((now.left(cut) + now.mid(end)).toStdString());
}

bool CQzEditRule::AcceptsText(const std::string& text) const {
  if (m_nLimit > 0 && TextWidth(text) > m_nLimit) return false;
  return CheckText(text) == 1;
}

bool CQzEditRule::ExplainRefusal(const std::string& inserted, const std::string& kept) const {
  std::vector<std::string> chars;
  for (std::string& ch : RefusedCharacters(inserted, m_strInputType))
    if (kept.find(ch) == std::string::npos) chars.push_back(std::move(ch));
  if (m_strInputType.empty() || chars.empty()) return false;
  platform::messageBox(RefusedCharactersMessage(chars), "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
  return true;
}

bool CQzEditRule::IsNumberType() const {
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  return start != std::string::npos && (m_strInputType.compare(start, 6, "NUMBER") == 0 ||
                                        m_strInputType.compare(start, 6, "DOUBLE") == 0);
}

bool CQzEditRule::IsCodeType() const {
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  return start != std::string::npos && m_strInputType.compare(start, 13, "CLASSNOSTRING") == 0;
}

void CQzEditRule::ExplainCodeRefusal(const std::string& inserted, const std::string& whole) const {
  if (!IsCodeType() || inserted.empty()) return;
  // A code is half-width digits joined by its separator ("-" unless the
  // type names another); a full-width digit or a blank makes it no code.
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  const std::size_t sepAt = m_strInputType.find_first_not_of(' ', start + 13);
  std::string sep = "-";
  if (sepAt != std::string::npos)
    sep = m_strInputType.substr(sepAt, platform::text::charLength(m_strInputType, sepAt));
  bool plain = true;
  for (std::size_t p = 0; p < inserted.size() && plain;) {
    if (inserted[p] >= '0' && inserted[p] <= '9') {
      ++p;
    } else if (inserted.compare(p, sep.size(), sep) == 0) {
      p += sep.size();
    } else {
      plain = false;
    }
  }
  const std::string message = plain ? "“" + whole + "”不合适！"
                                    : "“" + inserted + "”不是代码！代码只能由半角的数字和分隔符“" +
                                          sep + "”组成，不要带空格或其他符号。";
  platform::messageBox(message, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

void CQzEditRule::ExplainNumberRefusal(const std::string& inserted,
                                       const std::string& whole) const {
  if (!IsNumberType() || inserted.empty()) return;
  // Half-width digits, the point and the minus sign are what a number is
  // written with; anything else (a thousands separator, a blank, a plus
  // sign, an exponent, a full-width digit) makes the text no number.
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  const bool commas = m_strInputType.compare(start, 6, "DOUBLE") == 0;  // ignored by the check
  const bool plain =
      inserted.find_first_not_of(commas ? "0123456789.-," : "0123456789.-") == std::string::npos;
  const std::string message =
      plain ? "“" + whole + "”不合适！"
            : "“" + inserted +
                  "”不是数字！请只用半角的数字、小数点和负号，不要带千分位逗号、空格或其他符号。";
  platform::messageBox(message, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

bool CQzEditRule::IsTextType() const {
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  if (start == std::string::npos) return true;
  if (m_strInputType.compare(start, 6, "STRING") != 0) return false;
  // A "STRING" type that lists the characters it allows holds a code, a
  // number written in digits or a password, not free text; one that only
  // names characters it refuses ("NOT ...") holds free text.
  const std::size_t chars = m_strInputType.find_first_not_of(' ', start + 6);
  return chars == std::string::npos || m_strInputType.compare(chars, 3, "NOT") == 0;
}

int CQzEditRule::WidthLimit() const {
  const std::size_t start = m_strInputType.find_first_not_of(' ');
  const bool stringType =
      start != std::string::npos && m_strInputType.compare(start, 6, "STRING") == 0;
  if (stringType && m_nFirstNumber > 0 && (m_nLimit <= 0 || m_nFirstNumber < m_nLimit))
    return m_nFirstNumber;
  return std::max(m_nLimit, 0);
}

void CQzEditRule::ExplainWidthRefusal(const std::string& whole) const {
  QApplication::beep();
  platform::messageBox("文字太长，未能放入：最多" + std::to_string(WidthLimit()) +
                           "个字节（一个汉字占两个字节），放入后有" +
                           std::to_string(TextWidth(whole)) + "个字节！",
                       "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

bool CQzEditRule::KeepsText(const std::string& now, bool visible) {
  if (!m_bSeeded && !visible) {
    // A text given before the edit is shown is the stored value: kept as it is.
    m_bSeeded = true;
    m_strLastValid = now;
    m_strProgramText = now;
    return true;
  }
  if (AcceptsText(now)) {
    m_strLastValid = now;
    m_bSeeded = true;
    return true;
  }
  if (now == m_strLastValid) return true;
  // A kept stored value that does not fit may be shortened by deleting from it.
  if (!m_strLastValid.empty() && CheckText(m_strLastValid) != 1 &&
      isDeletionOf(now, m_strLastValid)) {
    m_strLastValid = now;
    return true;
  }
  return false;
}

// ---- CQzEdit ---------------------------------------------------------------

CQzEdit::CQzEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { Repair(); });
}

void CQzEdit::SetWindowText(const std::string& text) {
  SeedText(text);
  m_strProgramText = text;
  m_bProgramText = true;
  setText(QString::fromStdString(text));
  m_bProgramText = false;
  // A text the program gives is read from its start (a long name, a path, a
  // formula): the caret goes before it, nothing selected, and the view
  // follows it. A caller that wants the end moves the caret itself.
  setCursorPosition(0);
}

bool CQzEdit::IsWritable() const { return !isReadOnly() && isEnabled() && isVisible(); }

QString CQzEdit::CandidateText(const QString& inserted) const {
  QString candidate = text();
  if (hasSelectedText())
    candidate.replace(selectionStart(), selectedText().size(), inserted);
  else
    candidate.insert(cursorPosition(), inserted);
  return candidate;
}

bool CQzEdit::AcceptsInsert(const QString& inserted) const {
  return AcceptsText(CandidateText(inserted).toStdString());
}

void CQzEdit::keyPressEvent(QKeyEvent* event) {
  if (HandleCalculatorKey(event, this, IsWritable(), GetWindowText(),
                          [this](const QString& result) { setText(result); }))
    return;
  if (IsTypedText(event->text()) && !isReadOnly() && !AcceptsInsert(event->text())) {
    event->accept();
    const std::string typed = event->text().toStdString();
    // A key typed wrong (a letter, a digit too many) is only dropped; a
    // character from outside the keyboard's ASCII (a full-width digit) is
    // no mistyping the user can see, and is named.
    const bool asciiKey = typed.size() == 1;
    if (!ExplainRefusal(typed) && !asciiKey) {
      ExplainNumberRefusal(typed, CandidateText(event->text()).toStdString());
      ExplainCodeRefusal(typed, CandidateText(event->text()).toStdString());
    }
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CQzEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !AcceptsInsert(event->commitString())) {
    const QString commit = event->commitString();
    const int limit = WidthLimit();
    const bool overWidth =
        limit > 0 && platform::text::gbkWidth(CandidateText(commit).toStdString()) > limit;
    if (overWidth && CutsToWidth()) {
      // A composed text wider than the room left is taken as far as it fits.
      const int used = platform::text::gbkWidth(CandidateText(QString()).toStdString());
      const QString fit = commit.left(fittingLength(commit, used, limit));
      if (!fit.isEmpty() && AcceptsInsert(fit)) {
        QInputMethodEvent shortened;
        shortened.setCommitString(fit, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&shortened);
        event->accept();
        QApplication::beep();
        return;
      }
    }
    const std::string committed = event->commitString().toStdString();
    const std::string whole = CandidateText(event->commitString()).toStdString();
    QInputMethodEvent cleared;  // drops the composition and the refused text
    QLineEdit::inputMethodEvent(&cleared);
    event->accept();
    if (!ExplainRefusal(committed)) {
      if (IsNumberType())
        ExplainNumberRefusal(committed, whole);
      else if (overWidth && KeepsWhole())
        ExplainWidthRefusal(whole);
      else if (overWidth)
        QApplication::beep();
      else
        ExplainCodeRefusal(committed, whole);
    }
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

bool CQzEdit::TakeFirstLine() {
  // The stretch that differs from the last kept text is what was inserted.
  const QString now = text();
  qsizetype from = 0, end = 0;
  insertedStretch(now, QString::fromStdString(m_strLastValid), from, end, InsertEnd());
  qsizetype cut = from;
  while (cut < end && now[cut] != u'\r' && now[cut] != u'\n') ++cut;
  if (cut == end) return false;
  // An edit that keeps its text whole (a formula, a folder) or holds no free
  // text (a code, a number) takes no first line of several: what the other
  // lines held would be lost without a word, and the first alone could mean
  // something else. Only blanks and line breaks after the first line (a
  // spreadsheet cell's end) go.
  bool moreLines = false;
  for (qsizetype p = cut; p < end && !moreLines; ++p) moreLines = !now[p].isSpace();
  if (KeepsWhole() && moreLines) {
    m_bRepairing = true;
    setText(QString::fromStdString(m_strLastValid));
    setCursorPosition(static_cast<int>(std::min<qsizetype>(from, text().size())));
    m_bRepairing = false;
    QApplication::beep();
    platform::messageBox("文字有多行，未能放入：这里只能放一行，只取第一行会改变它的意思！", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return true;
  }
  // One line is taken, as a line edit shows no more: the rest of the
  // inserted text goes, the text around it stays.
  const QString taken = now.left(cut) + now.mid(end);
  // Checked again as any other change; what came in ends at `cut` there,
  // though setting the text puts the caret at its end.
  m_nInsertEnd = cut;
  setText(taken);
  m_nInsertEnd = -1;
  if (text() == taken) setCursorPosition(static_cast<int>(cut));
  return true;
}

bool CQzEdit::TakeWhatFits() {
  const QString now = text();
  qsizetype cut = 0, end = 0;
  if (!CutToFit(now, InsertEnd(), cut, end)) return false;
  const QString taken = now.left(cut) + now.mid(end);
  setText(taken);  // checked again as any other change
  if (text() != taken) return false;
  setCursorPosition(static_cast<int>(cut));
  return true;
}

void CQzEdit::Repair() {
  if (m_bRepairing) return;
  // A line break pasted or dropped by the user (a spreadsheet cell's text
  // ends with one) is not kept in a line edit, nor refuses the paste.
  const bool byUser = !m_bProgramText && isVisible();
  if (byUser && TakeFirstLine()) return;
  const std::string refused = GetWindowText();
  const std::string before = m_strLastValid;
  if (KeepsText(refused, isVisible())) return;
  // A text the user brought in that is too wide for a text edit is taken
  // as far as it fits, with a beep, rather than put back.
  const bool inserted = byUser && !isDeletionOf(refused, before);
  const bool overWidth = inserted && WidthLimit() > 0 && TextWidth(refused) > WidthLimit();
  if (overWidth && CutsToWidth() && TakeWhatFits()) {
    QApplication::beep();
    return;
  }
  m_bRepairing = true;
  const int pos = cursorPosition();
  setText(QString::fromStdString(m_strLastValid));
  setCursorPosition(std::min(pos, static_cast<int>(text().size())));
  m_bRepairing = false;
  // A text the user pasted or dropped is not put back without a word; a
  // deletion that is undone is only undone.
  if (!ExplainRefusal(refused, m_strLastValid) && inserted) {
    if (IsNumberType())
      ExplainNumberRefusal(refused, refused);
    else if (overWidth && KeepsWhole())
      ExplainWidthRefusal(refused);
    else if (overWidth)
      QApplication::beep();
    else
      ExplainCodeRefusal(refused, refused);
  }
}

// ---- CQzMultiEdit ----------------------------------------------------------

CQzMultiEdit::CQzMultiEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Repair(); });
}

void CQzMultiEdit::SetWindowText(const std::string& text) {
  SeedText(text);
  m_strProgramText = text;
  m_bProgramText = true;
  setPlainText(QString::fromStdString(text));
  m_bProgramText = false;
}

bool CQzMultiEdit::IsWritable() const { return !isReadOnly() && isEnabled() && isVisible(); }

QString CQzMultiEdit::CandidateText(const QString& inserted) const {
  const QTextCursor cursor = textCursor();
  QString candidate = toPlainText();
  candidate.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(),
                    inserted);
  return candidate;
}

bool CQzMultiEdit::AcceptsInsert(const QString& inserted) const {
  if (document()->blockCount() >= 2) return true;  // several lines: repaired afterwards
  return AcceptsText(CandidateText(inserted).toStdString());
}

void CQzMultiEdit::keyPressEvent(QKeyEvent* event) {
  if (HandleCalculatorKey(event, this, IsWritable(), GetWindowText(),
                          [this](const QString& result) { setPlainText(result); }))
    return;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_bWantReturn) {
    event->ignore();  // Enter goes to the dialog
    return;
  }
  // Ctrl+V may come with the letter as its text: it pastes, it types nothing.
  const bool typed = IsTypedText(event->text()) && !event->matches(QKeySequence::Paste);
  if (typed && !isReadOnly() && !AcceptsInsert(event->text())) {
    event->accept();
    ExplainRefusal(event->text().toStdString());
    return;
  }
  // A typed key or line break past the limit is only dropped; a paste by
  // keys (Ctrl+V) is checked as a text brought in.
  m_bTyping = typed || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  QPlainTextEdit::keyPressEvent(event);
  m_bTyping = false;
}

void CQzMultiEdit::inputMethodEvent(QInputMethodEvent* event) {
  // A composed text refused only for its width is taken in and then cut or
  // refused as a pasted one is.
  if (!event->commitString().isEmpty() && !AcceptsInsert(event->commitString()) &&
      CheckText(CandidateText(event->commitString()).toStdString()) != 1) {
    QInputMethodEvent cleared;
    QPlainTextEdit::inputMethodEvent(&cleared);
    event->accept();
    ExplainRefusal(event->commitString().toStdString());
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

bool CQzMultiEdit::TakeWhatFits() {
  const QString now = toPlainText();
  qsizetype cut = 0, end = 0;
  if (!CutToFit(now, textCursor().position(), cut, end)) return false;
  const QString taken = now.left(cut) + now.mid(end);
  // Only what does not fit is removed: the view and the undo steps stay.
  QTextCursor c = textCursor();
  c.setPosition(static_cast<int>(cut));
  c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  c.removeSelectedText();  // checked again as any other change
  if (toPlainText() != taken) return false;
  setTextCursor(c);
  return true;
}

void CQzMultiEdit::Repair() {
  if (m_bRepairing) return;
  const bool byUser = !m_bProgramText && isVisible();
  const std::string refused = GetWindowText();
  const std::string before = m_strLastValid;
  if (KeepsText(refused, isVisible())) return;
  // A text the user pasted, dropped or composed that is too wide is cut to
  // what fits, or refused with a message when the edit keeps texts whole.
  const bool inserted = byUser && !m_bTyping && !isDeletionOf(refused, before);
  const bool overWidth = inserted && WidthLimit() > 0 && TextWidth(refused) > WidthLimit();
  if (overWidth && CutsToWidth() && TakeWhatFits()) {
    QApplication::beep();
    return;
  }
  m_bRepairing = true;
  const int pos = textCursor().position();
  setPlainText(QString::fromStdString(m_strLastValid));
  QTextCursor c = textCursor();
  c.setPosition(std::min(pos, static_cast<int>(toPlainText().size())));
  setTextCursor(c);
  m_bRepairing = false;
  if (!ExplainRefusal(refused, m_strLastValid) && overWidth) {
    if (KeepsWhole())
      ExplainWidthRefusal(refused);
    else
      QApplication::beep();
  }
}
