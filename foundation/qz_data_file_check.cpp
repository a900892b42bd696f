#include "foundation/qz_data_file_check.h"

#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "foundation/dao_file.h"
#include "platform/db/database.h"

namespace fs = std::filesystem;

namespace {

// The application id that every data file of the program carries.
constexpr int kDataFileApplicationId = 0x515A4C56;

int applicationId(platform::db::Database& db) {
  sqlite3_stmt* st = nullptr;
  int id = 0;
  if (sqlite3_prepare_v2(db.handle(), "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    id = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return id;
}

}  // namespace

std::string QzCanonicalPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) p = fs::absolute(fs::path(path), ec).lexically_normal();
  return p.string();
}

bool QzIsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec) return true;
  return QzCanonicalPath(a) == QzCanonicalPath(b);
}

int QzOpenNamedDataFile(platform::db::Database* db, const std::string& path, QzDataFileKind kind,
                        std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (db) db->close();
    if (reason) *reason = why;
    return 0;
  };
  if (!db) return refuse("没有数据库对象。");
  db->close();
  if (path.empty() || path.find('\0') != std::string::npos) return refuse("文件名为空。");
  const fs::path p(path);
  if (!p.is_absolute()) return refuse("不是完整的文件路径：" + path);
  std::error_code ec;
  if (!fs::exists(p, ec)) return refuse("文件不存在：" + path);
  if (!fs::is_regular_file(p, ec)) return refuse("不是数据文件：" + path);

  std::vector<std::string> passwords;
  GetDbPasswordCandidates(passwords);
  passwords.insert(passwords.begin(), std::string());
  std::string lastError = "不能打开文件：" + path;
  bool opened = false;
  for (const std::string& pw : passwords) {
    try {
      db->open(QzCanonicalPath(path), platform::db::Sharing::Shared,
               platform::db::Access::ReadOnly, pw);
      opened = true;
      break;
    } catch (const platform::db::Error& e) {
      lastError = e.message();
      // Only a wrong password is worth another try.
      if (e.code() != platform::db::errc::kNotValidPassword) break;
    }
  }
  if (!opened) return refuse(lastError);
  try {
    if (applicationId(*db) != kDataFileApplicationId) return refuse("不是数据文件：" + path);
    if (kind == QzDataFileKind::YearFile && !db->tableExists("SYSTAB"))
      return refuse("不是年度数据文件：" + path);
  } catch (const platform::db::Error& e) {
    return refuse(e.message());
  }
  return 1;
}
