#include "foundation/qz_data_file_check.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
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

// Whether the header of the file at `path` carries the program's mark, read
// from the bytes themselves: a file with a hot journal cannot be read
// through a read-only connection.
bool HasDataFileMark(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[72] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (std::string(reinterpret_cast<const char*>(header), 16) != std::string("SQLite format 3", 16))
    return false;
  const unsigned id = (unsigned(header[68]) << 24) | (unsigned(header[69]) << 16) |
                      (unsigned(header[70]) << 8) | unsigned(header[71]);
  return id == static_cast<unsigned>(kDataFileApplicationId);
}

// A writer killed in the middle of a transaction leaves its rollback journal
// beside the file; until it is played back the file cannot be read, and a
// read-only connection may not play it back. Only the program's own data
// files are touched so.
bool HasJournalOfAKilledWrite(const std::string& path) {
  std::error_code ec;
  const std::string journal = path + "-journal";
  return fs::is_regular_file(journal, ec) && fs::file_size(journal, ec) > 0 && !ec &&
         HasDataFileMark(path);
}

// One ordinary (read-write, shared) open plays the journal back, as the next
// writer would, and is closed again.
void PlayBackJournal(const std::string& path, const std::vector<std::string>& passwords) {
  for (const std::string& pw : passwords) {
    platform::db::Database writer;
    try {
      // Reading the schema at the open plays the journal back, before the
      // password is checked.
      writer.open(path, platform::db::Sharing::Shared, platform::db::Access::ReadWrite, pw);
      return;
    } catch (const platform::db::Error& e) {
      if (e.code() != platform::db::errc::kNotValidPassword) return;
    }
  }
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
  const std::string canonical = QzCanonicalPath(path);
  std::string lastError = "不能打开文件：" + path;
  int lastCode = 0;
  auto openReadOnly = [&]() {
    for (const std::string& pw : passwords) {
      try {
        db->open(canonical, platform::db::Sharing::Shared, platform::db::Access::ReadOnly, pw);
        return true;
      } catch (const platform::db::Error& e) {
        lastError = e.message();
        lastCode = e.code();
        // Only a wrong password is worth another try.
        if (e.code() != platform::db::errc::kNotValidPassword) break;
      }
    }
    return false;
  };
  bool opened = openReadOnly();
  if (!opened && lastCode == platform::db::errc::kNotDataFile &&
      HasJournalOfAKilledWrite(canonical)) {
    PlayBackJournal(canonical, passwords);
    opened = openReadOnly();
    if (!opened && lastCode == platform::db::errc::kNotDataFile &&
        HasJournalOfAKilledWrite(canonical))
      return refuse("文件上次写入时被中断，须由能写入它的用户打开一次后才能读取：" + path);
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
