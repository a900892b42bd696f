#include "report/bb_calc_dlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractButton>
#include <QTreeWidget>

#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_string.h"
#include "platform/services/services.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_doc.h"
#include "ui/qz_edit.h"
#include "platform/qt/qt_text.h"

namespace {
// Cells evaluated between two looks at the event queue during a run.
constexpr int kPumpEvery = 16;

using platform::qt::qs;
}  // namespace

// ---- Runs ------------------------------------------------------------------

CBbRunDlg::CBbRunDlg(int templateId, CQzrnDoc* doc, CBbCalcEngine::Mode mode, QWidget* parent)
    : CQzDlg(templateId, parent, 128), m_pDoc(doc), m_engine(*doc, mode) {}

void CBbRunDlg::AddRunButtons(int pauseId, const QString& pauseCaption, int pauseWidth, int x, int y) {
  // An option the user switches on and off: a check box, since a lone
  // radio button reads as one that cannot be switched off again.
  AddCheck(pauseId, pauseCaption, 7, y + 1, pauseWidth, 12);
  AddButton(StartId(), QStringLiteral("&B.开始"), x, y, 46, 15, true);
  AddButton(NextId(), QStringLiteral("&N.下一个"), x + 50, y, 46, 15);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), x + 100, y, 46, 15);
  m_bEnterToNext = false;
  // Enter anywhere else (the pause check, the audit's result list) takes the
  // start button's step: start, continue, or confirm once the run is done;
  // nothing while a run has the button disabled. It must not end the dialog
  // with OK before anything was run.
  SetDefID(StartId());
}

void CBbRunDlg::TogglePause(int pauseId) {
  m_bPauseOnError = !m_bPauseOnError;
  if (auto* r = Item<QAbstractButton>(pauseId)) r->setChecked(m_bPauseOnError);
}

void CBbRunDlg::InitRun(const std::string& title, int areaId) {
  CQzDlg::OnInitDialog();
  m_engine.LoadRanges();
  m_engine.InitEvaluator();
  setWindowTitle(qs(title + m_engine.ReportName()));
  SetDlgItemText(areaId, m_engine.Area());
}

void CBbRunDlg::OnCancel() {
  // Cancel during a run stops it; the dialog closes once the run returns,
  // and nothing computed is applied.
  if (m_bRunning) {
    m_bStop = true;
    return;
  }
  if (!ConfirmDiscard()) return;
  CQzDlg::OnCancel();
}

void CBbRunDlg::Run() {
  if (m_bRunning) return;
  m_bRunning = true;
  m_bStop = false;
  m_engine.RetryBusyFiles();
  EnableDlgItem(StartId(), false);
  EnableDlgItem(NextId(), false);
  int count = 0;
  while (!m_engine.Finished()) {
    const int ok = m_engine.Step();
    // The window is looked at every few cells, and after a formula that
    // failed: a failure may have waited for a data file that another
    // program is writing, and cancel must not wait for many more of them.
    if (++count % kPumpEvery == 0 || ok == 0) {
      ShowStep();
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (m_bStop) {
        // The cell was evaluated and its result kept: a run continued later
        // starts after it, so that a formula reading its own cell (a running
        // total) is not applied twice. A failure to pause at stays current.
        if (!(ok == 0 && m_bPauseOnError) && m_engine.NextCell()) m_engine.LoadCell();
        break;
      }
    }
    if (ok == 0 && m_bPauseOnError) break;
    m_engine.NextCell();
  }
  ShowStep();
  m_bRunning = false;
  // A run stopped by cancel closes the dialog unless the user keeps what
  // was computed; the run then waits, paused.
  if (m_bStop && ConfirmDiscard()) {
    CQzDlg::OnCancel();
    return;
  }
  UpdateButtons();
  if (m_engine.Finished()) OnRunFinished();
}

void CBbRunDlg::OnNext() {
  if (m_engine.Finished()) return;
  m_engine.RetryBusyFiles();
  m_engine.SkipCell();
  if (m_engine.NextCell()) {
    m_engine.Step();
    ShowStep();
  }
  UpdateButtons();
  if (m_engine.Finished()) OnRunFinished();
}

void CBbRunDlg::UpdateButtons() {
  auto* start = Item<QPushButton>(StartId());
  const bool done = m_engine.Finished();
  if (start) {
    start->setText(done ? QStringLiteral("&S.确认")
                        : m_engine.AtStart() ? QStringLiteral("&B.开始") : QStringLiteral("&C.继续"));
    start->setEnabled(true);
    // The buttons were disabled while the run went on, which moved the
    // focus to cancel: Enter must take the start button's meaning again.
    start->setFocus();
  }
  EnableDlgItem(NextId(), !done);
}

// ---- Calculation -----------------------------------------------------------

CBbCalcDlg::CBbCalcDlg(CQzrnDoc* doc, QWidget* parent)
    : CBbRunDlg(IDD, doc, CBbCalcEngine::kCalculate, parent) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(254, 154);
  AddLabel(-1, QStringLiteral("单元格："), 7, 8, 40, 10);
  AddLabel(IDC_CELL, QString(), 48, 8, 60, 10);
  AddLabel(-1, QStringLiteral("公  式："), 7, 24, 40, 10);
  CQzMultiEdit* edit = AddMultiEdit(IDC_FORMULA, 48, 22, 198, 36);
  edit->SetInputType("MDBSTRING", 250, -1);
  edit->SetKeepWhole(true);  // a formula cut short could compute another value
  edit->SetWantReturn(false);
  AddLabel(-1, QStringLiteral("提  示："), 7, 64, 40, 10, Qt::AlignLeft | Qt::AlignTop);
  // A hint can be a whole sentence (a busy data file is named with its
  // path): it wraps over up to three lines.
  QLabel* hint = AddLabel(IDC_HINT, QString(), 48, 64, 198, 26, Qt::AlignLeft | Qt::AlignTop);
  hint->setWordWrap(true);
  AddLabel(-1, QStringLiteral("结  果："), 7, 94, 40, 10);
  AddLabel(IDC_RESULT, QString(), 48, 94, 198, 10);
  AddLabel(-1, QStringLiteral("区  域："), 7, 108, 40, 10);
  AddLabel(IDC_AREA, QString(), 48, 108, 198, 10);
  AddRunButtons(IDC_PAUSE, QStringLiteral("在公式错误处暂停"), 90, 100, 132);
}

bool CBbCalcDlg::OnInitDialog() {
  InitRun("报表计算：", IDC_AREA);
  if (!m_engine.Finished()) m_engine.LoadCell();
  ShowStep();
  UpdateButtons();
  return true;
}

void CBbCalcDlg::ShowStep() {
  SetDlgItemText(IDC_CELL, m_engine.Finished() ? std::string() : m_engine.CellName());
  // The cell's formula is shown as it is stored, even with characters or a
  // length the field refuses when typed (a quote of an sql() text): put back
  // to the formula shown before, it would be taken as the user's correction
  // of this cell.
  if (auto* edit = Item<CQzMultiEdit>(IDC_FORMULA)) edit->m_strLastValid = m_engine.Formula();
  SetDlgItemText(IDC_FORMULA, m_engine.Formula());
  m_strShownFormula = GetDlgItemText(IDC_FORMULA);
  SetDlgItemText(IDC_HINT, m_engine.m_strHint);
  SetDlgItemText(IDC_RESULT, m_engine.m_strResult);
  EnableDlgItem(IDC_FORMULA, !m_engine.Finished());
}

void CBbCalcDlg::OnRunFinished() {
  SetDlgItemText(IDC_HINT, m_engine.Summary());
  SetDlgItemText(IDC_RESULT, std::string());
  SetDlgItemText(IDC_FORMULA, std::string());
  const auto& failures = m_engine.Failures();
  if (failures.empty()) return;
  // The formulas that failed are skipped by a run without pause: say which
  // and why, since their cells keep their old values.
  constexpr std::size_t kListed = 20;
  std::string text = "下列单元格的公式出错，没有计算，单元格保持原值：\n";
  std::size_t n = 0;
  for (const auto& [cell, failure] : failures) {
    if (n++ == kListed) {
      text += "……共 " + std::to_string(failures.size()) + " 个单元格\n";
      break;
    }
    text += "\n" + failure.first + "：" + failure.second;
  }
  text += "\n\n勾选“在公式错误处暂停”再计算，可以停在出错的单元格改正公式。";
  platform::messageBox(text, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  if (auto* start = Item<QPushButton>(IDC_START)) start->setFocus();
}

bool CBbCalcDlg::ConfirmDiscard() {
  if (m_engine.CalculatedCount() == 0) return true;
  // A run that waits keeps its results by going on to the end: the start
  // button then reads "继续", and "确认" comes only once every range is done.
  const char* question = m_engine.Finished() ? kDiscardQuestion : kDiscardQuestionPaused;
  return platform::messageBox(question, kQzMessageCaption, platform::MsgButtons::YesNo,
                              platform::MsgIcon::Question, 1) == platform::MsgAnswer::Yes;
}

bool CBbCalcDlg::CheckData() {
  if (m_bRunning) return false;
  if (m_engine.Finished()) return true;
  // The formula may have been corrected while the run was paused; a text
  // left as shown keeps the cell's formula as stored.
  if (const std::string typed = GetDlgItemText(IDC_FORMULA); typed != m_strShownFormula)
    m_engine.CorrectFormula(typed);
  Run();
  return false;
}

bool CBbCalcDlg::OnCommand(int id) {
  switch (id) {
    case IDC_START: OnOK(); return true;
    case IDC_NEXT: if (!m_bRunning) OnNext(); return true;
    case IDC_PAUSE: TogglePause(IDC_PAUSE); return true;
    default: return CBbRunDlg::OnCommand(id);
  }
}

// ---- Audit -----------------------------------------------------------------

CBbAuditDlg::CBbAuditDlg(CQzrnDoc* doc, QWidget* parent) : CBbRunDlg(IDD, doc, CBbCalcEngine::kAudit, parent) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(330, 190);
  AddLabel(-1, QStringLiteral("审核区域："), 7, 8, 44, 10);
  AddLabel(IDC_AREA, QString(), 52, 8, 270, 10);
  m_pList = new QTreeWidget(this);
  m_pList->setRootIsDecorated(false);
  m_pList->setColumnCount(4);
  m_pList->setHeaderLabels({QStringLiteral("单元格"), QStringLiteral("说明"), QStringLiteral("结果"),
                            QStringLiteral("审核公式")});
  AddControl(IDC_LIST, m_pList, 7, 22, 316, 140);
  const int widths[] = {50, 200, 70, 200};
  for (int i = 0; i < 4; ++i) m_pList->setColumnWidth(i, DluToPixels(0, 0, widths[i], 0).width() * 3 / 4);
  AddRunButtons(IDC_PAUSE, QStringLiteral("&E.在公式错误处暂停"), 100, 176, 168);
}

bool CBbAuditDlg::OnInitDialog() {
  InitRun("报表审核：", IDC_AREA);
  UpdateButtons();
  return true;
}

void CBbAuditDlg::ShowStep() {
  // Only the rows that changed are written back (a cell keeps its row).
  const auto& rows = m_engine.AuditRows();
  while (m_pList->topLevelItemCount() < static_cast<int>(rows.size())) m_pList->addTopLevelItem(new QTreeWidgetItem);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    QTreeWidgetItem* item = m_pList->topLevelItem(i);
    const BbAuditRow& r = rows[static_cast<std::size_t>(i)];
    const QString texts[] = {qs(r.cell), qs(r.note), qs(r.outcome), qs(r.formula)};
    for (int c = 0; c < 4; ++c)
      if (item->text(c) != texts[c]) item->setText(c, texts[c]);
  }
  if (m_engine.LastRow() >= 0) {
    QTreeWidgetItem* item = m_pList->topLevelItem(m_engine.LastRow());
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
  }
}

bool CBbAuditDlg::OnCommand(int id) {
  switch (id) {
    case IDC_START:
      if (m_bRunning) return true;
      if (m_engine.Finished()) {
        EndDialog(IDOK);
      } else {
        Run();
      }
      return true;
    case IDC_NEXT: if (!m_bRunning) OnNext(); return true;
    case IDC_PAUSE: TogglePause(IDC_PAUSE); return true;
    default: return CBbRunDlg::OnCommand(id);
  }
}

// ---- Formula editor --------------------------------------------------------

CBbFormulaDlg::CBbFormulaDlg(CQzrnDoc* doc, QWidget* parent) : CQzPlaceDlg(IDD, parent, 128), m_pDoc(doc) {
  const CQzrnData& d = doc->m_data;
  if (d.IsCellInside(d.m_nCurCol, d.m_nCurRow))
    m_strFormula = CQzrnDocModel::GetPlainLayer(d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))], 1);
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(260, 118);
  m_edit = AddMultiEdit(IDC_FORMULA, 7, 7, 246, 70);
  // Enter in the formula confirms it, as in the calculation dialog's field:
  // a line break typed there only wraps the formula and leaves the dialog open.
  m_edit->SetWantReturn(false);
  AddLabel(-1, QStringLiteral("测试结果："), 7, 84, 44, 10);
  auto* result = new QLineEdit(this);
  result->setReadOnly(true);
  AddControl(IDC_RESULT, result, 52, 82, 140, 13);
  AddButton(IDC_TEST, QStringLiteral("&D.测试"), 199, 81, 54, 15);
  AddButton(IDOK, QStringLiteral("&S.确认"), 145, 99, 52, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 201, 99, 52, 15);
  m_bEnterToNext = false;
}

bool CBbFormulaDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  m_edit->SetInputType("MDBSTRING", 250, -1);
  m_edit->SetKeepWhole(true);  // a formula cut short could compute another value
  const CQzrnData& d = m_pDoc->m_data;
  setWindowTitle(qs("编辑单元格 " + ColumnLetters(d.m_nCurCol) + std::to_string(d.m_nCurRow + 1) + " 的公式："));
  UpdateData(false);
  return true;
}

void CBbFormulaDlg::DoDataExchange(bool save) {
  if (save) {
    m_strFormula = m_edit->GetWindowText();
  } else {
    m_edit->SetWindowText(m_strFormula);
    SetDlgItemText(IDC_RESULT, m_strTestResult);
  }
}

bool CBbFormulaDlg::OnCommand(int id) {
  if (id == IDC_TEST) {
    OnTest();
    return true;
  }
  return CQzPlaceDlg::OnCommand(id);
}

void CBbFormulaDlg::OnTest() {
  UpdateData(true);
  // Testing a formula evaluates it as the calculation does.
  if (!QzrnCheckReportRight("计算报表")) return;
  CQzWaitDlg wait;
  // Bound exactly as the calculation binds its evaluator; the selector is
  // taken off but not compared.
  CBbCalcEngine engine(*m_pDoc, CBbCalcEngine::kAudit);
  engine.InitEvaluator();
  CCaculateChild& calc = engine.m_calc;
  calc.m_bSelectorFilter = false;
  calc.m_nCurCol = m_pDoc->m_data.m_nCurCol;
  calc.m_nCurRow = m_pDoc->m_data.m_nCurRow;
  calc.m_nFoundSelector = 0;
  m_strTestResult.clear();
  StrTrimMode(m_strFormula, 2);
  if (m_strFormula.empty()) {
    SetDlgItemText(IDC_RESULT, m_strTestResult);
    return;
  }
  std::string result, error;
  int type = 4;
  if (engine.EvaluateText(m_strFormula, result, type, error))
    m_strTestResult = result;
  else
    m_strTestResult = error.empty() ? "错误!" : error;
  UpdateData(false);
}
