#pragma once
// Operators, their rights and their passwords. Every year data file keeps
// its operators in OPR (OPNO code, NA name, PSD stored password) and their
// rights in PWR (OPNO, PWR permission code). The system operator "101" is
// never deleted, keeps its code and is the only one holding "0001".
//
// Stored password forms (PSD, read without trailing blanks):
//   current          0x08 "#" + 32 hex digits of a 16-byte random salt + 64
//                    hex digits of PBKDF2-HMAC-SHA256 (100000 iterations) of
//                    the password's GBK bytes with that salt; 98 characters
//   legacy marked    0x08 + the plain password
//   legacy unmarked  the plain password
// Every write stores the current form; QzComparePassword accepts all three;
// QzUpgradePasswords rewrites the legacy ones.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// One OPR row: code, name and stored password, each without trailing blanks.
struct QzOperatorRec {
  std::string strOpno;
  std::string strName;
  std::string strPassword;

  // Reads the operator of `opno`; false when there is none.
  bool Read(const std::string& opno, platform::db::Database* db);
  // Empties `out` and reads every operator ordered by code, without "101"
  // unless `with101`; returns the count.
  static int ReadAll(std::vector<QzOperatorRec>& out, platform::db::Database* db, bool with101);
  // The index of the first record with the code; 0 when there is none.
  static int FindIndex(const std::string& opno, const std::vector<QzOperatorRec>& list);
};

// Number of PWR rows giving `opno` the permission `code`.
int QzCountPower(const std::string& opno, const std::string& code, platform::db::Database* db);

// The condition on OPNO that finds the operator of a listed code. Another
// program may leave a code empty: the operator listed without a code is the
// one whose code is empty or blank.
std::string QzOperatorCodeIs(const std::string& opno);
// The condition that finds the listed operator of this code and name: of two
// operators another program gave one code, only this one.
std::string QzOperatorIs(const std::string& opno, const std::string& name);

// The marker that starts every stored form but the legacy unmarked one.
inline constexpr char kQzPasswordMarker = '\x08';
// Length of the current stored form.
inline constexpr int kQzStoredPasswordLength = 98;
inline constexpr int kQzPasswordIterations = 100000;

// The current stored form of a password, with a new random salt. Throws
// std::runtime_error when no random bytes can be had.
std::string QzMakeStoredPassword(const std::string& password);
// True when `stored` is in the current form.
bool QzIsCurrentPasswordForm(const std::string& stored);
// True when the entered password matches the stored value in any form. The
// digest is compared in constant time.
bool QzComparePassword(const std::string& entered, const std::string& stored);
// Starts, on a thread of its own, the slow part of QzComparePassword for
// these two (a stored password in the current form), so that the compare
// that follows finds it made. platform::db::Database::waitForChecksAhead
// waits for it.
void QzComparePasswordAhead(const std::string& entered, const std::string& stored);
// What QzRestoreOperatorTables found and made again.
struct QzOperatorRepair {
  bool rightsTable = false;            // PWR was missing: made empty, 101 holds "0001"
  bool systemOperatorMissing = false;  // OPR has no "101" (not made again)
};
// Makes the rights table PWR again when the year file has none (empty but
// for the right "0001" of the system operator "101", when he exists), in
// one transaction, and says whether "101" is missing. A file that has the
// table is not written.
QzOperatorRepair QzRestoreOperatorTables(platform::db::Database* db);
// The message that tells the operator what was made again; empty for none.
std::string QzOperatorRepairMessage(const QzOperatorRepair& repair);
// Widens OPR.PSD to 98 characters when it is narrower, then rewrites every
// value not in the current form in the current form, all in one
// transaction. A failing statement raises platform::db::Error and changes
// nothing.
void QzUpgradePasswords(platform::db::Database* db);
