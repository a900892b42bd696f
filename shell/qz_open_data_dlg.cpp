#include "shell/qz_open_data_dlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/qz_format.h"
#include "platform/services/services.h"
#include "resources/qz_resources.h"
#include "shell/qz_app.h"
#include "shell/qz_login.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kIsYearRole = Qt::UserRole + 1;
constexpr int kMaxDepth = 16;

bool IsYearFile(const fs::directory_entry& entry, const std::string& ext) {
  std::error_code ec;
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  const fs::path p = entry.path();
  const std::string stem = p.stem().string();
  std::string e = p.extension().string();
  if (e.size() < 2) return false;
  e = e.substr(1);
  if (QString::fromStdString(e).compare(QString::fromStdString(ext), Qt::CaseInsensitive) != 0)
    return false;
  if (stem.size() != 4) return false;
  for (char c : stem)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

CQzApp* ShellApp() { return dynamic_cast<CQzApp*>(&QzGetApp()); }

void Warn(const std::string& text, platform::MsgIcon icon = platform::MsgIcon::Warning) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, icon);
}

}  // namespace

CQzOpenDataDlg::CQzOpenDataDlg(const std::string& opno, const std::string& path,
                               const std::string& root, QWidget* parent)
    : CQzDlg(IDD, parent), m_strPath(path), m_strOpno(opno), m_strRoot(root) {
  while (m_strRoot.size() > 1 && (m_strRoot.back() == '/' || m_strRoot.back() == '\\'))
    m_strRoot.pop_back();
  if (CQzApp* app = ShellApp()) {
    m_nDataVersion = app->GetDataVersion();
    m_nDataRevision = app->GetDataRevision();
    m_strExt = app->m_strExt;
  }
  setWindowTitle("打开Ravonel数据文件");
  m_bEnterToNext = false;
  SetDialogFont("SimSun", 9);
  SetDialogSize(262, 180);
  m_pTree = new QTreeWidget;
  m_pTree->setHeaderHidden(true);
  AddControl(IDC_TREE, m_pTree, 7, 7, 160, 166);
  AddLabel(-1, "&C.操作员:", 175, 7, 80, 10);
  m_pOperators = new QComboBox;
  AddControl(IDC_OPERATOR, m_pOperators, 175, 18, 80, 14);
  AddLabel(-1, "&K.口令:", 175, 37, 80, 10);
  m_pPassword = AddEdit(IDC_PASSWORD, 175, 48, 80, 14);
  m_pPassword->setEchoMode(QLineEdit::Password);
  m_pPassword->SetInputType("STRING 0123456789abcdefghijklmnopqrstuvwxyz", 10);
  AddButton(IDOK, "&O.打开", 175, 72, 80, 16, true);
  AddButton(IDCANCEL, "&X.取消", 175, 92, 80, 16);
  AddButton(IDC_NEW, "&N.新建", 175, 116, 80, 16);
  AddButton(IDC_SEARCH, "&F.搜索", 175, 136, 80, 16);
  AddButton(IDC_BROWSE_ROOT, "&B.浏览账套的根文件夹", 175, 156, 80, 16);
  QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, m_pTree, [this] { FillOperators(); });
}

bool CQzOpenDataDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  Rebuild();
  if (!m_strPath.empty()) SelectFile(m_strPath);
  m_pTree->setFocus();
  return false;
}

bool CQzOpenDataDlg::AddFolder(QTreeWidgetItem* parent, const std::string& folder, int depth) {
  if (depth > kMaxDepth) return false;
  std::error_code ec;
  std::vector<fs::directory_entry> years, folders;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Symbolic links are not followed: a link loop cannot make the tree endless.
    if (it->is_symlink(ec)) continue;
    if (IsYearFile(*it, m_strExt))
      years.push_back(*it);
    else if (it->is_directory(ec) && it->path().filename().string()[0] != '.')
      folders.push_back(*it);
  }
  auto byName = [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename() < b.path().filename();
  };
  std::sort(years.begin(), years.end(), byName);
  std::sort(folders.begin(), folders.end(), byName);
  bool any = false;
  for (const auto& y : years) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(y.path().stem().string() + " 年")});
    item->setData(0, kPathRole, QString::fromStdString(y.path().string()));
    item->setData(0, kIsYearRole, true);
    any = true;
  }
  for (const auto& f : folders) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(f.path().filename().string())});
    item->setIcon(0, QzIcon("folder"));
    item->setData(0, kPathRole, QString::fromStdString(f.path().string()));
    if (AddFolder(item, f.path().string(), depth + 1))
      any = true;
    else
      delete item;
  }
  return any;
}

void CQzOpenDataDlg::Rebuild() {
  std::set<QString> expanded;
  for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
    if ((*it)->isExpanded()) expanded.insert((*it)->data(0, kPathRole).toString());
  const std::string selected = GetSelectedFile();
  m_pTree->clear();
  std::error_code ec;
  fs::create_directories(m_strRoot, ec);
  auto* root = new QTreeWidgetItem(m_pTree, {QString::fromStdString(m_strRoot)});
  root->setIcon(0, QzIcon("drive-harddisk"));
  root->setData(0, kPathRole, QString::fromStdString(m_strRoot));
  AddFolder(root, m_strRoot, 0);
  root->setExpanded(true);
  for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
    if (expanded.count((*it)->data(0, kPathRole).toString())) (*it)->setExpanded(true);
  if (!selected.empty()) SelectFile(selected);
}

bool CQzOpenDataDlg::SelectFile(const std::string& path) {
  const std::string want = Canonical(path);
  for (QTreeWidgetItemIterator it(m_pTree); *it; ++it) {
    if (!(*it)->data(0, kIsYearRole).toBool()) continue;
    if (Canonical((*it)->data(0, kPathRole).toString().toStdString()) == want) {
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
      m_pTree->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

std::string CQzOpenDataDlg::GetSelectedFile() const {
  QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
  if (!item || !item->data(0, kIsYearRole).toBool()) return {};
  return item->data(0, kPathRole).toString().toStdString();
}

void CQzOpenDataDlg::FillOperators() {
  m_pOperators->clear();
  m_operators.clear();
  m_strLoaded.clear();
  const std::string file = GetSelectedFile();
  if (file.empty()) return;
  m_pPassword->clear();
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, file)) return;
  try {
    QzOperatorRec::ReadAll(m_operators, &db, true);
  } catch (const std::exception&) {
    m_operators.clear();
  }
  db.close();
  m_strLoaded = file;
  std::vector<std::string> entries;
  for (const auto& op : m_operators) {
    entries.push_back(op.strOpno + " " + op.strName);
    m_pOperators->addItem(QString::fromStdString(entries.back()));
  }
  const QzOperatorChoice choice = QzChooseOperatorEntry(entries, m_strOpno);
  m_pOperators->setCurrentIndex(choice.index);
  if (choice.focusPassword) m_pPassword->setFocus();
}

bool CQzOpenDataDlg::CheckData() {
  const std::string file = GetSelectedFile();
  if (file.empty()) {
    Warn("不是有效的年度数据文件！");
    m_pTree->setFocus();
    return false;
  }
  const int index = m_pOperators->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_operators.size()) || m_strLoaded != file) {
    Warn("未选择操作员！");
    m_pOperators->setFocus();
    return false;
  }
  const QzOperatorRec& op = m_operators[static_cast<std::size_t>(index)];
  const std::string typed = m_pPassword->text().toStdString();
  // The password may be left empty only by the operator already logged in,
  // on the same file.
  const bool same = !m_current.strOpno.empty() && m_current.strOpno == op.strOpno &&
                    !m_strPath.empty() && Canonical(m_strPath) == Canonical(file) &&
                    m_current.strPassword == op.strPassword;
  if (!(same && typed.empty()) && !QzComparePassword(typed, op.strPassword)) {
    Warn("操作员口令不正确！");
    m_pPassword->setFocus();
    m_pPassword->selectAll();
    return false;
  }

  platform::db::Database db;
  QzDataVersion version;
  if (OpenDaoDatabase(&db, file)) {
    try {
      version = QzReadDataVersion(&db);
    } catch (const std::exception&) {
    }
    db.close();
  }
  switch (QzCompareDataVersion(version, m_nDataVersion, m_nDataRevision)) {
    case QzVersionVerdict::kNewer:
      Warn(QzDataVersionMessage(QzVersionVerdict::kNewer, version.writer), platform::MsgIcon::Error);
      m_pTree->setFocus();
      return false;
    case QzVersionVerdict::kOlder:
      if (platform::messageBox(QzDataVersionMessage(QzVersionVerdict::kOlder, version.writer), "",
                               platform::MsgButtons::YesNoCancel,
                               platform::MsgIcon::Question) != platform::MsgAnswer::Yes) {
        m_pTree->setFocus();
        return false;
      }
      break;
    case QzVersionVerdict::kSame:
      break;
  }
  m_strPath = file;
  m_strOpno = op.strOpno;
  return true;
}

bool CQzOpenDataDlg::OnCommand(int id) {
  if (id == IDC_NEW) {
    std::string folder = m_strRoot;
    const std::string selected = GetSelectedFile();
    if (!selected.empty()) folder = fs::path(selected).parent_path().string();
    CQzNewYearDlg dlg(folder, this);
    dlg.DoModal();
    if (!dlg.m_strCreated.empty()) {
      const std::string created = Canonical(dlg.m_strCreated);
      const std::string root = Canonical(m_strRoot);
      if (created.rfind(root + "/", 0) != 0) m_strRoot = fs::path(created).parent_path().string();
      Rebuild();
      SelectFile(created);
    }
    return true;
  }
  if (id == IDC_BROWSE_ROOT) {
    CQzFolderDlg dlg(m_strRoot, this);
    if (dlg.DoModal() == IDOK && !dlg.GetPath().empty()) {
      m_strRoot = dlg.GetPath();
      Rebuild();
    }
    return true;
  }
  return CQzDlg::OnCommand(id);
}
