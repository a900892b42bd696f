#include "forms/qz_template_list.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "forms/form_data_type.h"
#include "forms/qz_doc.h"
#include "forms/qz_doc_template.h"
#include "forms/qz_form_template.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data_file_check.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"
#include "ui/qz_page_setup.h"
#include "ui/qz_place_dlg.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace qz_list_cmd;

void stop(const std::string& text) { platform::messageBox(text, "", MsgButtons::Ok, MsgIcon::Error); }

void logStored(const std::string& note) { QzLogStored(14, note); }

std::string withCopyPrefix(const std::string& title) {
  if (title.compare(0, sizeof(kQzCopyPrefix) - 1, kQzCopyPrefix) == 0) return title;
  return kQzCopyPrefix + title;
}

std::string numberText(int n) { return StrFormat("%d", n); }

// A data file of its own for one export or import, in a private temporary
// folder that goes with it.
class TempDataFile {
 public:
  // Creates the file with the current data-file password and the whole
  // schema of a year file; false (message shown) on failure.
  // The message of a failure names the system's reason after it (a
  // temporary folder that cannot be made, a full disk).
  bool Create() {
    if (!dir_.isValid()) {
      stop(StrFormat("建立临时数据库“%s”失败！",
                     "FormTemplMDB." + std::string(kQzDataFileExt) + "tmp") +
           "\n" + dir_.errorString().toStdString());
      return false;
    }
    path_ = QDir(dir_.path()).filePath(QString::fromUtf8("FormTemplMDB.") + kQzDataFileExt + "tmp")
                .toStdString();
    std::string why;
    bool ok = CreateDaoDatabase(&db_, path_, &why) == 1;
    if (ok) {
      try {
        QzGetApp().CreateTables(&db_);
        db_.close();
        ok = OpenDaoDatabase(&db_, path_) == 1;
      } catch (const std::exception& e) {
        why = e.what();
        ok = false;
      }
    }
    if (!ok) {
      db_.close();
      stop(StrFormat("建立临时数据库“%s”失败！", path_) + (why.empty() ? "" : "\n" + why));
    }
    return ok;
  }
  ~TempDataFile() {
    db_.close();
    if (path_.empty() || !QFileInfo::exists(QString::fromStdString(path_))) return;
    try {
      platform::db::Database::removeFile(path_);
    } catch (const std::exception&) {
      stop(StrFormat("删除临时数据库“%s”失败！", path_));
    }
  }
  platform::db::Database* db() { return &db_; }
  const std::string& path() const { return path_; }

 private:
  QTemporaryDir dir_;
  std::string path_;
  platform::db::Database db_;
};

}  // namespace

CQzTemplateList::CQzTemplateList(int soft, QWidget* parent) : CQzListCtrl(parent), m_nSoft(soft) {
  CreateColumns(parent, soft);
}

bool CQzTemplateList::CreateColumns(QWidget* /*parent*/, int soft) {
  m_nSoft = soft;
  setObjectName(QStringLiteral("qz_template_list_%1").arg(kQzTemplateListId));
  Init();
  SetViewType(LVS_ICON);
  AddExtendedStyle(LVS_EX_CHECKBOXES);
  InsertColumns({250, 60, 40, 600}, {"文档模板", "模板号", "序号", "功能说明"});
  return true;
}

std::vector<CQzDocTemplate*> CQzTemplateList::ModuleTemplates() const {
  std::vector<CQzDocTemplate*> out;
  if (platform::Application* app = platform::Application::instance())
    for (const auto& t : app->docTemplates())
      if (auto* q = dynamic_cast<CQzDocTemplate*>(t.get()); q && q->GetSoft() == m_nSoft)
        out.push_back(q);
  return out;
}

CFormDataType* CQzTemplateList::DataType() const {
  return dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(m_nSoft));
}

CQzDocTemplate* CQzTemplateList::RowEntry(int row, CQzTemplateEntry* entry) const {
  CFormDataType* type = DataType();
  if (!type || row < 0 || row >= static_cast<int>(m_arFlag.size())) return nullptr;
  return type->FindEntry(entry, m_arFlag[static_cast<size_t>(row)],
                         m_arForm[static_cast<size_t>(row)]);
}

int CQzTemplateList::FindRow(int nFlag, int nForm) const {
  for (size_t i = 0; i < m_arFlag.size(); ++i)
    if (m_arFlag[i] == nFlag && m_arForm[i] == nForm) return static_cast<int>(i);
  return -1;
}

void CQzTemplateList::SelectEntry(int nFlag, int nForm) {
  const int row = FindRow(nFlag, nForm);
  if (row < 0) return;
  SetItemSelected(row, true);
  EnsureVisible(row);
}

void CQzTemplateList::Refresh() {
  m_bRefreshing = true;
  CFormDataType* type = DataType();
  platform::db::Database* db = QzGetDatabase();
  if (type) {
    for (CQzDocTemplate* t : ModuleTemplates()) {
      if (!t->CopiesAllowed()) continue;
      const int nFlag = t->GetFlag();
      auto& entries = t->Entries();
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [](const CQzTemplateEntry& e) { return e.bDeletable != 0; }),
                    entries.end());
      if (entries.empty() || !db || !db->isOpen()) continue;
      platform::db::Recordset rs(*db);
      // A row whose number another program left empty cannot be opened,
      // copied or deleted by its number: it is not listed, and stays stored.
      rs.open(
          StrFormat("SELECT Trim(sFna),nForm FROM QzFormList WHERE nFlag=%d And nOpen<>0 "
                    "And nForm Is Not Null ORDER BY nForm",
                    nFlag));
      const CQzTemplateEntry last = entries.back();
      for (; !rs.isEof(); rs.moveNext()) {
        // The model: the template's last registered entry under the stored
        // number and title; a leading tab is the title marker.
        CQzTemplateEntry model = last;
        model.nForm = rs.getLong(1);
        std::string title = rs.getText(0);
        model.nMarker = 0;
        if (!title.empty() && title[0] == '\t') {
          model.nMarker = 1;
          title.erase(0, 1);
        }
        model.sTitle = title;
        model.sNote = title;
        bool registered = false;
        for (CQzTemplateEntry& e : entries) {
          if (e.nForm != model.nForm) continue;
          const int deletable = e.bDeletable;
          e = model;
          e.bDeletable = deletable;
          registered = true;
        }
        if (!registered) {
          model.bDeletable = 1;
          entries.push_back(model);
        }
      }
    }
  }
  LoadImages();
  m_strDataFile = GetDataFileName();

  DeleteAllItems();
  m_arFlag.clear();
  m_arForm.clear();
  if (type) {
    int nFlag = 0;
    CQzTemplateEntry entry;
    for (int i = 0; CQzDocTemplate* t = type->GetEntryByIndex(i, &nFlag, &entry); ++i) {
      const int row = AddRow({entry.sTitle, numberText(nFlag), numberText(entry.nForm), entry.sNote}, i);
      m_arFlag.push_back(nFlag);
      m_arForm.push_back(entry.nForm);
      const int enabled = QzGetApp().HasPower(entry.sPower) ? 1 : 0;
      for (CQzTemplateEntry& e : t->Entries())
        if (e.nForm == entry.nForm) e.bEnabled = enabled;
      SetItemImageState(row, enabled);
    }
  }
  m_bRefreshing = false;
}

bool CQzTemplateList::OnCheckChanging(int, bool) { return m_bRefreshing; }

int CQzTemplateList::GetSelectedItems(std::vector<std::string>& texts) {
  texts.clear();
  for (int row : GetSelectedRows())
    if (row < static_cast<int>(m_arFlag.size()))
      texts.push_back(StrFormat("%d %d", m_arFlag[static_cast<size_t>(row)],
                                m_arForm[static_cast<size_t>(row)]));
  return static_cast<int>(texts.size());
}

void CQzTemplateList::PrepareContextMenu(QMenu* popup) {
  QzMenuRemoveCommand(popup, kModify);
  QzMenuInsertBefore(popup, kCut, kQzCmdAddTemplate, "增加文档模板(&A)");
  QzMenuInsertBefore(popup, kCut, kQzCmdTemplateProps, "文档属性 ...");
  QzMenuInsertBefore(popup, kCut, kQzCmdExportStructures, "卸出文档结构 ...");
  QzMenuInsertBefore(popup, kCut, kQzCmdImportStructures, "载入文档结构 ...");
  QzMenuInsertBefore(popup, kCut, 0, "");
  QzMenuInsertBefore(popup, kCut, kQzCmdRenameModule, "修改模块标签标题 ...");
  QzMenuInsertBefore(popup, kCut, kQzCmdTemplateBox, "关闭文档模板框(&X)");
  QzMenuInsertBefore(popup, kCut, 0, "");
  QzMenuRemoveCommand(popup, kCut);
}

bool CQzTemplateList::IsCommandAllowed(int id) {
  CFormDataType* type = DataType();
  if (type && !type->IsCommandEnabled(id)) return false;
  const std::vector<int> rows = GetSelectedRows();
  const int n = static_cast<int>(rows.size());
  CQzTemplateEntry e;
  CQzDocTemplate* t = n > 0 ? RowEntry(rows.front(), &e) : nullptr;
  switch (id) {
    case kNew: return n == 1 && t && e.bEnabled && !e.bOpenOnly;
    // Opening and the properties act on one entry only: with several rows
    // selected they would do nothing.
    case kOpen:
    case kQzCmdTemplateProps: return n == 1 && t && e.bEnabled;
    case kCopy: return t && e.bEnabled;
    case kDelete: return n > 1 || (n == 1 && t && e.bDeletable);
    case kQzCmdAddTemplate: return n == 1 && t && t->CopiesAllowed();
    case kQzCmdExportStructures: return n > 0;
    case kCut: return false;
    default: return true;
  }
}

std::string CQzTemplateList::GetDataFileName() {
  platform::db::Database* db = QzGetDatabase();
  return db && db->isOpen() ? db->name() : std::string();
}

void CQzTemplateList::GetIconIds(std::vector<int>& ids) {
  ids.clear();
  CFormDataType* type = DataType();
  if (!type) return;
  CQzTemplateEntry entry;
  for (int i = 0; type->GetEntryByIndex(i, nullptr, &entry); ++i) ids.push_back(entry.nIcon);
}

void CQzTemplateList::OnNewItem() {
  if (CFormDataType* type = DataType()) type->NewSelected();
}

// Opening or making a document that the list refused (the entry greyed for
// the operator) goes to the module all the same, which refuses it as it
// refuses the main window's commands, naming the missing right.
void CQzTemplateList::OnCommandRefused(int id) {
  if (id != kOpen && id != kNew) return;
  CFormDataType* type = DataType();
  if (!type || !type->IsCommandEnabled(id)) return;
  if (id == kOpen)
    type->OpenSelected();
  else
    type->NewSelected();
}

void CQzTemplateList::OnOpenItem() {
  if (CFormDataType* type = DataType()) type->OpenSelected();
}

bool CQzTemplateList::OnCommand(int id) {
  switch (id) {
    case kQzCmdAddTemplate:
    case kQzCmdTemplateProps:
    case kQzCmdExportStructures:
    case kQzCmdImportStructures:
    case kQzCmdRenameModule:
    case kQzCmdTemplateBox: break;
    default: return CQzListCtrl::OnCommand(id);
  }
  auto work = [this, id] {
    switch (id) {
      case kQzCmdAddTemplate: AddCopy(); break;
      case kQzCmdTemplateProps:
        if (CFormDataType* type = DataType()) type->ShowSelectedProperties();
        break;
      case kQzCmdExportStructures: ExportStructures(); break;
      case kQzCmdImportStructures: ImportStructures(); break;
      case kQzCmdTemplateBox: QzGetApp().ShowTemplateBox(false); break;
      default:
        // The module box renames the current module's label.
        if (platform::Application* app = platform::Application::instance())
          app->dispatchCommand(id);
        break;
    }
  };
  if (platform::Application* app = platform::Application::instance()) {
    app->runGuarded(work);
  } else {
    try {
      work();
    } catch (const std::exception& e) {
      stop(e.what());
    }
  }
  return true;
}

// ---- storage helpers ----

int CQzTemplateList::NextNumber(platform::db::Database* db, int nFlag, const CQzDocTemplate* t) {
  int next = 0;
  if (db && db->isOpen() &&
      DaoQueryInt(db, StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d", nFlag)) > 0)
    next = DaoQueryInt(db, StrFormat("SELECT Max(nForm) FROM QzFormList WHERE nFlag=%d", nFlag)) + 1;
  if (t) {
    for (const CQzTemplateEntry& e : t->Entries()) next = std::max(next, e.nForm + 1);
    // A window still open on a template deleted meanwhile keeps its number:
    // a new template under it would be taken for that window's own.
    for (platform::Document* d : t->documents())
      if (auto* doc = dynamic_cast<CQzDoc*>(d); doc && doc->m_nFlag == nFlag)
        next = std::max(next, doc->m_entry.nForm + 1);
  }
  return next;
}

bool CQzTemplateList::LoadWhole(platform::db::Database* db, int nFlag, int nForm,
                                CQzFormTemplate* t, CQzPageSetup* setup) {
  t->Bind(db, nFlag, nForm);
  if (t->LoadListRow() <= 0) return false;
  t->LoadFormulas();
  t->LoadTopWords();
  t->LoadHeadNotes();
  setup->Load(db, nFlag, numberText(nForm));
  return true;
}

void CQzTemplateList::StoreWhole(platform::db::Database* db, CQzFormTemplate& t,
                                 const CQzPageSetup& setup) {
  platform::db::Transaction tx(*db);
  CQzFormTemplate::DeleteStored(t.nFlag, t.nForm, db);
  t.pDatabase = db;
  t.StoreWhole();
  setup.Save(db, t.nFlag, numberText(t.nForm));
  tx.commit();
}

void CQzTemplateList::StoreUnderNextNumber(platform::db::Database* db, CQzFormTemplate& t,
                                           const CQzPageSetup& setup, const CQzDocTemplate* kind) {
  platform::db::Transaction tx(*db);
  t.nForm = NextNumber(db, t.nFlag, kind);
  StoreWhole(db, t, setup);
  tx.commit();
}

void CQzTemplateList::Remember(int row, const std::string& file) {
  platform::db::Database* param = QzGetParamDatabase();
  if (!param || !param->isOpen()) return;
  CQzSysCs rec;
  rec.Set(kQzStructureFileGroup, row, "文档结构文件", file);
  CQzSysCs(param).Replace(rec, param);
}

std::string CQzTemplateList::Remembered(int row) const {
  platform::db::Database* param = QzGetParamDatabase();
  if (!param || !param->isOpen()) return {};
  CQzSysCs rec;
  if (CQzSysCs(param).Read(kQzStructureFileGroup, row, rec, param) != 1) return {};
  return rec.m_strCsVal;
}

std::string CQzTemplateList::StructureExtension() { return std::string(kQzDataFileExt) + "templ"; }

std::string CQzTemplateList::ChooseStructureFile(bool save, const std::string& proposed) {
  const std::string ext = StructureExtension();
  QFileDialog dialog(window());
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilter(QString::fromStdString(StrFormat("文档结构文件(*.%s)", ext)));
  dialog.setDefaultSuffix(QString::fromStdString(ext));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QFileInfo info(QString::fromStdString(proposed));
  dialog.setDirectory(info.absolutePath());
  dialog.selectFile(info.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

// ---- commands ----

bool CQzTemplateList::AddCopy() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return false;
  CQzTemplateEntry entry;
  CQzDocTemplate* t = RowEntry(rows.front(), &entry);
  platform::db::Database* db = QzGetDatabase();
  if (!t || t->Entries().empty() || !db || !db->isOpen()) return false;
  const int nFlag = t->GetFlag();
  const CQzTemplateEntry model = t->Entries().back();
  const int last = model.nForm;
  CQzFormTemplate tmpl;
  CQzPageSetup setup;
  if (!LoadWhole(db, nFlag, last, &tmpl, &setup)) {
    // A user template gone from the file (another program deleted it) is
    // not made again; the box shows the file as it is.
    if (model.bDeletable) {
      Refresh();
      stop(StrFormat("文档模板〔%s〕已不存在！", model.sTitle));
      return false;
    }
    // A registered template never opened was never stored: it is stored
    // with the layout its first opening gives it, and that is copied.
    t->LoadEntryTemplate(model);
    if (!LoadWhole(db, nFlag, last, &tmpl, &setup)) {
      stop(StrFormat("文档模板(%d-%d)尚未存盘，无法增加复件！", nFlag, last));
      return false;
    }
  }
  tmpl.sFna = withCopyPrefix(tmpl.sFna);
  tmpl.nOpen = 1;
  StoreUnderNextNumber(db, tmpl, setup, t);
  Refresh();
  ClearSelection();
  SelectEntry(nFlag, tmpl.nForm);
  logStored("增加文档模板：" + tmpl.sFna);
  return true;
}

void CQzTemplateList::OnDeleteItem() {
  if (platform::messageBox("真的要删除文档模扳吗？", "", MsgButtons::YesNo, MsgIcon::Question) !=
      MsgAnswer::Yes)
    return;
  platform::db::Database* db = QzGetDatabase();
  // The rows kept selected are found again by their numbers: the refreshed
  // box may list entries another program changed meanwhile.
  std::vector<std::pair<int, int>> kept;
  std::vector<std::string> gone;
  try {
    for (int row : GetSelectedRows()) {
      CQzTemplateEntry e;
      CQzDocTemplate* t = RowEntry(row, &e);
      if (t && e.bDeletable && db &&
          DaoQueryInt(db, StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d AND nForm=%d",
                                    t->GetFlag(), e.nForm)) == 0) {
        // Another program deleted or renumbered it since the box was filled:
        // nothing is deleted or logged, and the user is told it is gone.
        gone.push_back(e.sTitle);
      } else if (t && e.bDeletable && db) {
        // The texts remembered for the template go with it: a template given
        // its number later would otherwise find them. Their transaction is
        // held until the template is deleted, so that neither goes without
        // the other.
        std::optional<platform::db::Transaction> texts;
        if (platform::db::Database* param = QzGetParamDatabase(); param && param->isOpen()) {
          texts.emplace(*param);
          CQzSysCs(param).DeleteList(qz_syscs::kGroupDocumentTexts, t->GetFlag(), e.nForm, param);
        }
        CQzFormTemplate::DeleteStored(t->GetFlag(), e.nForm, db);
        if (texts) texts->commit();
        logStored("删除文档模板：" + e.sTitle);
      } else if (row >= 0 && row < static_cast<int>(m_arFlag.size())) {
        kept.emplace_back(m_arFlag[static_cast<size_t>(row)], m_arForm[static_cast<size_t>(row)]);
      }
    }
  } catch (const platform::db::Error&) {
    // The templates deleted before the failure leave the list; the error is
    // shown where the command is run.
    Refresh();
    ClearSelection();
    throw;
  }
  Refresh();
  ClearSelection();
  for (const auto& [nFlag, nForm] : kept) SelectEntry(nFlag, nForm);
  for (const std::string& title : gone) stop(StrFormat("文档模板〔%s〕已不存在！", title));
}

void CQzTemplateList::OnPaste() {
  std::vector<std::string> texts;
  bool cut = false;
  if (ReadClipboard(texts, &cut) <= 0) return;
  std::vector<std::pair<int, int>> stored;
  for (const std::string& text : texts) {
    int nFlag = 0, nForm = 0;
    if (std::sscanf(text.c_str(), "%d%d", &nFlag, &nForm) != 2) continue;
    const int n = PasteTemplate(nFlag, nForm);
    if (n >= 0) stored.emplace_back(nFlag, n);
  }
  ClearSelection();
  for (const auto& [f, n] : stored) SelectEntry(f, n);
}

int CQzTemplateList::PasteTemplate(int nFlag, int nForm) {
  platform::db::Database* year = QzGetDatabase();
  CFormDataType* type = DataType();
  if (!year || !year->isOpen() || !type) return -1;
  const std::string source = m_strPasteSource;
  const bool same = QzIsSameFile(source, year->name());
  // Another data file named on the clipboard is opened only when it is one
  // of the program's data files, and only for reading.
  platform::db::Database other;
  platform::db::Database* from = year;
  if (!same) {
    std::string reason;
    if (QzOpenNamedDataFile(&other, source, QzDataFileKind::DataFile, &reason) != 1) {
      stop(reason.empty() ? "打开数据库：" + source + " 失败！" : reason);
      return -1;
    }
    from = &other;
  }
  CQzFormTemplate tmpl;
  CQzPageSetup setup;
  if (!LoadWhole(from, nFlag, nForm, &tmpl, &setup)) {
    stop(StrFormat("源文档模板(%d-%d)尚未存在盘，无法粘帖！", nFlag, nForm));
    return -1;
  }
  other.close();

  CQzTemplateEntry existing;
  const CQzDocTemplate* copyOf = nullptr;  // set: stored as a copy under the next number
  if (!same && type->FindEntry(&existing, nFlag, nForm)) {
    if (platform::messageBox(StrFormat("〔%s〕已存在，覆盖吗？", existing.sTitle), "",
                             MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
      return -1;
  } else {
    CQzDocTemplate* t = type->FindTemplate(nFlag);
    if (!t) {
      stop(StrFormat("系统不能接受该种文档模扳：%d-%d！", nFlag, nForm));
      return -1;
    }
    if (!t->CopiesAllowed()) {
      stop(StrFormat("系统不能产生该种文档模扳(%d-%d)的复件！", nFlag, nForm));
      return -1;
    }
    if (t->Entries().empty()) {
      stop("文档模扳异常！");
      return -1;
    }
    if (same) {
      copyOf = t;
      tmpl.sFna = withCopyPrefix(tmpl.sFna);
    }
  }
  tmpl.nFlag = nFlag;
  tmpl.nForm = nForm;
  tmpl.nOpen = 1;
  if (copyOf)
    StoreUnderNextNumber(year, tmpl, setup, copyOf);
  else
    StoreWhole(year, tmpl, setup);
  Refresh();
  logStored("从" + source + "粘贴文档模板：" + tmpl.sFna);
  return tmpl.nForm;
}

bool CQzTemplateList::ExportSelected(platform::db::Database* source,
                                     platform::db::Database* target) {
  int exported = 0;
  for (int row : GetSelectedRows()) {
    if (row >= static_cast<int>(m_arFlag.size())) continue;
    CQzFormTemplate tmpl;
    CQzPageSetup setup;
    if (!LoadWhole(source, m_arFlag[static_cast<size_t>(row)], m_arForm[static_cast<size_t>(row)],
                   &tmpl, &setup))
      continue;
    StoreWhole(target, tmpl, setup);
    ++exported;
  }
  if (exported == 0) {
    stop("没有卸出文档结构！");
    return false;
  }
  return true;
}

bool CQzTemplateList::ImportFrom(platform::db::Database* source, platform::db::Database* target) {
  CFormDataType* type = DataType();
  std::vector<std::pair<int, int>> keys;
  {
    platform::db::Recordset rs(*source);
    rs.open("SELECT nFlag,nForm FROM QzFormList Order by nFlag,nForm");
    for (; !rs.isEof(); rs.moveNext()) keys.emplace_back(rs.getLong(0), rs.getLong(1));
  }
  if (keys.empty()) {
    stop("没有可载入的文档结构！");
    return false;
  }
  int loaded = 0;
  try {
    for (const auto& [nFlag, nForm] : keys) {
      CQzFormTemplate tmpl;
      CQzPageSetup setup;
      if (!LoadWhole(source, nFlag, nForm, &tmpl, &setup)) continue;
      CQzTemplateEntry existing;
      CQzDocTemplate* copyOf = nullptr;  // set: stored as a copy under the next number
      if (type && type->FindEntry(&existing, nFlag, nForm)) {
        const MsgAnswer answer =
            platform::messageBox(StrFormat("%s\n\n　　已存在，覆盖吗？", existing.sTitle), "",
                                 MsgButtons::YesNoCancel, MsgIcon::Question);
        if (answer == MsgAnswer::Cancel) continue;
        if (answer == MsgAnswer::No) {
          CQzDocTemplate* t = type->FindTemplate(nFlag);
          if (!t || !t->CopiesAllowed()) {
            stop(StrFormat("%s\n\n　　系统不能产生该种文档模扳的复件！", existing.sTitle));
            continue;
          }
          if (t->Entries().empty()) {
            stop(StrFormat("%s\n\n　　文档模扳异常！", existing.sTitle));
            continue;
          }
          copyOf = t;
        }
      }
      ++loaded;
      if (!copyOf) {
        StoreWhole(target, tmpl, setup);
        continue;
      }
      StoreUnderNextNumber(target, tmpl, setup, copyOf);
      // The new number counts at once for the templates that follow.
      CQzTemplateEntry added = copyOf->Entries().back();
      added.nForm = tmpl.nForm;
      added.sTitle = added.sNote = tmpl.sFna;
      added.bDeletable = 1;
      copyOf->Entries().push_back(added);
    }
  } catch (const platform::db::Error&) {
    // The templates loaded before the failure are stored: the box shows
    // them, and the error is shown where the command is run.
    Refresh();
    throw;
  }
  Refresh();
  // Every template skipped (cancelled or refused as a copy): nothing was
  // loaded, which is not reported as a success.
  if (loaded == 0) {
    stop("没有载入文档结构！");
    return false;
  }
  return true;
}

void CQzTemplateList::ExportStructures() {
  const std::string ext = StructureExtension();
  QString folder = QDir::homePath();
  const std::string last = Remembered(kQzStructureExportRow);
  if (!last.empty()) folder = QFileInfo(QString::fromStdString(last)).absolutePath();
  const std::string proposed =
      QDir(folder)
          .filePath(QString::fromStdString(QzGetApp().GetUnitName() + "文档结构." + ext))
          .toStdString();
  const std::string file = ChooseStructureFile(true, proposed);
  if (file.empty()) return;
  platform::db::Database* year = QzGetDatabase();
  if (!year || !year->isOpen()) return;
  {
    CQzWaitDlg wait;
    TempDataFile temp;
    if (temp.Create() && ExportSelected(year, temp.db())) {
      const bool saved = QzGetApp().SaveArchive(temp.db(), file);
      wait.Hide();
      if (saved)
        platform::messageBox(StrFormat("已成功地将文档结构卸出到文件：%s！", file), "",
                             MsgButtons::Ok, MsgIcon::Information);
    }
  }
  Remember(kQzStructureExportRow, file);
}

void CQzTemplateList::ImportStructures() {
  const std::string ext = StructureExtension();
  std::string proposed = Remembered(kQzStructureImportRow);
  if (proposed.empty())
    proposed = QDir(QDir::homePath())
                   .filePath(QString::fromStdString(QzGetApp().GetUnitName() + "文档结构." + ext))
                   .toStdString();
  const std::string file = ChooseStructureFile(false, proposed);
  if (file.empty()) return;
  platform::db::Database* year = QzGetDatabase();
  if (!year || !year->isOpen()) return;
  {
    CQzWaitDlg wait;
    TempDataFile temp;
    // The file is read as an exchange file (load mode 3): the year and the
    // program type in its header are those of the file it was exported
    // from, and structures exported from another year are loaded as well.
    if (temp.Create() && QzGetApp().LoadArchive(temp.db(), file, 3)) {
      wait.Hide();
      if (ImportFrom(temp.db(), year))
        platform::messageBox(StrFormat("已成功地从文件：%s中载入文档结构！", file), "",
                             MsgButtons::Ok, MsgIcon::Information);
    }
  }
  Remember(kQzStructureImportRow, file);
}
