// Fuzz entry point for the text import of grid documents: any bytes, as a
// text file or a pasted block, are split once into rows and cells
// (QzTextGrid). The size must agree with TextLineStats, and a text without
// quotes must give the cells of a plain split at line breaks and tabs. A
// difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/qz_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The plain split takes time in proportion to the text for every cell:
  // short inputs keep the comparison quick.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QzTextGrid grid(text);
  int rows = 0, columns = 0;
  TextLineStats(text, rows, columns);
  if (grid.Rows() != rows || grid.Columns() != columns || rows < 1 || columns < 1) std::abort();
  if (text.find('"') != std::string::npos) return 0;
  std::string lines = StrReplaceAll(text, "\r\n", "\n");
  lines = StrReplaceAll(StrReplaceAll(lines, "\n\r", "\n"), "\r", "\n");
  for (int r = -1; r <= rows; ++r)
    for (int c = -1; c <= columns + 1; ++c) {
      const std::string plain =
          r < 0 || r >= rows ? std::string() : GetField(GetField(lines, r, '\n'), c, '\t');
      if (grid.Cell(r, c) != plain) std::abort();
    }
  return 0;
}
