#include "shell/qz_open_data_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QHeaderView>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/qz_format.h"
#include "platform/db/file_lock.h"
#include "platform/services/services.h"
#include "resources/qz_resources.h"
#include "shell/qz_app.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_environment.h"
#include "shell/qz_log_item.h"
#include "shell/qz_login.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"

namespace fs = std::filesystem;

namespace {

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

void Warn(const std::string& text, platform::MsgIcon icon = platform::MsgIcon::Warning) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, icon);
}

}  // namespace

CQzOpenDataDlg::CQzOpenDataDlg(const std::string& opno, const std::string& path,
                               const std::string& root, QWidget* parent)
    : CQzDlg(IDD, parent), m_strPath(path), m_strOpno(opno), m_strRoot(root) {
  while (m_strRoot.size() > 1 && (m_strRoot.back() == '/' || m_strRoot.back() == '\\'))
    m_strRoot.pop_back();
  if (CQzApp* app = QzShellApp()) {
    m_nDataVersion = app->GetDataVersion();
    m_nDataRevision = app->GetDataRevision();
    m_strExt = app->m_strExt;
  }
  setWindowTitle("打开Ravonel数据文件");
  m_bEnterToNext = false;
  SetDialogFont("SimSun", 9);
  SetDialogSize(262, 180);
  m_pTree = new CBookDirTree(this);
  m_pTree->m_strExt = m_strExt;
  AddControl(IDC_TREE, m_pTree, 7, 7, 160, 166);
  // Account sets are named after their units, and names that share a long
  // start would be cut to the same text: the column takes the widest name,
  // and the tree scrolls sideways to it.
  m_pTree->header()->setStretchLastSection(false);
  m_pTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  QLabel* operatorLabel = AddLabel(-1, "&C.操作员:", 175, 7, 80, 10);
  m_pOperators = new QComboBox;
  AddControl(IDC_OPERATOR, m_pOperators, 175, 18, 80, 14);
  operatorLabel->setBuddy(m_pOperators);
  QLabel* passwordLabel = AddLabel(-1, "&K.口令:", 175, 37, 80, 10);
  m_pPassword = AddEdit(IDC_PASSWORD, 175, 48, 80, 14);
  passwordLabel->setBuddy(m_pPassword);
  m_pPassword->setEchoMode(QLineEdit::Password);
  m_pPassword->SetInputType("STRING 0123456789abcdefghijklmnopqrstuvwxyz", 10);
  AddButton(IDOK, "&O.打开", 175, 72, 80, 16, true);
  AddButton(IDCANCEL, "&X.取消", 175, 92, 80, 16);
  AddButton(IDC_NEW, "&N.新建", 175, 116, 80, 16);
  AddButton(IDC_SEARCH, "&F.搜索", 175, 136, 80, 16);
  AddButton(IDC_BROWSE_ROOT, "&B.浏览账套的根文件夹", 175, 156, 80, 16);
  QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, m_pTree, [this] { FillOperators(); });
  // Choosing from the operator list moves on to the password, which is
  // emptied unless the remembered operator was chosen.
  QObject::connect(m_pOperators, &QComboBox::activated, m_pOperators, [this](int index) {
    m_pPassword->setFocus();
    const std::string entry = index >= 0 ? m_pOperators->itemText(index).toStdString() : std::string();
    if (index < 0 || m_strOpno.empty() || entry.rfind(m_strOpno, 0) != 0) m_pPassword->clear();
    CheckPasswordAhead();
  });
}

CQzOpenDataDlg::~CQzOpenDataDlg() { platform::db::Database::waitForChecksAhead(); }

bool CQzOpenDataDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_pTree->Init();
  m_pTree->m_strRoot = m_strRoot;
  m_pTree->SetSelectionFromPath(m_strPath);
  m_pTree->setFocus();
  Rebuild();
  return false;
}

void CQzOpenDataDlg::Rebuild() {
  std::error_code ec;
  fs::create_directories(m_strRoot, ec);
  m_pTree->m_strRoot = m_strRoot;
  m_pTree->Rebuild();
}

bool CQzOpenDataDlg::SelectFile(const std::string& path) {
  m_pTree->SetSelectionFromPath(path);
  m_pTree->SelectPath();
  const std::string selected = GetSelectedFile();
  return !selected.empty() && Canonical(selected) == Canonical(path);
}

void CQzOpenDataDlg::SelectFolderAndYear(const std::string& folder, const std::string& year) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string root = Canonical(m_strRoot);
  const std::string canonical = Canonical(dir);
  if (canonical != root && canonical.rfind(root == "/" ? root : root + "/", 0) != 0) m_strRoot = dir;
  m_strOpno = "101";
  const std::string file = dir + "/" + year + "." + m_strExt;
  m_pTree->m_strRoot = m_strRoot;
  m_pTree->SetSelectionFromPath(file);
  Rebuild();
}

std::string CQzOpenDataDlg::GetSelectedFile() const {
  std::string path;
  // Named by its real folder: a root reached through a link is opened too.
  return m_pTree && m_pTree->GetSelectedFile(path) ? CQzEnvironment::RealFolderPath(path)
                                                   : std::string();
}

void CQzOpenDataDlg::FillOperators() {
  m_pOperators->clear();
  m_operators.clear();
  m_strLoaded.clear();
  m_strBusy.clear();
  m_strUnreadable.clear();
  const std::string file = GetSelectedFile();
  if (file.empty()) return;
  m_pPassword->clear();
  platform::db::Database db;
  bool busy = false;
  if (!OpenDaoDatabase(&db, file, &busy)) {
    // Another copy of the program holds the file for now: said once, and
    // OK lists the operators again instead of calling none chosen.
    if (busy) {
      m_strBusy = file;
      Warn(CQzEnvironment().CheckMessage(CQzEnvironment::kBusy));
    } else {
      m_strUnreadable = file;
    }
    return;
  }
  try {
    QzOperatorRec::ReadAll(m_operators, &db, true);
  } catch (const std::exception&) {
    // No operator table: confirming says what the file lacks.
    m_operators.clear();
    m_strUnreadable = file;
    db.close();
    return;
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
  CheckPasswordAhead();
}

bool CQzOpenDataDlg::RereadBusyFile(const std::string& file) {
  if (m_strLoaded == file || m_strBusy != file) return false;
  // The file was busy when it was chosen: its operators are read now. A
  // file still busy is said so; one free now shows its operators, and the
  // operator then confirms his choice and password.
  FillOperators();
  if (m_strLoaded != file) m_pTree->setFocus();
  return true;
}

bool CQzOpenDataDlg::TellUnreadableFile(const std::string& file) {
  if (m_strLoaded == file || m_strUnreadable != file) return false;
  // Without an operator list there is nothing to choose: the file checks
  // say why the file cannot be used ("无法打开此文件！", "无环境信息！").
  CQzEnvironment env;
  const bool opens = env.Open(file, "", true, m_strExt);
  env.Close();
  // Mended meanwhile: its operators are listed, and the operator confirms.
  if (opens) FillOperators();
  m_pTree->setFocus();
  return true;
}

void CQzOpenDataDlg::CheckPasswordAhead() {
  // Made while the dialog waits for the user: an operator without a
  // password, confirmed at once, then logs in without the wait.
  const int index = m_pOperators->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_operators.size())) return;
  QzComparePasswordAhead(m_pPassword->text().toStdString(), m_operators[static_cast<std::size_t>(index)].strPassword);
}

bool CQzOpenDataDlg::CheckData() {
  const std::string file = GetSelectedFile();
  if (file.empty()) {
    Warn("不是有效的年度数据文件！");
    m_pTree->setFocus();
    return false;
  }
  if (RereadBusyFile(file) || TellUnreadableFile(file)) return false;
  const int index = m_pOperators->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_operators.size()) || m_strLoaded != file) {
    Warn("未选择操作员！");
    m_pOperators->setFocus();
    return false;
  }
  const QzOperatorRec& op = m_operators[static_cast<std::size_t>(index)];
  // An operator another program wrote without a code is listed, but nobody
  // logs in under no code.
  if (op.strOpno.empty()) {
    Warn(CQzEnvironment().CheckMessage(CQzEnvironment::kNoSuchOperator));
    m_pOperators->setFocus();
    return false;
  }
  // The year-data environment's file checks, with their messages.
  QzDataVersion version;
  {
    CQzEnvironment env;
    // The chosen operator himself: one deleted since the list was filled
    // is refused, never replaced by the default operator.
    const bool opened = env.OpenAsOperator(file, op.strOpno, true, m_strExt);
    if (!opened) {
      m_pTree->setFocus();
      return false;
    }
    // The file's data version, judged below once the password is right,
    // is read through the same open.
    try {
      version = QzReadDataVersion(env.GetDatabase());
    } catch (const std::exception&) {
    }
    env.Close();
  }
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
  if (version.mark != 0 && version.mark != -1)
    platform::messageBox("此文件中的数据原来是SQL Server数据库格式的，"
                         "用此版软件打开后，需要手工修改部份公式，方可正常使用！",
                         "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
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
      const fs::path created(dlg.m_strCreated);
      SelectFolderAndYear(created.parent_path().string(), created.stem().string());
    } else if (dlg.m_bDeleted) {
      // Year files the dialog deleted leave the tree; the selection stays
      // as far as it is still there.
      m_pTree->GetItemPath(m_pTree->m_arSelPath);
      Rebuild();
    }
    return true;
  }
  if (id == IDC_SEARCH) {
    CQzBookSearchDlg dlg(true, this);
    // At a re-login the file logged in before counts as the open one.
    if (!m_current.strOpno.empty() && !m_strPath.empty()) dlg.m_strOpenFile = m_strPath;
    if (dlg.DoModal() == IDOK && !dlg.m_strResult.empty()) {
      const fs::path found(dlg.m_strResult);
      SelectFolderAndYear(found.parent_path().string(), found.stem().string());
    }
    return true;
  }
  if (id == IDC_BROWSE_ROOT) {
    CQzFolderDlg dlg(m_strRoot, this);
    if (dlg.DoModal() == IDOK && !dlg.GetPath().empty() && dlg.GetPath() != m_strRoot) {
      const std::string previous = m_pTree->BuildFilePath();
      m_strRoot = dlg.GetPath();
      while (m_strRoot.size() > 1 && m_strRoot.back() == '/') m_strRoot.pop_back();
      m_pTree->m_strRoot = m_strRoot;
      m_pTree->SetSelectionFromPath(previous);
      Rebuild();
      m_pTree->setFocus();
    }
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CQzOpenDataDlg::DeleteDataFile() {
  auto stop = [](const std::string& text) { Warn(text, platform::MsgIcon::Error); };
  const std::string file = GetSelectedFile();
  if (file.empty()) {
    stop("未选择年度数据文件！");
    m_pTree->setFocus();
    return false;
  }
  if (RereadBusyFile(file) || TellUnreadableFile(file)) return false;
  // The file named in messages as the tree shows it (a folder named in GBK
  // decoded).
  const std::string shown = CBookDirTree::ShownName(file).toStdString();
  const int index = m_pOperators->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_operators.size()) || m_strLoaded != file) {
    Warn("未选择操作员！");
    m_pOperators->setFocus();
    return false;
  }
  const QzOperatorRec& op = m_operators[static_cast<std::size_t>(index)];
  if (op.strOpno != "101") {
    stop("请选择系统管理操作员“101”，并输入其口令！");
    m_pOperators->setFocus();
    return false;
  }
  // The stored password of 101 read again from the file itself.
  std::vector<QzOperatorRec> current;
  platform::db::Database db;
  bool busy = false;
  if (!OpenDaoDatabase(&db, file, &busy)) {
    stop(busy ? CQzEnvironment().CheckMessage(CQzEnvironment::kBusy)
              : "打开年度数据文件“" + shown + "”失败！");
    m_pTree->setFocus();
    return false;
  }
  try {
    QzOperatorRec::ReadAll(current, &db, true);
  } catch (const std::exception&) {
    current.clear();
  }
  db.close();
  const auto admin = std::find_if(current.begin(), current.end(),
                                  [](const QzOperatorRec& r) { return r.strOpno == "101"; });
  if (admin == current.end()) {
    stop("该年度文件中无操作员列表！");
    m_pOperators->setFocus();
    return false;
  }
  if (!QzComparePassword(m_pPassword->text().toStdString(), admin->strPassword)) {
    stop("系统操作员口令有误，请重输！");
    m_pPassword->setFocus();
    m_pPassword->selectAll();
    return false;
  }
  if (platform::messageBox("真的要删除下列数据文件吗？\n\t" + shown, "",
                           platform::MsgButtons::YesNo,
                           platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
    return false;
  // Deleted only under the exclusive lock: a file open in this or another
  // program stays.
  bool deleted = false, inUse = false;
  {
    platform::db::FileLock lock;
    std::error_code ec;
    if (lock.tryLock(file, true)) {
      deleted = fs::remove(file, ec) && !ec;
      // Its log goes with it, kept under another name.
      if (deleted) CQzLogItem::MoveLogAside(file, "deleted");
    } else
      inUse = platform::db::FileLock::isInUse(file);
  }
  if (!deleted) {
    stop(inUse ? "删除数据文件失败！\n" + QzYearFileInUseText()
               : std::string("删除数据文件失败，可能是别人正在使用该数据文件！"));
    return false;
  }
  platform::messageBox("下列数据文件已被删除！\n\t" + shown, "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Information);
  m_pTree->GetItemPath(m_pTree->m_arSelPath);
  if (!m_pTree->m_arSelPath.empty()) m_pTree->m_arSelPath.pop_back();
  Rebuild();
  return true;
}
