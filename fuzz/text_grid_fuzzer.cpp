// Fuzz entry point for the text import of grid documents: any bytes, as a
// text file or a pasted block, are split once into rows and cells
// (QzTextGrid) and must give the same size and the same cells as the
// cell-by-cell rules (TextLineStats, GetTextGridCell). A difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/qz_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The cell-by-cell rules take time in proportion to the text for every
  // cell: short inputs keep the comparison quick.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QzTextGrid grid(text);
  int rows = 0, columns = 0;
  TextLineStats(text, rows, columns);
  if (grid.Rows() != rows || grid.Columns() != columns) std::abort();
  for (int r = -1; r <= rows; ++r)
    for (int c = -1; c <= columns + 1; ++c)
      if (grid.Cell(r, c) != GetTextGridCell(text, r, c)) std::abort();
  return 0;
}
