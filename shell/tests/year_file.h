#pragma once
// Year data files for the shell's tests: made by the application's own
// CreateTables and InsertDefaultRows in a temporary folder.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "platform/db/database.h"
#include "shell/qz_app.h"
#include "shell/qz_log_item.h"

namespace qzshell_test {

// Makes a year file at `path` for `year`: the schema and the default rows
// (operators 101 and 102). The file is closed afterwards.
inline void MakeYearFile(const std::string& path, int year) {
  CQzApp app;
  platform::db::Database db;
  if (!CreateDaoDatabase(&db, path)) throw std::runtime_error("cannot create " + path);
  app.CreateTables(&db);
  app.InsertDefaultRows(&db, year);
  db.close();
}

// Runs statements on an existing data file.
inline void Execute(const std::string& path, const std::vector<std::string>& statements) {
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, path)) throw std::runtime_error("cannot open " + path);
  for (const std::string& sql : statements) db.execute(sql);
  db.close();
}

// Writes `rows` rows of 180 characters into a new table BIG and deletes them
// again: the file keeps the freed pages, which a compaction gives back.
inline void LeaveFreePages(platform::db::Database* db, int rows) {
  db->execute("CREATE TABLE BIG(T CHAR(200))");
  db->beginTrans();
  for (int i = 0; i < rows; ++i)
    db->execute("INSERT INTO BIG(T) VALUES('" + std::string(180, 'x') + "')");
  db->commitTrans();
  db->execute("DELETE FROM BIG");
}

// The CREATE INDEX texts stored for a table, as SQLite keeps them.
inline std::vector<std::string> IndexSql(platform::db::Database& db, const std::string& table) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db.handle(),
                     "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE "
                     "AND sql IS NOT NULL ORDER BY name",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

// Makes the operation log beside a year file as an earlier session leaves
// it: one task, worked on the machine `computer`. A log there is replaced.
inline void MakeLogOfYear(const std::string& yearFile, const std::string& computer) {
  platform::db::Database db;
  const std::string path = CQzLogItem::LogFileNameOf(yearFile);
  std::filesystem::remove(path);
  if (!CreateDaoDatabase(&db, path)) throw std::runtime_error("cannot create " + path);
  CQzLogItem::CreateLogTables(&db);
  db.execute(
      "Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(1,7,'20250101080000',"
      "'20250101090000','" +
      computer + "','甲')");
  db.close();
}

// The machine of the tasks in each log file of the year beside the year
// file, by file name: the log itself ("") and every copy kept aside (the
// part of its name after the log's name, up to the time: ".deleted").
inline std::vector<std::pair<std::string, std::string>> LogsOfYear(const std::string& yearFile) {
  const std::filesystem::path log = CQzLogItem::LogFileNameOf(yearFile);
  const std::string name = log.filename().string();
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(log.parent_path()))
    if (e.path().filename().string().rfind(name, 0) == 0) found.push_back(e.path());
  std::sort(found.begin(), found.end());
  for (const auto& p : found) {
    platform::db::Database db;
    std::string machines;
    if (OpenDaoDatabase(&db, p.string()))
      machines = DaoQueryString(&db, "Select Max(sComputer) From QzTask");
    db.close();
    const std::string tail = p.filename().string().substr(name.size());
    out.emplace_back(tail.substr(0, tail.find('-')), machines);
  }
  return out;
}

}  // namespace qzshell_test
