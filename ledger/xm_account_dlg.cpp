/*
 * Shows one level of an account tree at a time and lets the user walk, edit, delete, paste and
 * choose accounts. m_strCode is the code whose sub-accounts are listed, empty at the top; FillList
 * reads that level through ReadLevel before it touches the controls. EditItem, DeleteItem and
 * PasteItem change the year file, checking again at that moment what another program may have
 * altered. Query mode adds months and column options, opening-balance mode a totals row, and both
 * fill the same space below the list. EndWithOK copies the controls back into the members before
 * it closes the dialog.
 */
#include "ledger/xm_account_dlg.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/null_value.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

using namespace qz_list_cmd;

namespace {

// Spaces are dropped wherever they stand, so " 3" gives 3. Blank text gives 0, which the range
// check in XmCheckQueryMonths then refuses.
int Month(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  if (t.empty()) return 0;
  return StrToInt(t);
}

// Gives 3 as "03" and 12 as "12", the same two-digit form in which OnInitStart cuts the months out
// of m_strPeriod.
std::string TwoDigits(int m) { return m < 10 ? StrFormat("0%d", m) : StrFormat("%2d", m); }

// The right to change the accounts of a table: 0211 for XM; for Subt 0111,
// or 0702 without the double-entry module.
std::string ChangeRight(int tableFlag) {
  if (tableFlag == 0) return "0211";
  return QzGetApp().FindDataType(1) ? "0111" : "0702";
}

}  // namespace

// Returns the id of the control to correct, with message set, or 0 when both months pass. The
// texts are rewritten just in the good case: "3" and "12" become "03" and "12", while "5" and "3"
// return IDC_LAST_MONTH and stay as typed.
int XmCheckQueryMonths(std::string& first, std::string& last, std::string& message) {
  const int a = Month(first), b = Month(last);
  if (a < 1 || a > 12) {
    message = "起始月份必须在1～12之内，请重输！";
    return CQzAccountDlg::IDC_FIRST_MONTH;
  }
  if (b < 1 || b > 12) {
    message = "终止月份必须在1～12之内，请重输！";
    return CQzAccountDlg::IDC_LAST_MONTH;
  }
  if (b < a) {
    message = "终止月份不得小于起始月份，请重输！";
    return CQzAccountDlg::IDC_LAST_MONTH;
  }
  first = TwoDigits(a);
  last = TwoDigits(b);
  return 0;
}

// Query mode wins over opening-balance mode when both are asked for, since the two rows share one
// place. The unreviewed argument also sets m_bOtherSide: for table flag 0 that one value carries
// the other-side check in, and EndWithOK or OnCloseButton carries it out again.
CQzAccountDlg::CQzAccountDlg(int tableFlag, platform::db::Database* db, int openMode,
                             const std::string& code, bool query, bool openBalance, bool unreviewed,
                             bool ownBook, bool multiColumn, bool hideEmpty, bool continueDate,
                             int columns, bool withSubBooks, QWidget* parent)
    : CQzListDataDlg(IDD, IDC_LIST, db, openMode, parent),
      m_nTableFlag(tableFlag),
      m_bQuery(query),
      m_bOpenBalance(openBalance && !query),
      m_bUnreviewed(unreviewed),
      m_bOwnBook(ownBook),
      m_bMultiColumn(multiColumn),
      m_bHideEmpty(hideEmpty),
      m_bContinueDate(continueDate),
      m_bOtherSide(unreviewed),
      m_nColumns(columns),
      m_bWithSubBooks(withSubBooks) {
  m_strCode = code;
  // A code given as "1001-" becomes "1001", because the queries for the level below add the dash
  // themselves.
  if (!m_strCode.empty() && m_strCode.back() == '-') m_strCode.pop_back();
  m_bPasteYearFilesOnly = true;
  // The right is looked up once, here. The buttons, IsListCommandEnabled, EditItem and CanDelete
  // all go by this member afterwards.
  m_bCanChange = QzGetApp().HasPower(ChangeRight(m_nTableFlag));

  SetDialogFont(QStringLiteral("宋体"), 11);
  SetDialogSize(kWidth, kHeightFull);
  AddLabel(-1, QStringLiteral("父科目："), 7, 6, 32, 10);
  AddLabel(IDC_PARENT, QString(), 40, 6, 240, 10);
  AddCheck(IDC_WITH_SUB_BOOKS, QStringLiteral("连同子目账页一同打开"), 170, 5, 113, 12);
  PlaceList(7, 19, 306, 153);
  AddButton(IDC_OPEN, QStringLiteral("&O.打开"), 320, 19, 48, 15, true);
  AddButton(IDC_NEW, QStringLiteral("&A.新增"), 320, 38, 48, 15);
  AddButton(IDC_MODIFY, QStringLiteral("&M.修改"), 320, 57, 48, 15);
  AddButton(IDC_DELETE, QStringLiteral("&D.删除"), 320, 76, 48, 15);
  AddButton(IDC_ENTER, QStringLiteral("&I.进子目"), 320, 95, 48, 15);
  AddButton(IDC_ATTRIBUTES, QStringLiteral("&P.属性"), 320, 114, 48, 15);
  AddButton(IDC_CLOSE, QStringLiteral("&X.关闭"), 320, 157, 48, 15);
  // The period row of the query mode.
  AddLabel(IDC_PERIOD, QString(), 7, 180, 70, 10);
  AddEdit(IDC_FIRST_MONTH, 78, 178, 16, 13);
  AddLabel(IDC_MONTH_TO, QStringLiteral("月至"), 96, 180, 18, 10);
  AddEdit(IDC_LAST_MONTH, 115, 178, 16, 13);
  AddLabel(IDC_MONTH_END, QStringLiteral("月"), 133, 180, 10, 10);
  AddCheck(IDC_UNREVIEWED, QStringLiteral("包含未复核凭证"), 148, 179, 72, 12);
  AddCheck(IDC_OWN_BOOK, QStringLiteral("本账"), 222, 179, 30, 12);
  AddCheck(IDC_OTHER_SIDE, QStringLiteral("对方账户"), 254, 179, 50, 12);
  // The totals row of the opening-balance mode, in the same place.
  m_totalCaptions.push_back(AddLabel(-1, QStringLiteral("借方："), 7, 180, 22, 10));
  AddLabel(IDC_DEBIT_TOTAL, QString(), 29, 180, 76, 10, Qt::AlignRight | Qt::AlignVCenter);
  m_totalCaptions.push_back(AddLabel(-1, QStringLiteral("贷方："), 110, 180, 22, 10));
  AddLabel(IDC_CREDIT_TOTAL, QString(), 132, 180, 76, 10, Qt::AlignRight | Qt::AlignVCenter);
  m_totalCaptions.push_back(AddLabel(-1, QStringLiteral("借－贷："), 213, 180, 30, 10));
  AddLabel(IDC_DIFFERENCE, QString(), 243, 180, 76, 10, Qt::AlignRight | Qt::AlignVCenter);
  // The three amounts join their captions so that one loop over m_totalCaptions hides the whole
  // row.
  m_totalCaptions.push_back(GetDlgItem(IDC_DEBIT_TOTAL));
  m_totalCaptions.push_back(GetDlgItem(IDC_CREDIT_TOTAL));
  m_totalCaptions.push_back(GetDlgItem(IDC_DIFFERENCE));
  // The current account and the multi-column options.
  m_pCurrentCaption = AddLabel(-1, QStringLiteral("当前科目："), 7, 198, 40, 10);
  AddEdit(IDC_CURRENT, 48, 196, 150, 13);
  AddCheck(IDC_MULTI_COLUMN, QStringLiteral("多栏账"), 206, 197, 50, 12);
  AddCheck(IDC_HIDE_EMPTY, QStringLiteral("隐藏空栏"), 7, 219, 50, 12);
  AddCheck(IDC_CONTINUE_DATE, QStringLiteral("栏多需分页时续页需要日期摘要栏"), 60, 219, 140, 12);
  AddLabel(IDC_COLUMNS_CAPTION, QStringLiteral("首页金额栏数"), 204, 220, 50, 10);
  AddControl(IDC_COLUMNS, new QComboBox(this), 256, 217, 40, 14);
  Item<CQzEdit>(IDC_FIRST_MONTH)->SetLimitText(2);
  Item<CQzEdit>(IDC_LAST_MONTH)->SetLimitText(2);
  // A month cut short names another month: refused whole.
  Item<CQzEdit>(IDC_FIRST_MONTH)->SetKeepWhole(true);
  Item<CQzEdit>(IDC_LAST_MONTH)->SetKeepWhole(true);

  connect(&m_list, &CQzListCtrl::selectionChanged, this, [this] { OnListItemChanged(); });
  connect(Item<CQzEdit>(IDC_CURRENT), &QLineEdit::textChanged, this, [this] { UpdateOptionLayout(); });
  // clicked is not emitted by setChecked, so code that sets this check must call
  // UpdateOptionLayout itself, as OnInitEnd does through OnListItemChanged.
  connect(Item<QCheckBox>(IDC_MULTI_COLUMN), &QCheckBox::clicked, this,
          [this] { UpdateOptionLayout(); });
}

// A replacement has to return the dialog's result as DoModal would, because OnAttributes and
// EditItem go on only after IDOK.
int CQzAccountDlg::RunDialog(CQzDlg& dlg) { return m_fnRunDialog ? m_fnRunDialog(dlg) : dlg.DoModal(); }

// ---- set-up ----

void CQzAccountDlg::OnInitStart() {
  auto* combo = Item<QComboBox>(IDC_COLUMNS);
  for (int i = 3; i <= 50; ++i) combo->addItem(QString::fromStdString(StrFormat("%2d栏", i)));
  // Entry i stands for i + 3 columns: 3 is entry 0 and 50 is entry 47. A number outside 3 to 50
  // falls back to entry 2, five columns.
  combo->setCurrentIndex(m_nColumns >= 3 && m_nColumns <= 50 ? m_nColumns - 3 : 2);
  Item<CQzEdit>(IDC_CURRENT)->SetInputType("STRING 0123456789-;*?", 200);
  setWindowTitle(QString::fromStdString(m_bQuery         ? "查询选取账户"
                                        : m_bOpenBalance ? "设置修改账户、调整年初账户余额"
                                                         : "设置或修改账户"));
  EnableDlgItem(IDC_CURRENT, m_bQuery && m_nMode == 3);
  if (m_bQuery) {
    // The year is the first four characters, the first month the next two, the last month the
    // final two: "20240106" gives 2024, "01" and "06". With six characters, as in "202401", the
    // last month stays empty and the user has to fill it in before the query is accepted.
    const std::string year = m_strPeriod.substr(0, std::min<std::size_t>(4, m_strPeriod.size()));
    m_strFirstMonth = m_strPeriod.size() >= 6 ? m_strPeriod.substr(4, 2) : std::string();
    m_strLastMonth = m_strPeriod.size() >= 8 ? m_strPeriod.substr(m_strPeriod.size() - 2) : std::string();
    SetDlgItemText(IDC_PERIOD, "查询时间：" + year + " 年");
  }
  if (!m_bCanChange) {
    for (int id : {static_cast<int>(IDC_NEW), static_cast<int>(IDC_MODIFY),
                   static_cast<int>(IDC_DELETE)})
      EnableDlgItem(id, false);
  }
  EnableDlgItem(IDC_ATTRIBUTES, m_bCanChange && (m_nTableFlag == 0 || QzGetApp().FindDataType(1)));
  // The sub-book check belongs to the account-book query (open at once).
  GetDlgItem(IDC_WITH_SUB_BOOKS)->setVisible(m_bOpenAtOnce);
  EnableDlgItem(IDC_WITH_SUB_BOOKS, m_bOpenAtOnce);
  // At its full width the parent label would reach from 40 to 280 and run under the check at 170;
  // cut to 120 it ends at 160.
  if (m_bOpenAtOnce) GetDlgItem(IDC_PARENT)->setGeometry(DluToPixels(40, 6, 120, 10));

  const std::vector<int> monthRow = {IDC_PERIOD, IDC_FIRST_MONTH, IDC_MONTH_TO, IDC_LAST_MONTH,
                                     IDC_MONTH_END};
  // Outside the query the month row ends up hidden in both modes. The totals stay visible for
  // opening balances and are hidden otherwise.
  if (!m_bQuery) {
    for (int id : {static_cast<int>(IDC_UNREVIEWED), static_cast<int>(IDC_OWN_BOOK),
                   static_cast<int>(IDC_OTHER_SIDE)}) {
      EnableDlgItem(id, false);
      GetDlgItem(id)->hide();
    }
    for (int id : monthRow) {
      EnableDlgItem(id, false);
      if (m_bOpenBalance) GetDlgItem(id)->hide();
    }
    if (!m_bOpenBalance) {
      for (int id : monthRow) GetDlgItem(id)->hide();
      for (QWidget* w : m_totalCaptions) w->hide();
    }
  } else {
    if (m_nTableFlag != 0) {
      GetDlgItem(IDC_OWN_BOOK)->hide();
      GetDlgItem(IDC_OTHER_SIDE)->hide();
    } else {
      GetDlgItem(IDC_UNREVIEWED)->hide();
      // The two checks kept for table flag 0 move left into the place of the hidden one, which
      // stood at 148.
      GetDlgItem(IDC_OWN_BOOK)->setGeometry(DluToPixels(148, 179, 30, 12));
      GetDlgItem(IDC_OTHER_SIDE)->setGeometry(DluToPixels(180, 179, 50, 12));
    }
    for (QWidget* w : m_totalCaptions) w->hide();
  }
  if (!m_bQuery && !m_bOpenBalance) {
    m_pCurrentCaption->hide();
    GetDlgItem(IDC_CURRENT)->hide();
  }
  // Remembered here, before the list is filled; OnInitEnd selects the row.
  if (!m_strCode.empty()) m_arPreselect = {m_strCode};
}

// The order matters: the checks must have their values before OnListItemChanged runs, because the
// layout and the height of the dialog depend on whether the multi-column check is ticked.
void CQzAccountDlg::OnInitEnd() {
  if (!m_arPreselect.empty()) m_list.SelectTexts(m_arPreselect);
  UpdateData(false);
  OnListItemChanged();
}

void CQzAccountDlg::DoDataExchange(bool save) {
  auto check = [this](int id) { return Item<QCheckBox>(id); };
  if (save) {
    m_strFirstMonth = GetDlgItemText(IDC_FIRST_MONTH);
    m_strLastMonth = GetDlgItemText(IDC_LAST_MONTH);
    m_bUnreviewed = check(IDC_UNREVIEWED)->isChecked();
    m_bOwnBook = check(IDC_OWN_BOOK)->isChecked();
    m_bOtherSide = check(IDC_OTHER_SIDE)->isChecked();
    m_bMultiColumn = check(IDC_MULTI_COLUMN)->isChecked();
    m_bHideEmpty = check(IDC_HIDE_EMPTY)->isChecked();
    m_bContinueDate = check(IDC_CONTINUE_DATE)->isChecked();
    m_bWithSubBooks = check(IDC_WITH_SUB_BOOKS)->isChecked();
    // Undoes the offset of OnInitStart, so entry 2 is saved as 5. The loading branch leaves the
    // combo box alone, since OnInitStart has already set it.
    m_nColumns = Item<QComboBox>(IDC_COLUMNS)->currentIndex() + 3;
  } else {
    SetDlgItemText(IDC_FIRST_MONTH, m_strFirstMonth);
    SetDlgItemText(IDC_LAST_MONTH, m_strLastMonth);
    check(IDC_UNREVIEWED)->setChecked(m_bUnreviewed);
    check(IDC_OWN_BOOK)->setChecked(m_bOwnBook);
    check(IDC_OTHER_SIDE)->setChecked(m_bOtherSide);
    check(IDC_MULTI_COLUMN)->setChecked(m_bMultiColumn);
    check(IDC_HIDE_EMPTY)->setChecked(m_bHideEmpty);
    check(IDC_CONTINUE_DATE)->setChecked(m_bContinueDate);
    check(IDC_WITH_SUB_BOOKS)->setChecked(m_bWithSubBooks);
  }
}

// ---- commands ----

bool CQzAccountDlg::OnCommand(int id) {
  // The editing buttons send the list's own commands instead of calling the edit methods here, so
  // that a button does not bypass what the list checks first.
  switch (id) {
    case IDC_OPEN: OnOK(); return true;
    case IDC_NEW: m_list.OnCommand(kNew); return true;
    case IDC_MODIFY: m_list.OnCommand(kModify); return true;
    case IDC_DELETE: m_list.OnCommand(kDelete); return true;
    case IDC_ENTER: m_list.OnCommand(kForward); return true;
    case IDC_CLOSE: OnCloseButton(); return true;
    case IDC_ATTRIBUTES: OnAttributes(); return true;
    default: return CQzListDataDlg::OnCommand(id);
  }
}

// Called before the list carries out a command. True means that the command was dealt with here or
// is to be dropped; false lets the list go on with it.
bool CQzAccountDlg::PreCommand(int id) {
  if (id == kAttributes) {
    OnAttributes();
    return true;
  }
  // LevelGone is true when the level shown has been deleted, which stops the paste after the user
  // was told. At the top level the paste goes on.
  if (id == kPaste) return LevelGone("粘贴", true);
  if (id != kOpen) return false;
  // With open at once, m_strCode changes its meaning from the level shown to the account chosen,
  // which is what EndWithOK expects. Without a selection the command is dropped.
  if (m_bOpenAtOnce) {
    if (m_list.GetSelectedCount() > 0) {
      m_strCode = m_list.SelectedCode();
      EndWithOK();
    }
    return true;
  }
  // Opening goes one level down until an account has nothing below it; there it opens the edit
  // dialog, where the balance is entered. An account that has been deleted meanwhile counts as not
  // lowest and takes the first path.
  if (m_bOpenBalance) {
    if (m_list.GetSelectedCount() == 1) {
      const std::string code = m_list.SelectedCode();
      if (!IsLowestLevel(code))
        m_list.OnForward();
      else if (m_bCanChange)
        m_list.OnModifyItem();
      else
        // The balance is edited in the account's dialog, which needs the
        // right to change accounts: say so rather than do nothing.
        platform::messageBox(QzMissingRightText(ChangeRight(m_nTableFlag)), "",
                             platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    }
    return true;
  }
  return false;
}

// Asking has effects: PreCommand may open a dialog, show a message or end this one. Call it when a
// command is really issued, not to find out whether to grey an entry; IsListCommandEnabled answers
// that.
bool CQzAccountDlg::CanDoCommand(int id) { return !PreCommand(id); }

// Below the top level the button goes back one level, and at the top it closes the dialog.
// FillList changes the caption to match, so both must test m_strCode the same way.
void CQzAccountDlg::OnCloseButton() {
  if (!m_strCode.empty()) {
    m_list.OnCommand(kBack);
    return;
  }
  // For table flag 0 the other-side check is handed back even when the dialog is cancelled. The
  // other options are not read on this path.
  if (m_nTableFlag == 0) m_bUnreviewed = Item<QCheckBox>(IDC_OTHER_SIDE)->isChecked();
  EndDialog(IDCANCEL);
}

void CQzAccountDlg::OnAttributes() {
  // The button is enabled once at set-up and does not follow the selection, so the list is asked
  // here whether the command applies.
  if (!m_list.IsCommandEnabled(kAttributes)) return;
  std::vector<std::string> codes;
  m_list.GetSelectedItems(codes);
  CAcctAttrDlg dlg(m_nTableFlag, m_pDatabase, m_strCode, codes, this);
  if (RunDialog(dlg) != IDOK) return;
  // Taken before FillList empties the list. The accounts are selected again by code, and the row
  // is compared with the new count because the level may have become shorter.
  const int focused = m_list.GetFirstSelected();
  FillList();
  m_list.SelectTexts(codes);
  if (focused >= 0 && focused < m_list.GetItemCount()) m_list.EnsureVisible(focused);
  m_list.setFocus();
}

// With no row or several rows selected the current code keeps its text. The layout is worked out
// in either case, since textChanged stays silent when the same code is set again.
void CQzAccountDlg::OnListItemChanged() {
  if (m_list.GetSelectedCount() == 1) SetDlgItemText(IDC_CURRENT, m_list.SelectedCode());
  UpdateOptionLayout();
}

// Works in steps: an account with sub-accounts shows the multi-column check, and that check, when
// ticked, shows the column options. In query mode each change of a non-empty code text reads the
// year file. A hidden check keeps its tick, so the choice is back with the next account it applies
// to.
void CQzAccountDlg::UpdateOptionLayout() {
  bool applies = false;
  if (m_bQuery) {
    const std::string code = GetDlgItemText(IDC_CURRENT);
    if (!code.empty()) {
      CZwSubt account(m_nTableFlag);
      account.KNO() = code;
      applies = account.HasSubAccounts(m_pDatabase);
    }
  }
  auto* multi = Item<QCheckBox>(IDC_MULTI_COLUMN);
  multi->setVisible(applies);
  multi->setEnabled(applies);
  const bool options = applies && multi->isChecked();
  for (int id : {static_cast<int>(IDC_HIDE_EMPTY), static_cast<int>(IDC_CONTINUE_DATE),
                 static_cast<int>(IDC_COLUMNS), static_cast<int>(IDC_COLUMNS_CAPTION)}) {
    GetDlgItem(id)->setVisible(options);
    EnableDlgItem(id, options);
  }
  SetDialogSize(kWidth, options                       ? kHeightFull
                     : m_bQuery || m_bOpenBalance ? kHeightOptions
                                                  : kHeightList);
}

// ---- the list ----

void CQzAccountDlg::InitColumns() {
  // Both sets have six columns. Their order must match the rows built in ReadLevel, the titles
  // repeated in FillList and the column numbers in GetColumnFormat.
  if (m_bOpenBalance)
    m_list.InsertColumns({95, 145, 68, 68, 50, 110},
                         {"代码", "名称", "数量/外币", "单价/汇率", "借/贷", "金额余额"});
  else
    m_list.InsertColumns({120, 170, 68, 68, 50, 70},
                         {"代码", "名称", "辅助核算", "多栏账", "多栏方向", "多栏宽"});
}

namespace {

// The accounts one level below `parent` (the top level when empty): those
// whose level (CLAS) is the next one, and those without a level (left empty
// by another program) whose code has no further part, so that the user can
// see and change them.
std::string ChildrenWhere(const std::string& parent) {
  if (parent.empty()) return "Where CLAS=1 Or (CLAS Is Null And KNO Not Like '*-*')";
  // The level is 2 plus the number of dashes in the parent: below "1001" it is 2, below "1001-01"
  // it is 3. For accounts without a level the second pattern does the same work: "1001-01-*" takes
  // "1001-01-02", and "1001-01-*-*" leaves out "1001-01-02-03".
  int level = 2;
  for (char c : parent) level += c == '-';
  const std::string below = SqlLikeLiteral(parent) + "-*";
  return StrFormat("Where KNO Like %s And (CLAS=%d Or (CLAS Is Null And KNO Not Like %s))",
                   SqlQuote(below), level, SqlQuote(below + "-*"));
}

}  // namespace

// Touches no control, so an exception halfway leaves the list as it was. parentMulti is
// overwritten just by a non-empty value; otherwise the caller's "0" stands.
void CQzAccountDlg::ReadLevel(std::string& parentName, std::string& parentMulti,
                              std::vector<std::vector<std::string>>& texts,
                              XmBalanceTotals& totals) {
  if (!m_strCode.empty()) {
    CZwSubt parent(m_nTableFlag);
    parent.KNO() = m_strCode;
    parent.Select(m_pDatabase, 0, 0);
    parentName = parent.NA();
    if (!parent.DL().empty()) parentMulti = parent.DL();
  }
  CZwSubt engine(m_nTableFlag);
  engine.KNO() = m_strCode;
  std::vector<CQzData> rows;
  engine.SelectAll(m_pDatabase, rows, 2, ChildrenWhere(m_strCode));
  std::vector<CZwSubt> children;
  for (const CQzData& r : rows) {
    CZwSubt child(m_nTableFlag);
    child.CopyFrom(r);
    children.push_back(child);
  }
  if (m_bOpenBalance) {
    std::vector<COpenBalance> balances;
    COpenBalance(m_nTableFlag ? 1 : 0).LoadAll(m_strCode, children, balances, m_pDatabase);
    // Relies on LoadAll returning one balance per child in the order of children, as the two are
    // joined by index. The totals cover the accounts of this level and no others.
    for (std::size_t i = 0; i < children.size(); ++i) {
      std::vector<std::string> row = {children[i].KNO(), children[i].NA()};
      for (const std::string& t : XmOpeningBalanceColumns(balances[i])) row.push_back(t);
      texts.push_back(row);
      totals.Add(balances[i]);
    }
    return;
  }
  for (CZwSubt& c : children) {
    std::string aux;
    // "1" labels the account as kept by quantity, with FZN as the unit; empty or "0" shows
    // nothing; other values are taken as foreign currency, with FZN as the currency number to look
    // up.
    if (c.FZ() == "1")
      aux = "数量(" + c.FZN() + ")";
    else if (!c.FZ().empty() && c.FZ() != "0")
      aux = "外币(" + GetCurrencyName(c.FZN(), m_pDatabase) + ")";
    const std::string multi = !c.DL().empty() && c.DL() != "0" ? "多栏账" : "";
    std::string side, width;
    // Side and width are filled in just under a parent whose value is "1", so at the top level,
    // where parentMulti stays "0", both columns are blank. A DLF of -1 shows as credit and other
    // values as debit.
    if (parentMulti == "1") {
      side = c.DLF() == -1 ? "贷方" : "借方";
      // A width another program left empty (NULL) is no width.
      const int columnWidth = platform::db::orZero(static_cast<std::int32_t>(c.DLW()));
      if (columnWidth != 0) width = StrFormat("%d个汉字", columnWidth);
    }
    texts.push_back({c.KNO(), c.NA(), aux, multi, side, width});
  }
}

// Callers set m_strCode first. The selection is lost with the old rows, so OnAttributes and
// LevelGone select again afterwards.
void CQzAccountDlg::FillList() {
  // Everything the level shows is read before the list changes: when the
  // year file cannot be read (another program holds it) the list keeps the
  // level it shows, and the level asked for is given up.
  std::string parentName, parentMulti = "0";
  std::vector<std::vector<std::string>> texts;
  XmBalanceTotals totals;
  try {
    ReadLevel(parentName, parentMulti, texts, totals);
  } catch (const platform::db::Error&) {
    // Before the first successful fill there is no level to return to, and m_strCode stays as it
    // is. The error goes on to the caller.
    if (m_bFilled) m_strCode = m_strFilledCode;
    throw;
  }
  // Recorded only after ReadLevel has succeeded, so that m_strFilledCode names the level really on
  // screen and a later failed read can go back to it.
  m_bFilled = true;
  m_strFilledCode = m_strCode;
  m_list.DeleteAllItems();
  if (!m_strCode.empty()) {
    SetDlgItemText(IDC_PARENT, m_strCode + "  " + parentName);
    SetDlgItemText(IDC_CLOSE, "&X.后退");
  } else {
    SetDlgItemText(IDC_PARENT, "");
    SetDlgItemText(IDC_CLOSE, "&X.关闭");
  }
  for (const std::vector<std::string>& row : texts) m_list.AddRow(row, 0);
  if (m_bOpenBalance) {
    SetDlgItemText(IDC_DEBIT_TOTAL, totals.DebitText());
    SetDlgItemText(IDC_CREDIT_TOTAL, totals.CreditText());
    SetDlgItemText(IDC_DIFFERENCE, totals.DifferenceText());
  }
  // A column never cuts its title or a text of the level.
  const QFontMetrics fm(m_list.font());
  const std::vector<std::string> titles =
      m_bOpenBalance ? std::vector<std::string>{"代码", "名称", "数量/外币", "单价/汇率", "借/贷", "金额余额"}
                     : std::vector<std::string>{"代码", "名称", "辅助核算", "多栏账", "多栏方向", "多栏宽"};
  // Widths only grow here, so one that is already sufficient is kept. A longest text of 100 pixels
  // needs 100 + 24 + 14 = 138 in the first column and 114 in the others; a title gets the 14 but
  // not the 24.
  for (int c = 0; c < m_list.GetColumnCount() && c < static_cast<int>(titles.size()); ++c) {
    int needed = fm.horizontalAdvance(QString::fromStdString(titles[static_cast<std::size_t>(c)]));
    for (int row = 0; row < m_list.GetItemCount(); ++row)
      needed = std::max(needed, fm.horizontalAdvance(QString::fromStdString(m_list.GetItemText(row, c))) +
                                    (c == 0 ? 24 : 0));
    needed += 14;
    if (needed > m_list.GetColumnWidth(c)) m_list.SetColumnWidth(c, needed);
  }
  m_list.setFocus();
}

// The condition is the one used for the attributes button in OnInitStart and, in parts, in
// IsListCommandEnabled. Change the three together, or the menu offers what the button refuses.
void CQzAccountDlg::PrepareListMenu(QMenu* popup) {
  if (m_bCanChange && (m_nTableFlag == 0 || QzGetApp().FindDataType(1)))
    QzMenuInsertBefore(popup, kDelete, kAttributes, "属性(&K)");
}

// Without the right to change accounts the editing commands are refused whatever is selected,
// while opening stays possible. Several accounts can be opened together just with open at once,
// where EndWithOK hands them all over in m_arSelected.
bool CQzAccountDlg::IsListCommandEnabled(int id) {
  const int selected = m_list.GetSelectedCount();
  if (!m_bCanChange && (id == kNew || id == kModify || id == kDelete || id == kAttributes ||
                        id == kCut || id == kPaste))
    return false;
  switch (id) {
    case kModify: return selected == 1;
    case kOpen: return m_bOpenAtOnce ? selected >= 1 : selected == 1;
    case kAttributes:
      return selected >= 1 && (m_nTableFlag == 0 || QzGetApp().FindDataType(1) != nullptr);
    default: return true;
  }
}

void CQzAccountDlg::GetIconIds(std::vector<int>& ids) { ids = {600}; }

int CQzAccountDlg::GetColumnFormat(int column) {
  if (!m_bOpenBalance) return LVCFMT_LEFT;
  // Has to come before the range test below, which would also match column 4 and align it right.
  if (column == 4) return LVCFMT_CENTER;
  return column >= 2 && column <= 5 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

// Each of the two tables has a format of its own, which keeps accounts copied from one from being
// taken for accounts of the other.
unsigned CQzAccountDlg::GetClipboardFormat() { return m_nTableFlag ? 520 : 532; }

// m_strCode must already be the chosen code. Months that are refused keep the dialog open, with
// the focus on the wrong field and m_strCode set back to the level shown.
void CQzAccountDlg::EndWithOK() {
  if (m_bQuery) {
    UpdateData(true);
    std::string message;
    const int focus = XmCheckQueryMonths(m_strFirstMonth, m_strLastMonth, message);
    if (focus != 0) {
      // The list set the chosen code; the dialog stays on the level shown.
      m_strCode = GetParentCode(m_strCode);
      platform::messageBox(message);
      GotoDlgCtrl(focus);
      return;
    }
    SetDlgItemText(IDC_FIRST_MONTH, m_strFirstMonth);
    SetDlgItemText(IDC_LAST_MONTH, m_strLastMonth);
  }
  m_list.GetSelectedItems(m_arSelected);
  // The UpdateData below reads the month fields again along with the options, so the checked texts
  // are put aside and restored after it.
  const std::string first = m_strFirstMonth, last = m_strLastMonth;
  UpdateData(true);
  if (m_bQuery) {
    m_strFirstMonth = first;
    m_strLastMonth = last;
  }
  // The counterpart of the constructor: for table flag 0 the caller finds the other-side check in
  // m_bUnreviewed.
  if (m_nTableFlag == 0) m_bUnreviewed = m_bOtherSide;
  EndDialog(IDOK);
}

bool CQzAccountDlg::CodeExists(const std::string& code) {
  return DaoQueryInt(m_pDatabase,
                     "Select Count(*) From " + TableName() + " Where KNO=" + SqlQuote(code)) > 0;
}

bool CQzAccountDlg::IsReferenced(const std::string& code) {
  CZwSubt account(m_nTableFlag);
  account.KNO() = code;
  return account.IsReferenced(m_pDatabase);
}

// The count includes the account itself, so 1 means that it exists with nothing below it. A
// deleted account gives 0 and is therefore not lowest; one with two accounts below it gives 3.
bool CQzAccountDlg::IsLowestLevel(const std::string& code) {
  return DaoQueryInt(m_pDatabase, "Select Count(*) From " + TableName() + " Where KNO=" +
                                      SqlQuote(code) + " Or KNO Like " +
                                      SqlQuote(SqlLikeLiteral(code) + "-*")) == 1;
}

// Answers whether the account can be entered, which is more than having sub-accounts: one that has
// none yet but could take its first counts too.
bool CQzAccountDlg::HasChildren(const std::string& code) { return CanEnterCode(code); }

// An account that has sub-accounts can be entered regardless of its other values. One without them
// would become a parent by getting its first, so it must also have FZ empty or "0", have OP equal
// to "0" and pass CanDeleteAccount. The test for sub-accounts therefore has to come before these.
bool CQzAccountDlg::CanEnterCode(const std::string& code) {
  // A sub-account's code is the code, "-" and at least one digit: below a
  // code of 24 characters or more none fits the length of an account code.
  if (code.size() + 2 > static_cast<std::size_t>(kXmCodeLength)) return false;
  CZwSubt account(m_nTableFlag);
  account.KNO() = code;
  if (account.Select(m_pDatabase, 0, 0) == 0) return false;
  if (account.HasSubAccounts(m_pDatabase)) return true;
  if (!account.FZ().empty() && account.FZ() != "0") return false;
  if (account.OP() != "0") return false;
  return QzGetApp().CanDeleteAccount(TableName(), code);
}

// Returns true, after telling the user, when the level shown no longer exists; callers then give
// up. The top level has no code and cannot be gone. With showExisting false the list is left as it
// is.
bool CQzAccountDlg::LevelGone(const std::string& action, bool showExisting) {
  if (m_strCode.empty() || CodeExists(m_strCode)) return false;
  platform::messageBox("上级账户“" + m_strCode + "”已不存在，不能在其下" + action + "账户！");
  if (showExisting) {
    // The nearest level that is still there.
    while (!m_strCode.empty() && !CodeExists(m_strCode)) m_strCode = GetParentCode(m_strCode);
    FillList();
    m_list.SelectFirstRow();
  }
  return true;
}

bool CQzAccountDlg::EditItem(std::string& code, bool isNew) {
  if (!m_bCanChange) return false;
  // Another program may have deleted the account whose level is shown: an
  // account added under it would hang below a code that no longer exists.
  if (isNew && LevelGone("增加", true)) return false;
  CAcctEntryDlg dlg(m_nTableFlag, m_pDatabase, m_strCode, code, isNew, this);
  // Handed over before the dialog runs. m_nDirection goes in and comes back, so the next account
  // starts from the direction used last; after a cancel both it and code keep their values.
  dlg.m_bOpenBalance = m_bOpenBalance;
  dlg.m_nDirection = m_nDirection;
  if (RunDialog(dlg) != IDOK) return false;
  // The user may have changed the code in the dialog, so the caller gets back the one the dialog
  // ended with.
  code = dlg.m_strPrefix;
  m_nDirection = dlg.m_nDirection;
  return true;
}

// reason may be null and is written just on refusal. A missing right gives false without a reason,
// so DeleteItem shows no message for it.
bool CQzAccountDlg::CanDelete(const std::string& code, std::string* reason) {
  if (!m_bCanChange) return false;
  CZwSubt account(m_nTableFlag);
  account.KNO() = code;
  account.Select(m_pDatabase, 0, 0);
  std::string text;
  // A used account is never deleted, not even by folding it into its
  // parent: its records would change account.
  const int check = account.CheckDelete(m_pDatabase, text);
  if (check == 1) {
    // A currency names its exchange gain or loss account by code (in the
    // double-entry accounts when the file has them): deleting that account
    // would leave the currency naming none.
    const bool named =
        (m_nTableFlag != 0 || !m_pDatabase->tableExists("Subt")) && m_pDatabase->tableExists("Wbt");
    // The dash before the wildcard keeps neighbours out: for "5503" this finds "5503" and
    // "5503-01" but not "55031".
    const std::string where = " From Wbt Where HO=" + SqlQuote(code) + " Or HO Like " +
                              SqlQuote(SqlLikeLiteral(code) + "-*");
    if (!named || DaoQueryInt(m_pDatabase, "Select Count(*)" + where) == 0) return true;
    // Another program may leave a currency's number or name empty (NULL).
    const std::string currency = DaoQueryString(
        m_pDatabase, "Select Trim(Trim(WNO & '') & ' ' & Trim(NA & ''))" + where + " Order By WNO");
    if (reason)
      *reason = ItemLabel(code) + "或其下级账户是币种“" + currency +
                "”的汇兑损益科目，不能删除！请先在“外币账户设置”中改换该币种的汇兑损益科目。";
    return false;
  }
  if (reason) {
    if (check == 0 && account.NA().empty())
      *reason = text;  // gone meanwhile
    else
      *reason = ItemLabel(code) + "或其下级账户已在使用(有账簿记录或年初余额)，不能删除！";
  }
  return false;
}

std::string CQzAccountDlg::ItemLabel(const std::string& code) {
  CZwSubt account(m_nTableFlag);
  account.KNO() = code;
  if (account.Select(m_pDatabase, 0, 0) == 0) return "账户“" + code + "”";
  return "账户“" + code + " " + account.NA() + "”";
}

void CQzAccountDlg::DeleteItem(const std::string& code) {
  // Checked again in the write transaction of the delete: an account that
  // another program has put to use since the question is refused like any
  // used account (the engine would fold it into its parent instead).
  std::string reason;
  // Both results outlive the block below, so that the log entry and the message come after the
  // transaction has ended and the year file is not held while the user reads.
  bool deleted = false;
  {
    platform::db::Transaction tx(*m_pDatabase);
    if (CanDelete(code, &reason)) {
      CZwSubt account(m_nTableFlag);
      account.KNO() = code;
      account.Select(m_pDatabase, 0, 0);
      deleted = account.DeleteCode(m_pDatabase, true);
      if (deleted) tx.commit();
    }
  }
  if (deleted)
    QzLogStored(LogBase(), "删除科目：" + code);
  else if (!reason.empty())
    platform::messageBox(reason, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

// Ordering by code puts a parent before its sub-accounts, as "1001" sorts before "1001-01". The
// old content of codes is cleared after the query, so a failed read leaves it intact.
int CQzAccountDlg::CollectCodes(const std::string& code, std::vector<std::string>& codes) {
  CZwSubt engine(m_nTableFlag);
  engine.KNO() = code;
  std::vector<CQzData> rows;
  engine.SelectAll(m_pDatabase, rows, 1, {}, "Order By KNO");
  codes.clear();
  for (const CQzData& r : rows) codes.push_back(r.m_strValue[CZwSubt::kKno]);
  return static_cast<int>(codes.size());
}

// Returns the message to show, or empty text when the accounts may be pasted. The comparison
// applies to table flag 0 and to two different year files; the same file is recognised by its
// pointer or its name.
std::string CQzAccountDlg::CurrencyMismatch(platform::db::Database* source,
                                            const std::string& code) {
  // Accounts keep their currency by its number; a number means a currency
  // only within its own year file.
  if (m_nTableFlag != 0 || !source || source == m_pDatabase ||
      source->name() == m_pDatabase->name())
    return {};
  // A year file without the currency table gives an empty name, which the loop below treats as a
  // mismatch.
  auto currency = [](platform::db::Database* db, const std::string& number) {
    return db->tableExists("WBT")
               ? DaoQueryString(db, "Select Trim(NA) From WBT Where WNO=" + SqlQuote(number))
               : std::string();
  };
  QZ_Dbset rs(0, 0, 3, source);
  // The names the database engine gives to expressions without an alias, in the order of the
  // Select below; a column added there needs a name here.
  rs.m_strTextName = {"Expr1000", "Expr1001", "Expr1002"};
  rs.Open("Select Trim(KNO),Trim(NA),Trim(FZN) From XM Where FZ='2' And (KNO=" + SqlQuote(code) +
          " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*") + ") Order By KNO");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const std::string& number = rs.m_strValue[2];
    const std::string name = currency(source, number);
    // If number "01" is the dollar in the source and the euro here, the names differ and the paste
    // is refused. An empty name is refused too, since two missing currencies would otherwise
    // compare as equal. The first such account in code order ends the search.
    if (currency(m_pDatabase, number) != name || name.empty())
      return "账户“" + rs.m_strValue[0] + " " + rs.m_strValue[1] + "”的币种“" + number + " " +
             name + "”在本年度文件中不存在或代码不同，不能粘贴！";
  }
  return {};
}

bool CQzAccountDlg::PasteItem(platform::db::Database* source, const std::string& code,
                              std::string& newCode, bool cut) {
  // Under a lowest-level account the list itself holds the year file while
  // the first account goes in; what the paste has to say then is held until
  // the list lets the file go. Otherwise it is said once the paste's own
  // write is over. Either way another program can write while the user
  // reads it.
  ShowHeldMessages();
  // Taken before the paste opens its own transaction, so a depth above 0 means that the list has
  // one open around this call.
  const bool listHoldsTheFile = m_pDatabase->transactionDepth() > 0;
  std::vector<platform::MessageRequest> held;
  auto release = [&] {
    if (!listHoldsTheFile) {
      platform::showHeld(held);
    } else if (!held.empty()) {
      // A queue that is not empty already has a timer waiting for it, so a new one is started just
      // for the first messages.
      const bool waiting = !m_heldMessages.empty();
      m_heldMessages.insert(m_heldMessages.end(), held.begin(), held.end());
      if (!waiting) QTimer::singleShot(0, this, [this] { ShowHeldMessages(); });
    }
  };
  bool done = false;
  std::string note;
  try {
    // The hold covers just the paste and ends with the try block, before release shows or queues
    // what was said.
    platform::HeldMessages hold(held);
    done = PasteHeld(source, code, newCode, cut, note);
  } catch (...) {
    // What was said before the error is still shown or queued, and the error then goes on to the
    // caller.
    release();
    throw;
  }
  release();
  if (done) QzLogStored(LogBase(), note);
  return done;
}

// While a transaction is open it tries again from the event loop with a zero timer. The list has
// to return to the event loop for its transaction to end, so waiting in place here would not work.
void CQzAccountDlg::ShowHeldMessages() {
  if (m_heldMessages.empty()) return;
  if (m_pDatabase->transactionDepth() > 0) {
    QTimer::singleShot(0, this, [this] { ShowHeldMessages(); });
    return;
  }
  // Taken out of the member before they are shown: events may be handled while a message is open,
  // and a paste or timer running then must neither show these again nor have its own messages
  // cleared.
  const std::vector<platform::MessageRequest> held = std::move(m_heldMessages);
  m_heldMessages.clear();
  platform::showHeld(held);
}

// newCode comes in as the code wanted and leaves as the code the account really got; it and note
// are written just on success.
bool CQzAccountDlg::PasteHeld(platform::db::Database* source, const std::string& code,
                              std::string& newCode, bool cut, std::string& note) {
  CZwSubt from(m_nTableFlag);
  from.KNO() = code;
  if (from.Select(source, 0, 0) == 0) {
    platform::messageBox("源对象“" + code + "”已不存在，不能粘贴！");
    return false;
  }
  CZwSubt to(from);
  to.KNO() = newCode;
  bool done = false;
  std::string text;
  bool gone = false;
  std::string mismatch;
  {
    // The level pasted into must still be there when the accounts are
    // written under it.
    platform::db::Transaction tx(*m_pDatabase);
    gone = !m_strCode.empty() && !CodeExists(m_strCode);
    // A move rewrites codes inside this year file, where a currency number keeps its meaning, so
    // just copies are compared.
    if (!gone && !cut) mismatch = CurrencyMismatch(source, code);
    if (gone || !mismatch.empty()) {
      // said below, once the transaction is over
    } else if (cut) {
      text = "移动：";
      done = to.Modify(m_pDatabase, from, true);
    } else {
      text = "复制：";
      done = to.Paste(m_pDatabase, source, from, true);
      // A copy in Subt starts with OP '0' and K0 to K4 empty, for the pasted account and
      // everything below it. The code is read from `to` after Paste, which may have changed it.
      // Running in the same transaction, the reset is stored together with the copy or not at all.
      if (done && m_nTableFlag != 0) {
        const std::string placed = to.KNO();
        m_pDatabase->execute(
            "Update Subt Set OP='0',K0='',K1='',K2='',K3='',K4='' Where OP<>'0' And (KNO=" +
            SqlQuote(placed) + " Or KNO Like " + SqlQuote(SqlLikeLiteral(placed) + "-*") + ")");
      }
    }
    if (done) tx.commit();
  }
  // The user is told after the block has ended, so that this method's own transaction is no longer
  // open.
  if (gone) LevelGone("粘贴", false);
  if (!mismatch.empty()) platform::messageBox(mismatch);
  if (!done) return false;
  newCode = to.KNO();
  note = text + "科目：" + code + "->" + newCode;
  return true;
}
