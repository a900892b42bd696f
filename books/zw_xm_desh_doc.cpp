/*
 * Compares two sets of records of one month, side 0 and side 1, by voucher number. MakeTitle
 * restores the remembered parameters, QueryParameters replaces them, and LoadRows turns them into
 * rows: it reads both sides, lets MergeRows build the groups, drops agreeing groups on request and
 * adds the balance lines last. Rows, row marks and m_arScaled run in parallel, so rows are added
 * and removed through helpers that change the three together. A cell past the shown columns, at
 * index m_nColNum, carries side 1's full date, from which the view opens the ledger.
 */
#include "books/zw_xm_desh_doc.h"

#include <algorithm>
#include <cmath>

#include <QApplication>

#include "books/books_template.h"
#include "books/cash_check.h"
#include "books/cash_check_dlg.h"
#include "forms/form_data_type.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

// Group separators are removed because MergeRows reads this text back as a number to continue a
// net.
std::string AmountText(double value) { return StrRemoveSet(FormatNumber(value, 0, 0, 2, 0), ","); }

const char* SideText(double value) {
  return value > 0.000001 ? "借" : value < -0.000001 ? "贷" : "平";
}

// The positions of the shown columns, in this order.
constexpr int kCodes[8] = {CZwXmDeshDoc::kVoucher, CZwXmDeshDoc::kSummary0, CZwXmDeshDoc::kSide0,
                           CZwXmDeshDoc::kAmount0, CZwXmDeshDoc::kDay,      CZwXmDeshDoc::kSummary1,
                           CZwXmDeshDoc::kSide1,   CZwXmDeshDoc::kAmount1};
// Indexes into kCodes and into the cols array LoadRows makes from it, so both lists must keep the
// same order. A negative value in cols means that the column is not shown.
enum : int { cVoucher, cSummary0, cSide0, cAmount0, cDay, cSummary1, cSide1, cAmount1 };

// One side's records in voucher order.
struct SideRecords {
  // Parallel lists: index i names the same record in all five.
  std::vector<std::string> dates, vouchers, summaries;
  std::vector<int> directions;
  std::vector<double> amounts;
  // Cursor of MergeRows; the records before it already stand in rows.
  std::size_t next = 0;
  // Looks at the record under the cursor and no further, so the records of one voucher must be
  // adjacent; a stray later one would open a second group.
  bool HasNext(const std::string& voucher) const {
    return next < vouchers.size() && vouchers[next] == voucher;
  }
};

// A position outside the row is ignored, so callers may pass the negative position of a hidden
// column without a test.
void Put(std::vector<std::string>& row, int col, const std::string& text) {
  if (col >= 0 && static_cast<std::size_t>(col) < row.size()) row[static_cast<std::size_t>(col)] = text;
}

std::string Get(const std::vector<std::string>& row, int col) {
  return col >= 0 && static_cast<std::size_t>(col) < row.size() ? row[static_cast<std::size_t>(col)]
                                                                 : std::string();
}

void AppendRow(CQzDoc& doc, std::vector<std::string>&& row, std::string&& marks) {
  // m_arScaled may be shorter than the rows. Padding it first makes the new 0 land at the new
  // row's index: with 3 rows and an empty list it grows to 3, and the 0 goes to index 3.
  doc.m_arScaled.resize(doc.m_arRows.size(), 0);
  doc.m_arRows.push_back(std::move(row));
  doc.m_arRowMark.push_back(std::move(marks));
  doc.m_arScaled.push_back(0);
}

// The row itself must exist, as its index is not checked; the other two lists are checked because
// they may be shorter.
void EraseRow(CQzDoc& doc, std::size_t at) {
  doc.m_arRows.erase(doc.m_arRows.begin() + static_cast<std::ptrdiff_t>(at));
  if (at < doc.m_arRowMark.size())
    doc.m_arRowMark.erase(doc.m_arRowMark.begin() + static_cast<std::ptrdiff_t>(at));
  if (at < doc.m_arScaled.size())
    doc.m_arScaled.erase(doc.m_arScaled.begin() + static_cast<std::ptrdiff_t>(at));
}

// Groups the records of both sides by voucher number: a group row with each
// side's net direction and amount, then one detail line per record pair.
// A group whose sides hold at most one record each keeps only its group row.
void MergeRows(CQzDoc& doc, const int* cols, SideRecords* sides) {
  // Index of the cell after the last shown column. It exists because MakeTitle asks for one extra
  // cell.
  const int extra = doc.m_nColNum;
  const int summary[2] = {cols[cSummary0], cols[cSummary1]};
  const int side[2] = {cols[cSide0], cols[cSide1]};
  const int amount[2] = {cols[cAmount0], cols[cAmount1]};
  // The cells a side's single record leaves on the first detail line.
  const int own[2][4] = {{cols[cVoucher], cols[cSummary0], cols[cSide0], cols[cAmount0]},
                         {cols[cDay], cols[cSummary1], cols[cSide1], cols[cAmount1]}};
  bool open = false;
  // Kept as an index, since appending a row may reallocate m_arRows and leave a pointer to the
  // group row dangling.
  std::size_t group = 0;
  int count[2] = {0, 0};
  // Each pass closes a finished group, opens the next if needed and adds one detail line. Take
  // voucher 0001 with debits of 100 and 50 on side 0 and a debit of 150 on side 1: pass one adds
  // the group row and a line with 100 and 150, pass two a line with 50, and pass three closes the
  // group with 借 150 on both sides.
  for (;;) {
    if (open) {
      const std::string voucher = Get(doc.m_arRows[group], cols[cVoucher]);
      if (!sides[0].HasNext(voucher) && !sides[1].HasNext(voucher)) {
        // Close the group.
        std::vector<std::string>& head = doc.m_arRows[group];
        for (int s = 0; s < 2; ++s)
          if (count[s] > 1) Put(head, summary[s], StrFormat("共%d条记录", count[s]));
        // Several records may have different days, so none is shown. The extra cell keeps the date
        // of the last one, which still lets the group row open the ledger.
        if (count[1] > 1) Put(head, cols[cDay], "");
        // With at most one record a side there is exactly one detail line, directly below the
        // group row, and it repeats what that row already shows.
        if (count[0] <= 1 && count[1] <= 1) {
          EraseRow(doc, group + 1);
        } else {
          // A lone record is already on the group row, so its copy is blanked while the other
          // side's lines stay. The extra date cell is not among the blanked ones.
          for (int s = 0; s < 2; ++s)
            if (count[s] == 1)
              for (int c : own[s]) Put(doc.m_arRows[group + 1], c, "");
        }
        open = false;
      }
    }
    if (!open) {
      const bool left0 = sides[0].next < sides[0].vouchers.size();
      const bool left1 = sides[1].next < sides[1].vouchers.size();
      // The loop ends here, after the block above has closed the last group.
      if (!left0 && !left1) break;
      std::string voucher;
      // The smaller number opens the group, so a voucher found on one side still gets one: with
      // 0003 and 0005 next, 0003 comes first and side 1 stays blank. The comparison is by text, in
      // which "10" precedes "9", so both lists must be sorted in that order.
      if (left0 && left1)
        voucher = std::min(sides[0].vouchers[sides[0].next], sides[1].vouchers[sides[1].next]);
      else
        voucher = left0 ? sides[0].vouchers[sides[0].next] : sides[1].vouchers[sides[1].next];
      std::vector<std::string> row;
      std::string marks;
      doc.MakeBlankRow(&row, &marks);
      Put(row, cols[cVoucher], voucher);
      AppendRow(doc, std::move(row), std::move(marks));
      group = doc.m_arRows.size() - 1;
      count[0] = count[1] = 0;
      open = true;
    }
    // A detail line with the next record of each side in the group.
    const std::string voucher = Get(doc.m_arRows[group], cols[cVoucher]);
    std::vector<std::string> line;
    std::string marks;
    doc.MakeBlankRow(&line, &marks);
    for (int s = 0; s < 2; ++s) {
      SideRecords& r = sides[s];
      if (!r.HasNext(voucher)) continue;
      // Valid until AppendRow below, which may move the rows.
      std::vector<std::string>& head = doc.m_arRows[group];
      const std::size_t i = r.next;
      if (s == 1) {
        Put(line, extra, r.dates[i]);
        Put(head, extra, r.dates[i]);
        // Drops the six characters of year and month: "20240315" gives "15". A shorter date gives
        // an empty day.
        const std::string day = r.dates[i].size() > 6 ? r.dates[i].substr(6) : std::string();
        Put(line, cols[cDay], day);
        Put(head, cols[cDay], day);
      }
      Put(line, summary[s], r.summaries[i]);
      Put(head, summary[s], r.summaries[i]);
      // The group row itself stores the running net, its sign in the side cell and its size in the
      // amount cell. With 贷 30 there, before becomes -30, and a debit of 50 leaves 借 20.
      double before = StrToDouble(Get(head, amount[s]));
      if (Get(head, side[s]) != "借") before = -before;
      // Rounding to cents after each record keeps binary remainders from piling up, so that equal
      // nets also give equal text for DropAgreeingGroups.
      const double net = std::round((r.directions[i] * r.amounts[i] + before) * 100) / 100;
      Put(head, side[s], SideText(net));
      Put(head, amount[s], AmountText(std::fabs(net)));
      // The detail line shows the record's own direction and amount, sign included, not the net.
      Put(line, side[s], r.directions[i] > 0 ? "借" : r.directions[i] < 0 ? "贷" : "平");
      Put(line, amount[s], AmountText(r.amounts[i]));
      ++r.next;
      ++count[s];
    }
    AppendRow(doc, std::move(line), std::move(marks));
  }
}

// Removes the groups whose two sides agree: the group row and the rows
// without voucher number below it.
void DropAgreeingGroups(CQzDoc& doc, const int* cols) {
  std::size_t i = 0;
  while (i < doc.m_arRows.size()) {
    const std::vector<std::string>& row = doc.m_arRows[i];
    // Agreement is judged on the displayed texts. A group with records on one side stays even if
    // they cancel out, because 平 differs from the other side's blank cell.
    if (Get(row, cols[cVoucher]).empty() || Get(row, cols[cSide0]) != Get(row, cols[cSide1]) ||
        Get(row, cols[cAmount0]) != Get(row, cols[cAmount1])) {
      ++i;
      continue;
    }
    // The index is not advanced after erasing, since the next row has moved into its place. Detail
    // lines carry no voucher number, so the inner loop stops at the next group row.
    EraseRow(doc, i);
    while (i < doc.m_arRows.size() && Get(doc.m_arRows[i], cols[cVoucher]).empty()) EraseRow(doc, i);
  }
}

// The opening line before the first row and the closing line after the last.
void AddBalanceLines(CZwXmDeshDoc& doc, const int* cols) {
  const int summary[2] = {cols[cSummary0], cols[cSummary1]};
  const int side[2] = {cols[cSide0], cols[cSide1]};
  const int amount[2] = {cols[cAmount0], cols[cAmount1]};
  // The first pass makes the opening line and the second the closing line, each with both sides'
  // balances.
  for (int closing = 0; closing < 2; ++closing) {
    std::vector<std::string> row;
    std::string marks;
    doc.MakeBlankRow(&row, &marks);
    for (int s = 0; s < 2; ++s) {
      Put(row, summary[s], closing ? "  期末余额" : "  期初余额");
      // A balance is a sum of amounts with cents: rounded to them, the last
      // bits a sum of large amounts leaves show no side.
      const double value =
          RoundTo(CashCheckOpeningBalance(closing, s, doc.m_strMonth, doc.m_nInclude[s],
                                          doc.m_subject[s].KNO(), doc.m_pDatabase),
                  2);
      Put(row, side[s], SideText(value));
      Put(row, amount[s], AmountText(std::fabs(value)));
    }
    if (closing) {
      AppendRow(doc, std::move(row), std::move(marks));
    } else {
      // Padded to the row count first, so that the insertion at the front shifts every entry along
      // with its row.
      doc.m_arScaled.resize(doc.m_arRows.size(), 0);
      doc.m_arRows.insert(doc.m_arRows.begin(), std::move(row));
      doc.m_arRowMark.insert(doc.m_arRowMark.begin(), std::move(marks));
      doc.m_arScaled.insert(doc.m_arScaled.begin(), 0);
    }
  }
}

}  // namespace

// ---- CZwXmDeshDoc -----------------------------------------------------------

CZwXmDeshDoc::CZwXmDeshDoc() : m_subject{CZwSubt(1), CZwSubt(0)} {}

void CZwXmDeshDoc::MakeTitle() {
  // Reserves the cell in which MergeRows stores side 1's full date.
  m_nExtraCells = 1;
  std::vector<std::string>& texts = RememberedTexts();
  // The order is month, code of side 0, code of side 1, the two include flags and the differences
  // flag, as SetParameters writes it. Any other count replaces the whole list with defaults, and
  // these are stored, since texts is a reference.
  if (texts.size() != 6) texts = {"01", "101", "101", "1", "0", "0"};
  m_strMonth = texts[0];
  // A new object drops the name and other fields left from an earlier subject.
  m_subject[0] = CZwSubt(1);
  m_subject[0].KNO() = texts[1];
  m_subject[1] = CZwSubt(0);
  m_subject[1].KNO() = texts[2];
  m_nInclude[0] = StrToInt(texts[3]);
  m_nInclude[1] = StrToInt(texts[4]);
  m_nOnlyDifferences = StrToInt(texts[5]);
}

void CZwXmDeshDoc::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "会计与出纳对账单";
  t->nOpen = 0;
  t->nTopNum = 2;
}

void CZwXmDeshDoc::InitDefaultColumns(CQzFormTemplate* t) {
  SetBooksColumns(t, {
      {"凭证\\号码/STRING/MID", 101, 404, 0, 0},    {"会计账摘要/STRING/LEFT", 102, 2525, 0, 0},
      {"方向/STRING/MID", 103, 202, 0, 0},          {"会计账金额/NUMBER/RIGHT", 104, 1010, 2, 2},
      {"日期/STRING/MID", 111, 404, 0, 0},          {"出纳账摘要/STRING/LEFT", 112, 2525, 0, 0},
      {"方向/STRING/MID", 113, 202, 0, 0},          {"出纳账金额/NUMBER/RIGHT", 114, 1010, 2, 2},
  });
  CQzDoc::InitDefaultColumns(t);
}

int CZwXmDeshDoc::GetColumnVisibility(CQzFormTemplate* t, int index) {
  // The last two digits are the column code: 112 gives 12, kSummary1.
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  // The summaries and the date may be hidden by the user.
  return code == kSummary0 || code == kDay || code == kSummary1 ? 2 : 1;
}

void CZwXmDeshDoc::InitDefaultHeadNotes(CQzFormTemplate* t) {
  SetBooksHeadNotes(t, {
      {0, 0, 1, "科目", "系统生成"},       {0, 0, 45, "日期", "系统生成"},
      {0, 0, 90, "页码", "第 #pp 页"},     {0, 0, 91, "套打页码", "#pp"},
      {1, 0, 0, "主管前导", "主管："},     {1, 0, 10, "主管名", "系统生成"},
      {1, 0, 60, "会计", "会计：________"}, {1, 0, 80, "出纳", "出纳：________"},
  });
}

void CZwXmDeshDoc::SetParameters(const std::string& month, const std::string& code0,
                                 const std::string& code1, int include0, int include1,
                                 int onlyDifferences) {
  // Sets the codes but not the names; QueryParameters copies those from the dialog afterwards.
  m_strMonth = month;
  m_subject[0].KNO() = code0;
  m_subject[1].KNO() = code1;
  m_nInclude[0] = include0;
  m_nInclude[1] = include1;
  m_nOnlyDifferences = onlyDifferences;
  std::vector<std::string>& texts = RememberedTexts();
  texts = {month, code0, code1, StrFormat("%d", include0), StrFormat("%d", include1),
           StrFormat("%d", onlyDifferences)};
}

bool CZwXmDeshDoc::QueryParameters(int) {
  if (!QzGetApp().FindDataType(1)) {
    platform::messageBox("没有复式账模块！", "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  // The replacement must store its answers itself, for instance through SetParameters, because
  // nothing is copied after it returns.
  if (m_fnQuery) return m_fnQuery(*this);
  CCashCheckDlg dlg(m_subject[0], m_subject[1], m_nInclude[0], m_nInclude[1], m_nOnlyDifferences,
                    m_strMonth, m_pDatabase, QApplication::activeWindow());
  if (dlg.DoModal() != IDOK) return false;
  SetParameters(dlg.m_strMonth, dlg.m_subject[0].KNO(), dlg.m_subject[1].KNO(), dlg.m_bInclude[0],
                dlg.m_bInclude[1], dlg.m_bOnlyDifferences);
  m_subject[0].NA() = dlg.m_subject[0].NA();
  m_subject[1].NA() = dlg.m_subject[1].NA();
  return true;
}

void CZwXmDeshDoc::LoadRows() {
  CQzWaitDlg wait;
  // Cleared before the early returns below, so that a load without a database or a needed column
  // leaves an empty document rather than old rows.
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  m_strFullName.clear();
  if (!m_pDatabase) return;
  try {
    // A separate object is used for the name lookup, so that Select does not fill m_subject[1].
    CZwSubt account(0);
    account.KNO() = m_subject[1].KNO();
    account.Select(m_pDatabase, 0, 0);
    std::vector<std::string> codes, names;
    account.GetNamePath(m_pDatabase, m_strFullName, codes, names);

    int cols[8];
    for (int i = 0; i < 8; ++i) cols[i] = FindShownColumn(kCodes[i]);
    SideRecords sides[2];
    for (int s = 0; s < 2; ++s)
      LoadCashCheckRows(s, m_strMonth, m_nInclude[s], m_subject[s].KNO(), sides[s].dates,
                        sides[s].vouchers, sides[s].summaries, sides[s].directions,
                        sides[s].amounts, m_pDatabase);
    // MergeRows keeps the group key and the running nets in these five cells, so it cannot work
    // with one of them hidden. GetColumnVisibility returns 1 for the same five.
    for (int c : {cVoucher, cSide0, cAmount0, cSide1, cAmount1})
      if (cols[c] < 0) return;
    MergeRows(*this, cols, sides);
    // Must come before the balance lines: these have no voucher number, so the closing line would
    // be erased as part of a dropped last group.
    if (m_nOnlyDifferences) DropAgreeingGroups(*this, cols);
    AddBalanceLines(*this, cols);
  } catch (const platform::db::Error& e) {
    // Set during OnRefresh alone. In other loads a failure discards the rows built so far, so no
    // half-finished comparison stays on screen.
    if (m_shownBefore) {
      PutBackShownRows(std::move(m_shownBefore->rows));
      m_strFullName = std::move(m_shownBefore->fullName);
    } else {
      m_arRows.clear();
      m_arRowMark.clear();
      m_arScaled.clear();
    }
    platform::messageBox(std::string("读取对账数据失败：\n") + e.what(), "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
  }
}

// ---- CZwXmDeshView ----------------------------------------------------------

CZwXmDeshView::CZwXmDeshView() {
  mapCommand(kVoucherCmd, [this] { OnVoucher(); });
  mapCommand(kLedgerCmd, [this] { OnLedger(); });
  mapCommand(kRefresh, [this] { OnRefresh(); });
}

std::string CZwXmDeshView::CaretCell(int col) const {
  CZwXmDeshDoc* doc = GetDoc();
  if (!doc || col < 0 || m_nCaretRow < 0 || m_nCaretRow >= static_cast<int>(doc->m_arRows.size()))
    return {};
  return Get(doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)], col);
}

void CZwXmDeshView::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  // The base class runs first, so the two texts set below replace its values.
  CForthView::FillHeadNoteValue(pDC, field);
  CZwXmDeshDoc* doc = GetDoc();
  if (!doc) return;
  if (field.sNote == "日期")
    field.sWords = StrFormat("%d年%s月", QzGetApp().GetYear(), doc->m_strMonth);
  else if (field.sNote == "科目")
    field.sWords = "科目：" + doc->m_strFullName;
}

void CZwXmDeshView::PrepareContextMenu(platform::Menu* popup) {
  InsertBooksMenuItems(popup, platform::cmd::EditCut,
                       {platform::MenuItem::command(kVoucherCmd, "查凭证"),
                        platform::MenuItem::command(kLedgerCmd, "查单式账"),
                        platform::MenuItem::makeSeparator()});
  InsertBooksMenuItems(popup, platform::cmd::EditSelectAll,
                       {platform::MenuItem::command(kRefresh, "刷新")});
}

bool CZwXmDeshView::IsCommandEnabled(int id) {
  CZwXmDeshDoc* doc = GetDoc();
  switch (id) {
    case kVoucherCmd: {
      // Vouchers belong to the double-entry module (its item 14).
      if (!doc || !QzGetApp().FindDataType(1) || !QzGetApp().HasPower("0114")) return false;
      const int col = doc->FindShownColumn(CZwXmDeshDoc::kVoucher);
      return col < 0 || !CaretCell(col).empty();
    }
    case kLedgerCmd:
      // The extra cell is filled where side 1 has a record, so the command stays off on balance
      // lines and on lines with side 0 alone.
      return doc && QzGetApp().HasPower("0213") && !CaretCell(doc->m_nColNum).empty();
    default:
      return CForthView::IsCommandEnabled(id);
  }
}

void CZwXmDeshView::OnVoucher() {
  CZwXmDeshDoc* doc = GetDoc();
  if (!doc) return;
  // Detail and balance lines have no voucher number, so this works from a group row.
  const std::string voucher = CaretCell(doc->FindShownColumn(CZwXmDeshDoc::kVoucher));
  if (voucher.empty()) return;
  // The key joins month and voucher, such as "03_0012". Without a registered module 1 of this type
  // nothing happens.
  if (auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(1)))
    type->OpenEntry(100, 0, {doc->m_strMonth + "_" + voucher});
}

void CZwXmDeshView::OnLedger() {
  CZwXmDeshDoc* doc = GetDoc();
  if (!doc) return;
  const std::string date = CaretCell(doc->m_nColNum);
  if (date.empty()) return;
  // Passes year and month, "202403" from "20240315", and the account code of side 1.
  if (auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(2)))
    type->OpenEntry(120, 0, {date.substr(0, 6), doc->m_subject[1].KNO()});
}

void CZwXmDeshView::OnRefresh() {
  CZwXmDeshDoc* doc = GetDoc();
  if (!doc) return;
  // The copy must be taken before the reload clears the rows, and is dropped afterwards so that a
  // later failed load cannot bring back outdated lines.
  doc->m_shownBefore = CZwXmDeshDoc::Shown{doc->KeepShownRows(), doc->m_strFullName};
  ReloadRows();
  doc->m_shownBefore.reset();
}
