#pragma once
// The base of the program's dialogs. A dialog is built in code by its
// subclass's constructor: it names its font and size in dialog units and
// adds its controls with their ids, captions and places (dialog units, as
// the dialog templates give them); the order in which controls are added is
// the tab order. The base then gives every dialog:
//   - the program icon;
//   - control lookup by id (GetDlgItem) and commands by id: a push button
//     with an id sends it to OnCommand when clicked;
//   - Enter moving the focus to the next control (m_bEnterToNext), or
//     taking the default command; a focused push button takes Enter itself,
//     and multi-line edits that want Enter keep it;
//   - the OK path: a typed edit left with only the start of a value ("-"
//     in a number field) is named and nothing is taken; else
//     UpdateData(true) moves the controls' values into the members, then
//     CheckData decides whether the dialog closes with IDOK;
//   - a background picture from "<base>_Dlg<id>.bmp" or "<base>_Dlg.bmp" in
//     the per-user application folder (QzGetModuleBase), drawn stretched,
//     centred or tiled, with the labels and buttons transparent over it;
//   - the context menu 301 (help, calculator, background picture chooser);
//   - F1: the message that no help file is installed; F12 runs the
//     calculator from typed edits (see CQzEdit);
//   - the focus, when OnInitDialog placed it nowhere, on the first control
//     that Tab reaches; an edit there has its text selected, as after Tab;
//   - a label whose text has a mnemonic ("行分页(&V)") moves the focus to
//     the control added after it, unless it was given a buddy.
//
// OnInitDialog runs once, just before the dialog is first shown (DoModal,
// exec, show); subclasses override it to fill their controls and call the
// base first.
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/qz_dib_picture.h"

class QAbstractButton;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class CQzEdit;
class CQzMultiEdit;

// Answers of DoModal, as the program's callers compare them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Commands of the dialog context menu 301.
inline constexpr int ID_QZ_DLG_MENU = 301;
inline constexpr int ID_QZ_HELP = 57670;
inline constexpr int ID_QZ_CALCULATOR = 43002;
inline constexpr int ID_QZ_BACKGROUND = 43022;
// The command of the Enter key when no control takes it.
inline constexpr int ID_QZ_ENTER = 3;

class CQzDlg : public QDialog {
  Q_OBJECT

 public:
  // `templateId` is the dialog's number (rectangles, settings and
  // background files key on it); `iconId` 128 is the program icon.
  explicit CQzDlg(int templateId, QWidget* parent = nullptr, int iconId = 128);
  ~CQzDlg() override;

  int m_nTemplateID;
  int m_nIconID;
  // Enter moves the focus to the next control (true after construction);
  // false makes Enter take the default command (OK).
  bool m_bEnterToNext = true;
  CQzDibPicture m_picture;
  // 1 stretched, 2 centred, any other value tiled.
  int m_nPictureMode = 0;

  // Runs the dialog modally; IDOK or IDCANCEL (or the code given to EndDialog).
  int DoModal();
  // Ends a modal run with the code.
  void EndDialog(int result);

  // ---- Building -----------------------------------------------------------
  // The dialog font (the template's face and point size) and the client
  // size in dialog units. Call SetDialogFont before adding controls.
  void SetDialogFont(const QString& face, int pointSize);
  void SetDialogSize(int widthDlu, int heightDlu);
  // Pixels of a rectangle given in dialog units of the dialog font.
  QRect DluToPixels(int x, int y, int width, int height) const;
  // Places a widget of the dialog at a rectangle in dialog units and
  // registers it under the id (an id of -1 or 0 registers nothing). A push
  // button with an id sends it to OnCommand when clicked.
  QWidget* AddControl(int id, QWidget* control, int x, int y, int width, int height);
  // Shorthands for the usual controls. `isDefault` marks the default button
  // (Enter takes it when no control keeps Enter and m_bEnterToNext is off).
  // A label shows plain text, never markup.
  QPushButton* AddButton(int id, const QString& text, int x, int y, int width, int height,
                         bool isDefault = false);
  QLabel* AddLabel(int id, const QString& text, int x, int y, int width, int height,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
  QFrame* AddFrame(int id, int x, int y, int width, int height);
  QGroupBox* AddGroup(int id, const QString& text, int x, int y, int width, int height);
  QCheckBox* AddCheck(int id, const QString& text, int x, int y, int width, int height);
  QRadioButton* AddRadio(int id, const QString& text, int x, int y, int width, int height);
  CQzEdit* AddEdit(int id, int x, int y, int width, int height);
  CQzMultiEdit* AddMultiEdit(int id, int x, int y, int width, int height);

  // ---- Controls by id -----------------------------------------------------
  QWidget* GetDlgItem(int id) const;
  template <class T>
  T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
  // The id of a control of the dialog; 0 when it has none.
  int GetDlgCtrlID(const QWidget* control) const;
  // Moves the focus to the control (and selects an edit's text).
  void GotoDlgCtrl(int id);
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  void EnableDlgItem(int id, bool enable);
  // The default command of Enter: ID_QZ_ENTER (move on or OK) or a button id.
  void SetDefID(int id);
  int GetDefID() const { return m_nDefID; }

  // ---- Data and the OK path -----------------------------------------------
  // Moves the values between the controls and the members: `save` true
  // controls → members, false members → controls. Calls DoDataExchange.
  bool UpdateData(bool save = true);
  // Subclasses exchange their members here; the base does nothing.
  virtual void DoDataExchange(bool save);
  // Validates after the members were updated; false keeps the dialog open
  // (the subclass has shown its message and moved the focus).
  virtual bool CheckData();
  // Runs once before the dialog is first shown.
  virtual bool OnInitDialog();
  // UpdateData(true), then CheckData; closes with IDOK when it is true.
  // The OK button, Enter and accept() first run CheckEditsFinished.
  virtual void OnOK();
  virtual void OnCancel();
  // A command from a button, the context menu or a key. The base handles
  // IDOK, IDCANCEL, ID_QZ_ENTER, help, calculator and the background
  // chooser; subclasses handle theirs and pass the rest on. True when handled.
  virtual bool OnCommand(int id);
  // The final check of the texts typed into the dialog's writable line
  // edits: the first that is only on its way to a value ("-" alone in a
  // number field) is named and gets the focus back with its text, and false
  // is returned, so that nothing is taken from the dialog.
  bool CheckEditsFinished();

  // ---- Context menu -------------------------------------------------------
  // Called with the popup of menu 301 before its items are enabled.
  virtual void PrepareContextMenu(QMenu* popup);
  // Whether an item of the context menu is enabled; true by default.
  virtual bool IsContextCommandEnabled(int id);
  // The context menu as it would be shown (prepared and enabled); each
  // action's data is its command id.
  std::unique_ptr<QMenu> CreateContextMenu();

  // ---- Background picture -------------------------------------------------
  // Loads the picture with the mode; a file that does not load leaves it empty.
  void SetBackground(const std::string& fileName, int mode);
  // "<base>_Dlg<id>.bmp" for this dialog; empty when there is no base.
  std::string PerDialogPictureName() const;
  // The picture file the dialog shows: the per-dialog file, else the
  // common "<base>_Dlg.bmp", else empty.
  std::string FindPictureFile() const;
  // Copies a chosen file onto the per-dialog name and shows it; choosing the
  // per-dialog file itself changes nothing. False (message shown) when the
  // copy fails.
  bool ApplyChosenPicture(const std::string& chosen);
  // The colour of the background at pixel (1, 1), as filled edits and
  // labels with an id show it over a picture.
  QColor PixelColor() const;

  // Help (F1 and command 57670): the manual at the dialog's topic (its
  // number), or its contents where the manual has none.
  void OnHelp();
  // Runs the calculator without sending back (command 43002).
  void OnCalculator();
  // The background chooser (command 43022).
  void OnChooseBackground();

  // QDialog entry points routed to the virtual OK and cancel paths.
  void accept() override;
  void reject() override;
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Shows the prepared context menu at a global position and returns the
  // chosen command (0 none). Tests override it.
  virtual int TrackContextMenu(QMenu* menu, const QPoint& globalPos);

 private:
  void ApplyPictureLook();
  bool HandleEnter();
  // The OK command: CheckEditsFinished, then OnOK.
  void ConfirmOK();
  // Runs a command that came from Qt's event loop; a failure is shown as a
  // message instead of leaving through the event loop.
  void RunGuarded(const std::function<void()>& work);
  // Labels whose text has a mnemonic and no buddy get the next control
  // that takes the focus as their buddy.
  void AttachLabelBuddies();
  // Gives the first control that Tab reaches the focus when OnInitDialog
  // placed it nowhere; that control, else null.
  QWidget* FocusFirstControl();

  QFont m_font;
  int m_baseX = 0;  // dialog base units of the font, pixels
  int m_baseY = 0;
  int m_nDefID = ID_QZ_ENTER;
  bool m_bInitialised = false;
  bool m_bEnding = false;
  std::map<int, QPointer<QWidget>> m_controls;
};

// Shows a name or a file path in a one-line label, with `tail` (a run's
// progress, say) after it. A text wider than the label would push its end
// and the tail out of sight: its middle gives way, and the whole text is
// then the label's tool tip.
void QzShowFittedText(QLabel* label, const std::string& text, const std::string& tail = {});

// The refusal of a confirm whose row another window or program changed (or,
// with `how`, deleted) since the dialog read it: nothing was written, and
// reopening `what` ("此账户", "变量表") shows what is stored.
std::string QzChangedElsewhereText(const std::string& what, const std::string& how = "被修改");
