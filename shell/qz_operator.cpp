#include "shell/qz_operator.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "platform/db/database.h"
#include "platform/db/pbkdf2.h"
#include "platform/text/ascii.h"
#include "platform/text/gbk.h"
#include "shell/qz_schema.h"

namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr std::size_t kSaltHex = kSaltBytes * 2;
constexpr std::size_t kDigestHex = kDigestBytes * 2;

std::string ToHex(const unsigned char* bytes, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool FromHex(const std::string& hex, unsigned char* out) {
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return hex.size() % 2 == 0;
}

// The GBK bytes of the password; a password with a character outside GBK
// keeps its UTF-8 bytes, so that no two passwords come to the same bytes.
std::string PasswordBytes(const std::string& password) {
  std::string bytes;
  if (!platform::text::utf8ToGbk(password, bytes, platform::text::BadBytes::Fail)) bytes = password;
  return bytes;
}

void Derive(const std::string& password, const unsigned char* salt, unsigned char* digest) {
  const std::string bytes = PasswordBytes(password);
  if (!platform::db::pbkdf2HmacSha256(bytes.data(), bytes.size(), salt, kSaltBytes, kQzPasswordIterations, digest,
                                      kDigestBytes))
    throw std::runtime_error("PBKDF2");
}

// The salt and digest of a stored password in the current form; false for
// any other value.
bool StoredSaltAndDigest(const std::string& value, unsigned char* salt, unsigned char* digest) {
  return QzIsCurrentPasswordForm(value) && FromHex(value.substr(2, kSaltHex), salt) &&
         FromHex(value.substr(2 + kSaltHex, kDigestHex), digest);
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

bool QzOperatorRec::Read(const std::string& opno, platform::db::Database* db) {
  QZ_Dbset rs(0, 0, 2, db);
  rs.m_strTextName = {"Expr1000", "Expr1001"};
  rs.Open("SELECT RTrim(Na),RTrim(Psd) FROM Opr Where RTrim(OPNO)=" + SqlQuote(opno));
  if (rs.IsEOF()) return false;
  strOpno = opno;
  strName = TrimmedRight(rs.m_strValue[0]);
  strPassword = TrimmedRight(rs.m_strValue[1]);
  return true;
}

int QzOperatorRec::ReadAll(std::vector<QzOperatorRec>& out, platform::db::Database* db, bool with101) {
  out.clear();
  QZ_Dbset rs(0, 0, 3, db);
  rs.m_strTextName = {"Expr1000", "Expr1001", "Expr1002"};
  rs.Open("SELECT RTrim(Opno),RTrim(Na),RTrim(Psd) FROM Opr Order By Opno");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QzOperatorRec rec{TrimmedRight(rs.m_strValue[0]), TrimmedRight(rs.m_strValue[1]), TrimmedRight(rs.m_strValue[2])};
    if (!with101 && rec.strOpno == "101") continue;
    out.push_back(std::move(rec));
  }
  return static_cast<int>(out.size());
}

int QzOperatorRec::FindIndex(const std::string& opno, const std::vector<QzOperatorRec>& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].strOpno == opno) return static_cast<int>(i);
  return 0;
}

int QzCountPower(const std::string& opno, const std::string& code, platform::db::Database* db) {
  return DaoQueryInt(db, "Select Count(*) From PWR Where TRIM(OPNO)=" + SqlQuote(opno) +
                             " And TRIM(PWR)=" + SqlQuote(code));
}

std::string QzOperatorCodeIs(const std::string& opno) {
  return opno.empty() ? std::string("(OPNO='' Or OPNO Is Null)") : "OPNO=" + SqlQuote(opno);
}

std::string QzOperatorIs(const std::string& opno, const std::string& name) {
  return QzOperatorCodeIs(opno) + " And " +
         (name.empty() ? std::string("(NA='' Or NA Is Null)") : "NA=" + SqlQuote(name));
}

std::string QzMakeStoredPassword(const std::string& password) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, kSaltBytes) != 1) throw std::runtime_error("无法生成随机数。");
  unsigned char digest[kDigestBytes];
  Derive(password, salt, digest);
  std::string out;
  out += kQzPasswordMarker;
  out += '#';
  out += ToHex(salt, kSaltBytes);
  out += ToHex(digest, kDigestBytes);
  return out;
}

bool QzIsCurrentPasswordForm(const std::string& stored) {
  return stored.size() == static_cast<std::size_t>(kQzStoredPasswordLength) &&
         stored[0] == kQzPasswordMarker && stored[1] == '#';
}

bool QzComparePassword(const std::string& entered, const std::string& stored) {
  const std::string value = TrimmedRight(stored);
  if (value.size() >= 2 && value[0] == kQzPasswordMarker && value[1] == '#') {
    // Passwords hold no "#", so no legacy value starts this way; a damaged
    // current value matches nothing.
    unsigned char salt[kSaltBytes], expected[kDigestBytes];
    if (!StoredSaltAndDigest(value, salt, expected)) return false;
    // The derivation made ahead for this password, if one was
    // (QzComparePasswordAhead).
    const std::vector<unsigned char> digest =
        platform::db::Database::derivePassword(PasswordBytes(entered), salt, kSaltBytes, kQzPasswordIterations);
    return digest.size() == static_cast<std::size_t>(kDigestBytes) &&
           CRYPTO_memcmp(digest.data(), expected, kDigestBytes) == 0;
  }
  if (value == entered) return true;
  return !value.empty() && value[0] == kQzPasswordMarker && value.substr(1) == entered;
}

void QzComparePasswordAhead(const std::string& entered, const std::string& stored) {
  unsigned char salt[kSaltBytes], expected[kDigestBytes];
  if (!StoredSaltAndDigest(TrimmedRight(stored), salt, expected)) return;
  platform::db::Database::derivePasswordAhead(PasswordBytes(entered), std::vector<unsigned char>(salt, salt + kSaltBytes),
                                              kQzPasswordIterations);
}

void QzUpgradePasswords(platform::db::Database* db) {
  platform::db::Transaction tx(*db);
  for (const auto& field : db->fields("OPR"))
    if (platform::text::equalsIgnoreAsciiCase(field.name, "PSD") && field.size < kQzStoredPasswordLength)
      db->execute(StrFormat("ALTER TABLE OPR ALTER COLUMN PSD CHAR(%d)", kQzStoredPasswordLength));
  // Read once the upgrade holds the file: a password another program sets
  // while the upgrade waits for the file is not put back to the old one.
  std::vector<QzOperatorRec> all;
  QzOperatorRec::ReadAll(all, db, true);
  for (const QzOperatorRec& rec : all) {
    if (QzIsCurrentPasswordForm(rec.strPassword)) continue;
    std::string plain = rec.strPassword;
    if (!plain.empty() && plain[0] == kQzPasswordMarker) plain.erase(0, 1);
    // This value alone: of operators another program gave one code, each
    // keeps his own password.
    db->execute("Update OPR Set PSD=" + SqlQuote(QzMakeStoredPassword(plain)) + " Where " +
                QzOperatorCodeIs(rec.strOpno) + " And " +
                (rec.strPassword.empty() ? std::string("(PSD='' Or PSD Is Null)")
                                         : "PSD=" + SqlQuote(rec.strPassword)));
  }
  tx.commit();
}

QzOperatorRepair QzRestoreOperatorTables(platform::db::Database* db) {
  QzOperatorRepair repair;
  auto hasSystemOperator = [db] {
    return DaoQueryInt(db, "Select Count(*) From OPR Where OPNO='101'") > 0;
  };
  // The system operator is not made again: whoever logged in would learn
  // the password he came back with and hold every right of the file. The
  // loss is said, and the file is to come back from a backup.
  repair.systemOperatorMissing = !hasSystemOperator();
  if (db->tableExists("PWR")) return repair;  // no write lock taken
  // Looked at again once the repair holds the file: another program may
  // have made the same repair meanwhile.
  platform::db::Transaction tx(*db);
  if (!db->tableExists("PWR")) {
    db->execute(qz_schema::kCreatePwr);
    db->execute(qz_schema::kCreatePwrIndex);
    repair.rightsTable = true;
    if (hasSystemOperator()) db->execute("Insert Into PWR(OPNO,PWR) Values('101','0001')");
  }
  tx.commit();
  return repair;
}

std::string QzOperatorRepairMessage(const QzOperatorRepair& repair) {
  std::string text;
  if (repair.systemOperatorMissing)
    text +=
        "本账套的系统管理员(101)已丢失，操作员及其权限无法管理！\n"
        "请用备份恢复本账套。";
  if (repair.rightsTable) {
    if (!text.empty()) text += "\n\n";
    text +=
        "本账套的操作权限表已丢失，现已重建：除系统管理员(101)外，各操作员均无操作权限。\n"
        "请系统管理员重新授权！";
  }
  return text;
}
