#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>

#include "platform/settings/settings_store.h"
#include "platform/text/gbk.h"

namespace platform {

namespace {

// QSettings reads "/" and "\" inside a name as group separators and cannot
// hold an empty key, so names are escaped before they reach it: "%" -> "%25",
// "/" -> "%2F", "\" -> "%5C", "@" -> "%40", and the empty (default) value
// name becomes "@".
QString encodeName(std::string_view name) {
  if (name.empty()) return QStringLiteral("@");
  std::string out;
  for (char c : name) {
    switch (c) {
      case '%': out += "%25"; break;
      case '/': out += "%2F"; break;
      case '\\': out += "%5C"; break;
      case '@': out += "%40"; break;
      default: out += c;
    }
  }
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decodeName(const QString& stored) {
  if (stored == QStringLiteral("@")) return {};
  QByteArray bytes = stored.toUtf8();
  std::string out;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '%' && i + 2 < bytes.size() && hexValue(bytes[i + 1]) >= 0 && hexValue(bytes[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

QString fromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether the settings file may be read and written: it is a regular file
// or does not exist yet. A FIFO (or a device) in its place would make the
// read wait for ever, so such a file is never touched.
bool plainSettingsFile(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// A file written anew and renamed over the old one keeps its permissions but
// becomes the writer's, with his group: the owner and group of the old file
// (`old`, as it was before) are given back, the owner as far as the user
// may, so a file shared through a group stays reachable.
void keepOwnerAndGroup(const std::string& path, const struct stat& old) {
  struct stat written {};
  if (::stat(path.c_str(), &written) == 0 && S_ISREG(written.st_mode) &&
      (written.st_uid != old.st_uid || written.st_gid != old.st_gid) &&
      ::chown(path.c_str(), old.st_uid, old.st_gid) != 0)
    (void)::chown(path.c_str(), static_cast<uid_t>(-1), old.st_gid);
}

// QSettings reads and writes its file in UTF-8. A file edited by hand in a
// GBK editor holds GBK bytes, which it would read as U+FFFD and write back
// so with the next change of any value: those texts would be lost. The lines
// of such a file that are no UTF-8 are therefore written anew in UTF-8 from
// GBK before the file is read (lines in UTF-8 stay as they are), under the
// lock QSettings takes for its own writes; a file with a line that is no GBK
// either (damaged) is left as it is. A file saved in UTF-16 with its byte
// order mark (where QSettings would find no value at all) is written anew in
// UTF-8 whole. A file in UTF-8 is not touched.
void convertToUtf8(const std::string& file) {
  QFile in(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
  if (!in.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = in.readAll();
  in.close();
  if (text::isValidUtf8(
          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
    return;
  QLockFile lock(in.fileName() + QStringLiteral(".lock"));
  if (!lock.tryLock(5000)) return;
  // Read again under the lock: another copy may have written it meanwhile.
  if (!in.open(QIODevice::ReadOnly)) return;
  bytes = in.readAll();
  in.close();
  std::string out;
  bool changed = false;
  qsizetype start = 0;
  if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
    QStringDecoder utf16(QStringDecoder::Utf16);  // takes the order from the mark
    out = QString(utf16(bytes)).toStdString();
    changed = true;
    start = bytes.size();
  }
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    const std::string_view line(bytes.constData() + start, static_cast<std::size_t>(end - start));
    std::string converted;
    if (text::isValidUtf8(line)) {
      out += line;
    } else if (text::gbkToUtf8(line, converted, text::BadBytes::Fail)) {
      out += converted;
      changed = true;
    } else {
      return;  // no text (a damaged file): left to be read as it is
    }
    if (end < bytes.size()) out += '\n';
    start = end + 1;
  }
  if (!changed) return;
  struct stat old {};
  if (::stat(file.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  QSaveFile save(in.fileName());
  if (!save.open(QIODevice::WriteOnly) ||
      save.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) ||
      !save.commit())
    return;
  keepOwnerAndGroup(file, old);
}

std::string toUtf8(const QVariant& v) {
  // A hand-edited file may hold an unquoted list ("a, b"); keep its text.
  if (v.metaType().id() == QMetaType::QStringList) return v.toStringList().join(", ").toStdString();
  return v.toString().toStdString();
}

}  // namespace

struct IniSettingsStore::Impl {
  explicit Impl(const QString& file) { qs.emplace(file, QSettings::IniFormat); }
  std::optional<QSettings> qs;  // made anew when its file must be read afresh
  // Year files are opened from worker threads too; the group walk below moves
  // QSettings' current group, so every call holds this lock.
  std::mutex mutex;

  // The stored group path ("A/B") that matches the key without regard to
  // ASCII case; with `create`, missing parts take their given names.
  std::optional<QString> resolveGroup(std::string_view key, bool create) {
    QString path;
    for (const auto& part : splitKeyPath(key)) {
      qs->beginGroup(path);
      const QStringList groups = qs->childGroups();
      qs->endGroup();
      std::optional<QString> found;
      for (const auto& g : groups) {
        if (equalsIgnoreAsciiCase(decodeName(g), part)) {
          found = g;
          break;
        }
      }
      if (!found) {
        if (!create) return std::nullopt;
        found = encodeName(part);
      }
      path = path.isEmpty() ? *found : path + QLatin1Char('/') + *found;
    }
    return path;
  }

  // The stored key name in a group that matches `name` without case.
  std::optional<QString> resolveKey(const QString& group, std::string_view name) {
    qs->beginGroup(group);
    const QStringList keys = qs->childKeys();
    qs->endGroup();
    for (const auto& k : keys)
      if (equalsIgnoreAsciiCase(decodeName(k), name)) return k;
    return std::nullopt;
  }

  // Reads the file again when it changed since it was last read (another
  // copy of the program wrote it). An unchanged file (the same file, size and
  // time as at the last look) costs one look; never when it is no plain file.
  // A writable store first writes a file in GBK anew in UTF-8.
  void refresh(const std::string& file, bool readOnly) {
    std::optional<FileMark> mark = markOf(file);
    if (!mark || (seen && *seen == *mark)) return;
    if (!readOnly && mark->exists) {
      convertToUtf8(file);
      mark = markOf(file);
      if (!mark) return;
    }
    qs->sync();
    seen = mark;
  }
  struct FileMark {
    bool exists;
    dev_t dev;
    ino_t ino;
    off_t size;
    time_t sec;
    long nsec;
    bool operator==(const FileMark&) const = default;
  };
  // The file's mark; nothing when it is no plain file.
  static std::optional<FileMark> markOf(const std::string& file) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists ? !S_ISREG(st.st_mode) : errno != ENOENT) return std::nullopt;
    return FileMark{exists,     st.st_dev,         st.st_ino,
                    st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  std::optional<FileMark> seen;  // the file as the last refresh found it

  static QString full(const QString& group, const QString& key) {
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
  }

  // Writes the changes; true when the file holds `key` with the value
  // `expected` (nothing: without the key). QSettings keeps the first error it
  // meets for as long as it lives, so a file it could not parse when it read
  // it (a hand-edited line without "=") would make every later write look
  // failed, though the write replaced the file whole. After an error the
  // file is therefore read afresh, and the change counts as made when the
  // file now parses and holds it.
  bool flush(const QString& key, const std::optional<std::string>& expected) {
    // The file is written anew and renamed over the old one; it keeps its
    // owner and group.
    const std::string path = qs->fileName().toStdString();
    struct stat old {};
    const bool had = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    qs->sync();
    if (had) keepOwnerAndGroup(path, old);
    if (qs->status() == QSettings::NoError) return true;
    const QString file = qs->fileName();
    qs.emplace(file, QSettings::IniFormat);
    seen.reset();
    if (qs->status() != QSettings::NoError) return false;
    const QVariant now = qs->value(key);
    return expected ? now.isValid() && toUtf8(now) == *expected : !now.isValid();
  }

  // Takes back a change the file did not take (a full disk). QSettings keeps
  // changes it could not write for the file, also for a QSettings made anew,
  // and would go on reading them as stored and write them with a later
  // change: the value the file held (or its absence) is put back.
  void undo(const QString& key, const QVariant& before) {
    if (before.isValid())
      qs->setValue(key, before);
    else
      qs->remove(key);
  }
};

IniSettingsStore::IniSettingsStore(const std::string& file, bool readOnly)
    : impl_(plainSettingsFile(file) ? std::make_unique<Impl>(fromUtf8(file)) : nullptr),
      file_(file),
      readOnly_(readOnly) {}

IniSettingsStore::~IniSettingsStore() = default;

bool IniSettingsStore::keyExists(std::string_view key) const {
  if (!impl_) return false;
  std::lock_guard lock(impl_->mutex);
  impl_->refresh(file_, readOnly_);
  auto group = impl_->resolveGroup(key, false);
  if (!group) return false;
  if (group->isEmpty()) return !impl_->qs->allKeys().isEmpty();
  impl_->qs->beginGroup(*group);
  bool any = !impl_->qs->allKeys().isEmpty();
  impl_->qs->endGroup();
  return any;
}

std::optional<std::string> IniSettingsStore::value(std::string_view key, std::string_view name) const {
  if (!impl_) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  impl_->refresh(file_, readOnly_);
  auto group = impl_->resolveGroup(key, false);
  if (!group) return std::nullopt;
  auto k = impl_->resolveKey(*group, name);
  if (!k) return std::nullopt;
  return toUtf8(impl_->qs->value(Impl::full(*group, *k)));
}

bool IniSettingsStore::setValue(std::string_view key, std::string_view name, std::string_view text) {
  // Writing reads the file again first: never when it is no plain file.
  if (readOnly_ || !impl_ || !plainSettingsFile(file_)) return false;
  QFileInfo info(fromUtf8(file_));
  if (!QDir().mkpath(info.absolutePath())) return false;
  std::lock_guard lock(impl_->mutex);
  // The file as it is now (read again when another program changed it): a
  // value it already holds is not written again, as the program writes the
  // same settings at every login. A file in GBK is first written in UTF-8.
  convertToUtf8(file_);
  impl_->qs->sync();
  auto group = impl_->resolveGroup(key, true);
  auto k = impl_->resolveKey(*group, name);
  if (k && impl_->qs->status() == QSettings::NoError && toUtf8(impl_->qs->value(Impl::full(*group, *k))) == text)
    return true;
  QString stored = k ? *k : encodeName(name);
  const QString full = Impl::full(*group, stored);
  const QVariant before = impl_->qs->value(full);
  impl_->qs->setValue(full, fromUtf8(text));
  if (impl_->flush(full, std::string(text))) return true;
  impl_->undo(full, before);
  return false;
}

bool IniSettingsStore::removeValue(std::string_view key, std::string_view name) {
  if (readOnly_ || !impl_ || !plainSettingsFile(file_)) return false;
  std::lock_guard lock(impl_->mutex);
  // The file as it is now: a value another program wrote since this store
  // last read the file is removed too, not reported missing and left behind.
  convertToUtf8(file_);
  impl_->qs->sync();
  auto group = impl_->resolveGroup(key, false);
  if (!group) return false;
  auto k = impl_->resolveKey(*group, name);
  if (!k) return false;
  const QString full = Impl::full(*group, *k);
  const QVariant before = impl_->qs->value(full);
  impl_->qs->remove(full);
  if (impl_->flush(full, std::nullopt)) return true;
  impl_->undo(full, before);
  return false;
}

std::vector<std::pair<std::string, std::string>> IniSettingsStore::values(std::string_view key) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!impl_) return out;
  std::lock_guard lock(impl_->mutex);
  impl_->refresh(file_, readOnly_);
  auto group = impl_->resolveGroup(key, false);
  if (!group) return out;
  impl_->qs->beginGroup(*group);
  const QStringList keys = impl_->qs->childKeys();
  for (const auto& k : keys) out.emplace_back(decodeName(k), toUtf8(impl_->qs->value(k)));
  impl_->qs->endGroup();
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& x, const auto& y) { return valueNameLess(x.first, y.first); });
  return out;
}

}  // namespace platform
