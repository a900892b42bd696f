/*
 * Runs the dialog that exports reports of the year data file to an archive and loads such an
 * archive back, with a tree and a list that point at each other. In export mode, opening a tree
 * item adds a list row, and Unload copies the rows through a temporary exchange database into the
 * archive. In load mode, choosing a file fills that database and the list, the tree shows the plan
 * made from the rows, and LoadReports writes the plan into the year file. The dialog owns the
 * exchange database and the unit name; tree and list hold pointers to both. The m_bSyncing flags
 * of tree and list stop a selection made by code from being sent back to the other side.
 */
#include "report_edit/bb_exchange_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>

#include "foundation/dao_file.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/value_check.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_doc.h"
#include "ui/qz_edit.h"
#include "ui/qz_place_dlg.h"

using namespace qz_list_cmd;
using platform::db::Database;

namespace {

// The second key beside this number tells the remembered values apart: the mode itself for the
// file path (0 export, 1 load) and 2 for the unit name. The last export path and the last load
// path therefore do not overwrite each other.
constexpr int kParamCs = 9010;
// Compared with gbkWidth of the path, not with the size of the string, which holds UTF-8 and would
// count most Chinese characters as three bytes.
constexpr int kParamValueWidth = 200;
// The role under which the list base keeps a row's image index.
constexpr int kListImageRole = Qt::UserRole + 2;
// The role under which an export row keeps the name its table had when it
// was listed (column 1).
constexpr int kListedNameRole = Qt::UserRole + 10;
const char* const kFileRowName = "报表数据文件";
const char* const kUnitRowName = "上报表单位名称";

void Info(const std::string& text) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// The part after the last backslash: "1\2" gives "2", and a path of one level such as "3" comes
// back whole.
std::string LastLevel(const std::string& path) {
  const std::size_t sep = path.rfind('\\');
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A unit name as part of a file name: no folder separators or controls.
std::string FileNamePart(const std::string& text) {
  std::string s = text;
  // The cast matters: where char is signed, the bytes of a UTF-8 Chinese character are negative
  // and would count as controls below 0x20. "A/B" becomes "A_B", while Chinese text stays as it
  // is.
  for (char& c : s)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return s == "." || s == ".." ? "_" : s;
}

// Runs work on the year or exchange database: a database error is shown.
bool Guarded(const std::function<bool()>& work) {
  // The result is false both when the work itself returns false and when the database throws, but
  // only the second case shows a message here. Exceptions of other types pass through. A caller
  // that must tell the two cases apart has its work return true and hands its result out through a
  // captured variable.
  try {
    return work();
  } catch (const platform::db::Error& e) {
    platform::errorBox("数据库操作失败：\n" + e.message());
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------ tree

CBbExChangeTree::CBbExChangeTree(int mode, Database* yearDb, Database* exchangeDb,
                                 std::string* unitName, QWidget* parent)
    : CQzrnTree(parent), m_pExchangeDb(exchangeDb), m_nMode(mode), m_pUnitName(unitName) {
  m_pDatabase = yearDb;
  // Qt emits this signal for changes made by code as well as by the user, so code that moves the
  // current item sets m_bSyncing around the change.
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });
}

// The full menu is built first and then thinned out, because the refresh command is placed
// relative to the help command, which must already be there. Export mode keeps the open command
// under a new text; load mode drops it, so its menu would begin with separators if they were not
// removed below.
void CBbExChangeTree::PrepareContextMenu(QMenu* popup) {
  popup->clear();
  popup->addAction(QStringLiteral("新增(&N)...\tCtrl+N"))->setData(kNew);
  popup->addAction(QStringLiteral("打开(&O)...\tCtrl+O"))->setData(kOpen);
  popup->addAction(QStringLiteral("修改(&S)...\tCtrl+M"))->setData(kModify);
  popup->addAction(QStringLiteral("删除(&R)\tDel"))->setData(kDelete);
  popup->addSeparator();
  popup->addAction(QStringLiteral("剪切(&T)\tCtrl+X"))->setData(kCut);
  popup->addAction(QStringLiteral("复制(&C)\tCtrl+C"))->setData(kCopy);
  popup->addAction(QStringLiteral("粘贴(&P)\tCtrl+V"))->setData(kPaste);
  popup->addSeparator();
  popup->addAction(QStringLiteral("帮助(&H)\tF1"))->setData(kHelp);
  popup->addAction(QStringLiteral("计算器(&B)\tF12"))->setData(kCalculator);
  QzMenuInsertBefore(popup, kHelp, kQzrnCmdRefresh, "刷新");
  QzMenuInsertBefore(popup, kHelp, 0, "");
  for (int id : {kNew, kModify, kDelete, kCut, kCopy, kPaste}) QzMenuRemoveCommand(popup, id);
  if (m_nMode == 0) {
    if (QAction* open = QzMenuFindCommand(popup, kOpen))
      open->setText(QStringLiteral("此表导出(&o)\tCtrl+O"));
  } else {
    QzMenuRemoveCommand(popup, kOpen);
  }
  // No separator where the removed items were.
  while (!popup->actions().isEmpty() && popup->actions().first()->isSeparator())
    popup->removeAction(popup->actions().first());
  // actions() returns a copy of the list, so removing an action does not disturb the loop. `last`
  // moves on only over actions that stay, so a run of three separators shrinks to its first.
  QAction* last = nullptr;
  for (QAction* a : popup->actions()) {
    if (a->isSeparator() && last && last->isSeparator())
      popup->removeAction(a);
    else
      last = a;
  }
}

// The order of the tests decides: calculator, refresh and help are let through before the operator
// number is looked at, and operator "101" gets nothing beyond them. For other operators, open and
// modify need export mode and a current item with at least one path level.
bool CBbExChangeTree::IsCommandAllowed(int id) {
  if (id == kCalculator || id == kQzrnCmdRefresh || id == kHelp) return true;
  if (QzGetApp().GetOperatorNo() == "101") return false;
  switch (id) {
    case kNew:
    case kDelete:
    case kCopy:
    case kCut:
    case kPaste:
      return false;
    case kOpen:
    case kModify: {
      std::vector<std::string> parts;
      return m_nMode == 0 && GetItemPath(parts) >= 1;
    }
    default:
      return true;
  }
}

// Opening an item here puts its table on the export list. The item's path parts become a report
// number and a child path, and AddReport ignores a table that is already listed.
void CBbExChangeTree::OnOpenItem() {
  if (!IsCommandEnabled(kOpen) || !IsCommandEnabled(kModify) || !m_pList) return;
  std::vector<std::string> parts;
  if (GetItemPath(parts) < 1) return;
  int nNo;
  std::string sSubNo;
  PathFromParts(parts, nNo, sSubNo);
  m_pList->AddReport(nNo, sSubNo);
}

void CBbExChangeTree::FillTree() {
  // Clearing the tree and setting the current item both change the selection. Without the flag,
  // OnSelChanged would answer by moving the list's selection during the refill.
  m_bSyncing = true;
  if (m_nMode == 0) {
    CQzrnTree::FillTree();
    m_bSyncing = false;
    return;
  }
  setEnabled(false);
  clear();
  QTreeWidgetItem* root = InsertItem("我的报表", 0);
  root->setExpanded(true);
  if (m_pList) {
    // The plan is worked out anew from the list's present rows, so a change to a row must be in
    // the list before FillTree is called. The root becomes the current item afterwards, and a
    // caller that wants another one selects it after this call.
    const QzLoadPlan plan = m_pList->BuildLoadPlan();
    InsertPlanItems(-1, "", plan.view, root);
  }
  setCurrentItem(root);
  setEnabled(true);
  m_bSyncing = false;
}

// Adds the direct children of one level and calls itself for each of them. A negative nNo stands
// for the top level, where only mother tables are taken, so the view must hold no negative report
// number; QzCheckTarget refuses such targets. A child whose parent level is absent from the view
// would not be shown, which is why the plan adds placeholders for missing levels.
void CBbExChangeTree::InsertPlanItems(int nNo, const std::string& path, const CBbTableIdArray& view,
                                      QTreeWidgetItem* parent) {
  for (const CBbTableId& row : view) {
    QTreeWidgetItem* item = nullptr;
    if (nNo < 0) {
      if (!row.sSubNo.empty()) continue;
      item = InsertItem(StrFormat("(%d)%s", row.nNo, row.sNa.c_str()), 1, parent);
    } else {
      if (row.nNo != nNo || row.sSubNo.empty()) continue;
      std::string rest;
      if (path.empty()) {
        rest = row.sSubNo;
      } else {
        // The length test comes first so that the character after the prefix exists. The backslash
        // test keeps "12\3" from passing as a child of "1", since both begin with the same digit.
        if (row.sSubNo.size() <= path.size() + 1 || row.sSubNo.compare(0, path.size(), path) != 0 ||
            row.sSubNo[path.size()] != '\\')
          continue;
        rest = row.sSubNo.substr(path.size() + 1);
      }
      // Only direct children are added here. Below "1", the row "1\2" leaves "2" and is added,
      // while "1\2\3" leaves "2\3" and waits for the call made for "1\2".
      if (rest.find('\\') != std::string::npos) continue;
      item = InsertItem(StrFormat("(%s)%s", LastLevel(row.sSubNo).c_str(), row.sNa.c_str()), 3,
                        parent);
    }
    InsertPlanItems(row.nNo, nNo < 0 ? std::string() : row.sSubNo, view, item);
  }
  parent->setExpanded(true);
}

// Gives the path in the same form as the list's columns, for example "7\1\2", so the two can be
// compared as plain strings. It is empty when the current item has no path, as at the root.
std::string CBbExChangeTree::SelectedPathText() {
  std::vector<std::string> parts;
  if (GetItemPath(parts) < 1) return {};
  int nNo;
  std::string sSubNo;
  PathFromParts(parts, nNo, sSubNo);
  return BbPathText(nNo, sSubNo);
}

void CBbExChangeTree::SelectPathText(const std::string& text) {
  if (text.empty() || SelectedPathText() == text) return;
  int nNo;
  std::string sSubNo;
  CBbTableId::SplitPath(text, nNo, sSubNo);
  if (nNo < 0) return;
  PartsFromPath(m_selectPath, nNo, sSubNo);
  // The list asked for this selection, so OnSelChanged must not send it back.
  m_bSyncing = true;
  SelectPath(true);
  m_bSyncing = false;
}

// The column depends on what the tree shows: tables of the year file in export mode, matched by
// their own path in column 1, and the targets of the load in load mode, matched by column 0.
// OnItemChanged of the list uses the same columns the other way round.
void CBbExChangeTree::OnSelChanged() {
  if (m_bSyncing || !m_pList) return;
  const std::string text = SelectedPathText();
  if (!text.empty()) m_pList->SelectRowByColumn(m_nMode == 0 ? 1 : 0, text);
}

// ------------------------------------------------------------------ list

CBbExChangeList::CBbExChangeList(int mode, Database* yearDb, Database* exchangeDb,
                                 std::string* unitName, QWidget* parent)
    : CQzListCtrl(parent),
      m_nMode(mode),
      m_pUnitName(unitName),
      m_pYearDb(yearDb),
      m_pExchangeDb(exchangeDb) {
  connect(this, &CQzListCtrl::selectionChanged, this, [this] { OnItemChanged(); });
}

void CBbExChangeList::PrepareContextMenu(QMenu* popup) {
  for (int id : {kCut, kCopy, kPaste, kSelectAll, kNew, kOpen}) QzMenuRemoveCommand(popup, id);
  if (QAction* modify = QzMenuFindCommand(popup, kModify))
    modify->setText(QStringLiteral("编辑上报表号(&M)\tCtrl+M"));
}

bool CBbExChangeList::IsCommandAllowed(int id) {
  switch (id) {
    case kNew:
    case kCopy:
    case kCut:
    case kPaste:
    case kSelectAll:
      return false;
    default:
      return true;
  }
}

void CBbExChangeList::GetIconIds(std::vector<int>& ids) { ids = {625, 700}; }

void CBbExChangeList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row >= 0) BeginLabelEdit(row);
}

// Puts a line edit over column 0 of the row. An edit still open on another row is dropped without
// taking its text. False means that the row does not exist or that modifying is not enabled.
bool CBbExChangeList::BeginLabelEdit(int row) {
  if (row < 0 || row >= GetItemCount() || !IsCommandEnabled(kModify)) return false;
  FinishEdit(false);
  QTreeView* view = reportView();
  const QRect rect = view->visualRect(model()->index(row, 0));
  m_nEditRow = row;
  m_editor = new QLineEdit(view->viewport());
  m_editor->setObjectName(QStringLiteral("labelEdit"));
  m_editor->setText(QString::fromStdString(GetItemText(row, 0)));
  m_editor->setGeometry(rect.adjusted(0, -1, 0, 1));
  m_editor->selectAll();
  m_editor->installEventFilter(this);
  // Qt emits editingFinished on Enter and on loss of focus. Enter is dealt with in eventFilter, so
  // only an editor that has lost the focus is finished here.
  connect(m_editor, &QLineEdit::editingFinished, this, [this] {
    if (m_editor && !m_editor->hasFocus()) FinishEdit(true);
  });
  m_editor->show();
  m_editor->setFocus();
  return true;
}

void CBbExChangeList::FinishEdit(bool take) {
  if (!m_editor) return;
  QLineEdit* editor = m_editor;
  // Cleared before anything else happens to the editor: hiding it takes the focus away, which
  // emits editingFinished, and the handler would otherwise enter FinishEdit a second time. The
  // editor is deleted later because this call may come from its own signal or key event.
  m_editor = nullptr;
  const std::string text = editor->text().toStdString();
  const int row = m_nEditRow;
  m_nEditRow = -1;
  editor->hide();
  editor->deleteLater();
  if (take && !OnEndLabelEdit(row, text)) {
    // A refused text: the edit starts again on the row.
    BeginLabelEdit(row);
    if (m_editor) m_editor->setText(QString::fromStdString(text));
    return;
  }
  reportView()->setFocus();
}

// False refuses the text, and FinishEdit then opens the edit again. The character check comes
// before the comparison with the old text, so an invalid number is refused even if it was left
// unchanged.
bool CBbExChangeList::OnEndLabelEdit(int row, const std::string& edited) {
  if (row < 0 || row >= GetItemCount()) return false;
  const char* const blanks = " \t\r\n";
  const std::string text = StrTrimSet(edited, blanks);
  const std::string old = StrTrimSet(GetItemText(row, 0), blanks);
  if (CheckCodeSeparator(text, -1, '\\') != 1) {
    platform::errorBox("上报表号中有非法字符！");
    return false;
  }
  if (text == old) return true;
  SetItemText(row, 0, text);
  if (m_nMode == 1) {
    // In load mode, a number that passes the character check but is no fit target still stays in
    // the row and only gets the other image. The plan then has no item for this row, so the tree
    // is not asked to select one.
    const bool ok = CheckTarget(GetItemText(row, 1), text);
    RefreshImages();
    if (m_pTree) {
      m_pTree->FillTree();
      if (ok) m_pTree->SelectPathText(text);
    }
  }
  return true;
}

bool CBbExChangeList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Escape drops the text and is consumed like Enter below, so that it ends the edit and does
    // not travel on to the dialog.
    if (key == Qt::Key_Escape) {
      FinishEdit(false);
      return true;
    }
    // Enter ends the edit here and goes no further: left to the line edit,
    // it would travel on to the dialog and export or load at once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FinishEdit(true);
      return true;
    }
  }
  return CQzListCtrl::eventFilter(watched, event);
}

// Image 0 marks a row that can be loaded, 1 one that cannot. All rows are checked again because
// the answer depends on the catalogue too: a row with target "7\1" is refused while report 7 does
// not exist and becomes fit once report 7 has been loaded. The catalogue is read once for the
// whole pass.
void CBbExChangeList::RefreshImages() {
  if (m_nMode != 1) return;
  Guarded([&] {
    const CBbTableIdArray existing = Existing();
    for (int i = 0; i < GetItemCount(); ++i)
      model()->setData(model()->index(i, 0),
                       QzCheckTarget(GetItemText(i, 1), GetItemText(i, 0), existing) ? 0 : 1,
                       kListImageRole);
    return true;
  });
}

void CBbExChangeList::OnDeleteItem() {
  const int row = GetFirstSelected();
  if (row < 0) return;
  DeleteItem(row);
  // The tree is refilled before the next row is selected, because FillTree makes the root current
  // and would undo the item chosen through OnItemChanged.
  if (m_nMode == 1 && m_pTree) m_pTree->FillTree();
  const int count = GetItemCount();
  // The row that moved up takes the selection, or the new last row: after row 2 of three rows (0
  // to 2) is deleted, min(2, 1) selects row 1.
  if (count > 0) SelectRow(std::min(row, count - 1));
}

void CBbExChangeList::SelectRow(int row) {
  ClearSelection();
  SetItemSelected(row, true);
  EnsureVisible(row);
}

// Selects the first row whose column holds the text. A row that is already selected is left alone,
// and the flag keeps OnItemChanged from sending the selection back to the tree.
void CBbExChangeList::SelectRowByColumn(int column, const std::string& text) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (GetItemText(i, column) != text) continue;
    if (GetFirstSelected() == i) return;
    m_bSyncing = true;
    SelectRow(i);
    m_bSyncing = false;
    return;
  }
}

void CBbExChangeList::OnItemChanged() {
  if (m_bSyncing || !m_pTree) return;
  const int row = GetFirstSelected();
  if (row < 0) return;
  m_pTree->SelectPathText(GetItemText(row, m_nMode == 0 ? 1 : 0));
}

// Adds one table to the export list with the report-up number the catalogue holds. If the user
// edits that number, QzCopyReports finds the difference and notes it for QzApplyRenumbers. A path
// already listed is not added twice, and a table that is not in the year file adds no row.
void CBbExChangeList::AddReport(int nNo, const std::string& sSubNo) {
  if (m_nMode != 0) return;
  const std::string path = BbPathText(nNo, sSubNo);
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemText(i, 1) == path) return;
  Guarded([&] {
    CBbTableId id;
    if (!id.Load(nNo, sSubNo, m_pYearDb)) return false;
    std::string name = id.sNa;
    // A child table is listed under the name of its mother table, so column 2 cannot tell whether
    // the child itself has been renamed.
    if (!sSubNo.empty()) {
      CBbTableId mother;
      if (!mother.Load(nNo, "", m_pYearDb)) return false;
      name = mother.sNa;
    }
    const int row = AddRow({id.srptNo, path, name}, 0);
    if (row < 0) return true;
    // The table's own name is kept beside the row, so that MovedSource can later compare it with
    // the catalogue, also for a child table.
    model()->setData(model()->index(row, 1), QString::fromStdString(id.sNa), kListedNameRole);
    SelectRow(row);
    return true;
  });
}

// Returns the message for the first listed table whose name in the catalogue differs from the one
// kept by AddReport, or an empty string when there is none. Database errors are thrown to the
// caller.
std::string CBbExChangeList::MovedSource() const {
  for (int i = 0; i < GetItemCount(); ++i) {
    const QVariant listed = model()->data(model()->index(i, 1), kListedNameRole);
    if (!listed.isValid()) continue;
    int nNo;
    std::string sSubNo;
    CBbTableId::SplitPath(GetItemText(i, 1), nNo, sSubNo);
    CBbTableId id;
    if (!id.Load(nNo, sSubNo, m_pYearDb)) continue;  // the export says it is gone
    const std::string was = listed.toString().toStdString();
    if (id.sNa != was)
      return "源报表“" + GetItemText(i, 1) + "”已被改动：列出时名为“" + was + "”，现在名为“" +
             id.sNa + "”。\n请删除此行后重新选择要导出的表！";
  }
  return {};
}

// Reads the catalogue afresh on each call, so changes by other programs are seen. With no open
// year file the result is empty: mother tables still pass QzCheckTarget, but child tables are
// refused for want of their mother table.
CBbTableIdArray CBbExChangeList::Existing() const {
  CBbTableIdArray existing;
  if (m_pYearDb && m_pYearDb->isOpen()) CBbTableId().List("", existing, m_pYearDb);
  return existing;
}

bool CBbExChangeList::CheckTarget(const std::string& source, const std::string& target) {
  return QzCheckTarget(source, target, Existing());
}

// Column 0 starts with the report-up number stored in the file, which serves as the proposed
// target path until the user edits it.
void CBbExChangeList::FillLoadList() {
  if (m_nMode != 1) return;
  DeleteAllItems();
  Guarded([&] {
    const CBbTableIdArray existing = Existing();
    for (const QzExchangeRow& r : QzExchangeList(m_pExchangeDb))
      AddRow({r.upNo, r.source, r.name}, QzCheckTarget(r.source, r.upNo, existing) ? 0 : 1);
    return true;
  });
}

int CBbExChangeList::GetItemImage(int row) const {
  bool ok = false;
  const int image = model()->data(model()->index(row, 0), kListImageRole).toInt(&ok);
  // A row without a stored image number gives -1, because converting the empty value to a number
  // fails.
  return ok ? image : -1;
}

std::vector<QzExchangeRow> CBbExChangeList::Rows() const {
  std::vector<QzExchangeRow> rows;
  for (int i = 0; i < GetItemCount(); ++i)
    rows.push_back({GetItemText(i, 0), GetItemText(i, 1), GetItemText(i, 2)});
  return rows;
}

// After a database error the plan is empty and the tree shows only its root. That is enough for a
// preview; LoadReports builds a plan of its own so that it can stop on the error.
QzLoadPlan CBbExChangeList::BuildLoadPlan() {
  QzLoadPlan plan;
  Guarded([&] {
    plan = QzBuildLoadPlan(Rows(), Existing(), m_pUnitName ? *m_pUnitName : std::string());
    return true;
  });
  return plan;
}

// ------------------------------------------------------------------ dialog

CBbExChangeDlg::CBbExChangeDlg(int mode, Database* yearDb, QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_nMode(mode == 1 ? 1 : 0), m_pYearDb(yearDb) {
  m_bEnterToNext = false;
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(400, 232);
  // Tree and list receive the addresses of the dialog's database and unit name, so they see a
  // newly opened file or a changed name without being told.
  m_tree = new CBbExChangeTree(m_nMode, m_pYearDb, &m_exchangeDb, &m_strUnit, this);
  m_list = new CBbExChangeList(m_nMode, m_pYearDb, &m_exchangeDb, &m_strUnit, this);
  m_tree->m_pList = m_list;
  m_list->m_pTree = m_tree;
  AddControl(IDC_TREE, m_tree, 7, 7, 136, 218);
  QLabel* fileLabel = AddLabel(-1, QStringLiteral("&K.备份件："), 150, 9, 50, 10);
  CQzEdit* file = AddEdit(IDC_FILE, 202, 7, 172, 13);
  file->setReadOnly(true);
  fileLabel->setBuddy(file);
  AddButton(IDC_BROWSE, QStringLiteral("&B"), 377, 7, 16, 13);
  QLabel* unitLabel = AddLabel(-1, QStringLiteral("&R.上报单位："), 150, 26, 50, 10);
  m_editUnit = AddEdit(IDC_UNIT, 202, 24, 191, 13);
  unitLabel->setBuddy(m_editUnit);
  AddControl(IDC_LIST, m_list, 150, 42, 243, 160);
  AddButton(IDOK, m_nMode == 1 ? QStringLiteral("&S.载入") : QStringLiteral("&S.导出"), 278, 210,
            55, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 338, 210, 55, 15);
  connect(m_editUnit, &QLineEdit::textEdited, this, [this] { OnUnitChanged(); });
}

CBbExChangeDlg::~CBbExChangeDlg() { DeleteExchangeDb(); }

// Export mode starts with the remembered unit name, or the program's own unit name when none is
// stored or it cannot be read. Load mode does not look one up here, because the name comes with
// the file that is opened.
bool CBbExChangeDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_editUnit->SetInputType("MDBSTRING", 40, -1);
  m_editUnit->SetLimitText(40);
  if (m_nMode == 1) {
    setWindowTitle(QStringLiteral("载入报表"));
  } else {
    setWindowTitle(QStringLiteral("导出报表"));
    Guarded([this] {
      m_strUnit = CQzSysCs(QzGetParamDatabase()).GetValue(kParamCs, 2);
      return true;
    });
    if (m_strUnit.empty()) m_strUnit = QzGetApp().GetUnitName();
  }
  m_tree->Init();
  m_tree->FillTree();
  m_list->Init();
  m_list->SetViewType(LVS_REPORT);
  m_list->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The other methods address these columns by index: 0 is the report-up number, in a load the
  // target path, 1 the table's own path and 2 the name. Rows() reads them in the field order of
  // QzExchangeRow, so a change of order must be made there too.
  m_list->InsertColumns({100, 100, 160}, {"上报表号", "原表号", "原表名"});
  UpdateData(false);
  return true;
}

void CBbExChangeDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) {
    m_strFile = GetDlgItemText(IDC_FILE);
    m_strUnit = GetDlgItemText(IDC_UNIT);
  } else {
    SetDlgItemText(IDC_FILE, m_strFile);
    SetDlgItemText(IDC_UNIT, m_strUnit);
  }
}

bool CBbExChangeDlg::OnCommand(int id) {
  if (id == IDC_BROWSE) {
    OnBrowse();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

// The file dialog starts from the path in the field, then from the remembered path of this mode,
// and last from a name made of the unit name in the documents folder. In load mode the chosen file
// is opened at once, and its path stays in the field and is remembered even if opening fails.
void CBbExChangeDlg::OnBrowse() {
  UpdateData(true);
  if (m_strFile.empty()) {
    Guarded([this] {
      m_strFile = CQzSysCs(QzGetParamDatabase()).GetValue(kParamCs, m_nMode);
      return true;
    });
  }
  if (m_strFile.empty()) {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_strFile = (docs.isEmpty() ? QDir::homePath() : docs).toStdString() + "/" +
                FileNamePart(m_strUnit) + "报表数据." + m_strExt;
  }
  QFileDialog dlg(
      this, m_nMode == 1 ? QStringLiteral("打开报表数据文件") : QStringLiteral("保存报表数据文件"));
  dlg.setObjectName(QStringLiteral("exchangeFileDialog"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setOption(QFileDialog::DontConfirmOverwrite);  // asked below, in the program's language
  dlg.setAcceptMode(m_nMode == 1 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg.setFileMode(m_nMode == 1 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QString::fromStdString(m_strExt));
  dlg.setNameFilter(QStringLiteral("报表数据文件(*.%1)").arg(QString::fromStdString(m_strExt)));
  const QFileInfo initial(QString::fromStdString(m_strFile));
  if (initial.dir().exists()) dlg.setDirectory(initial.dir());
  dlg.selectFile(initial.fileName());
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const std::string chosen = dlg.selectedFiles().first().toStdString();
  if (m_nMode == 0 && QFileInfo::exists(QString::fromStdString(chosen)) &&
      platform::messageBox(StrFormat("文件“%s”已存在，要替换它吗？", chosen.c_str()), "",
                           platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                           1) != platform::MsgAnswer::Yes)
    return;
  m_strFile = chosen;
  if (m_nMode == 1) {
    OpenDataFile();
    // Comes after OpenDataFile, because the plan shown in the tree needs both the list's rows and
    // the unit name from the file.
    m_tree->FillTree();
  }
  Guarded([this] {
    // A path longer than the parameter value holds is not remembered.
    Database* param = QzGetParamDatabase();
    if (param && platform::text::gbkWidth(m_strFile) <= kParamValueWidth) {
      CQzSysCs row;
      row.Set(kParamCs, m_nMode, kFileRowName, m_strFile);
      CQzSysCs(param).Replace(row, param);
    }
    return true;
  });
  UpdateData(false);
}

// In load mode the plan gives the unit name to child tables that are new in the year file, so the
// tree is rebuilt as the user types. Text set by UpdateData does not lead here, since textEdited
// reports only the user's edits.
void CBbExChangeDlg::OnUnitChanged() {
  if (m_nMode != 1) return;
  const std::string before = m_strUnit;
  m_strUnit = GetDlgItemText(IDC_UNIT);
  if (m_strUnit != before) m_tree->FillTree();
}

// Carries out the export or the load itself and returns false on every path, also after success.
// It reads m_strFile and m_strUnit rather than the fields, so DoDataExchange must have saved the
// fields before.
bool CBbExChangeDlg::CheckData() {
  if (m_strFile.empty()) {
    platform::errorBox("未指定备份件！");
    GotoDlgCtrl(IDC_BROWSE);
    return false;
  }
  if (StrTrimSet(m_strUnit, " \t").empty()) {
    platform::errorBox("请输入上报单位名称！");
    GotoDlgCtrl(IDC_UNIT);
    return false;
  }
  if (m_nMode == 0)
    Unload();
  else if (m_exchangeDb.isOpen())
    LoadReports();
  else
    platform::errorBox("未打开指定备份件！");
  return false;
}

void CBbExChangeDlg::OnCancel() {
  if (m_nMode == 1) DeleteExchangeDb();
  CQzDlg::OnCancel();
}

std::string CBbExChangeDlg::ExchangeFolder() const {
  return m_tempDir ? m_tempDir->path().toStdString() : std::string();
}

// Makes an empty exchange database with the program's tables in a temporary folder of its own,
// after removing an earlier one. On failure nothing is left open. On success the caller must see
// to its removal: Unload does so when it ends, while a load keeps the database until another file
// is opened or the dialog closes.
bool CBbExChangeDlg::CreateExchangeDb() {
  if (m_exchangeDb.isOpen() || m_tempDir) DeleteExchangeDb();
  m_tempDir =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qzlv-bbdata-XXXXXX"));
  m_strExchangePath =
      m_tempDir->isValid()
          ? m_tempDir
                ->filePath(QStringLiteral("BbDataMDB.%1").arg(QString::fromStdString(m_strExt)))
                .toStdString()
          : std::string("BbDataMDB." + m_strExt);
  // The message of a failure to make the folder or the file names the
  // reason after it (a temporary folder that cannot be made, a full disk); a
  // failure of the tables is said by Guarded.
  std::string why = m_tempDir->isValid() ? std::string() : m_tempDir->errorString().toStdString();
  const bool ok = m_tempDir->isValid() && Guarded([this, &why] {
                    if (!CreateDaoDatabase(&m_exchangeDb, m_strExchangePath, &why)) return false;
                    QzGetApp().CreateTables(&m_exchangeDb);
                    return ReopenDaoDatabase(&m_exchangeDb) != 0;
                  });
  if (!ok) {
    platform::errorBox(StrFormat("建立临时数据库“%s”失败！", m_strExchangePath.c_str()) +
                       (why.empty() ? "" : "\n" + why));
    DeleteExchangeDb();
    return false;
  }
  return true;
}

// May be called repeatedly: without a temporary folder it only closes the database. The database
// is closed before the folder is removed, since an open file can keep the removal from succeeding.
// The message appears only if the database file is really still there.
void CBbExChangeDlg::DeleteExchangeDb() {
  if (m_exchangeDb.isOpen()) m_exchangeDb.close();
  if (!m_tempDir) return;
  const bool removed = m_tempDir->remove();
  m_tempDir.reset();
  if (!removed && QFileInfo::exists(QString::fromStdString(m_strExchangePath)))
    platform::errorBox(StrFormat("删除临时数据库“%s”失败！", m_strExchangePath.c_str()));
}

// Order matters here: the list is checked against the catalogue, the tables are copied to the
// exchange database, the archive is written, and only then does the year file take the new
// report-up numbers. A failure before that last step leaves the year file as it was.
bool CBbExChangeDlg::Unload() {
  if (m_list->GetItemCount() == 0) {
    platform::errorBox("未选择源报表！");
    return false;
  }
  // The list keeps its rows between exports: a table another copy of the
  // program has renamed or moved since it was listed (another table now at
  // its path) would be sent under the listed table's report-up number, and
  // that number written onto it. Nothing is exported.
  std::string moved;
  if (!Guarded([&] {
        moved = m_list->MovedSource();
        return true;
      }))
    return false;
  if (!moved.empty()) {
    platform::errorBox(moved);
    return false;
  }
  bool done = false;
  {
    CQzWaitDlg wait;
    if (CreateExchangeDb()) {
      std::vector<std::pair<CBbTableId, CBbTableId>> renumbers;
      const bool copied = Guarded([&] {
        return QzCopyReports(m_list->Rows(), m_strUnit, m_pYearDb, &m_exchangeDb, &renumbers);
      });
      if (copied && QzGetApp().SaveArchive(&m_exchangeDb, m_strFile)) {
        // The year file keeps the report-up numbers of this export only once
        // the archive is written. When it cannot take them (another program
        // holds it), the export stands and the user is told that the
        // numbers were not kept, with the reason.
        std::string notKept;
        try {
          QzApplyRenumbers(renumbers, m_pYearDb);
        } catch (const platform::db::Error& e) {
          notKept = e.message();
        }
        // The wait window is hidden before the result is shown, so that it is not up together with
        // the message.
        wait.Hide();
        if (notKept.empty())
          Info(StrFormat("已成功地将报表卸出到文件：\n\t%s！", m_strFile.c_str()));
        else
          platform::messageBox(
              StrFormat("已将报表卸出到文件：\n\t%s，\n但所填的上报表号未能存入本年度数据文件：\n",
                        m_strFile.c_str()) +
                  notKept,
              "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        done = true;
      }
      m_exchangeDb.close();
    }
    DeleteExchangeDb();
    // The unit name is remembered whether or not the export succeeded.
    Guarded([this] {
      if (Database* param = QzGetParamDatabase()) {
        CQzSysCs row;
        row.Set(kParamCs, 2, kUnitRowName, m_strUnit);
        CQzSysCs(param).Replace(row, param);
      }
      return true;
    });
  }
  return done;
}

bool CBbExChangeDlg::OpenDataFile() {
  CQzWaitDlg wait;
  // The old rows go first: CreateExchangeDb removes the database they came from, and they must not
  // be loaded from the next one.
  m_list->DeleteAllItems();
  m_nFileLeftOut = 0;
  if (!CreateExchangeDb()) return false;
  if (!QzGetApp().LoadArchive(&m_exchangeDb, m_strFile, 3)) {
    DeleteExchangeDb();
    return false;
  }
  QzExchangeCheck check;
  // Set beforehand so that a check broken off by a database error still refuses the file. Without
  // it, `problem` would stay empty and the file would be listed as if it had passed.
  check.problem = "报表数据文件的内容无效。";
  Guarded([&] {
    check = QzCheckExchangeDb(&m_exchangeDb);
    return true;
  });
  if (!check.problem.empty()) {
    wait.Hide();
    platform::errorBox(check.problem + "\n" + m_strFile);
    DeleteExchangeDb();
    return false;
  }
  m_nFileLeftOut = check.leftOut;
  // Must follow the check, which deletes malformed rows from the exchange database; otherwise they
  // would appear in the list.
  m_list->FillLoadList();
  Guarded([this] {
    const std::string unit = CQzSysCs(&m_exchangeDb).GetValue(kQzExchangeCs, kQzExchangeUnitCsN);
    // A file without a unit name leaves the present one in place.
    if (!unit.empty()) m_strUnit = unit;
    return true;
  });
  UpdateData(false);
  wait.Hide();
  Info(StrFormat("已成功打开报表数据文件：\n\t%s，\n请选择要载入的报表！", m_strFile.c_str()));
  return true;
}

// Builds the plan, asks about whatever would be lost, asks for passwords, and writes last, so a
// refusal at any question leaves the year file unchanged. The exchange database stays open
// afterwards, so the user can change numbers and load again.
bool CBbExChangeDlg::LoadReports() {
  CQzWaitDlg wait;
  // The plan and the checks below read the files. One that cannot be read
  // (held by another program) stops the load before it writes: the rows
  // are not blamed for it, and the load does not go on without asking
  // before cells are lost once the file is free.
  const auto checked = [&wait](const std::function<void()>& check) {
    try {
      check();
      return true;
    } catch (const platform::db::Error& e) {
      wait.Hide();
      platform::errorBox("载入报表失败，数据文件没有改变：\n" + e.message());
      return false;
    }
  };
  QzLoadPlan plan;
  if (!checked([&] {
        CBbTableIdArray existing;
        if (m_pYearDb && m_pYearDb->isOpen()) CBbTableId().List("", existing, m_pYearDb);
        plan = QzBuildLoadPlan(m_list->Rows(), existing, m_strUnit);
      }))
    return false;
  // Rows left out: the malformed ones of the file, and the list rows whose
  // paths are unfit or whose kinds do not match.
  const auto loadable = std::count_if(plan.sources.begin(), plan.sources.end(),
                                      [](const CBbTableId& s) { return s.nNo >= 0; });
  // Placeholder levels have source number -1 and are not counted as loaded rows. With 2 rows
  // dropped from the file, 5 rows in the list and 4 of them in the plan, 2 + 5 - 4 = 3 rows are
  // reported as left out.
  const int leftOut = m_nFileLeftOut + m_list->GetItemCount() - static_cast<int>(loadable);
  const std::string leftOutText =
      leftOut > 0 ? StrFormat("\n有%d行没有载入：上报表号不合适、目标报表不存在或表的内容无效。", leftOut)
                  : std::string();
  if (plan.targets.empty()) {
    wait.Hide();
    platform::errorBox("没有可载入的报表！" + leftOutText);
    return false;
  }
  // Two rows with the same report-up number would go into one table, the
  // later one over the earlier: nothing is loaded until one is changed.
  const std::string repeated = QzRepeatedTarget(plan);
  if (!repeated.empty()) {
    wait.Hide();
    platform::errorBox("上报表号“" + repeated + "”重复，请修改后再载入！");
    return false;
  }
  std::vector<std::string> changed;
  if (!checked([&] { changed = QzSizeChangedReports(plan, &m_exchangeDb, m_pYearDb); }))
    return false;
  if (!changed.empty()) {
    wait.Hide();
    std::string names;
    for (const std::string& n : changed) names += "\n\t" + n;
    if (platform::messageBox(
            "载入将替换下列报表，它们保留的子表与新表的行列数不再一致：" + names + "\n继续载入吗？",
            "", platform::MsgButtons::YesNo, platform::MsgIcon::Question,
            1) != platform::MsgAnswer::Yes)
      return false;
    wait.ShowAgain();
  }
  // A child table is read onto its report's rows and columns: cells beyond
  // them would be lost without a word, so the user decides first.
  std::vector<std::string> cut;
  if (!checked([&] { cut = QzCutOffChildTables(plan, &m_exchangeDb, m_pYearDb); })) return false;
  if (!cut.empty()) {
    wait.Hide();
    std::string names;
    for (const std::string& n : cut) names += "\n\t" + n;
    if (platform::messageBox("下列子表有超出目标报表行列的单元，载入后这些单元的数据将丢失：" +
                                 names + "\n继续载入吗？",
                             "", platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                             1) != platform::MsgAnswer::Yes)
      return false;
    wait.ShowAgain();
  }
  // A load writes into the reports of its targets as a save would: each
  // report of the year file that has a modify password asks for it once,
  // and a wrong or cancelled answer leaves the year file unchanged.
  std::vector<int> asked;
  for (const CBbTableId& t : plan.targets) {
    // Several targets can belong to one report, for example "7\1" and "7\2"; its password is asked
    // for only at the first of them.
    if (std::find(asked.begin(), asked.end(), t.nNo) != asked.end()) continue;
    asked.push_back(t.nNo);
    CQzrnData header;
    bool read = false;
    if (!Guarded([&] {
          read = header.ReadHeaderRow(t.nNo, m_pYearDb);
          return true;
        }))
      return false;
    // Without a modify password the read-only password guards the report.
    const std::string& password =
        header.m_strWritePsd.empty() ? header.m_strReadPsd : header.m_strWritePsd;
    // A target number without a header row in the year file is a report still to be created, so
    // there is no password to ask for.
    if (!read || password.empty()) continue;
    wait.Hide();
    if (!QzrnAskReportPassword(header.m_strName, password)) return false;
    wait.ShowAgain();
  }
  bool ok = false;
  try {
    ok = QzLoadReports(plan, &m_exchangeDb, m_pYearDb);
  } catch (const platform::db::Error& e) {
    wait.Hide();
    platform::errorBox("载入报表失败，数据文件没有改变：\n" + e.message());
    return false;
  }
  // Done even when the load was refused, because the refusal may come from a report deleted in the
  // meantime, and the images and the tree should show the catalogue as it is now.
  m_list->RefreshImages();
  m_tree->FillTree();
  if (!ok) return false;
  wait.Hide();
  Info("数据载入完毕！" + leftOutText);
  return true;
}

// Registers the function that opens this dialog, so it must run before the exchange hook is used.
// Each call makes a new dialog, with `load` choosing the mode, and its destructor removes the
// temporary database when the modal run ends.
void QzInstallReportExchange() {
  QzrnSetExchangeHook([](bool load, Database* db) {
    CBbExChangeDlg dlg(load ? 1 : 0, db, QApplication::activeWindow());
    dlg.DoModal();
  });
}
