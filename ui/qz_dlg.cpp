#include "ui/qz_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include "foundation/qz_atomic_file.h"
#include "foundation/qz_module_path.h"
#include "platform/framework/application.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "platform/services/help.h"
#include "platform/services/services.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_dib.h"
#include "ui/qz_edit.h"

namespace {

// The dialog context menu, registered once in the program's resources.
const platform::Menu& dialogMenu() {
  auto& table = platform::resources();
  if (const platform::Menu* menu = table.menu(ID_QZ_DLG_MENU)) return *menu;
  using platform::MenuItem;
  table.setMenu(ID_QZ_DLG_MENU,
                {MenuItem::makePopup("对话框右键菜单",
                                     {MenuItem::command(ID_QZ_HELP, "帮助(&H)\tF1"),
                                      MenuItem::command(ID_QZ_CALCULATOR, "计算器\tF12"),
                                      MenuItem::command(ID_QZ_BACKGROUND, "改变背景图案...")})});
  return *table.menu(ID_QZ_DLG_MENU);
}

void fillMenu(QMenu* menu, const std::vector<platform::MenuItem>& items) {
  for (const auto& item : items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (item.popup) {
      fillMenu(menu->addMenu(QString::fromStdString(item.text)), item.items);
    } else {
      QAction* action = menu->addAction(QString::fromStdString(item.text));
      action->setData(item.id);
    }
  }
}

}  // namespace

CQzDlg::CQzDlg(int templateId, QWidget* parent, int iconId)
    : QDialog(parent), m_nTemplateID(templateId), m_nIconID(iconId) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  SetDialogFont(QStringLiteral("宋体"), 9);
}

CQzDlg::~CQzDlg() = default;

// ---- Running ---------------------------------------------------------------

int CQzDlg::DoModal() { return exec(); }

void CQzDlg::EndDialog(int result) { QDialog::done(result); }

void CQzDlg::setVisible(bool visible) {
  QWidget* first = nullptr;
  if (visible && !m_bInitialised) {
    m_bInitialised = true;
    winId();  // the native window exists, so frame sizes are known to placement
    OnInitDialog();
    AttachLabelBuddies();
    first = FocusFirstControl();
  }
  QDialog::setVisible(visible);
  // The first control is reached as by Tab: an edit there has its text
  // selected, so that typing replaces it.
  if (auto* edit = qobject_cast<QLineEdit*>(first); edit && focusWidget() == edit)
    edit->selectAll();
}

QWidget* CQzDlg::FocusFirstControl() {
  if (focusWidget()) return nullptr;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabledTo(this) ||
        !w->isVisibleTo(this))
      continue;
    w->setFocus(Qt::TabFocusReason);
    return w;
  }
  return nullptr;
}

bool CQzDlg::OnInitDialog() {
  if (!QApplication::windowIcon().isNull()) setWindowIcon(QApplication::windowIcon());
  const std::string picture = FindPictureFile();
  if (!picture.empty()) SetBackground(picture, 1);
  return true;
}

namespace {

// Whether a label's text has a mnemonic: an "&" not doubled.
bool hasLabelMnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('&')) continue;
    if (text.at(i + 1) != QLatin1Char('&')) return true;
    ++i;
  }
  return false;
}

}  // namespace

void CQzDlg::AttachLabelBuddies() {
  // As in a dialog template, the mnemonic of a static text takes the focus
  // to the control that follows it; a label without a buddy would show its
  // "&" instead.
  const QObjectList& children = this->children();
  for (qsizetype i = 0; i < children.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(children.at(i));
    // Labels with an id show texts of the program (paths, names), which
    // may hold an "&" of their own.
    if (!label || label->buddy() || GetDlgCtrlID(label) != 0 ||
        label->textFormat() == Qt::RichText || !hasLabelMnemonic(label->text()))
      continue;
    for (qsizetype j = i + 1; j < children.size(); ++j) {
      auto* next = qobject_cast<QWidget*>(children.at(j));
      if (!next || qobject_cast<QLabel*>(next) || qobject_cast<QGroupBox*>(next)) continue;
      if (next->focusPolicy() == Qt::NoFocus) continue;
      label->setBuddy(next);
      break;
    }
  }
}

void CQzDlg::accept() {
  RunGuarded([this] { ConfirmOK(); });
}
void CQzDlg::reject() {
  RunGuarded([this] { OnCancel(); });
}

void CQzDlg::RunGuarded(const std::function<void()>& work) {
  // Buttons, keys and the dialog's menu run from Qt's event loop (the
  // dialog's own, when modal), which must not see an exception: a failure
  // such as a year file busy in another program is shown as a menu command's
  // is, and the dialog stays open with what was typed into it.
  if (platform::Application* app = platform::Application::instance()) {
    app->runGuarded(work);
    return;
  }
  try {
    work();
  } catch (const std::exception& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
}

void CQzDlg::ConfirmOK() {
  if (CheckEditsFinished()) OnOK();
}

bool CQzDlg::CheckEditsFinished() {
  // An edit's typing check lets "-" or "." stand as the start of a number;
  // taken as it is, it would be read as nothing and clear the value.
  for (CQzEdit* edit : findChildren<CQzEdit*>()) {
    const std::string text = edit->GetWindowText();
    if (!edit->IsWritable() || !edit->IsUnfinished(text)) continue;
    platform::messageBox(edit->UnfinishedMessage(text), "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    edit->setFocus(Qt::OtherFocusReason);
    edit->deselect();
    edit->end(false);  // to finish typing it
    return false;
  }
  return true;
}

void CQzDlg::OnOK() {
  UpdateData(true);
  if (CheckData()) EndDialog(IDOK);
}

void CQzDlg::OnCancel() { EndDialog(IDCANCEL); }

bool CQzDlg::UpdateData(bool save) {
  DoDataExchange(save);
  return true;
}

void CQzDlg::DoDataExchange(bool) {}
bool CQzDlg::CheckData() { return true; }
void CQzDlg::PrepareContextMenu(QMenu*) {}
bool CQzDlg::IsContextCommandEnabled(int) { return true; }

bool CQzDlg::OnCommand(int id) {
  switch (id) {
    case IDOK:
      ConfirmOK();
      return true;
    case IDCANCEL: OnCancel(); return true;
    case ID_QZ_ENTER: HandleEnter(); return true;
    case ID_QZ_HELP: OnHelp(); return true;
    case ID_QZ_CALCULATOR: OnCalculator(); return true;
    case ID_QZ_BACKGROUND: OnChooseBackground(); return true;
    default: return false;
  }
}

// ---- Building --------------------------------------------------------------

void CQzDlg::SetDialogFont(const QString& face, int pointSize) {
  QFont font;
  QStringList families;
  for (const QString& family : platform::fontFamiliesFor(face.toStdString())) families << family;
  font.setFamilies(families);
  font.setPointSize(pointSize);
  m_font = font;
  setFont(font);
  // Dialog base units: the average width of the Latin letters and the
  // font's height, as dialog templates measure them.
  const QFontMetrics fm(font);
  const int letters =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  m_baseX = std::max(1, (letters / 26 + 1) / 2);
  m_baseY = std::max(1, fm.height());
}

QRect CQzDlg::DluToPixels(int x, int y, int width, int height) const {
  const auto mx = [this](int v) { return (v * m_baseX + 2) / 4; };
  const auto my = [this](int v) { return (v * m_baseY + 4) / 8; };
  return QRect(mx(x), my(y), mx(x + width) - mx(x), my(y + height) - my(y));
}

void CQzDlg::SetDialogSize(int widthDlu, int heightDlu) {
  setFixedSize(DluToPixels(0, 0, widthDlu, heightDlu).size());
}

QWidget* CQzDlg::AddControl(int id, QWidget* control, int x, int y, int width, int height) {
  control->setParent(this);
  control->setGeometry(DluToPixels(x, y, width, height));
  if (id > 0) {
    m_controls[id] = control;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
      connect(button, &QAbstractButton::clicked, this,
              [this, id] { RunGuarded([this, id] { OnCommand(id); }); });
  }
  return control;
}

QPushButton* CQzDlg::AddButton(int id, const QString& text, int x, int y, int width,
                               int height, bool isDefault) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(true);
  button->setDefault(isDefault);
  AddControl(id, button, x, y, width, height);
  return button;
}

QLabel* CQzDlg::AddLabel(int id, const QString& text, int x, int y, int width, int height,
                         Qt::Alignment align) {
  auto* label = new QLabel(text);
  // A static text shows its characters: a name or path holding "<b>" or
  // "&lt;" is not read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  AddControl(id, label, x, y, width, height);
  return label;
}

QFrame* CQzDlg::AddFrame(int id, int x, int y, int width, int height) {
  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  AddControl(id, frame, x, y, width, height);
  return frame;
}

QGroupBox* CQzDlg::AddGroup(int id, const QString& text, int x, int y, int width, int height) {
  auto* group = new QGroupBox(text);
  AddControl(id, group, x, y, width, height);
  return group;
}

QCheckBox* CQzDlg::AddCheck(int id, const QString& text, int x, int y, int width, int height) {
  auto* check = new QCheckBox(text);
  AddControl(id, check, x, y, width, height);
  return check;
}

QRadioButton* CQzDlg::AddRadio(int id, const QString& text, int x, int y, int width,
                               int height) {
  auto* radio = new QRadioButton(text);
  radio->setAutoExclusive(false);  // groups are kept by the dialog, as the templates do
  AddControl(id, radio, x, y, width, height);
  return radio;
}

CQzEdit* CQzDlg::AddEdit(int id, int x, int y, int width, int height) {
  auto* edit = new CQzEdit;
  AddControl(id, edit, x, y, width, height);
  return edit;
}

CQzMultiEdit* CQzDlg::AddMultiEdit(int id, int x, int y, int width, int height) {
  auto* edit = new CQzMultiEdit;
  AddControl(id, edit, x, y, width, height);
  return edit;
}

// ---- Controls by id --------------------------------------------------------

QWidget* CQzDlg::GetDlgItem(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.data();
}

int CQzDlg::GetDlgCtrlID(const QWidget* control) const {
  if (!control) return 0;
  for (const auto& [id, widget] : m_controls)
    if (widget == control) return id;
  return 0;
}

void CQzDlg::GotoDlgCtrl(int id) {
  QWidget* control = GetDlgItem(id);
  if (!control) return;
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void CQzDlg::SetDlgItemText(int id, const std::string& text) {
  QWidget* control = GetDlgItem(id);
  const QString q = QString::fromStdString(text);
  if (auto* edit = qobject_cast<CQzEdit*>(control)) {
    edit->SetWindowText(text);
  } else if (auto* multi = qobject_cast<CQzMultiEdit*>(control)) {
    multi->SetWindowText(text);
  } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(q);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(q);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(q);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(q);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(q);
  }
}

std::string CQzDlg::GetDlgItemText(int id) const {
  QWidget* control = GetDlgItem(id);
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text().toStdString();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    return plain->toPlainText().toStdString();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    return button->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title().toStdString();
  return {};
}

void CQzDlg::EnableDlgItem(int id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void CQzDlg::SetDefID(int id) {
  m_nDefID = id;
  for (const auto& [cid, widget] : m_controls)
    if (auto* button = qobject_cast<QPushButton*>(widget.data()))
      button->setDefault(cid == id);
}

// ---- Keys ------------------------------------------------------------------

bool CQzDlg::HandleEnter() {
  QWidget* focus = focusWidget();
  if (auto* button = qobject_cast<QPushButton*>(focus)) {
    if (button->isEnabled()) button->click();
    return true;
  }
  if (m_nDefID != ID_QZ_ENTER) {
    QWidget* control = GetDlgItem(m_nDefID);
    if (control && !control->isEnabled()) return true;  // a disabled default does nothing
    if (auto* button = qobject_cast<QAbstractButton*>(control))
      button->click();
    else
      RunGuarded([this] { OnCommand(m_nDefID); });
    return true;
  }
  if (m_bEnterToNext && GetDlgCtrlID(focus) != IDOK)
    focusNextChild();
  else
    RunGuarded([this] { ConfirmOK(); });
  return true;
}

void CQzDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
    HandleEnter();
    event->accept();
    return;
  }
  if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
    RunGuarded([this] { OnHelp(); });
    event->accept();
    return;
  }
  if (key == Qt::Key_F12 && mods == Qt::NoModifier) {
    RunGuarded([this] { OnCalculator(); });
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Context menu ----------------------------------------------------------

std::unique_ptr<QMenu> CQzDlg::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const platform::Menu& data = dialogMenu();
  if (!data.empty() && data.front().popup)
    fillMenu(menu.get(), data.front().items);
  else
    fillMenu(menu.get(), data);
  PrepareContextMenu(menu.get());
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    action->setEnabled(IsContextCommandEnabled(action->data().toInt()));
  }
  return menu;
}

int CQzDlg::TrackContextMenu(QMenu* menu, const QPoint& globalPos) {
  QAction* chosen = menu->exec(globalPos);
  return chosen ? chosen->data().toInt() : 0;
}

void CQzDlg::contextMenuEvent(QContextMenuEvent* event) {
  // A request from the keyboard has no point in the client area, and a
  // point outside it (the caption, the frame) gets no dialog menu.
  if (event->reason() == QContextMenuEvent::Keyboard ||
      !rect().contains(mapFromGlobal(event->globalPos()))) {
    QDialog::contextMenuEvent(event);
    return;
  }
  event->accept();
  auto menu = CreateContextMenu();
  const int id = TrackContextMenu(menu.get(), event->globalPos());
  menu.reset();
  if (id != 0) RunGuarded([this, id] { OnCommand(id); });
}

// ---- Help and calculator ---------------------------------------------------

void CQzDlg::OnHelp() { platform::showHelp(platform::dialogHelpTopic(m_nTemplateID)); }

void CQzDlg::OnCalculator() {
  CQzCalcDlg dlg(false, "", nullptr);
  dlg.DoModal();
}

// ---- Background picture ----------------------------------------------------

void CQzDlg::SetBackground(const std::string& fileName, int mode) {
  m_nPictureMode = mode;
  m_picture.Load(fileName);
  ApplyPictureLook();
  update();
}

std::string CQzDlg::PerDialogPictureName() const {
  const std::string base = QzGetModuleBase();
  if (base.empty()) return {};
  return base + "_Dlg" + std::to_string(m_nTemplateID) + ".bmp";
}

std::string CQzDlg::FindPictureFile() const {
  const std::string base = QzGetModuleBase();
  if (base.empty()) return {};
  const std::string own = PerDialogPictureName();
  if (QFileInfo::exists(QString::fromStdString(own))) return own;
  const std::string common = base + "_Dlg.bmp";
  if (QFileInfo::exists(QString::fromStdString(common))) return common;
  return {};
}

bool CQzDlg::ApplyChosenPicture(const std::string& chosen) {
  const std::string target = PerDialogPictureName();
  if (target.empty() || chosen.empty()) return false;
  const QString from = QString::fromStdString(chosen);
  const QString to = QString::fromStdString(target);
  if (QFileInfo(from).absoluteFilePath().compare(QFileInfo(to).absoluteFilePath(),
                                                 Qt::CaseInsensitive) == 0)
    return true;  // the dialog's own file: nothing changes
  // A file that is no bitmap the dialog can show (another picture format, a
  // damaged file) is not copied over the dialog's picture: the earlier one
  // stays, and the user is told. A file that cannot be read is left to the
  // copy, which gives the system's reason.
  if (QFile file(from); file.open(QIODevice::ReadOnly)) {
    CQzDibPicture probe;
    if (!probe.Read(file)) {
      platform::messageBox(kDibNotBitmap, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return false;
    }
  }
  // Copied whole or not at all, so that a failed copy keeps the old picture;
  // the failure gives the system's reason on a line of its own.
  std::string why;
  if (!QzCopyFileWhole(chosen, target, &why)) {
    platform::messageBox("拷贝文件失败！\n" + why, "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return false;
  }
  SetBackground(target, 1);
  return true;
}

void CQzDlg::OnChooseBackground() {
  const std::string target = PerDialogPictureName();
  if (target.empty()) return;
  QFileDialog dialog(nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(QStringLiteral("选择对话框背景图案"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&S.选定"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("位图文件(*.bmp)"));
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.selectFile(QString::fromStdString(target));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ApplyChosenPicture(dialog.selectedFiles().front().toStdString());
}

QColor CQzDlg::PixelColor() const {
  if (!m_picture.HasBits() || width() < 2 || height() < 2) return palette().color(QPalette::Window);
  QImage image(size(), QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  const QImage& pic = m_picture.Image();
  if (m_nPictureMode == 1)
    m_picture.StretchDraw(painter, 0, 0, width(), height());
  else if (m_nPictureMode == 2)
    m_picture.Draw(painter, (width() - pic.width()) / 2, (height() - pic.height()) / 2);
  else
    m_picture.Draw(painter, 0, 0);
  painter.end();
  return image.pixelColor(1, 1);
}

void CQzDlg::ApplyPictureLook() {
  const bool picture = m_picture.HasBits();
  const QColor colour = PixelColor();
  for (const auto& [id, widget] : m_controls) {
    if (!widget) continue;
    if (auto* label = qobject_cast<QLabel*>(widget.data())) {
      // Labels with an id are filled with the sampled colour; the others
      // let the picture show through.
      QPalette pal = label->palette();
      pal.setColor(QPalette::Window, colour);
      label->setPalette(pal);
      label->setAutoFillBackground(picture);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget.data())) {
      if (edit->isReadOnly() || !edit->isEnabled()) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, picture ? colour : palette().color(QPalette::Base));
        edit->setPalette(pal);
      }
    }
  }
}

void CQzDlg::paintEvent(QPaintEvent* event) {
  if (!m_picture.HasBits()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QImage& pic = m_picture.Image();
  const int w = width();
  const int h = height();
  if (m_nPictureMode == 1) {
    m_picture.StretchDraw(painter, 0, 0, w, h);
  } else if (m_nPictureMode == 2) {
    painter.fillRect(rect(), palette().color(QPalette::Window));
    m_picture.Draw(painter, (w - pic.width()) / 2, (h - pic.height()) / 2);
  } else {
    for (int y = 0; y < h; y += pic.height())
      for (int x = 0; x < w; x += pic.width()) m_picture.Draw(painter, x, y);
  }
}

void CQzDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (m_picture.HasBits()) ApplyPictureLook();  // the sampled colour depends on the size
}

std::string QzChangedElsewhereText(const std::string& what, const std::string& how) {
  return "没有存盘：您打开" + what + "之后，它已在别处（另一个窗口或另一个程序）" + how +
         "并存了盘。为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开" + what + "，再修改。";
}

void QzShowFittedText(QLabel* label, const std::string& text, const std::string& tail) {
  const QString full = QString::fromStdString(text);
  const QString after = QString::fromStdString(tail);
  const QFontMetrics& fm = label->fontMetrics();
  const QString shown = fm.elidedText(full, Qt::ElideMiddle,
                                      label->contentsRect().width() - fm.horizontalAdvance(after));
  label->setText(shown + after);
  // The tool tip shows the text as written too: one that Qt would take for
  // markup ("<b>x</b>", "&lt;") goes in escaped, on one line as a plain tip.
  const QString tip =
      Qt::mightBeRichText(full)
          ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(full.toHtmlEscaped())
          : full;
  label->setToolTip(shown == full ? QString() : tip);
}
