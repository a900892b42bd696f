/*
 * Shows the interest table in a window and carries out its commands: stepping down into an account
 * and back up, switching the filters, opening an account's book and posting the interest. Commands
 * that change what is listed set a parameter in the CQzlvDoc3, have it load its rows again, lay
 * the window out anew and then send kHintTableReloaded to the document's other windows. The rows
 * and m_bPosted belong to the document and are shared by its windows, while the caret and
 * m_bCanPost belong to one window. OnPost takes its figures from the shown rows, so it first
 * checks them against a fresh computation.
 */
#include <algorithm>

#include "books/books_template.h"
#include "books/interest_dlg.h"
#include "books/qzlv_doc3.h"
#include "forms/form_data_type.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"

namespace {

// Gives the parent of an account code whose levels are joined by dashes: 101-02-03 gives 101-02. A
// code without a dash gives an empty text, which as m_strAccount stands for the top-level
// accounts.
std::string BeforeLastDash(const std::string& code) {
  const auto at = code.rfind('-');
  return at == std::string::npos ? std::string() : code.substr(0, at);
}

}  // namespace

void InterestRegisterFactories() {
  CXmDataType::SetFactories(128, [] { return new CQzlvDoc3; }, [] { return new CQzlvView3; });
}

CQzlvView3::CQzlvView3() {
  mapCommand(kBack, [this] { OnBack(); });
  mapCommand(kEnter, [this] { OnEnter(); });
  mapCommand(kFind, [this] { OnFind(); });
  mapCommand(kRefresh, [this] { OnRefresh(); });
  mapCommand(kPost, [this] { OnPost(); });
  // The filter commands stay enabled and show a check mark; the ones in the loop after this are
  // greyed by IsCommandEnabled. The id is captured by value because the handlers run long after
  // the loop has ended.
  for (int id : {kStatusA, kStatusB, kNextLevel, kAllLevels, kDropZero}) {
    mapCommand(id, [this, id] { OnToggle(id); });
    mapUpdate(id, [this, id](platform::CommandUi& ui) {
      ui.enable(true);
      ui.check(IsCommandChecked(id));
    });
  }
  for (int id : {kBack, kEnter, kFind, kPost})
    mapUpdate(id, [this, id](platform::CommandUi& ui) { ui.enable(IsCommandEnabled(id)); });
}

void CQzlvView3::SetupLayout() {
  CQzlvDoc3* doc = GetDoc();
  // The total row belongs to the one-level list and goes away when all levels are listed. Reload
  // repeats this rule to see whether the layout has to be rebuilt, so the two must change
  // together.
  m_nFootFormRows = doc && doc->m_nAllLevels == 0 ? 1 : 0;
  CForthView::SetupLayout();
}

void CQzlvView3::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CForthView::FillHeadNoteValue(pDC, field);
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return;
  // Indexed by m_nUnit: 0 day, 1 month, 2 year. The clamp below keeps another value from reading
  // past the table.
  static const char* const kUnitNames[] = {"日 利 率：", "月 利 率：", "年 利 率："};
  const std::string& s = doc->m_strStartDate;
  const std::string& e = doc->m_strEndDate;
  // The fields are matched by the names given in InitDefaultHeadNotes. The document holds the rate
  // per day whatever the unit, so it is converted here to agree with the unit name shown beside
  // it.
  if (field.sNote == "账户代码")
    field.sWords = doc->m_strAccount;
  else if (field.sNote == "账户名称")
    field.sWords = doc->m_strAccountName;
  else if (field.sNote == "利率名称")
    field.sWords = kUnitNames[std::clamp(doc->m_nUnit, 0, 2)];
  else if (field.sNote == "利率")
    field.sWords = InterestRateText(InterestRateInUnit(doc->m_dRate, doc->m_nUnit)) + "‰";
  else if (field.sNote == "计息方法")
    field.sWords = doc->m_nMethod ? "等月法" : "实月法";
  else if (field.sNote == "时间")
    field.sWords = StrPart(s, 0, 4) + "年" + StrPart(s, 4, 2) + "月" + StrPart(s, 6, 2) + "日 至 " + StrPart(e, 0, 4) + "年" +
                   StrPart(e, 4, 2) + "月" + StrPart(e, 6, 2) + "日";
}

void CQzlvView3::PrepareContextMenu(platform::Menu* popup) {
  CQzlvDoc3* doc = GetDoc();
  using platform::MenuItem;
  std::vector<MenuItem> items = {MenuItem::command(kEnter, "子目"), MenuItem::command(kBack, "后退"),
                                 MenuItem::makeSeparator(), MenuItem::command(kNextLevel, "下级同级账户"),
                                 MenuItem::command(kAllLevels, "所有下级账户"), MenuItem::makeSeparator()};
  // The same flag m_nStatusA has two meanings: unreviewed vouchers in double entry, the
  // counterpart account's records otherwise. m_nStatusB is offered only in the second case.
  if (doc && doc->IsDoubleEntry()) {
    items.push_back(MenuItem::command(kStatusA, "包含未核凭证"));
  } else {
    items.push_back(MenuItem::command(kStatusB, "含本账户账簿记录"));
    items.push_back(MenuItem::command(kStatusA, "含对方账户账簿记录"));
  }
  items.push_back(MenuItem::command(kDropZero, "去掉利息为零的账户"));
  items.push_back(MenuItem::makeSeparator());
  items.push_back(MenuItem::command(kFind, "查账"));
  items.push_back(MenuItem::makeSeparator());
  // Same condition as for kPost in IsCommandEnabled; other books do not get the item at all.
  if (doc && doc->m_nSoft == 2) {
    items.push_back(MenuItem::command(kPost, "记账"));
    items.push_back(MenuItem::makeSeparator());
  }
  InsertBooksMenuItems(popup, platform::cmd::EditCut, items);
  InsertBooksMenuItems(popup, platform::cmd::EditSelectAll, {MenuItem::command(kRefresh, "刷新")});
}

std::string CQzlvView3::RowCode(int row) const {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return {};
  const int col = doc->FindShownColumn(CQzlvDoc3::kCode);
  // A row outside the table gives an empty code, so callers may pass the caret row unchecked and
  // treat empty as no account.
  if (col < 0 || row < 0 || row >= static_cast<int>(doc->m_arRows.size())) return {};
  const auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  return col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : std::string();
}

bool CQzlvView3::IsCommandEnabled(int id) {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return false;
  const bool inBody = m_strCaretRegion == "TEXT";
  const bool codeShown = doc->FindShownColumn(CQzlvDoc3::kCode) >= 0;
  switch (id) {
    case kBack: return inBody && codeShown;
    // This reads the database whenever the command's state is asked for. HasSubAccounts answers
    // false on a database error, so the command is then simply greyed.
    case kEnter: return inBody && codeShown && doc->HasSubAccounts(RowCode(m_nCaretRow));
    case kFind: return inBody && QzGetApp().HasPower(doc->m_nSoft == 1 ? "0101" : "0201");
    case kPost:
      // Both columns must be shown because OnPost reads codes and interest from the shown cells.
      // m_bCanPost covers this window, m_bPosted all windows of the document.
      return doc->m_nSoft == 2 && m_bCanPost && !doc->m_bPosted && codeShown &&
             doc->FindShownColumn(CQzlvDoc3::kInterest) >= 0 && QzGetApp().HasPower("0213");
    default: return true;
  }
}

bool CQzlvView3::IsCommandChecked(int id) {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return false;
  switch (id) {
    // This and the next command are two choices over one flag, so exactly one is checked while it
    // is 0 or 1.
    case kNextLevel: return doc->m_nAllLevels == 0;
    case kAllLevels: return doc->m_nAllLevels == 1;
    case kStatusA: return doc->m_nStatusA != 0;
    case kStatusB: return doc->m_nSoft == 2 && doc->m_nStatusB != 0;
    case kDropZero: return doc->m_nDropZero != 0;
    default: return false;
  }
}

// Loads the rows for parameters the caller has just changed and puts the caret on the given row.
// Callers must have made sure that there is a document.
void CQzlvView3::Reload(int caretRow) {
  CQzlvDoc3* doc = GetDoc();
  doc->LoadRows();
  // At least one row has to exist: the clamp of the caret below needs an upper bound that is not
  // under 0.
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  doc->CalcFormulaColumns();  // computed columns over the rows read, as on opening
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  // Only a switch between one level and all levels changes the total row, so other reloads keep
  // the layout.
  if (m_nFootFormRows != (doc->m_nAllLevels == 0 ? 1 : 0)) SetupLayout();
  InvalidateTotals();
  // The list may have become shorter: caret row 12 with 5 rows left becomes row 4.
  m_nCaretRow = std::clamp(caretRow, 0, m_nBodyRows - 1);
  m_strCaretRegion = "TEXT";
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
  // Sent last, when rows and computed columns are complete, because the other windows lay out
  // straight from them.
  doc->updateAllViews(this, kHintTableReloaded);
}

void CQzlvView3::onUpdate(platform::ScrollView* sender, long hint) {
  CForthView::onUpdate(sender, hint);
  CQzlvDoc3* doc = GetDoc();
  // The sending window has already done this work. The others must not load again: the rows are
  // shared and already new.
  if (hint != kHintTableReloaded || sender == this || !doc) return;
  // Done without a test, since the reload may have added or removed the total row.
  SetupLayout();
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  InvalidateTotals();
  // The caret keeps its row number, not its account; it moves only when it would lie past the last
  // row.
  if (m_nCaretRow >= m_nBodyRows) m_nCaretRow = m_nBodyRows - 1;
  LoadCaretCellData();
  RecalcLayout(true);
}

// Does the same steps as Reload, but lays out each time and leaves the caret in its region, so a
// refresh does not move the user into the body.
void CQzlvView3::OnRefresh() {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return;
  doc->LoadRows();
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  doc->CalcFormulaColumns();  // computed columns over the rows read, as on opening
  SetupLayout();
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  InvalidateTotals();
  if (m_nCaretRow >= m_nBodyRows) m_nCaretRow = m_nBodyRows - 1;
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
  doc->updateAllViews(this, kHintTableReloaded);
}

void CQzlvView3::OnBack() {
  CQzlvDoc3* doc = GetDoc();
  if (!doc || doc->m_strAccount.empty() || doc->FindShownColumn(CQzlvDoc3::kCode) < 0) return;
  // p1 is the parent of the caret row's code, worked out before the reload replaces the rows. With
  // 101-02 open and the caret on 101-02-03, p1 is 101-02 and the account listed next is 101. A
  // blank row has no code, so a dash is added to the open account for BeforeLastDash to cut off
  // again, which gives that account itself.
  const std::string p1 = BeforeLastDash(RowCode(m_nCaretRow).empty() ? doc->m_strAccount + "-"
                                                                     : RowCode(m_nCaretRow));
  doc->m_strAccount = BeforeLastDash(p1);
  Reload(0);
  // Looks for the account just left among the rows one level up. It may not be listed, for
  // instance when accounts without interest are dropped; the caret then stays on the first row.
  int row = 0;
  for (int r = 0; r < static_cast<int>(doc->m_arRows.size()); ++r)
    if (RowCode(r) == p1) row = r;
  // Reload(0) has set up the caret for row 0, so the steps that depend on it are repeated for the
  // row found.
  m_nCaretRow = row;
  m_strCaretRegion = "TEXT";
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CQzlvView3::OnEnter() {
  CQzlvDoc3* doc = GetDoc();
  if (!doc || m_strCaretRegion != "TEXT" || doc->FindShownColumn(CQzlvDoc3::kCode) < 0) return;
  const std::string code = RowCode(m_nCaretRow);
  // An account without sub-accounts, or a blank row, leaves the table as it is instead of opening
  // an empty list.
  if (!doc->HasSubAccounts(code)) return;
  // Only the member changes; the remembered texts are not written here, so stepping through the
  // tree does not alter the account they hold.
  doc->m_strAccount = code;
  Reload(0);
}

void CQzlvView3::OnToggle(int id) {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return;
  switch (id) {
    case kNextLevel: doc->m_nAllLevels = 0; break;
    case kAllLevels: doc->m_nAllLevels = 1; break;
    case kStatusA: doc->m_nStatusA = !doc->m_nStatusA; break;
    case kStatusB: doc->m_nStatusB = !doc->m_nStatusB; break;
    case kDropZero: doc->m_nDropZero = !doc->m_nDropZero; break;
    default: return;
  }
  // The caret stays at its row number, which may now show another account.
  Reload(m_nCaretRow);
}

void CQzlvView3::OnFind() {
  CQzlvDoc3* doc = GetDoc();
  if (!doc || doc->FindShownColumn(CQzlvDoc3::kCode) < 0) return;
  const std::string code = RowCode(m_nCaretRow);
  if (code.empty()) return;
  // If no data type is found for these books, or it is of another class, the command does nothing.
  if (auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(doc->m_nSoft)))
    type->OpenEntry(doc->m_nSoft == 1 ? 102 : 122, 0, {"01", "12", code});
}

void CQzlvView3::OnPost() {
  CQzlvDoc3* doc = GetDoc();
  // Asked again here, so a call that arrives after another window has posted does nothing.
  if (!doc || !IsCommandEnabled(kPost)) return;
  // The period may end after the business year (a period remembered from a
  // year whose months follow calendar months, or one typed so): the posting
  // then proposes the year's last day, a date it accepts.
  std::string proposed = doc->m_strEndDate;
  try {
    const std::string last = QzGetMonthDate(doc->m_pDatabase, 12, true);
    // Both are eight-digit dates, so text order is date order: an end of 20250105 against a last
    // day of 20241231 proposes 20241231. If the last day cannot be read, the period's own end is
    // proposed.
    if (last.size() == 8 && proposed > last) proposed = last;
  } catch (const platform::db::Error&) {
  }
  CInterestPostDlg dlg(doc->m_pDatabase, proposed, this);
  if (dlg.DoModal() != IDOK) return;
  const int codeCol = doc->FindShownColumn(CQzlvDoc3::kCode);
  const int interestCol = doc->FindShownColumn(CQzlvDoc3::kInterest);
  // The lambda below checks only the upper bound, so a negative column has to be turned away here.
  if (codeCol < 0 || interestCol < 0) return;
  std::string date, summary;
  dlg.GetResult(&date, &summary);
  std::vector<std::string> codes, interests;
  for (const auto& row : doc->m_arRows) {
    const auto at = [&](int col) {
      return col < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(col)] : std::string();
    };
    // Blank rows are passed over before either list grows, so codes and interests stay paired by
    // index.
    if (at(codeCol).empty()) continue;
    codes.push_back(at(codeCol));
    interests.push_back(at(interestCol));
  }
  CInterestPosting posted;
  // One block covers both the check and the posting, as ShowsCurrentInterest lets database errors
  // through. After an error neither flag is set, so posting can be tried again.
  try {
    // The interest was computed when the rows were loaded. Records entered,
    // changed or posted since (in another window) give another interest:
    // the figures shown would go into the books as if they were current.
    if (!doc->ShowsCurrentInterest()) {
      platform::messageBox(
          "本表计算利息之后，账簿记录已有变动，表中的利息已不是现在的数字，没有记账。\n"
          "请刷新本表，核对利息后再记账。",
          "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
      return;
    }
    posted = PostInterest(doc->m_pDatabase, date, summary, codes, interests, doc->RecordTable(),
                          doc->m_nDirection);
  } catch (const platform::db::Error& e) {
    platform::messageBox(std::string("记账失败，没有写入任何记录：\n") + e.what(), "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return;
  }
  std::string skipped;
  if (!posted.arSkipped.empty()) {
    skipped = "以下账户没有记账：";
    for (const std::string& s : posted.arSkipped) skipped += "\n" + s;
  }
  if (posted.nPosted == 0) {
    // Every row was passed over: nothing was posted, so this is no success,
    // and the view may still post (for instance after showing the lower
    // levels).
    platform::messageBox("没有写入任何记录。" + (skipped.empty() ? "" : "\n" + skipped), "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return;
  }
  platform::messageBox("记账完毕！", "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
  // Some accounts were posted and others not: those left out are named, but the table still counts
  // as posted.
  if (!skipped.empty())
    platform::messageBox(skipped, "", platform::MsgButtons::Ok, platform::MsgIcon::Information);
  // Nothing in this view takes these flags back, not even a refresh.
  m_bCanPost = false;
  doc->m_bPosted = true;
}

bool CQzlvView3::NameInCodeCell(int row, int col, std::string* name) {
  CQzlvDoc3* doc = GetDoc();
  if (!doc) return false;
  const int c = TemplateColumn(col);
  if (c < 0 || c >= static_cast<int>(doc->m_template.arFormula.size())) return false;
  // The last two digits of nType are the column code, so 2 and 102 both mean the code column.
  if (doc->m_template.arFormula[static_cast<std::size_t>(c)].nType % 100 != CQzlvDoc3::kCode) return false;
  if (doc->FindShownColumn(CQzlvDoc3::kName) >= 0) return false;
  if (row < 0 || row >= static_cast<int>(doc->m_arRows.size())) return false;
  const auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  // LoadRows puts the name in this extra cell whether or not the name column is shown. A row too
  // short to have the cell, as a blank one may be, falls back to ordinary text.
  const std::size_t at = static_cast<std::size_t>(doc->m_nColNum + CQzlvDoc3::kExtraName);
  if (at >= cells.size()) return false;
  *name = cells[at];
  return true;
}

std::string CQzlvView3::GetShownCellText(int row, int col) {
  std::string name;
  return NameInCodeCell(row, col, &name) ? name : CForthView::GetShownCellText(row, col);
}

bool CQzlvView3::DrawCellCustom(platform::DrawContext* pDC, int row, int col,
                                const std::string& region) {
  std::string name;
  // False leaves the cell to the ordinary drawing; only body cells that show a name in place of
  // the code are drawn here.
  if (region != "TEXT" || !NameInCodeCell(row, col, &name)) return false;
  // The name column is hidden: the code cell shows the (indented) name.
  DrawCellString(row, col, pDC, name, GetColumnAlign(col), "TEXT", 0);
  return true;
}
