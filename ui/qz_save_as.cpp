#include "ui/qz_save_as.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "foundation/qz_registry.h"
#include "foundation/qz_string.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"
#include "platform/qt/qt_text.h"

namespace {

using platform::qt::qs;

// The filter entries of the types, in type order.
const char* const kFilters[3] = {"文本文件(*.txt)", "Excel文件(*.xlsx)", "Access数据库文件(*.mdb)"};

// The extension of a filter entry: "xlsx" of "Excel文件(*.xlsx)".
std::string filterExtension(const QString& filter) {
  const qsizetype at = filter.lastIndexOf(QStringLiteral("(*."));
  if (at < 0) return {};
  QString ext = filter.mid(at + 3);
  ext.chop(ext.endsWith(QLatin1Char(')')) ? 1 : 0);
  return ext.toStdString();
}

QzSaveAsChooser& chooser() {
  static QzSaveAsChooser c;
  return c;
}

bool runDialog(const QzSaveAsRequest& r, std::string* chosen) {
  CQzSaveAsDlg dlg(r.defaultExt, r.proposed, r.filters);
  dlg.m_strExts = r.extensions;
  dlg.m_nType = r.type;
  dlg.OnInitDone();
  if (dlg.exec() != QDialog::Accepted) return false;
  *chosen = dlg.GetPathName();
  return !chosen->empty();
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The path without its extension (after the last "." of the name).
std::string withoutExt(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

// A file made read-only, which an export may not replace: it writes a new
// file and renames it over the old one, which the folder's rights alone
// would allow. Without any write permission the file counts as read-only
// for every user, the administrator included.
bool SaveAsTargetReadOnly(const std::string& path) {
  const QFileInfo info(qs(path));
  constexpr QFile::Permissions kWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  return info.isFile() && (!info.isWritable() || !(info.permissions() & kWrite));
}

}  // namespace

void QzSetSaveAsChooser(QzSaveAsChooser c) { chooser() = std::move(c); }

const std::vector<std::string>& QzSaveAsExtensions() {
  static const std::vector<std::string> exts = {"txt", "xlsx", "mdb"};
  return exts;
}

std::string QzSaveAsKey() {
  return "Software\\RoDadi\\" + platform::text::formatInt(QzGetApp().GetSoftType()) + "\\" +
         QzGetApp().GetRegistryName();
}

int QzSaveAs(std::string& path, int& type, int& exportType, const std::vector<int>& types) {
  const QString cwd = QDir::currentPath();
  const std::string key = QzSaveAsKey();
  CQzRegKey reg;
  std::string dir, storedType;
  reg.GetString(HKEY_CURRENT_USER, key, "SaveAsDir", dir);
  reg.GetString(HKEY_CURRENT_USER, key, "SaveAsType", storedType);
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Nothing stored: the home folder (the root folder cannot be written).
  if (dir.empty()) dir = QDir::homePath().toStdString();
  // The title names a file in that folder: a separator in it (a report
  // called "2023/12") would make it a path into a folder that is not there.
  std::string fileName = path;
  for (char& c : fileName)
    if (c == '/' || c == '\\') c = '_';
  std::string proposed = dir + "/" + fileName;
  type = StrToInt(storedType);

  const auto& exts = QzSaveAsExtensions();
  QzSaveAsRequest request;
  for (int t : types) {
    if (t < 0 || t > 2) return 0;
    request.filters.push_back(kFilters[t]);
  }
  if (types.empty()) return 0;
  // The remembered type when it is offered, else the first offered.
  if (std::find(types.begin(), types.end(), type) == types.end()) type = types.front();
  request.defaultExt = exts[static_cast<size_t>(type)];
  request.proposed = proposed + "." + request.defaultExt;
  request.extensions = exts;
  request.type = type;

  std::string chosen;
  const bool ok = chooser() ? chooser()(request, &chosen) : runDialog(request, &chosen);
  QDir::setCurrent(cwd);
  if (!ok) return 0;
  path = chosen;

  // The type of the extension; ".xls" is Excel, written as ".xlsx".
  std::string ext = lowerAscii(GetPathExt(path));
  if (ext == "xls") {
    path = withoutExt(path) + ".xlsx";
    ext = "xlsx";
    // A read-only file is refused below without asking; the question
    // defaults to No, so that Enter keeps the file that is there.
    if (QFileInfo(qs(path)).isFile() && !SaveAsTargetReadOnly(path) &&
        platform::messageBox("“" + path + "”已存在。\n要替换它吗？", "",
                             platform::MsgButtons::YesNo, platform::MsgIcon::Warning,
                             1) != platform::MsgAnswer::Yes)
      return 0;
  }
  const auto at = std::find(exts.begin(), exts.end(), ext);
  const int chosenType = at == exts.end() ? -1 : static_cast<int>(at - exts.begin());
  if (chosenType < 0 || std::find(types.begin(), types.end(), chosenType) == types.end()) {
    platform::errorBox("“" + path + "”，文件名不正确，没有带正确的扩展（类型）名！");
    return 0;
  }
  type = chosenType;
  std::string title = GetPathTitle(path);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!title.empty() && blank(title.back())) title.pop_back();
  while (!title.empty() && blank(title.front())) title.erase(title.begin());
  if (title.empty()) {
    platform::errorBox("空文件名！");
    return 0;
  }
  if (QFileInfo(qs(path)).isDir()) return 0;
  if (SaveAsTargetReadOnly(path)) {
    platform::errorBox("“" + path + "”是只读文件，不能替换。\n请使用其他文件名。");
    return 0;
  }

  // Remembered once the name is accepted.
  reg.SetString(HKEY_CURRENT_USER, key, "SaveAsDir", GetPathDir(path));
  reg.SetString(HKEY_CURRENT_USER, key, "SaveAsType", platform::text::formatInt(type));
  // Workbooks are written by the program itself: Excel is always available.
  exportType = type;
  return 1;
}

// ---- CQzSaveAsDlg ----------------------------------------------------------------

CQzSaveAsDlg::CQzSaveAsDlg(const std::string& defaultExt, const std::string& fileName,
                           const std::vector<std::string>& filters, QWidget* parent)
    : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setWindowTitle(QStringLiteral("另存为"));
  setLabelText(QFileDialog::LookIn, QStringLiteral("保存在："));
  setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N)："));
  setLabelText(QFileDialog::FileType, QStringLiteral("保存类型(&T)："));
  setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
  setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  QStringList names;
  for (const std::string& f : filters) names << qs(f);
  setNameFilters(names);
  setDefaultSuffix(qs(defaultExt));
  const QFileInfo info(qs(fileName));
  if (!info.path().isEmpty()) setDirectory(info.path());
  selectFile(info.fileName());
  if (QComboBox* combo = TypeCombo()) combo->setProperty("qzId", kTypeCombo);
  if (QLineEdit* edit = NameEdit()) edit->setProperty("qzId", kNameEdit);
  // A type chosen in the combo, by the user or the program.
  if (QComboBox* combo = TypeCombo())
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo](int index) { OnTypeChange(combo->itemText(index)); });
}

QComboBox* CQzSaveAsDlg::TypeCombo() const {
  return findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QLineEdit* CQzSaveAsDlg::NameEdit() const {
  return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

int CQzSaveAsDlg::FilterType(const QString& filter) const {
  const auto at = std::find(m_strExts.begin(), m_strExts.end(), filterExtension(filter));
  return at == m_strExts.end() ? -1 : static_cast<int>(at - m_strExts.begin());
}

void CQzSaveAsDlg::OnInitDone() {
  for (const QString& f : nameFilters())
    if (FilterType(f) == m_nType) {
      selectNameFilter(f);
      break;
    }
}

void CQzSaveAsDlg::OnTypeChange(const QString& filter) {
  const int type = FilterType(filter);
  if (type < 0) return;
  m_nType = type;
  const std::string ext = m_strExts[static_cast<size_t>(m_nType)];
  setDefaultSuffix(qs(ext));
  QLineEdit* edit = NameEdit();
  if (!edit) return;
  std::string name = edit->text().toStdString();
  const std::string typed = lowerAscii(GetPathExt(name));
  if (typed == ext) return;
  if (typed == "xls" || std::find(m_strExts.begin(), m_strExts.end(), typed) != m_strExts.end())
    name = withoutExt(name);
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  edit->setText(qs(name + "." + ext));
}

std::string CQzSaveAsDlg::GetPathName() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::string() : files.front().toStdString();
}
