#pragma once
// Dialog 860: the accounts level by level. Accounts are created, changed,
// deleted, copied and moved (also from another year file through the
// clipboard) and given attributes here; in the opening-balance mode the
// list shows each account's opening balance with the totals of the level;
// in the query mode the ledger's query dialogs let the user choose an
// account, a period and the book options.

#include <functional>
#include <string>
#include <vector>

#include "platform/services/services.h"
#include "ui/qz_list_data_dlg.h"

class QLabel;
struct XmBalanceTotals;

// The months of the query mode, as typed: "起始月份..." / "终止月份..."
// messages for a month outside 1 to 12 or a last month before the first.
// Returns 0 when both are good (and writes them back as "01" to "12"), else
// the id of the edit that takes the focus (1001 or 1009) with the message.
int XmCheckQueryMonths(std::string& first, std::string& last, std::string& message);

class CQzAccountDlg : public CQzListDataDlg {
  Q_OBJECT

 public:
  enum {
    IDD = 860,
    IDC_CURRENT = 1000,
    IDC_FIRST_MONTH = 1001,
    IDC_LIST = 1002,
    IDC_DELETE = 1003,
    IDC_ENTER = 1004,
    IDC_NEW = 1005,
    IDC_MODIFY = 1006,
    IDC_CLOSE = 1007,
    IDC_PERIOD = 1008,
    IDC_LAST_MONTH = 1009,
    IDC_MONTH_TO = 1010,
    IDC_MONTH_END = 1011,
    IDC_MULTI_COLUMN = 1012,
    IDC_HIDE_EMPTY = 1013,
    IDC_CONTINUE_DATE = 1014,
    IDC_DEBIT_TOTAL = 1015,
    IDC_CREDIT_TOTAL = 1016,
    IDC_DIFFERENCE = 1017,
    IDC_OPEN = 1021,
    IDC_PARENT = 1022,
    IDC_COLUMNS = 1023,
    IDC_COLUMNS_CAPTION = 1024,
    IDC_WITH_SUB_BOOKS = 1025,
    IDC_ATTRIBUTES = 1047,
    IDC_UNREVIEWED = 1052,
    IDC_OWN_BOOK = 1054,
    IDC_OTHER_SIDE = 1057,
  };
  // The context-menu command of the attribute dialog.
  static constexpr int kAttributes = 43500;

  CQzAccountDlg(int tableFlag, platform::db::Database* db, int openMode, const std::string& code,
                bool query, bool openBalance, bool unreviewed, bool ownBook, bool multiColumn,
                bool hideEmpty, bool continueDate, int columns, bool withSubBooks,
                QWidget* parent = nullptr);

  int m_nTableFlag;
  bool m_bQuery;
  bool m_bOpenBalance;
  // Set by the account-book query: the open action chooses at once.
  bool m_bOpenAtOnce = false;
  // 4 characters of the year, 2 of the first and 2 of the last month.
  std::string m_strPeriod;
  std::vector<std::string> m_arSelected;
  std::string m_strFirstMonth, m_strLastMonth;
  bool m_bUnreviewed, m_bOwnBook, m_bMultiColumn, m_bHideEmpty, m_bContinueDate;
  bool m_bOtherSide;
  int m_nColumns;
  bool m_bWithSubBooks;
  // The right to change accounts (0211 for XM).
  bool m_bCanChange = false;
  // The direction of the last new account, handed to the entry dialog.
  int m_nDirection = 1;
  // Runs a dialog modally (tests replace it).
  std::function<int(CQzDlg&)> m_fnRunDialog;

  std::string TableName() const { return m_nTableFlag ? "Subt" : "XM"; }

  // ---- the hooks ----
  bool PreCommand(int id);
  bool CanDoCommand(int id) override;
  void InitColumns() override;
  void FillList() override;
  void PrepareListMenu(QMenu* popup) override;
  bool IsListCommandEnabled(int id) override;
  void GetIconIds(std::vector<int>& ids) override;
  int GetColumnFormat(int column) override;
  unsigned GetClipboardFormat() override;
  void EndWithOK() override;
  bool CodeExists(const std::string& code) override;
  bool IsReferenced(const std::string& code) override;
  bool IsLowestLevel(const std::string& code) override;
  // Whether the list may show the code's level: a parent, or an account
  // that can receive its first sub-account.
  bool HasChildren(const std::string& code) override;
  bool EditItem(std::string& code, bool isNew) override;
  // An account in use (records, balances, sub-accounts in use) is refused,
  // named in the reason.
  bool CanDelete(const std::string& code, std::string* reason) override;
  // "账户“1001 现金”": the code and the name.
  std::string ItemLabel(const std::string& code) override;
  void DeleteItem(const std::string& code) override;
  int CollectCodes(const std::string& code, std::vector<std::string>& codes) override;
  bool PasteItem(platform::db::Database* source, const std::string& code, std::string& newCode,
                 bool cut) override;
  void OnInitStart() override;
  void OnInitEnd() override;
  bool OnCommand(int id) override;
  void DoDataExchange(bool save) override;

  bool CanEnterCode(const std::string& code);
  void OnListItemChanged();
  void UpdateOptionLayout();
  void OnCloseButton();
  void OnAttributes();

  // The dialog heights of the three layouts, in dialog units.
  static constexpr int kWidth = 375;
  static constexpr int kHeightList = 178;
  static constexpr int kHeightOptions = 214;
  static constexpr int kHeightFull = 236;

 private:
  int RunDialog(CQzDlg& dlg);
  // The rows of the level m_strCode, as the list shows them, with its
  // parent's name and multi-column mark and the level's balance totals.
  void ReadLevel(std::string& parentName, std::string& parentMulti,
                 std::vector<std::vector<std::string>>& texts, XmBalanceTotals& totals);
  // The level the list shows once it has been filled.
  bool m_bFilled = false;
  std::string m_strFilledCode;
  // True, with the message "上级账户…已不存在，不能在其下<action>账户！",
  // when the account whose level is shown has been deleted (by another
  // program); with showExisting the list then shows the nearest level
  // that is still there.
  bool LevelGone(const std::string& action, bool showExisting);
  // The refusal of a paste from another year file whose foreign-currency
  // accounts (`code` and below) name a currency by a number that this
  // file does not have or gives to another currency; empty when it fits.
  std::string CurrencyMismatch(platform::db::Database* source, const std::string& code);
  // The paste of one account (PasteItem), its messages shown as they come;
  // true with the note of the operation log.
  bool PasteHeld(platform::db::Database* source, const std::string& code, std::string& newCode,
                 bool cut, std::string& note);
  // Shows the messages of a paste held while the list held the year file,
  // once it no longer does.
  void ShowHeldMessages();
  std::vector<platform::MessageRequest> m_heldMessages;
  int LogBase() const { return m_nTableFlag ? 100 : 200; }
  std::vector<QWidget*> m_totalCaptions;
  QLabel* m_pCurrentCaption = nullptr;
  std::vector<std::string> m_arPreselect;
};
