/*
 * Loads a BMP into one byte vector, checks it and makes pixmaps from it. LoadFile opens the file
 * and hands it to ReadImage, which sets m_nSize, lets AllocImage size the buffer, fills it and
 * calls validate. A failure on that path ends in clear(), so the size, the header fields and the
 * bytes are reset together. The mono colour methods edit the colour table inside the same buffer,
 * which WriteImage writes out and CreateDDB decodes.
 */
#include "ui/qz_dib.h"

#include <cstdio>
#include <new>

#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>

#include "platform/framework/application.h"
#include "platform/services/services.h"

namespace {

// Assembles a little-endian value byte by byte, so neither alignment nor the host's byte order
// matters. The caller must make sure that four bytes exist at the offset.
std::uint32_t u32(const std::vector<unsigned char>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<unsigned char>& d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

void show(const std::string& text) {
  const platform::Application* app = platform::Application::instance();
  platform::messageBox(text, app ? app->title() : std::string(), platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
}

// Shows the wait cursor for the life of the object.
class WaitCursor {
 public:
  WaitCursor() {
    // The override cursor needs a GUI application. Qt stacks these cursors, so on_ records whether
    // this object pushed one and the destructor pops no one else's.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      on_ = true;
    }
  }
  ~WaitCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }

 private:
  bool on_ = false;
};

}  // namespace

void CDib::clear() {
  m_data.clear();
  m_data.shrink_to_fit();
  m_nSize = 0;
  m_nBitCount = 0;
  m_nBitsOffset = 0;
  m_nInfoSize = 0;
}

bool CDib::LoadFile(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) {
    char buf[1200];
    std::snprintf(buf, sizeof buf, kDibCannotOpen, fileName.c_str());
    show(buf);
    clear();
    return false;
  }
  WaitCursor wait;
  return ReadImage(file);
}

// The caller sets m_nSize first. A fresh allocation zeroes the whole buffer, while reallocating
// keeps the old bytes and zeroes just the added ones.
bool CDib::AllocImage(bool reallocate) {
  if (m_nSize > kMaxFileSize) {
    show(kDibNoMemory);
    clear();
    return false;
  }
  try {
    if (!reallocate) m_data.assign(m_nSize, 0);
    else m_data.resize(m_nSize, 0);
  } catch (const std::bad_alloc&) {
    show(kDibNoMemory);
    clear();
    return false;
  }
  return true;
}

bool CDib::ReadImage(QIODevice& file) {
  const qint64 length = file.size() - file.pos();
  // An oversized length becomes one more than the limit, which AllocImage refuses. A plain cast to
  // 32 bits would turn a file of 4 GiB plus 100 bytes into 100.
  m_nSize = length < 0 ? 0 : (length > qint64(kMaxFileSize) ? kMaxFileSize + 1
                                                              : static_cast<std::uint32_t>(length));
  if (!AllocImage(false)) return false;
  const qint64 got = m_nSize ? file.read(reinterpret_cast<char*>(m_data.data()), m_nSize) : 0;
  if (got != qint64(m_nSize)) {
    show(kDibReadError);
    clear();
    return false;
  }
  // 0x4D42 is "BM" read as a little-endian number. The size test comes first because u16 needs two
  // bytes; an empty file ends here too.
  if (m_nSize < 2 || u16(m_data, 0) != 0x4D42 || !validate()) {
    show(kDibNotBitmap);
    clear();
    return false;
  }
  return true;
}

// Checks the headers and that the pixel rows lie inside the bytes read.
bool CDib::validate() {
  // The 14-byte file header plus the smallest info header. Passing this also keeps the subtraction
  // of 14 below from wrapping.
  if (m_nSize < 14 + 12) return false;
  const std::uint32_t infoSize = u32(m_data, 14);
  if (infoSize < 12 || infoSize > m_nSize - 14) return false;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colors = 0;
  if (infoSize == 12) {  // the old core header
    width = u16(m_data, 18);
    height = u16(m_data, 20);
    bits = u16(m_data, 24);
  } else {
    // With 40 bytes of header, the last field read here, at 46 to 49, lies inside the data.
    if (infoSize < 40) return false;
    width = static_cast<std::int32_t>(u32(m_data, 18));
    height = static_cast<std::int32_t>(u32(m_data, 22));
    bits = u16(m_data, 28);
    compression = u32(m_data, 30);
    colors = u32(m_data, 46);
  }
  if (width <= 0 || height == 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // A negative height marks rows stored top-down, and the size check needs just the magnitude. In
  // 64 bits even the lowest 32-bit value can be negated.
  if (height < 0) height = -height;
  const std::uint32_t offBits = u32(m_data, 10);
  if (offBits < 14 + infoSize || offBits >= m_nSize) return false;
  // The colour table must fit before the pixels.
  if (bits <= 8) {
    // A count of 0 means the full table. With 4 bits and a 40-byte header that is 16 entries of 4
    // bytes, so the pixels may start at 14 + 40 + 64 = 118 at the earliest.
    const std::uint64_t entries = colors ? colors : (1u << bits);
    const std::uint64_t entrySize = infoSize == 12 ? 3 : 4;
    if (entries > 256 || 14 + infoSize + entries * entrySize > offBits) return false;
  }
  // Uncompressed rows, each padded to four bytes, must fit in the data read.
  if (compression == 0 || compression == 3) {
    // Ten pixels at 24 bits are 240 bits, rounded up to 8 words or 32 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
    if (stride * static_cast<std::uint64_t>(height) > m_nSize - offBits) return false;
  }
  // These are set before the decoder has agreed; if it refuses, ReadImage clears them again.
  m_nInfoSize = infoSize;
  m_nBitsOffset = offBits;
  m_nBitCount = bits;
  // The decoder must accept it too.
  QImage probe;
  if (!probe.loadFromData(m_data.data(), static_cast<int>(m_nSize), "BMP") || probe.isNull())
    return false;
  return true;
}

bool CDib::WriteImage(QIODevice& file) {
  if (!file.isWritable() ||
      file.write(reinterpret_cast<const char*>(m_data.data()), m_nSize) != qint64(m_nSize)) {
    show(kDibWriteError);
    return false;
  }
  return true;
}

bool CDib::GetMonoColors(platform::Rgb& color0, platform::Rgb& color1) const {
  // Headers under 40 bytes are refused because the core header's table has 3-byte entries, not the
  // 4-byte ones read here.
  if (m_nBitCount != 1 || m_nInfoSize < 40) return false;
  const std::size_t at = colorTableOffset();
  // RGBQUAD: blue, green, red, reserved.
  color0 = platform::makeRgb(m_data[at + 2], m_data[at + 1], m_data[at]);
  color1 = platform::makeRgb(m_data[at + 6], m_data[at + 5], m_data[at + 4]);
  return true;
}

bool CDib::SetMonoColors(platform::Rgb color0, platform::Rgb color1) {
  if (m_nBitCount != 1 || m_nInfoSize < 40) return false;
  const std::size_t at = colorTableOffset();
  const platform::Rgb c[2] = {color0, color1};
  for (int i = 0; i < 2; ++i) {
    // Rgb keeps red in the low byte while the table stores blue first, so 0x00FF8000 is written as
    // FF 80 00. The reserved fourth byte stays as it was.
    m_data[at + 4 * i] = static_cast<unsigned char>((c[i] >> 16) & 0xFF);
    m_data[at + 4 * i + 1] = static_cast<unsigned char>((c[i] >> 8) & 0xFF);
    m_data[at + 4 * i + 2] = static_cast<unsigned char>(c[i] & 0xFF);
  }
  return true;
}

QPixmap CDib::CreateDDB(QSize* size) {
  if (size) *size = QSize(0, 0);
  if (IsEmpty()) return QPixmap();
  platform::Rgb old0 = 0;
  platform::Rgb old1 = 0;
  const bool mono = GetMonoColors(old0, old1);
  // The table is changed in m_data itself for the time of decoding, so index 0 comes out black and
  // 1 white. It must be put back before any return, or WriteImage would save the altered colours.
  if (mono) SetMonoColors(platform::makeRgb(0, 0, 0), platform::makeRgb(255, 255, 255));
  QImage img;
  img.loadFromData(m_data.data(), static_cast<int>(m_nSize), "BMP");
  if (mono) SetMonoColors(old0, old1);
  if (img.isNull()) return QPixmap();
  QPixmap pix = QPixmap::fromImage(img);
  if (size) *size = pix.size();
  return pix;
}
