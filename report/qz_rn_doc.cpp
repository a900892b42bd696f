#include "report/qz_rn_doc.h"

#include <algorithm>
#include <utility>

#include "platform/text/gbk.h"

namespace {
QzrnPasswordPrompt& PasswordPrompt() {
  static QzrnPasswordPrompt prompt;
  return prompt;
}
}  // namespace

void QzrnSetPasswordPrompt(QzrnPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

bool QzrnAskReportPassword(const std::string& name, const std::string& password) {
  const QzrnPasswordPrompt& prompt = PasswordPrompt();
  return prompt ? prompt(name, password) : false;
}

CQzrnDoc::CQzrnDoc() = default;
CQzrnDoc::~CQzrnDoc() = default;

void CQzrnDoc::setTitle(const std::string& title) {
  if (platform::text::gbkWidth(title) > 30) {
    platform::Document::setTitle(platform::text::cutToWidth(title, 28) + "...");
  } else {
    platform::Document::setTitle(title);
  }
}

void CQzrnDoc::setPathName(const std::string& path, bool addToRecent) {
  platform::Document::setPathName(path, addToRecent);
}

bool CQzrnDoc::isModified() const {
  if (m_data.m_nRows <= 0 || m_data.m_nCols <= 0 || m_bReadOnly) return false;
  if (m_bSaveToDb ? m_nNo < 0 : m_sFilePath.empty()) return true;
  if (!m_structChanges.empty()) return true;
  return HasChanges();
}

bool CQzrnDoc::HasChanges() const {
  return std::any_of(m_nChanges.begin(), m_nChanges.end(), [](int n) { return n != 0; });
}

bool CQzrnDoc::onNewDocument() { return platform::Document::onNewDocument(); }
bool CQzrnDoc::onOpenDocument(const std::string& path) { return LoadReport(path); }
void CQzrnDoc::onCloseDocument() { platform::Document::onCloseDocument(); }
bool CQzrnDoc::saveModified() { return true; }
bool CQzrnDoc::doFileSave() { return false; }
bool CQzrnDoc::SaveReport(const char*, int) { return false; }

void CQzrnDoc::GetCellAttributes(int, int, QzRect*, QzRect*, std::int32_t*, QzCellPair*,
                                 QzCellPair*, QzCellPair*) const {}
void CQzrnDoc::ResetNew() {}
void CQzrnDoc::ClearChangeState() {}
bool CQzrnDoc::LoadReport(const std::string&) { return false; }
bool CQzrnDoc::OpenFromDatabase() { return false; }
bool CQzrnDoc::OpenFromFile(const std::string&) { return false; }
bool CQzrnDoc::SaveToFile(bool) { return false; }
bool CQzrnDoc::PropagateStructure() { return false; }
bool CQzrnDoc::ApplyStructureChanges(const std::string&, CQzrnData&) { return false; }
bool CQzrnDoc::RefuseIfRelativesOpen() { return false; }
void CQzrnDoc::AfterDatabaseSave() {}
