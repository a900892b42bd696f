#pragma once
// What drawing code needs to know of the surface it draws on (a window, a
// printer page, a print preview or a test image), and the colours the
// desktop uses for window text. The Qt versions are supplied by the window
// framework; the fixed versions here serve tests and fixed-size surfaces.

#include <cstdint>

namespace platform {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using Rgb = std::uint32_t;

constexpr Rgb makeRgb(int r, int g, int b) {
  return static_cast<Rgb>(r & 0xFF) | (static_cast<Rgb>(g & 0xFF) << 8) |
         (static_cast<Rgb>(b & 0xFF) << 16);
}

class DeviceMetrics {
 public:
  virtual ~DeviceMetrics() = default;
  // True for a printer page (and a preview of one), false for a screen.
  virtual bool isPrinting() const = 0;
  // Width of the drawable area in device pixels.
  virtual int horizontalPixels() const = 0;
  // Width of the drawable area in whole millimetres.
  virtual int horizontalMillimetres() const = 0;
};

// Metrics given as plain values.
class FixedDeviceMetrics : public DeviceMetrics {
 public:
  FixedDeviceMetrics() = default;
  FixedDeviceMetrics(bool printing, int pixels, int millimetres)
      : printing(printing), pixels(pixels), millimetres(millimetres) {}
  bool isPrinting() const override { return printing; }
  int horizontalPixels() const override { return pixels; }
  int horizontalMillimetres() const override { return millimetres; }

  bool printing = false;
  int pixels = 0;
  int millimetres = 0;
};

// Colours of the desktop's colour scheme.
class SystemColors {
 public:
  virtual ~SystemColors() = default;
  // The colour of text in windows.
  virtual Rgb windowText() const = 0;
};

// Colours given as plain values (black window text unless set).
class FixedSystemColors : public SystemColors {
 public:
  explicit FixedSystemColors(Rgb text = 0x000000) : text(text) {}
  Rgb windowText() const override { return text; }

  Rgb text;
};

// The colour scheme in force; until one is installed, black window text.
// Setting nullptr restores the default.
const SystemColors& systemColors();
void setSystemColors(const SystemColors* colors);

}  // namespace platform
