/*
 * Builds what surrounds a form document: status bar, tool bar, accelerators and a menu bar.
 * onCreate makes the bars while the frame is being created and reports failure if the base class
 * or the tool bar fails. RebuildFrameMenu needs an active document, because the menu belongs to
 * that document's template and is shared by its frames. It assembles the bar from copies, leaving
 * the menu resources unchanged, and then has the main frame show it.
 */
#include "forms/form_child_frm.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include "forms/qz_data_type.h"
#include "forms/qz_doc_template.h"
#include "foundation/qz_app_services.h"
#include "platform/framework/application.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/scroll_view.h"

namespace {

constexpr int kEnvRegister = 43100;  // "操作环境注册...", first command of "文件(&F)"
// Ids of the bar commands in the main menu, which RebuildFrameMenu exchanges for the child frame's
// own.
constexpr int kMainToolBar = 43120;
constexpr int kMainStatusBar = 43121;

// The index-th popup of a menu; null when it has fewer.
const platform::MenuItem* NthPopup(const platform::Menu& menu, int index) {
  // The index drops at popups alone, so plain commands and separators do not count. The result
  // points into the menu and is valid while that menu stays unchanged.
  for (const platform::MenuItem& item : menu)
    if (item.popup && index-- == 0) return &item;
  return nullptr;
}

platform::MenuItem Renamed(const platform::MenuItem& popup, const std::string& text) {
  platform::MenuItem copy = popup;
  copy.text = text;
  return copy;
}

}  // namespace

CFormChildFrm::CFormChildFrm() = default;
CFormChildFrm::~CFormChildFrm() = default;

// A template with flag 131 gives "anchor:form-131". Without a view, a document or a CQzDocTemplate
// the topic is empty.
std::string CFormChildFrm::HelpTopic() const {
  const platform::ScrollView* view = activeView();
  const platform::Document* doc = view ? view->document() : nullptr;
  const auto* kind = doc ? dynamic_cast<const CQzDocTemplate*>(doc->docTemplate()) : nullptr;
  return kind ? "anchor:form-" + std::to_string(kind->GetFlag()) : std::string();
}

bool CFormChildFrm::onCreate(platform::CreateContext& context) {
  if (!CQzChildFrm::onCreate(context)) return false;
  // The template's resource id names the kind's tool bar and accelerators.
  m_nResourceID = resourceId();

  // Status bar: a stretching pane, the operator pane (five times as wide
  // as the num-lock pane), caps lock and num lock.
  m_pStatusBar = new QStatusBar(this);
  // Fixed object names let the bars be found by name among the frame's children.
  m_pStatusBar->setObjectName("statusbar59393");
  const char* texts[4] = {"", "", "大写", "数字"};
  for (int i = 0; i < 4; ++i) {
    m_pPanes[i] = new QLabel(QString::fromUtf8(texts[i]), m_pStatusBar);
    m_pPanes[i]->setFrameShape(QFrame::Panel);
    m_pPanes[i]->setFrameShadow(QFrame::Sunken);
  }
  // Widths follow the label's font plus 8 pixels: a text 24 pixels wide gives a pane of 32 and an
  // operator pane of at least 160.
  const int numWidth = QFontMetrics(m_pPanes[3]->font()).horizontalAdvance(m_pPanes[3]->text()) + 8;
  m_pPanes[3]->setFixedWidth(numWidth);
  m_pPanes[2]->setFixedWidth(QFontMetrics(m_pPanes[2]->font()).horizontalAdvance(m_pPanes[2]->text()) + 8);
  m_pPanes[1]->setMinimumWidth(numWidth * 5);
  // The lock states cannot be read portably; the indicators stay dimmed.
  m_pPanes[2]->setEnabled(false);
  m_pPanes[3]->setEnabled(false);
  // The stretch factor gives pane 0 the free width. The others are permanent widgets, which Qt
  // keeps at the right and does not cover with temporary messages.
  m_pStatusBar->addWidget(m_pPanes[0], 1);
  for (int i = 1; i < 4; ++i) m_pStatusBar->addPermanentWidget(m_pPanes[i]);
  setStatusBar(m_pStatusBar);

  // Tool bar of the kind, dockable at every side.
  m_pToolBar = addResourceToolBar(m_nResourceID);
  if (!m_pToolBar) return false;
  m_pToolBar->setObjectName("toolbar59392");
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_pToolBar->setMovable(true);
  m_pToolBar->setFloatable(true);
  // These are the same command ids that RebuildFrameMenu puts into the view popup, so the menu
  // items act on this frame's bars.
  bindBarToggle(platform::cmd::ViewToolBar, m_pToolBar);
  bindBarToggle(platform::cmd::ViewStatusBar, m_pStatusBar);

  QzAppServices& app = QzGetApp();
  m_pPanes[1]->setText(
      QString::fromStdString("操作：" + app.GetOperatorNo() + "," + app.GetOperatorName()));

  setAccelerators(m_nResourceID);
  return true;
}

QString CFormChildFrm::GetPaneText(int index) const {
  return index >= 0 && index < 4 && m_pPanes[index] ? m_pPanes[index]->text() : QString();
}

void CFormChildFrm::RebuildFrameMenu() {
  platform::Application* app = platform::Application::instance();
  platform::MainFrame* main = app ? app->mainFrame() : nullptr;
  platform::DocTemplate* t = activeDocument() ? activeDocument()->docTemplate() : nullptr;
  if (!main || !t) return;
  // A reference, so the assignment at the end changes the template's own menu.
  platform::Menu& shared = t->sharedMenu();
  // Built already: the form "文件(&F)" popup leads the bar.
  if (const platform::MenuItem* first = NthPopup(shared, 0))
    if (!first->items.empty() && first->items.front().id == kEnvRegister) return;

  const platform::Menu* form = platform::resources().menu(kQzFormMenu);
  const platform::Menu* mainMenu = platform::resources().menu(kQzMainMenu);
  if (!form || !mainMenu) return;
  const platform::MenuItem* file = NthPopup(*form, 0);
  const platform::MenuItem* edit = NthPopup(*form, 1);
  const platform::MenuItem* window = NthPopup(*form, 2);
  const platform::MenuItem* view = NthPopup(*mainMenu, 2);
  const platform::MenuItem* help = NthPopup(*mainMenu, 3);
  // Checked before anything is assembled, so a missing popup leaves the shared menu as it was.
  if (!file || !edit || !window || !view || !help) return;

  platform::Menu bar;
  bar.push_back(Renamed(*file, "文件(&F)"));
  bar.push_back(Renamed(*edit, "编辑(&E)"));
  if (CQzDataType* type = app ? QzGetApp().GetCurrentDataType() : nullptr)
    if (const platform::Menu* context = type->GetContextMenu())
      bar.push_back(platform::MenuItem::makePopup("设置(&S)", *context));
  // The main frame's bar commands switch the child frame's own bars here.
  platform::MenuItem viewMenu = Renamed(*view, "查看(&V)");
  // Only the copied popup is changed; the main frame's menu keeps its ids and texts.
  for (platform::MenuItem& item : viewMenu.items) {
    if (item.id == kMainToolBar) {
      item.id = platform::cmd::ViewToolBar;
      item.text = "工具栏(&G)";
    } else if (item.id == kMainStatusBar) {
      item.id = platform::cmd::ViewStatusBar;
      item.text = "状态栏(&S)";
    }
  }
  bar.push_back(std::move(viewMenu));
  bar.push_back(Renamed(*window, "窗口(&W)"));
  bar.push_back(Renamed(*help, "帮助(&H)"));
  // The template's menu must be replaced before the main frame rebuilds its bar, or the old one
  // would be shown again.
  shared = std::move(bar);
  main->rebuildMenuBar();
}
