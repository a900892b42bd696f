/*
 * Makes the login's decisions from plain values: which operator to preselect, and whether a year
 * file's data version suits the program. The version goes from database rows through parsing and
 * comparison to a verdict, which then selects the message text. No state is kept between calls.
 */
#include "shell/qz_login.h"

#include <algorithm>

#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/text/numbers.h"
#include "shell/qz_environment.h"

namespace {

// The text without blanks, tabs and line ends, read as an integer (0 when
// empty or not a number).
int ReadCompactInt(const std::string& text) {
  // Inner blanks go too, so "1 2" reads as 12.
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
  int value = 0;
  if (!platform::text::parseInt(compact, value)) value = 0;
  return value;
}

}  // namespace

QzOperatorChoice QzChooseOperatorEntry(const std::vector<std::string>& entries,
                                       const std::string& remembered) {
  QzOperatorChoice choice;
  if (!remembered.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // An entry shorter than the remembered code compares unequal, so it needs no length check.
      if (entries[i].compare(0, remembered.size(), remembered) == 0) {
        choice.index = static_cast<int>(i);
        choice.focusPassword = true;
        return choice;
      }
    }
  }
  // A single entry is not preselected: index stays -1 and the focus flag false.
  if (entries.size() > 1) {
    choice.index = 1;
    choice.focusPassword = true;
  }
  return choice;
}

// The blanks that pad the version to four characters are dropped: "12  3" gives version 12,
// revision 3. A text of four characters or fewer gives revision 0.
void QzParseDataVersion(const std::string& value, int& version, int& revision) {
  // The version is the first 4 characters, the revision the rest.
  version = ReadCompactInt(value.substr(0, std::min<std::size_t>(4, value.size())));
  revision = ReadCompactInt(value.size() > 4 ? value.substr(4) : std::string());
}

QzDataVersion QzReadDataVersion(platform::db::Database* db) {
  QzDataVersion result;
  CQzSysCs rows(db);
  CQzSysCs row;
  // An unreadable number becomes 0, so -1 still marks a missing row.
  if (rows.Read(qz_syscs::kGroupDataVersion, qz_syscs::kDataVersionRow, row) == 1) {
    result.mark = ReadCompactInt(row.m_strCsNa);
    QzParseDataVersion(row.m_strCsVal, result.version, result.revision);
    if (rows.Read(qz_syscs::kGroupDataVersion, qz_syscs::kDataRevisionRow, row) == 1)
      result.writer = row.m_strCsVal;
  }
  return result;
}

// The revision counts only between equal versions: file 5/9 against program 6/1 is older. A file
// without a version row (-1) is older than any non-negative version.
QzVersionVerdict QzCompareDataVersion(const QzDataVersion& file, int version, int revision) {
  if (file.version > version || (file.version == version && file.revision > revision))
    return QzVersionVerdict::kNewer;
  if (file.version < version || (file.version == version && file.revision < revision))
    return QzVersionVerdict::kOlder;
  return QzVersionVerdict::kSame;
}

std::string QzDataVersionMessage(QzVersionVerdict verdict, const std::string& writer) {
  switch (verdict) {
    case QzVersionVerdict::kNewer:
      return StrFormat("这是高版本软件“%s”创建的数据文件,不能打开！", writer);
    case QzVersionVerdict::kOlder:
      return StrFormat("这是低版本软件“%s”创建的数据文件，要升级数据吗？", writer);
    default:
      return {};
  }
}

int QzCheckYearFile(const std::string& path, const std::string& ext) {
  CQzEnvironment env;
  std::string checked = path, folder;
  int year = 0;
  // The extension must be set before the check. The environment is local, so its settings end with
  // this call.
  env.SetExtension(ext);
  return env.CheckFileCode(checked, folder, year);
}
