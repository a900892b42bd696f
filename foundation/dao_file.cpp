#include "foundation/dao_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_kill_point.h"
#include "foundation/qz_local_path.h"
#include "platform/services/temp_files.h"
#include "platform/settings/settings_store.h"

namespace db = platform::db;

namespace {

std::string settingOr(const char* name, const std::string& fallback) {
  if (auto v = platform::userSettings().value(DbPasswordSetting::kKey, name)) return *v;
  if (auto v = platform::machineSettings().value(DbPasswordSetting::kKey, name)) return *v;
  return fallback;
}

bool tryOpen(db::Database* d, const std::string& path, db::Sharing sharing,
             const std::string& password, bool* busy = nullptr) {
  if (busy) *busy = false;
  try {
    d->open(path, sharing, db::Access::ReadWrite, password);
    return true;
  } catch (const db::Error& e) {
    if (busy) *busy = e.code() == db::errc::kFileInUse;
    return false;
  }
}

}  // namespace

DbPasswordSetting DbPasswordSetting::Defaults() { return {"qv.LRW.ua", "qv.KRVDLAP.ua", "Quorendasi"}; }

DbPasswordSetting DbPasswordSetting::Load() {
  const DbPasswordSetting d = Defaults();
  return {settingOr(kCurrentName, d.current), settingOr(kFormerName, d.former), settingOr(kProbeName, d.probe)};
}

std::string GetCurrentDbPassword() { return DbPasswordSetting::Load().current; }

int GetDbPasswordCandidates(std::vector<std::string>& out) {
  const DbPasswordSetting s = DbPasswordSetting::Load();
  out.clear();
  out.push_back(s.current);
  out.push_back(s.former);
  return static_cast<int>(out.size());
}

int SetDaoPassword(db::Database* d, const std::string& oldPassword, const std::string& newPassword) {
  if (!d || !d->isOpen()) return 0;
  try {
    d->setPassword(oldPassword, newPassword);
    return 1;
  } catch (const db::Error&) {
    return 0;
  }
}

int OpenDaoDatabase(db::Database* d, const std::string& path, bool* busy) {
  bool inUse = false;
  if (busy) *busy = false;
  if (!d) return 0;
  if (d->isOpen()) return 1;
  std::vector<std::string> candidates;
  GetDbPasswordCandidates(candidates);
  for (const auto& password : candidates) {
    if (tryOpen(d, path, db::Sharing::Shared, password, &inUse)) return 1;
    // The file is busy whatever the password: another candidate would wait
    // for it again.
    if (inUse) break;
  }
  if (busy) *busy = inUse;
  return 0;
}

bool DaoFileHeldElsewhere(const std::string& path) {
  // The program's own exclusive open keeps a second open out as well.
  if (db::Database* year = QzGetDatabase();
      year && year->isOpen() && year->isExclusive() && QzLocalPath(year->name()) == path)
    return false;
  db::Database probe;
  probe.setBusyTimeout(0);
  bool busy = false;
  OpenDaoDatabase(&probe, path, &busy);
  return busy;
}

int OpenDaoDatabaseSetPassword(db::Database* d, bool* busy) {
  if (busy) *busy = false;
  if (!d || !d->isOpen()) return 0;
  const std::string path = d->name();
  const DbPasswordSetting s = DbPasswordSetting::Load();
  const std::string candidates[] = {s.probe, s.current, s.former};
  // A file that carries a password opens with that one only: the open file
  // tells which candidates would fail, and their slow checks are left out.
  bool could[3];
  for (int i = 0; i < 3; ++i) could[i] = d->couldOpenWith(candidates[i]);
  // Open shared with the current password, which the file already carries:
  // there is nothing to change, and the open stays as it is.
  if (!could[0] && could[1] && !d->isExclusive() && !d->isReadOnly()) return 1;
  d->close();
  // Set when an open failed because another program holds the file: any
  // further open would wait for it again.
  bool inUse = false;
  for (int i = 0; i < 3; ++i) {
    if (!could[i]) continue;
    if (!tryOpen(d, path, db::Sharing::Exclusive, candidates[i], &inUse)) {
      if (inUse) break;
      continue;
    }
    int changed = 1;
    if (i == 0)
      changed = SetDaoPassword(d, "", s.current);
    else if (i == 2)
      changed = SetDaoPassword(d, s.former, s.current);
    if (!changed) {
      // The file must not stay exclusive for the rest of the session: open
      // it shared again with the password that opened it.
      d->close();
      tryOpen(d, path, db::Sharing::Shared, candidates[i], &inUse);
      if (busy) *busy = inUse;
      return 0;
    }
    ReopenDaoDatabase(d);
    return 1;
  }
  if (tryOpen(d, path, db::Sharing::Shared, s.current, &inUse)) return 1;
  // A file still on another password, in use elsewhere: it stays on that
  // password for now and is opened shared with it again, so that the year
  // file is not left closed behind a login that opened it. A file that
  // another program is writing was waited for once already.
  for (int i = 0; i < 3 && !inUse; ++i)
    if (could[i] && tryOpen(d, path, db::Sharing::Shared, candidates[i], &inUse)) return 1;
  if (busy) *busy = inUse;
  return 0;
}

int ReopenDaoDatabase(db::Database* d) {
  if (!d || !d->isOpen()) return 0;
  const std::string path = d->name();
  d->close();
  return OpenDaoDatabase(d, path);
}

int CreateDaoDatabase(db::Database* d, const std::string& path, std::string* why) {
  if (why) why->clear();
  if (!d) return 0;
  if (d->isOpen()) d->close();
  try {
    d->create(path);
  } catch (const db::Error& e) {
    if (why) *why = e.message();
    return 0;
  }
  // Setting the password is the new file's first write: on a full disk it
  // is the step that fails, and its reason is the one to tell.
  try {
    d->setPassword("", GetCurrentDbPassword());
    return 1;
  } catch (const db::Error& e) {
    if (why) *why = e.message();
    return 0;
  }
}

int QzMakeDataFileBeside(const std::string& path,
                         const std::function<void(platform::db::Database&)>& fill,
                         const char* created, const char* filled) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  platform::removeStaleTempsOnce(folder.empty() ? std::string(".") : folder);
  const std::string temp = platform::tempPathBeside(path);
  {
    platform::db::Database maker;
    if (!CreateDaoDatabase(&maker, temp)) {
      ::unlink(temp.c_str());
      return -1;
    }
    if (created) QzKillPoint(created);
    try {
      fill(maker);
    } catch (const platform::db::Error&) {
      maker.close();
      ::unlink(temp.c_str());
      return -1;
    }
    if (filled) QzKillPoint(filled);
  }
  const int err = QzLinkDataFileIntoPlace(temp, path);
  if (err == 0) return 0;
  ::unlink(temp.c_str());
  return err == EEXIST ? EEXIST : -1;
}
