#pragma once
// A device-independent bitmap read from a BMP file: the background picture
// of dialogs. Reading accepts only the Windows layout (file header "BM",
// 40-byte info header) and checks every size against the bytes present; the
// pixels are decoded by Qt's BMP reader. A picture that fails any check
// stays empty: it has no pixel data and draws nothing.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class QIODevice;
class QPainter;

class CQzDibPicture {
 public:
  CQzDibPicture() = default;
  virtual ~CQzDibPicture() = default;
  CQzDibPicture(const CQzDibPicture&) = default;
  CQzDibPicture& operator=(const CQzDibPicture&) = default;

  // Draws the source part of the picture (picture pixels, top-left origin)
  // at the destination's top-left, unscaled; the rows drawn, 0 when empty.
  virtual int DrawRect(QPainter& painter, const QRect& destination, const QRect& source) const;
  // Draws the whole picture stretched over the rectangle.
  virtual void StretchDraw(QPainter& painter, int x, int y, int width, int height) const;
  // Draws the whole picture at its own size.
  virtual void Draw(QPainter& painter, int x, int y) const;
  // Reads the picture from a file; 1 on success, 0 (picture empty) else.
  virtual int Load(const std::string& fileName);
  // Reads a BMP from the device's current position; 1 or 0 as Load.
  virtual int Read(QIODevice& file);
  // Writes the picture to a file in the BMP layout; 1 on success, else 0.
  virtual int Save(const std::string& fileName) const;
  // Writes the BMP layout to the device: file header, info header with
  // biSizeImage 0, the colour table of GetColorCount entries, then every
  // row padded to four bytes. 0 for an empty or a compressed picture.
  virtual int Write(QIODevice& file) const;

  // Empties the picture.
  void Free();
  // True when the picture has pixel data and a positive width and height.
  bool HasBits() const { return !m_image.isNull(); }
  // The 40-byte info header followed by room for 256 colours; null when empty.
  const std::uint8_t* GetInfo() const { return HasBits() ? m_info.data() : nullptr; }
  const std::uint8_t* GetColorTable() const { return HasBits() ? m_info.data() + 40 : nullptr; }
  const std::uint8_t* GetBits() const { return HasBits() ? m_bits.data() : nullptr; }
  int GetWidth() const;
  int GetHeight() const;
  int GetBitCount() const;
  // 2, 16 or 256 for 1, 4 or 8 bits per pixel; else 0.
  int GetColorCount() const;
  // biClrUsed, or 2 to the power of the bit count when that is 0 (0 above 8 bits).
  int GetPaletteSize() const;
  // The decoded pixels (null image when empty).
  const QImage& Image() const { return m_image; }

 private:
  std::vector<std::uint8_t> m_info;  // 40 + 1024 bytes when loaded
  std::vector<std::uint8_t> m_bits;  // the pixel rows as stored, bottom row first
  QImage m_image;
};
