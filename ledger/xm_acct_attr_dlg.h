#pragma once
// Dialog 862 "账户属性设置、修改": the auxiliary accounting (quantity with a
// unit, or a foreign currency) and the multi-column settings of one or
// several accounts. With several accounts a value that they do not share is
// shown undecided and written only when the user sets it.

#include <string>
#include <vector>

#include "ledger/zw_subt.h"
#include "ui/qz_place_dlg.h"

namespace platform::db {
class Database;
}
class QCheckBox;
class QComboBox;
class QSpinBox;

class CAcctAttrDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum {
    IDD = 862,
    IDC_UNIT = 1001,
    IDC_QUANTITY = 1038,
    IDC_CURRENCY = 1039,
    IDC_CURRENCIES = 1040,
    IDC_MULTI = 1041,
    IDC_WIDTH = 1044,
    IDC_SPIN = 1045,
    IDC_DEBIT_COLUMN = 1048,
  };

  CAcctAttrDlg(int tableFlag, platform::db::Database* db, const std::string& parent,
               const std::vector<std::string>& codes, QWidget* parentWindow = nullptr);

  int m_nTableFlag;
  platform::db::Database* m_pDatabase;
  std::string m_strParent;
  std::vector<std::string> m_arCodes;
  std::string m_strUnit;
  // The write marks: FZ, FZN, DL "1" and DLF, DLW 1 where the value is
  // written, "0" or 0 where every account keeps its own.
  CZwSubt m_flags;
  // Whether the current parent's book has the multi-column form.
  bool m_bParentMulti = false;
  // The selected accounts as read when the dialog opened (in the order of
  // m_arCodes; one that was not found is left empty): values another window
  // or program stored since then are not overwritten.
  std::vector<CZwSubt> m_arRead;

  bool OnInitDialog() override;
  bool CheckData() override;

  // "%-4s %s" of every currency; false (and both controls disabled) when
  // there is none.
  bool FillCurrencies();
  void InitSingle(CZwSubt& account);
  void InitMultiple();

  QCheckBox* QuantityCheck() const;
  QCheckBox* CurrencyCheck() const;
  QCheckBox* MultiCheck() const;
  QCheckBox* DebitColumnCheck() const;
  QComboBox* CurrencyCombo() const;

 private:
  std::string TableName() const { return m_nTableFlag ? "Subt" : "XM"; }
  bool Confirm();
  void SelectCurrency(const std::string& number);
  // The unit edit follows "数量金额", the combo "外币核算".
  void UpdateAuxiliary();
  bool m_bHasCurrencies = false;
};
