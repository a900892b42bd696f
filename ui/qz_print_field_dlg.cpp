/*
 * Lets the user edit the print fields and paper size of one print kind. The main dialog lists the
 * kinds, and ReadKind turns the chosen entry back into a number and stores it in the list's
 * m_nKind, which the list commands and the paper button all test. The list opens a field dialog to
 * add or modify; that dialog writes the row itself in CheckData, so the list only refills and
 * selects again afterwards. Paper is edited in a separate mode with the kind combo and list
 * disabled, so the kind cannot change under an unsaved size.
 */
#include "ui/qz_print_field_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"
#include "ui/qz_list_page_dlg.h"
#include "platform/qt/qt_text.h"

using platform::text::formatInt;

namespace {

using platform::qt::qs;

// The face combo is filled in this order and CheckData uses its current index to look up this
// array, so both must keep the same order: index 1 stores 黑体.
const char* const kFaces[4] = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"};

}  // namespace

// Reverses the padding done in CQzSpecialPrintDlg::OnInitDialog: "12   name" reads 1, then 12, and
// stops at the first space. A minus sign is accepted so that a negative kind survives the round
// trip.
int QzPrintKindOfEntry(const std::string& entry) {
  // The digits of the number, however many; the padding or the name ends it.
  size_t i = 0;
  const bool negative = !entry.empty() && entry[0] == '-';
  if (negative) ++i;
  long long kind = 0;
  const size_t first = i;
  while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && kind < 1000000000)
    kind = kind * 10 + (entry[i++] - '0');
  // No digit was read, which also covers an empty entry and a lone minus sign.
  if (i == first) return -1;
  return static_cast<int>(negative ? -kind : kind);
}

// ---- The coordinate chart -------------------------------------------------------

void CQzPrintChartJob::OnPrint(platform::DrawContext* pDC, platform::PrintInfo*) {
  // The save and restore pair keeps the units, pen, font and alignment set here from reaching
  // whatever is drawn afterwards.
  pDC->save();
  pDC->setUnits(platform::Units::TenthMm);
  pDC->setPen(platform::PenStyle::Solid, 1, 0);
  // Squares start every 50 units but are 51 wide, so neighbours share an edge instead of drawing
  // two lines side by side: the one at 50 ends at 101, the next begins at 100. The last ones start
  // at 1950 and 2350, which takes the grid to the final labels at 2000 and 2400.
  for (int top = 50; top <= 2350; top += 50)
    for (int left = 50; left <= 1950; left += 50) pDC->frameRect({left, top, left + 51, top + 51}, 0, 1);
  platform::FontSpec font;
  font.height = 30;
  pDC->setFont(font);
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  // The text is aligned by its top and is 30 units high, so label 200 starts at 190 and straddles
  // the line it names. The labels across the top are moved 20 to the left for the same reason.
  for (int label = 200; label <= 2400; label += 200) pDC->textOut(0, label - 10, formatInt(label));
  for (int label = 200; label <= 2000; label += 200) pDC->textOut(label - 20, 20, formatInt(label));
  pDC->restore();
}

// ---- The print-field list ----------------------------------------------------------

CQzPrintFieldList::CQzPrintFieldList(platform::db::Database* db, CQzSpecialPrintDlg* dlg)
    : CQzListCtrl(dlg), m_pDb(db), m_pDlg(dlg) {}

std::string CQzPrintFieldList::GetDataFileName() { return m_pDb ? m_pDb->name() : std::string(); }
void CQzPrintFieldList::GetIconIds(std::vector<int>& ids) { ids = {qz_special_print::kListIcon}; }

// Rebuilds all rows from the database and drops the selection, so callers that want a row selected
// must do it afterwards. A negative kind leaves the list empty. The cells must follow the column
// order set in CQzSpecialPrintDlg::OnInitDialog, and the number must stay in column 0, where
// SelectNumber and SelectedNumber read it back.
void CQzPrintFieldList::Fill() {
  DeleteAllItems();
  if (m_nKind < 0 || !m_pDb) return;
  std::vector<CQzPrintItem> items;
  if (CQzPrintItem::LoadAll(m_nKind, items, m_pDb) == 0) {
    std::vector<int> numbers;
    std::vector<std::string> names;
    // Called for its effect on the stored fields; the returned numbers and names are not used, and
    // the rows come from the second load.
    QzGetApp().GetPrintFields(0, m_nKind, numbers, names, m_pDb);
    CQzPrintItem::LoadAll(m_nKind, items, m_pDb);
  }
  for (const CQzPrintItem& f : items)
    AddRow({formatInt(f.m_nNumber), f.m_strName,
            "(" + formatInt(f.m_nX) + "," + formatInt(f.m_nY) + ")", formatInt(f.m_nHeight),
            formatInt(f.m_nWeight), f.m_nItalic ? "是" : "否", f.m_nUnderline ? "有" : "无",
            f.m_strFace, formatInt(f.m_nWidth)},
           0);
}

// When no row has the number, nothing is left selected.
void CQzPrintFieldList::SelectNumber(int number) {
  ClearSelection();
  for (int row = 0; row < GetItemCount(); ++row)
    if (StrToInt(GetItemText(row, 0)) == number) {
      SetItemSelected(row, true);
      EnsureVisible(row);
      return;
    }
}

// Gives -1 when no row is selected, and the first selected row's number when there are several.
int CQzPrintFieldList::SelectedNumber() const {
  const int row = GetFirstSelected();
  return row < 0 ? -1 : StrToInt(GetItemText(row, 0));
}

bool CQzPrintFieldList::OnCommand(int id) {
  if (id == qz_special_print::kChart || id == qz_special_print::kRestore) {
    // These two commands are handled before the base class sees them, so the enabled check has to
    // be made here.
    if (!IsCommandEnabled(id)) return false;
    if (id == qz_special_print::kChart) OnPrintChart();
    else OnRestoreDefaults();
    return true;
  }
  return CQzListCtrl::OnCommand(id);
}

// Cut serves as the anchor for the insertions, so it may be removed only after they are done.
void CQzPrintFieldList::PrepareContextMenu(QMenu* popup) {
  QzMenuInsertBefore(popup, qz_list_cmd::kCut, qz_special_print::kChart, "打印坐标图");
  QzMenuInsertBefore(popup, qz_list_cmd::kCut, qz_special_print::kRestore, "恢复默认值");
  QzMenuInsertBefore(popup, qz_list_cmd::kCut, 0, "");
  QzMenuRemoveCommand(popup, qz_list_cmd::kCut);
  QzMenuRemoveCommand(popup, qz_list_cmd::kCopy);
  QzMenuRemoveCommand(popup, qz_list_cmd::kPaste);
}

bool CQzPrintFieldList::IsCommandAllowed(int id) {
  if (m_nKind < 0) return false;
  // Only a single user field can be deleted; fields numbered below kFirstUserField belong to the
  // modules.
  if (id == qz_list_cmd::kDelete)
    return GetSelectedCount() == 1 && SelectedNumber() >= CQzPrintItem::kFirstUserField;
  if (id == qz_list_cmd::kCut || id == qz_list_cmd::kCopy || id == qz_list_cmd::kPaste) return false;
  return true;
}

int CQzPrintFieldList::RunFieldDialog(CQzPrintFieldDlg& dlg) { return dlg.DoModal(); }

// Keeps offering a new field until the user cancels. Each round builds a fresh dialog, which works
// out its proposed number again and so counts the field just saved.
void CQzPrintFieldList::OnNewItem() {
  if (m_nKind < 0) return;
  for (;;) {
    CQzPrintFieldDlg dlg(m_pDb, m_nKind, 0, true, window());
    if (RunFieldDialog(dlg) != IDOK) break;
    Fill();
    SelectNumber(dlg.m_item.m_nNumber);
  }
}

void CQzPrintFieldList::OnOpenItem() { OnModifyItem(); }

void CQzPrintFieldList::OnModifyItem() {
  if (m_nKind < 0 || GetSelectedCount() < 1) return;
  CQzPrintFieldDlg dlg(m_pDb, m_nKind, SelectedNumber(), false, window());
  if (RunFieldDialog(dlg) != IDOK) {
    if (dlg.m_bGone) Fill();  // the list no longer shows the vanished field
    return;
  }
  Fill();
  // Selects by the number in the dialog's item, not the one it was opened with, because the user
  // may have renumbered the field.
  SelectNumber(dlg.m_item.m_nNumber);
}

void CQzPrintFieldList::OnDeleteItem() {
  const int row = GetFirstSelected();
  if (m_nKind < 0 || row < 0 || GetSelectedCount() != 1) return;
  const int number = SelectedNumber();
  // Repeats the rule of IsCommandAllowed, so a direct call cannot delete a module's field either.
  if (number < CQzPrintItem::kFirstUserField) return;
  CQzSysCs().Delete(m_nKind, number, m_pDb);
  Fill();
  const int n = GetItemCount();
  if (n == 0) return;
  // After the refill the following row has moved up to the deleted index, so the same index is
  // selected, or the last row if the end was deleted: with row 4 of five rows gone, n is 4 and row
  // 3 is taken.
  const int at = std::min(row, n - 1);
  SetItemSelected(at, true);
  EnsureVisible(at);
}

void CQzPrintFieldList::OnRestoreDefaults() {
  if (m_nKind < 0) return;
  if (platform::messageBox("真的要恢复默认值？", "", platform::MsgButtons::YesNo,
                           platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
    return;
  std::vector<int> numbers;
  std::vector<std::string> names;
  // The same call that Fill makes for a kind without fields, made here whether or not rows exist;
  // Fill then shows the result.
  QzGetApp().GetPrintFields(0, m_nKind, numbers, names, m_pDb);
  Fill();
}

void CQzPrintFieldList::OnPrintChart() {
  CQzPrintChartJob job;
  job.m_pParent = window();
  job.Print(CQzPrintJob::kPrintDirect);
}

// ---- The field dialog ------------------------------------------------------------------

CQzPrintFieldDlg::CQzPrintFieldDlg(platform::db::Database* db, int kind, int number, bool add,
                                   QWidget* parent)
    : CQzPlaceDlg(qz_special_print::kFieldDialogId, parent), m_pDb(db), m_nKind(kind), m_nNumber(number),
      m_bAdd(add) {
  setWindowTitle(add ? QStringLiteral("增加打印字域") : QStringLiteral("修改打印字域属性"));
  SetDialogSize(236, 122);
  // Places a label with its edit box directly to the right: x 7 and label width 34 put the box at
  // 41. The label sits 2 units lower because it is 8 high beside a box of 12, which centres it.
  auto field = [this](const char* label, int x, int labelWidth, int id, int width, int y) {
    AddLabel(0, label, x, y + 2, labelWidth, 8)->setBuddy(AddEdit(id, x + labelWidth, y, width, 12));
  };
  field("序  号：", 7, 34, qz_special_print::kNumber, 40, 7);
  field("字域名：", 90, 34, qz_special_print::kName, 105, 7);
  field("打印位置坐标：水平", 7, 76, qz_special_print::kX, 40, 25);
  field("垂直", 132, 20, qz_special_print::kY, 40, 25);
  field("字  高：", 7, 34, qz_special_print::kHeight, 40, 43);
  field("字粗：", 90, 26, qz_special_print::kWeight, 40, 43);
  AddLabel(0, "字样：", 7, 63, 34, 8);
  auto* face = new QComboBox;
  for (const char* f : kFaces) face->addItem(QString::fromUtf8(f));
  AddControl(qz_special_print::kFace, face, 41, 61, 72, 12);
  AddCheck(qz_special_print::kItalic, "斜体", 124, 62, 40, 10);
  AddCheck(qz_special_print::kUnderline, "下划线", 170, 62, 50, 10);
  field("打印宽度(字符数)：", 7, 76, qz_special_print::kWidth, 40, 80);
  AddButton(IDOK, "确定", 118, 101, 52, 14, true);
  AddButton(IDCANCEL, "取消", 177, 101, 52, 14);
}

bool CQzPrintFieldDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  if (m_bAdd) {
    m_item.Reset();
    // The iif avoids the Null that Max gives for a kind without rows. The proposal is one above
    // the highest number but at least 1000: a highest of 12 gives 1000, a highest of 1003 gives
    // 1004.
    const int highest = m_pDb ? DaoQueryInt(m_pDb, "Select iif(Count(*)>0,Max(CsN),0) From SysCsTab Where Cs=" +
                                                       formatInt(m_nKind))
                              : 0;
    m_item.m_nNumber = std::max(highest + 1, CQzPrintItem::kFirstUserField);
  } else if (!m_pDb || m_item.Load(m_nKind, m_nNumber, m_pDb) != 1) {
    platform::messageBox("该字域不存在！", "");
    // Tells OnModifyItem to refill the list even though the dialog ends with IDCANCEL.
    m_bGone = true;
    // The dialog is being shown: it ends as soon as its loop runs.
    QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    return false;
  }
  Item<CQzEdit>(qz_special_print::kNumber)->SetInputType("NUMBER 1", 4, 0);
  Item<CQzEdit>(qz_special_print::kName)->SetInputType("MDBSTRING", 50, -1);
  Item<CQzEdit>(qz_special_print::kX)->SetInputType("NUMBER 1", 5, 0);
  Item<CQzEdit>(qz_special_print::kY)->SetInputType("NUMBER 1", 5, 0);
  Item<CQzEdit>(qz_special_print::kHeight)->SetInputType("NUMBER 1", 4, 0);
  Item<CQzEdit>(qz_special_print::kWeight)->SetInputType("NUMBER 100 900", 3, 0);
  Item<CQzEdit>(qz_special_print::kWidth)->SetInputType("NUMBER 0", 3, 0);
  SetDlgItemText(qz_special_print::kNumber, formatInt(m_item.m_nNumber));
  SetDlgItemText(qz_special_print::kName, m_item.m_strName);
  SetDlgItemText(qz_special_print::kX, formatInt(m_item.m_nX));
  SetDlgItemText(qz_special_print::kY, formatInt(m_item.m_nY));
  SetDlgItemText(qz_special_print::kHeight, formatInt(m_item.m_nHeight));
  SetDlgItemText(qz_special_print::kWeight, formatInt(m_item.m_nWeight));
  SetDlgItemText(qz_special_print::kWidth, formatInt(m_item.m_nWidth));
  auto* face = Item<QComboBox>(qz_special_print::kFace);
  // A stored face that is not in the combo gives index -1, which leaves nothing selected;
  // CheckData then keeps the item's default face.
  face->setCurrentIndex(face->findText(qs(m_item.m_strFace)));
  Item<QCheckBox>(qz_special_print::kItalic)->setChecked(m_item.m_nItalic != 0);
  Item<QCheckBox>(qz_special_print::kUnderline)->setChecked(m_item.m_nUnderline != 0);
  if (m_item.m_nNumber < CQzPrintItem::kFirstUserField) {
    // A module's field keeps its number and name.
    Item<CQzEdit>(qz_special_print::kNumber)->setReadOnly(true);
    Item<CQzEdit>(qz_special_print::kName)->setReadOnly(true);
    GotoDlgCtrl(qz_special_print::kX);
  }
  return true;
}

// Validates the boxes and also writes the field, so true means the row is already committed. On
// false the database is unchanged.
bool CQzPrintFieldDlg::CheckData() {
  const int number = StrToInt(GetDlgItemText(qz_special_print::kNumber));
  // A module's field is exempt when modified, since its number is below the limit and its box is
  // read-only. A user field cannot be moved into the module range: 1005 changed to 7 is refused.
  if ((m_bAdd || m_nNumber >= CQzPrintItem::kFirstUserField) &&
      number < CQzPrintItem::kFirstUserField) {
    platform::messageBox("用户自定义字域的序号应不小于1000！", "");
    GotoDlgCtrl(qz_special_print::kNumber);
    return false;
  }
  // The item starts from the defaults; an emptied box keeps its default (an
  // empty height read as 0 would print the field too small to read).
  CQzPrintItem item;
  auto readNumber = [this](int id, int& value) {
    int typed = 0;
    if (platform::text::parseInt(GetDlgItemText(id), typed)) value = typed;
  };
  item.m_nNumber = number;
  item.m_strName = GetDlgItemText(qz_special_print::kName);
  readNumber(qz_special_print::kX, item.m_nX);
  readNumber(qz_special_print::kY, item.m_nY);
  readNumber(qz_special_print::kHeight, item.m_nHeight);
  readNumber(qz_special_print::kWeight, item.m_nWeight);
  // Width does not go through readNumber, so the item's default is replaced whatever the box
  // holds.
  item.m_nWidth = StrToInt(GetDlgItemText(qz_special_print::kWidth));
  const int face = Item<QComboBox>(qz_special_print::kFace)->currentIndex();
  if (face >= 0) item.m_strFace = kFaces[face];
  item.m_nItalic = Item<QCheckBox>(qz_special_print::kItalic)->isChecked() ? 1 : 0;
  item.m_nUnderline = Item<QCheckBox>(qz_special_print::kUnderline)->isChecked() ? 1 : 0;
  if (!m_pDb) return false;
  // The number is checked and the old row goes and the new one comes in one
  // transaction: a field another program numbered so meanwhile is not
  // doubled, and a failed insert keeps the old field.
  // A field changed here that another program deleted or renumbered since
  // the dialog opened is not written back: it would come back beside its
  // renumbered copy and print twice.
  bool duplicate = false, gone = false;
  // Called only inside the transaction below, so the counts and the write that depends on them
  // belong together.
  auto rowCount = [this](int n) {
    return DaoQueryInt(m_pDb, "Select Count(*) From SysCsTab Where Cs=" + formatInt(m_nKind) +
                                  " And CsN=" + formatInt(n));
  };
  try {
    platform::db::Transaction transaction(*m_pDb);
    gone = !m_bAdd && rowCount(m_nNumber) == 0;
    // An unchanged number is not checked, as it would find the field's own row. Changing 1003 to
    // 1005 is a duplicate if 1005 exists; keeping 1003 is not.
    duplicate = !gone && (m_bAdd || number != m_nNumber) && rowCount(number) > 0;
    if (!duplicate && !gone) {
      // The old row is removed under the number the dialog was opened with, which differs from the
      // item's number after a renumbering.
      if (!m_bAdd) CQzSysCs().Delete(m_nKind, m_nNumber, m_pDb);
      item.Save(m_nKind, m_pDb);
      // An error that Save leaves in lastError is thrown here so that the commit is skipped and
      // the handler below reports it.
      if (const platform::db::Error* e = m_pDb->lastError()) throw *e;
      transaction.commit();
    }
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.message());
    return false;
  }
  // The messages wait until the try block has ended, so no transaction stays open while a box
  // waits for the user.
  if (gone) {
    platform::messageBox("该字域不存在！", "");
    m_bGone = true;
    // The dialog is closed as cancelled, and false keeps the OK path from treating the field as
    // saved.
    EndDialog(IDCANCEL);
    return false;
  }
  if (duplicate) {
    platform::messageBox("字域序号重复！", "");
    GotoDlgCtrl(qz_special_print::kNumber);
    return false;
  }
  // Set only after the commit; the list reads the number from here to select the row.
  m_item = item;
  return true;
}

// ---- The dialog ---------------------------------------------------------------------------

CQzSpecialPrintDlg::CQzSpecialPrintDlg(platform::db::Database* db, QWidget* parent)
    : CQzDlg(qz_special_print::kDialogId, parent), m_pDb(db) {
  m_bEnterToNext = false;
  setWindowTitle(QStringLiteral("特殊打印设置"));
  SetDialogSize(380, 220);
  QLabel* kindLabel = AddLabel(0, "&L.打印项目：", 7, 9, 50, 8);
  m_pKinds = new QComboBox;
  AddControl(qz_special_print::kKindCombo, m_pKinds, 58, 7, 150, 12);
  kindLabel->setBuddy(m_pKinds);
  m_pList = new CQzPrintFieldList(db, this);
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  AddControl(qz_special_print::kList, m_pList, 7, 24, 366, 170);
  QLabel* paperLabel = AddLabel(0, "&P.纸张尺寸：", 7, 203, 50, 8);
  m_pPaper = new QComboBox;
  m_pPaper->setEditable(true);
  // Without this, pressing Enter in the editable combo would add the typed text to its entries.
  m_pPaper->setInsertPolicy(QComboBox::NoInsert);
  AddControl(qz_special_print::kPaperCombo, m_pPaper, 58, 201, 150, 12);
  paperLabel->setBuddy(m_pPaper);
  AddButton(qz_special_print::kPaperButton, "纸张", 214, 200, 50, 14);
  AddButton(qz_special_print::kPaperCancel, "取消", 268, 200, 50, 14);
  // The activated signal comes only from a choice by the user, not from setCurrentIndex, which is
  // why OnInitDialog calls ReadKind itself.
  connect(m_pKinds, &QComboBox::activated, this, [this](int) { ReadKind(); });
}

bool CQzSpecialPrintDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_pKinds->clear();
  std::vector<int> numbers;
  std::vector<std::string> names;
  // Kind -1 asks for the print kinds themselves rather than the fields of one kind.
  QzGetApp().GetPrintFields(0, -1, numbers, names, m_pDb);
  for (size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
    std::string number = formatInt(numbers[i]);
    // Pads short numbers only, so 12 becomes "12   " and a number of five or more digits is not
    // cut.
    if (number.size() < 5) number.resize(5, ' ');
    m_pKinds->addItem(qs(number + names[i]));
  }
  if (m_pKinds->count() > 0) m_pKinds->setCurrentIndex(0);
  m_pPaper->clear();
  for (const char* entry : QzPaperEntries()) m_pPaper->addItem(QString::fromUtf8(entry));

  m_pList->InsertColumns({60, 150, 120, 60, 60, 60, 60, 120, 150},
                         {"序号", "字域名称", "打印坐标", "字高", "字粗", "斜体", "下划线", "字样",
                          "打印宽度"});
  m_pList->Init();
  m_pList->m_nKind = 0;
  ReadKind();
  ShowMode();
  return true;
}

void CQzSpecialPrintDlg::ReadKind() {
  const int index = m_pKinds->currentIndex();
  const int kind = index < 0 ? -1 : QzPrintKindOfEntry(m_pKinds->itemText(index).toStdString());
  // Choosing the same kind again keeps the rows and their selection; an empty list is always tried
  // again.
  if (kind == m_pList->m_nKind && m_pList->GetItemCount() > 0) return;
  m_pList->m_nKind = kind;
  m_pList->Fill();
  // The job only carries the paper size. With no kind or no database its own initial size is
  // shown.
  CQzPrintJob job;
  if (kind >= 0 && m_pDb) job.LoadPaper(kind, m_pDb);
  ShowPaper(job.m_nPaperWidth, job.m_nPaperLength);
}

// Also records the size as the one OnPaperCancel returns to, so it must be given only loaded or
// saved values, never unconfirmed input.
void CQzSpecialPrintDlg::ShowPaper(int width, int length) {
  m_nPaperWidth = width;
  m_nPaperLength = length;
  const std::string text = QzPaperText(width, length);
  const int at = m_pPaper->findText(qs(text));
  if (at >= 0) m_pPaper->setCurrentIndex(at);
  else m_pPaper->setEditText(qs(text));
}

// Brings the controls into line with m_nPaperMode, so callers change the mode first. The one paper
// button opens the mode as 纸张 and confirms it as 确认.
void CQzSpecialPrintDlg::ShowMode() {
  const bool paper = m_nPaperMode != 0;
  EnableDlgItem(qz_special_print::kKindCombo, !paper);
  EnableDlgItem(qz_special_print::kList, !paper);
  EnableDlgItem(qz_special_print::kPaperCombo, paper);
  GetDlgItem(qz_special_print::kPaperCancel)->setVisible(paper);
  EnableDlgItem(qz_special_print::kPaperCancel, paper);
  SetDlgItemText(qz_special_print::kPaperButton, paper ? "确认" : "纸张");
}

bool CQzSpecialPrintDlg::CheckData() {
  if (m_nPaperMode == 0) m_pList->OnCommand(qz_list_cmd::kModify);
  return false;
}

bool CQzSpecialPrintDlg::OnCommand(int id) {
  if (id == qz_special_print::kPaperButton) {
    OnPaperButton();
    return true;
  }
  if (id == qz_special_print::kPaperCancel) {
    OnPaperCancel();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

// The first press enters paper mode and the second checks and saves the size. Kind 0 is refused
// here, although the list commands accept it.
void CQzSpecialPrintDlg::OnPaperButton() {
  if (m_pList->m_nKind <= 0) return;
  if (m_nPaperMode == 0) {
    m_nPaperMode = 1;
    ShowMode();
    GotoDlgCtrl(qz_special_print::kPaperCombo);
    return;
  }
  int width = 0, length = 0;
  if (!QzParsePaperText(m_pPaper->currentText().toStdString(), &width, &length)) {
    platform::errorBox("未录入有效的纸张宽度！");
    GotoDlgCtrl(qz_special_print::kPaperCombo);
    return;
  }
  // Sizes are in 0.1 mm, with A4 as 2100 by 2970, so each side must be at least 50 mm.
  if (width < 500 || length < 500) {
    platform::errorBox("纸张太小！");
    GotoDlgCtrl(qz_special_print::kPaperCombo);
    return;
  }
  CQzPrintJob job;
  job.m_nPaperWidth = width;
  job.m_nPaperLength = length;
  try {
    job.SavePaper(m_pList->m_nKind, m_pDb);
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.message());
    // Paper mode stays on after a failed save, so the entry can be tried again or cancelled.
    return;
  }
  // Only now does the new size become the one to return to; the combo also changes from the typed
  // text to its standard form.
  ShowPaper(width, length);
  m_nPaperMode = 0;
  ShowMode();
}

void CQzSpecialPrintDlg::OnPaperCancel() {
  if (m_nPaperMode == 0) return;
  // Drops the typed text by showing the last loaded or saved size again; nothing is written.
  ShowPaper(m_nPaperWidth, m_nPaperLength);
  m_nPaperMode = 0;
  ShowMode();
}

// The result of DoModal is not needed, because each change was written when it was made.
void QzRunSpecialPrintDlg(QWidget* parent) {
  CQzSpecialPrintDlg dlg(QzGetDatabase(), parent);
  dlg.DoModal();
}
