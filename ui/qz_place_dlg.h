#pragma once
// Placed, wait and progress dialogs.
//   CQzPlaceDlg     a dialog that reopens where the user last left it: its
//                   rectangle is kept per template id in the application's
//                   window-rectangle store (group 9001 of the parameter file).
//   CQzWaitDlg      the please-wait window with the wait cursor around a
//                   long operation (platform::WaitWindow).
//   CQzProgressDlg  a bar with a percentage for steps that know their count,
//                   shown in the program's progress window (platform::QtProgressSink).
#include <QPoint>

#include <memory>
#include <string>

#include "ui/qz_dlg.h"

class QPainter;
class QProgressBar;
namespace platform {
class QtProgressSink;
class WaitWindow;
}  // namespace platform

class CQzPlaceDlg : public CQzDlg {
  Q_OBJECT

 public:
  explicit CQzPlaceDlg(int templateId, QWidget* parent = nullptr, int iconId = 128);

  // 0: the stored top-left; otherwise the placement mode of
  // CQzWndRects::Restore (10 bottom-right, 11 centred below the main window).
  int m_nPlacement = 0;
  // The rectangle is stored when the dialog is cancelled too.
  bool m_bSaveOnCancel = true;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Whether a window rectangle lies on a screen: its centre and its
  // top-left corner each inside some screen's work area.
  static bool IsOnScreen(const QRect& frame);

  // Moves a top-level window by the least distance that brings its whole
  // frame into the work area of the screen it is mostly on (the primary
  // screen when it is on none), so that its buttons can be reached; a window
  // larger than the work area keeps its caption and top-left corner on the
  // screen. True when the window was moved.
  static bool KeepOnScreen(QWidget* window);

 private:
  // Stores the dialog's rectangle, unless the stored place could not be used
  // on this screen and the user has not moved the dialog since.
  void RememberPlace();

  bool m_movedFromStored = false;  // the stored place was given up on opening
  QPoint m_placedAt;               // the frame's top-left as placed on opening
};

class CQzWaitDlg {
 public:
  // Shows the wait window centred on the main window and the wait cursor.
  CQzWaitDlg();
  // Removes the window and the wait cursor.
  ~CQzWaitDlg();
  CQzWaitDlg(const CQzWaitDlg&) = delete;
  CQzWaitDlg& operator=(const CQzWaitDlg&) = delete;

  // A wait window when there is a screen to show it (a widget application),
  // null otherwise.
  static std::unique_ptr<CQzWaitDlg> WhenOnScreen();

  // Hides the window (before a message box in the middle of the work); the
  // wait cursor stays.
  void Hide();
  void ShowAgain();
  QWidget* Window() const;

 private:
  std::unique_ptr<platform::WaitWindow> m_window;
};

class CQzProgressDlg {
 public:
  explicit CQzProgressDlg(QWidget* parent = nullptr);
  virtual ~CQzProgressDlg();
  CQzProgressDlg(const CQzProgressDlg&) = delete;
  CQzProgressDlg& operator=(const CQzProgressDlg&) = delete;

  // Creates the (hidden) window for `range` steps, placed over the bottom
  // of the main window; a range below 1 counts as 1. False when no window
  // could be made.
  bool Create(int range, QWidget* parent = nullptr);
  // Draws the bar at the current step, then advances one step (never
  // beyond the range).
  virtual void StepIt();
  // Paints the bar into a rectangle: the filled part in the bar colour with
  // the percentage in the window colour, the rest in the window colour with
  // the percentage in the text colour.
  virtual void DrawBar(QPainter& painter, const QRect& bar);
  // Starts again at step 1 and shows the window.
  virtual void Show();
  virtual void Hide();

  // "%d％" of the current step.
  std::string PercentText() const;
  // The percentage the window shows now.
  std::string ShownText() const { return m_strShown; }
  QWidget* Window() const;

  int m_nRange = 100;
  int m_nPos = 1;
  QColor m_crBar{0, 0, 128};

 private:
  void Repaint();
  void Place();
  QWidget* m_parent;
  std::unique_ptr<platform::QtProgressSink> m_sink;
  QProgressBar* m_bar = nullptr;
  std::string m_strShown;
  int m_nShownPos = 1;  // the step the bar shows
};
