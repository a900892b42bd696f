#include "report/qz_rn_doc.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include "forms/qz_data_type.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_data_file_check.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/main_frame.h"
#include "platform/qt/qt_text.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "report/bb_data_type.h"
#include "report/bb_save_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc_template.h"
#include "report/qz_rn_file_dlg.h"
#include "report/qz_rn_tree.h"
#include "ui/qz_command_target.h"
#include "ui/qz_place_dlg.h"
#include "ui/qz_save_as.h"

namespace {


QzrnPasswordPrompt& PasswordPrompt() {
  static QzrnPasswordPrompt prompt;
  return prompt;
}

platform::MsgAnswer Ask(const std::string& text, platform::MsgButtons buttons, platform::MsgIcon icon) {
  return platform::messageBox(text, "", buttons, icon);
}

void Error(const std::string& text) {
  Ask(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The extension of a path without its dot ("" when there is none).
std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t sep = path.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return path.substr(dot + 1);
}

std::string WithoutExtension(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext.empty() && (path.empty() || path.back() != '.') ? path : path.substr(0, path.size() - ext.size() - 1);
}

using platform::qt::qs;

bool FileExists(const std::string& path) { return !path.empty() && QFileInfo(qs(path)).isFile(); }

// A regular file marked read-only (no write permission for its owner) or
// that this process may not write.
bool IsReadOnlyFile(const std::string& path) {
  QFileInfo info(qs(path));
  return info.isFile() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner));
}

// Layer 3 of a cell text (the child value): field 3 of the text split at
// the layer separator, "" when there is none.
std::string ChildLayer(const std::string& text) { return CQzrnDocModel::LayerText(text, 3); }

// A fingerprint of a file's bytes: its size and FNV-1a hash; "-" when there
// is no such file (or it cannot be read).
std::string FileStamp(const std::string& path) {
  QFile file(qs(path));
  if (path.empty() || !file.open(QIODevice::ReadOnly)) return "-";
  const QByteArray bytes = file.readAll();
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return std::to_string(bytes.size()) + ":" + std::to_string(h);
}

// Copies the sheet and its formula variables.
void CopyWithVariables(CQzrnData& to, const CQzrnData& from) {
  to = from;
  to.m_vars = from.m_vars;
}

// The files of `folder` and its subfolders (symbolic links are neither
// followed nor taken) whose names match `pattern`, case ignored, in a stable
// order.
std::vector<std::string> ChildFilesBelow(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> out;
  QDir dir(qs(folder));
  if (!dir.exists()) return out;
  QDirIterator it(dir.path(), {qs(pattern)}, QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink() || !info.isFile()) continue;
    // A folder reached through a link is not walked either.
    bool linked = false;
    for (QFileInfo d(info.path()); d.absoluteFilePath().size() > dir.absolutePath().size();
         d = QFileInfo(d.path()))
      if (d.isSymLink()) {
        linked = true;
        break;
      }
    if (!linked) out.push_back(info.filePath().toStdString());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The export file of Save As: the program's save-as dialog offering text
// and Excel, proposing the report's title. Its overwrite question is the
// confirmation to replace an existing file.
bool ChooseExportFile(const std::string& title, QzrnExportTarget& target) {
  std::string path = title;
  int type = 0, exportType = 0;
  if (QzSaveAs(path, type, exportType, 2, 0, 1) != 1) return false;
  target.path = path;
  target.type = exportType;
  target.replace = true;
  return true;
}

}  // namespace

void QzrnSetPasswordPrompt(QzrnPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

bool QzrnAskReportPassword(const std::string& name, const std::string& password) {
  const QzrnPasswordPrompt& prompt = PasswordPrompt();
  return prompt ? prompt(name, password) : false;
}

// ---- CQzrnDoc ----------------------------------------------------------------

CQzrnDoc::CQzrnDoc() {
  m_data.m_fileHelper.GetDefaultFont(m_caretFont);
  mapUpdate(kQzrnCmdSave, [this](platform::CommandUi& ui) {
    ui.enable(m_data.m_nRows > 0 && m_data.m_nCols > 0 && !m_bReadOnly && QzrnHasReportRight());
  });
  mapCommand(kQzrnCmdSaveAs, [this] {
    const QzrnExportChooser& installed = QzrnGetExportChooser();
    m_data.Export(m_nEditState, installed ? installed : QzrnExportChooser(ChooseExportFile));
  });
  mapUpdate(kQzrnCmdSaveAs, [this](platform::CommandUi& ui) {
    ui.enable(m_data.m_nRows > 0 && m_data.m_nCols > 0 && QzGetApp().CanExport());
  });
  mapCommand(kQzrnCmdSaveToFile, [this] {
    m_bSaveToDb = false;
    setPathName({}, true);
  });
  mapUpdate(kQzrnCmdSaveToFile, [this](platform::CommandUi& ui) {
    ui.enable();
    ui.check(!m_bSaveToDb);
  });
  mapCommand(kQzrnCmdSaveToDb, [this] {
    m_bSaveToDb = true;
    setPathName({}, true);
  });
  mapUpdate(kQzrnCmdSaveToDb, [this](platform::CommandUi& ui) {
    ui.enable();
    ui.check(m_bSaveToDb);
  });
}

CQzrnDoc::~CQzrnDoc() = default;

void CQzrnDoc::setTitle(const std::string& title) {
  if (platform::text::gbkWidth(title) > 30)
    platform::Document::setTitle(platform::text::cutToWidth(title, 28) + "...");
  else
    platform::Document::setTitle(title);
}

void CQzrnDoc::setPathName(const std::string& /*path*/, bool addToRecent) {
  if (m_bSaveToDb) {
    std::string text;
    if (m_nNo < 0)
      text = "新报表";
    else if (m_bSubTable && !m_sSubNo.empty())
      text = StrFormat("(%d)%s\\%s", m_nNo, m_data.m_strName.c_str(), m_sSubNo.c_str());
    else
      text = StrFormat("(%d)%s", m_nNo, m_data.m_strName.c_str());
    platform::Document::setPathName(text, false);
    setTitle(text);
    return;
  }
  // File form: the framework's path setting (the title is the file's name).
  (void)addToRecent;
  if (m_sFilePath.empty()) {
    platform::Document::setPathName("新报表文件", false);
    return;
  }
  platform::Document::setPathName(m_bSubTable ? m_sSubFilePath : m_sFilePath, true);
}

bool CQzrnDoc::isModified() const {
  if (m_data.m_nRows <= 0 || m_data.m_nCols <= 0 || m_bReadOnly) return false;
  if (m_bSaveToDb ? m_nNo < 0 : m_sFilePath.empty()) return true;
  if (!m_structChanges.empty()) return true;
  return HasChanges();
}

bool CQzrnDoc::HasChanges() const {
  return m_bPastStoredSheet ||
         std::any_of(m_nChanges.begin(), m_nChanges.end(), [](int n) { return n != 0; });
}

bool CQzrnDoc::onNewDocument() {
  if (!platform::Document::onNewDocument()) return false;
  m_sFilePath.clear();
  m_sSubFilePath.clear();
  ResetNew();
  CopyWithVariables(m_savedData, m_data);
  return true;
}

bool CQzrnDoc::onOpenDocument(const std::string& path) {
  if (!LoadReport(path)) return false;
  CopyWithVariables(m_savedData, m_data);
  return true;
}

void CQzrnDoc::onCloseDocument() {
  if (isClosing()) return;
  platform::Document::Use use(this);
  platform::Document::onCloseDocument();
  platform::Application* app = platform::Application::instance();
  platform::MainFrame* main = app ? app->mainFrame() : nullptr;
  if (main && main->activeChildFrame()) return;
  QzAppServices& shell = QzGetApp();
  shell.ShowMainBars(true);
  shell.ShowTemplateBox(true);
  // The module box's current tab is selected anew and its pane takes the
  // focus.
  if (CQzDataType* type = shell.GetCurrentDataType())
    if (QWidget* pane = type->GetPane()) {
      for (QWidget* w = pane->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
          const int tab = tabs->currentIndex();
          tabs->setCurrentIndex(tab);
          break;
        }
      pane->update();
      pane->setFocus();
    }
}

bool CQzrnDoc::saveModified() {
  if (!isModified()) return true;
  const std::string child = m_bSubTable && !m_sSubNo.empty() ? "\\" + m_sSubNo : std::string();
  std::string prompt;
  if (m_bSaveToDb) {
    if (m_nNo < 0)
      prompt = "新建报表存盘吗？";
    else if (m_structChanges.empty())
      prompt = StrFormat("当前报表：\n\n  (%d)%s%s\n\n    已被改变，存盘吗？", m_nNo, m_data.m_strName.c_str(),
                         child.c_str());
    else
      prompt = StrFormat("当前报表：\n\n  (%d)%s%s\n\n    的行栏数已被改变，存盘吗？", m_nNo,
                         m_data.m_strName.c_str(), child.c_str());
  } else if (m_sFilePath.empty()) {
    prompt = "新建报表存盘吗？";
  } else if (!m_structChanges.empty()) {
    prompt = StrFormat("当前报表：\n\n  %s\n\n    的行栏数已被改变，存盘吗？", m_sFilePath.c_str());
  } else if (m_bSubTable) {
    prompt = StrFormat("当前报表：\n\n  %s\n  %s\n\n    已被改变，存盘吗？", m_sFilePath.c_str(),
                       m_sSubFilePath.c_str());
  } else {
    prompt = StrFormat("当前报表：\n\n  %s\n\n    已被改变，存盘吗？", m_sFilePath.c_str());
  }
  showBeforeAsking();
  const platform::MsgAnswer a =
      Ask(prompt, platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
  if (a == platform::MsgAnswer::Cancel) return false;
  // A database error while saving is shown and keeps the window open.
  if (a == platform::MsgAnswer::Yes) return QzRunGuarded([this] { return doFileSave(); });
  return true;
}

bool CQzrnDoc::doFileSave() {
  if (m_bSaveToDb) {
    int count = 0;
    if (platform::db::Database* db = QzGetDatabase()) {
      platform::db::PreparedStatement st(*db, "Select Count(*) From bbInfo Where nNo=?");
      st.bind(1, m_nNo);
      if (st.step()) count = static_cast<int>(st.getInt64(0));
    }
    return SaveReport(nullptr, count > 0 ? m_nNo : -1);
  }
  if (!m_bSubTable && (!FileExists(m_sFilePath) || IsReadOnlyFile(m_sFilePath)))
    return SaveReport(nullptr, -1);
  return SaveReport(m_sFilePath.c_str(), -1);
}

bool CQzrnDoc::SaveReport(const char* path, int nNo) {
  // Every save comes here (Save, the question on closing): the right is
  // checked where the report is written, not only where the menu is.
  if (!QzrnCheckReportRight("保存报表")) return false;
  if (m_bSaveToDb) {
    platform::db::Database* db = QzGetDatabase();
    if (!db) {
      Error("没有打开年度数据文件，报表无法存盘！");
      return false;
    }
    m_bSaveChangedOnly = true;
    if (nNo < 0) {
      CBbSaveDlg dlg(m_bSubTable ? 1 : 0, -1, "");
      if (dlg.DoModal() != IDOK) return false;
      m_data.m_strName = dlg.m_mother.sNa;
      m_nNo = dlg.m_mother.nNo;
      // The open table's name and report-up number as the dialog shows
      // them; they go to its catalogue row.
      if (m_bSubTable) {
        m_sSubNo = dlg.m_child.sSubNo;
        m_data.m_strTitle = dlg.m_child.sNa;
        m_data.m_strRptNo = dlg.m_child.srptNo;
      } else {
        m_data.m_strRptNo = dlg.m_mother.srptNo;
      }
      m_bSaveChangedOnly = false;
    } else if (!m_structChanges.empty()) {
      const bool ok = PropagateStructure();
      if (ok) CopyWithVariables(m_savedData, m_data);
      m_bSaveChangedOnly = true;
      return ok;
    } else {
      m_nNo = nNo;
    }
    {
      CQzWaitDlg wait;
      if (!m_data.SaveChangedToDatabase(m_savedData, m_bSaveChangedOnly, m_nNo, m_sSubNo, db, m_bChildStored))
        return false;
    }
    AfterDatabaseSave();
    CopyWithVariables(m_savedData, m_data);
    m_bSaveChangedOnly = true;
    return true;
  }

  if (path == nullptr || *path == '\0') {
    QzrnFileRequest request;
    request.save = true;
    request.title = "另存为";
    request.filter = "Ravonel报表文件(*.RVN)|*.RVN||";
    request.defaultExt = "RVN";
    request.fileName = m_sFilePath;
    QzrnFileAnswer answer;
    if (!QzrnChooseFiles(request, answer) || answer.paths.empty()) return false;
    m_sFilePath = answer.paths.front();
    m_nEditState = 0;
    m_bSubTable = false;
    // Another file: what this window read says nothing about it.
    m_sMotherFileStamp.clear();
    m_sChildFileStamp.clear();
  } else if (!m_structChanges.empty()) {
    const bool ok = PropagateStructure();
    if (ok) CopyWithVariables(m_savedData, m_data);
    m_bSaveChangedOnly = true;
    return ok;
  }
  bool ok;
  {
    CQzWaitDlg wait;
    ok = SaveToFile(true);
  }
  if (ok) CopyWithVariables(m_savedData, m_data);
  m_bSaveChangedOnly = true;
  return ok;
}

void CQzrnDoc::GetCellAttributes(int col, int row, QzRect* lines, QzRect* colours, std::int32_t* bkColor,
                                 QzCellPair* align, QzCellPair* spanStart, QzCellPair* spanEnd) const {
  if (!m_data.IsCellInside(col, row)) return;
  const auto cell = static_cast<std::size_t>(m_data.CellIndex(col, row));
  const auto at = [](const auto& v, std::size_t i) { return i < v.size() ? v[i] : typename std::decay_t<decltype(v)>::value_type{}; };
  if (bkColor) *bkColor = at(m_data.m_cellBkColors, cell);
  if (align) *align = at(m_data.m_cellAligns, cell);
  if (spanStart) *spanStart = at(m_data.m_spanStarts, cell);
  if (spanEnd) *spanEnd = at(m_data.m_spanEnds, cell);
  const auto g = static_cast<std::size_t>(m_data.PointIndex(col, row));
  const auto below = g + static_cast<std::size_t>(m_data.m_nCols) + 1;
  if (lines) {
    lines->left = at(m_data.m_gridLines, g).first;
    lines->top = at(m_data.m_gridLines, g).second;
    lines->right = at(m_data.m_gridLines, g + 1).first;
    lines->bottom = at(m_data.m_gridLines, below).second;
  }
  if (colours) {
    colours->left = at(m_data.m_gridColors, g).first;
    colours->top = at(m_data.m_gridColors, g).second;
    colours->right = at(m_data.m_gridColors, g + 1).first;
    colours->bottom = at(m_data.m_gridColors, below).second;
  }
}

void CQzrnDoc::ResetNew() {
  m_nEditState = 0;
  m_bSubTable = false;
  m_data.m_vars.RemoveAll();
  m_data.m_vars.nSoft = kReportModule;
  m_data.m_vars.nNo = m_nNo;
  m_data.m_vars.flag = 0;
  m_data.m_vars.SetDefault();
  ClearChangeState();
}

void CQzrnDoc::ClearChangeState() {
  CountFromStoredSheet();
  m_nHorzAlign = 0;
  m_nVertAlign = 0;
  m_bBold = m_bItalic = m_bUnderline = false;
}

void CQzrnDoc::CountFromStoredSheet() {
  m_nChanges.fill(0);
  m_bPastStoredSheet = false;
  CloseTypingUndo();
}

bool CQzrnDoc::LoadReport(const std::string& path) {
  return m_bSaveToDb ? OpenFromDatabase() : OpenFromFile(path);
}

bool CQzrnDoc::OpenFromDatabase() {
  m_bSubTable = !m_sSubNo.empty();
  m_nEditState = m_bSubTable ? 3 : 0;
  platform::db::Database* db = QzGetDatabase();
  if (!db) return false;
  {
    // The fingerprints of the stored rows are taken from the state of the
    // file the sheet was read from: a save checks against them that no other
    // window or program has saved the tables it rewrites since.
    platform::db::ReadTransaction read(*db);
    if (!m_data.LoadFromDatabase(m_nNo, m_sSubNo, false, db)) return false;
    m_data.TakeStoredStamps(m_nNo, m_sSubNo, kQzrnAllStampedTables, db);
  }
  m_bChildStored = false;
  if (m_bSubTable) {
    std::string subNo = m_sSubNo;
    std::replace(subNo.begin(), subNo.end(), '/', '\\');
    platform::db::PreparedStatement st(*db, "Select Count(*) From bbInfo7 Where nNo=? And RTrim(sSubNo)=?");
    st.bind(1, m_nNo);
    st.bind(2, subNo);
    m_bChildStored = st.step() && st.getInt64(0) > 0;
  }
  const std::string& name = m_data.m_strName;
  if (!m_bReadOnly && !m_data.m_strWritePsd.empty()) {
    if (!QzrnAskReportPassword(name, m_data.m_strWritePsd)) {
      if (Ask("你想以只读方式打开此报表吗？", platform::MsgButtons::YesNo, platform::MsgIcon::Question) !=
          platform::MsgAnswer::Yes)
        return false;
      m_bReadOnly = true;
      if (!m_data.m_strReadPsd.empty() && !QzrnAskReportPassword(name, m_data.m_strReadPsd)) return false;
    }
  } else if (!m_data.m_strReadPsd.empty()) {
    // Read-only from the start, or a report with a read-only password alone
    // (made elsewhere: the password command always sets both): whoever may
    // not read it may not change it either.
    if (!QzrnAskReportPassword(name, m_data.m_strReadPsd)) return false;
  }
  ClearChangeState();
  return true;
}

bool CQzrnDoc::OpenFromFile(const std::string& path) {
  const std::string ext = UpperAscii(ExtensionOf(path));
  if (ext == "QDX") {
    m_sSubFilePath = path;
    m_sFilePath = m_data.m_fileHelper.FindReportFile(path);
    if (m_sFilePath.empty()) {
      Error(m_sSubFilePath + "\n\n无母表文件!");
      return false;
    }
    m_bSubTable = true;
    m_nEditState = 3;
  } else if (ext == "RVN") {
    m_sFilePath = path;
    m_bSubTable = false;
    m_nEditState = 0;
    if (!FileExists(path)) {
      ResetNew();
      return true;
    }
  } else {
    Error(path + "\n\n该文件名无效!");
    return false;
  }

  if (!m_data.LoadFile(m_sFilePath, true)) return false;
  // Without a modify password the read-only password guards a writable
  // opening too.
  const std::string password =
      m_bReadOnly || m_data.m_strWritePsd.empty() ? m_data.m_strReadPsd : m_data.m_strWritePsd;
  if (!password.empty() && !QzrnAskReportPassword(m_sFilePath, password)) return false;
  if (!m_data.LoadFile(m_sFilePath, false)) return false;
  m_sMotherFileStamp = FileStamp(m_sFilePath);
  m_sChildFileStamp = m_bSubTable ? FileStamp(m_sSubFilePath) : std::string();
  ClearChangeState();

  if (!m_bSubTable) return true;
  if (!FileExists(m_sSubFilePath)) {
    m_bReadOnly = false;  // a new child table
    return true;
  }
  CQzrnData child;
  if (!child.LoadFile(m_sSubFilePath)) return false;
  if (child.m_nCols != m_data.m_nCols || child.m_nRows != m_data.m_nRows) {
    const std::string text = m_sFilePath + StrFormat(":%d栏,%d行\n", m_data.m_nCols, m_data.m_nRows) +
                             m_sSubFilePath + StrFormat(":%d栏,%d行\n\n", child.m_nCols, child.m_nRows) +
                             "该表和母表的栏、行数目不相等,打开吗?";
    if (Ask(text, platform::MsgButtons::YesNo, platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
      return false;
  }
  const int rows = std::min(child.m_nRows, m_data.m_nRows);
  const int cols = std::min(child.m_nCols, m_data.m_nCols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const auto from = static_cast<std::size_t>(child.CellIndex(c, r));
      const auto to = static_cast<std::size_t>(m_data.CellIndex(c, r));
      if (from < child.m_cellTexts.size() && to < m_data.m_cellTexts.size())
        MergeCellLayer(m_data.m_cellTexts[to], child.m_cellTexts[from], 3);
    }
  return true;
}

bool CQzrnDoc::SaveToFile(bool bAlsoMother) {
  if (m_bReadOnly) return true;
  const bool writeMother = !m_bSubTable || bAlsoMother;
  // A mother file that cannot be written is refused before anything is.
  if (writeMother && IsReadOnlyFile(m_sFilePath)) {
    Error(m_sFilePath + "\n\n母表文件是只读文件，无法存盘！");
    return false;
  }
  // Another window of these files may have saved them since this one read
  // or wrote them: writing a file then would put back its content as this
  // window holds it. A child table's save, which writes the mother file
  // too, leaves a mother file saved elsewhere as it is when this window
  // changed nothing the mother file holds; otherwise nothing is written.
  bool motherNow = writeMother;
  const bool motherElsewhere =
      writeMother && !m_sMotherFileStamp.empty() && FileStamp(m_sFilePath) != m_sMotherFileStamp;
  if (motherElsewhere && m_bSubTable && HoldsNoMotherChange()) motherNow = false;
  const bool childElsewhere =
      m_bSubTable && !m_sChildFileStamp.empty() && FileStamp(m_sSubFilePath) != m_sChildFileStamp;
  if (childElsewhere || (motherElsewhere && motherNow)) {
    Error((childElsewhere ? m_sSubFilePath : m_sFilePath) + "\n\n" + kQzrnChangedElsewhereText);
    return false;
  }
  if (m_bSubTable) {
    CQzrnData child;
    child.m_nRows = m_data.m_nRows;
    child.m_nCols = m_data.m_nCols;
    child.m_cellTexts.reserve(m_data.m_cellTexts.size());
    for (const std::string& text : m_data.m_cellTexts) child.m_cellTexts.push_back(ChildLayer(text));
    if (!child.SaveFile(m_sSubFilePath)) return false;
    m_sChildFileStamp = FileStamp(m_sSubFilePath);
    setPathName({}, true);
  }
  if (motherNow) {
    const std::vector<std::string> kept = m_data.m_cellTexts;
    for (std::string& text : m_data.m_cellTexts) MergeCellLayer(text, "", 3);
    const bool ok = m_data.SaveFile(m_sFilePath);
    m_data.m_cellTexts = kept;
    if (!ok) return false;
    m_sMotherFileStamp = FileStamp(m_sFilePath);
    if (!m_bSubTable) setPathName({}, true);
  }
  CountFromStoredSheet();
  m_structChanges.clear();
  return true;
}

bool CQzrnDoc::HoldsNoMotherChange() const {
  return m_structChanges.empty() && m_data.EqualHeader(m_savedData) &&
         m_data.EqualPage(m_savedData) && m_data.EqualBreaks(m_savedData) &&
         m_data.EqualSizes(m_savedData) && m_data.EqualAttributes(m_savedData) &&
         m_data.EqualTexts(m_savedData, true) && m_data.EqualVariables(m_savedData);
}

void CQzrnDoc::AfterDatabaseSave() {
  if (CQzDataType* type = QzGetApp().FindDataType(kReportModule))
    if (auto* tree = qobject_cast<CQzrnTree*>(type->GetPane())) {
      std::vector<std::string> parts;
      CQzrnTree::PartsFromPath(parts, m_nNo, m_bSubTable ? m_sSubNo : std::string());
      tree->m_selectPath = parts;
      tree->FillTree();
    }
  CountFromStoredSheet();
  m_structChanges.clear();
  m_bChildStored = m_bSubTable;
  setPathName({}, true);
}

bool CQzrnDoc::PropagateStructure() {
  platform::db::Database* db = m_bSaveToDb ? QzGetDatabase() : nullptr;
  if (m_bSaveToDb && !db) return false;
  bool hasChildren;
  if (m_bSaveToDb) {
    platform::db::PreparedStatement st(*db, "Select Count(*) From bbInfo6 Where nNo=?");
    st.bind(1, m_nNo);
    hasChildren = st.step() && st.getInt64(0) > 0;
  } else {
    hasChildren = m_data.m_fileHelper.FindSubTableFile(m_sFilePath) != 0;
  }
  CQzWaitDlg wait;
  if (hasChildren && RefuseIfRelativesOpen()) return false;
  if (m_bSaveToDb) {
    // The whole report is written over the number: only over the report
    // loaded under it, still of the loaded size.
    if (const std::string refused = m_savedData.StoredCopyRefusal(m_nNo, db); !refused.empty()) {
      Error(refused);
      return false;
    }
    // The open child table is written as well: not when it was deleted or
    // renamed elsewhere since it was opened (an empty one, a month table
    // say, would come back under its old path), nor over a table another
    // program has made under the path of a child not saved yet.
    if (m_bSubTable) {
      if (const std::string refused =
              m_savedData.ChildRowRefusal(m_nNo, m_sSubNo, m_bChildStored, db);
          !refused.empty()) {
        Error(refused);
        return false;
      }
    }
    // The children and the mother change together or not at all. What the
    // save has to say is held until it has let the file go: a message up
    // while it holds the file would make another program's save wait and
    // fail as busy while the user reads it.
    bool saved = false;
    std::vector<platform::MessageRequest> held;
    {
      platform::db::Transaction trans(*db);
      platform::HeldMessages hold(held);
      // Every table of the mother is written: none may have been saved
      // elsewhere (another window of the report) since this copy was loaded.
      if (const std::string refused =
              m_savedData.ChangedElsewhereRefusal(m_nNo, m_sSubNo, kQzrnAllStampedTables, db);
          !refused.empty()) {
        Error(refused);
      } else if ((!hasChildren || PropagateToDatabase(db)) &&
                 m_data.SaveToDatabase(m_nNo, m_sSubNo, false, db)) {
        trans.commit();
        saved = true;
      }
    }
    platform::showHeld(held);
    if (!saved) return false;
    AfterDatabaseSave();
    return true;
  }
  if (IsReadOnlyFile(m_sFilePath)) {
    Error(m_sFilePath + "\n\n母表文件是只读文件，无法存盘！");
    return false;
  }
  // The whole mother file is written: not over a save made elsewhere since.
  if (!m_sMotherFileStamp.empty() && FileStamp(m_sFilePath) != m_sMotherFileStamp) {
    Error(m_sFilePath + "\n\n" + kQzrnChangedElsewhereText);
    return false;
  }
  std::vector<std::pair<std::string, CQzrnData>> children;
  if (hasChildren) {
    const std::string sameName = WithoutExtension(m_sFilePath) + ".QDX";
    if (FileExists(sameName) && !PropagateToFile(sameName, children)) return false;
    if (!PropagateToFolder(WithoutExtension(m_sFilePath), "*.QDX", children)) return false;
  }
  // Every child is written beside itself first; the files are replaced only
  // when all of them and the mother were written.
  std::vector<std::string> temps;
  const auto dropTemps = [&temps] {
    for (const std::string& t : temps) QFile::remove(qs(t));
  };
  // A child reached through a symbolic link is written beside the file the
  // link leads to and replaces it there: the link stays.
  std::vector<std::string> files;
  for (auto& [path, sheet] : children) {
    files.push_back(QzFileBehindLinks(path));
    const std::string temp = WithoutExtension(files.back()) + ".~qzprop.QDX";
    temps.push_back(temp);
    if (IsReadOnlyFile(path) || !sheet.SaveFile(temp)) {
      dropTemps();
      if (IsReadOnlyFile(path)) Error(path + "\n\n子表文件是只读文件，修改失败！");
      return false;
    }
  }
  if (!SaveToFile(true)) {
    dropTemps();
    return false;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::error_code ec;
    // The rewritten child keeps the permissions its owner gave it.
    QzTakeFileMode(files[i], temps[i]);
    std::filesystem::rename(temps[i], files[i], ec);
    if (ec) {
      Error(children[i].first + "\n\n无法写入该表的数据！");
      dropTemps();
      return false;
    }
  }
  return true;
}

bool CQzrnDoc::PropagateToDatabase(platform::db::Database* db) {
  CQzrnData sheet;
  if (!sheet.LoadFromDatabase(m_nNo, "", false, db)) return true;
  const int cols = sheet.m_nCols, rows = sheet.m_nRows;
  std::vector<std::string> paths;
  {
    platform::db::PreparedStatement st(*db, "Select Distinct RTrim(sSubNo) From bbInfo6 Where nNo=? Order By 1");
    st.bind(1, m_nNo);
    while (st.step()) paths.push_back(st.isNull(0) ? std::string() : st.getText(0));
  }
  for (const std::string& sub : paths) {
    if (sub.empty()) continue;
    sheet.m_nCols = cols;
    sheet.m_nRows = rows;
    sheet.m_cellTexts.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), {});
    sheet.m_strTitle.clear();
    sheet.m_strRptNo.clear();
    sheet.LoadSubtableCells(m_nNo, sub, true, db);
    const std::string label = StrFormat("(%d)%s/%s", m_nNo, m_data.m_strName.c_str(), sub.c_str());
    if (!ApplyStructureChanges(label, sheet)) return false;
    sheet.SaveSubtableCells(m_nNo, sub, true, db);
  }
  return true;
}

bool CQzrnDoc::PropagateToFolder(const std::string& folder, const std::string& pattern,
                                 std::vector<std::pair<std::string, CQzrnData>>& out) {
  std::string dir = folder;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (pattern.find_first_of(" #%;/\\") != std::string::npos) return true;
  for (const std::string& path : ChildFilesBelow(dir, pattern)) {
    if (path.find(".~qzprop.") != std::string::npos) continue;
    if (!PropagateToFile(path, out)) return false;
  }
  return true;
}

bool CQzrnDoc::PropagateToFile(const std::string& path, std::vector<std::pair<std::string, CQzrnData>>& out) {
  // The child table open in this document is written from its working sheet
  // by SaveToFile, already in the new shape; the copy on disk is older.
  if (m_bSubTable && QzIsSameFile(path, m_sSubFilePath)) return true;
  CQzrnData sheet;
  if (!sheet.LoadFile(path)) {
    ShowStructureError(path, -1);
    return false;
  }
  if (!ApplyStructureChanges(path, sheet)) return false;
  out.emplace_back(path, std::move(sheet));
  return true;
}

void CQzrnDoc::ShowStructureError(const std::string& label, int code) {
  static const char* const kTexts[] = {
      "\n\n无法读出该表的数据！", "\n\n行栏增减数目不合理，修改失败！", "\n\n行、栏起始坐标不合理，修改失败！",
      "\n\n删除区域过大，修改失败！", "\n\n该表和母表的栏、行数目不相等，修改失败！"};
  if (code <= -1 && code >= -5) Error(label + kTexts[-code - 1]);
}

int CQzrnDoc::StructureChangeError(CQzrnData& sheet) const {
  for (StructureChange ch : m_structChanges) {
    const int C = sheet.m_nCols, R = sheet.m_nRows;
    if ((ch.nCols > 0 && ch.nRows < 0) || (ch.nCols < 0 && ch.nRows > 0)) return -2;
    if (ch.nCol < 0 || ch.nRow < 0) return -3;
    const bool insert = ch.nCols + ch.nRows >= 0;
    if (!insert) {
      ch.nCols = -ch.nCols;
      ch.nRows = -ch.nRows;
    }
    if (ch.nCol > C || ch.nRow > R) return -3;
    if (!insert) {
      if (ch.nCol == C && ch.nRow == R) return -3;
      if (ch.nCol + ch.nCols > C || ch.nRow + ch.nRows > R) return -4;
    }
    auto& texts = sheet.m_cellTexts;
    texts.resize(static_cast<std::size_t>(C) * static_cast<std::size_t>(R));
    if (ch.nRows > 0) {
      const auto at = texts.begin() + static_cast<std::ptrdiff_t>(ch.nRow) * C;
      const auto n = static_cast<std::ptrdiff_t>(ch.nRows) * C;
      if (insert)
        texts.insert(at, static_cast<std::size_t>(n), std::string());
      else
        texts.erase(at, at + n);
      sheet.m_nRows += insert ? ch.nRows : -ch.nRows;
    }
    if (ch.nCols > 0) {
      sheet.m_nCols += insert ? ch.nCols : -ch.nCols;
      const int C2 = sheet.m_nCols;
      for (int i = 0; i < sheet.m_nRows; ++i) {
        const auto at = texts.begin() + static_cast<std::ptrdiff_t>(i) * C2 + ch.nCol;
        if (insert)
          texts.insert(at, static_cast<std::size_t>(ch.nCols), std::string());
        else
          texts.erase(at, at + ch.nCols);
      }
    }
  }
  if (sheet.m_nCols != m_data.m_nCols || sheet.m_nRows != m_data.m_nRows) return -5;
  return 0;
}

bool CQzrnDoc::ApplyStructureChanges(const std::string& label, CQzrnData& sheet) {
  // The report window's status bar names the table being worked on.
  if (platform::Application* app = platform::Application::instance())
    if (platform::MainFrame* main = app->mainFrame())
      if (auto* frame = dynamic_cast<CQzrnChildFrm*>(main->activeChildFrame())) {
        frame->SetPaneText(0, qs("处理:" + label));
        if (frame->m_wndStatusBar) frame->m_wndStatusBar->repaint();
      }
  CQzrnData work = sheet;
  const int error = StructureChangeError(work);
  if (error != 0) {
    ShowStructureError(label, error);
    return false;
  }
  sheet.m_nCols = work.m_nCols;
  sheet.m_nRows = work.m_nRows;
  sheet.m_cellTexts = std::move(work.m_cellTexts);
  return true;
}

bool CQzrnDoc::RefuseIfRelativesOpen() {
  platform::DocTemplate* t = docTemplate();
  if (!t) return false;
  std::string list;
  for (platform::Document* d : t->documents()) {
    auto* other = dynamic_cast<CQzrnDoc*>(d);
    if (!other || other == this || other->m_bSaveToDb != m_bSaveToDb) continue;
    if (m_bSaveToDb) {
      if (m_nNo == -1 || other->m_nNo != m_nNo) continue;
      list += "\n    " + (other->m_bSubTable ? StrFormat("(%d)%s/%s", other->m_nNo, other->m_data.m_strName.c_str(),
                                                          other->m_sSubNo.c_str())
                                              : StrFormat("(%d)%s", other->m_nNo, other->m_data.m_strName.c_str()));
    } else {
      if (m_sFilePath.empty() || other->m_sFilePath != m_sFilePath) continue;
      list += "\n    " + (other->m_bSubTable ? other->m_sSubFilePath : other->m_sFilePath);
    }
  }
  if (list.empty()) return false;
  Error(std::string("    请关闭下列已打开的报表后，\n") + "才可以将当前的报表存盘！\n" + list);
  return true;
}
