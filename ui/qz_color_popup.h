#pragma once
// The 16-colour popup (827) that the font dialog opens under its colour
// swatch: two columns of eight swatches with their names, "保持原状" (keep
// the colours as they are) and "取消选择" (choose nothing). A click on a
// swatch chooses its colour. The popup opens at the requested top-left; when
// it would reach below the bottom of the screen that holds that point, it
// opens above the control that opened it instead.

#include <array>

#include <QDialog>
#include <QRect>
#include <QString>

#include "platform/services/device_metrics.h"

class QPushButton;

// No colour ("COLORREF -1").
inline constexpr platform::Rgb kQzNoColor = 0xFFFFFFFFu;

class CQzColorPopup : public QDialog {
  Q_OBJECT

 public:
  // `current` is the colour now shown (kQzNoColor for none); (x, y) the
  // requested top-left on the screen; `buttonHeight` the height of the
  // control that opened the popup.
  CQzColorPopup(platform::Rgb current, int x, int y, int buttonHeight, QWidget* parent = nullptr);
  ~CQzColorPopup() override;

  // IDOK (1) or IDCANCEL (2). After IDOK, m_bChosen tells whether a colour
  // was chosen (m_crResult) or "保持原状" was pressed.
  int DoModal();

  // The colours and their names, in index order: the left column holds
  // indexes 0 to 7 from the top, the right column 8 to 15.
  static const std::array<platform::Rgb, 16>& Colors();
  static const std::array<const char*, 16>& ColorNames();

  // Where the popup goes: (x, y), or above the opening control when a
  // popup `size` large would pass the bottom of `screen`.
  static QPoint PlacePopup(int x, int y, QSize size, int buttonHeight, const QRect& screen);

  // The swatch under a point of the popup; -1 for none.
  int HitTest(const QPoint& pos) const;
  // The swatch rectangles, for hit-testing and drawing.
  const std::array<QRect, 16>& SwatchRects() const { return m_rects; }
  // Chooses a swatch as a click does.
  void Choose(int index);
  // Highlights a swatch (the previous one loses its frame); -1 none.
  void Highlight(int index);

  int m_nX;
  int m_nY;
  int m_nButtonHeight;
  int m_nHot = -1;          // highlighted swatch, -1 none
  bool m_bChosen = false;   // a colour was chosen (else "保持原状")
  std::array<platform::Rgb, 16> m_colors;
  platform::Rgb m_crResult;
  std::array<QRect, 16> m_rects;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void LayoutSwatches();

  QRect m_frame;  // frame 1002, client coordinates
  QPushButton* m_keep = nullptr;    // 1008
  QPushButton* m_cancel = nullptr;  // 2
};
