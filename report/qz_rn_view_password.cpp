// The report view's password command: sets or removes the report's
// modify and read-only passwords through dialog 836.

#include "report/bb_password_dlg.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

namespace {
// Binds command 43324 to a dialog that edits the sheet's read and write passwords; the new pair is
// stored only after OK and only if one of them differs.
constexpr int kCmdReportPasswords = 43324;  // "报表加密..."
}

void CQzrnView::MapPasswordCommands() {
  mapCommand(kCmdReportPasswords, [this] { OnReportPasswords(); });
  mapUpdate(kCmdReportPasswords, [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); });
}

void CQzrnView::OnReportPasswords() {
  CQzrnDoc* doc = GetDocument();
  if (!doc || !HasSheet() || IsReadOnly()) return;
  CBbSetPasswordDlg dlg(doc->m_sFilePath, doc->m_data.m_strReadPsd, doc->m_data.m_strWritePsd, this);
  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_strRead == doc->m_data.m_strReadPsd && dlg.m_strWrite == doc->m_data.m_strWritePsd) return;
  doc->m_data.m_strReadPsd = dlg.m_strRead;
  doc->m_data.m_strWritePsd = dlg.m_strWrite;
  // Slot 8 is the counter that page setup raises too; with both passwords unchanged the return
  // above leaves it alone.
  ++doc->m_nChanges[8];
  doc->updateAllViews(nullptr);
}
