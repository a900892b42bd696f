// The report view's page setup command: the sheet's page fields edited
// through dialog 831.

#include <algorithm>

#include "report/bb_page_setup_dlg.h"
#include "platform/framework/command.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

namespace {
constexpr int kCmdPageSetup = 57605;  // "打印页面设置(&L)..."
}

void CQzrnView::MapPageCommands() {
  mapCommand(kCmdPageSetup, [this] { OnPageSetup(); });
  mapUpdate(kCmdPageSetup, [this](platform::CommandUi& ui) { ui.enable(HasSheet()); });
  // Print preview: the report toolbar stays hidden while the preview window
  // is open, not only while its pages are drawn.
  mapCommand(platform::cmd::FilePrintPreview, [this] {
    CQzrnChildFrm* frame = GetFrame();
    QWidget* bar = frame ? frame->m_wndToolBar : nullptr;
    const bool shown = bar && bar->isVisible();
    if (shown) bar->hide();
    filePrint(platform::cmd::FilePrintPreview);
    if (shown) bar->show();
  });
}

void CQzrnView::OnPageSetup() {
  CQzrnDoc* doc = GetDocument();
  if (!doc || !HasSheet()) return;
  CQzrnData& d = doc->m_data;
  CBbPageSetupDlg dlg(this);
  dlg.m_bAcrossFirst = (d.m_nPrintFlags & 1) != 0;
  dlg.m_bDownFirst = !dlg.m_bAcrossFirst;
  dlg.m_bLandscape = d.m_nPrintFlags / 2 != 0;
  dlg.m_bPortrait = !dlg.m_bLandscape;
  dlg.m_colBreaks.assign(d.m_colBreaks.begin(), d.m_colBreaks.end());
  dlg.m_rowBreaks.assign(d.m_rowBreaks.begin(), d.m_rowBreaks.end());
  dlg.m_rcMargins = {d.m_rectBound.left, d.m_rectBound.top, d.m_rectBound.right, d.m_rectBound.bottom};
  dlg.m_rcFixed = {d.m_rectStatic.left, d.m_rectStatic.top, d.m_rectStatic.right, d.m_rectStatic.bottom};
  // The dialog shows the paper as it lies in the printer.
  dlg.m_sizePaper = {d.m_sizePaper.cx, d.m_sizePaper.cy};
  if (dlg.m_bLandscape) std::swap(dlg.m_sizePaper[0], dlg.m_sizePaper[1]);
  // A scale read from a file or table may be anything: keep it in range.
  dlg.m_nScale = std::clamp(d.m_nLpFact, 10, 400);
  dlg.m_nRows = d.m_nRows;
  dlg.m_nCols = d.m_nCols;
  dlg.m_rowHeights.assign(d.m_rowHeights.begin(), d.m_rowHeights.end());
  dlg.m_colWidths.assign(d.m_colWidths.begin(), d.m_colWidths.end());
  if (dlg.DoModal() != IDOK) return;
  d.m_nPrintFlags = (dlg.m_bAcrossFirst ? 1 : 0) + 2 * (dlg.m_bLandscape ? 1 : 0);
  d.m_colBreaks.assign(dlg.m_colBreaks.begin(), dlg.m_colBreaks.end());
  d.m_rowBreaks.assign(dlg.m_rowBreaks.begin(), dlg.m_rowBreaks.end());
  d.m_rectBound = {dlg.m_rcMargins[0], dlg.m_rcMargins[1], dlg.m_rcMargins[2], dlg.m_rcMargins[3]};
  d.m_rectStatic = {dlg.m_rcFixed[0], dlg.m_rcFixed[1], dlg.m_rcFixed[2], dlg.m_rcFixed[3]};
  d.m_sizePaper = {dlg.m_sizePaper[0], dlg.m_sizePaper[1]};
  if (dlg.m_bLandscape) std::swap(d.m_sizePaper.cx, d.m_sizePaper.cy);
  d.m_nLpFact = dlg.m_nScale;
  ++doc->m_nChanges[8];
  doc->updateAllViews(nullptr);
}
