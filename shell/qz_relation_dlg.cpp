/*
 * Keeps numbered topics, each with a formula, in one group of the parameter table and evaluates
 * the formulas for a chosen month. Reload reads the stored rows into the list and refills the
 * dialog's vectors of numbers and results in the same order, so a row index fits all of them only
 * until the next Reload. Check stores its results by topic number, and a further Reload brings
 * them to the rows. Adding, modifying and pasting write in a transaction, after which the list is
 * read again and the topics concerned are selected by number.
 */
#include "shell/qz_relation_dlg.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#include <cmath>
#include <set>

#include "formula/caculate_child.h"
#include "formula/qz_var.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"
#include "ui/qz_var_dlg.h"

namespace {

bool HasPower(const char* code) { return QzGetApp().HasPower(code); }

}  // namespace

// ---- CQzRelationList ----

CQzRelationList::CQzRelationList(CQzRelationDlg* dlg, platform::db::Database* db, QWidget* parent)
    : CQzListCtrl(parent), m_pDlg(dlg), m_pDatabase(db) {}

void CQzRelationList::GetIconIds(std::vector<int>& ids) { ids = {703, 702, 700, 701}; }

std::string CQzRelationList::GetDataFileName() { return m_pDatabase ? m_pDatabase->name() : std::string(); }

bool CQzRelationList::IsCommandAllowed(int id) {
  using namespace qz_list_cmd;
  switch (id) {
    case kNew:
      return HasPower("0004");
    case kOpen:
      return HasPower("0003");
    // Both work on a single topic, so a selection of several rows rules them out.
    case kModify:
    case kDelete:
      return HasPower("0004") && GetSelectedCount() == 1;
    case kCut:
      return false;
    // Pasting adds topics: the same right as adding them.
    case kPaste:
      return HasPower("0004");
    default:
      return true;
  }
}

void CQzRelationList::PrepareContextMenu(QMenu* popup) {
  // Opening a row runs the check in this list, so the menu entry is named after that.
  for (QAction* action : popup->actions())
    if (action->data().toInt() == qz_list_cmd::kOpen) action->setText(QStringLiteral("检测"));
}

// Translates rows into topic numbers, which still identify the topics after a Reload has moved the
// rows. Rows outside m_arNumbers are skipped.
std::vector<int> CQzRelationList::SelectedNumbers() const {
  std::vector<int> out;
  for (int row : GetSelectedRows())
    if (row >= 0 && row < static_cast<int>(m_pDlg->m_arNumbers.size()))
      out.push_back(m_pDlg->m_arNumbers[static_cast<std::size_t>(row)]);
  return out;
}

// Replaces the selection by the rows of these numbers and scrolls to the first one found. Numbers
// no longer in the list are passed over, so the selection may end up empty.
void CQzRelationList::SelectNumbers(const std::vector<int>& numbers) {
  ClearSelection();
  const std::set<int> wanted(numbers.begin(), numbers.end());
  int first = -1;
  for (int row = 0; row < static_cast<int>(m_pDlg->m_arNumbers.size()); ++row)
    if (wanted.count(m_pDlg->m_arNumbers[static_cast<std::size_t>(row)])) {
      SetItemSelected(row, true);
      if (first < 0) first = row;
    }
  if (first >= 0) EnsureVisible(first);
}

void CQzRelationList::Reload(bool keepSelection) {
  // Must come before the clearing below, since SelectedNumbers looks the rows up in m_arNumbers.
  const std::vector<int> selected = keepSelection ? SelectedNumbers() : std::vector<int>();
  DeleteAllItems();
  m_pDlg->m_arNumbers.clear();
  m_pDlg->m_arResults.clear();
  std::vector<CQzSysCs> rows;
  CQzSysCs(m_pDatabase).ReadAll(kQzRelationGroup, rows, m_pDatabase);
  for (const CQzSysCs& row : rows) {
    // The mark is worked out from the formula just read, so a formula changed elsewhere loses its
    // old mark here.
    const int result = m_pDlg->ResultFor(row.m_nCsN, row.m_strCsVal);
    m_pDlg->m_arNumbers.push_back(row.m_nCsN);
    m_pDlg->m_arResults.push_back(result);
    AddRow({StrFormat("%d", row.m_nCsN), row.m_strCsNa, row.m_strCsVal}, result);
  }
  if (keepSelection) SelectNumbers(selected);
}

// Keys, menus and owners all reach these operations; each tests its
// command (rights included) again.
void CQzRelationList::OnNewItem() {
  if (!IsCommandEnabled(qz_list_cmd::kNew)) return;
  // The dialog comes back after each stored topic, with a new number proposed, until it is left
  // without OK.
  for (;;) {
    CQzRelationItemDlg dlg(m_pDatabase, false, 0, this);
    if (dlg.Run() != IDOK) break;
    Reload(false);
    SelectNumbers({dlg.m_nNumber});
  }
  setFocus();
}

void CQzRelationList::OnOpenItem() {
  if (IsCommandEnabled(qz_list_cmd::kOpen)) m_pDlg->Check();
}

void CQzRelationList::OnModifyItem() {
  if (!IsCommandEnabled(qz_list_cmd::kModify)) return;
  const std::vector<int> numbers = SelectedNumbers();
  if (numbers.size() != 1) return;
  CQzRelationItemDlg dlg(m_pDatabase, true, numbers.front(), this);
  if (dlg.Run() == IDOK) {
    Reload(false);
    // The number may have been changed in the dialog, so the row is looked up by the new one.
    SelectNumbers({dlg.m_nNumber});
  } else if (CQzSysCs row;
             CQzSysCs(m_pDatabase).Read(kQzRelationGroup, numbers.front(), row, m_pDatabase) != 1) {
    // Deleted elsewhere ("无此主题！"): the list no longer shows it.
    Reload(true);
  }
  setFocus();
}

void CQzRelationList::OnDeleteItem() {
  if (!IsCommandEnabled(qz_list_cmd::kDelete)) return;
  // Taken before the deletion, because the Reload below drops the selection.
  const std::vector<int> rows = GetSelectedRows();
  const std::vector<int> numbers = SelectedNumbers();
  if (numbers.size() != 1) return;
  if (platform::messageBox("真的以删除此主题吗？", "", platform::MsgButtons::YesNo, platform::MsgIcon::Question) !=
      platform::MsgAnswer::Yes)
    return;
  CQzSysCs(m_pDatabase).Delete(kQzRelationGroup, numbers.front(), m_pDatabase);
  Reload(false);
  const int count = GetItemCount();
  if (count > 0) {
    // Selects the row that moved up into the gap, or the last one. Deleting row 4 of five rows
    // (counted from 0) leaves four, and min(4, 3) selects row 3.
    const int row = std::min(rows.front(), count - 1);
    SetItemSelected(row, true);
    EnsureVisible(row);
  }
}

void CQzRelationList::OnCopy() {
  std::string text;
  // Each topic gives two lines, its text and its formula. The number is left out, since OnPaste
  // assigns new ones.
  for (int row : GetSelectedRows()) text += GetItemText(row, 1) + "\n" + GetItemText(row, 2) + "\n";
  if (!text.empty()) SetClipboardText(text, kQzRelationClipFormat, this);
}

void CQzRelationList::OnPaste() {
  if (!HasPower("0004")) return;
  std::string text;
  if (!GetClipboardText(text, kQzRelationClipFormat, this)) return;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t pos = 0;
  // Takes two lines per round. "A\nB\n" gives the pair A, B and moves pos from 0 to 4, the end. A
  // last formula without its line break is accepted; a topic without one ends the loop.
  while (text.size() - pos >= 2) {
    const std::size_t topicEnd = text.find('\n', pos);
    if (topicEnd == std::string::npos) break;
    std::size_t formulaEnd = text.find('\n', topicEnd + 1);
    if (formulaEnd == std::string::npos) formulaEnd = text.size();
    pairs.emplace_back(text.substr(pos, topicEnd - pos), text.substr(topicEnd + 1, formulaEnd - topicEnd - 1));
    // pos must not pass the end: the subtraction in the loop condition is unsigned and would wrap
    // round. For "A\nB" formulaEnd is 3, and min(4, 3) leaves 0 characters to read.
    pos = std::min(formulaEnd + 1, text.size());
  }
  if (pairs.empty()) return;
  std::vector<int> pasted;
  try {
    platform::db::Transaction tx(*m_pDatabase);
    // Pasted topics are numbered on from the largest number in use: after 7 come 8 and 9. The
    // commit is reached only when all of them have been inserted.
    int number = CQzRelationDlg::LargestNumber(m_pDatabase);
    CQzSysCs store(m_pDatabase);
    for (const auto& [topic, formula] : pairs) {
      CQzSysCs row;
      row.Set(kQzRelationGroup, ++number, topic, formula);
      store.Insert(row, m_pDatabase);
      pasted.push_back(number);
    }
    tx.commit();
  } catch (const std::exception& e) {
    platform::errorBox(e.what());
    return;
  }
  Reload(false);
  SelectNumbers(pasted);
}

// ---- CQzRelationDlg ----

CQzRelationDlg::CQzRelationDlg(platform::db::Database* db, QWidget* parent)
    : CQzDlg(IDD, parent), m_pDatabase(db), m_pList(new CQzRelationList(this, db)) {
  setWindowTitle(QStringLiteral("数据关系检测..."));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(400, 220);
  m_bEnterToNext = false;
  AddControl(IDC_LIST, m_pList, 7, 7, 386, 182);
  AddLabel(-1, QStringLiteral("月份："), 7, 199, 26, 10);
  m_pMonth = new QComboBox;
  AddControl(IDC_MONTH, m_pMonth, 34, 197, 50, 13);
  AddButton(IDOK, QStringLiteral("&S.检测"), 211, 196, 58, 16, true);
  AddButton(IDC_VARIABLES, QStringLiteral("&V.变量表"), 273, 196, 58, 16);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 335, 196, 58, 16);
}

int CQzRelationDlg::LargestNumber(platform::db::Database* db) {
  // The iif yields 0 for a group without rows, where max alone would give Null; the first topic is
  // thus proposed as number 1.
  return DaoQueryInt(db, StrFormat("Select iif(Count(*)>0,max(CsN),0) From SysCsTab Where Cs=%d", kQzRelationGroup));
}

// Searches the vectors filled by the last Reload, not m_results, so a new result shows here only
// after the list has been read again.
int CQzRelationDlg::ResultOf(int number) const {
  for (std::size_t i = 0; i < m_arNumbers.size(); ++i)
    if (m_arNumbers[i] == number) return m_arResults[i];
  return kNotChecked;
}

// A mark is kept for the formula it was found for: a topic whose formula was
// changed (here or elsewhere), or a new topic under the number of a deleted
// one, has not been checked.
int CQzRelationDlg::ResultFor(int number, const std::string& formula) const {
  const auto it = m_results.find(number);
  // The formula is compared as text. If topic 3 was checked and its formula then changed, it
  // counts as not checked; changing the formula back brings the earlier mark back.
  return it == m_results.end() || it->second.formula != formula ? kNotChecked : it->second.result;
}

bool CQzRelationDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // The general variables the formulas use are made on first need.
  try {
    // Defaults are written only when no variable with nSoft 0 exists, so an edited set is left
    // alone. A failure is reported and the dialog still opens.
    if (DaoQueryInt(m_pDatabase, "Select Count(*) From QzVar Where nSoft=0") < 1) {
      CQzVarSet set;
      set.nSoft = 0;
      set.SetDefault();
      set.Save(m_pDatabase);
    }
  } catch (const std::exception& e) {
    platform::errorBox(e.what());
  }
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pList->InsertColumns({60, 250, 400}, {"序号", "主题", "公式"});
  m_pList->Init();
  m_pList->Reload(false);
  for (int m = 1; m <= 12; ++m) m_pMonth->addItem(QString::fromStdString(StrFormat("%-3d月", m)));
  const int month = std::atoi(GetToday("%m").c_str());
  // Index 0 is month 1, so March selects index 2. With -1 no month is selected, which Check
  // refuses.
  m_pMonth->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : -1);
  // This only greys the buttons; EditVariables and Check test the same rights themselves.
  EnableDlgItem(IDC_VARIABLES, HasPower("0004"));
  EnableDlgItem(IDOK, HasPower("0003"));
  return true;
}

// A formula is met when its value is not zero, with a tolerance for rounding: 1 and -1 are met,
// 0.05 is not. When the calculation fails, the value is not looked at.
int CQzRelationDlg::Evaluate(CCaculateChild& calc, const std::string& formula) {
  double value = 0;
  if (!calc.CalculateNumber(formula, value)) return kFailed;
  return std::fabs(value) < 0.1 ? kNotMet : kMet;
}

void CQzRelationDlg::Check() {
  if (!HasPower("0003")) return;
  // Without a selection currentIndex is -1, which gives month 0.
  const int month = m_pMonth->currentIndex() + 1;
  if (month < 1) {
    platform::errorBox("未选择月份！");
    m_pMonth->setFocus();
    return;
  }
  // The evaluator of the year file, its general variables and the chosen
  // month as the current business month (#y) and the months up to it (#y1).
  CCaculateChild calc;
  calc.BindDatabase(m_pDatabase->name());
  calc.m_vars.nSoft = 0;
  calc.m_vars.nNo = 0;
  try {
    calc.m_vars.Load(m_pDatabase);
  } catch (const std::exception&) {
  }
  // Sets a variable in the evaluator's copy only; nothing is saved to the database. An existing
  // variable keeps its type and note and gets just the new expression.
  auto setVar = [&](const std::string& name, const std::string& expression, int type, const std::string& note) {
    for (CQzVarItem& item : calc.m_vars.items)
      if (item.name == name) {
        item.expression = expression;
        return;
      }
    calc.m_vars.Add(CQzVarItem(name, expression, type, note));
  };
  setVar("#y", StrFormat("%d", month), 4, "当前业务月");
  // The quotes belong to the expression: for month 5, #y is the number 5 and #y1 the text "1:5".
  setVar("#y1", StrFormat("\"1:%d\"", month), 5, "一月至当前业务月");
  // When this fails, no formula is evaluated and every row checked is marked as failed.
  const bool prepared = calc.Prepare();

  const std::vector<int> controls = {IDCANCEL, IDOK, IDC_VARIABLES, IDC_LIST, IDC_MONTH};
  std::map<int, bool> enabled;
  for (int id : controls) {
    // The states are remembered so that a button greyed for want of a right is grey again
    // afterwards, not enabled.
    enabled[id] = GetDlgItem(id)->isEnabled();
    EnableDlgItem(id, false);
  }
  {
    platform::WaitWindow wait("正在检测数据关系，请稍候...", this);
    // The formulas as stored now: another window or program may have changed
    // them since the list was filled.
    const bool chosen = !m_pList->GetSelectedRows().empty();
    m_pList->Reload(true);
    std::vector<int> rows = m_pList->GetSelectedRows();
    // With nothing selected, all topics are checked. If there was a selection but its topics have
    // meanwhile been deleted, nothing is checked, instead of the whole list.
    if (rows.empty() && !chosen)
      for (int row = 0; row < m_pList->GetItemCount(); ++row) rows.push_back(row);
    for (int row : rows) {
      if (row < 0 || row >= static_cast<int>(m_arNumbers.size())) continue;
      const std::string formula = m_pList->GetItemText(row, 2);
      // The formula is stored with its result because ResultFor accepts a mark only for that same
      // text.
      m_results[m_arNumbers[static_cast<std::size_t>(row)]] = {
          prepared ? Evaluate(calc, formula) : kFailed, formula};
    }
  }
  for (int id : controls) EnableDlgItem(id, enabled[id]);
  // The rows were filled before the evaluation; reading them again shows the new marks.
  m_pList->Reload(true);
}

void CQzRelationDlg::EditVariables() {
  if (!HasPower("0004")) return;
  CQzVarSet set;
  set.nSoft = 0;
  set.nNo = 0;
  try {
    set.Load(m_pDatabase);
  } catch (const std::exception& e) {
    platform::errorBox(e.what());
    return;
  }
  CQzVarTableDlg dlg(set, this);
  dlg.m_fnStore = [&](const CQzVarSet& edited) {
    // An unchanged set needs no writing and cannot conflict with anyone else's change.
    if (edited == set) return true;
    bool changedElsewhere = false;
    try {
      platform::db::Transaction tx(*m_pDatabase);
      // The set is stored whole: when another window or program changed it
      // since the dialog read it, writing the edited set would undo that
      // change.
      CQzVarSet now;
      now.nSoft = 0;
      now.nNo = 0;
      now.Load(m_pDatabase);
      // Compared with both sets: if A was read, B edited and C is stored now, saving is refused.
      // If B itself is stored already, there is nothing to lose and saving goes on.
      changedElsewhere = now != set && now != edited;
      if (!changedElsewhere) {
        CQzVarSet result = edited;
        result.nSoft = 0;
        result.nNo = 0;
        result.Save(m_pDatabase);
        tx.commit();
      }
    } catch (const std::exception& e) {
      platform::errorBox(e.what());
      return false;
    }
    // Told only here, after the try block, so that the transaction has ended before the message
    // waits for the user.
    if (changedElsewhere) {
      platform::errorBox(QzChangedElsewhereText("变量表"));
      return false;
    }
    return true;
  };
  dlg.DoModal();
}

bool CQzRelationDlg::OnCommand(int id) {
  switch (id) {
    // OK starts the check and does not reach the base class, so the dialog stays open for the
    // marks to be seen.
    case IDOK:
      Check();
      return true;
    case IDC_VARIABLES:
      EditVariables();
      return true;
    default:
      return CQzDlg::OnCommand(id);
  }
}

// ---- CQzRelationItemDlg ----

CQzRelationItemDlg::CQzRelationItemDlg(platform::db::Database* db, bool modify, int number, QWidget* parent)
    : CQzPlaceDlg(IDD, parent), m_pDatabase(db), m_bModify(modify), m_nOldNumber(number) {
  setWindowTitle(modify ? QStringLiteral("修改数据关系检测主题") : QStringLiteral("新增数据关系检测主题"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(300, 92);
  // Enter confirms, through the same checks as the button.
  m_bEnterToNext = false;
  AddLabel(-1, QStringLiteral("序号:"), 7, 9, 30, 10);
  AddEdit(IDC_NUMBER, 40, 7, 40, 13)->SetInputType("STRING DIGIT", 4);
  AddLabel(-1, QStringLiteral("主题:"), 7, 27, 30, 10);
  AddEdit(IDC_TOPIC, 40, 25, 253, 13)->SetInputType("MDBSTRING", 200);
  AddLabel(-1, QStringLiteral("公式:"), 7, 45, 30, 10);
  CQzEdit* formula = AddEdit(IDC_FORMULA, 40, 43, 253, 13);
  formula->SetInputType("MDBSTRING", 200);
  formula->SetKeepWhole(true);  // a formula cut short could check something else
  AddButton(IDOK, QStringLiteral("&S.确认"), 175, 68, 55, 16, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 238, 68, 55, 16);
}

bool CQzRelationItemDlg::Prepare() {
  if (!m_bModify) {
    // Only a proposal: the user may type another number, which CheckData tests.
    SetDlgItemText(IDC_NUMBER, StrFormat("%d", CQzRelationDlg::LargestNumber(m_pDatabase) + 1));
    return true;
  }
  CQzSysCs row;
  if (CQzSysCs(m_pDatabase).Read(kQzRelationGroup, m_nOldNumber, row, m_pDatabase) != 1) {
    platform::errorBox("无此主题！");
    return false;
  }
  SetDlgItemText(IDC_NUMBER, StrFormat("%d", m_nOldNumber));
  SetDlgItemText(IDC_TOPIC, row.m_strCsNa);
  SetDlgItemText(IDC_FORMULA, row.m_strCsVal);
  // Kept as read, so that CheckData can tell a change made elsewhere from the user's own.
  m_strReadTopic = row.m_strCsNa;
  m_strReadFormula = row.m_strCsVal;
  return true;
}

// The fields are filled before the dialog is shown. A topic that no longer exists gives IDCANCEL
// without any dialog, and OnModifyItem then refreshes its list.
int CQzRelationItemDlg::Run() { return Prepare() ? DoModal() : IDCANCEL; }

bool CQzRelationItemDlg::CheckData() {
  const std::string text = GetDlgItemText(IDC_NUMBER);
  // A blank field counts as 0, and "0012" as 12, so the test for duplicates compares values and
  // not spellings.
  const int number = text.find_first_not_of(' ') == std::string::npos ? 0 : std::atoi(text.c_str());
  CQzSysCs store(m_pDatabase);
  CQzSysCs existing;
  // A modified topic that keeps its number would find its own row here, so the test is skipped for
  // it.
  if ((!m_bModify || number != m_nOldNumber) &&
      store.Read(kQzRelationGroup, number, existing, m_pDatabase) == 1) {
    platform::errorBox("此序号的主题已存在！");
    GotoDlgCtrl(IDC_NUMBER);
    return false;
  }
  // A topic left without its text (OK or Enter pressed before it was
  // typed) would be stored as a row that says nothing: it is refused.
  const std::string topic = GetDlgItemText(IDC_TOPIC);
  if (topic.find_first_not_of(" \t") == std::string::npos) {
    platform::errorBox("主题不能为空！");
    GotoDlgCtrl(IDC_TOPIC);
    return false;
  }
  // So is one without its formula (Enter pressed after the topic): it could
  // only ever be marked as not evaluable.
  const std::string formula = GetDlgItemText(IDC_FORMULA);
  if (formula.find_first_not_of(" \t") == std::string::npos) {
    platform::errorBox("公式不能为空！");
    GotoDlgCtrl(IDC_FORMULA);
    return false;
  }
  bool changedElsewhere = false;
  try {
    platform::db::Transaction tx(*m_pDatabase);
    if (m_bModify) {
      // Another window or program may have changed the topic or its formula
      // since the dialog read them: writing back what the dialog shows
      // would undo that change.
      CQzSysCs now;
      // Each field is judged by itself: it conflicts only if the stored text differs both from
      // what was read and from what is to be written. A change elsewhere to the very text typed
      // here is no conflict.
      changedElsewhere = store.Read(kQzRelationGroup, m_nOldNumber, now, m_pDatabase) == 1 &&
                         ((now.m_strCsNa != m_strReadTopic && topic != now.m_strCsNa) ||
                          (now.m_strCsVal != m_strReadFormula && formula != now.m_strCsVal));
      // The old row is deleted and a new one inserted because the number may change too: moving
      // topic 5 to 8 removes 5 and adds 8. Both belong to one transaction, so the topic is not
      // lost between the two steps.
      if (!changedElsewhere) store.Delete(kQzRelationGroup, m_nOldNumber, m_pDatabase);
    }
    if (!changedElsewhere) {
      CQzSysCs row;
      row.Set(kQzRelationGroup, number, topic, formula);
      store.Insert(row, m_pDatabase);
      tx.commit();
    }
  } catch (const std::exception& e) {
    platform::errorBox(e.what());
    return false;
  }
  if (changedElsewhere) {
    platform::errorBox(QzChangedElsewhereText("此主题"));
    return false;
  }
  // Set only after a successful store; the list uses it to select the topic.
  m_nNumber = number;
  return true;
}
