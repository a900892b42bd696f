/*
 * Connects a module with its document templates and with the list pane that shows their entries.
 * Templates belong to the application; a module finds its own by comparing GetSoft() with m_nSoft,
 * while number 0 is kept for the shared operation log. The pane knows entries by row, so
 * GetEntryByIndex and IndexOfEntry convert between a row and a pair of kind and form number.
 * OpenSelectedEntry goes from the selected row to the entry, checks it again and opens it, whereas
 * OpenEntry starts from the pair and bypasses the pane.
 */
#include "forms/form_data_type.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "forms/form_child_frm.h"
#include "forms/qz_doc.h"
#include "forms/qz_doc_template.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"

namespace {

// A function-local static is built at first use, so the factory can be set without depending on
// the order of static initialization. SetLogFactories must run before RegisterLogTemplate reads
// it.
platform::DocTemplate::DocumentFactory& LogDocumentFactory() {
  static platform::DocTemplate::DocumentFactory f;
  return f;
}
platform::DocTemplate::ViewFactory& LogViewFactory() {
  static platform::DocTemplate::ViewFactory f;
  return f;
}

// The application's table-document templates, in its order.
std::vector<CQzDocTemplate*> QzTemplates() {
  // The pointers are borrowed from the application, which owns the templates. Their order matters,
  // as entry indexes are counted along it.
  std::vector<CQzDocTemplate*> out;
  platform::Application* app = platform::Application::instance();
  if (!app) return out;
  for (const auto& t : app->docTemplates())
    if (auto* q = dynamic_cast<CQzDocTemplate*>(t.get())) out.push_back(q);
  return out;
}

}  // namespace

void CFormDataType::SetLogFactories(platform::DocTemplate::DocumentFactory newDocument,
                                    platform::DocTemplate::ViewFactory newView) {
  LogDocumentFactory() = std::move(newDocument);
  LogViewFactory() = std::move(newView);
}

void CFormDataType::Initialize() {
  Register();
  RegisterLogTemplate();
}

void CFormDataType::Register() { CQzDataType::Register(); }

void CFormDataType::RegisterLogTemplate() {
  platform::Application* app = platform::Application::instance();
  if (!app) return;
  // Each module that is initialized gets here; the first adds the log template and later ones find
  // it and return.
  for (CQzDocTemplate* t : QzTemplates())
    if (t->GetSoft() == 0) return;
  auto log = std::make_unique<CQzDocTemplate>(
      kQzLogResource, LogDocumentFactory(), [] { return new CFormChildFrm; }, LogViewFactory(),
      kQzLogFlag, true);
  log->SetSoft(0);
  log->AddEntry(0, "操作日志", "操作日志查询", 1, "0001", 130, 0);
  app->addDocTemplate(std::move(log));
}

bool CFormDataType::CreatePane(QWidget* parent) {
  auto* list = new CQzTemplateList(m_nSoft, parent);
  m_pPane = list;
  return true;
}

void CFormDataType::RefreshPane() {
  // The cast also gives null while no pane has been created, so a refresh is then skipped.
  auto* list = qobject_cast<CQzTemplateList*>(m_pPane.data());
  if (!list) return;
  // The refill empties the list; the entries selected before are selected
  // again, so that closing a document leaves the box as the user left it.
  std::vector<std::string> texts;
  list->GetSelectedItems(texts);
  std::vector<std::pair<int, int>> selected;
  for (const std::string& text : texts) {
    int nFlag = 0, nForm = 0;
    // An item's text must begin with the kind and the form number. The selection is kept as this
    // pair because row numbers may shift in the refill; text that does not parse is left out.
    if (std::sscanf(text.c_str(), "%d%d", &nFlag, &nForm) == 2) selected.emplace_back(nFlag, nForm);
  }
  list->Refresh();
  list->ClearSelection();
  for (const auto& [nFlag, nForm] : selected) list->SelectEntry(nFlag, nForm);
}

void CFormDataType::LoadPaneState() {
  auto* list = qobject_cast<CQzTemplateList*>(m_pPane.data());
  platform::db::Database* param = QzGetParamDatabase();
  if (!list || !param) return;
  CQzSysCs rec;
  // Without exactly one stored record the list keeps its current style.
  if (CQzSysCs(param).Read(kQzPaneStateGroup, m_nSoft, rec, param) != 1) return;
  // The mask keeps the style within 0 to 3, whatever was stored: 6 becomes 2.
  list->SetViewStyle(StrToInt(rec.m_strCsVal) & 3);
}

void CFormDataType::SavePaneState() {
  auto* list = qobject_cast<CQzTemplateList*>(m_pPane.data());
  platform::db::Database* param = QzGetParamDatabase();
  if (!list || !param) return;
  CQzSysCs row;
  row.Set(kQzPaneStateGroup, m_nSoft, "", std::to_string(list->GetViewStyle() & 3));
  CQzSysCs(param).Replace(row, param);
}

const platform::Menu* CFormDataType::GetContextMenu() {
  // The first popup's items are copied once and then reused. If none are found the cache stays
  // empty, so the next call searches again.
  if (m_contextMenu.empty()) {
    const platform::Menu* menu = platform::resources().menu(m_nMenuID);
    if (!menu) return nullptr;
    for (const platform::MenuItem& item : *menu)
      if (item.popup) {
        m_contextMenu = item.items;
        break;
      }
    if (m_contextMenu.empty()) return nullptr;
  }
  return &m_contextMenu;
}

bool CFormDataType::OpenLogDocument() {
  for (CQzDocTemplate* t : QzTemplates()) {
    if (t->GetSoft() != 0 || t->GetFlag() != kQzLogFlag) continue;
    if (t->Entries().empty()) break;
    // A copy, so clearing bDeletable does not touch the template's own entry.
    CQzTemplateEntry entry = t->Entries().front();
    entry.bDeletable = 0;
    if (t->OpenEntry(entry, true, true, false)) QzGetApp().ShowTemplateBox(false);
    break;
  }
  // True also when no log entry exists or it could not be opened.
  return true;
}

CQzDocTemplate* CFormDataType::FindTemplate(int nFlag) const {
  for (CQzDocTemplate* t : QzTemplates())
    if (t->GetSoft() == m_nSoft && t->GetFlag() == nFlag) return t;
  return nullptr;
}

CQzDocTemplate* CFormDataType::FindEntry(CQzTemplateEntry* entry, int nFlag, int nForm) const {
  for (CQzDocTemplate* t : QzTemplates()) {
    if (t->GetSoft() != m_nSoft || t->GetFlag() != nFlag) continue;
    for (const CQzTemplateEntry& e : t->Entries())
      if (e.nForm == nForm) {
        // Written on a match alone; after a null result the caller's entry is unchanged.
        if (entry) *entry = e;
        return t;
      }
  }
  return nullptr;
}

CQzDocTemplate* CFormDataType::GetEntryByIndex(int index, int* nFlag,
                                               CQzTemplateEntry* entry) const {
  if (index < 0) return nullptr;
  // Counts straight on across the module's templates: with 3 entries in the first and 2 in the
  // second, index 3 is the second template's first entry.
  int n = 0;
  for (CQzDocTemplate* t : QzTemplates()) {
    if (t->GetSoft() != m_nSoft) continue;
    for (const CQzTemplateEntry& e : t->Entries()) {
      if (n++ != index) continue;
      if (nFlag) *nFlag = t->GetFlag();
      if (entry) *entry = e;
      return t;
    }
  }
  return nullptr;
}

// Reverse of GetEntryByIndex, so both must walk templates and entries in the same order and skip
// the same ones.
int CFormDataType::IndexOfEntry(int nFlag, int nForm) const {
  int n = 0;
  for (CQzDocTemplate* t : QzTemplates()) {
    if (t->GetSoft() != m_nSoft) continue;
    for (const CQzTemplateEntry& e : t->Entries()) {
      if (t->GetFlag() == nFlag && e.nForm == nForm) return n;
      ++n;
    }
  }
  return -1;
}

CQzDoc* CFormDataType::OpenEntry(int nFlag, int nForm, const std::vector<std::string>& params) {
  CQzTemplateEntry entry;
  CQzDocTemplate* t = FindEntry(&entry, nFlag, nForm);
  // Fails without a message, unlike OpenSelectedEntry; callers get null for a missing or disabled
  // entry.
  if (!t || !entry.bEnabled) return nullptr;
  return t->OpenEntryWithParams(entry, params, true);
}

int CFormDataType::OpenSelectedEntry(bool bOpen, bool bProps) {
  auto* list = qobject_cast<CQzTemplateList*>(m_pPane.data());
  if (!list) return 0;
  const std::vector<int> rows = list->GetSelectedRows();
  // Nothing is opened unless exactly one row is selected; the caller gets the number of rows. From
  // here on 1 means that one row was handled, even if opening was refused or failed.
  if (rows.size() != 1) return static_cast<int>(rows.size());
  const int index = rows.front();
  if (index < 0) return index;
  int nFlag = 0;
  CQzTemplateEntry entry;
  CQzDocTemplate* t = GetEntryByIndex(index, &nFlag, &entry);
  if (!t) return 1;
  // The box may be older than the year file: another program may have
  // deleted, renumbered or renamed a user template since it was filled. The
  // box is filled again before such an entry is opened, so that one gone
  // from the file is not opened with the kind's default layout (nor that
  // layout stored under its number), and a renamed one opens by its name.
  if (entry.bDeletable) {
    const std::string title = entry.sTitle;
    const int nForm = entry.nForm;
    RefreshPane();
    // Looked up by kind and number, since the row index may have changed in the refill. This also
    // renews entry, so the checks below use its current rights.
    t = FindEntry(&entry, nFlag, nForm);
    if (!t) {
      platform::messageBox(StrFormat("文档模板〔%s〕已不存在！", title), "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return 1;
    }
  }
  // However the entry was asked for (the list's keys and double click, the
  // main window's menu, tool bar and keys), one without the operator's
  // right is refused here, naming the right.
  if (!entry.bEnabled) {
    platform::messageBox(QzMissingRightText(entry.sPower), "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return 1;
  }
  // An open-only entry asked for in another way is passed over without a message.
  if (!bOpen && entry.bOpenOnly) return 1;
  if (t->OpenEntry(entry, bOpen, true, bProps)) {
    // The box is hidden and the pending kinds are cleared after a successful opening only, so a
    // failed one leaves both as they were.
    QzGetApp().ShowTemplateBox(false);
    QzGetApp().PendingKinds().clear();
  }
  return 1;
}
