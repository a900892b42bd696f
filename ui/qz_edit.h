#pragma once
// Typed edits: line (CQzEdit) and multi-line (CQzMultiEdit) edit controls
// that keep their text valid for an input type (foundation/value_check.h).
//   - A typed character is refused when the text it would make (the current
//     text with the selection replaced by it) fails the typing check; the
//     same holds for text committed by an input method.
//   - Any other change that leaves an invalid text (paste, delete, a text
//     set by the program) is put back to the last valid text.
//   - When a character itself is the reason (one the type does not allow,
//     such as the apostrophe of "It's" in an "MDBSTRING" field, or one
//     outside GBK), a message names it. A number or code field also names
//     a text pasted, dropped or composed into it that it refuses
//     ("1,234.50", "１２３"); other refusals (a digit too many typed) stay
//     silent.
//   - The first text the program gives the edit (SetWindowText, or any text
//     set before the edit is shown) counts as valid, so a stored value that
//     no longer fits its type is shown as it is, never blanked; the user
//     may shorten it.
//   - F12 runs the calculator with the edit's number; its result is written
//     back only into a writable (enabled, visible, not read-only) edit,
//     rounded to the decimals of a number type; a result that still does
//     not fit is named in a message and the text stays.
//   - A line edit takes a text pasted or dropped into it up to its first line
//     break (a cell copied from a spreadsheet ends with one).
//     Texts the program sets are taken whole. An edit that keeps texts whole
//     or holds no free text (see below) refuses a text of several lines
//     with a message, as its first line alone could mean something else;
//     only blanks and line breaks after the first line are dropped there.
//   - A text pasted, dropped or composed into a free-text edit (no type,
//     "STRING" or "STRING NOT ...") that is wider than the edit's width
//     limit is taken as far as it fits, cut before the first whole
//     character that would pass the limit, with a beep. In an edit that
//     keeps texts whole (an expression, whose meaning a cut could change)
//     and in any other edit but a number one (a code, a year in digits, a
//     password) it is refused with a beep and a message giving the limit,
//     unless a message names a character it refuses. Typed keys past the
//     limit are only dropped. The same holds in a multi-line edit.
// A multi-line edit checks typing only while it holds one line.
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <string>

// What both edits share: the type, its numbers and the last valid text.
class CQzEditRule {
 public:
  virtual ~CQzEditRule() = default;
  // "MDBSTRING" is kept as "STRING NOT |[]'". An empty type checks nothing.
  void SetInputType(const std::string& type, int firstNumber = -1, int secondNumber = -1);
  const std::string& GetInputType() const { return m_strInputType; }
  int GetFirstNumber() const { return m_nFirstNumber; }
  int GetSecondNumber() const { return m_nSecondNumber; }
  const std::string& GetLastValid() const { return m_strLastValid; }
  // The typing check of a whole text (1 valid, 0 refused).
  int CheckText(const std::string& text) const;
  // The final check of a whole text, for CheckData (1 valid, 0 refused).
  int CheckFinal(const std::string& text) const;
  // Whether a text is only on its way to a value: the typing check takes it
  // and the final check does not ("-" or "." alone in a number, a number
  // below its lower bound, a date not complete, a code ending in its
  // separator). The text the program last gave the edit never is: a stored
  // value is confirmed as it stands.
  bool IsUnfinished(const std::string& text) const;
  // The message that names an unfinished text.
  std::string UnfinishedMessage(const std::string& text) const;

  std::string m_strInputType;
  int m_nFirstNumber = -1;
  int m_nSecondNumber = -1;
  std::string m_strLastValid;

 protected:
  // The calculator's start text for the edit's text: its number with up
  // to six decimals, empty for zero or a non-number.
  static std::string CalculatorExpression(const std::string& text);
  // Runs the calculator; true with the result when it was sent back.
  static bool RunCalculator(QWidget* edit, bool writable, const std::string& text,
                            std::string& result);
  // F12 without modifiers runs the calculator on `text` and hands a result
  // sent back into a writable edit to `write`; true when the key was F12.
  // A number result is rounded to the decimals the input type allows; a
  // result the edit would still refuse is named and not written.
  bool HandleCalculatorKey(QKeyEvent* event, QWidget* edit, bool writable, const std::string& text,
                           const std::function<void(const QString&)>& write);
  // Whether a key press types printable text (what the edit would insert).
  static bool IsTypedText(const QString& text);
  // The first text the program gives is taken as valid as it stands.
  void SeedText(const std::string& text);
  // The text's width as the limit counts it: GBK bytes, a line break two
  // when the edit is told so.
  int TextWidth(const std::string& text) const;
  int BreakExtra() const { return m_bBreakTakesTwo ? 1 : 0; }
  // Whether a candidate text fits the width limit and the typing check.
  bool AcceptsText(const std::string& text) const;
  // Where `now`, the text after the user brought some in, is cut to fit
  // the width: whole characters of what came in stay up to `cut`, and
  // [cut, end) goes. `caret` is where the caret stands after the insertion
  // (the end of what came in). False when not one character fits or the
  // shortened text is still refused.
  bool CutToFit(const QString& now, qsizetype caret, qsizetype& cut, qsizetype& end) const;
  // Tells why `inserted` was refused when a character of it is the reason
  // (except those already in `kept`, the text that stays); true when it told.
  bool ExplainRefusal(const std::string& inserted, const std::string& kept = {}) const;
  // Whether the input type is a number type ("NUMBER" or "DOUBLE").
  bool IsNumberType() const;
  // Whether the edit holds free text: no input type, or a "STRING" type
  // that allows any character but those it names ("STRING", "STRING NOT ...").
  bool IsTextType() const;
  // The widest text the edit takes, in GBK bytes (0 none): the limit set,
  // or a "STRING" type's own width when that is narrower.
  int WidthLimit() const;
  // Whether a text the user brought in is refused for its width alone
  // could be kept in part: the edit holds free text and has a width limit.
  bool CutsToWidth() const { return IsTextType() && WidthLimit() > 0 && !m_bKeepWhole; }
  // Whether a text too wide for the edit is refused whole with a message:
  // an edit set to keep texts whole, or one that holds no free text.
  bool KeepsWhole() const { return m_bKeepWhole || !IsTextType(); }
  // Tells, with a beep, that a text the user brought in was refused as
  // wider than the width limit: `whole` is the text it would have made.
  void ExplainWidthRefusal(const std::string& whole) const;
  // For a number type: tells that a text the user brought in (pasted,
  // dropped or composed) was refused, as it would otherwise vanish without
  // a word. `inserted` is what was brought in (or the whole text when that
  // is not known), `whole` the text it would have made. A text that is not
  // a plain number ("1,234.50", "１２３", " 12", "+5", "1e5") is named as
  // such; a number that does not fit the field (too many digits, outside
  // the bounds) is named as not fitting.
  void ExplainNumberRefusal(const std::string& inserted, const std::string& whole) const;
  // Whether the input type is a hierarchical code ("CLASSNOSTRING").
  bool IsCodeType() const;
  // The same for a code type: a text with other characters than half-width
  // digits and the separator ("１００１", " 1001") is named as no code; a
  // code of the wrong form or length ("1001--01") as not fitting.
  void ExplainCodeRefusal(const std::string& inserted, const std::string& whole) const;
  // Takes a changed text: true when it stays (valid, or a seeded or shortened
  // stored value), false when the edit must be put back to the last valid text.
  bool KeepsText(const std::string& now, bool visible);

  bool m_bSeeded = false;  // the first text has been taken as valid
  std::string m_strProgramText;  // the text the program last gave the edit
  int m_nLimit = 0;        // width limit in GBK bytes, 0 none
  bool m_bRepairing = false;
  bool m_bKeepWhole = false;  // a too-wide text brought in is refused, not cut
  bool m_bBreakTakesTwo = false;  // a line break counts two bytes against the limit

 public:
  // Limits the text to a width in GBK bytes (0 no limit), as a typed
  // STRING limit would, without changing the input type.
  void SetLimitText(int gbkWidth) { m_nLimit = gbkWidth; }
  // Whether a text pasted, dropped or composed that is wider than the limit
  // is refused whole with a message (true: an expression or formula, which
  // a cut could make compute something else) instead of being cut to what
  // fits with a beep (false, the default: free text).
  void SetKeepWhole(bool keepWhole) { m_bKeepWhole = keepWhole; }
  // Whether a line break counts two bytes against the width limit, as a
  // text stored with CR LF between its lines takes.
  void SetBreakTakesTwo(bool two) { m_bBreakTakesTwo = two; }
};

class CQzEdit : public QLineEdit, public CQzEditRule {
  Q_OBJECT

 public:
  explicit CQzEdit(QWidget* parent = nullptr);

  std::string GetWindowText() const { return text().toStdString(); }
  // Sets the text with the caret at its start; an invalid text is put back
  // to the last valid one.
  void SetWindowText(const std::string& text);
  // Enabled, visible and not read-only.
  bool IsWritable() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Repair();
  // The text with the selection (or nothing at the caret) replaced by `inserted`.
  QString CandidateText(const QString& inserted) const;
  bool AcceptsInsert(const QString& inserted) const;
  // Cuts a line break the user brought in, with what follows it in the
  // inserted stretch; true when the text was set again.
  bool TakeFirstLine();
  // Cuts the stretch the user brought in to what fits the width limit, in
  // whole characters; true when the shortened text was set.
  bool TakeWhatFits();
  // Where what the user brought in ends: the caret, which stands after it,
  // unless the edit is setting a shortened text itself.
  qsizetype InsertEnd() const { return m_nInsertEnd >= 0 ? m_nInsertEnd : cursorPosition(); }
  bool m_bProgramText = false;  // SetWindowText is setting the text
  qsizetype m_nInsertEnd = -1;  // the end of what came in, while the edit sets a text
};

class CQzMultiEdit : public QPlainTextEdit, public CQzEditRule {
  Q_OBJECT

 public:
  explicit CQzMultiEdit(QWidget* parent = nullptr);

  std::string GetWindowText() const { return toPlainText().toStdString(); }
  void SetWindowText(const std::string& text);
  bool IsWritable() const;
  // Whether Enter makes a new line (true) or goes to the dialog (false).
  void SetWantReturn(bool want) { m_bWantReturn = want; }
  bool WantReturn() const { return m_bWantReturn; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Repair();
  // The text with the selection (or nothing at the caret) replaced by `inserted`.
  QString CandidateText(const QString& inserted) const;
  bool AcceptsInsert(const QString& inserted) const;
  // Cuts the stretch the user brought in to what fits the width limit, in
  // whole characters; true when the shortened text was kept.
  bool TakeWhatFits();
  bool m_bWantReturn = true;
  bool m_bProgramText = false;  // SetWindowText is setting the text
  bool m_bTyping = false;       // a typed key is changing the text
};
