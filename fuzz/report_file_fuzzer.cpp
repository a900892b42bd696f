// Fuzz entry point for the report files: any bytes are read as a report
// file (".RVN") and as a child-table file (".QDX") the way LoadFile reads
// them, and a sheet read whole is brought into range and paged. Nothing
// may crash, allocate without bound or run away; the geometry a sheet
// keeps must be within its limits (a breach aborts).
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/qz_rn_archive.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_doc.h"

namespace {

void CheckGeometry(const CQzrnData& d) {
  for (auto w : d.m_colWidths)
    if (w < 0 || w > kQzrnMaxCellSize) std::abort();
  for (auto h : d.m_rowHeights)
    if (h < 0 || h > kQzrnMaxCellSize) std::abort();
  const QzRect& f = d.m_rectStatic;
  if (f.left < 0 || f.right < 0 || f.top < 0 || f.bottom < 0 || f.left > kQzrnMaxCols ||
      f.right > kQzrnMaxCols || f.top > kQzrnMaxRows || f.bottom > kQzrnMaxRows)
    std::abort();
  if (d.m_sizePaper.cx < 0 || d.m_sizePaper.cx > kQzrnMaxPaper || d.m_sizePaper.cy < 0 ||
      d.m_sizePaper.cy > kQzrnMaxPaper)
    std::abort();
  for (auto b : d.m_colBreaks)
    if (b < 0 || b >= kQzrnMaxCols) std::abort();
  for (auto b : d.m_rowBreaks)
    if (b < 0 || b >= kQzrnMaxRows) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_report_file";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool whole : {true, false}) {
    CQzrnData sheet;
    CQzrnArchive ar(bytes);
    bool ok = false;
    try {
      ok = whole ? sheet.ReadReportFile(ar) : sheet.ReadChildFile(ar);
    } catch (const QzrnArchiveEnd&) {
      ok = false;
    }
    if (!ok || !whole) continue;
    sheet.ClampGeometry();
    CheckGeometry(sheet);
    // The page grid of the sheet: counted, and the first and last page.
    CQzrnDoc doc;
    doc.m_data.CopyFrom(sheet);
    for (int scale : {doc.PrintScale(), 10, 400}) {
      const auto [across, down] = doc.CountPages(scale);
      if (across < 0 || down < 0 || across > kQzrnMaxCols + 1 || down > kQzrnMaxRows + 1) std::abort();
      if (across > 0 && down > 0) {
        doc.GetPageRect(0, 0);
        doc.GetPageRect(across - 1, down - 1);
      }
    }
  }
  return 0;
}
