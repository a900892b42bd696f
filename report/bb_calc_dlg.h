#pragma once
// The formula dialogs of the report view: calculation (834), audit (838)
// and the formula editor with its test (840).

#include <memory>
#include <string>

#include "report/bb_calc.h"
#include "ui/qz_dlg.h"
#include "ui/qz_place_dlg.h"

class CQzMultiEdit;
class CQzrnDoc;
class QTreeWidget;

// Shared by the calculation and audit dialogs: a run that refreshes the
// fields, keeps the window responsive, and can be stopped by cancel.
class CBbRunDlg : public CQzDlg {
  Q_OBJECT

 public:
  CBbRunDlg(int templateId, CQzrnDoc* doc, CBbCalcEngine::Mode mode, QWidget* parent);

  CBbCalcEngine& Engine() { return m_engine; }
  bool m_bPauseOnError = false;
  // Whether a run is in progress (the buttons are disabled meanwhile).
  bool IsRunning() const { return m_bRunning; }

  void OnCancel() override;

 protected:
  // Runs from the current cell until the ranges are done or (pause on
  // error) a formula fails.
  void Run();
  void OnNext();
  // The start button's label and state; once every range is done it
  // confirms, and takes the focus so that Enter keeps the results.
  void UpdateButtons();
  virtual void ShowStep() = 0;
  // Called when a run or a step has done every range.
  virtual void OnRunFinished() {}
  // Whether results computed so far may be thrown away (cancel, or a run
  // stopped by cancel); true when there is nothing to lose.
  virtual bool ConfirmDiscard() { return true; }
  virtual int StartId() const = 0;
  virtual int NextId() const = 0;
  // The pause check and the start, next and cancel buttons in one row at
  // dialog units (x, y); the check sits at the left edge. Call from the
  // constructor of the dialog that gives StartId and NextId.
  void AddRunButtons(int pauseId, const QString& pauseCaption, int pauseWidth, int x, int y);
  // Toggles pause on error and its check.
  void TogglePause(int pauseId);
  // The start of OnInitDialog: ranges and evaluator loaded, the title made
  // of `title` and the report's name, the area shown in `areaId`.
  void InitRun(const std::string& title, int areaId);

  CQzrnDoc* m_pDoc;
  CBbCalcEngine m_engine;
  bool m_bRunning = false;
  bool m_bStop = false;
};

class CBbCalcDlg : public CBbRunDlg {
  Q_OBJECT

 public:
  static constexpr int IDD = 834;
  static constexpr int IDC_START = 1049;
  static constexpr int IDC_PAUSE = 1050;
  static constexpr int IDC_CELL = 1051;
  static constexpr int IDC_NEXT = 1052;
  static constexpr int IDC_RESULT = 1053;
  static constexpr int IDC_HINT = 1054;
  static constexpr int IDC_AREA = 1055;
  static constexpr int IDC_FORMULA = 1045;

  CBbCalcDlg(CQzrnDoc* doc, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // The question before computed values are thrown away, once every range
  // is done (the start button reads "确认") and while the run waits (it
  // reads "继续"): each names the button the user sees.
  static constexpr const char* kDiscardQuestion =
      "计算结果还没有写入报表。放弃这次计算的结果吗？\n\n（要保留结果，请按“否”，再按“确认”。）";
  static constexpr const char* kDiscardQuestionPaused =
      "计算结果还没有写入报表。放弃这次计算的结果吗？\n\n"
      "（要保留结果，请按“否”，再按“继续”算完其余的单元格，然后按“确认”。）";

 protected:
  void ShowStep() override;
  // The hint says what was calculated; formulas that failed are listed.
  void OnRunFinished() override;
  bool ConfirmDiscard() override;
  int StartId() const override { return IDC_START; }
  int NextId() const override { return IDC_NEXT; }

 private:
  // The formula field's text as ShowStep left it.
  std::string m_strShownFormula;
};

class CBbAuditDlg : public CBbRunDlg {
  Q_OBJECT

 public:
  static constexpr int IDD = 838;
  static constexpr int IDC_LIST = 1058;
  static constexpr int IDC_AREA = 1059;
  static constexpr int IDC_PAUSE = 1060;
  static constexpr int IDC_NEXT = 1062;
  static constexpr int IDC_START = 1063;

  CBbAuditDlg(CQzrnDoc* doc, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  QTreeWidget* List() const { return m_pList; }

 protected:
  void ShowStep() override;
  int StartId() const override { return IDC_START; }
  int NextId() const override { return IDC_NEXT; }

 private:
  QTreeWidget* m_pList = nullptr;
};

class CBbFormulaDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  static constexpr int IDD = 840;
  static constexpr int IDC_FORMULA = 1045;
  static constexpr int IDC_RESULT = 1097;
  static constexpr int IDC_TEST = 1098;

  CBbFormulaDlg(CQzrnDoc* doc, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void DoDataExchange(bool save) override;
  // Evaluates the formula as the calculation would and shows the outcome.
  void OnTest();

  std::string m_strFormula;
  std::string m_strTestResult;
  CQzMultiEdit* m_edit = nullptr;
  CQzrnDoc* m_pDoc;
};
