#pragma once
// Drawing helpers: the contrasting colour of a standard colour and the
// thickness of a quarter-millimetre line on a device.

#include "platform/services/device_metrics.h"

// With `keep` set (drawing code passes the printing state, so nothing is
// inverted on paper) the colour itself. Otherwise the contrasting colour of
// one of the sixteen standard colours (black <-> white, navy <-> yellow, red
// <-> teal, green <-> magenta, ...; colours as 0x00BBGGRR); any other colour
// gives the desktop's window-text colour (platform::systemColors()).
[[nodiscard]] platform::Rgb InvertColor(platform::Rgb color, int keep);

// Device pixels per quarter millimetre, at least 1: for a printing device
// with a positive width in millimetres, its width in pixels divided by
// (width in millimetres x 4), integer division; 1 for a screen.
[[nodiscard]] int PixelsPerQuarterMM(const platform::DeviceMetrics& dc);
