#pragma once
// Dialog 861: creates an account with the next free code under a parent, or
// changes an account's code and name, and in the opening-balance mode its
// opening balance. The code-proposal rules are free functions so that they
// can be checked without a window.

#include <string>
#include <utility>
#include <vector>

#include "ui/qz_place_dlg.h"

namespace platform::db {
class Database;
}
class CQzEdit;

// Accounts codes have at most this many characters.
inline constexpr int kXmCodeLength = 25;

// The proposed code part of a new account under `prefix` (the parent's
// code followed by "-", empty at level 1): the largest part of the level
// plus 1, or that many "9" when longer than `limit`.
std::string XmProposeCodePart(platform::db::Database* db, const std::string& table,
                              const std::string& prefix, int limit);

// The longest code part that a change of `code` (under `prefix`) may have,
// so that no code of its subtree grows beyond 25 characters.
int XmChangeCodePartLimit(platform::db::Database* db, const std::string& table,
                          const std::string& code, const std::string& prefix);

// Whether the balance section of an account may be edited: an account
// without sub-accounts whose use mark is "0", or "1" while the parameter
// rows (1, 2) and (1, 6) of the year file differ.
bool XmBalanceEditable(platform::db::Database* db, bool hasSubAccounts, const std::string& op);

class CAcctEntryDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum {
    IDD = 861,
    IDC_QUANTITY = 1027,
    IDC_PRICE = 1028,
    IDC_AMOUNT = 1029,
    IDC_CODE = 1023,
    IDC_NAME = 1024,
    IDC_DEBIT = 1025,
    IDC_CREDIT = 1026,
    IDC_UNIT = 1031,
    IDC_QUANTITY_CAPTION = 1032,
    IDC_PRICE_CAPTION = 1033,
    IDC_AMOUNT_CAPTION = 1034,
    IDC_SIDE_FRAME = 1035,
    IDC_SIDE_CAPTION = 1036,
    IDC_PREFIX = 1037,
  };

  CAcctEntryDlg(int tableFlag, platform::db::Database* db, const std::string& parentCode,
                const std::string& code, bool isNew, QWidget* parentWindow = nullptr);

  int m_nTableFlag;
  platform::db::Database* m_pDatabase;
  // The parent's code followed by "-" (empty at level 1); after OK the full
  // code of the new or changed account.
  std::string m_strPrefix;
  std::string m_strOldCode;  // the handed-in code (the model of a new account)
  std::string m_strOldName;
  bool m_bNew;
  bool m_bOpenBalance = false;
  // 1 debit, -1 credit; handed in by the account list, handed back after OK.
  int m_nDirection = 1;
  std::string m_strCodePart, m_strName, m_strQuantity, m_strPrice, m_strAmount;
  int m_nMaxCodePart = kXmCodeLength;
  // 0 none, 1 amount only, 2 quantity (or foreign amount), price (or rate), amount.
  int m_nLayout = 0;
  // The account's auxiliary accounting (of the model for a new account).
  std::string m_strFz = "0";
  // The stored opening balance has figures but no side (another program may
  // leave F empty): no side is ticked, and the row is kept as it is unless
  // its figures are changed, which then needs a side.
  bool m_bNoSide = false;
  std::string m_strLoadedQuantity, m_strLoadedAmount;
  // The opening balance as read (side, quantity, amount): a balance another
  // window or program stored since then is not overwritten.
  int m_nLoadedSide = 0;
  double m_dLoadedQuantity = 0, m_dLoadedAmount = 0;
  // The unit price (or rate) behind the price edit's text when it was worked
  // out from an amount and a quantity: the edit shows it rounded (0.0052 for
  // 52134.70 over ten million), and while it shows that text the amount is
  // made from the exact figure, so that it comes back as it was.
  double m_dExactPrice = 0;
  std::string m_strExactPriceText;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  // Completion of values: the unit price from quantity and amount, the
  // amount from unit price and quantity (when it is empty).
  void OnUnitPriceFocus();
  void OnAmountFocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string TableName() const { return m_nTableFlag ? "Subt" : "XM"; }
  int LogBase() const { return m_nTableFlag ? 100 : 200; }
  void ApplyLayout();
  // Shares the code row between the parent code and the code box.
  void LayOutCodeRow();
  bool Confirm();
  // Writes the opening balance of `code`; false (nothing written) without
  // business month 1.
  bool SaveBalance(const std::string& code, double quantity, double amount,
                   int quantityDecimals = 4);
  // The quantity edit shows 4 decimals of a stored quantity that may hold
  // more (the year-end carry keeps 6): while it shows the loaded quantity,
  // that stands for the stored figure.
  bool ShowsLoadedQuantity(const std::string& text) const;
  double QuantityValue(const std::string& text) const;
  // Writes a worked-out value into edit `id`; one that the edit does not
  // take (more digits than it holds) is named once for the same figures,
  // and the edit is emptied rather than left with a value that no longer
  // matches.
  void FillIn(int id, int captionId, const std::string& value, const std::string& figures);
  std::string m_strRefusedFill;  // the figures whose worked-out value was last refused
};
