/*
 * Checks how CDib loads, draws and writes back BMP files, and how CMdiClient tiles such a picture
 * behind an MDI area. Small valid files are built byte by byte, damaged where a case needs it by
 * overwriting header fields, and written to a temporary directory from which LoadFile or
 * SetPicture reads them. Failures are reported through the message service, so a recording service
 * has to be installed before the first load. Painting is judged by grabbing the viewport and
 * reading single pixels, which works because the 24-bit test picture is black except for one red
 * corner.
 */
#include "ui/qz_mdi_client.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMdiArea>

#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"

namespace {

using platform::RecordingMessageService;
using platform::ScopedMessageService;

// Writes over existing bytes, low byte first as BMP headers require; the string must already reach
// past the field.
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A bottom-up BMP file of `bits` per pixel (1 or 24) with a zeroed picture;
// pixel (0, 0) of a 24-bit one is red, of a 1-bit one index 1.
std::string bmp(int width, int height, int bits) {
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const unsigned stride = ((unsigned(width) * bits + 31) / 32) * 4;
  const unsigned table = bits == 1 ? 8 : 0;
  // The pixels follow the 14-byte file header, the 40-byte info header and the colour table, so
  // they start at 54 for 24 bits and at 62 for 1 bit.
  const unsigned off = 14 + 40 + table;
  std::string s(off + stride * unsigned(height), '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 2, unsigned(s.size()));
  put32(s, 10, off);
  put32(s, 14, 40);
  put32(s, 18, unsigned(width));
  // A positive height marks the rows as stored bottom-up.
  put32(s, 22, unsigned(height));
  put16(s, 26, 1);
  put16(s, 28, unsigned(bits));
  const std::size_t top = off + stride * unsigned(height - 1);  // the first row is the bottom one
  if (bits == 24) {
    // Pixels are stored blue, green, red, so the third byte is the red one.
    s[top + 2] = char(0xFF);
  } else {
    // Colour table: red for 0, green for 1, whatever the file says.
    put32(s, 54, 0x00FF0000);
    // Written low byte first this gives 00 FF 00 00, that is blue 0, green 255, red 0.
    put32(s, 58, 0x0000FF00);
    // The highest bit of a byte is its leftmost pixel.
    s[top] = char(0x80);
  }
  return s;
}

std::string writeFile(const qztest::TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  QFile f(QString::fromStdString(path));
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void. The file is closed
  // when f leaves scope, so the caller can load it at once.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), qint64(bytes.size()));
  return path;
}

TEST(CDib, BadFilesGiveTheirMessageAndNoPicture) {
  qztest::TempDir dir;
  // 4 by 2 pixels make 12-byte rows and a file of 54 + 24 = 78 bytes. Against that, an offset of
  // 5000 or 400 rows (4800 bytes) lies past the end, and an offset of 20 lies inside the headers.
  // In the 1-bit case 200 colours need 800 bytes, but the pixels start at 62.
  std::string good = bmp(4, 2, 24);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"text", "hello, not a picture", kDibNotBitmap},
      {"empty", "", kDibNotBitmap},
      {"BM only", "BM", kDibNotBitmap},
      {"short header", good.substr(0, 30), kDibNotBitmap},
      {"offset past the end", [&] { std::string s = good; put32(s, 10, 5000); return s; }(), kDibNotBitmap},
      {"offset inside the headers", [&] { std::string s = good; put32(s, 10, 20); return s; }(), kDibNotBitmap},
      {"rows past the end", [&] { std::string s = good; put32(s, 22, 400); return s; }(), kDibNotBitmap},
      {"zero width", [&] { std::string s = good; put32(s, 18, 0); return s; }(), kDibNotBitmap},
      {"negative width", [&] { std::string s = good; put32(s, 18, 0xFFFFFFF0u); return s; }(), kDibNotBitmap},
      {"odd bit count", [&] { std::string s = good; put16(s, 28, 7); return s; }(), kDibNotBitmap},
      {"huge info header", [&] { std::string s = good; put32(s, 14, 0x7FFFFFFF); return s; }(), kDibNotBitmap},
      {"colour table past the pixels", [&] { std::string s = bmp(8, 1, 1); put32(s, 46, 200); return s; }(), kDibNotBitmap},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so that exactly one message per failed load can be demanded.
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    CDib dib;
    EXPECT_FALSE(dib.LoadFile(writeFile(dir, "x.bmp", c.bytes))) << c.what;
    ASSERT_EQ(messages.shown.size(), 1u) << c.what;
    EXPECT_EQ(messages.shown[0].text, c.message) << c.what;
    EXPECT_TRUE(dib.IsEmpty()) << c.what;
    EXPECT_TRUE(dib.CreateDDB().isNull()) << c.what;
  }

  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  CDib dib;
  const std::string missing = dir.file("不存在.bmp");
  EXPECT_FALSE(dib.LoadFile(missing));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "无法打开位图文件“" + missing + "”。");

  // More than can be held.
  dib.m_nSize = 0xFFFFFFFFu;
  EXPECT_FALSE(dib.AllocImage(false));
  EXPECT_EQ(messages.shown.back().text, kDibNoMemory);
  EXPECT_EQ(dib.m_nSize, 0u);

  // A device that cannot be written.
  EXPECT_TRUE(dib.LoadFile(writeFile(dir, "ok.bmp", good)));
  // A buffer opened for reading refuses writes, which stands for a full or protected disk.
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_FALSE(dib.WriteImage(readOnly));
  EXPECT_EQ(messages.shown.back().text, kDibWriteError);
}

TEST(CDib, ReadsWritesAndDrawsPictures) {
  qztest::TempDir dir;
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  CDib dib;
  const std::string bytes = bmp(5, 3, 24);
  ASSERT_TRUE(dib.LoadFile(writeFile(dir, "p.bmp", bytes)));
  EXPECT_EQ(dib.m_nBitCount, 24);
  // The size covers the whole file with its headers: 54 + 3 * 16 = 102 bytes.
  EXPECT_EQ(dib.m_nSize, bytes.size());
  QSize size;
  const QImage img = dib.CreateDDB(&size).toImage();
  EXPECT_EQ(size, QSize(5, 3));
  // The mask removes alpha. Red at the top left shows that the bottom-up rows were turned, as that
  // row comes last in the file.
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x000000u);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(dib.WriteImage(out));
  // Compared after drawing, so CreateDDB must not alter the stored bytes.
  EXPECT_EQ(out.data().toStdString(), bytes);

  // A 1-bit picture is black and white whatever its table says; the table
  // itself is kept.
  CDib mono;
  ASSERT_TRUE(mono.LoadFile(writeFile(dir, "m.bmp", bmp(8, 2, 1))));
  platform::Rgb c0 = 0, c1 = 0;
  ASSERT_TRUE(mono.GetMonoColors(c0, c1));
  EXPECT_EQ(c0, platform::makeRgb(255, 0, 0));
  EXPECT_EQ(c1, platform::makeRgb(0, 255, 0));
  const QImage m = mono.CreateDDB().toImage();
  // Index 1 is drawn white and index 0 black, although the table names green and red.
  EXPECT_EQ(m.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(m.pixel(1, 0) & 0xFFFFFF, 0x000000u);
  ASSERT_TRUE(mono.GetMonoColors(c0, c1));
  EXPECT_EQ(c0, platform::makeRgb(255, 0, 0));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CMdiClient, TilesFromTheOrigin) {
  std::vector<QPoint> origins;
  for (const QRect& r : CMdiClient::TileRects(QSize(100, 50), QSize(250, 120))) {
    EXPECT_EQ(r.size(), QSize(100, 50));
    origins.push_back(r.topLeft());
  }
  // Tiles run down each column before moving right. They keep their full size, so those at x = 200
  // and y = 100 reach past the 250 by 120 area.
  const std::vector<QPoint> expected = {{0, 0},   {0, 50},   {0, 100},   {100, 0}, {100, 50},
                                        {100, 100}, {200, 0}, {200, 50}, {200, 100}};
  EXPECT_EQ(origins, expected);
  // A side of zero or less gives no tiles; a step of 0 would never get across the area.
  EXPECT_TRUE(CMdiClient::TileRects(QSize(0, 50), QSize(250, 120)).empty());
  EXPECT_TRUE(CMdiClient::TileRects(QSize(100, -1), QSize(250, 120)).empty());
}

TEST(CMdiClient, PaintsThePictureOverTheArea) {
  qztest::TempDir dir;
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  QMdiArea area;
  area.setBackground(QColor(0, 0, 255));
  // Without scroll bars and frame the viewport is exactly the size of the area, so pixel positions
  // can be computed directly.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setFrameShape(QFrame::NoFrame);
  area.resize(250, 120);
  CMdiClient client;
  ASSERT_TRUE(client.SubclassWindow(&area));
  ASSERT_TRUE(client.SetPicture(writeFile(dir, "bg.bmp", bmp(100, 50, 24))));
  area.show();
  QApplication::processEvents();
  QImage shot = area.viewport()->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(250, 120));
  for (int x : {0, 100, 200})
    for (int y : {0, 50, 100}) EXPECT_EQ(shot.pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
  // Black is the picture's own colour here; blue would mean that the area's background shows
  // through.
  EXPECT_EQ(shot.pixel(50, 25) & 0xFFFFFF, 0x000000u);

  // After resizing, the tiles start from the corner again.
  area.resize(330, 140);
  QApplication::processEvents();
  shot = area.viewport()->grab().toImage();
  // x = 300 lies outside the old width of 250, so this tile exists only after the resize.
  EXPECT_EQ(shot.pixel(300, 100) & 0xFFFFFF, 0xFF0000u);

  // A picture that fails leaves the area's own background.
  EXPECT_FALSE(client.SetPicture(writeFile(dir, "bad.bmp", "not a bitmap")));
  EXPECT_EQ(messages.shown.back().text, kDibNotBitmap);
  QApplication::processEvents();
  shot = area.viewport()->grab().toImage();
  // The old picture is dropped as well, not kept when the new one fails.
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(client.SetBitmap(4711));
}

}  // namespace
