/*
 * Builds the window around a report: a status bar, two tool bars, and a splitter holding one view
 * or, once split, up to four. The constructor makes the format bar and binds the split commands,
 * onCreate fills and docks the bars, and onCreateClient puts the first view into the upper row.
 * SplitPanes and UnsplitPanes later add and remove the other views, and PlacePanes then tells each
 * view its place. Format bar buttons send their ids to the application, and the caret position
 * comes back from the view into the status bar.
 */
#include "report/qz_rn_child_frm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "foundation/qz_column.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

namespace {

void Dispatch(int id) {
  if (platform::Application* app = platform::Application::instance()) app->dispatchCommand(id);
}

// A fixed-width gap of the format bar (a separator position with a width).
QWidget* Gap(QWidget* parent, int width) {
  auto* w = new QWidget(parent);
  w->setFixedWidth(width);
  return w;
}

}  // namespace

// --- Format bar. ---

CQzrnFormatBar::CQzrnFormatBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QString("toolbar%1").arg(kQzrnFormatBarId));
  setWindowTitle(QString::fromUtf8("对话栏"));
  // The combo font: 宋体 (or its Chinese stand-in), 12 pixels high.
  platform::FontSpec spec;
  spec.face = "宋体";
  spec.height = 12;
  spec.weight = 400;
  m_font = platform::makeQFont(spec);
  // The combos exist from here on, but have no position on the bar until SetPositions adds them.
  m_pFontNameCombo = new QComboBox(this);
  m_pFontSizeCombo = new QComboBox(this);
  m_pZoomCombo = new QComboBox(this);
}

CQzrnFormatBar::~CQzrnFormatBar() = default;

// Fills the bar from left to right, since each call below appends. It is meant to run once: a
// second call would append every item again. False when the tool bar resource is not found, which
// makes the frame's onCreate fail too.
bool CQzrnFormatBar::SetPositions() {
  if (!m_pFontNameCombo || !m_pFontSizeCombo || !m_pZoomCombo) return false;
  const platform::ToolBarResource* res = platform::resources().toolBar(kQzrnFormatBarRes);
  if (!res) return false;
  // Appends the button with this id from the resource. The order on the bar is that of the calls
  // below, not of the resource, and an id the resource lacks adds nothing.
  auto button = [&](int id) {
    for (const platform::ToolButton& b : res->buttons) {
      if (b.id != id) continue;
      QAction* a = addAction(QzrnToolIcon(id), QString::fromStdString(b.tip));
      a->setData(id);
      a->setToolTip(QString::fromStdString(b.tip));
      a->setCheckable(b.checkable);
      connect(a, &QAction::triggered, this, [id] { Dispatch(id); });
      return;
    }
  };
  struct Combo {
    QComboBox* box;
    int id;
    int width;
    bool editable;
    bool sorted;
  };
  auto combo = [&](const Combo& c) {
    c.box->setObjectName(QString("combo%1").arg(c.id));
    c.box->setEditable(c.editable);
    // A long name shows from its start, not scrolled to its end.
    if (c.editable)
      connect(c.box, &QComboBox::currentIndexChanged, c.box, [box = c.box] {
        if (box->lineEdit()) box->lineEdit()->setCursorPosition(0);
      });
    // The policy concerns only text the user types: a typed font name is inserted in alphabetical
    // order, a typed size is not added to the list. It does not sort items added by code.
    c.box->setInsertPolicy(c.sorted ? QComboBox::InsertAlphabetically : QComboBox::NoInsert);
    c.box->setFixedWidth(c.width);
    // As many lines as fit into 200 pixels: a font 16 pixels high gives 12. The lower bound of 1
    // keeps the division from failing on a zero height.
    c.box->setMaxVisibleItems(200 / std::max(1, QFontMetrics(m_font).height()));
    c.box->setFont(m_font);
    c.box->setFocusPolicy(Qt::StrongFocus);
    c.box->setToolTip(QString::fromStdString(platform::resources().string(c.id)));
    // The combo's id is not a command: the bar's command states leave it enabled.
    QAction* a = addWidget(c.box);
    a->setProperty("qzControlId", c.id);
  };
  // Positions 0 .. 27.
  combo({m_pFontNameCombo, kQzrnFontNameCombo, 110, true, true});
  addWidget(Gap(this, 10));
  combo({m_pFontSizeCombo, kQzrnFontSizeCombo, 47, true, false});
  addSeparator();
  for (int id : {32787, 43308, 43309}) button(id);
  addSeparator();
  for (int id : {43310, 43311, 43312, 43327}) button(id);
  addSeparator();
  for (int id : {43328, 43329, 43330, 43331}) button(id);
  addSeparator();
  for (int id : {43332, 43334, 43333, 43335}) button(id);
  addSeparator();
  for (int id : {43336, 43337, 43338}) button(id);
  addSeparator();
  combo({m_pZoomCombo, kQzrnZoomCombo, 55, false, false});
  return true;
}

// --- Frame. ---

CQzrnChildFrm::CQzrnChildFrm() {
  m_pFormatBar = new CQzrnFormatBar(this);
  // The bar is still empty and not docked, and as a child it would otherwise appear along with the
  // frame. Being hidden explicitly it stays so until onCreate calls show().
  m_pFormatBar->hide();
  mapCommand(kQzrnCmdSplit, [this] { SplitPanes(); });
  mapUpdate(kQzrnCmdSplit, [this](platform::CommandUi& ui) { ui.enable(!IsSplit()); });
  mapCommand(kQzrnCmdUnsplit, [this] { UnsplitPanes(); });
  mapUpdate(kQzrnCmdUnsplit, [this](platform::CommandUi& ui) { ui.enable(IsSplit()); });
}

CQzrnChildFrm::~CQzrnChildFrm() = default;

bool CQzrnChildFrm::onCreate(platform::CreateContext& context) {
  if (!CQzChildFrm::onCreate(context)) return false;
  // Must come before SetPositions, which looks up the format bar among the resources.
  QzrnRegisterResources();
  m_nResourceID = kQzrnResource;

  // Status bar: messages (stretching), a separator pane, the cell position
  // (two and a half times the caps-lock pane), caps lock, num lock.
  m_wndStatusBar = new QStatusBar(this);
  m_wndStatusBar->setObjectName("statusbar59393");
  const char* texts[5] = {"", "", "", "大写", "数字"};
  for (int i = 0; i < 5; ++i) {
    m_panes[i] = new QLabel(QString::fromUtf8(texts[i]), m_wndStatusBar);
    m_panes[i]->setFrameShape(QFrame::Panel);
    m_panes[i]->setFrameShadow(QFrame::Sunken);
  }
  const int capsWidth = QFontMetrics(m_panes[3]->font()).horizontalAdvance(m_panes[3]->text()) + 8;
  const int numWidth = QFontMetrics(m_panes[4]->font()).horizontalAdvance(m_panes[4]->text()) + 8;
  m_panes[3]->setFixedWidth(capsWidth);
  m_panes[4]->setFixedWidth(numWidth);
  m_panes[1]->setFixedWidth(numWidth);
  // Multiplying first loses at most half a pixel: 33 gives 82, where 5 / 2 on its own would
  // already be cut to 2.
  m_panes[2]->setFixedWidth(capsWidth * 5 / 2);
  // The lock states cannot be read portably; the indicators stay dimmed.
  m_panes[3]->setEnabled(false);
  m_panes[4]->setEnabled(false);
  // Only pane 0 has a stretch factor, so it takes up the width the fixed panes leave; the
  // permanent ones stay at the right in index order.
  m_wndStatusBar->addWidget(m_panes[0], 1);
  for (int i = 1; i < 5; ++i) m_wndStatusBar->addPermanentWidget(m_panes[i]);
  setStatusBar(m_wndStatusBar);

  // The report tool bar, with its images.
  m_wndToolBar = addResourceToolBar(kQzrnResource);
  if (!m_wndToolBar) return false;
  m_wndToolBar->setObjectName("toolbar59392");
  // An action without data reads as 0, so separators are passed over.
  for (QAction* a : m_wndToolBar->actions())
    if (a->data().toInt() > 0) a->setIcon(QzrnToolIcon(a->data().toInt()));
  m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_wndToolBar->setMovable(true);
  m_wndToolBar->setFloatable(true);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_wndToolBar->setIconSize(QSize(16, 16));

  // The format bar below it.
  if (!m_pFormatBar->SetPositions()) return false;
  m_pFormatBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_pFormatBar->setMovable(true);
  m_pFormatBar->setIconSize(QSize(16, 16));
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, m_pFormatBar);
  m_pFormatBar->show();

  bindBarToggle(platform::cmd::ViewToolBar, m_wndToolBar);
  bindBarToggle(platform::cmd::ViewStatusBar, m_wndStatusBar);
  bindBarToggle(kQzrnFormatBarId, m_pFormatBar);
  setAccelerators(kQzrnResource);
  return true;
}

bool CQzrnChildFrm::onCreateClient(platform::CreateContext& context) {
  // Kept because SplitPanes creates more views from it long after this call has returned.
  m_context = context;
  m_wndSplitter = new QSplitter(Qt::Vertical, this);
  m_wndSplitter->setObjectName("splitter");
  // No pane can be dragged down to nothing; it goes away only through UnsplitPanes.
  m_wndSplitter->setChildrenCollapsible(false);
  m_rows[0] = new QSplitter(Qt::Horizontal, m_wndSplitter);
  m_rows[0]->setChildrenCollapsible(false);
  m_wndSplitter->addWidget(m_rows[0]);
  platform::ScrollView* view = createView(context, m_rows[0]);
  if (!view) return false;
  view->setObjectName("pane0");
  m_rows[0]->addWidget(view);
  setCentralWidget(m_wndSplitter);
  PlacePanes();
  return true;
}

// Collects the views from the splitters on each call, so there is no separate list to keep in
// step. The order is upper row first, left to right within a row, which makes the front element
// the view that onCreateClient made.
std::vector<CQzrnView*> CQzrnChildFrm::Panes() const {
  std::vector<CQzrnView*> out;
  for (QSplitter* row : m_rows) {
    if (!row) continue;
    for (int i = 0; i < row->count(); ++i)
      if (auto* v = qobject_cast<CQzrnView*>(row->widget(i))) out.push_back(v);
  }
  return out;
}

bool CQzrnChildFrm::IsSplit() const { return Panes().size() > 1; }

// Has to run after every change to the splitters, as the views do not notice it themselves. With
// four panes they get (0,0), (0,1), (1,0) and (1,1), each with 2 rows and 2 columns; a single pane
// gets (0,0) of 1 by 1.
void CQzrnChildFrm::PlacePanes() {
  const int rows = m_rows[1] ? 2 : 1;
  for (int r = 0; r < 2; ++r) {
    if (!m_rows[r]) continue;
    const int cols = m_rows[r]->count();
    for (int c = 0; c < cols; ++c)
      if (auto* v = qobject_cast<CQzrnView*>(m_rows[r]->widget(c))) v->SetPanePlace(r, c, rows, cols);
  }
}

// False when the window is already split or onCreateClient has not yet made the upper row.
bool CQzrnChildFrm::SplitPanes() {
  if (IsSplit() || !m_rows[0]) return false;
  CQzrnView* first = Panes().front();
  platform::CreateContext context = m_context;
  // The new views must show the same document as the first one, so it is taken from that view
  // rather than from the stored context.
  context.document = first->document();
  m_rows[1] = new QSplitter(Qt::Horizontal, m_wndSplitter);
  m_rows[1]->setChildrenCollapsible(false);
  m_wndSplitter->addWidget(m_rows[1]);
  std::vector<CQzrnView*> made;
  for (int i = 1; i < 4; ++i) {
    // Pane 1 goes into the upper row beside pane 0 (1 / 2 is 0), panes 2 and 3 into the lower one.
    QSplitter* row = m_rows[i / 2];
    auto* v = qobject_cast<CQzrnView*>(createView(context, row));
    if (!v) continue;
    v->setObjectName(QString("pane%1").arg(i));
    row->addWidget(v);
    made.push_back(v);
  }
  // Column widths stay the same in both rows, so that a splitter column
  // holds the same columns.
  for (int r = 0; r < 2; ++r) {
    QSplitter* self = m_rows[r];
    QSplitter* other = m_rows[1 - r];
    connect(self, &QSplitter::splitterMoved, this, [self, other] { other->setSizes(self->sizes()); });
  }
  const QSize area = m_wndSplitter->size();
  // The second part is the remainder, so an odd size loses no pixel: 401 becomes 200 and 201.
  m_wndSplitter->setSizes({area.height() / 2, area.height() - area.height() / 2});
  for (QSplitter* row : m_rows) row->setSizes({area.width() / 2, area.width() - area.width() / 2});
  PlacePanes();
  // Runs after PlacePanes because the row and column tests below depend on the places given there.
  // Pane 1 takes over the first row, pane 2 the first column, and pane 3 neither.
  for (CQzrnView* v : made) {
    v->onInitialUpdate();
    // Panes of the first pane's row and column keep its position.
    if (v->PaneRow() == 0) v->SetFirstRow(first->m_nFirstRow);
    if (v->PaneCol() == 0) v->SetFirstCol(first->m_nFirstCol);
    v->show();
  }
  return true;
}

void CQzrnChildFrm::UnsplitPanes() {
  const std::vector<CQzrnView*> panes = Panes();
  if (panes.size() <= 1) return;
  CQzrnView* keep = panes.front();
  for (CQzrnView* v : panes) {
    if (v == keep) continue;
    // The document must drop the view before it goes, or it would go on updating a deleted one.
    if (platform::Document* d = v->document()) d->removeView(v);
    v->hide();
    // Taking the view out of its splitter at once makes Panes() and PlacePanes() right from here
    // on, while deleteLater leaves the object alive until control is back in the event loop, in
    // case one of its own handlers is still running.
    v->setParent(nullptr);
    v->deleteLater();
  }
  if (m_rows[1]) {
    m_rows[1]->hide();
    m_rows[1]->setParent(nullptr);
    m_rows[1]->deleteLater();
    m_rows[1] = nullptr;
  }
  // The active view may have been one of those just removed.
  setActiveView(keep);
  PlacePanes();
  keep->setFocus();
}

// An index outside 0 to 4, or a pane that does not exist, is ignored, so callers need not check.
void CQzrnChildFrm::SetPaneText(int index, const QString& text) {
  if (index >= 0 && index < 5 && m_panes[index]) m_panes[index]->setText(text);
}

QString CQzrnChildFrm::GetPaneText(int index) const {
  return index >= 0 && index < 5 && m_panes[index] ? m_panes[index]->text() : QString();
}

void CQzrnChildFrm::OnViewInitialUpdate(CQzrnView* view) { view->InitFormatBar(); }

void CQzrnChildFrm::OnCaretCellChanged(CQzrnView* view) {
  // The current cell's position in pane 2.
  const CQzrnDoc* doc = view ? view->GetDocument() : nullptr;
  // Without a view or document the pane keeps its last text.
  if (!doc) return;
  // The stored row counts from 0 and the display from 1, so row 4 shows as 5.
  SetPaneText(2, QString::fromStdString(ColumnLetters(doc->m_data.m_nCurCol) + "栏," +
                                        std::to_string(doc->m_data.m_nCurRow + 1) + "行"));
}
