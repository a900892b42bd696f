#pragma once
// The dialogs that keep the foreign currencies and exchange rates of the
// open year file:
//   863 "外币币种设置..." (CQzCurrencyDlg): the currency list (CCurrencyList)
//       and the rate list of the selected currency (CRateList); the buttons
//       act on the list that had the focus last, which the mark beside the
//       lists shows. Every change is written at once and logged
//       (operation 20), so closing only closes.
//   865 "增加外币币种..."/"修改外币币种..." (CCurrencyDlg): one currency.
//   864 "增加汇率..."/"修改汇率..." (CRateDlg): one rate.
// Currencies copied from the list travel on the clipboard (format 521)
// with the path of their year file, so that they can be pasted into the
// list of another year file.

#include <functional>
#include <string>
#include <vector>

#include "ledger/wb_currency.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"

class QLabel;
class CQzCurrencyDlg;
class CCurrencyDlg;
class CRateDlg;
class CRateList;

// The currencies (1032 of 863): number, name, gain/loss account; icon 600.
class CCurrencyList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CCurrencyList(QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase = nullptr;
  std::vector<CWbtCurrency> m_arCurrencies;
  // The record handed to dialog 865.
  CWbtCurrency m_rec;
  CQzCurrencyDlg* m_pOwner = nullptr;
  CRateList* m_pRates = nullptr;
  // Runs dialog 865; modally unless replaced.
  std::function<int(CCurrencyDlg& dlg)> m_fnRunEdit;

  // Appends to rows the index of every selected row of `list`, ascending
  // (after clearing rows); returns how many.
  using CQzListCtrl::GetSelectedItems;
  static int GetSelectedItems(CQzListCtrl& list, std::vector<int>& rows);

  // Reads the currencies again and shows them.
  void Reload();
  // Selects, focuses and shows the row of a number; -1 when absent.
  int SelectNumber(const std::string& number);
  // After a currency was found deleted by another program: the currencies
  // are read again, the first one selected, and the rate list no longer
  // shows the rates of a currency that is gone.
  void ShowCurrencyGone();

  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
  void SelectAll() override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override { return 521; }
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& ids) override { ids = {600}; }

 private:
  int RunEdit(CCurrencyDlg& dlg);
  void UpdateOwner();
  void DropRatesOfGoneCurrency();
};

// The rates of one currency (1033 of 863): date, foreign amount, base
// amount; icon 609.
class CRateList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CRateList(QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase = nullptr;
  // The currency whose rates are shown; empty for none.
  std::string m_strCurrencyNo;
  std::vector<CWbrRate> m_arRates;
  CWbrRate m_rec;
  CQzCurrencyDlg* m_pOwner = nullptr;
  CCurrencyList* m_pCurrencies = nullptr;
  std::function<int(CRateDlg& dlg)> m_fnRunEdit;

  void Reload();
  // Selects, focuses and shows the row of a date; -1 when absent.
  int SelectDate(const std::string& date);

  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override {}
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  int GetColumnFormat(int column) override;
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& ids) override { ids = {609}; }

 private:
  int RunEdit(CRateDlg& dlg);
  void UpdateOwner();
};

class CQzCurrencyDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 863,
    IDC_ADD = 1030,
    IDC_CURRENCY_LIST = 1032,
    IDC_RATE_LIST = 1033,
    IDC_FOCUS_MARK = 1034,
    IDC_MODIFY = 1036,
    IDC_DELETE = 1037,
  };

  explicit CQzCurrencyDlg(platform::db::Database* db, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  CCurrencyList* m_pCurrencies;
  CRateList* m_pRates;
  QLabel* m_pMark;
  // 1 when the currency list had the focus last, 0 the rate list.
  int m_nActive = 1;

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  // Enter modifies the active list's row; the dialog stays.
  bool CheckData() override;

  // Shows the mark of the active list (bitmap 413 or 414), then the buttons.
  void DrawFocusMark();
  void UpdateButtons();
  // The active list.
  CQzListCtrl* ActiveList() const;
  // The mark bitmaps: 413 the currency list acts, 414 the rate list; drawn
  // for a screen of the given scale (2 at 200%).
  static QPixmap FocusMarkBitmap(int id, qreal scale = 1.0);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCurrencySelectionChanged();
};

class CCurrencyDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 865, IDC_NUMBER = 1031, IDC_NAME = 1032, IDC_ACCOUNT = 1033, IDC_CONFIRM = 1034 };

  // mode 1 adds, 0 modifies `rec`.
  CCurrencyDlg(platform::db::Database* db, const CWbtCurrency& rec, int mode,
               QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  int m_nMode;
  CWbtCurrency m_rec;
  std::string m_strOldNo;
  std::string m_strNo, m_strName, m_strAccount;
  // Set when the currency changed was found deleted (by another program);
  // the dialog is then cancelled.
  bool m_bGone = false;
  // Set when the name or the exchange account was changed elsewhere since
  // the dialog showed them; nothing is written and the dialog stays open.
  bool m_bChangedElsewhere = false;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  bool Refuse(const std::string& message, int control);
};

class CRateDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 864,
    IDC_YEAR = 1009,
    IDC_FOREIGN = 1010,
    IDC_BASE = 1011,
    IDC_CONFIRM = 1012,
    IDC_MONTH = 1062,
    IDC_DAY = 1063,
  };

  // mode 1 adds, 0 modifies `rec` of currency `number`.
  CRateDlg(platform::db::Database* db, const std::string& number, const CWbrRate& rec, int mode,
           QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  std::string m_strNo;
  int m_nMode;
  CWbrRate m_rec;
  std::string m_strOldDate;
  std::string m_strYear, m_strMonth, m_strDay, m_strForeign, m_strBase;
  // The amounts as first shown (2 decimals) of the rate changed.
  std::string m_strShownForeign, m_strShownBase;
  // Set when the currency was found deleted (by another program); the
  // dialog is then cancelled.
  bool m_bGone = false;
  // Set when the rate changed was found changed or deleted elsewhere since
  // the dialog showed it; nothing is written and the dialog stays open.
  bool m_bChangedElsewhere = false;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  bool Refuse(const std::string& message, int control);
};
