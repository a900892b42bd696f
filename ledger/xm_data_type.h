#pragma once
// The single-entry ledger module (module 2, "单式账"): its nine document
// kinds, the ledger tables PX (records), XM (accounts), WBT (currencies) and
// WBR (exchange rates) in every year data file, its permission items and
// log operations, its share of the year-end carry, the business-month
// guards, the default page setups and the ledger formula functions (xm...).
//
// Ledger records count in books, balances and carries only with MK "4"; F
// is 1 (debit) or -1 (credit) and the signed values are F*MY and F*NU; an
// opening-balance row has a blank CER and RN 0.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_data_type.h"
#include "platform/db/database.h"

namespace platform {
class ProgressSink;
}

// An opening-balance row of the ledger records PX: no reconciliation mark
// (blank or none) and row number 0 or none. The program writes opening rows
// with a blank mark and row number 0 and every booked record with a mark and
// a row number; another program may leave either empty, and a record with a
// row number stays a booked record whatever its mark. In the double-entry
// module's records P0, CER is the voucher number: a row without one (blank
// or none) is an opening row whatever its row number. As an SQL condition
// (never NULL itself) and as a test of one read row.
inline constexpr const char* kXmOpeningRowSql =
    "((CER Is Null Or Trim(CER)='') And (RN Is Null Or RN=0))";
inline constexpr const char* kXmVoucherOpeningRowSql = "(CER Is Null Or Trim(CER)='')";
inline const char* XmOpeningRowSql(bool doubleEntry) {
  return doubleEntry ? kXmVoucherOpeningRowSql : kXmOpeningRowSql;
}
bool XmIsOpeningRow(bool doubleEntry, bool cerNull, std::string_view cer, bool rnNull, double rn);

// The business month TT of a record as the program writes it, two digits
// ("03"). Another program may write a month with one digit ("3") or a
// leading blank (" 3"); such a month reads as the program's own. Any other
// text is returned as it is.
std::string XmMonthText(std::string_view tt);
// A record's date as the books compare it, YYYYMMDD: a date another program
// wrote with separators ("2026-6-2") reads as the day it names
// ("20260602"); any other text is returned as it is. Such a date sorts
// below every date of digits in the text order, so a reader over dates
// takes the rows whose date holds a non-digit (kXmDateNotDigitsSql) and
// places them by this key.
std::string XmDateKey(std::string_view date);
inline constexpr const char* kXmDateNotDigitsSql = "(T Like '*[!0-9]*')";

// An SQL condition on TT (never NULL): the records of the business months
// first to last (1 to 12) with their months read as XmMonthText reads them.
// With `below`, also the records whose month text sorts below every month
// of the program (a blank or "00" month), which the books count before
// month 1. The program's own months stay one range of the index on TT.
std::string XmMonthsSql(int first, int last, bool below = false);

// The module number and the resource of its documents' menu.
inline constexpr int kXmSoft = 2;
inline constexpr int kXmResource = 310;

class CXmDataType : public CFormDataType {
 public:
  // One document kind of the ledger, in registration order.
  struct KindInfo {
    int nFlag;
    bool bCopies;
    const char* title;
    const char* note;
    const char* power;
    int icon;
  };
  static const std::vector<KindInfo>& Kinds();

  // The document and view of kind nFlag. Documents of a kind whose factories
  // are not set cannot be made ("无法建立空文档。"). Set before Register.
  static void SetFactories(int nFlag, platform::DocTemplate::DocumentFactory newDocument,
                           platform::DocTemplate::ViewFactory newView);

  void Register() override;
  void UpgradeTables(platform::db::Database* db) override;
  void InsertDefaultRows(platform::db::Database* db, int n) override;
  void GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) override;
  void GetExtraPowers(std::vector<std::string>* codes, std::vector<std::string>* names) override;
  void GetReferences(const std::string& valueName, std::vector<std::string>* tables,
                     std::vector<std::string>* columns,
                     std::vector<std::string>* conditions) override;
  void GetDefaultPageSetup(int nFlag, const std::string& fieldMode, CQzPageSetup* setup) override;
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override;
  // Progress goes to the installed progress sink (platform::progressSink()).
  // A database error passes to the caller, which names the item with it.
  bool CarryForward(int group, int item, platform::db::Database* from, platform::db::Database* to,
                    QWidget* parent) override;
  bool CanChangeMonth(int n, const std::string& oldDate, const std::string& newDate) override;
  void OnMonthChanged(int n, const std::string& oldDate, const std::string& newDate) override;
  int CallFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                   std::string* value, int* type) override;
  void AddAppLogOperations(std::vector<int>* numbers, std::vector<std::string>* names) override;
  void GetLogOperations(std::vector<int>* numbers, std::vector<std::string>* names) override;

  // The carry of one item with an explicit progress sink (may be null).
  // Returns false when the item was refused or failed (the user has been
  // told why, a database error by its message); the target is then
  // unchanged.
  bool CarryItem(int group, int item, platform::db::Database* from, platform::db::Database* to,
                 platform::ProgressSink* progress);
  // As CarryItem, but a database error passes to the caller as
  // platform::db::Error (the item's changes undone) instead of being shown.
  bool CarryItemOrThrow(int group, int item, platform::db::Database* from,
                        platform::db::Database* to, platform::ProgressSink* progress);

  // Gives records without an operator code the lowest operator code other
  // than the system operator "101"; with no such operator nothing changes.
  static void FixEmptyOperatorNo(platform::db::Database* db);
  // The business-month guards on an explicit database (the hooks use the
  // open year file). CanChangeMonthIn shows the refusal.
  static bool CanChangeMonthIn(platform::db::Database* db, const std::string& oldDate,
                               const std::string& newDate);
  static void OnMonthChangedIn(platform::db::Database* db, int n, const std::string& newDate);
};

// The statements that make the ledger's record, currency and rate tables.
namespace xm_schema {
extern const char* const kCreatePx;
extern const char* const kCreatePxIndexes[3];
extern const char* const kCreateWbt;
extern const char* const kCreateWbr;
extern const char* const kCreateWbrIndex;
}  // namespace xm_schema
