#include "books/zw_subt_prn.h"

#include <algorithm>

#include "books/books_template.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

std::string ParentCode(const std::string& code) {
  const auto at = code.rfind('-');
  return at == std::string::npos ? std::string() : code.substr(0, at);
}

int LevelsOf(const std::string& code) {
  return code.empty() ? 0 : 1 + static_cast<int>(std::count(code.begin(), code.end(), '-'));
}

}  // namespace

// ---- CZwSubtPrnDoc ----------------------------------------------------------

void CZwSubtPrnDoc::MakeTitle() {
  m_nExtraCells = 0;
  std::vector<std::string>& texts = RememberedTexts();
  if (texts.size() != 1) texts = {""};
  m_strCode = texts[0];
}

void CZwSubtPrnDoc::SetBrowsedCode(const std::string& code) {
  m_strCode = code;
  RememberedTexts() = {code};
}

void CZwSubtPrnDoc::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "账户目录表";
  t->nOpen = 0;
  t->nTopNum = 2;
}

void CZwSubtPrnDoc::InitDefaultColumns(CQzFormTemplate* t) {
  SetBooksColumns(t, {
      {"账户代码/CLASSNOSTRING/LEFT", 2, 1414}, {"账 户 名 称/STRING/LEFT", 3, 4550},
      {"级别/STRING/MID", 4, 404},              {"多栏/STRING/MID", 105, 404},
      {"多栏方向/STRING/MID", 106, 808},        {"数量或外币/STRING/LEFT", 107, 1010},
  });
  CQzDoc::InitDefaultColumns(t);
}

int CZwSubtPrnDoc::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  return code == kCode || code == kName || code == kLevel ? 1 : 2;
}

void CZwSubtPrnDoc::InitDefaultHeadNotes(CQzFormTemplate* t) {
  SetBooksHeadNotes(t, {
      {0, 0, 0, "主体名", "系统生成"},
      {0, 0, 40, "日期", "系统生成"},
      {0, 0, 88, "页码", "第 #pp 页"},
      {0, 0, 89, "套打页码", "#pp"},
      {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},
      {1, 0, 80, "制表员前导", "制表："},
      {1, 0, 88, "操作员(制表)", ""},
  });
}

void CZwSubtPrnDoc::BuildDefaultTopWords(CQzFormTemplate* t) {
  if (t->nTopNum < 2) {
    CQzDoc::BuildDefaultTopWords(t);
    return;
  }
  t->arTopWord.clear();
  BuildTopWordsFor(t, {kCode, kName, kLevel});
  int first = -1;
  std::vector<int> found;
  if (FindAdjacentColumns(this, t, &first, &found, {kMulti, kSide, kAux}) && found.size() == 3) {
    const int h = t->nTopNum / 2;
    CQzFormTopWord w;
    w.Set(first + 1, 1, first + 3, h, "辅  助  核  算");
    t->arTopWord.push_back(w);
    for (int i = 0; i < 3; ++i) {
      const int code = found[static_cast<std::size_t>(i)];
      w.Set(first + 1 + i, h + 1, first + 1 + i, t->nTopNum,
            code == kMulti ? "多栏" : code == kSide ? "多栏方向" : "数量或外币");
      t->arTopWord.push_back(w);
    }
  } else {
    BuildTopWordsFor(t, {kMulti, kSide, kAux});
  }
}

bool CZwSubtPrnDoc::QueryParameters(int) {
  if (m_pDatabase && m_pDatabase->tableExists(AccountTable()) &&
      DaoQueryInt(m_pDatabase, "Select Count(*) From " + AccountTable()) > 0) {
    // The account browsed last is remembered for every year file and
    // account set: where it has no sub-accounts here (another set's code, an
    // account since deleted or left without sub-accounts) the table opens
    // at the nearest account above it that has them, or at the top, rather
    // than as an empty list.
    std::string code = m_strCode;
    while (!code.empty() && !HasSubAccounts(code)) code = ParentCode(code);
    if (code != m_strCode) SetBrowsedCode(code);
    return true;
  }
  platform::messageBox("本年度尚未建立账户目录", "");
  return false;
}

bool CZwSubtPrnDoc::HasSubAccounts(const std::string& code) {
  if (code.empty() || !m_pDatabase) return false;
  CZwSubt record(m_nSoft == 1 ? 1 : 0);
  record.KNO() = code;
  return record.Select(m_pDatabase, 1, 0) > 1;
}

void CZwSubtPrnDoc::LoadRows() {
  CQzWaitDlg wait;
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  bool parentMulti = false;
  if (!m_strCode.empty())
    parentMulti = DaoQueryInt(m_pDatabase, "Select Val(DL) From " + AccountTable() +
                                               " Where Trim(KNO)=" + SqlQuote(m_strCode)) == 1;
  CZwSubt record(m_nSoft == 1 ? 1 : 0);
  record.KNO() = m_strCode;
  std::vector<CQzData> accounts;
  record.ReadChildren(m_pDatabase, accounts);

  std::string marks[14];
  const int browsed = LevelsOf(m_strCode);
  if (browsed < 14) marks[browsed] = parentMulti ? "1" : "0";
  const int cCode = FindShownColumn(kCode), cName = FindShownColumn(kName),
            cLevel = FindShownColumn(kLevel), cMulti = FindShownColumn(kMulti),
            cSide = FindShownColumn(kSide), cAux = FindShownColumn(kAux);
  for (const CQzData& a : accounts) {
    std::vector<std::string> row;
    std::string rowMarks;
    MakeBlankRow(&row, &rowMarks);
    auto set = [&](int col, const std::string& text) {
      if (col >= 0 && col < static_cast<int>(row.size())) row[static_cast<std::size_t>(col)] = text;
    };
    const std::string& dl = a.m_strValue[CZwSubt::kDl];
    const std::string& fz = a.m_strValue[CZwSubt::kFz];
    // An account another program left without a level is at the level of
    // its code, as the tree places it.
    long level = a.m_lValue[CZwSubt::kClas];
    if (level == platform::db::kNullLong) level = LevelsOf(a.m_strValue[CZwSubt::kKno]);
    set(cCode, a.m_strValue[CZwSubt::kKno]);
    set(cName, a.m_strValue[CZwSubt::kNa]);
    set(cLevel, StrFormat("%d", static_cast<int>(level)));
    if (level >= 0 && level < 14) marks[level] = dl;
    set(cMulti, dl == "1" ? "多栏" : "");
    // The side of a column shows only under a parent with the multi-column
    // form (an empty mark, as well as "0", means none).
    const bool underMulti = level >= 1 && level <= 14 && marks[level - 1] == "1";
    set(cSide, underMulti ? (a.m_lValue[CZwSubt::kDlf] == -1 ? "贷" : "借") : "");
    set(cAux, fz == "1" ? "数量核算" : fz == "2" ? "外币核算" : "");
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(rowMarks));
    m_arScaled.push_back(1);
  }
}

// ---- CZwSubtPrnView ---------------------------------------------------------

CZwSubtPrnView::CZwSubtPrnView() {
  mapCommand(kBack, [this] { OnBack(); });
  mapCommand(kForward, [this] { OnForward(); });
  mapCommand(kRefresh, [this] { OnRefresh(); });
  for (int id : {kBack, kForward})
    mapUpdate(id, [this, id](platform::CommandUi& ui) { ui.enable(IsCommandEnabled(id)); });
}

void CZwSubtPrnView::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CForthView::FillHeadNoteValue(pDC, field);
  if (field.sNote == "日期") field.sWords = GetToday("%Y 年 %m 月 %d 日");
}

void CZwSubtPrnView::PrepareContextMenu(platform::Menu* popup) {
  InsertBooksMenuItems(
      popup, platform::cmd::EditCut,
      {platform::MenuItem::command(kForward, "前进"), platform::MenuItem::command(kBack, "后退"),
       platform::MenuItem::makeSeparator()});
  InsertBooksMenuItems(popup, platform::cmd::EditSelectAll,
                       {platform::MenuItem::command(kRefresh, "刷新")});
}

bool CZwSubtPrnView::CaretCode(std::string* code) {
  CZwSubtPrnDoc* doc = GetDoc();
  if (!doc) return false;
  const int col = doc->FindShownColumn(CZwSubtPrnDoc::kCode);
  if (m_strCaretRegion != "TEXT" || col < 0) return false;
  if (m_nCaretRow < 0 || m_nCaretRow >= static_cast<int>(doc->m_arRows.size())) return false;
  *code = doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)][static_cast<std::size_t>(col)];
  return true;
}

bool CZwSubtPrnView::IsCommandEnabled(int id) {
  CZwSubtPrnDoc* doc = GetDoc();
  if (!doc) return false;
  if (id == kBack) return !doc->m_strCode.empty();
  if (id == kForward) {
    std::string code;
    if (!CaretCode(&code)) return false;
    // Asked while a menu is made: a file another program holds leaves the
    // command on, and choosing it says the file is busy.
    try {
      return doc->HasSubAccounts(code);
    } catch (const platform::db::Error&) {
      return true;
    }
  }
  return true;
}

void CZwSubtPrnView::OnBack() {
  CZwSubtPrnDoc* doc = GetDoc();
  if (!doc || doc->m_strCode.empty()) return;
  const int col = doc->FindShownColumn(CZwSubtPrnDoc::kCode);
  if (col < 0) return;
  const std::string left = doc->m_strCode;
  doc->SetBrowsedCode(ParentCode(left));
  // The rows read as on opening (computed columns included); other windows
  // of the table take the new rows too.
  ReloadKeepingShown(left, m_nCaretRow);
  int row = 0;
  for (std::size_t r = 0; r < doc->m_arRows.size(); ++r)
    if (doc->m_arRows[r][static_cast<std::size_t>(col)] == left) {
      row = static_cast<int>(r);
      break;
    }
  m_nCaretRow = row;
  m_strCaretRegion = "TEXT";
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CZwSubtPrnView::OnForward() {
  std::string code;
  if (!CaretCode(&code)) return;
  CZwSubtPrnDoc* doc = GetDoc();
  if (!doc->HasSubAccounts(code)) return;  // a busy file throws: said by the command's guard
  const std::string browsed = doc->m_strCode;
  const int caretRow = m_nCaretRow;
  doc->SetBrowsedCode(code);
  m_nCaretRow = 0;
  // The rows read as on opening (computed columns included); other windows
  // of the table take the new rows too.
  ReloadKeepingShown(browsed, caretRow);
}

void CZwSubtPrnView::OnRefresh() {
  if (CZwSubtPrnDoc* doc = GetDoc()) ReloadKeepingShown(doc->m_strCode, m_nCaretRow);
}

void CZwSubtPrnView::ReloadKeepingShown(const std::string& browsed, int caretRow) {
  CZwSubtPrnDoc* doc = GetDoc();
  CQzDoc::ShownRows shown = doc->KeepShownRows();
  try {
    ReloadRows();
  } catch (const platform::db::Error&) {
    // The rows are cleared before they are read: a read that fails (another
    // program holds the file) puts back the rows and the account browsed,
    // also the one the table reopens at; the command's guard says why.
    doc->PutBackShownRows(std::move(shown));
    doc->SetBrowsedCode(browsed);
    m_nCaretRow = caretRow;
    throw;
  }
}
