// The format bar's combos and the font commands of the report view: font
// name, size and zoom chosen in the bar, the font dialog (43301) and the
// bold, italic and underline toggles (32787, 43308, 43309); and keeping the
// bar in step with the current cell.

#include <QComboBox>

#include "foundation/qz_rich_text.h"
#include "platform/framework/child_frame.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"
#include "report/bb_format_dlg.h"
#include "ui/qz_font_dlg.h"

namespace {

// The string is read as pairs of kQzEsc and a letter. Stepping by two keeps the scan on pair
// boundaries, so a letter is never taken for an escape. An empty string or a lone trailing byte
// yields false.
bool HasCode(const std::string& mixed, char letter) {
  for (std::size_t i = 0; i + 1 < mixed.size(); i += 2)
    if (mixed[i] == kQzEsc && mixed[i + 1] == letter) return true;
  return false;
}

// The braces matter: they build a string of two characters, whereas parentheses would select the
// constructor taking a count and a fill character.
std::string Code(char letter) { return std::string{kQzEsc, letter}; }

// The report view that a frame's format bar works for: the active pane.
CQzrnView* ActivePane(CQzrnChildFrm* frame) {
  // The active view may be missing or of another class; then the frame's first pane stands in, and
  // a frame without panes gives null, which callers must test.
  if (auto* v = qobject_cast<CQzrnView*>(frame->activeView())) return v;
  const std::vector<CQzrnView*> panes = frame->Panes();
  return panes.empty() ? nullptr : panes.front();
}

}  // namespace

void CQzrnView::MapFormatCommands() {
  mapCommand(43301, [this] { OnFormatFont(); });
  mapUpdate(43301, [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); });
  mapCommand(32787, [this] { OnBold(); });
  mapCommand(43308, [this] { OnItalic(); });
  mapCommand(43309, [this] { OnUnderline(); });
  // Builds one update handler per toggle from a pointer to the document's flag. The inner lambda
  // copies this and flag, so it stays valid after MapFormatCommands returns. The check mark shows
  // what UpdateFormatBar or ToggleStyle last stored.
  auto style = [this](bool CQzrnDoc::*flag) {
    return [this, flag](platform::CommandUi& ui) {
      OnUpdateEditCommand(ui);
      const CQzrnDoc* doc = GetDocument();
      ui.check(doc && doc->*flag);
    };
  };
  mapUpdate(32787, style(&CQzrnDoc::m_bBold));
  mapUpdate(43308, style(&CQzrnDoc::m_bItalic));
  mapUpdate(43309, style(&CQzrnDoc::m_bUnderline));
  // The position in this array is the style number passed to ApplyLineStyle and its index into
  // kPresets, so both lists must keep the same order: 43336 is style 0 and 33354 is style 8.
  const int lineCommands[9] = {43336, 43337, 43338, 43339, 43340, 43341, 43342, 43343, 33354};
  for (int i = 0; i < 9; ++i) {
    mapCommand(lineCommands[i], [this, i] { ApplyLineStyle(i); });
    mapUpdate(lineCommands[i], [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); });
  }
  // Style -1 selects no preset; it makes ApplyLineStyle ask through the line dialog.
  mapCommand(43303, [this] { ApplyLineStyle(-1); });
  mapUpdate(43303, [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); });
}

void CQzrnView::OnUpdateEditCommand(platform::CommandUi& ui) { ui.enable(HasSheet() && !IsReadOnly()); }

void CQzrnView::ConnectFormatBar() {
  CQzrnChildFrm* frame = GetFrame();
  if (!frame || !frame->m_pFormatBar) return;
  CQzrnFormatBar* bar = frame->m_pFormatBar;
  // The mark sits on the bar, not on the view, because the panes of a frame share one bar. Without
  // it a second call would connect the combos again, and one choice would be applied twice.
  if (bar->property("qzConnected").toBool()) return;
  bar->setProperty("qzConnected", true);
  // A confirmed choice (an item picked from the list, or Enter in the edit)
  // is applied by the active pane; a list opened and dismissed sends nothing.
  auto route = [frame](void (CQzrnView::*closeUp)()) {
    // The pane is looked up when the choice is made, not when connecting, so the combos follow the
    // active pane. OnComboSelEndOk has to come first, as the close-up handlers change nothing
    // unless its flag is set.
    return [frame, closeUp](int) {
      if (CQzrnView* v = ActivePane(frame)) {
        v->OnComboSelEndOk();
        (v->*closeUp)();
      }
    };
  };
  // With the frame as context object, the connections last as long as bar and frame do, not just
  // as long as the pane that happened to make them.
  connect(bar->m_pFontNameCombo, &QComboBox::activated, frame, route(&CQzrnView::OnFontNameCloseUp));
  connect(bar->m_pFontSizeCombo, &QComboBox::activated, frame, route(&CQzrnView::OnFontSizeCloseUp));
  connect(bar->m_pZoomCombo, &QComboBox::activated, frame, route(&CQzrnView::OnZoomCloseUp));
}

void CQzrnView::OnComboSelEndOk() { m_bComboSelected = true; }

CQzrnFormatBar* CQzrnView::FormatBar() const {
  CQzrnChildFrm* frame = GetFrame();
  return frame ? frame->m_pFormatBar : nullptr;
}

void CQzrnView::OnFontNameCloseUp() {
  CQzrnFormatBar* bar = FormatBar();
  if (!HasSheet() || !bar) return;
  // Focus goes back to the sheet before the flag is tested, so it returns even when no choice is
  // pending.
  setFocus();
  if (!m_bComboSelected) return;
  // The flag is used up here, so one confirmed choice is applied at most once.
  m_bComboSelected = false;
  const int index = bar->m_pFontNameCombo->currentIndex();
  if (index < 0) return;
  LOGFONT font;
  std::uint32_t color = 0;
  std::string mixed;
  // The selection's present font is the starting point; only the face is replaced, and the code
  // passed on names just that attribute.
  GetDocument()->GetSelectionFormat(font, color, mixed);
  font.lfFaceName = bar->m_pFontNameCombo->itemText(index).toStdString();
  ApplyFontChange(font, color, Code(qz_code::kFace));
}

void CQzrnView::OnFontSizeCloseUp() {
  CQzrnFormatBar* bar = FormatBar();
  if (!HasSheet() || !bar) return;
  setFocus();
  if (!m_bComboSelected) return;
  m_bComboSelected = false;
  const int index = bar->m_pFontSizeCombo->currentIndex();
  if (index < 0) return;
  bool ok = false;
  // An entry such as " 12 " gives 12, while "10.5" or a word fails to convert and leaves the font
  // as it was.
  const int size = bar->m_pFontSizeCombo->itemText(index).trimmed().toInt(&ok);
  if (!ok || size <= 0) return;
  LOGFONT font;
  std::uint32_t color = 0;
  std::string mixed;
  GetDocument()->GetSelectionFormat(font, color, mixed);
  font.lfHeight = size;
  ApplyFontChange(font, color, Code(qz_code::kSize));
}

void CQzrnView::OnZoomCloseUp() {
  CQzrnFormatBar* bar = FormatBar();
  if (!HasSheet() || !bar) return;
  setFocus();
  if (!m_bComboSelected) return;
  m_bComboSelected = false;
  CQzrnDoc* doc = GetDocument();
  // The zoom list is taken to run in steps of 25: index 0 gives 25 and index 3 gives 100. With
  // nothing selected the index is -1 and the result 0, which the next test rejects.
  const int zoom = 25 * (bar->m_pZoomCombo->currentIndex() + 1);
  if (zoom == doc->m_data.m_nScrFact || zoom <= 0) return;
  doc->m_data.m_nScrFact = zoom;
  RedrawAllPanes(true);
  EnsureCellVisible(true);
  doc->m_nChanges[8] += 1;
  doc->updateAllViews(this);
}

void CQzrnView::UpdateFormatBar() {
  CQzrnDoc* doc = GetDocument();
  CQzrnFormatBar* bar = FormatBar();
  if (!doc || !HasSheet()) return;
  LOGFONT font;
  std::uint32_t color = 0;
  std::string mixed;
  doc->GetSelectionFormat(font, color, mixed);
  if (bar) {
    // A mixed face becomes an empty string and so index -1, which blanks the combo; a face absent
    // from the list ends the same way. Setting the index from code does not emit activated, so no
    // font change is triggered.
    const QString face = HasCode(mixed, qz_code::kFace) ? QString() : QString::fromStdString(font.lfFaceName);
    bar->m_pFontNameCombo->setCurrentIndex(face.isEmpty() ? -1 : bar->m_pFontNameCombo->findText(face, Qt::MatchExactly));
    const QString size = HasCode(mixed, qz_code::kSize) ? QString() : QString::number(font.lfHeight);
    bar->m_pFontSizeCombo->setCurrentIndex(size.isEmpty() ? -1 : bar->m_pFontSizeCombo->findText(size, Qt::MatchExactly));
  }
  // These flags are stored even without a bar, since the command updates read them. A mixed
  // selection counts as not bold, and so does any weight other than exactly 700.
  doc->m_bBold = !HasCode(mixed, qz_code::kBoldOn) && font.lfWeight == 700;
  doc->m_bItalic = !HasCode(mixed, qz_code::kItalicOn) && font.lfItalic;
  doc->m_bUnderline = !HasCode(mixed, qz_code::kUnderlineOn) && font.lfUnderline;
  QzCellPair codes;
  bool sameH = true, sameV = true, several = false;
  doc->GetRangeAlignment(codes, sameH, sameV, several);
  // -1 stands for no common alignment, either because the cells differ or because the code itself
  // is negative.
  doc->m_nHorzAlign = sameH && codes.first >= 0 ? codes.first : -1;
  doc->m_nVertAlign = sameV && codes.second >= 0 ? codes.second : -1;
  if (CQzrnChildFrm* frame = GetFrame()) {
    frame->OnCaretCellChanged(this);
    // Runs last so that the buttons are refreshed from the flags set above.
    frame->updateCommandUi();
  }
}

void CQzrnView::OnFormatFont() {
  if (!HasSheet() || IsReadOnly()) return;
  LOGFONT font;
  std::uint32_t color = 0;
  std::string mixed;
  GetDocument()->GetSelectionFormat(font, color, mixed);
  CQzFontDlg dlg(font, color, mixed, this);
  if (dlg.DoModal() != IDOK) return;
  platform::Rgb chosen = color;
  std::string codes;
  dlg.GetResult(&font, &chosen, &codes);
  ApplyFontChange(font, chosen, codes);
}

void CQzrnView::ToggleStyle(int which) {
  if (!HasSheet() || IsReadOnly()) return;
  setFocus();
  CQzrnDoc* doc = GetDocument();
  LOGFONT font;
  std::uint32_t color = 0;
  std::string mixed;
  doc->GetSelectionFormat(font, color, mixed);
  std::string code;
  if (which == 0) {
    // A mixed selection counts as off, so the first toggle turns bold on for all of it: weight 700
    // with kBoldOn. The next finds a uniform 700 and goes to 400 with kBoldOff.
    doc->m_bBold = !(!HasCode(mixed, qz_code::kBoldOn) && font.lfWeight == 700);
    font.lfWeight = doc->m_bBold ? 700 : 400;
    code = Code(doc->m_bBold ? qz_code::kBoldOn : qz_code::kBoldOff);
  } else if (which == 1) {
    doc->m_bItalic = !(!HasCode(mixed, qz_code::kItalicOn) && font.lfItalic);
    font.lfItalic = doc->m_bItalic ? 1 : 0;
    code = Code(doc->m_bItalic ? qz_code::kItalicOn : qz_code::kItalicOff);
  } else {
    doc->m_bUnderline = !(!HasCode(mixed, qz_code::kUnderlineOn) && font.lfUnderline);
    font.lfUnderline = doc->m_bUnderline ? 1 : 0;
    code = Code(doc->m_bUnderline ? qz_code::kUnderlineOn : qz_code::kUnderlineOff);
  }
  ApplyFontChange(font, color, code);
}

void CQzrnView::OnBold() { ToggleStyle(0); }
void CQzrnView::OnItalic() { ToggleStyle(1); }
void CQzrnView::OnUnderline() { ToggleStyle(2); }

void CQzrnView::ApplyLineStyle(int style) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly() || style < -1 || style > 8) return;
  CQzrnDoc::RangeLines values;
  CQzrnDoc::RangeLineFlags same;
  if (!doc->GetRangeLines(values, same)) return;
  const CQzrnData& d = doc->m_data;
  // Lines, colours and backgrounds are copied by value because d refers to the live data;
  // SetRangeLines changes the document, and the undo record needs the state from before.
  const std::vector<QzCellPair> lines = d.m_gridLines;
  const std::vector<QzColorPair> colors = d.m_gridColors;
  const std::vector<QzCellAttr> bk = d.m_cellBkColors;
  CQzrnDoc::RangeLines v;
  CQzrnDoc::RangeLineFlags set;
  if (style < 0) {
    CBbLineDlg dlg(values, same, this);
    // Cancelling leaves here, before anything in the document has changed.
    if (dlg.DoModal() != IDOK) return;
    dlg.GetResult(v, set);
  } else {
    // Frame style (-1 kept), frame colour set, inner style (-1 kept).
    struct Preset {
      int frame;
      bool frameColor;
      int inner;
    };
    // Style 3, {2, true, -1}, gives the frame style 2 and colour 0 and leaves the inner lines
    // alone. Style 5, {-1, false, 2}, touches only the inner lines.
    static constexpr Preset kPresets[9] = {{2, true, 1},  {2, true, 0},  {1, true, 1},
                                           {2, true, -1}, {1, true, -1}, {-1, false, 2},
                                           {-1, false, 1}, {-1, false, 0}, {0, false, 0}};
    const Preset& p = kPresets[style];
    for (int i = 0; i < 4; ++i) {
      v.styles[i] = p.frame;
      // A value counts only where its flag in set is true, so the -1 stored for a kept style is
      // never meant as a style.
      set.styles[i] = p.frame >= 0;
      v.colors[i] = 0;
      set.colors[i] = p.frameColor;
    }
    v.inner = p.inner;
    set.inner = p.inner >= 0;
    v.innerColor = 0;
    // Inner colour follows the inner style, unlike the frame: style 8 resets the inner colour to 0
    // but keeps the frame colours.
    set.innerColor = p.inner >= 0;
  }
  doc->SetRangeLines(v, set);
  RedrawAllPanes(false);
  ReportUndoRecord rec;
  // An undo step is pushed only when BuildLineUndo reports one from the earlier copies.
  if (doc->BuildLineUndo(lines, colors, bk, rec)) doc->PushUndo(std::move(rec), true, true, true);
  AfterEdit();
}
