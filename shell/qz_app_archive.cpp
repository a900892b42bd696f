// The application's archive services: the template box and the report data
// exchange reach the backup archive through QzAppServices.
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"

bool CQzApp::SaveArchive(platform::db::Database* db, const std::string& path) {
  CQzMDBBak bak(db);
  return bak.SaveArchive(path);
}

bool CQzApp::LoadArchive(platform::db::Database* db, const std::string& path, int mode) {
  CQzMDBBak bak(db);
  return bak.LoadArchive(path, mode);
}
