#include "report/bb_calc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/text/numbers.h"
#include "report/qz_rn_doc.h"

bool BbIsPlainWholeNumber(std::string_view text) {
  const std::size_t from = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits = text.size() - from;
  if (digits == 0 || digits > 15 || text[from] == '0') return false;
  for (std::size_t k = from; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  return true;
}

namespace {
// Selectors have one or two digits: a pass beyond the last possible one
// ends the range even when a cell never matched (it cannot match later).
constexpr int kMaxSelector = 99;

// True when the formula holds nothing to evaluate once its comments, notes
// and selector are taken off ("{手工填列}", "//xmfj(1001)", "1: {...}"): the
// evaluator then computes nothing and answers an empty text (of the
// automatic type, or a number when blanks were left after the selector).
bool BbFormulaOnlyComments(const std::string& formula) {
  // Without a comment, a note or a selector the text is the expression.
  if (formula.find_first_of("/{:") == std::string::npos) return false;
  CCaculate probe;
  std::string text = formula;
  if (!probe.StripLineComment(text) || !probe.StripBlockComments(text, false) ||
      !probe.StripBlockComments(text, true))
    return false;
  probe.TakeSelector(text);
  return !CCaculate::IsNotBlank(text);
}
}  // namespace

std::string BbReportName(const CQzrnDoc& doc) {
  if (doc.m_bSaveToDb) {
    platform::db::Database* db = QzGetDatabase();
    const std::string file = db ? db->name() : std::string();
    return file + "\\" + std::to_string(doc.m_nNo) + "\\" + doc.m_sSubNo;
  }
  return doc.m_bSubTable ? doc.m_sSubFilePath : doc.m_sFilePath;
}

int BbValueLayer(const CQzrnDoc& doc) { return doc.m_bSubTable ? 3 : 0; }

CBbCalcEngine::CBbCalcEngine(CQzrnDoc& doc, Mode mode) : m_doc(doc), m_data(doc.m_data), m_mode(mode) {
  m_codes.swap(m_doc.m_formulaCodes[m_mode == kCalculate ? 0 : 1]);
}

CBbCalcEngine::~CBbCalcEngine() {
  const int kept = m_mode == kCalculate ? 0 : 1;
  m_doc.m_formulaCodes[kept].swap(m_codes);
  if (!m_formulas.empty()) m_doc.m_formulaTexts[kept].swap(m_formulas);
  // The value texts go back too once no other report reference holds them.
  m_calc.m_rptCurrent.Reset();
  for (CQzReportRef& cached : m_calc.m_rptCache) cached.Reset();
  std::vector<std::string> values;
  if (m_calc.m_rptDefault.SwapOutCells(values) && !values.empty()) m_doc.m_valueTexts.swap(values);
}

void CBbCalcEngine::MarkCalculated(int cell, bool calculated) {
  if (cell < 0) return;
  const auto i = static_cast<std::size_t>(cell);
  if (i >= m_calculated.size()) {
    if (!calculated) return;
    m_calculated.resize(std::max<std::size_t>(i + 1, static_cast<std::size_t>(m_data.m_nCols) * m_data.m_nRows), 0);
  }
  if (m_calculated[i] == static_cast<char>(calculated)) return;
  m_calculated[i] = static_cast<char>(calculated);
  m_nCalculated += calculated ? 1 : -1;
}

CCaculate::Code& CBbCalcEngine::CodeOfCell() {
  const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
  if (i >= m_codes.size()) m_codes.resize(std::max(i + 1, m_formulas.size()));
  return m_codes[i];
}

std::string CBbCalcEngine::CellName(int col, int row) const {
  return ColumnLetters(col) + std::to_string(row + 1);
}

std::string CBbCalcEngine::CellName() const { return CellName(m_nCol, m_nRow); }

void CBbCalcEngine::LoadRanges() {
  const CQzrnData& d = m_data;
  m_ranges.clear();
  const auto norm = [&d](QzRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.left = std::clamp(r.left, 0, std::max(0, d.m_nCols - 1));
    r.right = std::clamp(r.right, 0, std::max(0, d.m_nCols - 1));
    r.top = std::clamp(r.top, 0, std::max(0, d.m_nRows - 1));
    r.bottom = std::clamp(r.bottom, 0, std::max(0, d.m_nRows - 1));
    return r;
  };
  const QzRect whole{0, 0, d.m_nCols - 1, d.m_nRows - 1};
  if (d.m_nRows > 0 && d.m_nCols > 0) {
    if (d.m_nSelMode == 1) {
      m_ranges.push_back(norm({d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow}));
    } else if (d.m_nSelMode == 2) {
      for (const QzRect& r : d.m_selAreas) m_ranges.push_back(norm(r));
      m_ranges.push_back(norm(d.m_rectSel));
    } else {
      m_ranges.push_back(whole);
    }
  }
  if (m_ranges.size() > 1) {
    m_strArea = "多区域：共 " + std::to_string(m_ranges.size()) + " 个区域";
  } else if (m_ranges.size() == 1) {
    const QzRect& r = m_ranges[0];
    if (r.left == r.right && r.top == r.bottom)
      m_strArea = "单元格：" + CellName(r.left, r.top);
    else
      m_strArea = std::string(r == whole ? "全部" : "单区域") + "：" + CellName(r.left, r.top) + " 至 " +
                  CellName(r.right, r.bottom);
  } else {
    m_strArea.clear();
  }
  m_nRange = 0;
  m_nWant = 0;
  StartRange();
}

void CBbCalcEngine::StartRange() {
  m_done.assign(m_ranges.empty() ? 0 : static_cast<std::size_t>(m_data.m_nRows) * m_data.m_nCols, 0);
  m_nDoneCount = 0;
  if (m_nRange < static_cast<int>(m_ranges.size())) {
    m_nCol = m_ranges[m_nRange].left;
    m_nRow = m_ranges[m_nRange].top;
  }
}

bool CBbCalcEngine::AtStart() const {
  return !m_ranges.empty() && m_nRange == 0 && m_nWant == 0 && m_nCol == m_ranges[0].left &&
         m_nRow == m_ranges[0].top && m_nDoneCount == 0 && m_rows.empty();
}

void CBbCalcEngine::InitEvaluator() {
  m_strReportName = BbReportName(m_doc);
  if (m_formulas.empty()) m_formulas.swap(m_doc.m_formulaTexts[m_mode == kCalculate ? 0 : 1]);
  m_doc.GetAllCellTexts(m_formulas, m_mode == kCalculate ? 1 : 2);
  m_codeChecked.assign(m_formulas.size(), 0);
  std::vector<std::string> values;
  values.swap(m_doc.m_valueTexts);
  m_doc.GetAllCellTexts(values, BbValueLayer(m_doc));
  m_calc.m_rptDefault.SetReport(m_strReportName, m_data.m_nRows, m_data.m_nCols, std::move(values));
  m_calc.m_vars = m_data.m_vars;
  if (platform::db::Database* db = QzGetDatabase(); db && db->isOpen()) m_calc.BindDatabase(db->name());
  m_calc.m_bComments = true;
  m_calc.m_bSelectorFilter = m_mode == kCalculate;
  m_calc.m_nWantSelector = 0;
  m_calc.Prepare();
  if (!m_loader) m_loader.emplace(QzGetReportLoader());
}

template <class Evaluate>
bool CBbCalcEngine::EvaluateWithLoader(Evaluate&& evaluate) {
  // A year file found busy in this run is not waited for again: a report
  // of many formulas reading it would otherwise wait the usual time for
  // each of them.
  platform::db::Database* year = QzGetDatabase();
  if (!year || !year->isOpen()) year = nullptr;
  struct NoWait {
    platform::db::Database* db = nullptr;
    int wait = 0;
    ~NoWait() {
      if (db) db->setBusyTimeout(wait);
    }
  } noWait;
  if (year && m_bYearBusy) {
    noWait = {year, year->busyTimeout()};
    year->setBusyTimeout(0);
  }
  bool ok;
  if (!m_loader) {
    ok = evaluate();
  } else {
    m_loader->m_strBusy.clear();
    QzReportLoader& previous = QzGetReportLoader();
    QzSetReportLoader(&*m_loader);
    struct Restore {
      QzReportLoader& loader;
      ~Restore() { QzSetReportLoader(&loader); }
    } restore{previous};
    ok = evaluate();
  }
  if (!ok && year && !m_bYearBusy) {
    int code = 0, pos = 0;
    std::string text;
    m_calc.GetErrorText(code, text, pos);
    m_bYearBusy = code == kCalcErrDatabase && BbDataFileBusy(QzLocalPath(year->name()));
  }
  return ok;
}

std::string CBbCalcEngine::ErrorText() {
  // A report that could not be read because its data file is busy is named
  // as such: the report is there, and a later run can read it.
  if (m_loader && !m_loader->m_strBusy.empty()) return BbBusyFileMessage(m_loader->m_strBusy);
  int code = 0, pos = 0;
  std::string text;
  m_calc.GetErrorText(code, text, pos);
  return text;
}

bool CBbCalcEngine::EvaluateText(const std::string& formula, std::string& result, int& type,
                                 std::string& error) {
  error.clear();
  const bool ok = EvaluateWithLoader([&] { return m_calc.Calculate(result, type, formula); });
  if (!ok) error = ErrorText();
  return ok;
}

void CBbCalcEngine::LoadCell() {
  const int i = Index(m_nCol, m_nRow);
  m_nLoaded = static_cast<std::size_t>(i);
  m_calc.m_nCurCol = m_nCol;
  m_calc.m_nCurRow = m_nRow;
  if (m_mode == kCalculate) {
    m_strHint.clear();
    m_strResult.clear();
  }
}

const std::string& CBbCalcEngine::Formula() const {
  static const std::string none;
  return m_nLoaded < m_formulas.size() ? m_formulas[m_nLoaded] : none;
}

int CBbCalcEngine::SelectorOf(const std::string& formula) const {
  if (StrReplaceAll(formula, " ", "").empty()) return 0;
  CCaculate probe;
  std::string text = formula;
  probe.StripLineComment(text);
  probe.StripBlockComments(text, false);
  probe.StripBlockComments(text, true);
  return probe.TakeSelector(text);
}

int CBbCalcEngine::EvaluateCell() {
  m_calc.m_nFoundSelector = 0;
  m_calc.m_nWantSelector = m_nWant;
  m_strResult.clear();
  const int cell = Index(m_nCol, m_nRow);
  const std::size_t at = static_cast<std::size_t>(cell);
  // A formula already checked in this run is not blank and its selector is
  // known: in a pass of another selector the evaluator would stop at once,
  // so neither the formula nor its read form is looked at again.
  const int mark = at < m_codeChecked.size() ? m_codeChecked[at] : 0;
  if (mark != 0 && m_calc.m_bComments && m_calc.m_bSelectorFilter && mark - 1 != m_nWant) {
    m_calc.m_nFoundSelector = mark - 1;
    return 1;
  }
  // Nothing but spaces: no formula.
  const std::string& formula = Formula();
  if (mark == 0 && formula.find_first_not_of(' ') == std::string::npos) {
    m_strHint = "无公式!";
    return 1;
  }
  std::string result;
  int type = 4;
  CCaculate::Code& code = CodeOfCell();
  bool ok;
  if (mark != 0 && code) {
    ok = EvaluateWithLoader([&] { return m_calc.CalculateKept(result, type, code); });
  } else {
    ok = EvaluateWithLoader([&] { return m_calc.Calculate(result, type, formula, code); });
    // The mark: checked, and the selector found (at most 99) plus one.
    if (at < m_codeChecked.size()) m_codeChecked[at] = static_cast<char>(1 + m_calc.m_nFoundSelector);
  }
  if (m_calc.m_nFoundSelector != m_nWant) return 1;
  if (!ok) {
    const std::string text = ErrorText();
    m_strHint = text.empty() ? "错误!" : text;
    m_failures[cell] = {CellName(), m_strHint};
    MarkCalculated(cell, false);
    return 0;
  }
  // A formula that is only a note or a comment computed nothing: like a
  // blank one it keeps the cell's typed value and is not counted.
  if (result.empty() && BbFormulaOnlyComments(formula)) {
    m_strHint = "无公式!";
    return 1;
  }
  m_strHint = "正确!";
  m_failures.erase(cell);
  MarkCalculated(cell, true);
  std::string value;
  if (type != 4) {
    value = std::move(result);
  } else {
    const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
    const QzCellPair fmt = i < m_data.m_cellFormats.size() ? m_data.m_cellFormats[i] : QzCellPair{};
    const int minimum = std::max(0, fmt.first);
    if (BbIsPlainWholeNumber(result) && minimum <= 15) {
      // A whole number as the evaluator writes it reads back exactly, and
      // the number would be written with these very digits: only the
      // format's decimals are added.
      value = std::move(result);
      if (minimum > 0) {
        value += '.';
        value.append(static_cast<std::size_t>(minimum), '0');
      }
    } else {
      // Read as a number without the process locale.
      double v = 0;
      if (!platform::text::parseDouble(result, v)) v = 0;
      value = FormatPlainNumber(v, minimum, std::max(minimum, fmt.second));
    }
  }
  // The current report shares the own report's cells after a report
  // function read them; let go of it so that writing one result does not
  // copy every cell text.
  if (m_calc.m_rptCurrent.m_strName == m_calc.m_rptDefault.m_strName) m_calc.m_rptCurrent.Reset();
  auto& cells = m_calc.m_rptDefault.GetCellsForWrite();
  const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
  m_strResult = value;
  if (i < cells.size()) cells[i] = std::move(value);
  return 1;
}

void CBbCalcEngine::CorrectFormula(const std::string& formula) {
  const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
  if (Finished() || i >= m_formulas.size()) return;
  m_formulas[i] = formula;
  if (i < m_codeChecked.size()) m_codeChecked[i] = 0;
}

std::string CBbCalcEngine::Summary() const {
  const int done = CalculatedCount();
  const int failed = static_cast<int>(m_failures.size());
  if (done == 0 && failed == 0) return "计算完毕：所选区域没有公式。";
  std::string text = "计算完毕：已计算 " + std::to_string(done) + " 个公式";
  if (failed > 0) text += "，" + std::to_string(failed) + " 个公式出错未计算";
  return text + "。";
}

int CBbCalcEngine::AuditCell() {
  m_nLastRow = -1;
  const std::string& formula = Formula();
  std::string blank = formula;
  if (StrTrimMode(blank, 0)) return 1;
  m_calc.m_nFoundSelector = 0;
  const std::string name = CellName();
  double value = 0;
  const bool ok =
      EvaluateWithLoader([&] { return m_calc.CalculateNumber(formula, value, CodeOfCell()); });
  if (m_calc.m_nFoundSelector != 0) return 1;
  BbAuditRow row;
  row.cell = name;
  row.note = m_calc.GetNote();
  if (!ok) {
    row.outcome = "公式错误：" + ErrorText();
  } else {
    row.outcome = static_cast<long long>(value) != 0 ? "正确!" : "错误!";
  }
  row.formula = formula;
  const int cell = Index(m_nCol, m_nRow);
  if (auto it = m_rowOfCell.find(cell); it != m_rowOfCell.end()) {
    m_nLastRow = it->second;
    m_rows[static_cast<std::size_t>(m_nLastRow)] = std::move(row);
  } else {
    m_nLastRow = static_cast<int>(m_rows.size());
    m_rowOfCell[cell] = m_nLastRow;
    m_rows.push_back(std::move(row));
  }
  return ok ? 1 : 0;
}

int CBbCalcEngine::Step() {
  LoadCell();
  if (m_mode == kAudit) return AuditCell();
  const int r = EvaluateCell();
  const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
  // A cell counts once, in the pass its selector belongs to (a cell without
  // formula in pass 0): evaluating it again after a correction does not
  // count it twice.
  if (m_calc.m_nFoundSelector == m_nWant && i < m_done.size() && !m_done[i]) {
    m_done[i] = 1;
    ++m_nDoneCount;
  }
  return r;
}

void CBbCalcEngine::SkipCell() {
  if (Finished() || m_mode == kAudit) return;
  const std::size_t i = static_cast<std::size_t>(Index(m_nCol, m_nRow));
  if (i < m_done.size() && !m_done[i] && SelectorOf(m_formulas[i]) == m_nWant) {
    m_done[i] = 1;
    ++m_nDoneCount;
  }
}

bool CBbCalcEngine::NextCell() {
  if (Finished()) return false;
  const QzRect& r = m_ranges[static_cast<std::size_t>(m_nRange)];
  if (++m_nCol > r.right) {
    m_nCol = r.left;
    ++m_nRow;
  }
  if (m_nRow <= r.bottom) return true;
  const int cells = (r.right - r.left + 1) * (r.bottom - r.top + 1);
  if (m_mode == kCalculate && m_nDoneCount < cells && m_nWant < kMaxSelector) {
    ++m_nWant;
    m_nCol = r.left;
    m_nRow = r.top;
    return true;
  }
  m_nWant = 0;
  ++m_nRange;
  StartRange();
  return !Finished();
}
