#pragma once
// Report references: a report opened for formula evaluation, with its name,
// size and cell texts.
//
// A report is named by the path of a report file (".RVN", a whole report, or
// ".QDX", a child table's cell texts) or, without an extension, by a
// reference to a report kept in the report tables of a data file
// ("<data file>\<report number>\<child table levels>"). The report module
// reads reports; it installs its loader with QzSetReportLoader.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/services/services.h"

// A cell of a report: x the column, y the row, both from 0.
struct QzCellPoint {
  int x = 0;
  int y = 0;
  bool operator==(const QzCellPoint&) const = default;
};

// The cells of a loaded report, row by row (index row * cols + column).
struct QzReportCells {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> cells;
};

// Loads reports for report references.
class QzReportLoader {
 public:
  virtual ~QzReportLoader() = default;
  // Loads a report file (".RVN" or ".QDX", a local path of an existing
  // file). False when the file cannot be read; the loader reports its own
  // failures.
  virtual bool LoadFile(const std::string& path, QzReportCells& out) = 0;
  // Loads a report kept in the report tables of a data file from a
  // reference that names the data file, the report number and the child
  // table. `db` is a closed database object that the loader may open on the
  // data file; it is closed when the reference has taken the cells.
  virtual bool LoadFromSpec(const std::string& ref, platform::db::Database* db,
                            QzReportCells& out) = 0;
};

// The installed loader; until one is installed every load fails.
QzReportLoader& QzGetReportLoader();
// Installs a loader (not owned); null restores the one that loads nothing.
void QzSetReportLoader(QzReportLoader* loader);

// A cell flag entry as the report sheet keeps its number formats: the cell
// takes part in sums when `first` is not negative.
struct QzCellFlag {
  int first = 0;
  int second = 0;
};

class CQzReportRef {
 public:
  // The period date from the local clock, texts empty, ints 0, not in use.
  CQzReportRef();
  // The same with the period date given (the clock read once for several
  // references).
  explicit CQzReportRef(const platform::LocalDateTime& date);
  virtual ~CQzReportRef() = default;
  CQzReportRef(const CQzReportRef&) = default;
  CQzReportRef& operator=(const CQzReportRef&) = default;

  // Not in use, name empty, counters, rows and columns 0, no cells.
  void Reset();
  // In use with that name, size and cells; counters 0.
  void SetReport(const std::string& name, int rows, int cols, const std::vector<std::string>& cells);
  void SetReport(const std::string& name, int rows, int cols, std::vector<std::string>&& cells);
  // Takes the name, use, size and cells of `other`, keeping this
  // reference's own period date and texts; counters 0.
  void SetFrom(const CQzReportRef& other);

  // Loads the named report through the report loader by the name's
  // extension: "RVN" or "QDX" (the file must exist), none (a report in a
  // data file). True when it was loaded; the reference then holds it.
  bool Open(const std::string& name);

  // Adds the values of `other` into this reference (report aggregation).
  // When this reference is not in use it becomes a copy of `other`; when
  // `other` is not in use nothing changes. Otherwise, over the rows and
  // columns both have, each cell whose entry in `flags` (this reference's
  // cell flags, row by row) is not negative and whose texts are numbers in
  // both references (CellNumber) becomes this number plus the other's times
  // 10 to the power -scale, written with at most `decimals` decimals, no
  // separators, and empty when it rounds to zero. Cells without a flag entry
  // stay.
  void AddValues(const CQzReportRef* other, const std::vector<QzCellFlag>& flags, int scale,
                 int decimals);

  // The number a cell value text stands for: a number text (IsNumberText,
  // no limits) is that number, and so is one written with thousands
  // separators ("1,234.50", "-1,000") that is a number text with every ","
  // removed and holds a digit. True with `value`; false, with value 0, for
  // any other text.
  static bool CellNumber(const std::string& text, double& value);

  // The value of a cell text of a report file: cut at the first character
  // of code 1 (the separator of the cell's further layers) and without its
  // rich-text codes. Texts of other reports stay as they are.
  void PlainCellText(std::string& text) const;
  // Whether PlainCellText changes any text of this report (a report file's
  // texts); other reports' texts are their values as they stand.
  bool HasLayeredCells() const;

  // The cell texts, row by row. Copies of a reference share them until one
  // of the copies changes them.
  const std::vector<std::string>& GetCells() const { return *m_cells; }
  std::vector<std::string>& GetCellsForWrite();
  // Swaps the cell texts into `out` when no copy of the reference shares
  // them (the reference is left with the texts `out` held); false, with
  // nothing changed, when they are shared.
  bool SwapOutCells(std::vector<std::string>& out);
  // The text of cell (column, row); empty outside the report.
  const std::string& GetCellText(int col, int row) const;

  bool m_bInUse = false;
  int m_nYear = 0;  // period date of the report, set by callers
  int m_nMonth = 0;
  int m_nDay = 0;
  std::array<std::string, 7> m_strTexts;  // kept for callers; copied with the reference
  std::array<int, 4> m_nInts{};           // kept for callers; copied with the reference
  std::string m_strName;                  // the name as opened
  std::array<int, 2> m_nCounters{};       // cleared whenever a report is set
  int m_nRows = 0;
  int m_nCols = 0;

 private:
  std::shared_ptr<std::vector<std::string>> m_cells;
};
