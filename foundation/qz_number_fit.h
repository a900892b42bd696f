#pragma once
// A formatted number fitted to the room it is drawn in, for every view that
// draws numbers in cells or columns (grids, books, report sheets).

#include <algorithm>
#include <cstddef>
#include <string>

// `text`, a number as FormatNumber writes it, as it fits `room`, measured by
// `width` (a text's width in the units of `room`): as it is; without its
// thousands separators when they make it too wide; a row of "*" filling the
// room when its digits do not fit, never with digits cut off.
template <class Width>
std::string FitNumberText(std::string text, int room, Width&& width) {
  if (text.empty() || width(text) <= room) return text;
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  if (width(text) <= room) return text;
  const int star = std::max(1, static_cast<int>(width(std::string("*"))));
  return std::string(static_cast<std::size_t>(std::max(0, room) / star), '*');
}
