#include "shell/qz_main_frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "forms/qz_data_type.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_format.h"
#include "foundation/qz_module_path.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/command.h"
#include "platform/framework/document.h"
#include "platform/framework/resources.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_template_box.h"
#include "ui/qz_dib.h"

namespace {

constexpr int kSettingsPosition = 1;
// Command 1 (the OK command) sent to the frame.
constexpr int kOkCommand = 1;

// Whether the main window's own key table (menu 128) names the key.
bool IsMainFrameKey(int key, Qt::KeyboardModifiers modifiers) {
  const platform::AcceleratorTable* table = platform::resources().accelerators(qz_cmd::kMainMenu);
  if (!table) return false;
  const Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
  for (const platform::Accelerator& acc : *table) {
    const QKeySequence seq(QString::fromStdString(acc.keys));
    if (seq.isEmpty()) continue;
    int want = seq[0].key();
    if (want == Qt::Key_Enter) want = Qt::Key_Return;
    if (want == key && (seq[0].keyboardModifiers() & mask) == (modifiers & mask)) return true;
  }
  return false;
}

}  // namespace

platform::Menu QzMainFrameContextMenu() {
  using platform::MenuItem;
  return {MenuItem::makePopup(
      "查看(&V)", {MenuItem::command(qz_cmd::kRelogin, "操作环境注册 ...\tAlt+1"),
                   MenuItem::makeSeparator(), MenuItem::command(qz_cmd::kToolBar, "工具栏(&T)"),
                   MenuItem::command(qz_cmd::kStatusBar, "状态栏(&S)"),
                   MenuItem::command(qz_cmd::kTemplateBox, "模板框(&G)\tAlt+2"),
                   MenuItem::makeSeparator(), MenuItem::command(platform::cmd::Help, "帮助主题(&H)\tF1"),
                   MenuItem::command(qz_cmd::kCalculator, "计算器(D)...\tF12"),
                   MenuItem::makeSeparator(),
                   MenuItem::command(CQzMainFrm::kBackgroundCommand, "改变框架背景图案...")})};
}

CQzMainFrm::CQzMainFrm() : platform::MainFrame(qz_cmd::kMainMenu) {
  platform::resources().setMenu(kContextMenu, QzMainFrameContextMenu());

  // Status bar 43121: pane 0 stretches (messages), pane 1 the operator.
  statusBar()->setObjectName("statusBar43121");
  m_pOperator = new QLabel;
  m_pOperator->setObjectName("operatorPane");
  m_pOperator->setTextFormat(Qt::PlainText);  // an operator's name is shown as written
  m_pOperator->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("数字")) * 5);
  statusBar()->addPermanentWidget(m_pOperator);
  bindBarToggle(qz_cmd::kStatusBar, statusBar());
  if (auto* bar = findChild<QToolBar*>()) {
    bar->setObjectName("toolBar43120");
    bindBarToggle(qz_cmd::kToolBar, bar);
  }

  m_pBox = new CQzTemplateBox(this);
  m_pBox->CreateBox(this);
  addDockWidget(Qt::LeftDockWidgetArea, m_pBox);
  bindBarToggle(kTemplateBoxCommand, m_pBox);

  mapCommand(CQzTemplateBox::kRenameCommand, [this] { m_pBox->OnRenameModule(); });
  mapCommand(kBackgroundCommand, [this] { OnChangeBackground(); });
  // Command 1 (OK at the frame) opens the module box's selected entry.
  mapCommand(kOkCommand, [] {
    if (platform::Application* app = platform::Application::instance())
      app->dispatchCommand(platform::cmd::FileOpen);
  });

  // F6 and Shift+F6: the focus moves between the module box and the
  // document windows.
  for (int id : {platform::cmd::NextPane, platform::cmd::PrevPane})
    mapCommand(id, [this] {
      QWidget* focus = QApplication::focusWidget();
      const bool inBox = focus && m_pBox->isAncestorOf(focus);
      if (inBox || !m_pBox->isVisible()) {
        if (QMdiSubWindow* sub = mdiArea()->activeSubWindow()) sub->widget()->setFocus();
        else mdiArea()->setFocus();
      } else if (QWidget* pane = m_pBox->GetCurPane()) {
        pane->setFocus();
      }
    });

  OnCreateClient();
  mdiArea()->viewport()->installEventFilter(this);
  // The settings popup follows the active document window.
  QObject::connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this] {
    QTimer::singleShot(0, this, [this] { UpdateSettingsMenu(); });
  });
  // The size the window takes when it is restored from maximised: 1024 x 720,
  // or nine tenths of the screen's work area where that is smaller (a small
  // screen, a large scale factor), placed on the work area.
  QSize size(1024, 720);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  if (!area.isEmpty() && (area.width() < size.width() || area.height() < size.height())) {
    size = size.boundedTo(area.size() * 9 / 10);
    move(area.left() + (area.width() - size.width()) / 2,
         area.top() + (area.height() - size.height()) / 2);
  }
  resize(size);
}

CQzMainFrm::~CQzMainFrm() {
  if (mdiArea() && mdiArea()->viewport()) mdiArea()->viewport()->removeEventFilter(this);
}

QTabWidget* CQzMainFrm::Tabs() const { return m_pBox->Tabs(); }

int CQzMainFrm::GetTemplateTabCount() const { return Tabs()->count(); }
int CQzMainFrm::GetSelectedTemplateTab() const { return Tabs()->currentIndex(); }

void CQzMainFrm::SelectTemplateTab(int tab) { m_pBox->SelectTab(tab); }

void CQzMainFrm::PlaceTemplateBox(int width, int height, int dockBar) {
  m_pBox->ApplyLayout(width, height, dockBar);
  m_pBox->show();
}

void CQzMainFrm::ShowTemplateBox(bool show) { m_pBox->setVisible(show); }
bool CQzMainFrm::IsTemplateBoxVisible() const { return m_pBox->isVisible(); }

void CQzMainFrm::UpdateSettingsMenu() {
  platform::Menu& menu = ownMenu();
  if (menu.size() > kSettingsPosition && menu[kSettingsPosition].popup &&
      menu[kSettingsPosition].text == kSettingsMenuText)
    menu.erase(menu.begin() + kSettingsPosition);
  if (!activeChildFrame()) {
    CQzApp* app = QzShellApp();
    CQzDataType* type = app ? app->GetCurrentDataType() : nullptr;
    const platform::Menu* popup = type ? type->GetContextMenu() : nullptr;
    if (popup && !popup->empty() && menu.size() >= kSettingsPosition)
      menu.insert(menu.begin() + kSettingsPosition,
                  platform::MenuItem::makePopup(kSettingsMenuText, *popup));
  }
  // The bar keeps its menus while what it shows stays the same.
  rebuildMenuBar();
}

void CQzMainFrm::onUpdateFrameTitle() {
  CQzApp* app = QzShellApp();
  if (!app) return platform::MainFrame::onUpdateFrameTitle();
  // "Product(version)：unit(year file)".
  std::string title = app->m_strProductName + "(" + app->GetVersionLabel() + ")：";
  if (app->m_env.IsOpened() && !app->m_env.GetPath().empty())
    title += app->m_env.GetUnitName() + "(" + app->m_env.GetPath() + ")";
  title += activeDocumentTitleTail();
  setWindowTitle(QString::fromStdString(title));
  m_pOperator->setText(
      QString::fromStdString("操作：" + app->m_env.GetOperatorNo() + "," + app->m_env.GetOperatorName()));
}

// ---- The client area ------------------------------------------------------------

std::string CQzMainFrm::GetPictureFileName() {
  const std::string module = QzGetModulePath();
  if (module.size() < 5) return {};
  return module.substr(0, module.size() - 4) + "_MainFrm.bmp";
}

void CQzMainFrm::OnCreateClient() {
  const std::string picture = GetPictureFileName();
  if (!picture.empty() && QFileInfo(QString::fromStdString(picture)).isFile()) {
    m_client.SubclassWindow(mdiArea());
    m_client.SetPicture(picture);
    return;
  }
  CQzApp* app = QzShellApp();
  if (app && app->m_nClientPicture != 0) {
    m_client.SubclassWindow(mdiArea());
    m_client.SetBitmap(app->m_nClientPicture);
  }
}

std::unique_ptr<QFileDialog> CQzMainFrm::MakeBackgroundDialog(const std::string& target) {
  auto dialog = std::make_unique<QFileDialog>(this);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setOption(QFileDialog::ReadOnly, true);
  dialog->setWindowTitle(QStringLiteral("选择框架背景图案"));
  dialog->setLabelText(QFileDialog::Accept, QStringLiteral("&S.选定"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("位图文件(*.bmp)"));
  dialog->setDefaultSuffix(QStringLiteral("bmp"));
  dialog->selectFile(QString::fromStdString(target));
  return dialog;
}

void CQzMainFrm::OnChangeBackground() {
  const std::string target = GetPictureFileName();
  if (target.empty()) return;
  std::unique_ptr<QFileDialog> dialog = MakeBackgroundDialog(target);
  std::string chosen;
  if (m_runFileDialog) {
    chosen = m_runFileDialog(*dialog);
  } else if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
    chosen = dialog->selectedFiles().front().toStdString();
  }
  if (!chosen.empty()) ApplyBackground(chosen);
}

bool CQzMainFrm::ApplyBackground(const std::string& chosen) {
  const std::string target = GetPictureFileName();
  if (target.empty() || chosen.empty()) return false;
  const QString from = QString::fromStdString(chosen);
  const QString to = QString::fromStdString(target);
  if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) return true;
  // A file that is no readable bitmap is refused with the picture's own
  // message before it can replace the picture shown now.
  if (QFileInfo(from).isFile() && !CDib().LoadFile(chosen)) return false;
  // Copied whole or not at all, so a failed copy keeps the old picture; the
  // failure gives the system's reason on a line of its own.
  std::string why;
  if (!QzCopyFileWhole(chosen, target, &why)) {
    platform::messageBox("拷贝文件失败！\n" + why, "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return false;
  }
  m_client.SubclassWindow(mdiArea());
  m_client.SetPicture(target);
  mdiArea()->viewport()->update();
  return true;
}

void CQzMainFrm::ShowContextMenu(const QPoint& globalPos) {
  const platform::Menu* menu = platform::resources().menu(kContextMenu);
  if (!menu || menu->empty() || !menu->front().popup) return;
  platform::trackPopupMenu(menu->front().items, globalPos, this);
}

bool CQzMainFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu && mdiArea() && watched == mdiArea()->viewport()) {
    ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  // A key pressed in the module box belongs to the box's list or tree: the
  // keys of the active document window (Delete, Ctrl+Z, Ctrl+Enter, ...)
  // would otherwise change that window's rows behind the user's back. The
  // main window's own keys (F12, Ctrl+S, Ctrl+O, Alt+2, F6, ...) still
  // work there as they do from the menu. A key the control leaves goes up
  // to the frame: the focus tells where it was pressed.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && m_pBox) {
    QWidget* focus = QApplication::focusWidget();
    const auto* key = static_cast<QKeyEvent*>(event);
    if (focus && m_pBox->isAncestorOf(focus) && !IsMainFrameKey(key->key(), key->modifiers()))
      return QMainWindow::eventFilter(watched, event);
  }
  return platform::MainFrame::eventFilter(watched, event);
}

// ---- Closing ------------------------------------------------------------------------

void CQzMainFrm::SavePlacement() {
  CQzApp* app = QzShellApp();
  platform::db::Database* db = app ? app->GetParamDatabase() : nullptr;
  if (!db) return;
  int tab = Tabs()->currentIndex();
  if (tab < 0 || tab >= Tabs()->count()) tab = 0;
  try {
    CQzSysCs rows(db);
    CQzSysCs row;
    row.Set(1201, -1, "", m_pBox->GetLayoutRow());
    rows.Replace(row);
    row.Set(1201, -2, "初始模块标签索引", StrFormat("%d", tab));
    rows.Replace(row);
  } catch (const std::exception&) {
    // The placement is a convenience; closing goes on.
  }
}

void CQzMainFrm::closeEvent(QCloseEvent* event) {
  platform::MainFrame::closeEvent(event);
  if (event->isAccepted()) {
    SavePlacement();
    if (CQzApp* app = QzShellApp())
      for (CQzDataType* type : app->m_arDataType) type->SavePaneState();
  }
}
