#pragma once
// Foreign currencies (table WBT) and their dated exchange rates (table WBR)
// of a year data file, and the rate lookup of journal entry.
//
// Currency numbers are stored as four digits with leading zeros ("0001" ..
// "9999"), so text order is numeric order. WBT has no key: the writers keep
// the numbers unique by inserting inside a write transaction, counting the
// number afterwards and rolling back when it is there twice (a second
// program that writes at the same time waits for the transaction). The
// same holds for one rate per currency and date in WBR.
//
// Database errors are platform::db::Error, passed to the caller; every
// function that writes more than one statement leaves the file unchanged
// when it fails.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// A currency: number, name and the code of its exchange gain/loss account,
// each held trimmed.
class CWbtCurrency {
 public:
  std::string WNO;
  std::string NA;
  std::string HO;

  void Copy(const CWbtCurrency& other) { *this = other; }
  // All three texts byte-equal.
  bool IsSame(const CWbtCurrency& other) const {
    return WNO == other.WNO && NA == other.NA && HO == other.HO;
  }
  void Clear() { WNO.clear(), NA.clear(), HO.clear(); }
};

// A rate: from date T ("YYYYMMDD") on, MY1 units of the currency were worth
// MY2 of the base currency.
class CWbrRate {
 public:
  std::string T;
  double MY1 = 0;
  double MY2 = 0;

  // Dates byte-equal and each amount within 0.00001.
  bool IsSame(const CWbrRate& other) const;
  void Clear() { T.clear(), MY1 = 0, MY2 = 0; }
};

// "%04d" of a currency number.
std::string FormatCurrencyNo(int number);

// Appends every currency in number order; returns how many were read.
int LoadCurrencies(std::vector<CWbtCurrency>& currencies, platform::db::Database* db);
// Index of the first currency of that number; 0 when none has it.
int FindCurrency(const std::string& number, const std::vector<CWbtCurrency>& currencies);
// 1 for an empty table, else the highest number plus 1 (may exceed 9999).
int GetNextCurrencyNo(platform::db::Database* db);
// Inserts the currency: 1, or 0 with the table unchanged when the number
// is already there.
int InsertCurrency(const CWbtCurrency& currency, platform::db::Database* db);
// Changes currency oldNumber into `currency`; a changed number is carried
// into its rates and into the currency accounts (FZ "2") of XM and Subt,
// all in one transaction. 0 with nothing changed when the new number
// belongs to another currency.
int UpdateCurrency(const std::string& oldNumber, const CWbtCurrency& currency,
                   platform::db::Database* db);
// The stored row (rowid) of the currency numbered `number`: it stays the
// same when UpdateCurrency gives the currency another number, so that
// figures read under the old number can be told to be of the same currency.
// 0 when no currency, or more than one, has the number.
long long CurrencyRowOf(const std::string& number, platform::db::Database* db);
// True when a currency account (FZ "2") of XM or Subt uses the number.
bool IsCurrencyUsed(const std::string& number, platform::db::Database* db);
// Deletes the currency and its rates in one transaction: 1, or 0 with
// nothing changed when a currency account uses it.
int DeleteCurrency(const std::string& number, platform::db::Database* db);
// Copies currency `number` of source into target as InsertCurrency does:
// 1 when copied, 0 when the source has no such currency or the target
// already has the number.
int CopyCurrencies(const std::string& number, platform::db::Database* target,
                   platform::db::Database* source);

// Appends the rates of a currency in date order, rates of one date in the
// order they were written; 0 and no query for an empty number. Returns how
// many were read.
int LoadWbrRates(const std::string& number, std::vector<CWbrRate>& rates,
                 platform::db::Database* db);
// Index of the first rate of that date; 0 when none has it.
int FindWbrRate(const std::string& date, const std::vector<CWbrRate>& rates);
// Inserts the rate with both amounts rounded to two decimals: 1, or 0 with
// the table unchanged when the currency has a rate on that date.
int InsertWbrRate(const std::string& number, const CWbrRate& rate, platform::db::Database* db);
// Deletes every rate of the currency on that date.
void DeleteWbrRate(const std::string& number, const std::string& date, platform::db::Database* db);
// Deletes one row: the rate as read by LoadWbrRates (date and both amounts
// within 0.00001). Where another program stored two rates on one date, the
// other stays; of two alike rows the first written goes. 1, or 0 when no
// such row is stored (another program changed or deleted it meanwhile).
int DeleteWbrRate(const std::string& number, const CWbrRate& rate, platform::db::Database* db);
// Replaces the rate of oldDate by `rate` (delete, then insert), nested in
// the caller's transaction when there is one: 1, or 0 with the old rate
// kept when the new date already has a rate.
int ModifyWbrRate(const std::string& number, const std::string& oldDate, const CWbrRate& rate,
                  platform::db::Database* db);
// As above for the one row of oldRate (matched as DeleteWbrRate does), so
// that a second rate of its date stays. Kept on its date, the row is
// changed in place even where another rate shares the date; moved to a
// date that has a rate, 0 and nothing changed. A new amount is rounded to
// two decimals; one equal to oldRate's is written as it was stored (another
// program may store more decimals).
int ModifyWbrRate(const std::string& number, const CWbrRate& oldRate, const CWbrRate& rate,
                  platform::db::Database* db);

// The exchange rate of account `code`'s currency on `date` ("YYYYMMDD"):
// MY2 / MY1 of the latest rate dated on or before the date; of two rates
// another program stored on that date, the first written (the first the
// rate list shows). tableFlag 0
// reads the account from XM, any other value from Subt. Never fails on
// missing pieces: an empty code, an unknown account, one with
// sub-accounts or without foreign-currency accounting (FZ "2"), no rate
// on or before the date, an account without a currency number, a zero
// MY1 and a rate too large to hold each give 0.
double GetWbrRate(const std::string& date, const std::string& code, platform::db::Database* db,
                  int tableFlag);
