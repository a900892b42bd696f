/*
 * Reads a BMP into a header block, the stored pixel bytes and a decoded QImage, then draws it or
 * writes it back. Load and Save wrap Read and Write with file handling. Read empties the picture
 * first and fills the three members after the last check, so they belong to the same picture or
 * are all empty. Drawing uses the QImage, while Write uses the header block and the stored bytes.
 */
#include "ui/qz_dib_picture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <cstring>
#include <string_view>

#include "foundation/qz_atomic_file.h"

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
// The info header plus a full table: 40 + 256 * 4 = 1064.
constexpr std::uint32_t kInfoBlock = 1064;

// Bytes of one stored row, padded to four bytes.
std::int64_t alignedRow(std::int64_t width, int bitCount) {
  // Three pixels at 24 bits are 72 bits, which round up to 3 words, so 9 bytes of pixels take a
  // 12-byte row.
  return ((width * bitCount + 31) / 32) * 4;
}

}  // namespace

void CQzDibPicture::Free() {
  m_info.clear();
  m_bits.clear();
  m_image = QImage();
}

int CQzDibPicture::GetWidth() const {
  // Offsets here count from the info header, 14 less than the file offsets used in Read: the width
  // is at 4 here and at 18 there.
  return m_info.size() >= kInfoHeader ? static_cast<int>(le32(&m_info[4])) : 0;
}
int CQzDibPicture::GetHeight() const {
  return m_info.size() >= kInfoHeader ? static_cast<int>(le32(&m_info[8])) : 0;
}
int CQzDibPicture::GetBitCount() const {
  return m_info.size() >= kInfoHeader ? le16(&m_info[14]) : 0;
}
int CQzDibPicture::GetColorCount() const {
  // Goes by the bit count alone and ignores the used-colour field, unlike GetPaletteSize. Write
  // sizes its colour table by this.
  switch (GetBitCount()) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}
int CQzDibPicture::GetPaletteSize() const {
  if (m_info.size() < kInfoHeader) return 0;
  const std::uint32_t used = le32(&m_info[32]);
  if (used != 0) return static_cast<int>(used);
  const int bits = GetBitCount();
  return bits >= 1 && bits <= 8 ? 1 << bits : 0;
}

int CQzDibPicture::Load(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) {
    // Read empties the picture itself, but it is not reached when the file cannot be opened.
    Free();
    return 0;
  }
  return Read(file);
}

int CQzDibPicture::Read(QIODevice& file) {
  Free();
  QByteArray data = file.readAll();
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
  const std::int64_t size = data.size();
  if (size < kFileHeader + kInfoHeader) return 0;
  if (le16(p) != 0x4D42) return 0;  // not "BM"
  if (le32(p + 14) != kInfoHeader) return 0;  // OS/2 and later headers are not read
  const std::uint32_t bfSize = le32(p + 2);
  const std::uint32_t offBits = le32(p + 10);
  const std::int32_t width = static_cast<std::int32_t>(le32(p + 18));
  const std::int32_t height = static_cast<std::int32_t>(le32(p + 22));
  const int bitCount = le16(p + 28);
  const std::uint32_t compression = le32(p + 30);
  // Top-down pictures, which have a negative height, are refused, so the stored rows run from the
  // bottom up. The upper limits also keep the pixel bytes within 32 bits in Write: 131068 bytes a
  // row times 32767 rows is just under 4 GiB.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return 0;
  if (offBits < kFileHeader + kInfoHeader || offBits > size) return 0;
  // The pixel data the header announces, but never more than the file holds.
  std::int64_t bitsSize = std::int64_t(bfSize) - offBits;
  const std::int64_t present = size - offBits;
  // The header's file size may be 0 or wrong. With 0 and an offset of 54 the difference is -54,
  // and all the bytes present are taken instead.
  if (bitsSize <= 0 || bitsSize > present) bitsSize = present;
  const std::int64_t needed = alignedRow(width, bitCount) * height;
  // Uncompressed rows must all be there; compressed ones are checked by the decoder.
  if ((compression == 0 || compression == 3) && bitsSize < needed) return 0;

  std::vector<std::uint8_t> info(kInfoBlock, 0);
  // The bytes between header and pixels are taken as the colour table, at most 256 entries. An
  // offset of 118 gives 64 bytes, or 16 colours; the rest of the block stays zero.
  const std::int64_t table = std::min<std::int64_t>(1024, offBits - kFileHeader - kInfoHeader);
  std::memcpy(info.data(), p + kFileHeader, kInfoHeader + table);
  QImage image;
  // The decoder sees nothing past the announced pixel data. Comparing its dimensions with the
  // header keeps the decoded image in step with the stored bytes.
  if (!image.loadFromData(data.mid(0, static_cast<int>(offBits + bitsSize)), "BMP") ||
      image.width() != width || image.height() != height)
    return 0;
  m_info = std::move(info);
  m_bits.assign(p + offBits, p + offBits + bitsSize);
  // Drops spare bytes after the last row. Compressed data keeps its length, which cannot be worked
  // out from the dimensions.
  if ((compression == 0 || compression == 3) && static_cast<std::int64_t>(m_bits.size()) > needed)
    m_bits.resize(static_cast<std::size_t>(needed));
  m_image = std::move(image);
  return 1;
}

int CQzDibPicture::Save(const std::string& fileName) const {
  // Laid out in memory, then written whole or not at all: a failure (a full
  // disk, a stop midway) leaves an earlier file of that name as it was.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A picture that Write refuses returns here, before the named file is touched.
  if (!Write(buffer)) return 0;
  return QzWriteFileAtomic(fileName, std::string_view(bytes.constData(), std::size_t(bytes.size())))
             ? 1
             : 0;
}

int CQzDibPicture::Write(QIODevice& file) const {
  // Only plain rows can be written in the layout (no compression, no masks).
  if (!HasBits() || le32(&m_info[16]) != 0) return 0;
  const std::int64_t row = alignedRow(GetWidth(), GetBitCount());
  // The full table is written even if the source had fewer colours; the missing entries are zeros.
  // A 10 by 2 picture at 4 bits has 8-byte rows, so 16 pixel bytes, 64 table bytes, an offset of
  // 118 and a file size of 134.
  const std::uint32_t colours = 4 * static_cast<std::uint32_t>(GetColorCount());
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(row * GetHeight());
  std::uint8_t head[kFileHeader] = {'B', 'M'};
  put32(head + 2, imageBytes + colours + kInfoHeader + kFileHeader);
  put16(head + 6, 0);
  put16(head + 8, 0);
  put32(head + 10, kInfoHeader + colours + kFileHeader);
  // The block holds 1064 bytes, so even 256 colours stay inside it.
  std::vector<std::uint8_t> info(m_info.begin(), m_info.begin() + kInfoHeader + colours);
  put32(&info[20], 0);  // biSizeImage
  std::vector<std::uint8_t> bits = m_bits;
  bits.resize(imageBytes, 0);
  const auto write = [&file](const void* d, qint64 n) {
    return file.write(static_cast<const char*>(d), n) == n;
  };
  // A short write counts as failure and stops the rest, which can leave part of the picture on the
  // device. Save avoids this by passing a memory buffer.
  return write(head, kFileHeader) && write(info.data(), qint64(info.size())) &&
                 write(bits.data(), qint64(bits.size()))
             ? 1
             : 0;
}

void CQzDibPicture::StretchDraw(QPainter& painter, int x, int y, int width, int height) const {
  if (!HasBits() || width <= 0 || height <= 0) return;
  painter.drawImage(QRect(x, y, width, height), m_image);
}

void CQzDibPicture::Draw(QPainter& painter, int x, int y) const {
  // The call is virtual, so a subclass that overrides StretchDraw changes this too. An empty
  // picture has size 0 and draws nothing.
  StretchDraw(painter, x, y, m_image.width(), m_image.height());
}

int CQzDibPicture::DrawRect(QPainter& painter, const QRect& destination,
                            const QRect& source) const {
  if (!HasBits()) return 0;
  // The source gives just the starting corner; the destination gives the size. For a 100 by 80
  // picture, starting at (90, 70) with a 50 by 50 destination leaves 10 by 10 pixels, and 10 is
  // returned.
  const QRect src = QRect(source.topLeft(), destination.size()).intersected(m_image.rect());
  if (src.isEmpty()) return 0;
  painter.drawImage(destination.topLeft(), m_image, src);
  return src.height();
}
