#pragma once
// The view base: a scroll area that shows a document. It draws through a
// DrawContext in paint events (state changes call update()), scrolls in
// units of its own choosing (pixels, or rows and columns), and prints and
// previews through the print loop with the same drawing code.

#include <QAbstractScrollArea>
#include <QImage>
#include <QSize>

class QTimer;

#include "platform/framework/command.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/print.h"

namespace platform {

class ChildFrame;
class Document;

class ScrollView : public QAbstractScrollArea, public CommandTarget, public PrintTarget {
  Q_OBJECT

 public:
  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  Document* document() const { return document_; }
  // Called by the frame when the view is created for a document, and with
  // null when the frame detaches it before closing.
  void attachDocument(Document* doc);
  ChildFrame* parentFrame() const;

  // After the document is loaded and before the frame is shown.
  virtual void onInitialUpdate();
  // The document changed; the default repaints.
  virtual void onUpdate(ScrollView* sender, long hint);
  // The view became (or stopped being) its frame's active view.
  virtual void onActivateView(bool activate);

  // Scroll sizes in scroll units: the total extent, the step of a page and of
  // a line. A total no larger than the page gives no scroll bar.
  void setScrollSizes(QSize total, QSize page, QSize line);
  QSize totalSize() const { return total_; }
  QPoint scrollPosition() const;
  void scrollToPosition(QPoint pos);

  // Drawing. prepareContext runs before every draw; the default puts the
  // logical origin at minus the scroll position (pixels). When printing, info
  // is the loop's; with an unknown page count only page 1 prints.
  void onPrepareContext(DrawContext& dc, PrintInfo* info) override;
  virtual void onDraw(DrawContext& dc);

  // Printing: the default preparation is the framework's (dialog, range).
  bool onPreparePrinting(PrintInfo& info) override;
  void onPrint(DrawContext& dc, PrintInfo& info) override;
  // Commands 57607 (print), 57608 (print directly) and 57609 (preview).
  bool filePrint(int commandId);

  // Paints the view as on the screen into an image of the viewport's size
  // (or the size given), for tests and thumbnails.
  QImage renderToImage(QSize size = QSize());

  // The view's caret, as the desktop's text caret behaves: made with a size
  // and hidden; showCaret and hideCaret nest (it shows when every hide was
  // matched by a show); placed in viewport pixels; drawn inverted over the
  // view while it has the focus, blinking.
  void createCaret(int width, int height);
  void destroyCaret();
  bool hasCaret() const { return caretSize_.isValid(); }
  void setCaretPos(QPoint pos);
  QPoint caretPos() const { return caretPos_; }
  void showCaret();
  void hideCaret();
  bool isCaretShown() const { return hasCaret() && caretHides_ == 0; }
  QRect caretRect() const { return QRect(caretPos_, caretSize_); }
  // The input method places its window at the caret.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  // Typed text, from the keyboard or committed by an input method (Chinese
  // input arrives this way), in UTF-8. Keys without text, and keys with Ctrl
  // or Alt, go to keyPressEvent's default handling instead.
  virtual void onTextInput(const std::string& text);

  // A scroll request: the action of QAbstractSlider and the position the bar
  // proposes; returns the position to take. The default takes the proposal.
  virtual int onScrollAction(Qt::Orientation orientation, int action, int proposed);

  // Events of the view and of its viewport reach the handlers of derived
  // views through these: a failure of a handler (a year file busy in
  // another program, a full disk) is shown as a command's is and does not
  // leave through Qt's event loop. Paint events pass unguarded: a message
  // shown while painting would paint again.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void updateBars();
  void scrollAction(Qt::Orientation orientation, int action);

  Document* document_ = nullptr;
  QSize total_;
  QSize page_;
  QSize line_;
  QSize caretSize_;
  QPoint caretPos_;
  int caretHides_ = 0;
  bool caretBlinkOn_ = true;
  QTimer* caretTimer_ = nullptr;
};

}  // namespace platform
