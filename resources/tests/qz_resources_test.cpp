/*
 * Checks that embedded images are found by name, search path and bitmap id, and that the
 * caption-button strip has its expected layout.
 */
#include "resources/qz_resources.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The search-path check relies on the earlier QzIcon calls, which register the resources.
TEST(QzResources, EveryIconLoads) {
  for (const char* name : {"window-close-symbolic", "window-restore-symbolic", "color-select-symbolic",
                           "folder", "folder-open", "user-home", "drive-harddisk"}) {
    EXPECT_FALSE(QzIcon(name).isNull()) << name;
    EXPECT_EQ(QzIconPixmap(name, 16).size(), QSize(16, 16)) << name;
  }
  EXPECT_TRUE(QzIcon("no-such-icon").isNull());
  // Window code finds them by the search path.
  EXPECT_FALSE(QPixmap("qzicons:folder.png").isNull());
  EXPECT_TRUE(QzLoadBitmap(4711).isNull());
}

TEST(QzResources, BarButtonStripIsThreeImagesOnGreen) {
  const QImage strip = QzLoadBitmap(kQzBitmapBarButtons).toImage();
  ASSERT_EQ(strip.size(), QSize(39, 13));
  // Image i starts at column 13 * i, so image 2 covers columns 26 to 38.
  for (int i = 0; i < 3; ++i) {
    int green = 0;
    int drawn = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) {
        // The mask drops the alpha byte: opaque green 0xFF00FF00 then equals 0x00FF00.
        const QRgb p = strip.pixel(i * 13 + x, y);
        if ((p & 0xFFFFFF) == kQzTransparentGreen) ++green;
        else ++drawn;
      }
    EXPECT_GT(green, 40) << i;  // a transparent background
    EXPECT_GT(drawn, 10) << i;  // and a picture on it
  }
  EXPECT_EQ(strip.pixel(0, 0) & 0xFFFFFF, kQzTransparentGreen);
}

}  // namespace
