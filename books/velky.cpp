/*
 * Runs a stored search over ledger records and presents the hits as a table document with a
 * matching view. The document collects the criteria first, keeping the caption and the SQL;
 * loading then executes that SQL and turns each hit into a row of texts. Document and view share a
 * convention about the cells behind the shown columns: the account name lies there while its own
 * column is hidden, and the view draws it in the account column. The current year must be set
 * before the rows are loaded, because the top words take it from there.
 */
#include "books/velky.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <memory>

#include "books/books_template.h"
#include "books/rec_search_dlg.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

// The hook lives inside the function, so it is constructed on first use, whatever the order of
// static initialisation. While it is empty it tests false and QueryParameters falls back to the
// dialog.
CVelkyDoc::QueryFunction& VelkyQueryHook() {
  static CVelkyDoc::QueryFunction hook;
  return hook;
}

constexpr int kCmdVoucher = 43111;
constexpr int kCmdRefresh = 43112;

}  // namespace

// The hook is shared by all documents of the process and stays until it is replaced; passing an
// empty function brings the dialog back.
void CVelkyDoc::SetQueryFunction(QueryFunction query) { VelkyQueryHook() = std::move(query); }

// The two extra cells of a row follow its shown columns: the first takes the account name while
// that column is hidden, the second the joined date. FillRows and GetShownCellText rely on this
// layout.
CVelkyDoc::CVelkyDoc() { m_nExtraCells = 2; }
CVelkyDoc::~CVelkyDoc() = default;

void CVelkyDoc::MakeTitle() {
  m_strYearText = std::to_string(QzGetApp().GetYear());
  m_nExtraCells = 2;
  std::vector<std::string>& s = Settings();
  // Remembered settings are kept only if there are exactly nine of them; any other count is
  // replaced by the defaults. Entry 4 is then set to the current year in both cases, so criteria
  // remembered in another year do not carry that year over.
  if (s.size() != 9) s = {"", "", "", "", m_strYearText, "01", "12", "0", "3"};
  s[4] = m_strYearText;
}

void CVelkyDoc::InitDefaultTemplate(CQzFormTemplate* pTemplate) {
  pTemplate->sFna = "账簿记录搜索结果";
  // With three top rows BuildDefaultTopWords gets one upper row and two lower ones.
  pTemplate->nTopNum = 3;
  pTemplate->nOpen = 0;
}

// The last two digits of a type are the column code: 103 stands for kVkColMonth (3) and 120 for
// kVkColAmount (20). GetColumnVisibility takes the remainder by 100 for this reason, so a new type
// must keep its code in those digits.
void CVelkyDoc::InitDefaultColumns(CQzFormTemplate* pTemplate) {
  pTemplate->arFormula.clear();
  auto add = [pTemplate](int type, int fact, int less, int more, const std::string& text) {
    AddBooksColumn(pTemplate, type, fact, less, more, text);
  };
  add(2, 404, 0, 0, "年/STRING/MID");
  add(103, 202, 0, 0, "月/STRING/MID");
  add(104, 202, 0, 0, "日/STRING/MID");
  add(105, 404, 0, 0, "凭证\\号码/STRING/MID");
  add(106, 3030, 0, 0, "账户代码/STRING/LEFT");
  add(7, 3030, 0, 0, "账 户 名 称/STRING/LEFT");
  add(108, 4040, 0, 0, "摘        要/STRING/LEFT");
  add(109, 202, 0, 0, "金额方向/STRING/MID");
  add(120, 1212, 2, 2, "金      额/NUMBER/RIGHT");
  CQzDoc::InitDefaultColumns(pTemplate);
}

int CVelkyDoc::GetColumnVisibility(CQzFormTemplate* pTemplate, int index) {
  switch (pTemplate->arFormula[static_cast<std::size_t>(index)].nType % 100) {
    case kVkColMonth:
    case kVkColDay:
    case kVkColVoucher:
    case kVkColAccount:
    case kVkColSummary:
    case kVkColDirection:
    case kVkColAmount:
      return 1;
    default:
      return 2;
  }
}

void CVelkyDoc::InitDefaultHeadNotes(CQzFormTemplate* pTemplate) {
  struct Note {
    const char* name;
    const char* words;
    int foot, percent, system;
  } notes[] = {{"条件", "系统生成", 0, 0, 1},       {"页码", "第 #pp 页", 0, 90, 0},
               {"套打页码", "#pp", 0, 91, 0},         {"主管前导", "会计主管：", 1, 0, 0},
               {"主管名", "系统生成", 1, 10, 1},      {"制表员前导", "制表：", 1, 80, 0},
               {"操作员(制表)", "", 1, 88, 1}};
  pTemplate->arHeadNote.clear();
  for (const Note& n : notes) {
    CQzFormHeadNote h;
    // Length and percent share one number: "条件" gives 80 * 100 + 0 = 8000, "页码" 10 * 100 + 90 =
    // 1090 and "主管名" 20 * 100 + 10 = 2010. A percent of 100 or more would spill into the length.
    const int length = std::string(n.name) == "条件" ? 80 : (n.system ? 20 : 10);
    const bool overprint = n.system || std::string(n.name) == "套打页码";
    h.Set(n.foot, 0, length * 100 + n.percent, overprint ? 1 : 0, n.system, n.name, n.words);
    pTemplate->arHeadNote.push_back(h);
  }
}

// Returning false on a cancelled query comes before any member is assigned, so the previous
// caption, SQL and settings survive.
bool CVelkyDoc::QueryParameters(int /*bOpened*/) {
  std::string caption, sql;
  std::vector<std::string> settings;
  if (VelkyQueryHook()) {
    if (!VelkyQueryHook()(*this, &caption, &sql, &settings)) return false;
  } else {
    CRecSearchDlg dlg(Settings(), IsDoubleEntry(), m_pDatabase);
    if (!dlg.BuildQuery(&caption, &sql)) return false;
    settings = dlg.Settings();
  }
  m_strCaption = caption;
  m_strSql = sql;
  // Only a full set of nine is stored, since MakeTitle discards any other count.
  if (settings.size() == 9) Settings() = settings;
  return true;
}

// The year mark is replaced in the template itself, so "#fy" becomes for example "2026年" once and
// later loads find no mark left to replace.
void CVelkyDoc::LoadRows() {
  const std::string year = std::to_string(StrToInt(m_strYearText)) + "年";
  for (CQzFormTopWord& w : m_template.arTopWord) w.sWords = StrReplaceAll(w.sWords, "#fy", year);
  FillRows();
}

void CVelkyDoc::FillRows() {
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  std::unique_ptr<CQzWaitDlg> wait;
  // A widget needs a QApplication; under a plain QCoreApplication, or with no application object,
  // the cast yields null and no wait window is made.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) wait = std::make_unique<CQzWaitDlg>();
  std::vector<CSearchRow> lines;
  if (!m_strSql.empty()) {
    try {
      RunRecordSearch(m_strSql, &lines, m_pDatabase, IsDoubleEntry() ? "Subt" : "XM");
    } catch (const platform::db::Error& e) {
      // The wait window goes away before the message box opens. The method then carries on, so the
      // head and foot fields are still filled after a failed search.
      wait.reset();
      platform::messageBox(e.what(), "账簿记录搜索", platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
    }
  }
  const int year = FindShownColumn(kVkColYear), month = FindShownColumn(kVkColMonth),
            day = FindShownColumn(kVkColDay), voucher = FindShownColumn(kVkColVoucher),
            account = FindShownColumn(kVkColAccount), name = FindShownColumn(kVkColName),
            summary = FindShownColumn(kVkColSummary),
            direction = FindShownColumn(kVkColDirection), amount = FindShownColumn(kVkColAmount);
  for (const CSearchRow& l : lines) {
    std::vector<std::string> row;
    std::string marks;
    const int n = MakeBlankRow(&row, &marks);
    // A hidden column has a negative index; such a text is dropped here, so the calls below need
    // no test of their own.
    auto put = [&row](int at, const std::string& text) {
      if (at >= 0 && static_cast<std::size_t>(at) < row.size()) row[static_cast<std::size_t>(at)] = text;
    };
    // Year 2026, month 01 and day 05 are joined to "20260105" in the second extra cell, whichever
    // date columns are shown.
    put(n + 1, l.m_strYear + l.m_strMonth + l.m_strDay);
    put(year, l.m_strYear);
    put(month, l.m_strMonth);
    put(day, l.m_strDay);
    put(voucher, l.m_strVoucher);
    put(account, l.m_strAccount);
    put(summary, l.m_strSummary);
    // With the name column hidden the name goes to the first extra cell, where GetShownCellText
    // picks it up.
    put(name >= 0 ? name : n, l.m_strAccountName);
    // Within 0.00001 of zero the direction counts as level: 1 gives "借", -1 gives "贷" and 0 gives
    // "平".
    put(direction, l.m_nDirection > 0.00001 ? "借" : (std::abs(l.m_nDirection) <= 0.00001 ? "平" : "贷"));
    put(amount, StrRemoveSet(FormatNumber(l.m_dAmount, 0, 0, 2, 0), ","));
    // Rows, marks and scale flags are parallel arrays and must grow together.
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(0);
  }
  // The fields the document fills: the criteria in the head field "条件",
  // the supervisor and the operator who made the table in the foot.
  for (int side = 0; side < 2; ++side) {
    const auto& notes = side ? m_arFootNote : m_arHeadNote;
    auto& texts = side ? m_arFootText : m_arHeadText;
    for (std::size_t r = 0; r < notes.size() && r < texts.size(); ++r)
      for (std::size_t f = 0; f < notes[r].size() && f < texts[r].size(); ++f) {
        // Each entry is an index into the template's head notes; negative or too large ones name
        // no note and are passed over.
        const int note = notes[r][f];
        if (note < 0 || static_cast<std::size_t>(note) >= m_template.arHeadNote.size()) continue;
        const std::string& name = m_template.arHeadNote[static_cast<std::size_t>(note)].sNote;
        if (name == "条件")
          texts[r][f] = m_strCaption;
        else if (name == "主管名")
          texts[r][f] = QzGetApp().GetSupervisorName();
        else if (name == "操作员(制表)")
          texts[r][f] = QzGetApp().GetOperatorName();
      }
  }
}

void CVelkyDoc::BuildDefaultTopWords(CQzFormTemplate* pTemplate) {
  if (pTemplate->nTopNum < 2) {
    CQzDoc::BuildDefaultTopWords(pTemplate);
    return;
  }
  pTemplate->arTopWord.clear();
  // Rows and columns given to block count from 1, while first counts from 0. With three top rows
  // upper is 1: "#fy" spans row 1 above the date columns, and their own words fill rows 2 to 3.
  const int top = pTemplate->nTopNum, upper = top / 2;
  auto block = [pTemplate](int c1, int r1, int c2, int r2, const std::string& words) {
    CQzFormTopWord w;
    w.Set(c1, r1, c2, r2, words);
    pTemplate->arTopWord.push_back(w);
  };
  int first = 0;
  std::vector<int> found;
  if (FindAdjacentColumns(this, pTemplate, &first, &found, {kVkColYear, kVkColMonth, kVkColDay}) &&
      found.size() == 3) {
    block(first + 1, 1, first + 3, upper, "#fy");
    block(first + 1, upper + 1, first + 1, top, "年");
    block(first + 2, upper + 1, first + 2, top, "月");
    // The comma operator empties found before the second search, so columns left from the first
    // attempt cannot count towards the two required here.
    block(first + 3, upper + 1, first + 3, top, "日");
  } else if (found.clear(), FindAdjacentColumns(this, pTemplate, &first, &found,
                                                {kVkColMonth, kVkColDay}) &&
             found.size() == 2) {
    block(first + 1, 1, first + 2, upper, "#fy");
    block(first + 1, upper + 1, first + 1, top, "月");
    block(first + 2, upper + 1, first + 2, top, "日");
    // The year stands apart from month and day in this branch, so it gets its heading separately.
    BuildTopWordsFor(pTemplate, {kVkColYear});
  } else {
    BuildTopWordsFor(pTemplate, {kVkColYear, kVkColMonth, kVkColDay});
  }
  BuildTopWordsFor(pTemplate, {kVkColVoucher});
  // Without a name column the account column displays names, so its heading reads "账     户"
  // instead of the template's words for the code.
  const int code = FindShownColumn(kVkColAccount, pTemplate);
  if (FindShownColumn(kVkColName, pTemplate) < 0 && code >= 0)
    block(code + 1, 1, code + 1, top, "账     户");
  else
    BuildTopWordsFor(pTemplate, {kVkColAccount, kVkColName});
  BuildTopWordsFor(pTemplate, {kVkColSummary});
  // The list still holds the date columns and must be emptied before its size is tested again.
  found.clear();
  if (FindAdjacentColumns(this, pTemplate, &first, &found, {kVkColDirection, kVkColAmount}) &&
      found.size() == 2)
    block(first + 1, 1, first + 2, top, "金    额");
  else
    BuildTopWordsFor(pTemplate, {kVkColDirection, kVkColAmount});
}

// ---------------------------------------------------------------------------
// View

CVelkyView::CVelkyView() {
  mapCommand(kCmdVoucher, [] {});
  mapUpdate(kCmdVoucher, [this](platform::CommandUi& ui) { ui.enable(IsCommandEnabled(kCmdVoucher)); });
  mapCommand(kCmdRefresh, [this] { Refresh(); });
}

CVelkyView::~CVelkyView() = default;

// Gives null when no document is attached or it is of another class; callers test for that.
CVelkyDoc* CVelkyView::GetVelkyDoc() const { return dynamic_cast<CVelkyDoc*>(GetQzDoc()); }

void CVelkyView::PrepareHeadNote(CQzFormHeadNote& note) {
  if (CVelkyDoc* doc = GetVelkyDoc(); doc && note.sNote == "条件") note.sWords = doc->m_strCaption;
}

bool CVelkyView::DrawCellCustom(platform::DrawContext* pDC, int row, int col,
                                const std::string& region) {
  CVelkyDoc* doc = GetVelkyDoc();
  if (!doc || region != "TEXT" || col != doc->FindShownColumn(kVkColAccount) ||
      doc->FindShownColumn(kVkColName) >= 0)
    return false;
  // Without a name column the code column shows the account's name.
  DrawCellString(row, col, pDC, GetShownCellText(row, col), GetColumnAlign(col), "TEXT", 0);
  return true;
}

std::string CVelkyView::GetShownCellText(int row, int col) {
  CVelkyDoc* doc = GetVelkyDoc();
  if (!doc || col != doc->FindShownColumn(kVkColAccount) || doc->FindShownColumn(kVkColName) >= 0)
    return CForthView::GetShownCellText(row, col);
  // The first cell behind the shown columns holds the account's name.
  std::string name, type;
  int a = 0, b = 0;
  // The column count is used as an index: it is the cell just past the last shown column, which
  // FillRows fills with the name only while the name column is hidden.
  doc->GetCellData(row, doc->m_nColNum, "TEXT", &name, &type, &a, &b);
  return name;
}

void CVelkyView::PrepareContextMenu(platform::Menu* popup) {
  if (!popup) return;
  using platform::MenuItem;
  auto cut = std::find_if(popup->begin(), popup->end(),
                          [](const MenuItem& m) { return m.id == platform::cmd::EditCut; });
  if (QzGetApp().FindDataType(1))
    cut = popup->insert(cut, {MenuItem::command(kCmdVoucher, "查凭证"), MenuItem::makeSeparator()});
  // This search follows the first insertion because inserting can invalidate earlier iterators. If
  // an entry is not found, the new items are appended at the end of the menu.
  auto all = std::find_if(popup->begin(), popup->end(),
                          [](const MenuItem& m) { return m.id == platform::cmd::EditSelectAll; });
  popup->insert(all, MenuItem::command(kCmdRefresh, "刷新"));
}

bool CVelkyView::IsCommandEnabled(int id) {
  CVelkyDoc* doc = GetVelkyDoc();
  if (!doc) return CForthView::IsCommandEnabled(id);
  // Reads the voucher number in the caret's row. A hidden voucher column yields "-", which is not
  // empty and so cannot be mistaken for a record without a number.
  auto voucher = [&]() -> std::string {
    const int c = doc->FindShownColumn(kVkColVoucher);
    if (c < 0) return "-";
    std::string text, type;
    int a = 0, b = 0;
    doc->GetCellData(m_nCaretRow, c, "TEXT", &text, &type, &a, &b);
    return text;
  };
  switch (id) {
    case 43012:
      return false;
    case 43013:
      return m_strCaretRegion == "TEXT" && doc->FindShownColumn(kVkColVoucher) >= 0 &&
             voucher().empty();
    case kCmdVoucher:
      return QzGetApp().FindDataType(1) && doc->FindShownColumn(kVkColVoucher) >= 0 &&
             !voucher().empty();
    default:
      return CForthView::IsCommandEnabled(id);
  }
}

void CVelkyView::Refresh() {
  // The search run again, its rows with computed columns and scaling as
  // when the document opened.
  if (GetVelkyDoc()) ReloadRows();
}
