/*
 * Keeps a report's cell texts for formula evaluation, loads them through one process-wide loader
 * and adds reports together cell by cell. Open chooses the loader call by the name's extension and
 * passes the loaded sheet to SetReport, which installs a new cell vector. Copies and SetFrom share
 * that vector, so code that changes cells must first make sure that no other reference holds it.
 */
#include "formula/qz_report_ref.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/qz_file_helper.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

class NoReportLoader final : public QzReportLoader {
 public:
  bool LoadFile(const std::string&, QzReportCells&) override { return false; }
  bool LoadFromSpec(const std::string&, platform::db::Database*, QzReportCells&) override {
    return false;
  }
};

NoReportLoader g_noLoader;
// Not owned: an installed loader must stay alive until it is replaced or removed with null.
QzReportLoader* g_loader = nullptr;

// The static pointer keeps a share of its own, so a reference holding this vector never counts as
// its sole owner. GetCellsForWrite therefore copies it and SwapOutCells refuses it, which keeps it
// empty for everyone.
const std::shared_ptr<std::vector<std::string>>& emptyCells() {
  static const auto empty = std::make_shared<std::vector<std::string>>();
  return empty;
}

const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

QzReportLoader& QzGetReportLoader() { return g_loader ? *g_loader : g_noLoader; }

void QzSetReportLoader(QzReportLoader* loader) { g_loader = loader; }

CQzReportRef::CQzReportRef() : CQzReportRef(platform::clockService().localNow()) {}

CQzReportRef::CQzReportRef(const platform::LocalDateTime& date) : m_cells(emptyCells()) {
  m_nYear = date.year;
  m_nMonth = date.month;
  m_nDay = date.day;
  Reset();
}

// The period date, m_strTexts and m_nInts keep their values.
void CQzReportRef::Reset() {
  m_bInUse = false;
  m_strName.clear();
  m_nCounters = {};
  m_nRows = 0;
  m_nCols = 0;
  m_cells = emptyCells();
}

void CQzReportRef::SetReport(const std::string& name, int rows, int cols,
                             const std::vector<std::string>& cells) {
  SetReport(name, rows, cols, std::vector<std::string>(cells));
}

// The number of cells is not compared with rows * cols; readers check each index instead, so cells
// missing from a short vector read as empty.
void CQzReportRef::SetReport(const std::string& name, int rows, int cols,
                             std::vector<std::string>&& cells) {
  m_bInUse = true;
  m_strName = name;
  m_nCounters = {};
  m_nRows = rows;
  m_nCols = cols;
  // A new vector, not an overwrite, lets references sharing the old texts keep them.
  m_cells = std::make_shared<std::vector<std::string>>(std::move(cells));
}

void CQzReportRef::SetFrom(const CQzReportRef& other) {
  if (this == &other) {
    m_nCounters = {};
    return;
  }
  // Copied member by member because a plain assignment would also replace the date, texts and
  // ints.
  m_bInUse = other.m_bInUse;
  m_strName = other.m_strName;
  m_nCounters = {};
  m_nRows = other.m_nRows;
  m_nCols = other.m_nCols;
  m_cells = other.m_cells;
}

// Fetch the result again after copying the reference: the copy shares the vector, and a write
// through the earlier result would show in both.
std::vector<std::string>& CQzReportRef::GetCellsForWrite() {
  if (m_cells.use_count() > 1) m_cells = std::make_shared<std::vector<std::string>>(*m_cells);
  return *m_cells;
}

bool CQzReportRef::SwapOutCells(std::vector<std::string>& out) {
  if (m_cells.use_count() != 1) return false;
  m_cells->swap(out);
  return true;
}

const std::string& CQzReportRef::GetCellText(int col, int row) const {
  if (col < 0 || row < 0 || col >= m_nCols || row >= m_nRows) return emptyText();
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nCols) +
                            static_cast<std::size_t>(col);
  return index < m_cells->size() ? (*m_cells)[index] : emptyText();
}

// The reference is touched only after a successful load, so a failure leaves the previous report
// in place.
bool CQzReportRef::Open(const std::string& name) {
  const std::string ext = GetPathExt(name);
  QzReportCells sheet;
  if (ext == "RVN" || ext == "QDX") {
    const std::string local = QzLocalPath(name);
    std::error_code ec;
    // With the error code, a failing file query gives false instead of throwing.
    if (local.empty() || !std::filesystem::is_regular_file(local, ec)) return false;
    if (!QzGetReportLoader().LoadFile(local, sheet)) return false;
  } else if (ext.empty()) {
    platform::db::Database db;
    if (!QzGetReportLoader().LoadFromSpec(name, &db, sheet)) return false;
  } else {
    return false;
  }
  if (sheet.rows < 0 || sheet.cols < 0) return false;
  SetReport(name, sheet.rows, sheet.cols, std::move(sheet.cells));
  return true;
}

void CQzReportRef::AddValues(const CQzReportRef* other, const std::vector<QzCellFlag>& flags,
                             int scale, int decimals) {
  if (other == nullptr || other == this || !other->m_bInUse) return;
  if (!m_bInUse) {
    *this = *other;
    return;
  }
  const int rows = std::min(m_nRows, other->m_nRows);
  const int cols = std::min(m_nCols, other->m_nCols);
  // A scale of 3 gives 0.001, so 5000 in the other report adds 5 here.
  const double factor = std::pow(10.0, -scale);
  const std::vector<std::string>& theirs = other->GetCells();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Each report is indexed by its own width: column 2 of row 1 is entry 6 with 4 columns but
      // entry 8 with 6.
      const std::size_t mine = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_nCols) +
                               static_cast<std::size_t>(c);
      const std::size_t their = static_cast<std::size_t>(r) *
                                    static_cast<std::size_t>(other->m_nCols) +
                                static_cast<std::size_t>(c);
      if (mine >= flags.size() || flags[mine].first < 0) continue;
      if (mine >= m_cells->size() || their >= theirs.size()) continue;
      const std::string& a = (*m_cells)[mine];
      const std::string& b = theirs[their];
      double x = 0, y = 0;
      if (!CellNumber(a, x) || !CellNumber(b, y)) continue;
      std::string sum = FormatNumber(x + y * factor, 0, 0, decimals, 0);
      sum.erase(std::remove(sum.begin(), sum.end(), ','), sum.end());
      // The first write separates shared cells, even from `other`, whose texts stay unchanged.
      GetCellsForWrite()[mine] = std::move(sum);
    }
  }
}

bool CQzReportRef::CellNumber(const std::string& text, double& value) {
  value = 0;
  // StrToDouble of a text already seen to be a number text, without
  // looking at the text a second time.
  const auto read = [](std::string_view number) {
    double v = 0;
    return platform::text::parseDouble(number, v) ? v : 0.0;
  };
  if (IsNumberText(text, -1, -1)) {
    value = read(text);
    return true;
  }
  if (text.find(',') == std::string::npos) return false;
  std::string plain = text;
  plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
  // A text of commas alone becomes empty here and is refused for lack of a digit; "-1,000" becomes
  // "-1000" and reads as -1000.
  if (plain.find_first_of("0123456789") == std::string::npos || !IsNumberText(plain, -1, -1))
    return false;
  value = read(plain);
  return true;
}

bool CQzReportRef::HasLayeredCells() const {
  // A name with a three-letter extension has its last dot fourth from the
  // end; any other name (a report in a data file) is answered without a
  // search for the dot.
  const std::size_t size = m_strName.size();
  // The size test comes first because size - 4 would wrap around for shorter names.
  return size >= 4 && m_strName[size - 4] == '.' && PathExtIs(m_strName, "RVN");
}

void CQzReportRef::PlainCellText(std::string& text) const {
  if (!HasLayeredCells()) return;
  const std::size_t cut = text.find('\x01');
  if (cut != std::string::npos) text.erase(cut);
  // Measured after the cut, so the width covers the first layer only.
  int width = platform::text::gbkWidth(text);
  CQzFileHelper().CutEscText(text, width);
}
