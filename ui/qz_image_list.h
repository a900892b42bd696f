#pragma once
// A list of equally sized images cut from a strip, with one colour of the
// strip taken as transparent (the caption buttons' strip uses pure green).

#include <vector>

#include <QColor>
#include <QPixmap>

class CQzImageList {
 public:
  CQzImageList() = default;
  // Cuts `strip` into images `width` pixels wide (a last, narrower piece is
  // dropped); pixels of `mask` become transparent.
  static CQzImageList FromStrip(const QPixmap& strip, int width, const QColor& mask);

  void Add(const QPixmap& image) { m_images.push_back(image); }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The image at `index`; a null pixmap outside the list.
  QPixmap GetImage(int index) const;

 private:
  std::vector<QPixmap> m_images;
};
