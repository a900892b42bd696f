// The database-engine self-check of start-up.

#include <filesystem>
#include <system_error>

#include "foundation/qz_registry.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/services/places.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"

namespace {
constexpr const char* kEngineValue = "DaoJet";
constexpr const char* kEngineFailed =
    "Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！";
}  // namespace

std::string CQzApp::GetEngineTestFolder() const { return platform::xdgDataHome() + "/qzlv"; }

bool CQzApp::CheckDatabaseEngine() {
  namespace fs = std::filesystem;
  // The test database lives in the per-user application folder: the
  // program's own parent folder is not writable for the user.
  const std::string folder = GetEngineTestFolder();
  std::error_code ec;
  if (folder.empty()) return true;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return true;

  const std::string key = GetSoftKey();
  CQzRegKey reg;
  std::string state;
  const bool read = reg.GetString(HKEY_CURRENT_USER, key, kEngineValue, state);
  const std::string testPath = folder + "/DaoJet.MDB";

  if (read && state != "1") {
    // The engine is linked into the program: there are no library files to
    // copy or register. A damaged test database is put away so that the
    // next start tests with a fresh one.
    platform::db::Database probe;
    try {
      if (fs::exists(testPath, ec)) probe.open(testPath);
    } catch (const platform::db::Error&) {
      fs::remove(testPath, ec);
    }
    probe.close();
    reg.SetString(HKEY_CURRENT_USER, key, kEngineValue, "1");
    return true;
  }

  try {
    platform::db::Database db;
    if (!fs::exists(testPath, ec))
      db.create(testPath);
    else
      db.open(testPath, platform::db::Sharing::Shared, platform::db::Access::ReadWrite);
    db.close();
  } catch (const platform::db::Error& e) {
    // Another copy of the program starting at the same moment has just
    // created the test database or holds it while testing: its engine
    // works, and so does this one.
    if (e.code() == platform::db::errc::kFileExists || e.code() == platform::db::errc::kFileInUse) {
      if (!read) reg.SetString(HKEY_CURRENT_USER, key, kEngineValue, "1");
      return true;
    }
    reg.SetString(HKEY_CURRENT_USER, key, kEngineValue, "0");
    platform::messageBox(kEngineFailed, title(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  if (!read) reg.SetString(HKEY_CURRENT_USER, key, kEngineValue, "1");
  return true;
}
