#include "ledger/qzlv_doc1.h"

#include <QApplication>

#include <algorithm>

#include <cmath>

#include "forms/form_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/wb_currency.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_dlg.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "platform/services/services.h"

namespace {

std::string Trimmed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

struct Column {
  int code, fact, less, more;
  const char* text;
  bool auxOnly;
};

const Column kColumns[] = {
    {1, 202, 0, 0, "日/STRING 0123456789/MID", false},
    {4, 404, 0, 0, "凭证\\号码/STRING 0123456789/MID", false},
    {2, 3040, 0, 0, "摘      要/MDBSTRING/LEFT", false},
    {10, 1014, 0, 4, "外币或\\数量/NUMBER/RIGHT", true},
    {14, 1014, 2, 4, "汇率或\\单价/NUMBER/RIGHT", true},
    {20, 1214, 2, 2, "借方金额/NUMBER/RIGHT", false},
    {22, 1214, 2, 2, "贷方金额/NUMBER/RIGHT", false},
    {3, 401, 0, 0, "对账/STRING 012/LEFT", false},
};

}  // namespace

CQzlvDoc1::CQzlvDoc1() = default;

void CQzlvDoc1::MakeTitle() {
  if (m_bFirst) {
    m_entry.nForm = 0;
    m_bFirst = false;
  }
  m_nExtraCells = kExtraCount;
  std::vector<std::string>& texts = Remembered();
  if (texts.size() != 4) {
    const platform::LocalDateTime now = platform::clockService().localNow();
    texts = {StrFormat("%d", now.year), StrFormat("%02d", now.month), "", "0"};
  }
}

void CQzlvDoc1::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "按户数据录入";
  t->nOpen = 0;
  t->nTopNum = 2;
}

void CQzlvDoc1::InitDefaultColumns(CQzFormTemplate* t) {
  t->arFormula.clear();
  for (const Column& c : kColumns) {
    if (c.auxOnly && t->nForm == 0) continue;
    CQzFormFormula f;
    f.Set(100 + c.code, c.fact, c.less, c.more, c.text);
    t->arFormula.push_back(f);
  }
  CQzDoc::InitDefaultColumns(t);
}

int CQzlvDoc1::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  if ((code >= 1 && code <= 4) || code == kDebit || code == kCredit) return 1;
  if (code == kQuantity || code == kRate) return t->nForm != 0 ? 1 : 0;
  return 2;
}

void CQzlvDoc1::InitDefaultHeadNotes(CQzFormTemplate* t) {
  struct Note {
    int tail, row, col;
    const char *note, *words;
  } notes[] = {
      {0, 0, 1, "账户代码前导", "账户代码："}, {0, 0, 10, "账户代码", "系统生成"},
      {0, 1, 1, "账户名称前导", "账户名称："}, {0, 1, 10, "账户名称", "系统生成"},
      {0, 2, 1, "辅助核算前导", "辅助核算："}, {0, 2, 10, "辅助核算", "系统生成"},
      {0, 2, 44, "时间", "系统生成"},           {0, 2, 90, "页码", "第 #pp 页"},
      {0, 2, 91, "套打页码", "#pp"},            {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},         {1, 0, 20, "记账员前导", "记账："},
      {1, 0, 26, "操作员(记账)", ""},           {1, 0, 40, "出纳员前导", "出纳："},
      {1, 0, 46, "操作员(出纳)", ""},           {1, 0, 60, "月初余额", "系统生成"},
      {1, 0, 80, "月末余额", "系统生成"},
  };
  t->arHeadNote.clear();
  for (const Note& n : notes) {
    CQzFormHeadNote h;
    h.Set(n.tail, n.row, n.col, 1, 0, n.note, n.words);
    t->arHeadNote.push_back(h);
  }
}

bool CQzlvDoc1::IsReadOnly() {
  // Without the right of data entry the document is read-only, whatever
  // path opened it.
  if (!QzGetApp().HasPower("0213")) return true;
  const std::vector<std::string>& texts = Remembered();
  return texts.size() > 3 && texts[3] == "1";
}

bool CQzlvDoc1::SetParameters(std::vector<std::string> params) {
  if (params.size() != 2) return false;
  const std::string& month = params[0];
  const int year = StrToInt(Trimmed(month.substr(0, std::min<std::size_t>(4, month.size()))));
  if (std::abs(year - QzGetApp().GetYear()) > 1) return false;
  const std::string mm = month.size() > 4 ? month.substr(4) : std::string();
  if (mm < "01" || mm > "12") return false;
  CZwSubt account;
  account.KNO() = params[1];
  if (params[1].empty() || account.Select(m_pDatabase, 1, 0) != 1) return false;
  m_strMonth = month;
  m_strAccount = params[1];
  return true;
}

bool CQzlvDoc1::QueryParameters(int bOpened) {
  if (!bOpened) return true;
  if (m_fnQuery) return m_fnQuery(*this);
  CEntryByAccountDlg dlg(m_pDatabase, QApplication::activeWindow(), Remembered());
  if (dlg.DoModal() != IDOK) return false;
  m_strAccount = dlg.m_strAccount;
  Remembered() = dlg.GetRemembered();
  m_strMonth = dlg.GetMonth();
  return true;
}

void CQzlvDoc1::NewData() { AppendBlankRow(); }

void CQzlvDoc1::LoadRows() {
  CZwSubt account;
  account.KNO() = m_strAccount;
  account.Select(m_pDatabase, 0, 0);
  m_strName = account.NA();
  m_strFz = account.FZ().empty() ? std::string("0") : account.FZ();
  m_strAux.clear();
  if (m_strFz == "1") m_strAux = account.FZN();
  if (m_strFz == "2") m_strAux = GetCurrencyName(account.FZN(), m_pDatabase);
  m_nAux = m_strFz != "0" ? 2 : 0;
  std::vector<CEntryRow> rows;
  LoadEntryRows(m_strAccount, m_strMonth, rows, m_pDatabase, true);
  if (rows.empty()) rows.emplace_back();
  m_dOpening = MonthOpeningBalance(m_strAccount, m_strMonth, m_pDatabase);
  m_entry.nForm = StrToInt(m_strFz);
  LoadTemplate();
  FillRows(rows);
}

void CQzlvDoc1::FillRows(const std::vector<CEntryRow>& rows) {
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  const std::string me = QzGetApp().GetOperatorNo();
  const int day = FindShownColumn(kDay), summary = FindShownColumn(kSummary),
            mark = FindShownColumn(kMark), voucher = FindShownColumn(kVoucher),
            quantity = FindShownColumn(kQuantity), rate = FindShownColumn(kRate),
            debit = FindShownColumn(kDebit), credit = FindShownColumn(kCredit);
  auto put = [](std::vector<std::string>& row, int col, const std::string& text) {
    if (col >= 0 && static_cast<std::size_t>(col) < row.size()) row[static_cast<std::size_t>(col)] = text;
  };
  for (const CEntryRow& r : rows) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    if (!r.OPNO.empty() && r.OPNO != me) put(row, m_nColNum + kExtraOperator, r.OPNO);
    const std::string d = r.T.size() >= 2 ? r.T.substr(r.T.size() - 2) : std::string();
    put(row, day, d);
    if (d.empty() && day >= 0 && static_cast<std::size_t>(day) < marks.size())
      marks[static_cast<std::size_t>(day)] = '1';
    put(row, summary, r.MRY);
    put(row, mark, r.CER);
    put(row, voucher, r.DZ);
    if (quantity >= 0) {
      put(row, quantity, XmCellNumber(r.NU, 6));
      put(row, m_nColNum + kExtraQuantity, XmCellNumber(r.NU, 6));
    }
    put(row, r.F < 1 ? credit : debit, XmCellNumber(r.MY, 2));
    if (std::fabs(r.NU) > 0.000001 && rate >= 0) put(row, rate, XmLoadedRate(r.MY, r.NU));
    m_arRows.push_back(row);
    m_arRowMark.push_back(marks);
    m_arScaled.push_back(0);
  }
}

bool CQzlvDoc1::IsOtherOperatorRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= m_arRows.size()) return false;
  const auto& r = m_arRows[static_cast<std::size_t>(row)];
  const std::size_t at = static_cast<std::size_t>(m_nColNum + kExtraOperator);
  return at < r.size() && !r[at].empty();
}

bool CQzlvDoc1::IsValidDay(const std::string& dayText) {
  const int y = StrToInt(m_strMonth.substr(0, 4)), m = StrToInt(m_strMonth.substr(4, 2));
  const int d = StrToInt(Trimmed(dayText));
  if (d < 1 || d > DaysInMonth(y, m)) return false;
  const std::string date = m_strMonth + StrFormat("%02d", d);
  CQzSysCs cs(m_pDatabase);
  const std::string first = Trimmed(cs.GetValue(4, 1)), last = Trimmed(cs.GetValue(4, 13));
  return !(date < first || (!last.empty() && date > last));
}

std::vector<XmRowFault> CQzlvDoc1::CollectRows(std::vector<CEntryRow>& out) {
  XmEntryColumns c;
  c.summary = FindShownColumn(kSummary);
  c.voucher = FindShownColumn(kVoucher);
  c.quantity = FindShownColumn(kQuantity);
  c.debit = FindShownColumn(kDebit);
  c.credit = FindShownColumn(kCredit);
  const int day = FindShownColumn(kDay), mark = FindShownColumn(kMark);
  std::vector<std::vector<std::string>> cells;
  std::vector<int> source;  // grid row of each collected row
  for (std::size_t i = 0; i < m_arRows.size(); ++i) {
    if (IsOtherOperatorRow(static_cast<int>(i))) continue;  // neither saved nor faulty
    cells.push_back(m_arRows[i]);
    source.push_back(static_cast<int>(i));
  }
  if (day < 0) c.summary = -1;  // without a day column every row is faulty
  const int y = StrToInt(m_strMonth.substr(0, 4)), m = StrToInt(m_strMonth.substr(4, 2));
  auto faults = XmCollectEntryRows(
      cells, c,
      [&](int row, CEntryRow& r, bool* auxiliary, std::string* reason) {
        const auto& cellsRow = cells[static_cast<std::size_t>(row)];
        const std::string markText =
            mark >= 0 ? cellsRow[static_cast<std::size_t>(mark)] : std::string("0");
        r.CER = markText < "0" || markText > "2" || markText.empty() ? "0" : markText;
        const int d = StrToInt(Trimmed(cellsRow[static_cast<std::size_t>(day)]));
        if (d < 1 || d > DaysInMonth(y, m) || !IsValidDay(cellsRow[static_cast<std::size_t>(day)])) {
          // The row cannot be saved: the whole save is refused with it named.
          *reason = "日期不合理（" + cellsRow[static_cast<std::size_t>(day)] + "日）";
          return false;
        }
        r.T = m_strMonth + StrFormat("%02d", d);
        r.KNO = m_strAccount;
        *auxiliary = m_nAux == 2;
        return true;
      },
      out);
  // Back to the grid's rows, with the rewritten voucher numbers.
  for (std::size_t i = 0; i < cells.size(); ++i)
    m_arRows[static_cast<std::size_t>(source[i])] = cells[i];
  for (XmRowFault& f : faults) f.row = source[static_cast<std::size_t>(f.row)];
  return faults;
}

bool CQzlvDoc1::SaveData(int) {
  if (UpdateReadOnly()) {
    platform::messageBox("该文档是只读的，不能存盘！", "");
    return true;
  }
  std::vector<CEntryRow> rows;
  const std::vector<XmRowFault> faults = CollectRows(rows);
  if (!faults.empty()) {
    // The faulty rows are marked and nothing is written.
    XmShowRowFaults(faults, FindShownColumn(kDay), m_arRowMark);
    return false;
  }
  if (!SaveEntryRows(m_strAccount, m_strMonth, rows, m_pDatabase, true)) return false;
  QzGetApp().WriteLog(202, "修改账户：" + m_strName + "(" + m_strAccount + ")" +
                               m_strMonth.substr(0, 4) + "年" +
                               StrFormat("%d", StrToInt(m_strMonth.substr(4, 2))) + "月的账簿记录");
  return true;
}

bool CQzlvDoc1::IsDataModified(std::string* message) {
  message->clear();
  return HasUnsavedEdits();
}

std::string CQzlvDoc1::BalanceText(const std::string& lead, double balance) {
  std::string text = lead + FormatNumber(std::fabs(balance), 0, 2, 2, 1);
  if (balance > 0.00001) text += "(借)";
  if (balance < -0.00001) text += "(贷)";
  return text;
}

double CQzlvDoc1::ClosingBalance() {
  const int debit = FindShownColumn(kDebit), credit = FindShownColumn(kCredit);
  double sum = m_dOpening;
  for (const auto& row : m_arRows) {
    if (debit >= 0) sum += StrToDouble(row[static_cast<std::size_t>(debit)]);
    if (credit >= 0) sum -= StrToDouble(row[static_cast<std::size_t>(credit)]);
  }
  return sum;
}

std::string CQzlvDoc1::HeadFootText(const std::string& name) {
  if (name == "月初余额") return BalanceText("月初：", m_dOpening);
  if (name == "月末余额") return BalanceText("月末：", ClosingBalance());
  if (name == "账户代码") return m_strAccount;
  if (name == "账户名称") return m_strName;
  if (name == "辅助核算") return m_strAux;
  if (name == "时间")
    return m_strMonth.substr(0, 4) + "年" + StrFormat("%d", StrToInt(m_strMonth.substr(4, 2))) + "月";
  return {};
}

// ---- the view ----

CQzlvView1::CQzlvView1() {
  mapCommand(kXmCmdCheckBook, [this] {
    if (IsCommandEnabled(kXmCmdCheckBook)) OnCheckBook();
  });
}

void CQzlvView1::DrawCellString(int row, int position, platform::DrawContext* pDC,
                                const std::string& text, const std::string& align,
                                const std::string& region, int offsetY) {
  CQzlvDoc1* doc = Doc();
  if (doc && region == "TEXT" && position == doc->FindShownColumn(CQzlvDoc1::kMark)) {
    CForthView::DrawCellString(row, position, pDC, XmMarkText(text), align, region, offsetY);
    return;
  }
  CForthView::DrawCellString(row, position, pDC, text, align, region, offsetY);
}

void CQzlvView1::PrepareContextMenu(platform::Menu* popup) {
  platform::Menu* list = popup;
  if (!popup->empty() && popup->front().popup) list = &popup->front().items;
  auto at = std::find_if(list->begin(), list->end(),
                         [](const platform::MenuItem& m) { return m.id == platform::cmd::EditCut; });
  list->insert(at, {platform::MenuItem::command(kXmCmdCheckBook, "查账"),
                    platform::MenuItem::makeSeparator()});
}

bool CQzlvView1::IsCommandEnabled(int id) {
  if (id != kXmCmdCheckBook) return true;
  CQzlvDoc1* doc = Doc();
  return doc && m_strCaretRegion == "TEXT" && m_nCaretRow >= 0 &&
         m_nCaretRow < static_cast<int>(doc->m_arRows.size()) && QzGetApp().HasPower("0201");
}

void CQzlvView1::OnDoubleClick() {
  CQzlvDoc1* doc = Doc();
  if (doc && m_strCaretRegion == "TEXT" && m_nCaretCol == doc->FindShownColumn(CQzlvDoc1::kSummary))
    FillFromNeighbour();
}

void CQzlvView1::OnCheckBook() {
  CQzlvDoc1* doc = Doc();
  if (!doc) return;
  const std::vector<std::string> params = {"01", "12", doc->m_strAccount};
  if (m_fnOpenBook) {
    m_fnOpenBook(params);
    return;
  }
  if (auto* module = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(kXmSoft)))
    module->OpenEntry(122, 0, params);
}

CQzlvDoc1* CQzlvView1::Doc() const { return dynamic_cast<CQzlvDoc1*>(GetDocument()); }

void CQzlvView1::SetupLayout() {
  m_nFootFormRows = 1;
  m_strCaretRegion = "TEXT";
  CForthView::SetupLayout();
}

bool CQzlvView1::IsCellEditable(int row, int, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return false;
  return !doc->IsOtherOperatorRow(row);
}

platform::ColorRef CQzlvView1::GetCellTextColor(int col, int row, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (doc && region == "TEXT") {
    if (doc->IsOtherOperatorRow(row)) return platform::rgb(192, 192, 192);
    if (row >= 0 && static_cast<std::size_t>(row) < doc->m_arRowMark.size() &&
        XmIsFlagged(doc->m_arRowMark[static_cast<std::size_t>(row)], col))
      return platform::rgb(0, 0, 255);
  }
  return CForthView::GetCellTextColor(col, row, region);
}

void CQzlvView1::DrawTotals(platform::DrawContext* pDC) {
  CForthView::DrawTotals(pDC);
  CQzlvDoc1* doc = Doc();
  if (!doc || !pDC) return;
  const std::string text = doc->HeadFootText("月末余额");
  for (const CQzFormHeadNote& note : m_template.arHeadNote)
    if (note.bIsUse && note.sNote == "月末余额")
      DrawCellString(note.nRow, (note.nColPecent % 100) * 10, pDC, text, "PERCENT",
                     note.bIsTail ? "FOOT" : "HEAD", 0);
}

void CQzlvView1::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CQzlvDoc1* doc = Doc();
  // The closing balance follows every cell change, so it is drawn with the
  // totals (DrawTotals), not with the other fields.
  if (field.sNote == "月末余额") {
    field.sWords.clear();
    return;
  }
  const std::string text = doc ? doc->HeadFootText(field.sNote) : std::string();
  // An account without auxiliary accounting has no auxiliary text: the
  // field stays empty rather than showing the template's placeholder.
  if (doc && field.sNote == "辅助核算") {
    field.sWords = text;
    return;
  }
  if (!text.empty()) {
    field.sWords = text;
    return;
  }
  CForthView::FillHeadNoteValue(pDC, field);
}

void CQzlvView1::Recalculate(int row, int col) {
  CQzlvDoc1* doc = Doc();
  if (!doc || row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const int q = doc->FindShownColumn(CQzlvDoc1::kQuantity), r = doc->FindShownColumn(CQzlvDoc1::kRate),
            d = doc->FindShownColumn(CQzlvDoc1::kDebit), c = doc->FindShownColumn(CQzlvDoc1::kCredit);
  XmAmountCells v;
  auto load = [&cells](int at, bool& has, std::string& text) {
    has = at >= 0;
    if (has) text = cells[static_cast<std::size_t>(at)];
  };
  load(q, v.hasQuantity, v.quantity);
  load(r, v.hasRate, v.rate);
  load(d, v.hasDebit, v.debit);
  load(c, v.hasCredit, v.credit);
  XmChangedCell changed;
  if (col == q)
    changed = XmChangedCell::Quantity;
  else if (col == r)
    changed = XmChangedCell::Rate;
  else if (col == d)
    changed = XmChangedCell::Debit;
  else if (col == c)
    changed = XmChangedCell::Credit;
  else
    return;
  XmRecalculate(v, changed);
  if (q >= 0) cells[static_cast<std::size_t>(q)] = v.quantity;
  if (r >= 0) cells[static_cast<std::size_t>(r)] = v.rate;
  if (d >= 0) cells[static_cast<std::size_t>(d)] = v.debit;
  if (c >= 0) cells[static_cast<std::size_t>(c)] = v.credit;
  InvalidateTotals();
  RedrawTotals();
}

void CQzlvView1::OnCellChanged(int row, int col, const std::string& region, const std::string& text) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return;
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  if (col == day && row >= 0 && static_cast<std::size_t>(row) < doc->m_arRowMark.size()) {
    std::string& marks = doc->m_arRowMark[static_cast<std::size_t>(row)];
    const bool valid = doc->IsValidDay(text);
    if (!valid) QApplication::beep();
    if (static_cast<std::size_t>(col) < marks.size()) marks[static_cast<std::size_t>(col)] = valid ? '0' : '1';
    return;
  }
  Recalculate(row, col);
}

void CQzlvView1::FillRate(int row) {
  CQzlvDoc1* doc = Doc();
  if (!doc || doc->m_bReadOnly || doc->m_strFz != "2") return;
  if (row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const int r = doc->FindShownColumn(CQzlvDoc1::kRate), day = doc->FindShownColumn(CQzlvDoc1::kDay);
  if (r < 0 || day < 0 || !cells[static_cast<std::size_t>(r)].empty()) return;
  const int d = StrToInt(Trimmed(cells[static_cast<std::size_t>(day)]));
  if (d < 1 || d > 31) return;
  const double rate = GetWbrRate(doc->m_strMonth + StrFormat("%02d", d), doc->m_strAccount,
                                 doc->m_pDatabase, 0);
  if (std::fabs(rate) < 0.000001) return;
  cells[static_cast<std::size_t>(r)] = XmCellNumber(rate, 6);
  Recalculate(row, r);
}

void CQzlvView1::OnEnterCell(int row, int col, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return;
  if (col == doc->FindShownColumn(CQzlvDoc1::kRate)) FillRate(row);
}

void XmRegisterEntryFactories() {
  CXmDataType::SetFactories(120, [] { return new CQzlvDoc1; }, [] { return new CQzlvView1; });
}
