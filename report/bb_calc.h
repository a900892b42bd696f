#pragma once
// Calculation and audit of a report's formulas, windowless. The engine
// walks the marked ranges of the working sheet cell by cell: calculation
// evaluates the fetch formulas (layer 1) in selector passes and keeps the
// results in its own-report reference, so that later formulas read them;
// audit evaluates the audit formulas (layer 2) once each and produces one
// result row per checked cell. The dialogs drive it step by step; the view
// applies its results to the document as one undo step.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/caculate_child.h"
#include "report/bb_sum.h"
#include "report/qz_rn_data.h"

class CQzrnDoc;

// The name under which formulas know the open report: "%s\%d\%s" (year
// file, report number, child-table path) for a report stored in the
// database, else the child-table file when a child table is open, else the
// mother file.
std::string BbReportName(const CQzrnDoc& doc);
// The value layer: 3 while a child table is open, else 0.
int BbValueLayer(const CQzrnDoc& doc);
// "-"? then 1 to 15 digits, the first not 0: a whole number other than 0
// that a double holds exactly and that the number formatter writes with
// these very digits.
bool BbIsPlainWholeNumber(std::string_view text);

// One row of the audit result list.
struct BbAuditRow {
  std::string cell;
  std::string note;
  std::string outcome;
  std::string formula;
};

class CBbCalcEngine {
 public:
  enum Mode { kCalculate, kAudit };

  CBbCalcEngine(CQzrnDoc& doc, Mode mode);
  // Gives the formulas as read back to the document for the next run.
  ~CBbCalcEngine();
  CBbCalcEngine(const CBbCalcEngine&) = delete;
  CBbCalcEngine& operator=(const CBbCalcEngine&) = delete;

  // Builds the range list from the selection and describes it in Area().
  void LoadRanges();
  // Binds the evaluator: report name, formulas, own-report values,
  // variables, pre-pass and (calculation) the selector filter.
  void InitEvaluator();
  // Makes the current cell the evaluator's current cell.
  void LoadCell();
  // Calculation: evaluates the current cell; 0 on a formula error.
  int EvaluateCell();
  // Audit: evaluates the current cell's check; 0 on a formula error.
  int AuditCell();
  // Moves on; false when every range is done.
  bool NextCell();
  // Skips the current cell (the next button): it counts as handled in
  // this pass when its formula belongs to the pass.
  void SkipCell();
  // One step of a run: load, evaluate, count. Returns the evaluation.
  int Step();

  bool Finished() const { return m_nRange >= static_cast<int>(m_ranges.size()); }
  bool AtStart() const;

  // Evaluates `formula` once, as bound by InitEvaluator (the formula
  // editor's test): false with the error text on a failure.
  bool EvaluateText(const std::string& formula, std::string& result, int& type, std::string& error);

  // Data files found busy are refused at once for the rest of a run; this
  // lets the next evaluation that reads one wait for it again (the user
  // continues a run, and the other program may have finished).
  void RetryBusyFiles() {
    if (m_loader) m_loader->ForgetBusyFiles();
    m_bYearBusy = false;
  }

  // The current cell's name ("A1").
  std::string CellName() const;
  std::string CellName(int col, int row) const;
  const std::string& Area() const { return m_strArea; }
  const std::string& ReportName() const { return m_strReportName; }

  // The own report's value texts (calculation results), row by row.
  const std::vector<std::string>& Values() const { return m_calc.m_rptDefault.GetCells(); }
  const std::vector<BbAuditRow>& AuditRows() const { return m_rows; }

  // Calculation: how many cells of the run got a value from their formula,
  // and the cells whose formula failed (by cell index, so row by row) with
  // their names and the evaluator's messages. A cell counts where its last
  // evaluation left it: a formula corrected and run again leaves the list.
  int CalculatedCount() const { return m_nCalculated; }
  const std::map<int, std::pair<std::string, std::string>>& Failures() const { return m_failures; }
  // What the run did, for the hint once every range is done.
  std::string Summary() const;
  // Index in AuditRows of the row last written (-1 none).
  int LastRow() const { return m_nLastRow; }

  // The formulas, row by row.
  const std::vector<std::string>& Formulas() const { return m_formulas; }
  // The formula of the cell LoadCell loaded last ("" before any).
  const std::string& Formula() const;
  // Replaces the current cell's formula (the user's correction while the
  // run is paused); the next step evaluates the new text.
  void CorrectFormula(const std::string& formula);

  // --- State shown by the dialogs. ---
  std::vector<QzRect> m_ranges;
  std::string m_strHint;                // "无公式!", "正确!", an error text or "错误!"
  std::string m_strResult;              // the result of the last evaluation
  int m_nCol = 0;
  int m_nRow = 0;
  int m_nRange = 0;
  int m_nWant = 0;  // the wanted selector of the current pass
  CCaculateChild m_calc;

 private:
  int Index(int col, int row) const { return col + row * m_data.m_nCols; }
  // The read form kept for the current cell's formula.
  CCaculate::Code& CodeOfCell();
  void StartRange();
  // Notes whether `cell` got a value in its last evaluation.
  void MarkCalculated(int cell, bool calculated);
  // The selector of a formula as the pre-pass reads it (0 without one).
  int SelectorOf(const std::string& formula) const;
  // Evaluates the current cell's formula with the engine's loader
  // installed: the error text then names a data file found busy.
  template <class Evaluate>
  bool EvaluateWithLoader(Evaluate&& evaluate);
  // The error text of the last failed evaluation.
  std::string ErrorText();

  CQzrnDoc& m_doc;
  const CQzrnData& m_data;
  Mode m_mode;
  std::vector<std::string> m_formulas;
  std::size_t m_nLoaded = static_cast<std::size_t>(-1);  // the cell LoadCell loaded
  // The formulas as read, one per cell (see CQzrnDoc::m_formulaCodes), and
  // a mark per cell once its read form was seen to match its formula in
  // this run (its selector plus one): later passes over the cell need not
  // compare the texts again, nor read the formula in a pass of another
  // selector.
  std::vector<CCaculate::Code> m_codes;
  std::vector<char> m_codeChecked;
  std::string m_strArea;
  std::string m_strReportName;
  // Calculation: cells of the current range handled in some pass.
  std::vector<char> m_done;
  int m_nDoneCount = 0;
  // Calculation: cells that got a value (a mark per cell and their count),
  // and cells that failed.
  std::vector<char> m_calculated;
  int m_nCalculated = 0;
  std::map<int, std::pair<std::string, std::string>> m_failures;
  // Reads the reports the formulas name (through the loader installed when
  // the evaluator was bound) without hanging on a data file that another
  // program is writing; such a file is refused for the rest of the run
  // (until RetryBusyFiles).
  std::optional<CBbBusyAwareLoader> m_loader;
  // The open year file was found busy (another program's write outlasted
  // the usual wait): for the rest of the run (until RetryBusyFiles) the
  // formulas that read it fail at once instead of each waiting again.
  bool m_bYearBusy = false;
  // Audit: the result rows and the row of each cell.
  std::vector<BbAuditRow> m_rows;
  std::unordered_map<int, int> m_rowOfCell;
  int m_nLastRow = -1;
};
