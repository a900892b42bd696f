/*
 * Shows one item model through two views, a tree view for the report mode and a list view for the
 * icon and list modes, with one selection model between them so that the selected rows survive a
 * change of mode. The views pass keys, clicks and menu requests to the list, which turns them into
 * command ids and runs them through OnCommand. Hooks with plain defaults let a subclass supply
 * icons, column formats, print keys and the item commands; Init reads the ones for clipboard
 * format, data file and icons, so it comes before the commands that use them. Work the user starts
 * runs under QzRunGuarded, so that a failure becomes a message instead of passing into Qt's event
 * handling.
 */
#include "ui/qz_list_ctrl.h"
#include "ui/qz_list_print.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "foundation/dao_file.h"
#include "foundation/pinyin.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_data_file_check.h"
#include "platform/db/database.h"
#include "platform/framework/application.h"
#include "platform/framework/resources.h"
#include "platform/qt/qt_text.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "ui/qz_command_target.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_find_dlg.h"

namespace {

using namespace qz_list_cmd;

// Both roles are kept on the item in column 0: this one holds an index into m_icons, not a
// resource number, and kDataRole the caller's number. Qt::UserRole + 1 is the default role of
// QStandardItem::setData, so a call without a role does not touch them.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kDataRole = Qt::UserRole + 3;

// Returned by reference, because QzSetListPrintHandler assigns the replacement through it.
QzListPrintHandler& printHandler() {
  // The list printing and the list page setup dialog, until replaced.
  static QzListPrintHandler handler = QzRunListPrint;
  return handler;
}

using platform::qt::qs;
std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace

// A menu already registered under its number is kept. The tree menu is handled first and without a
// return, since the test for the list menu leaves the function early.
void QzRegisterListMenus() {
  using platform::MenuItem;
  // The item commands both menus begin with.
  const std::vector<MenuItem> itemCommands = {
      MenuItem::command(kNew, "新增(&N)...\tCtrl+N"),
      MenuItem::command(kOpen, "打开(&O)...\tCtrl+O"),
      MenuItem::command(kModify, "修改(&S)...\tCtrl+M"),
      MenuItem::command(kDelete, "删除(&R)\tDel"),
      MenuItem::makeSeparator(),
      MenuItem::command(kCut, "剪切(&T)\tCtrl+X"),
      MenuItem::command(kCopy, "复制(&C)\tCtrl+C"),
      MenuItem::command(kPaste, "粘贴(&P)\tCtrl+V"),
      MenuItem::makeSeparator(),
  };
  if (!platform::resources().menu(kTreeMenu)) {
    std::vector<MenuItem> items = itemCommands;
    items.insert(items.end(), {
        MenuItem::command(kHelp, "帮助(&H)\tF1"),
        MenuItem::command(kCalculator, "计算器(&B)\tF12"),
    });
    platform::resources().setMenu(kTreeMenu, {MenuItem::makePopup("树视右键菜单", items)});
  }
  if (platform::resources().menu(kListMenu)) return;
  std::vector<MenuItem> items = itemCommands;
  items.insert(items.end(), {
      MenuItem::command(kSelectAll, "全选(&A)\tCtrl+A"),
      MenuItem::command(kInvert, "反向选择(&F)\tCtrl+R"),
      MenuItem::makeSeparator(),
      MenuItem::command(kFind, "查找(&F)\tCtrl+F"),
      MenuItem::command(kFindNext, "查找下一个(&E)\tF3"),
      MenuItem::makeSeparator(),
      MenuItem::command(kHelp, "帮助(&H)\tF1"),
      MenuItem::command(kCalculator, "计算器(&B)\tF12"),
      MenuItem::makeSeparator(),
      MenuItem::command(kPrint, "打印 ...\tCtrl+P"),
      MenuItem::command(kPageSetup, "打印页面设置 ..."),
      MenuItem::command(kPrintSetup, "打印机设置 ..."),
      MenuItem::makeSeparator(),
      MenuItem::command(kViewLargeIcon, "大图标(&G)"),
      MenuItem::command(kViewSmallIcon, "小图标(&M)"),
      MenuItem::command(kViewList, "列表(&L)"),
      MenuItem::command(kViewReport, "详细资料(&D)"),
  });
  platform::resources().setMenu(kListMenu, {MenuItem::makePopup("列表框右键菜单", items)});
}

namespace {

// The list icons loaded so far, by resource number, for the style they
// were made with. Lists and trees load their icons again at every refresh;
// each number's image is read once. Emptied when the application object
// goes, so that no image outlives it.
struct ListIconCache {
  QHash<int, QIcon> icons;
  // Only compared with the current style, to notice a change.
  QStyle* style = nullptr;
  bool emptiedAtExit = false;

  static ListIconCache& instance() {
    // Created with new and not deleted, so no icon destructor runs during static destruction, when
    // the application object is gone. The post routine set up in add() empties the hash in time
    // instead.
    static ListIconCache* cache = new ListIconCache;
    return *cache;
  }
  void add(int id, const QIcon& icon) {
    // The routine is registered with the first icon and clears this flag when it runs, so a second
    // application object in the same process registers it again. qAddPostRoutine takes a plain
    // function pointer, so the lambda captures nothing and goes through instance().
    if (!emptiedAtExit) {
      emptiedAtExit = true;
      qAddPostRoutine([] {
        ListIconCache& c = instance();
        c.icons.clear();
        c.style = nullptr;
        c.emptiedAtExit = false;
      });
    }
    icons.insert(id, icon);
  }
};

}  // namespace

QIcon QzListIcon(int id) {
  ListIconCache& cache = ListIconCache::instance();
  QStyle* style = QApplication::style();
  // The fallback icon comes from the style, so a change of style drops the whole cache. The
  // pointer starts as null, which sends the first call through here too, with nothing to clear.
  if (cache.style != style) {
    cache.icons.clear();
    cache.style = style;
  }
  if (const auto found = cache.icons.constFind(id); found != cache.icons.cend()) return *found;
  // Icons by resource number, where the program's resources provide them
  // under the icon search path; else the style's file icon.
  const QIcon icon = [id, style] {
    // For id 128 this tries qzicons:128.png, then qzicons:128.svg. The fallback is cached like a
    // found file, so a file that appears later is not picked up until the cache is emptied.
    for (const char* ext : {".png", ".svg"}) {
      const QString name = QStringLiteral("qzicons:%1%2").arg(id).arg(QLatin1String(ext));
      if (QFile::exists(name)) return QIcon(name);
    }
    return style->standardIcon(QStyle::SP_FileIcon);
  }();
  cache.add(id, icon);
  return icon;
}

namespace {

// Draws the grid lines of the report view when the list asks for them.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(CQzListCtrl* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // The style bits are read at each paint, so AddExtendedStyle only has to repaint the
    // viewports.
    if (!(owner_->GetExtendedStyle() & LVS_EX_GRIDLINES)) return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    // Only the right and bottom edges are drawn; the neighbours above and to the left supply the
    // other two, so no line is doubled.
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }

 private:
  CQzListCtrl* owner_;
};

// The large-icon view draws its cells itself: the icon centred at the top,
// the row's check box (with the check-box style) beside the icon's lower
// left corner as a state image, and the whole name below, broken between
// characters over as many lines as it needs, never shortened. The other
// modes of the view are drawn as Qt draws them.
class IconDelegate : public QStyledItemDelegate {
 public:
  // kLines only sizes the grid cell. It does not limit the name, which TextArea lets run on below.
  static constexpr int kIcon = 32, kPad = 4, kCheck = 16, kLines = 3;
  static constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere;

  IconDelegate(CQzListCtrl* owner, QListView* view)
      : QStyledItemDelegate(view), owner_(owner), view_(view) {}

  // The grid of the large-icon view for a font: six characters a line,
  // three lines of name below the icon.
  static QSize GridFor(const QFontMetrics& fm) {
    // Six wide characters measure one line. If each is 14 pixels wide, the text needs 84 + 8 = 92,
    // which beats both 84 and the 32 + 2 * (16 + 8) = 80 for an icon with room for a check box on
    // either side. With a line spacing of 18 the height is 4 + 32 + 4 + 54 + 4 = 98.
    const int text = fm.horizontalAdvance(QString(6, QChar(0x5B57))) + 2 * kPad;
    const int width = std::max({84, text, kIcon + 2 * (kCheck + 2 * kPad)});
    return {width, kPad + kIcon + kPad + kLines * fm.lineSpacing() + kPad};
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!IconMode()) return QStyledItemDelegate::sizeHint(option, index);
    const QSize grid = view_->gridSize();
    const QRect text = TextBounds(option, index, QRect(QPoint(0, 0), grid));
    // In a cell at the origin the icon covers y 4 to 35 and the name starts at 40. One line of 18
    // pixels ends at 57, so the height is 57 + 1 + 4 = 62; the + 1 is there because
    // QRect::bottom() is the last row inside the rectangle.
    return {grid.width(), std::max(text.bottom() + 1 + kPad, kPad + kIcon + kPad)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!IconMode()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    // The view hands over geometry and state; this adds the row's icon, text and check state from
    // the model, which the drawing below reads.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    const QRect icon = IconRect(opt.rect);
    if (!opt.icon.isNull())
      opt.icon.paint(painter, icon, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
    if (Checkable(index)) {
      // Drawn from a copy, so that the smaller rectangle and the on or off flag do not reach the
      // drawing of the name. The focus flag is taken out because the focus frame belongs round the
      // name.
      QStyleOptionViewItem check = opt;
      check.rect = CheckRect(opt.rect);
      check.state &= ~QStyle::State_HasFocus;
      check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
      style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
    // The highlight and the focus frame follow the measured name, 2 pixels wider on both sides,
    // and not the whole cell.
    const QRect text = TextBounds(opt, index, opt.rect);
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (selected) painter->fillRect(text.adjusted(-2, 0, 2, 0), opt.palette.brush(group, QPalette::Highlight));
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // Uses the same area and flags as TextBounds measured with, so the lines break at the same
    // characters and the highlight fits the text.
    painter->drawText(TextArea(opt.rect), kTextFlags, opt.text);
    if (opt.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(opt);
      focus.rect = text.adjusted(-2, 0, 2, 0);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }

  // Returning true tells the view that the event was used up. The new state goes through
  // QzListModel::setData, which asks OnCheckChanging, so a refusal leaves the box as it is.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (!IconMode()) return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!Checkable(index)) return false;
    const Qt::CheckState state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    const Qt::CheckState flipped = state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease: {
        // Only the release flips the box. Press and double-click inside it are used up without
        // effect, so one click changes the state once. A click elsewhere in the cell returns
        // false.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !CheckRect(option.rect).contains(mouse->position().toPoint()))
          return false;
        if (event->type() == QEvent::MouseButtonRelease)
          model->setData(index, flipped, Qt::CheckStateRole);
        return true;
      }
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
        return model->setData(index, flipped, Qt::CheckStateRole);
      }
      default: return false;
    }
  }

 private:
  // SetViewType gives the small-icon and list modes QListView::ListMode, so this is true for the
  // large-icon mode alone.
  bool IconMode() const { return view_->viewMode() == QListView::IconMode; }
  bool Checkable(const QModelIndex& index) const {
    return (owner_->GetExtendedStyle() & LVS_EX_CHECKBOXES) && index.data(Qt::CheckStateRole).isValid();
  }
  static QRect IconRect(const QRect& cell) {
    return {cell.left() + (cell.width() - kIcon) / 2, cell.top() + kPad, kIcon, kIcon};
  }
  // In a cell 92 wide at x 0 the icon starts at 30, so the box covers x 12 to 27 and shares the
  // icon's bottom edge. paint and editorEvent both take the rectangle from here, so the spot that
  // reacts is the spot that is drawn.
  static QRect CheckRect(const QRect& cell) {
    const QRect icon = IconRect(cell);
    return {icon.left() - kCheck - 2, icon.bottom() + 1 - kCheck, kCheck, kCheck};
  }
  // The height of 65536 stands for no limit, so a long name wraps over as many lines as it needs.
  // Code that wants the real extent calls TextBounds.
  static QRect TextArea(const QRect& cell) {
    return QRect(cell.left() + kPad, IconRect(cell).bottom() + 1 + kPad, cell.width() - 2 * kPad,
                 1 << 16);
  }
  // Where the name lies when drawn in the cell.
  QRect TextBounds(const QStyleOptionViewItem& option, const QModelIndex& index, const QRect& cell) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect area = TextArea(cell);
    if (text.isEmpty()) return {area.topLeft(), QSize(0, 0)};
    const QFontMetrics fm(option.font);
    const QRect used = fm.boundingRect(area, kTextFlags, text);
    // The intersection limits only the width to the text area; the height stays as measured.
    return used.intersected(QRect(area.left(), area.top(), area.width(), used.height()));
  }

  CQzListCtrl* owner_;
  QListView* view_;
};

// The two views share the key, mouse and menu handling of the list; Qt's
// own keyboard search is off so that it does not fight the type-ahead.
template <class Base>
class ListView : public Base {
 public:
  explicit ListView(CQzListCtrl* owner) : Base(owner), owner_(owner) {}
  void keyboardSearch(const QString&) override {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // A command can delete the list and this view with it, so the pointer is tested before the
    // base class gets the key.
    QPointer<QWidget> self(this);
    // A key whose command failed counts as consumed: Qt's own meaning of it
    // does not run after the message.
    bool consumed = true;
    QzRunGuarded([&] {
      consumed = owner_->HandleKeyPress(e->key(), e->modifiers(), e->text());
      return true;
    });
    if (consumed) {
      e->accept();
      return;
    }
    if (self) Base::keyPressEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The list has to note the selected rows before the base class changes them;
    // HandleMouseRelease compares against that note.
    owner_->HandleMousePress(e->modifiers());
    Base::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The row is looked up before the base class handles the release, but the list is told
    // afterwards, so its change to the selection is the last one. Empty space is passed as -1.
    const QModelIndex index = this->indexAt(e->position().toPoint());
    Base::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
      owner_->HandleMouseRelease(index.isValid() ? index.row() : -1, e->modifiers());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Slots connected to the view's double-click signals run inside the base call and may delete
    // the view.
    QPointer<QWidget> self(this);
    Base::mouseDoubleClickEvent(e);
    if (self && e->button() == Qt::LeftButton) owner_->HandleDoubleClick();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    QPoint pos = e->globalPos();
    // A menu asked for by key opens at the centre of the current row, or 4 pixels inside the
    // viewport's corner when no current row has a rectangle.
    if (e->reason() == QContextMenuEvent::Keyboard) {
      const QModelIndex cur = this->currentIndex();
      const QRect r = cur.isValid() ? this->visualRect(cur) : QRect();
      pos = this->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(4, 4));
    }
    owner_->ShowContextMenu(pos);
    e->accept();
  }

 private:
  CQzListCtrl* owner_;
};

}  // namespace

// The item model of a list: check boxes shown only with the check-box
// style and changed only when the list agrees, icons by image index.
class QzListModel : public QStandardItemModel {
 public:
  explicit QzListModel(CQzListCtrl* owner) : QStandardItemModel(owner), owner_(owner) {}

  QVariant data(const QModelIndex& index, int role) const override {
    // AddRow stores a check state on its rows whatever the style. Hiding it here means that
    // turning the style on later shows the boxes without touching the rows; an invalid value tells
    // the views to draw none.
    if (role == Qt::CheckStateRole &&
        (!(owner_->m_nExStyle & LVS_EX_CHECKBOXES) || index.column() != 0))
      return {};
    if (role == Qt::DecorationRole && index.column() == 0) {
      bool ok = false;
      // The image number is turned into an icon at each read, so rows follow when LoadImages
      // replaces m_icons. With three icons, 0 to 2 give an icon; a missing number or 3 gives none.
      const int image = QStandardItemModel::data(index, kImageRole).toInt(&ok);
      if (ok && image >= 0 && image < static_cast<int>(owner_->m_icons.size()))
        return owner_->m_icons[static_cast<size_t>(image)];
      return {};
    }
    return QStandardItemModel::data(index, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QStandardItemModel::flags(index);
    // Standard items are editable and can be dragged by default, so those flags are taken away
    // before the check box is allowed where the style asks for it.
    f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled);
    if ((owner_->m_nExStyle & LVS_EX_CHECKBOXES) && index.column() == 0)
      f |= Qt::ItemIsUserCheckable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    // While m_bInternalCheck is set, states are stored without asking the list.
    if (role == Qt::CheckStateRole && !owner_->m_bInternalCheck) {
      const bool ticked = value.toInt() == Qt::Checked;
      const bool now = QStandardItemModel::data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
      // Setting a box to the state it already has counts as success without a question, so
      // OnCheckChanging hears only of real changes.
      if (ticked == now) return true;
      // A box the user ticks through the view: a failure of the list's
      // answer is shown here, before it could reach Qt's item view handling,
      // and the box stays. A box the program sets (SetItemImageState) hands
      // the failure to its caller.
      const int row = index.row();
      const bool allowed = owner_->m_bCheckFromProgram
                               ? owner_->OnCheckChanging(row, ticked)
                               : QzRunGuarded([&] { return owner_->OnCheckChanging(row, ticked); });
      if (!allowed) return false;
    }
    return QStandardItemModel::setData(index, value, role);
  }

 private:
  CQzListCtrl* owner_;
};

void QzSetListPrintHandler(QzListPrintHandler handler) {
  // An empty handler brings back the built-in QzRunListPrint; it does not switch printing off.
  printHandler() = handler ? std::move(handler) : QzListPrintHandler(QzRunListPrint);
}

CQzListCtrl::CQzListCtrl(QWidget* parent) : QWidget(parent) {
  m_pModel = new QzListModel(this);
  m_pSelection = new QItemSelectionModel(m_pModel, this);
  m_pStack = new QStackedWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pStack);

  m_pReport = new ListView<QTreeView>(this);
  m_pIcons = new ListView<QListView>(this);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_pReport),
                               static_cast<QAbstractItemView*>(m_pIcons)}) {
    // setModel gives the view a selection model of its own, and setSelectionModel does not delete
    // the one it replaces, so both earlier ones are deleted by hand. The shared one has to be set
    // after setModel, which would otherwise replace it.
    QItemSelectionModel* own = v->selectionModel();
    v->setModel(m_pModel);
    delete v->selectionModel();
    delete own;
    v->setSelectionModel(m_pSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setDragEnabled(false);
    v->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_pStack->addWidget(v);
  }
  m_pReport->setRootIsDecorated(false);
  // Lets the tree view take one row's height for the whole list instead of measuring row by row,
  // so rows must not differ in height.
  m_pReport->setUniformRowHeights(true);
  m_pReport->setAllColumnsShowFocus(true);
  m_pReport->setItemsExpandable(false);
  m_pReport->header()->setStretchLastSection(false);
  m_pReport->header()->setSectionsMovable(false);
  m_pReport->setItemDelegate(new GridDelegate(this, m_pReport));
  m_pIcons->setModelColumn(0);
  m_pIcons->setItemDelegate(new IconDelegate(this, m_pIcons));
  // Needs both views in the stack, because it picks the page to show and the focus proxy.
  SetViewType(LVS_REPORT);
  // The owner's slots read the year file: a failure there is shown here and
  // goes no further into the view's handling of the click or key that moved
  // the selection.
  connect(m_pSelection, &QItemSelectionModel::selectionChanged, this, [this] {
    QzRunGuarded([this] {
      emit selectionChanged();
      return true;
    });
  });
}

CQzListCtrl::~CQzListCtrl() = default;

// ---- set-up ----

void CQzListCtrl::Init() {
  // These hooks belong to the subclass. Called from this class's constructor they would give the
  // base answers, so Init has to run on the finished object.
  m_nClipFormat = GetClipboardFormat();
  m_strDataFile = GetDataFileName();
  LoadImages();
}

void CQzListCtrl::LoadImages() {
  std::vector<int> ids;
  GetIconIds(ids);
  // Without ids the icons loaded before stay. Otherwise the position in the list becomes the image
  // number for AddRow: ids {210, 215} make 210 image 0 and 215 image 1.
  if (ids.empty()) return;
  m_icons.clear();
  for (int id : ids) m_icons.push_back(QzListIcon(id));
  m_nIcons = static_cast<int>(ids.size());
}

void CQzListCtrl::InsertColumns(const std::vector<int>& widths,
                                const std::vector<std::string>& titles) {
  const int n = static_cast<int>(widths.size());
  // One column remains even for an empty list of widths, since column 0 carries the check state,
  // image number and item data. The columns must exist before resizeSection can set their widths.
  m_pModel->setColumnCount(std::max(n, 1));
  for (int i = 0; i < n; ++i) {
    auto* header = new QStandardItem(i < static_cast<int>(titles.size()) ? qs(titles[static_cast<size_t>(i)]) : QString());
    const int fmt = GetColumnFormat(i);
    header->setTextAlignment((fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                              : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                     : Qt::AlignLeft) |
                             Qt::AlignVCenter);
    m_pModel->setHorizontalHeaderItem(i, header);
    m_pReport->header()->resizeSection(i, widths[static_cast<size_t>(i)]);
  }
  m_nColumns = n;
}

int CQzListCtrl::AddRow(const std::vector<std::string>& texts, int image) {
  // A row without texts is not added. Otherwise the row is fitted to the columns: with three
  // columns, two texts leave the third cell empty and five texts lose the last two.
  if (texts.empty()) return -1;
  const int columns = std::max(m_nColumns, 1);
  QList<QStandardItem*> items;
  for (int i = 0; i < columns; ++i) {
    auto* item = new QStandardItem(i < static_cast<int>(texts.size()) ? qs(texts[static_cast<size_t>(i)]) : QString());
    const int fmt = i < m_nColumns ? GetColumnFormat(i) : LVCFMT_LEFT;
    item->setTextAlignment((fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                            : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                   : Qt::AlignLeft) |
                           Qt::AlignVCenter);
    if (i == 0) {
      item->setData(Qt::Unchecked, Qt::CheckStateRole);
      if (image >= 0) item->setData(image, kImageRole);
    }
    items.append(item);
  }
  m_bInternalCheck = true;
  // The model owns the items from here on. The new row is the last one, which gives the index
  // returned below.
  m_pModel->appendRow(items);
  m_bInternalCheck = false;
  return m_pModel->rowCount() - 1;
}

void CQzListCtrl::AddExtendedStyle(unsigned bits) {
  m_nExStyle |= bits;
  m_pReport->viewport()->update();
  m_pIcons->viewport()->update();
}

// ---- selection and search ----

int CQzListCtrl::SelectItemByText(const std::string& text, bool sorted) {
  const int n = GetItemCount();
  if (n == 0) return -1;
  int found = -1;
  // With sorted set, the rows must be in ascending GBK order, and the first one not below the text
  // is taken: among A, C, E the text B finds C, and F falls back to the last row, E. Without it
  // only an equal text counts, else -1. The row is added to the selection, so a caller wanting it
  // alone clears first.
  for (int row = 0; row < n && found < 0; ++row) {
    const std::string t = GetItemText(row, 0);
    if (sorted ? platform::text::gbkCompare(t, text) >= 0 : t == text) found = row;
  }
  if (found < 0 && sorted) found = n - 1;
  if (found < 0) return -1;
  SetItemSelected(found, true);
  EnsureVisible(found);
  return found;
}

int CQzListCtrl::SelectTexts(const std::vector<std::string>& texts) {
  // Each text selects the first row showing it that no earlier copy of the
  // text took. The rows are selected in one step (runs of adjacent rows as
  // one range), so that the owner hears of the change once and not once
  // per row, which on a list of thousands of rows took minutes.
  std::unordered_map<std::string, int> left;
  // Counts the copies still wanted: texts A, A, B may take two rows showing A and one showing B.
  for (const std::string& t : texts) ++left[t];
  QItemSelection rows;
  int matched = 0, last = -1, runStart = -1;
  // Adds the rows runStart to last as one range. Matches at 2, 3, 4 and 7 give the ranges 2 to 4
  // and 7. Column 0 is enough, as the Rows flag below widens the ranges to whole rows.
  auto closeRun = [&] {
    if (runStart >= 0) rows.select(m_pModel->index(runStart, 0), m_pModel->index(last, 0));
  };
  const int n = GetItemCount();
  for (int row = 0; row < n && matched < static_cast<int>(texts.size()); ++row) {
    const auto found = left.find(GetItemText(row, 0));
    if (found == left.end() || found->second == 0) continue;
    --found->second;
    ++matched;
    if (runStart < 0 || last != row - 1) {
      closeRun();
      runStart = row;
    }
    last = row;
  }
  // With no match the earlier selection and the current row stay as they were.
  if (matched == 0) return 0;
  // The last run is still open when the loop ends; without this call its rows would be lost.
  closeRun();
  m_pSelection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // NoUpdate moves the current row without changing the selection just made.
  m_pSelection->setCurrentIndex(m_pModel->index(last, 0), QItemSelectionModel::NoUpdate);
  EnsureVisible(last);
  return matched;
}

int CQzListCtrl::GetFirstSelected() const {
  for (int row = 0; row < GetItemCount(); ++row)
    if (IsItemSelected(row)) return row;
  return -1;
}

bool CQzListCtrl::SetItemImageState(int row, int n) {
  if (row < 0 || row >= GetItemCount()) return false;
  // Tells QzListModel::setData to call OnCheckChanging unguarded, so that a failure reaches this
  // method's caller. The rollback restores the flag even when an exception passes through. A
  // refused change returns false.
  const QScopedValueRollback<bool> fromProgram(m_bCheckFromProgram, true);
  return m_pModel->setData(m_pModel->index(row, 0), n ? Qt::Checked : Qt::Unchecked,
                           Qt::CheckStateRole);
}

bool CQzListCtrl::IsItemChecked(int row) const {
  if (row < 0 || row >= GetItemCount()) return false;
  // Reads the item directly and not through the model's data(), so the stored state is found even
  // while the check-box style is off.
  return m_pModel->item(row, 0)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CQzListCtrl::FindNext() {
  const int n = GetItemCount();
  if (n == 0) return;
  const int column = QzListSearchColumn(*this);
  for (int i = 1; i <= n; ++i) {
    // Begins after the row found last and comes to that row itself at the end: with five rows and
    // row 3 found, the order is 4, 0, 1, 2, 3. The second modulo keeps the index in range even for
    // a negative m_nFoundRow.
    const int row = ((m_nFoundRow + i) % n + n) % n;
    std::string text = GetItemText(row, column);
    // In this mode m_strFind holds typed initials, so it is compared with the initials of the
    // row's text.
    if (m_bPinyinFind) text = GetPinyinInitials(text);
    if (text.find(m_strFind) != std::string::npos) {
      m_nFoundRow = row;
      ClearSelection();
      EnsureVisible(row);
      SetItemSelected(row, true);
      return;
    }
  }
  // When nothing matches, the selection and m_nFoundRow are left alone.
  platform::messageBox("没有查找到含 “" + m_strFind + "”的项！", "");
}

bool CQzListCtrl::GetPrintTarget(int* key, std::string* title) {
  // Without a data file there is nothing to print from. Otherwise GetPrintKey answers first, and
  // only when it declines does the owning dialog supply the key and title.
  if (m_strDataFile.empty()) return false;
  if (GetPrintKey(key, title)) return true;
  // The owning dialog: the first dialog up the parent chain.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<QDialog*>(w)) {
      // The nearest dialog decides. If it is not a CQzDlg it has no template number to offer, and
      // the search ends here instead of going on to an outer dialog.
      auto* dlg = qobject_cast<CQzDlg*>(w);
      if (!dlg) return false;
      *key = dlg->m_nTemplateID;
      *title = ss(dlg->windowTitle());
      return true;
    }
    if (w->isWindow()) break;
  }
  return false;
}

bool CQzListCtrl::CanPrint() {
  int key = 0;
  std::string title;
  return GetPrintTarget(&key, &title);
}

// ---- list view operations ----

int CQzListCtrl::GetItemCount() const { return m_pModel->rowCount(); }

std::string CQzListCtrl::GetItemText(int row, int column) const {
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= m_pModel->columnCount())
    return {};
  const QStandardItem* item = m_pModel->item(row, column);
  return item ? ss(item->text()) : std::string();
}

void CQzListCtrl::SetItemText(int row, int column, const std::string& text) {
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= m_pModel->columnCount()) return;
  if (QStandardItem* item = m_pModel->item(row, column)) item->setText(qs(text));
  else m_pModel->setItem(row, column, new QStandardItem(qs(text)));
}

// Removes only the rows; the model's clear() would also drop the columns and headers that
// InsertColumns made.
void CQzListCtrl::DeleteAllItems() { m_pModel->removeRows(0, m_pModel->rowCount()); }

bool CQzListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  return m_pModel->removeRow(row);
}

long long CQzListCtrl::GetItemData(int row) const {
  if (row < 0 || row >= GetItemCount()) return 0;
  // A row whose data was not set gives 0, the same answer as a row outside the list.
  return m_pModel->item(row, 0)->data(kDataRole).toLongLong();
}

void CQzListCtrl::SetItemData(int row, long long data) {
  if (row < 0 || row >= GetItemCount()) return;
  m_pModel->item(row, 0)->setData(data, kDataRole);
}

int CQzListCtrl::GetSelectedCount() const { return static_cast<int>(GetSelectedRows().size()); }

std::vector<int> CQzListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  // Walking the rows gives ascending order whatever order the user clicked in, and
  // GetSelectedItems passes the texts on in that order.
  for (int row = 0; row < GetItemCount(); ++row)
    if (IsItemSelected(row)) rows.push_back(row);
  return rows;
}

bool CQzListCtrl::IsItemSelected(int row) const {
  // isRowSelected wants the whole row selected, which is why the select calls in this class carry
  // the Rows flag.
  return row >= 0 && row < GetItemCount() && m_pSelection->isRowSelected(row, QModelIndex());
}

void CQzListCtrl::SetItemSelected(int row, bool selected) {
  if (row < 0 || row >= GetItemCount()) return;
  const QModelIndex index = m_pModel->index(row, 0);
  if (selected) {
    m_pSelection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Makes the row current without dropping other selected rows.
    m_pSelection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  } else {
    m_pSelection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // The current mark is removed only when it sits on this row; elsewhere it stays.
    if (m_pSelection->currentIndex().row() == row)
      m_pSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

void CQzListCtrl::ClearSelection() {
  m_pSelection->clearSelection();
  m_pSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CQzListCtrl::EnsureVisible(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  currentView()->scrollTo(m_pModel->index(row, 0));
}

int CQzListCtrl::GetColumnWidth(int column) const {
  if (column < 0 || column >= m_pModel->columnCount()) return 0;
  return m_pReport->header()->sectionSize(column);
}

void CQzListCtrl::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= m_pModel->columnCount()) return;
  m_pReport->header()->resizeSection(column, width);
}

void CQzListCtrl::SetViewType(int type) {
  // Keeps the view type out of a whole style value: 5 & 3 is 1, the report view.
  m_nViewType = type & 3;
  if (m_nViewType == LVS_REPORT) {
    m_pStack->setCurrentWidget(m_pReport);
  } else {
    if (m_nViewType == LVS_ICON) {
      m_pIcons->setViewMode(QListView::IconMode);
      m_pIcons->setIconSize(QSize(IconDelegate::kIcon, IconDelegate::kIcon));
      m_pIcons->setFlow(QListView::LeftToRight);
      // The grid follows the font's metrics at the time of this call.
      m_pIcons->setGridSize(IconDelegate::GridFor(m_pIcons->fontMetrics()));
      m_pIcons->setWordWrap(true);
    } else {
      m_pIcons->setViewMode(QListView::ListMode);
      m_pIcons->setIconSize(QSize(16, 16));
      // An empty size switches the large-icon grid off again. setViewMode does not reset
      // properties that were set explicitly, so this branch has to undo them itself.
      m_pIcons->setGridSize(QSize());
      m_pIcons->setWordWrap(false);
      // Small icons fill row by row, the list mode column by column.
      m_pIcons->setFlow(m_nViewType == LVS_SMALLICON ? QListView::LeftToRight
                                                     : QListView::TopToBottom);
      m_pIcons->setSpacing(2);
    }
    m_pIcons->setWrapping(true);
    m_pIcons->setResizeMode(QListView::Adjust);
    // Qt's icon mode lets items be moved unless told otherwise, so this and the drag setting keep
    // the icons in their places.
    m_pIcons->setMovement(QListView::Static);
    m_pIcons->setDragEnabled(false);
    m_pStack->setCurrentWidget(m_pIcons);
  }
  const bool hadFocus = m_pStack->hasFocus() || (focusProxy() && focusProxy()->hasFocus());
  // Focus given to the list goes on to its proxy, so the proxy has to change with the mode or
  // setFocus would address the hidden view.
  setFocusProxy(currentView());
  if (hadFocus) currentView()->setFocus();
}

void CQzListCtrl::SetSingleSelection(bool single) {
  // The flag also turns select-all and invert off in IsCommandEnabled. Both views get the mode,
  // since either may be shown later.
  m_bSingleSel = single;
  const auto mode = single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
  m_pReport->setSelectionMode(mode);
  m_pIcons->setSelectionMode(mode);
}

QAbstractItemView* CQzListCtrl::currentView() const {
  return m_nViewType == LVS_REPORT ? static_cast<QAbstractItemView*>(m_pReport)
                                   : static_cast<QAbstractItemView*>(m_pIcons);
}

// ---- commands ----

namespace {

void runListPrint(CQzListCtrl* list, int command);

// Runs work started by the user, shown as a message when it fails.
void guarded(const std::function<void()>& work) {
  QzRunGuarded([&] {
    work();
    return true;
  });
}

}  // namespace

bool CQzListCtrl::OnCommand(int id) {
  // Stays false when the command fails with an exception, because the assignment is then not
  // reached.
  bool handled = false;
  guarded([&] { handled = RunCommand(id); });
  return handled;
}

bool CQzListCtrl::RunCommand(int id) {
  // A command taken here does not reach the switch. IsCommandEnabled is not asked in this method:
  // HandleKeyPress asks it for keys and BuildContextMenu for menu entries, so code that sends a
  // command directly has to ask for itself.
  if (QzRunItemCommand(this, id)) return true;
  switch (id) {
    case kSelectAll: SelectAll(); return true;
    case kInvert: InvertSelection(); return true;
    case kFind: OnFind(); return true;
    case kFindNext: FindNext(); return true;
    case kCalculator: RunCalculator(); return true;
    case kPrint: OnPrint(); return true;
    case kPrintDirect: runListPrint(this, kPrintDirect); return true;
    case kPageSetup: OnPageSetup(); return true;
    case kPrintSetup: OnPrintSetup(); return true;
    case kViewLargeIcon: SetViewType(LVS_ICON); return true;
    case kViewSmallIcon: SetViewType(LVS_SMALLICON); return true;
    case kViewList: SetViewType(LVS_LIST); return true;
    case kViewReport: SetViewType(LVS_REPORT); return true;
    case kBack: OnBack(); return true;
    case kForward: OnForward(); return true;
    default: return false;
  }
}

int CQzListCtrl::GetSelectedItems(std::vector<std::string>& texts) {
  texts.clear();
  for (int row : GetSelectedRows()) texts.push_back(GetItemText(row, 0));
  return static_cast<int>(texts.size());
}

void CQzListCtrl::CopyToClipboard(bool cut) {
  std::vector<std::string> texts;
  // With nothing selected the clipboard keeps its content. A cut only marks the text written; the
  // rows stay in the list.
  if (GetSelectedItems(texts) <= 0) return;
  // A failing write is silent.
  SetClipboardText(QzItemClipboardText(cut, m_strDataFile, texts), m_nClipFormat, this);
}

int CQzListCtrl::ReadClipboard(std::vector<std::string>& texts, bool* cut) {
  texts.clear();
  std::string name;
  bool isCut = false;
  // When the read fails, the caller's cut flag and m_strPasteSource keep their old values.
  if (!QzReadItemClipboard(m_nClipFormat, this, &name, &texts, &isCut)) return 0;
  m_strPasteSource = name;
  if (cut) *cut = isCut;
  // Items that were cut can be taken once, so the clipboard is emptied after the read; copied
  // items can be read again.
  if (isCut) EmptyClipboard();
  return static_cast<int>(texts.size());
}

void CQzListCtrl::PrepareContextMenu(QMenu*) {}

bool CQzListCtrl::IsCommandAllowed(int) { return true; }

bool CQzListCtrl::IsCommandEnabled(int id) {
  // Gives the starting answer for the item commands; the cases below replace it for the list's own
  // commands.
  bool builtIn = QzItemCommandReady(id, GetSelectedCount() > 0, m_nClipFormat);
  switch (id) {
    case kForward: builtIn = GetSelectedCount() == 1; break;
    case kInvert:
    case kSelectAll: builtIn = GetItemCount() > 0 && !m_bSingleSel; break;
    case kPageSetup:
    case kPrint:
    case kPrintDirect: builtIn = CanPrint(); break;
    // Finding the next match needs a text from an earlier search.
    case kFindNext: builtIn = !m_strFind.empty() && GetItemCount() > 0; break;
    case kFind: builtIn = GetItemCount() > 0; break;
    default: break;
  }
  // IsCommandAllowed can only refuse what the built-in rule grants; it cannot enable more.
  return builtIn && IsCommandAllowed(id);
}

unsigned CQzListCtrl::GetClipboardFormat() { return 512; }
// An empty name means no data file, and GetPrintTarget then refuses to print.
std::string CQzListCtrl::GetDataFileName() { return {}; }
int CQzListCtrl::GetColumnFormat(int) { return LVCFMT_LEFT; }
void CQzListCtrl::GetIconIds(std::vector<int>&) {}

// False sends GetPrintTarget on to the owning dialog.
bool CQzListCtrl::GetPrintKey(int* key, std::string* title) {
  *key = 0;
  title->clear();
  return false;
}

void CQzListCtrl::OnNewItem() {}
void CQzListCtrl::OnOpenItem() {}
void CQzListCtrl::OnModifyItem() {}
void CQzListCtrl::OnDeleteItem() {}
void CQzListCtrl::OnCut() { CopyToClipboard(true); }
void CQzListCtrl::OnCopy() { CopyToClipboard(false); }
void CQzListCtrl::OnPaste() {}

void CQzListCtrl::SelectAll() {
  const int n = GetItemCount();
  if (n == 0) return;
  // One range from the first to the last row, so the change is made in one step.
  m_pSelection->select(QItemSelection(m_pModel->index(0, 0), m_pModel->index(n - 1, 0)),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // An existing current row stays where it is; row 0 becomes current only when there is none.
  if (!m_pSelection->currentIndex().isValid())
    m_pSelection->setCurrentIndex(m_pModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

int CQzListCtrl::InvertSelection() {
  const int n = GetItemCount();
  if (n > 0)
    m_pSelection->select(QItemSelection(m_pModel->index(0, 0), m_pModel->index(n - 1, 0)),
                         QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
  // The old current row may now be unselected, so the mark moves to the first selected row, or
  // away if none is left. With four rows and row 1 selected, rows 0, 2 and 3 become selected and
  // row 0 current. The result is the number of rows, not of selected ones.
  const int first = GetFirstSelected();
  m_pSelection->setCurrentIndex(first >= 0 ? m_pModel->index(first, 0) : QModelIndex(),
                                QItemSelectionModel::NoUpdate);
  return n;
}

void CQzListCtrl::OnBack() {}
void CQzListCtrl::OnForward() {}

namespace {

// Runs the list printing on the list's data file: the application's own
// connection when it is the same file, else a connection of its own.
void runListPrint(CQzListCtrl* list, int command) {
  QzListPrintRequest request;
  request.list = list;
  request.command = command;
  if (!list->GetPrintTarget(&request.key, &request.title)) return;
  if (!printHandler()) return;
  // Declared here so that it outlives the handler call, as the request may point to it. A handler
  // must therefore finish with request.db before it returns.
  platform::db::Database own;
  platform::db::Database* app = QzGetDatabase();
  if (app && app->isOpen() && QzIsSameFile(app->name(), list->m_strDataFile)) {
    request.db = app;
  } else {
    if (!OpenDaoDatabase(&own, list->m_strDataFile)) {
      platform::messageBox("打开数据库：" + list->m_strDataFile + " 失败！", "");
      return;
    }
    request.db = &own;
  }
  printHandler()(request);
}

}  // namespace

void CQzListCtrl::OnPrint() { runListPrint(this, kPrint); }
void CQzListCtrl::OnPageSetup() { runListPrint(this, kPageSetup); }

void CQzListCtrl::OnPrintSetup() {
  // Printer setup goes to the application's command dispatch instead of the print handler, and
  // needs no data file or print key. Without an application object nothing happens.
  if (platform::Application* app = platform::Application::instance())
    app->dispatchCommand(kPrintSetup);
}

// Accepts the change; an override that returns false keeps the box in its old state.
bool CQzListCtrl::OnCheckChanging(int, bool) { return true; }

// ---- context menu ----

QMenu* CQzListCtrl::BuildContextMenu() {
  // The owning pointer frees the menu if a hook throws; release() then hands it to the caller.
  // PrepareContextMenu comes before the enabling step, so that entries it adds get their state
  // from IsCommandEnabled too.
  std::unique_ptr<QMenu> menu(QzLoadCommandMenu(this, kListMenu));
  PrepareContextMenu(menu.get());
  QzEnableMenuCommands(menu.get(), [this](int id) { return IsCommandEnabled(id); });
  return menu.release();
}

void CQzListCtrl::ShowContextMenu(const QPoint& globalPos) {
  // The position and the flag tell OnFind which column the menu was opened over; the next key
  // press clears the flag.
  m_ptMenu = globalPos;
  m_bFromMenu = true;
  QPointer<CQzListCtrl> self(this);
  // The hooks that prepare the menu and the command chosen (a subclass's
  // own OnCommand included) fail into a message, not into Qt's handling of
  // the menu event.
  guarded([&] {
    const int id = QzExecCommandMenu(BuildContextMenu(), globalPos);
    // The list may be gone by the time the menu closes, and without a choice there is no positive
    // id to run.
    if (self && id > 0) OnCommand(id);
  });
}

void CQzListCtrl::OnFind() {
  // An ordinary find replaces a search by typed initials, as both share m_strFind.
  m_bPinyinFind = false;
  m_strFind.clear();
  if (m_bFromMenu) {
    QAbstractItemView* view = currentView();
    const QPoint client = view->viewport()->mapFromGlobal(m_ptMenu);
    int left = 0;
    if (GetItemCount() > 0) left = view->visualRect(m_pModel->index(0, 0)).left();
    // In the report view the first column starts at the header's offset.
    if (view == m_pReport && GetItemCount() > 0)
      left = -m_pReport->header()->offset();
    // Turns the menu position into a distance from the left edge of column 0. In a report scrolled
    // by 30 pixels, left is -30 and a click at 120 gives 150.
    const int x = client.x() - left;
    int sum = 0;
    int column = 0;
    // Takes the first column whose right edge lies beyond x. With widths 100, 80 and 60, an x of
    // 150 passes 100 and stops at 180, so column 1 is searched. An x of 240 or more lies right of
    // them all and falls back to column 0.
    for (int i = 0; i < m_nColumns; ++i) {
      sum += GetColumnWidth(i);
      if (sum > x) {
        column = i;
        break;
      }
    }
    if (sum <= x) column = 0;
    m_nFindColumn = column;
  }
  const int first = GetFirstSelected();
  m_nFoundRow = first >= 0 ? first : 0;
  std::string text;
  // Without an answer from the dialog the text stays empty as cleared above, which also keeps the
  // find-next command off.
  if (RunFindDialog(text)) {
    m_strFind = text;
    FindNext();
  }
}

// ---- input ----

bool CQzListCtrl::HandleKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // A find started by key must not use the position of an earlier menu.
  m_bFromMenu = false;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  bool consume = false;  // Qt's own meaning of the key differs from the list's
  const int id = QzCommandOfKey(key, modifiers, true, &consume);
  // A typed character that is not a letter (a control character included,
  // such as the one of Ctrl+F) ends the typed search text. It arrives before
  // the command runs, so a search text that the command sets is kept.
  const bool letter = !text.isEmpty() && !ctrl && !alt && text.at(0).unicode() < 128 &&
                      text.at(0).isLetter();
  if (!text.isEmpty() && !alt && !letter) m_strFind.clear();

  QPointer<CQzListCtrl> self(this);
  // The calculator runs without asking IsCommandEnabled. Other commands that are not enabled go to
  // OnCommandRefused, so a subclass can react to the key.
  if (id == kCalculator || (id != 0 && IsCommandEnabled(id)))
    OnCommand(id);
  else if (id != 0)
    guarded([this, id] { OnCommandRefused(id); });
  // The command may have deleted the list. Returning true keeps the view from handling the key any
  // further.
  if (!self) return true;

  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // In a dialog Enter belongs to the dialog (its OK path); elsewhere it
    // opens the selected row, when opening is allowed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      // False leaves the key to the view's base class, from where it can go on to the dialog.
      if (qobject_cast<QDialog*>(w)) return false;
      if (w->isWindow()) break;
    }
    guarded([this] {
      if (IsCommandEnabled(kOpen))
        OnOpenItem();
      else
        OnCommandRefused(kOpen);
    });
    return true;
  }

  // Typed letters search by their pinyin initials.
  if (letter) {
    // Text left by an ordinary find is dropped before the first letter, or the initials would be
    // appended to it.
    if (!m_bPinyinFind) m_strFind.clear();
    const bool refining = m_bPinyinFind && !m_strFind.empty();
    m_bPinyinFind = true;
    // Letters are collected in upper case: typing z and then h searches for ZH anywhere in the
    // initials.
    m_strFind += static_cast<char>(text.at(0).toUpper().unicode());
    // A letter added to the typed initials narrows the search: the row
    // found so far stays chosen while it still matches, instead of the
    // search moving on to the next row that matches as well.
    const int found = m_nFoundRow;
    if (refining && found >= 0 && found < GetItemCount() &&
        GetPinyinInitials(GetItemText(found, QzListSearchColumn(*this))).find(m_strFind) !=
            std::string::npos) {
      ClearSelection();
      EnsureVisible(found);
      SetItemSelected(found, true);
      return true;
    }
    // The row found so far no longer matches, or this is the first letter, so the search goes on
    // from the row after it.
    FindNext();
    return true;
  }
  return consume;
}

void CQzListCtrl::HandleDoubleClick() {
  guarded([this] { OnDblClk(); });
}

void CQzListCtrl::OnDblClk() {
  // Double-click follows the same rule as Enter outside a dialog.
  if (IsCommandEnabled(kOpen))
    OnOpenItem();
  else
    OnCommandRefused(kOpen);
}

void CQzListCtrl::OnCommandRefused(int) {}

void CQzListCtrl::HandleMousePress(Qt::KeyboardModifiers modifiers) {
  // Only a Ctrl press needs the note of selected rows.
  if (!(modifiers & Qt::ControlModifier)) return;
  // Commas on both sides keep numbers apart: rows 1 and 12 give ",1,12,", so a search for ",2,"
  // finds nothing.
  m_strCtrlClickSel = ",";
  for (int row : GetSelectedRows()) m_strCtrlClickSel += platform::text::formatInt(row) + ",";
}

void CQzListCtrl::HandleMouseRelease(int row, Qt::KeyboardModifiers modifiers) {
  // Deselects a row that was selected before the Ctrl press and still is after Qt handled the
  // click. A row that Qt has already deselected fails IsItemSelected and is left alone, so the
  // click does not turn it back on.
  if ((modifiers & Qt::ControlModifier) && row >= 0 && IsItemSelected(row) &&
      m_strCtrlClickSel.find("," + platform::text::formatInt(row) + ",") != std::string::npos)
    SetItemSelected(row, false);
  // The note serves one click only.
  m_strCtrlClickSel.clear();
}

// ---- menu helpers ----

QAction* QzMenuFindCommand(QMenu* menu, int id) {
  if (!menu) return nullptr;
  // Looks at the menu's own entries and not into submenus. Separators are skipped because they
  // carry no id and would read as 0.
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

QAction* QzMenuInsertBefore(QMenu* menu, int beforeId, int id, const std::string& text) {
  // When beforeId is not in the menu this is null, and the new entry goes to the end.
  QAction* before = QzMenuFindCommand(menu, beforeId);
  QAction* a = nullptr;
  // Id 0 asks for a separator, and the text is then ignored.
  if (id == 0) {
    a = before ? menu->insertSeparator(before) : menu->addSeparator();
  } else {
    // The menu becomes the parent, which frees the action with the menu and lets
    // QzMenuRemoveCommand recognise it as the menu's own.
    a = new QAction(qs(text), menu);
    a->setData(id);
    menu->insertAction(before, a);
  }
  return a;
}

bool QzMenuRemoveCommand(QMenu* menu, int id) {
  QAction* a = QzMenuFindCommand(menu, id);
  if (!a) return false;
  menu->removeAction(a);
  // removeAction only takes the entry out of the menu. It is deleted when the menu owns it; an
  // action with another parent is left to that parent.
  if (a->parent() == menu) delete a;
  return true;
}
