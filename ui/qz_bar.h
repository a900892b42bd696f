#pragma once
// A docking pane of the main frame: it docks at any side or floats, and its
// title bar carries a gripper and two caption buttons, 43020 (hide) and 43021
// (float or dock). Docked at the left or right, the title bar runs along the
// top with the buttons at its right end; docked at the top or bottom, it runs
// down the left side with the buttons at its top. A floating pane shows its
// caption instead. The main window's dock layout sizes and places the panes
// (its separators are the sizing edges); the pane remembers its size for each
// way of docking, and its dock side as the dock-bar id of the stored layout:
// 59419 top, 59420 left, 59421 right, 59422 bottom, 59423 floating.

#include <string>

#include <QDockWidget>
#include <QPointer>
#include <QSize>

#include "ui/qz_button.h"
#include "ui/qz_image_list.h"

class QMainWindow;

// Bar styles (the bits a pane is created and docked with).
inline constexpr unsigned CBRS_ALIGN_LEFT = 0x1000;
inline constexpr unsigned CBRS_ALIGN_TOP = 0x2000;
inline constexpr unsigned CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr unsigned CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr unsigned CBRS_ALIGN_ANY = 0xF000;
inline constexpr unsigned CBRS_BORDER_LEFT = 0x0100;
inline constexpr unsigned CBRS_BORDER_TOP = 0x0200;
inline constexpr unsigned CBRS_BORDER_RIGHT = 0x0400;
inline constexpr unsigned CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr unsigned CBRS_TOOLTIPS = 0x0010;
inline constexpr unsigned CBRS_FLYBY = 0x0020;
inline constexpr unsigned CBRS_SIZE_DYNAMIC = 0x0400;
inline constexpr unsigned CBRS_ALL = 0x0040FFFF;

// Dock-bar ids.
inline constexpr int AFX_IDW_DOCKBAR_TOP = 59419;
inline constexpr int AFX_IDW_DOCKBAR_LEFT = 59420;
inline constexpr int AFX_IDW_DOCKBAR_RIGHT = 59421;
inline constexpr int AFX_IDW_DOCKBAR_BOTTOM = 59422;
inline constexpr int AFX_IDW_DOCKBAR_FLOAT = 59423;

// Caption button commands.
inline constexpr int ID_QZBAR_HIDE = 43020;
inline constexpr int ID_QZBAR_FLOAT = 43021;

class CQzBar : public QDockWidget {
  Q_OBJECT

 public:
  explicit CQzBar(QWidget* parent = nullptr);
  ~CQzBar() override;

  // Gives the pane its parent, id, title, sizes (all three remembered sizes
  // become `size`) and bar style. The owner then docks it
  // (QMainWindow::addDockWidget, or ApplyLayout). Always true.
  virtual bool Create(QWidget* parent, int id, const std::string& title, QSize size,
                      unsigned style);
  // The sides the pane may dock at (CBRS_ALIGN_* bits).
  void EnableDocking(unsigned style);

  virtual bool IsFloating() const;
  bool IsHorzDocked() const;  // at the top or bottom
  bool IsVertDocked() const;  // at the left or right

  // Icons of the caption buttons: 0 hide, 1 float or dock while docked at the
  // left or right, 2 while docked at the top or bottom. Not owned. Returns
  // the previous list; to be called before Create.
  CQzImageList* SetImageList(CQzImageList* list);

  int GetDlgCtrlID() const { return m_nID; }
  unsigned GetBarStyle() const { return m_dwStyle; }

  // The dock-bar id of where the pane is now.
  int GetDockBarID() const;
  static int DockBarIdOf(Qt::DockWidgetArea area);
  // The area of a dock-bar id; NoDockWidgetArea for 59423 and unknown ids.
  static Qt::DockWidgetArea AreaOfDockBarId(int id);

  // The stored layout "%d %d %d": the floating size while floating, else the
  // size of the present way of docking, and the dock-bar id.
  std::string GetLayoutRow() const;
  // Gives all three remembered sizes (width, height) and places the pane at
  // the dock bar `dockBarId` of its main window (floating for 59423).
  void ApplyLayout(int width, int height, int dockBarId);

  // Commands of the caption buttons.
  void OnHide();
  void OnFloat();

  // Index of the icon the float button shows: 1 docked at a side, 2 at the
  // top or bottom, -1 while floating (the buttons are hidden).
  int FloatIconIndex() const { return m_nFloatIcon; }
  CQzButton* HideButton() const { return m_btnHide; }
  CQzButton* FloatButton() const { return m_btnFloat; }
  QWidget* TitleBar() const { return m_title; }

  bool m_bGripper = true;  // draw the gripper
  bool m_bButtons = true;  // show the caption buttons
  int m_nEdge = 5;         // width of the sizing edge (the dock separator)
  int m_nMenuID = 0;       // context menu resource; 0 none
  int m_nDockBarID = 0;    // the dock-bar id, refreshed on every move
  QSize m_szMin{32, 32};
  QSize m_szHorz{200, 200};
  QSize m_szVert{200, 200};
  QSize m_szFloat{200, 200};

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CQzBarTitle;
  void placeButtons();
  QMainWindow* mainWindow() const;

  int m_nID = 0;
  unsigned m_dwStyle = 0;
  QWidget* m_title = nullptr;
  CQzButton* m_btnHide = nullptr;
  CQzButton* m_btnFloat = nullptr;
  CQzImageList* m_pImageList = nullptr;
  int m_nFloatIcon = -1;
};
