#include "ledger/xm_acct_entry_dlg.h"

#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_entry_rows.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "ui/qz_command_target.h"
#include "ui/qz_edit.h"
#include "ui/qz_radio_keys.h"

namespace {

int PartCount(const std::string& code) {
  if (code.empty()) return 0;
  int n = 1;
  for (char c : code) n += c == '-';
  return n;
}

std::string Nines(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), '9'); }

// The number of a typed value; 0 for an empty or unreadable text.
double Value(const std::string& text) { return StrToDouble(text); }

}  // namespace

std::string XmProposeCodePart(platform::db::Database* db, const std::string& table,
                              const std::string& prefix, int limit) {
  const int level = PartCount(prefix.empty() ? std::string() : prefix.substr(0, prefix.size() - 1)) + 1;
  double largest = 0;
  // Another program may leave an account's level empty: the code then
  // tells the level (no further "-" after the prefix).
  const int start = static_cast<int>(prefix.size()) + 1;
  const std::string ofLevel =
      StrFormat("(CLAS=%d Or (CLAS Is Null And Instr(Mid(KNO,%d),'-')=0))", level, start);
  if (prefix.empty()) {
    if (DaoQueryInt(db, "Select Count(*) From " + table + " Where " + ofLevel) > 0)
      largest = DaoQueryDouble(db, "Select Max(Val(KNO)) From " + table + " Where " + ofLevel);
  } else {
    const std::string like = SqlQuote(SqlLikeLiteral(prefix) + "*");
    const std::string where = StrFormat(" Where KNO Like %s And %s", like, ofLevel);
    if (DaoQueryInt(db, "Select Count(*) From " + table + where) > 0)
      largest = DaoQueryDouble(
          db, StrFormat("Select Max(Val(Mid(KNO,%d))) From %s", start, table) + where);
  }
  // A code part is a whole number of at most 2147483647: after a larger
  // part of the level (another program's, or that one) there is no number
  // to propose, and the user types one.
  if (largest + 1 > std::numeric_limits<int>::max()) return std::string();
  std::string part = StrFormat("%d", static_cast<int>(largest) + 1);
  if (static_cast<int>(part.size()) > limit) part = Nines(limit);
  return part;
}

int XmChangeCodePartLimit(platform::db::Database* db, const std::string& table,
                          const std::string& code, const std::string& prefix) {
  const int longest = DaoQueryInt(
      db, "Select Max(Len(RTrim(KNO))) From " + table + " Where KNO=" + SqlQuote(code) +
              " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*"));
  const int below = longest > static_cast<int>(code.size())
                        ? longest - static_cast<int>(code.size())
                        : 0;
  return kXmCodeLength - static_cast<int>(prefix.size()) - below;
}

bool XmBalanceEditable(platform::db::Database* db, bool hasSubAccounts, const std::string& op) {
  if (hasSubAccounts) return false;
  if (op == "0") return true;
  if (op != "1") return false;
  CQzSysCs cs(db);
  return StrToInt(cs.GetValue(1, 2), 1) != StrToInt(cs.GetValue(1, 6), 1);
}

// ---- the dialog --------------------------------------------------------------

CAcctEntryDlg::CAcctEntryDlg(int tableFlag, platform::db::Database* db, const std::string& parent,
                             const std::string& code, bool isNew, QWidget* parentWindow)
    : CQzPlaceDlg(IDD, parentWindow),
      m_nTableFlag(tableFlag),
      m_pDatabase(db),
      m_strPrefix(parent.empty() ? std::string() : parent + "-"),
      m_strOldCode(code),
      m_bNew(isNew) {
  m_nPlacement = 10;  // first shown at the bottom right
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(220, 126);
  AddLabel(-1, QStringLiteral("账户代码："), 7, 9, 40, 10);
  AddLabel(IDC_PREFIX, QString(), 47, 9, 60, 10, Qt::AlignRight | Qt::AlignVCenter);
  AddEdit(IDC_CODE, 108, 7, 50, 13);
  AddLabel(-1, QStringLiteral("账户名称："), 7, 27, 40, 10);
  AddEdit(IDC_NAME, 47, 25, 111, 13);
  AddFrame(IDC_SIDE_FRAME, 7, 43, 151, 21);
  AddLabel(IDC_SIDE_CAPTION, QStringLiteral("金额方向："), 12, 49, 40, 10);
  AddRadio(IDC_DEBIT, QStringLiteral("借方"), 56, 48, 40, 12);
  AddRadio(IDC_CREDIT, QStringLiteral("贷方"), 100, 48, 40, 12);
  AddLabel(IDC_QUANTITY_CAPTION, QStringLiteral("数    量："), 7, 72, 40, 10);
  AddEdit(IDC_QUANTITY, 47, 70, 80, 13);
  AddLabel(IDC_UNIT, QString(), 130, 72, 60, 10);
  AddLabel(IDC_PRICE_CAPTION, QStringLiteral("单    价："), 7, 90, 40, 10);
  AddEdit(IDC_PRICE, 47, 88, 80, 13);
  AddLabel(IDC_AMOUNT_CAPTION, QStringLiteral("金    额："), 7, 108, 40, 10);
  AddEdit(IDC_AMOUNT, 47, 106, 80, 13);
  AddButton(IDOK, QStringLiteral("&S.确认"), 165, 6, 48, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 165, 25, 48, 15);
  Item<CQzEdit>(IDC_NAME)->SetInputType("MDBSTRING", 30);
  Item<CQzEdit>(IDC_AMOUNT)->SetInputType("NUMBER", 13, 2);
  Item<CQzEdit>(IDC_PRICE)->SetInputType("NUMBER", 9, 6);
  Item<CQzEdit>(IDC_QUANTITY)->SetInputType("NUMBER", 11, 4);
  // The two sides form one group.
  auto* debit = Item<QRadioButton>(IDC_DEBIT);
  auto* credit = Item<QRadioButton>(IDC_CREDIT);
  connect(debit, &QRadioButton::clicked, this, [debit, credit] {
    debit->setChecked(true);
    credit->setChecked(false);
  });
  connect(credit, &QRadioButton::clicked, this, [debit, credit] {
    credit->setChecked(true);
    debit->setChecked(false);
  });
  // The arrow keys on one side move to the other and choose it, as in any
  // group of option buttons: the side that has the focus is the side saved.
  new CQzRadioArrowKeys(this, {debit, credit});
  Item<CQzEdit>(IDC_PRICE)->installEventFilter(this);
  Item<CQzEdit>(IDC_AMOUNT)->installEventFilter(this);
}

bool CAcctEntryDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == GetDlgItem(IDC_PRICE)) OnUnitPriceFocus();
    if (watched == GetDlgItem(IDC_AMOUNT)) OnAmountFocus();
  }
  return CQzPlaceDlg::eventFilter(watched, event);
}

bool CAcctEntryDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  const std::string table = TableName();
  bool hasSub = false;
  std::string op = "0";
  CZwSubt account(m_nTableFlag);
  account.KNO() = m_strOldCode;
  const bool exists = !m_strOldCode.empty() && account.Select(m_pDatabase, 0, 0) > 0;
  if (m_bNew) {
    m_nMaxCodePart = kXmCodeLength - static_cast<int>(m_strPrefix.size());
    m_strCodePart = XmProposeCodePart(m_pDatabase, table, m_strPrefix, m_nMaxCodePart);
    // The selected account is the model: its name is the default name.
    m_strName = exists ? account.NA() : std::string();
    // A new account is made without auxiliary accounting, so only its
    // amount can be given.
    m_strFz = "0";
  } else {
    m_nMaxCodePart = XmChangeCodePartLimit(m_pDatabase, table, m_strOldCode, m_strPrefix);
    m_strOldName = exists ? account.NA() : std::string();
    m_strName = m_strOldName;
    op = exists ? account.OP() : std::string("0");
    m_strFz = exists && !account.FZ().empty() ? account.FZ() : std::string("0");
    m_strCodePart = m_strOldCode.size() > m_strPrefix.size() ? m_strOldCode.substr(m_strPrefix.size())
                                                             : m_strOldCode;
    hasSub = exists && account.HasSubAccounts(m_pDatabase);
  }
  Item<CQzEdit>(IDC_CODE)->SetInputType("STRING DIGIT", m_nMaxCodePart);

  m_nLayout = 0;
  if (m_bOpenBalance && XmBalanceEditable(m_pDatabase, hasSub, op)) {
    m_nLayout = m_strFz == "1" || m_strFz == "2" ? 2 : 1;
    if (!m_bNew) {
      // A new account starts with empty balance fields; a change shows the
      // stored opening balance.
      COpenBalance balance(m_nTableFlag);
      const int f = balance.Load(m_strOldCode, m_pDatabase);
      if (f != 0) m_nDirection = f;
      m_strQuantity = FormatNumber(balance.m_dQuantity, 0, 0, 4, 0);
      m_strAmount = FormatNumber(balance.m_dAmount, 0, 2, 2, 0);
      m_strPrice.clear();
      if (std::fabs(balance.m_dQuantity) > 0.00001 &&
          balance.m_dQuantity * balance.m_dAmount > 0.00001)
        m_strPrice = FormatNumber(balance.m_dAmount / balance.m_dQuantity, 0, 2, 4, 0);
      for (std::string* s : {&m_strQuantity, &m_strAmount, &m_strPrice}) {
        std::string out;
        for (char c : *s)
          if (c != ',') out += c;
        *s = out;
      }
      m_strExactPriceText = m_strPrice;
      if (!m_strPrice.empty()) m_dExactPrice = balance.m_dAmount / balance.m_dQuantity;
      // A row without a side is on neither side (the list counts it on
      // neither): no side is ticked, so that confirming cannot put it on
      // one the user did not choose.
      m_bNoSide = f == 0 && (!m_strAmount.empty() || !m_strQuantity.empty());
      m_strLoadedQuantity = m_strQuantity;
      m_strLoadedAmount = m_strAmount;
      m_nLoadedSide = f;
      m_dLoadedQuantity = balance.m_dQuantity;
      m_dLoadedAmount = balance.m_dAmount;
    }
    if (m_strFz == "1") {
      SetDlgItemText(IDC_QUANTITY_CAPTION, "数    量：");
      SetDlgItemText(IDC_PRICE_CAPTION, "单    价：");
      SetDlgItemText(IDC_AMOUNT_CAPTION, "金    额：");
      SetDlgItemText(IDC_UNIT, account.FZN());
    } else if (m_strFz == "2") {
      SetDlgItemText(IDC_QUANTITY_CAPTION, "外 币 数：");
      SetDlgItemText(IDC_PRICE_CAPTION, "汇    率：");
      SetDlgItemText(IDC_AMOUNT_CAPTION, "本 位 币：");
      SetDlgItemText(IDC_UNIT, GetCurrencyName(account.FZN(), m_pDatabase));
    } else {
      SetDlgItemText(IDC_AMOUNT_CAPTION, "金    额：");
    }
  }
  ApplyLayout();
  UpdateData(false);
  LayOutCodeRow();
  setWindowTitle(QString::fromStdString(m_bNew ? "增加新账户..."
                                        : m_nLayout ? "修改账户代码、名称和期初数..."
                                                    : "修改账户代码和名称..."));
  if (!m_bNew && m_nLayout == 1)
    GotoDlgCtrl(IDC_AMOUNT);
  else if (!m_bNew && m_nLayout == 2)
    GotoDlgCtrl(IDC_QUANTITY);
  else
    GotoDlgCtrl(IDC_CODE);
  return true;
}

void CAcctEntryDlg::ApplyLayout() {
  const bool balance = m_nLayout != 0;
  const bool rows = m_nLayout == 2;
  for (int id : {IDC_SIDE_FRAME, IDC_SIDE_CAPTION, IDC_DEBIT, IDC_CREDIT, IDC_AMOUNT_CAPTION,
                 IDC_AMOUNT}) {
    GetDlgItem(id)->setVisible(balance);
    EnableDlgItem(id, balance);
  }
  for (int id : {IDC_QUANTITY_CAPTION, IDC_QUANTITY, IDC_UNIT, IDC_PRICE_CAPTION, IDC_PRICE}) {
    GetDlgItem(id)->setVisible(rows);
    EnableDlgItem(id, rows);
  }
  if (m_nLayout == 1) {
    GetDlgItem(IDC_AMOUNT_CAPTION)->setGeometry(DluToPixels(7, 72, 40, 10));
    GetDlgItem(IDC_AMOUNT)->setGeometry(DluToPixels(47, 70, 80, 13));
    SetDialogSize(220, 90);
  } else if (m_nLayout == 2) {
    SetDialogSize(220, 126);
  } else {
    SetDialogSize(220, 44);
  }
}

void CAcctEntryDlg::LayOutCodeRow() {
  auto* prefix = Item<QLabel>(IDC_PREFIX);
  auto* code = Item<CQzEdit>(IDC_CODE);
  // The row runs from the end of the caption to the right edge of the name
  // box. A code has at most 25 characters with its parent's: the box takes
  // the room of the longest part it accepts (and of the part it shows), the
  // parent code the room left, so that the deepest and the longest codes
  // both show whole; the box ends where the name box ends.
  const QRect row = DluToPixels(47, 7, 111, 13);
  const int gap = DluToPixels(0, 0, 1, 0).width();
  QStyleOptionFrame option;
  option.initFrom(code);
  option.rect = code->rect();
  option.lineWidth = code->hasFrame()
                         ? code->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, code)
                         : 0;
  const QMargins margins = code->textMargins();
  // The frame, the box's inner margin of 2 pixels a side and one more.
  const int chrome =
      code->width() -
      code->style()->subElementRect(QStyle::SE_LineEditContents, &option, code).width() +
      margins.left() + margins.right() + 5;
  const int digits = std::max({m_nMaxCodePart, static_cast<int>(m_strCodePart.size()), 1});
  const QFontMetrics fm = code->fontMetrics();
  const int box =
      std::min(row.width(), fm.horizontalAdvance(QString(digits, QLatin1Char('8'))) + chrome);
  const int wanted =
      prefix->fontMetrics().horizontalAdvance(QString::fromStdString(m_strPrefix)) + 1;
  const int label =
      m_strPrefix.empty() ? 0 : std::max(0, std::min(wanted, row.width() - box - gap));
  const QRect labelRect = DluToPixels(47, 9, 60, 10);
  prefix->setGeometry(row.left(), labelRect.top(), label, labelRect.height());
  const int boxLeft = label > 0 ? row.left() + label + gap : row.left();
  code->setGeometry(boxLeft, row.top(), row.right() + 1 - boxLeft, row.height());
  // A parent code wider than its room (a larger font) lets its middle give
  // way, and the whole code is then its tool tip.
  QzShowFittedText(prefix, m_strPrefix);
}

void CAcctEntryDlg::DoDataExchange(bool save) {
  if (save) {
    m_strCodePart = GetDlgItemText(IDC_CODE);
    m_strName = GetDlgItemText(IDC_NAME);
    m_strQuantity = GetDlgItemText(IDC_QUANTITY);
    m_strPrice = GetDlgItemText(IDC_PRICE);
    m_strAmount = GetDlgItemText(IDC_AMOUNT);
    // With no side ticked (a stored balance without one) the handed-in
    // side stays for the account list.
    if (Item<QRadioButton>(IDC_DEBIT)->isChecked() || Item<QRadioButton>(IDC_CREDIT)->isChecked()) {
      m_nDirection = Item<QRadioButton>(IDC_DEBIT)->isChecked() ? 1 : -1;
      m_bNoSide = false;
    }
  } else {
    SetDlgItemText(IDC_CODE, m_strCodePart);
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_QUANTITY, m_strQuantity);
    SetDlgItemText(IDC_PRICE, m_strPrice);
    SetDlgItemText(IDC_AMOUNT, m_strAmount);
    Item<QRadioButton>(IDC_DEBIT)->setChecked(!m_bNoSide && m_nDirection == 1);
    Item<QRadioButton>(IDC_CREDIT)->setChecked(!m_bNoSide && m_nDirection != 1);
  }
}

bool CAcctEntryDlg::ShowsLoadedQuantity(const std::string& text) const {
  // A quantity below the shown decimals shows as an empty edit.
  return !m_bNew && std::fabs(Value(text) - Value(m_strLoadedQuantity)) < 0.00001;
}

double CAcctEntryDlg::QuantityValue(const std::string& text) const {
  return ShowsLoadedQuantity(text) ? m_dLoadedQuantity : Value(text);
}

void CAcctEntryDlg::OnUnitPriceFocus() {
  const std::string q = GetDlgItemText(IDC_QUANTITY), a = GetDlgItemText(IDC_AMOUNT);
  if (q.empty() || a.empty()) return;
  const double quantity = QuantityValue(q), amount = Value(a);
  if (std::fabs(quantity) > 1e-7 && quantity * amount > 1e-6) {
    const double price = amount / quantity;
    FillIn(IDC_PRICE, IDC_PRICE_CAPTION, DoubleToText(price), q + "|" + a);
    m_dExactPrice = price;
    m_strExactPriceText = GetDlgItemText(IDC_PRICE);
  }
}

void CAcctEntryDlg::OnAmountFocus() {
  const std::string p = GetDlgItemText(IDC_PRICE), q = GetDlgItemText(IDC_QUANTITY);
  if (p.empty() || q.empty() || !GetDlgItemText(IDC_AMOUNT).empty()) return;
  // The price shown as it was worked out stands for the exact figure; a
  // price typed by the user is taken as typed.
  const double price = p == m_strExactPriceText ? m_dExactPrice : Value(p);
  const double quantity = QuantityValue(q);
  if (price > 1e-7)
    FillIn(IDC_AMOUNT, IDC_AMOUNT_CAPTION,
           StrFormat("%.2f", RoundTo(XmProduct(price, quantity), 2)), p + "*" + q);
}

void CAcctEntryDlg::FillIn(int id, int captionId, const std::string& value,
                           const std::string& figures) {
  auto* edit = Item<CQzEdit>(id);
  if (edit->CheckText(value) == 1) {
    SetDlgItemText(id, value);
    return;
  }
  SetDlgItemText(id, "");
  // The message gives the focus back to the edit, which would work the
  // value out again: the same figures are named only once.
  if (figures == m_strRefusedFill) return;
  m_strRefusedFill = figures;
  std::string name;
  for (char c : GetDlgItemText(captionId))
    if (c != ' ') name += c;
  if (const auto colon = name.find("："); colon != std::string::npos) name.erase(colon);
  platform::messageBox("算出的" + name + "“" + value + "”超出了该栏的位数，没有填入！", "",
                       platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

bool CAcctEntryDlg::SaveBalance(const std::string& code, double quantity, double amount,
                                int quantityDecimals) {
  COpenBalance balance(m_nTableFlag);
  return balance.Save(code, m_nDirection, quantity, amount, m_pDatabase, quantityDecimals);
}

bool CAcctEntryDlg::CheckData() {
  // A database failure is shown and keeps the dialog open; what it was
  // writing is rolled back.
  return QzRunGuarded([this] { return Confirm(); });
}

bool CAcctEntryDlg::Confirm() {
  const int n = StrToInt(m_strCodePart);
  // Digits past the range of a code part read as 0: they are refused as
  // too large, not as empty.
  if (n <= 0 && StrToDouble(m_strCodePart) > std::numeric_limits<int>::max()) {
    platform::messageBox("账户代码不能大于2147483647！");
    GotoDlgCtrl(IDC_CODE);
    return false;
  }
  if (m_strCodePart.empty() || n <= 0) {
    platform::messageBox("账户代码不能为空值或小于1！");
    GotoDlgCtrl(IDC_CODE);
    return false;
  }
  m_strCodePart = StrFormat("%d", n);
  SetDlgItemText(IDC_CODE, m_strCodePart);
  const std::string code = m_strPrefix + m_strCodePart;
  // A stored balance without a side stays as it is while its figures do;
  // changed figures need a side.
  const auto same = [](const std::string& a, const std::string& b) {
    return std::fabs(Value(a) - Value(b)) < 0.00001;
  };
  bool keepBalance = false;
  if (!m_bNew && m_nLayout != 0 && m_bNoSide) {
    keepBalance = same(m_strAmount, m_strLoadedAmount) &&
                  (m_strFz == "0" || same(m_strQuantity, m_strLoadedQuantity));
    if (!keepBalance) {
      platform::messageBox("请选择期初余额的方向（借方或贷方）！");
      GotoDlgCtrl(IDC_DEBIT);
      return false;
    }
  }
  // Balance fields left as shown leave the stored opening row as it is: the
  // row holds what the fields do not show (the quantity of an account whose
  // quantity accounting was switched off).
  const bool balanceAsShown = !m_bNew && m_nLayout != 0 && !m_bNoSide &&
                              (m_nLoadedSide == 0 || m_nDirection == m_nLoadedSide) &&
                              same(m_strAmount, m_strLoadedAmount) &&
                              (m_strFz == "0" || same(m_strQuantity, m_strLoadedQuantity));
  // The account and its opening balance are written in one transaction;
  // messages and the operation log follow its commit, so that a failure
  // leaves nothing written or logged and confirming again starts afresh.
  std::vector<std::pair<int, std::string>> logs;
  std::vector<std::string> notices;
  // A refusal found while the transaction holds the year file is shown once
  // it has been rolled back, so that another program can write meanwhile.
  std::string refusal;
  std::vector<platform::MessageRequest> held;
  const auto write = [&]() -> bool {
    if (m_bNew) {
      CZwSubt account(m_nTableFlag);
      account.KNO() = code;
      account.NA() = m_strName;
      account.CLAS() = PartCount(code);
      account.DLF() = 0;
      account.DLW() = 0;
      account.OP() = "0";
      account.FZ() = "0";
      account.FZN().clear();
      account.DL() = "0";
      // A leaf with records hands them to its first sub-account.
      const std::string parent =
          m_strPrefix.empty() ? std::string() : m_strPrefix.substr(0, m_strPrefix.size() - 1);
      // Auxiliary accounting belongs to accounts without sub-accounts: a leaf
      // that has it (set elsewhere since its level was entered) would hand its
      // quantities or foreign amounts to an account without it and keep its
      // own mark as a parent.
      if (!parent.empty()) {
        CZwSubt above(m_nTableFlag);
        above.KNO() = parent;
        // Another program may have deleted the level while the dialog was
        // open: the account would hang below a code that is no longer there,
        // out of sight in the list.
        if (above.Select(m_pDatabase, 0, 0) == 0) {
          refusal = "上级账户“" + parent + "”已不存在，不能在其下增加账户！";
          return false;
        }
        if (!above.HasSubAccounts(m_pDatabase) && !above.FZ().empty() && above.FZ() != "0") {
          refusal = "账户“" + parent + " " + above.NA() +
                    "”已设置辅助核算（数量金额或外币），不能增加下级账户！";
          return false;
        }
      }
      const std::string records = m_nTableFlag ? "P0" : "PX";
      // Only the first account below the parent takes its records over.
      CZwSubt parentAccount(m_nTableFlag);
      parentAccount.KNO() = parent;
      const bool moves = !parent.empty() && m_pDatabase->tableExists(records) &&
                         !parentAccount.HasSubAccounts(m_pDatabase) &&
                         DaoQueryInt(m_pDatabase, "Select Count(*) From " + records +
                                                      " Where KNO=" + SqlQuote(parent)) > 0;
      // The opening balance the first sub-account takes over, which an
      // amount typed for it replaces.
      COpenBalance movedBalance(m_nTableFlag);
      const int movedSide = moves ? movedBalance.Load(parent, m_pDatabase) : 0;
      bool inserted = false;
      {
        platform::HeldMessages hold(held);
        inserted = account.Insert(m_pDatabase, true);
      }
      if (!inserted) {
        GotoDlgCtrl(IDC_CODE);
        return false;
      }
      std::string moved;
      if (moves)
        moved =
            "账户“" + parent + "”原有的账簿记录（含期初余额）已转到新的子账户“" + code + "”下。";
      logs.emplace_back(LogBase(), "增加科目：" + m_strName + "(" + code + ")");
      if (m_nLayout != 0) {
        const double amount = Value(m_strAmount);
        if (std::fabs(amount) > 0.0001) {
          if (SaveBalance(code, 0, amount)) {
            logs.emplace_back(LogBase() + 1,
                              "录入科目" + m_strName + "(" + code + ")的期初余额：" + m_strAmount);
            // The opening balance taken over is gone: say so, with its
            // figure, rather than that it moved.
            if (movedSide != 0 || std::fabs(movedBalance.m_dAmount) > 0.0001)
              moved = "账户“" + parent + "”原有的账簿记录已转到新的子账户“" + code +
                      "”下；原有的期初余额（" +
                      (movedSide == 0  ? std::string()
                       : movedSide > 0 ? "借方"
                                       : "贷方") +
                      FormatNumber(movedBalance.m_dAmount, 0, 2, 2, 0) +
                      "）已换成所录入的期初余额。";
          } else {
            notices.push_back(kNoMonthMessage);
          }
        }
      }
      if (!moved.empty()) notices.insert(notices.begin(), moved);
    } else {
      CZwSubt old(m_nTableFlag);
      old.KNO() = m_strOldCode;
      if (old.Select(m_pDatabase, 0, 0) == 0) {
        refusal = "源对象“" + m_strOldCode + "”已不存在，不能修改！";
        return false;
      }
      // Another window or program may have renamed the account or changed
      // its opening balance since the dialog read them: writing back what
      // the dialog shows would undo that change without a word. (An account
      // given sub-accounts meanwhile, whose opening row went to the first of
      // them, is refused below for that reason.)
      bool changedElsewhere = old.NA() != m_strOldName && m_strName != old.NA();
      if (!changedElsewhere && m_nLayout != 0 && !keepBalance && !old.HasSubAccounts(m_pDatabase)) {
        COpenBalance stored(m_nTableFlag);
        const int side = stored.Load(m_strOldCode, m_pDatabase);
        changedElsewhere = side != m_nLoadedSide ||
                           std::fabs(stored.m_dAmount - m_dLoadedAmount) > 0.000001 ||
                           std::fabs(stored.m_dQuantity - m_dLoadedQuantity) > 0.000001;
      }
      if (changedElsewhere) {
        refusal = QzChangedElsewhereText("此账户");
        return false;
      }
      if (code != m_strOldCode || m_strName != old.NA()) {
        CZwSubt changed(old);
        changed.KNO() = code;
        changed.NA() = m_strName;
        // Another program may leave the level, or the side and width of a
        // multi-column sub-account, empty: the level follows from the code,
        // an empty side or width is stored as none (as the list shows them).
        if (changed.CLAS() == platform::db::kNullLong) changed.CLAS() = PartCount(code);
        changed.DLF() = platform::db::orZero(static_cast<std::int32_t>(changed.DLF()));
        changed.DLW() = platform::db::orZero(static_cast<std::int32_t>(changed.DLW()));
        bool modified = false;
        {
          platform::HeldMessages hold(held);
          modified = changed.Modify(m_pDatabase, old, true);
        }
        if (!modified) {
          GotoDlgCtrl(IDC_CODE);
          return false;
        }
      }
      logs.emplace_back(LogBase(), "修改科目：" + old.NA() + "(" + m_strOldCode + ")成" +
                                       m_strName + "(" + code + ")");
      if (m_nLayout != 0 && !keepBalance && !balanceAsShown) {
        // A quantity left as shown is saved as stored, not as shown.
        const bool storedQuantity = m_strFz != "0" && ShowsLoadedQuantity(m_strQuantity);
        const double quantity = m_strFz != "0" ? QuantityValue(m_strQuantity) : 0.0;
        if (SaveBalance(code, quantity, Value(m_strAmount), storedQuantity ? 6 : 4))
          logs.emplace_back(LogBase() + 1, "将(" + code + ")的期初余额修改成：" + m_strAmount);
        else
          notices.push_back(kNoMonthMessage);
      }
    }
    return true;
  };
  bool written = false;
  {
    platform::db::Transaction tx(*m_pDatabase);
    written = write();
    if (written) tx.commit();
  }
  if (!refusal.empty()) platform::messageBox(refusal);
  platform::showHeld(held);
  if (!written) return false;
  for (const std::string& notice : notices) platform::messageBox(notice);
  m_strPrefix = code;
  // Stored: the dialog closes as done, whether or not the log takes the entries.
  QzLogStored(logs);
  return true;
}
