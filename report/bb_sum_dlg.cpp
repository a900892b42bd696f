/*
 * Lets the user edit a report's summing program or its list of source reports, then adds those
 * sources cell by cell into a copy of the target's values. One edit control serves both texts:
 * m_nMode 0 means the program and 1 the source list, and SwitchMode moves the text between the
 * edit and the buffers. Generating runs the program to fill the list, and CheckData does the
 * summing and leaves the sums in m_result. Events are processed between sources, so m_bRunning
 * bars other commands while cancel only sets m_bStop. The settings and program go back into the
 * report's note through SaveProgram.
 */
#include "report/bb_sum_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "foundation/qz_app_services.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "report/bb_calc.h"
#include "report/qz_rn_doc.h"
#include "ui/qz_edit.h"

namespace {
bool Ask(const std::string& text) {
  return platform::messageBox(text, "", platform::MsgButtons::YesNo, platform::MsgIcon::Question) ==
         platform::MsgAnswer::Yes;
}

}  // namespace

// Indexed by the scale, which is a power of ten: index 3 is "一千倍", and CBbSumRun::Add then
// multiplies each source value by 0.001.
const char* const CBbSumDlg::kScaleTexts[7] = {"不缩小", "十  倍", "一百倍", "一千倍", "一万倍", "十万倍", "百万倍"};

// Reads the document's note at once, so `doc` must not be null, and the pointer is used until the
// dialog is done. The raw note is kept in m_strSavedText for SaveProgram to compare against.
CBbSumDlg::CBbSumDlg(CQzrnDoc* doc, QWidget* parent) : CQzDlg(IDD, parent, 128), m_pDoc(doc) {
  const BbSumSettings s = BbReadSumNote(doc->m_data.m_strNote);
  m_strSavedText = doc->m_data.m_strNote;
  m_strProgram = s.program;
  m_nScale = s.nScale;
  m_nDecimals = s.nDecimals;
  m_bClearTarget = s.bClearTarget;

  setWindowTitle(QStringLiteral("报表汇总"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(312, 200);
  AddLabel(-1, QStringLiteral("目标报表："), 7, 8, 44, 10);
  AddLabel(IDC_TARGET, QString(), 52, 8, 252, 10);
  m_editText = AddMultiEdit(IDC_TEXT, 7, 22, 194, 150);
  AddButton(IDC_PROGRAM, QStringLiteral("&E.编辑“源报表生成程序”"), 206, 22, 99, 15);
  AddButton(IDC_SOURCES, QStringLiteral("&F.编辑参与汇总的源报表"), 206, 40, 99, 15);
  AddButton(IDC_GENERATE, QStringLiteral("&R.用源报表程序生成源报表"), 206, 58, 99, 15);
  QLabel* scaleLabel = AddLabel(-1, QStringLiteral("&A.缩小倍数："), 206, 84, 60, 10);
  m_editScale = new QLineEdit(this);
  m_editScale->setReadOnly(true);
  AddControl(IDC_SCALE, m_editScale, 206, 96, 88, 13);
  m_spinScale = new QSpinBox(this);
  m_spinScale->setRange(0, 6);
  m_spinScale->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // The spin box's own digit is hidden because the read-only field beside it shows the scale in
  // words.
  m_spinScale->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; }"));
  AddControl(IDC_SCALE_SPIN, m_spinScale, 294, 96, 11, 13);
  QLabel* decimalsLabel = AddLabel(-1, QStringLiteral("&B.小数位数："), 206, 114, 60, 10);
  m_spinDecimals = new QSpinBox(this);
  m_spinDecimals->setRange(0, 6);
  AddControl(IDC_DECIMALS_SPIN, m_spinDecimals, 206, 126, 99, 13);
  // The mnemonics move the focus to the up-down controls.
  scaleLabel->setBuddy(m_spinScale);
  decimalsLabel->setBuddy(m_spinDecimals);
  AddCheck(IDC_CLEAR, QStringLiteral("&Q.清空目标表"), 206, 146, 99, 12);
  AddButton(IDOK, QStringLiteral("汇总(&S)"), 200, 180, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("取消(&X)"), 255, 180, 50, 15);
  m_bEnterToNext = false;
  connect(m_spinScale, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { SetScale(v); });
}

// Setting the spin box fires valueChanged and enters this method again; the second call finds the
// values equal, which ends the recursion.
void CBbSumDlg::SetScale(int scale) {
  m_nScale = std::clamp(scale, 0, 6);
  m_editScale->setText(QString::fromUtf8(kScaleTexts[m_nScale]));
  if (m_spinScale->value() != m_nScale) m_spinScale->setValue(m_nScale);
}

bool CBbSumDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // A blank program is edited as the default one. With default settings BbWriteSumNote turns that
  // back into an empty note, so leaving it untouched counts as no change.
  if (m_strProgram.find_first_not_of(" \t\r\n") == std::string::npos) {
    m_strProgram = BbDefaultSumProgram();
    m_strSavedText = m_strProgram;
  }
  m_strText = m_strProgram;
  const CQzrnDoc& d = *m_pDoc;
  if (d.m_bSaveToDb) {
    // A child path is appended to the report's name: name A with child path 1\2 is shown as A\1\2.
    // A number below 1 gives an empty name.
    m_strTargetName = d.m_nNo < 1 ? std::string()
                                   : d.m_sSubNo.empty() ? d.m_data.m_strName : d.m_data.m_strName + "\\" + d.m_sSubNo;
  } else {
    m_strTargetName = d.m_bSubTable ? d.m_sSubFilePath : d.m_sFilePath;
  }
  SetScale(m_nScale);
  // The controls must be filled before SwitchMode, which begins by reading them back; otherwise
  // the still empty edit would replace the program.
  DoDataExchange(false);
  SwitchMode(0);
  return true;
}

// The scale is not read on saving, because SetScale already keeps m_nScale in step with the spin
// box.
void CBbSumDlg::DoDataExchange(bool save) {
  auto* clear = Item<QCheckBox>(IDC_CLEAR);
  if (save) {
    m_strText = m_editText->GetWindowText();
    m_bClearTarget = clear->isChecked();
    m_nDecimals = m_spinDecimals->value();
  } else {
    m_editText->SetWindowText(m_strText);
    clear->setChecked(m_bClearTarget);
    m_spinDecimals->setValue(m_nDecimals);
    QzShowFittedText(Item<QLabel>(IDC_TARGET), m_strTargetName);
    m_editScale->setText(QString::fromUtf8(kScaleTexts[m_nScale]));
  }
}

// Called with the current mode, it changes no view but brings the buffers and settings up to date
// with the controls. Other methods use it so before they read m_strProgram.
void CBbSumDlg::SwitchMode(int mode) {
  // The edit is read while m_nMode still names the old mode, so that its text lands in the buffer
  // it belongs to.
  UpdateData(true);
  (m_nMode == 1 ? m_strSources : m_strProgram) = m_strText;
  m_nMode = mode;
  EnableDlgItem(IDC_PROGRAM, mode == 1);
  EnableDlgItem(IDC_SOURCES, mode == 0);
  m_strText = mode == 1 ? m_strSources : m_strProgram;
  UpdateData(false);
}

bool CBbSumDlg::OnCommand(int id) {
  // Clicks can arrive during the summing loop, so they are swallowed as handled; cancel alone
  // passes, as it is the way to stop a run.
  if (m_bRunning && id != IDCANCEL) return true;
  switch (id) {
    case IDC_PROGRAM: SwitchMode(0); return true;
    case IDC_SOURCES: SwitchMode(1); return true;
    case IDC_GENERATE: OnGenerate(); return true;
    default: return CQzDlg::OnCommand(id);
  }
}

void CBbSumDlg::OnGenerate() {
  SwitchMode(m_nMode);
  m_strSources.clear();
  CBbSumProgram program;
  platform::db::Database* year = QzGetDatabase();
  program.m_strYearFile = year ? year->name() : std::string();
  program.m_nNo = m_pDoc->m_nNo;
  program.m_sSubNo = m_pDoc->m_sSubNo;
  std::vector<std::string> list;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = program.Parse(m_strProgram, list);
  QApplication::restoreOverrideCursor();
  for (const std::string& failure : program.m_openFailures)
    platform::messageBox(failure, "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
  if (!ok) platform::errorBox(program.m_strError);
  // Parse also returns the names found before an error, so a program that failed partway can still
  // fill the list. With no names, the mode and the edit stay as they were.
  if (list.empty()) return;
  for (const std::string& name : list) m_strSources += name + "\r\n";
  if (m_nMode == 1) m_strText = m_strSources;
  // The mode is set directly, since SwitchMode would first read the edit and, in mode 1, put the
  // old list over the new one.
  m_nMode = 1;
  m_strText = m_strSources;
  EnableDlgItem(IDC_PROGRAM, true);
  EnableDlgItem(IDC_SOURCES, false);
  UpdateData(false);
}

// Returns true only when the whole list was worked through and m_result holds the sums. Sources
// the user chose to skip do not prevent that.
bool CBbSumDlg::CheckData() {
  if (m_bRunning) return false;
  SwitchMode(1);
  const std::vector<std::string> names = BbSplitSourceList(m_strSources);
  if (names.empty()) {
    platform::errorBox("无可汇总的报表！");
    return false;
  }
  // A table in the data file is named by its report number and child path;
  // a child table kept in report files is named by its file and has neither.
  if (m_pDoc->m_bSaveToDb && (m_pDoc->m_nNo < 0 || m_pDoc->m_sSubNo.empty())) {
    platform::errorBox("目标表号有误！");
    return false;
  }
  // Every run starts from the sheet as it stands, so a retry after a
  // refused source does not count the earlier sources twice.
  std::vector<std::string> values;
  m_pDoc->GetAllCellTexts(values, BbValueLayer(*m_pDoc));
  const CQzrnData& d = m_pDoc->m_data;
  CBbSumRun run(m_strTargetName, d.m_nRows, d.m_nCols, values, d.m_cellFormats);
  // When the values come from another layer than the displayed texts, the run is given the
  // captions too, so that a source's copy of a caption is not counted as a skipped cell.
  if (BbValueLayer(*m_pDoc) != 0) m_pDoc->GetAllCellTexts(run.m_captions, 0);
  if (m_bClearTarget) run.ClearTarget();

  m_bRunning = true;
  m_bStop = false;
  for (int id : {IDOK, IDC_GENERATE, IDC_PROGRAM, IDC_SOURCES}) EnableDlgItem(id, false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  bool ok = true;
  int done = 0;
  for (const std::string& name : names) {
    CQzReportRef source;
    bool busy = false;
    if (!run.Open(name, source, &busy)) {
      QApplication::restoreOverrideCursor();
      const bool goOn =
          Ask(name + (busy ? "\n此报表的数据文件正被其他用户使用（可能正在存盘），暂时不能读取！"
                             "\n跳过此报表，继续汇总吗？"
                           : "\n无法打开此报表！继续吗？"));
      QApplication::setOverrideCursor(Qt::BusyCursor);
      if (!goOn) {
        ok = false;
        break;
      }
    } else {
      // Differing sizes are only asked about, because Add sums just the common area: a source of
      // 10 rows by 5 columns into a target of 8 by 6 fills 8 by 5.
      if (source.m_nRows != run.m_target.m_nRows || source.m_nCols != run.m_target.m_nCols) {
        QApplication::restoreOverrideCursor();
        const bool goOn = Ask("源 报 表：" + name + "\n\t" + std::to_string(source.m_nRows) + "行\t" +
                              std::to_string(source.m_nCols) + "栏\n目标报表：" + m_strTargetName + "\n\t" +
                              std::to_string(run.m_target.m_nRows) + "行\t" + std::to_string(run.m_target.m_nCols) +
                              "栏\n本报表和目标报表的行、栏不相等，\n\t本报表参与汇总吗？");
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (!goOn) {
          ok = false;
          break;
        }
      }
      run.Add(source, m_nScale, m_nDecimals);
    }
    // Skipped sources count too, so the progress reaches the full number of names.
    ++done;
    QzShowFittedText(Item<QLabel>(IDC_TARGET), m_strTargetName,
                     "  (" + std::to_string(done) + "/" + std::to_string(names.size()) + ")");
    if (m_afterSource) m_afterSource(done, static_cast<int>(names.size()));
    // Lets the label repaint and a click on cancel reach OnCancel. The flag is tested right after,
    // so a stop takes effect between sources, never inside one.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (m_bStop) break;
  }
  QApplication::restoreOverrideCursor();
  m_bRunning = false;
  for (int id : {IDOK, IDC_GENERATE}) EnableDlgItem(id, true);
  EnableDlgItem(IDC_PROGRAM, m_nMode == 1);
  EnableDlgItem(IDC_SOURCES, m_nMode == 0);
  QzShowFittedText(Item<QLabel>(IDC_TARGET), m_strTargetName);
  if (m_bStop) {
    // Stopped: no sums are applied, and a changed program is kept (after
    // the question) as cancel keeps it.
    SaveProgram(true);
    CQzDlg::OnCancel();
    return false;
  }
  // The user declined to go on: m_result and the note are left alone, and the partial sums go with
  // `run`.
  if (!ok) return false;
  // Counted per source: a target cell that meets text in three sources adds three.
  m_nSkipped = run.m_nSkipped;
  if (m_nSkipped > 0)
    platform::messageBox("源报表中有 " + std::to_string(m_nSkipped) + " 个单元格不是数值，未参与汇总。", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Information);
  m_result = run.m_target.GetCells();
  SaveProgram(false);
  return true;
}

// Expects the buffers to be current, so callers go through SwitchMode first. Returns false both
// when nothing changed and when the user declines the change.
bool CBbSumDlg::SaveProgram(bool ask) {
  if (m_nMode == 0) m_strProgram = m_strText;
  BbSumSettings s;
  s.nScale = m_nScale;
  s.nDecimals = m_nDecimals;
  s.bClearTarget = m_bClearTarget;
  s.program = m_strProgram;
  std::string text = BbWriteSumNote(s);
  // Compare with what the dialog found: the default program stands for an
  // empty note, and the edit gives the program's lines back ended with line
  // feeds alone, which changes nothing.
  const std::string saved = BbWriteSumNote(BbReadSumNote(m_strSavedText));
  if (BbSameSumNote(text, saved)) return false;
  if (ask && !Ask("汇总程序被改变，认可吗？")) return false;
  m_pDoc->m_nChanges[9] = 1;
  m_pDoc->m_data.m_strNote = text;
  return true;
}

// During a run this only asks the loop in CheckData to stop; that loop then saves the program and
// closes the dialog itself.
void CBbSumDlg::OnCancel() {
  if (m_bRunning) {
    m_bStop = true;
    return;
  }
  SwitchMode(m_nMode);
  SaveProgram(true);
  CQzDlg::OnCancel();
}
