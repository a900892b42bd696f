/*
 * Lets the user set the auxiliary accounting, the multi-column book and its column side and width
 * for one or several accounts, and stores them. OnInitDialog() keeps a copy of each account as
 * read in m_arRead; InitSingle() or InitMultiple() then fills the controls and marks in m_flags
 * which fields may be written. Confirm(), reached through CheckData(), turns the controls into
 * values, narrows a copy of those flags and changes the accounts in one transaction.
 * FillCurrencies() has to run before the controls are filled, because m_bHasCurrencies decides
 * what may be ticked and written.
 */
#include "ledger/xm_acct_attr_dlg.h"

#include <cmath>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "platform/db/database.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "ui/qz_command_target.h"
#include "ui/qz_edit.h"

namespace {

// The currency list shows entries such as "12   name", the number padded to four characters;
// cutting at the first space gives back "12". A text without a space is returned whole.
std::string FirstWord(const std::string& text) {
  const auto pos = text.find(' ');
  return pos == std::string::npos ? text : text.substr(0, pos);
}

}  // namespace

// Only builds and connects the controls; nothing is read from the database until OnInitDialog().
CAcctAttrDlg::CAcctAttrDlg(int tableFlag, platform::db::Database* db, const std::string& parent,
                           const std::vector<std::string>& codes, QWidget* parentWindow)
    : CQzPlaceDlg(IDD, parentWindow),
      m_nTableFlag(tableFlag),
      m_pDatabase(db),
      m_strParent(parent),
      m_arCodes(codes),
      m_flags(tableFlag) {
  m_nPlacement = 10;
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(230, 124);
  AddGroup(-1, QStringLiteral("辅助核算"), 7, 5, 162, 52);
  AddCheck(IDC_QUANTITY, QStringLiteral("数量金额"), 14, 18, 52, 12);
  AddLabel(-1, QStringLiteral("数量单位："), 70, 19, 42, 10);
  AddEdit(IDC_UNIT, 112, 17, 50, 13);
  AddCheck(IDC_CURRENCY, QStringLiteral("外币核算"), 14, 37, 52, 12);
  AddLabel(-1, QStringLiteral("币种："), 70, 38, 26, 10);
  AddControl(IDC_CURRENCIES, new QComboBox(this), 96, 36, 66, 14);
  AddGroup(-1, QStringLiteral("多栏式账页"), 7, 62, 162, 55);
  AddCheck(IDC_MULTI, QStringLiteral("需要"), 14, 75, 40, 12);
  AddLabel(-1, QStringLiteral("多栏方向："), 70, 76, 42, 10);
  AddCheck(IDC_DEBIT_COLUMN, QStringLiteral("借方栏"), 112, 75, 50, 12);
  AddLabel(-1, QStringLiteral("输出栏宽："), 14, 97, 42, 10);
  AddEdit(IDC_WIDTH, 56, 95, 30, 13);
  auto* spin = new QSpinBox(this);
  // The range matches the 0 to 50 that the width edit accepts, so the arrows cannot produce a
  // number the edit would not take.
  spin->setRange(0, 50);
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Only the arrows of the spin show; the width edit holds the number.
  spin->setStyleSheet("QSpinBox { color: transparent; selection-color: transparent; }");
  AddControl(IDC_SPIN, spin, 86, 95, 12, 13);
  AddLabel(-1, QStringLiteral("个汉字"), 99, 97, 30, 10);
  AddButton(IDOK, QStringLiteral("&S.确认"), 176, 9, 48, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 176, 28, 48, 15);

  Item<CQzEdit>(IDC_UNIT)->SetInputType("STRING NOT |[]'\"", 10);
  Item<CQzEdit>(IDC_WIDTH)->SetInputType("NUMBER 0 50", 2, 0);
  connect(spin, &QSpinBox::valueChanged, this,
          [this](int v) { SetDlgItemText(IDC_WIDTH, StrFormat("%d", v)); });
  // textEdited comes only from the user's typing, not from SetDlgItemText(), so the spin and the
  // edit do not call each other in a loop.
  connect(Item<CQzEdit>(IDC_WIDTH), &QLineEdit::textEdited, this, [this, spin](const QString& t) {
    // Without the blocker the spin would write its number back while the user types: "05" would at
    // once become "5".
    QSignalBlocker block(spin);
    spin->setValue(StrToInt(t.toStdString()));
  });
  // A ticked auxiliary accounting unticks the other one.
  connect(QuantityCheck(), &QCheckBox::clicked, this, [this](bool on) {
    // setChecked() does not emit clicked, so the other check's handler does not run;
    // UpdateAuxiliary() therefore has to be called here for both fields.
    if (on) CurrencyCheck()->setChecked(false);
    UpdateAuxiliary();
  });
  connect(CurrencyCheck(), &QCheckBox::clicked, this, [this](bool on) {
    if (on) QuantityCheck()->setChecked(false);
    UpdateAuxiliary();
  });
  // Once clicked, the checks lose their undecided state.
  for (QCheckBox* box : {MultiCheck(), DebitColumnCheck()})
    connect(box, &QCheckBox::clicked, box, [box] {
      if (box->checkState() == Qt::PartiallyChecked) box->setCheckState(Qt::Checked);
      // The undecided state stands for "leave each account's own value" in Confirm(). After the
      // first click the box only switches between ticked and unticked, so that choice comes back
      // only by reopening the dialog.
      box->setTristate(false);
    });
}

QCheckBox* CAcctAttrDlg::QuantityCheck() const { return Item<QCheckBox>(IDC_QUANTITY); }
QCheckBox* CAcctAttrDlg::CurrencyCheck() const { return Item<QCheckBox>(IDC_CURRENCY); }
QCheckBox* CAcctAttrDlg::MultiCheck() const { return Item<QCheckBox>(IDC_MULTI); }
QCheckBox* CAcctAttrDlg::DebitColumnCheck() const { return Item<QCheckBox>(IDC_DEBIT_COLUMN); }
QComboBox* CAcctAttrDlg::CurrencyCombo() const { return Item<QComboBox>(IDC_CURRENCIES); }

// The unit and the currency list are open only while their check is both enabled and ticked. Ticks
// set by code do not trigger this, so it must be called after each such change.
void CAcctAttrDlg::UpdateAuxiliary() {
  EnableDlgItem(IDC_UNIT, QuantityCheck()->isEnabled() && QuantityCheck()->isChecked());
  EnableDlgItem(IDC_CURRENCIES, CurrencyCheck()->isEnabled() && CurrencyCheck()->isChecked());
}

// Refills the list from WBT and sets m_bHasCurrencies. Without that table, or with no rows in it,
// the currency controls are disabled; they are not enabled again here.
bool CAcctAttrDlg::FillCurrencies() {
  QComboBox* combo = CurrencyCombo();
  combo->clear();
  if (m_pDatabase->tableExists("WBT")) {
    QZ_Dbset rs(0, 0, 2, m_pDatabase);
    rs.m_strTextName = {"Expr1000", "Expr1001"};
    // Val() sorts by number, so that 2 comes before 10.
    rs.Open("Select Trim(WNO),Trim(NA) From WBT Order By Val(WNO)");
    for (; !rs.IsEOF(); rs.MoveNext())
      combo->addItem(QString::fromStdString(StrFormat("%-4s %s", rs.m_strValue[0], rs.m_strValue[1])));
  }
  m_bHasCurrencies = combo->count() > 0;
  if (!m_bHasCurrencies) {
    EnableDlgItem(IDC_CURRENCY, false);
    EnableDlgItem(IDC_CURRENCIES, false);
  }
  return m_bHasCurrencies;
}

// Compares the whole number, so "1" does not pick "12". The selection is cleared first: a number
// that is no longer in the list leaves nothing chosen, which Confirm() then asks the user to
// settle.
void CAcctAttrDlg::SelectCurrency(const std::string& number) {
  QComboBox* combo = CurrencyCombo();
  combo->setCurrentIndex(-1);
  for (int i = 0; i < combo->count(); ++i)
    if (FirstWord(combo->itemText(i).toStdString()) == number) {
      combo->setCurrentIndex(i);
      return;
    }
}

bool CAcctAttrDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  FillCurrencies();
  // Qt selects the first entry added to an empty combo box. Without this reset, ticking the
  // currency check would silently offer the first currency, and the "nothing chosen" test in
  // Confirm() would not fire.
  CurrencyCombo()->setCurrentIndex(-1);
  CZwSubt parent(m_nTableFlag);
  parent.KNO() = m_strParent;
  // An empty parent code means there is no parent book, so the column side and width stay disabled
  // and are not flagged for writing.
  m_bParentMulti = !m_strParent.empty() && parent.Select(m_pDatabase, 0, 0) > 0 && parent.DL() == "1";
  for (int id : {static_cast<int>(IDC_DEBIT_COLUMN), static_cast<int>(IDC_WIDTH),
                 static_cast<int>(IDC_SPIN)})
    EnableDlgItem(id, m_bParentMulti);
  m_arRead.clear();
  for (const std::string& code : m_arCodes) {
    CZwSubt read(m_nTableFlag);
    read.KNO() = code;
    // An account that cannot be read still gets a blank entry, because Confirm() pairs m_arRead
    // with m_arCodes by position.
    if (read.Select(m_pDatabase, 0, 0) == 0) read = CZwSubt(m_nTableFlag);
    m_arRead.push_back(read);
  }
  if (m_arCodes.size() == 1) {
    CZwSubt account(m_nTableFlag);
    account.KNO() = m_arCodes[0];
    account.Select(m_pDatabase, 0, 0);
    InitSingle(account);
  } else {
    InitMultiple();
  }
  // Comes after the fill, since it depends on the checks' final ticks and enabled states.
  UpdateAuxiliary();
  setWindowTitle(QStringLiteral("账户属性设置、修改"));
  return true;
}

// Shows the stored values of one account. Whether it has sub-accounts decides which half of the
// dialog is usable: auxiliary accounting without them, the multi-column book with them.
void CAcctAttrDlg::InitSingle(CZwSubt& account) {
  MultiCheck()->setTristate(false);
  DebitColumnCheck()->setTristate(false);
  if (!account.HasSubAccounts(m_pDatabase)) {
    if (account.FZ() == "1") {
      QuantityCheck()->setChecked(true);
      // A currency account in a file without currencies falls through with both checks unticked;
      // Confirm() recognises this case and keeps the stored currency.
      SetDlgItemText(IDC_UNIT, account.FZN());
    } else if (account.FZ() == "2" && m_bHasCurrencies) {
      CurrencyCheck()->setChecked(true);
      SelectCurrency(account.FZN());
    }
    // A multi-column book needs sub-accounts.
    EnableDlgItem(IDC_MULTI, false);
  } else {
    // Auxiliary accounting belongs to accounts without sub-accounts.
    EnableDlgItem(IDC_QUANTITY, false);
    EnableDlgItem(IDC_CURRENCY, false);
    MultiCheck()->setChecked(account.DL() == "1");
  }
  if (m_bParentMulti) {
    // Only -1 unticks the box; any other stored value shows as the debit column.
    DebitColumnCheck()->setChecked(account.DLF() != -1);
    Item<QSpinBox>(IDC_SPIN)->setValue(static_cast<int>(account.DLW()));
    // The text is set explicitly because the spin emits valueChanged only on a change: a stored
    // width of 0 equals its starting value and would leave the edit empty.
    SetDlgItemText(IDC_WIDTH, StrFormat("%d", static_cast<int>(account.DLW())));
  }
  // Every value is written for one account; the column side and width only
  // when the parent's book is multi-column (their controls are enabled).
  m_flags.FZ() = "1";
  m_flags.FZN() = "1";
  m_flags.DL() = "1";
  m_flags.DLF() = m_bParentMulti ? 1 : 0;
  m_flags.DLW() = m_bParentMulti ? 1 : 0;
}

// Shows only what the selected accounts share. GetCommonValues() marks in `same` the fields that
// agree and puts their value in `common`; a field that differs is shown undecided, empty or
// disabled.
void CAcctAttrDlg::InitMultiple() {
  CZwSubt engine(m_nTableFlag);
  std::vector<CZwSubt> records;
  engine.CopyForCodes(m_arCodes, records);
  std::vector<CQzData> selection(records.begin(), records.end());
  CZwSubt same(m_nTableFlag), common(m_nTableFlag);
  engine.GetCommonValues(m_pDatabase, same, common, selection);
  // When the accounts differ in FZ, both checks are disabled and m_flags leaves FZ and FZN out, so
  // each account keeps its own.
  const bool sameFz = same.FZ() == "1";
  EnableDlgItem(IDC_QUANTITY, sameFz);
  QuantityCheck()->setChecked(sameFz && common.FZ() == "1");
  EnableDlgItem(IDC_UNIT, sameFz && common.FZ() == "1");
  if (sameFz && common.FZ() == "1" && same.FZN() == "1") SetDlgItemText(IDC_UNIT, common.FZN());
  if (m_bHasCurrencies) {
    EnableDlgItem(IDC_CURRENCY, sameFz);
    CurrencyCheck()->setChecked(sameFz && common.FZ() == "2");
    if (sameFz && common.FZ() == "2" && same.FZN() == "1") SelectCurrency(common.FZN());
  }
  if (same.DL() != "1") {
    MultiCheck()->setTristate(true);
    MultiCheck()->setCheckState(Qt::PartiallyChecked);
  } else {
    MultiCheck()->setTristate(false);
    MultiCheck()->setChecked(common.DL() == "1");
  }
  if (m_bParentMulti) {
    if (same.DLF() != 1) {
      DebitColumnCheck()->setTristate(true);
      DebitColumnCheck()->setCheckState(Qt::PartiallyChecked);
    } else {
      DebitColumnCheck()->setTristate(false);
      DebitColumnCheck()->setChecked(common.DLF() == 1);
    }
    // Differing widths leave the edit empty, which Confirm() reads as 0 and, for several accounts,
    // does not write.
    if (same.DLW() == 1) {
      Item<QSpinBox>(IDC_SPIN)->setValue(static_cast<int>(common.DLW()));
      SetDlgItemText(IDC_WIDTH, StrFormat("%d", static_cast<int>(common.DLW())));
    }
  }
  // If all the accounts use a currency but the file has none, the disabled check stays unticked.
  // Writing it would store "0" over their currency accounting, so FZ and FZN are left out.
  const bool writeFz = sameFz && !(common.FZ() == "2" && !m_bHasCurrencies);
  m_flags.FZ() = writeFz ? "1" : "0";
  m_flags.FZN() = m_flags.FZ();
  // Flagged even where the accounts differ; Confirm() drops the flag if the box is still
  // undecided.
  m_flags.DL() = "1";
  m_flags.DLF() = m_bParentMulti ? 1 : 0;
  m_flags.DLW() = m_bParentMulti ? 1 : 0;
}

bool CAcctAttrDlg::CheckData() {
  return QzRunGuarded([this] { return Confirm(); });
}

// Returns true only once the change is committed and logged. A false return either keeps the
// dialog open for a correction or has already ended it with IDCANCEL, when an account is gone.
bool CAcctAttrDlg::Confirm() {
  CZwSubt first(m_nTableFlag);
  first.KNO() = m_arCodes.empty() ? std::string() : m_arCodes[0];
  if (m_arCodes.empty() || first.Select(m_pDatabase, 0, 0) == 0) {
    platform::messageBox("被选择对象已被删除，无法更新设置！");
    EndDialog(IDCANCEL);
    return false;
  }
  const long width = StrToInt(GetDlgItemText(IDC_WIDTH));
  const std::string fz = QuantityCheck()->isChecked() ? "1" : CurrencyCheck()->isChecked() ? "2" : "0";
  m_strUnit = GetDlgItemText(IDC_UNIT);
  // Several accounts may share quantity accounting with different units, say 吨 and 件. The unit
  // edit is then empty, but the first account already has a unit of the same accounting, so no
  // unit is demanded and each account keeps its own.
  const std::string firstUnit = fz != first.FZ() ? std::string() : first.FZN();
  if (m_arCodes.size() == 1 || firstUnit.empty()) {
    if (fz == "1" && m_strUnit.empty()) {
      platform::messageBox("你已设置了数量金额式核算，请确定计量单位。");
      GotoDlgCtrl(IDC_UNIT);
      return false;
    }
    if (fz == "2" && CurrencyCombo()->currentIndex() < 0) {
      platform::messageBox("你已设置了外币核算，请选择币种。");
      GotoDlgCtrl(IDC_CURRENCIES);
      return false;
    }
  }
  CZwSubt values(first);
  values.FZ() = fz;
  values.FZN() = fz == "1"   ? m_strUnit
                 : fz == "2" ? FirstWord(CurrencyCombo()->currentText().toStdString())
                             : std::string();
  const Qt::CheckState side = DebitColumnCheck()->checkState();
  // The 2 here and the empty DL below mean undecided. They are not meant for storage: the flags
  // are taken off further down.
  values.DLF() = side == Qt::Checked ? 1 : side == Qt::PartiallyChecked ? 2 : -1;
  values.DLW() = width;
  const Qt::CheckState multi = MultiCheck()->checkState();
  values.DL() = multi == Qt::Checked ? "1" : multi == Qt::Unchecked ? "0" : "";

  // Works on a copy, so that a second attempt after a refusal starts again from the flags set when
  // the dialog opened.
  CZwSubt flags(m_flags);
  // Without currencies a currency account cannot show its currency: left
  // without another auxiliary accounting, it keeps its own instead of
  // silently losing it.
  if (m_arCodes.size() == 1 && !m_bHasCurrencies && fz == "0" && first.FZ() == "2") {
    flags.FZ() = "0";
    flags.FZN() = "0";
  }
  // For several accounts an empty or undecided control means "no change". For one account the same
  // width of 0 is a real value and is written.
  if (m_arCodes.size() > 1) {
    if (fz == "0" || values.FZN().empty()) flags.FZN() = "0";
    if (multi == Qt::PartiallyChecked) flags.DL() = "0";
    if (values.DLF() == 2) flags.DLF() = 0;
    if (values.DLW() == 0) flags.DLW() = 0;
  }
  // Each account takes the marked values as ApplyCommonValues gives them,
  // all in one transaction: an account that is gone or refused stops it
  // with nothing written. The log follows the commit.
  bool currencyGone = false;
  // An account found gone is said once the transaction has been rolled
  // back, so that another program can write while the user reads it.
  bool accountGone = false;
  // A record refused by the shared record code (stored against the field
  // rules) stops the change too; its message is held until the rollback.
  bool refused = false;
  // An account whose values to be written were changed by another window or
  // program since the dialog read them: writing would undo that change.
  std::string changedElsewhere;
  std::vector<platform::MessageRequest> held;
  {
    platform::db::Transaction tx(*m_pDatabase);
    // The currency chosen may have been deleted by another program since
    // the list was filled: the accounts would name a currency that is not
    // there.
    currencyGone = fz == "2" && flags.FZ() == "1" && !values.FZN().empty() &&
                   DaoQueryInt(m_pDatabase,
                               "Select Count(*) From WBT Where WNO=" + SqlQuote(values.FZN())) == 0;
    if (!currencyGone) {
      std::size_t at = 0;
      for (const std::string& code : m_arCodes) {
        CZwSubt* read = at < m_arRead.size() ? &m_arRead[at] : nullptr;
        ++at;
        CZwSubt record(first);
        record.KNO() = code;
        if (record.Select(m_pDatabase, 0, 0) == 0) {
          accountGone = true;
          break;
        }
        // Compares only the fields about to be written, so a change made elsewhere to any other
        // field does not block the user.
        if (read && ((flags.FZ() == "1" && record.FZ() != read->FZ()) ||
                     (flags.FZN() == "1" && record.FZN() != read->FZN()) ||
                     (flags.DL() == "1" && record.DL() != read->DL()) ||
                     (flags.DLF() == 1 && record.DLF() != read->DLF()) ||
                     (flags.DLW() == 1 && record.DLW() != read->DLW()))) {
          changedElsewhere = code;
          break;
        }
        // Fresh copies for each account: whatever the merge does to its arguments cannot carry
        // over to the next one.
        CZwSubt marks(flags);
        CZwSubt edited(values);
        CZwSubt changed(record);
        changed.MergeEditValue(m_pDatabase, marks, edited);
        // After the merge, the flagged values are copied once more from the dialog, so they win
        // over what the merge produced. Fields without a flag keep the merge's result.
        for (std::size_t i = 0; i < changed.m_lValue.size() && i < values.m_lValue.size(); ++i)
          if (marks.m_lValue[i] == 1) changed.m_lValue[i] = values.m_lValue[i];
        // The flags for numbers with decimals are themselves doubles, hence the comparison with a
        // tolerance.
        for (std::size_t i = 0; i < changed.m_dValue.size() && i < values.m_dValue.size(); ++i)
          if (std::fabs(marks.m_dValue[i] - 1.0) < 0.0001) changed.m_dValue[i] = values.m_dValue[i];
        for (std::size_t i = 0; i < changed.m_strValue.size() && i < values.m_strValue.size(); ++i)
          if (marks.m_strValue[i] == "1") changed.m_strValue[i] = values.m_strValue[i];
        {
          platform::HeldMessages hold(held);
          refused = !changed.Modify(m_pDatabase, record, true);
        }
        if (refused) break;
      }
      // Any of the three failures skips the commit, so accounts already modified earlier in the
      // loop are rolled back as well when the block ends.
      if (!accountGone && !refused && changedElsewhere.empty()) tx.commit();
    }
  }
  // Stands after the block on purpose: no message waits for the user while the transaction is
  // open.
  platform::showHeld(held);
  if (refused) return false;
  // m_arRead is not read again, so a second confirmation would meet the same difference; the
  // message therefore asks the user to reopen the dialog.
  if (!changedElsewhere.empty()) {
    platform::messageBox("没有存盘：您打开此对话框之后，账户“" + changedElsewhere +
                         "”的属性已在别处（另一个窗口或另一个程序）被修改并存了盘。"
                         "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开，再修改。");
    return false;
  }
  if (accountGone) {
    platform::messageBox("被选择对象已被删除，无法更新设置！");
    EndDialog(IDCANCEL);
    return false;
  }
  if (currencyGone) {
    platform::messageBox("币种“" + values.FZN() + "”已被删除，请重新选择币种。");
    FillCurrencies();
    CurrencyCombo()->setCurrentIndex(-1);
    // With no currency left, the tick could no longer be satisfied by a choice, so it is removed
    // and the focus goes to the quantity check.
    if (!m_bHasCurrencies) CurrencyCheck()->setChecked(false);
    UpdateAuxiliary();
    GotoDlgCtrl(m_bHasCurrencies ? IDC_CURRENCIES : IDC_QUANTITY);
    return false;
  }
  // Names at most two accounts: for 1001, 1002 and 1003 the log reads "修改科目：1001、1002等的属性。"
  std::string note = "修改科目：" + m_arCodes[0];
  if (m_arCodes.size() > 1) note += "、" + m_arCodes[1] + "等";
  QzLogStored(m_nTableFlag ? 100 : 200, note + "的属性。");
  return true;
}
