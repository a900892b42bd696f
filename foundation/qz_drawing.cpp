/*
 * Looks up a contrasting colour in a fixed table of pairs, and works out how many device pixels
 * make a quarter millimetre; the two functions share no state.
 */
#include "foundation/qz_drawing.h"

namespace {

struct Contrast {
  platform::Rgb color;
  platform::Rgb contrast;
};

constexpr Contrast kContrasts[] = {
    {0x000000, 0xFFFFFF}, {0x000080, 0xFFFF00}, {0x0000FF, 0x808000}, {0x008000, 0xFF00FF},
    {0x008080, 0xFF0000}, {0x00FF00, 0x800080}, {0x00FFFF, 0x800000}, {0x800000, 0x00FFFF},
    {0x800080, 0x00FF00}, {0x808000, 0x0000FF}, {0x808080, 0xC0C0C0}, {0xC0C0C0, 0x808080},
    {0xFF0000, 0x008080}, {0xFF00FF, 0x008000}, {0xFFFF00, 0x000080}, {0xFFFFFF, 0x000000},
};

}  // namespace

platform::Rgb InvertColor(platform::Rgb color, int keep) {
  if (keep) return color;
  // Only an exact match counts: 0x000081 is near navy's 0x000080 but falls through to the
  // window-text colour.
  for (const auto& c : kContrasts) {
    if (c.color == color) return c.contrast;
  }
  return platform::systemColors().windowText();
}

int PixelsPerQuarterMM(const platform::DeviceMetrics& dc) {
  if (!dc.isPrinting()) return 1;
  const long long mm = dc.horizontalMillimetres();
  if (mm <= 0) return 1;
  // 4800 pixels over 200 mm give 4800 / 800 = 6; 300 pixels over 100 mm give 0, which is raised to
  // 1.
  const long long q = dc.horizontalPixels() / (mm * 4);
  return q < 1 ? 1 : static_cast<int>(q);
}
