#pragma once
// The frame of a report window: a splitter of up to 2 x 2 report views on
// one document, the status bar, the report tool bar (304) and the format bar
// (411, bar id 43306) with its font-name, font-size and zoom combo boxes.
//
// The splitter is split and unsplit by commands (57653 "拆分(&P)", 57654
// "取消拆分(&U)"). Panes of one splitter column scroll their columns
// together, panes of one splitter row their rows; only the first pane row
// has column headers and only the first pane column row headers.

#include <QToolBar>

#include "ui/qz_child_frm.h"

class QComboBox;
class QLabel;
class QSplitter;
class QStatusBar;
class CQzrnView;

// Commands and resources of the report frame.
inline constexpr int kQzrnResource = 304;        // menu, tool bar, accelerators
inline constexpr int kQzrnFormatBarRes = 411;    // the format bar's tool bar
inline constexpr int kQzrnFormatBarId = 43306;   // "对话栏(&D)"
inline constexpr int kQzrnCmdSplit = 57653;      // "拆分(&P)"
inline constexpr int kQzrnCmdUnsplit = 57654;    // "取消拆分(&U)"
inline constexpr int kQzrnContextMenu = 305;     // the view's context menu
inline constexpr int kQzrnFontNameCombo = 1070;
inline constexpr int kQzrnFontSizeCombo = 1071;
inline constexpr int kQzrnZoomCombo = 1072;

class CQzrnFormatBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CQzrnFormatBar(QWidget* parent = nullptr);
  ~CQzrnFormatBar() override;

  // Sets the 28 positions: the three combos over their placeholders, the
  // style, alignment and line buttons. False when a combo is missing.
  bool SetPositions();

  QFont m_font;
  QComboBox* m_pFontNameCombo = nullptr;
  QComboBox* m_pFontSizeCombo = nullptr;
  QComboBox* m_pZoomCombo = nullptr;
};

class CQzrnChildFrm : public CQzChildFrm {
  Q_OBJECT

 public:
  CQzrnChildFrm();
  ~CQzrnChildFrm() override;

  // Splits into two rows and two columns of views; false when split already.
  bool SplitPanes();
  // Leaves the first pane alone.
  void UnsplitPanes();
  bool IsSplit() const;
  // The report views, row by row.
  std::vector<CQzrnView*> Panes() const;

  // Status panes: 0 messages, 2 the current cell position.
  void SetPaneText(int index, const QString& text);
  QString GetPaneText(int index) const;

  // The manual's page of reports.
  std::string HelpTopic() const override { return "report.html"; }

  // Called by the views.
  void OnViewInitialUpdate(CQzrnView* view);
  void OnCaretCellChanged(CQzrnView* view);

  QSplitter* m_wndSplitter = nullptr;
  QStatusBar* m_wndStatusBar = nullptr;
  QToolBar* m_wndToolBar = nullptr;
  CQzrnFormatBar* m_pFormatBar = nullptr;

 protected:
  bool onCreate(platform::CreateContext& context) override;
  bool onCreateClient(platform::CreateContext& context) override;

 private:
  void PlacePanes();
  QSplitter* m_rows[2] = {nullptr, nullptr};
  QLabel* m_panes[5] = {};
  platform::CreateContext m_context;
};

// Registers menu 304, accelerator table 304 and the tool bars 304 and 411
// with the program's resources (once).
void QzrnRegisterResources();
// The image of a report tool-bar command (drawn by the program).
QIcon QzrnToolIcon(int commandId);
