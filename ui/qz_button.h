#pragma once
// An icon button drawn by the program: flat (a raised frame appears while the
// mouse is over it, a sunken one while it is held down) or three-dimensional
// (a raised frame, sunken while held down). The caption buttons of docking
// panes use it. The icon is stretched into the button, moved one pixel down
// and right while the button is pressed with the mouse over it.

#include <QAbstractButton>
#include <QPixmap>

class CQzButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CQzButton(QWidget* parent = nullptr);

  // Sets the icon and its nominal size.
  virtual void SetIcon(const QPixmap& icon, int width, int height);
  const QPixmap& Icon() const { return m_icon; }

  // Whether a hover frame is shown now (flat buttons only).
  bool IsHot() const { return m_bHot; }
  // The rectangle the icon was last drawn into.
  QRect IconRect() const;

  int m_cxIcon = 0;  // nominal icon size
  int m_cyIcon = 0;
  bool m_bPressed = false;  // the left button is held down on the button
  bool m_bFlat = true;      // flat with a hover frame; else three-dimensional

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap m_icon;
  bool m_bHot = false;
};
