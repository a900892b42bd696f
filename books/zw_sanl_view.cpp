#include "books/zw_sanl_view.h"

#include <algorithm>
#include <cstdio>

#include <QFileInfo>
#include <QPrinter>

#include "forms/qz_data_type.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/framework/print.h"
#include "ui/qz_page_setup.h"

namespace {

// Removes carry rows left in the document when a print job ends by any
// way (cancel, error, preview closed).
class InsertedRowsGuard {
 public:
  explicit InsertedRowsGuard(CZwSanLView* view) : view_(view) {}
  ~InsertedRowsGuard() { view_->RemoveInsertedRows(); }
  InsertedRowsGuard(const InsertedRowsGuard&) = delete;
  InsertedRowsGuard& operator=(const InsertedRowsGuard&) = delete;

 private:
  CZwSanLView* view_;
};

}  // namespace

CZwSanLView::CZwSanLView() {
  auto on = [this](int id, std::function<void()> action) {
    mapCommand(id, std::move(action));
    mapUpdate(id, [this, id](platform::CommandUi& ui) {
      ui.enable(IsCommandEnabled(id));
      CZwSanLDoc* doc = GetBooksDoc();
      if (doc && id == kZwCmdCounter) ui.check(doc->m_bCounterOrUnreviewed != 0);
      if (doc && id == kZwCmdOwnBook && !doc->IsDoubleEntry()) ui.check(doc->m_bOwnBook != 0);
    });
  };
  on(kZwCmdPrevAccount, [this] { StepAccount(-1); });
  on(kZwCmdNextAccount, [this] { StepAccount(1); });
  on(kZwCmdLeftPage, [this] { StepColumnPage(-1); });
  on(kZwCmdRightPage, [this] { StepColumnPage(1); });
  on(kZwCmdVoucher, [] {});
  on(kZwCmdRefresh, [this] { Refresh(); });
  on(kZwCmdOutputAuto, [this] { OnOutputChoice(0); });
  on(kZwCmdOutputDetail, [this] { OnOutputChoice(1); });
  on(kZwCmdOutputSummary, [this] { OnOutputChoice(2); });
  on(kZwCmdCounter, [this] {
    if (CZwSanLDoc* doc = GetBooksDoc()) {
      doc->m_bCounterOrUnreviewed = !doc->m_bCounterOrUnreviewed;
      Refresh();
    }
  });
  on(kZwCmdOwnBook, [this] {
    if (CZwSanLDoc* doc = GetBooksDoc()) {
      doc->m_bOwnBook = !doc->m_bOwnBook;
      Refresh();
    }
  });
  mapCommand(platform::cmd::FilePrint, [this] { PrintAllAccounts(0); });
  mapCommand(kZwCmdOverprint, [this] { PrintAllAccounts(1); });
}

CZwSanLView::~CZwSanLView() = default;

CZwSanLDoc* CZwSanLView::GetBooksDoc() const { return dynamic_cast<CZwSanLDoc*>(GetQzDoc()); }

bool CZwSanLView::IsCommandEnabled(int id) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return CForthView::IsCommandEnabled(id);
  const bool multi = doc->GetKind() == 9;
  switch (id) {
    case kZwCmdPrevAccount:
      return doc->m_nAccountCount >= 2 && doc->m_nAccountIndex >= 1;
    case kZwCmdNextAccount:
      return doc->m_nAccountCount >= 2 && doc->m_nAccountIndex < doc->m_nAccountCount - 1;
    case kZwCmdLeftPage:
      return multi && doc->m_nColumnPageCount > 1 && doc->m_nColumnPage > 0;
    case kZwCmdRightPage:
      return multi && doc->m_nColumnPageCount > 1 &&
             doc->m_nColumnPage < doc->m_nColumnPageCount - 1;
    case kZwCmdVoucher: {
      // Vouchers belong to the double-entry module.
      if (!QzGetApp().FindDataType(1) || !QzGetApp().HasPower("0114")) return false;
      std::string text, type;
      int a = 0, b = 0;
      doc->GetCellData(m_nCaretRow, doc->m_nColNum + 1, "TEXT", &text, &type, &a, &b);
      return !text.empty();
    }
    case kZwCmdOutputAuto:
    case kZwCmdOutputDetail:
    case kZwCmdOutputSummary:
      return doc->m_nBookChoice != id - kZwCmdOutputAuto;
    default:
      return CForthView::IsCommandEnabled(id);
  }
}

void CZwSanLView::PrepareContextMenu(platform::Menu* popup) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc || !popup) return;
  using platform::MenuItem;
  std::vector<MenuItem> items;
  const int kind = doc->GetKind();
  if (kind == 0 || kind == 9) {
    items.push_back(MenuItem::command(kZwCmdOutputAuto, "自动选择输出方式"));
    items.push_back(MenuItem::command(kZwCmdOutputDetail, "输出明细记录"));
    items.push_back(MenuItem::command(kZwCmdOutputSummary, "输出汇总记录"));
  }
  if (QzGetApp().FindDataType(1)) items.push_back(MenuItem::command(kZwCmdVoucher, "查凭证"));
  items.push_back(MenuItem::makeSeparator());
  if (!doc->IsDoubleEntry()) {
    items.push_back(MenuItem::command(kZwCmdOwnBook, "含本账户账簿记录"));
    items.push_back(MenuItem::command(kZwCmdCounter, "含对方账户账簿记录"));
  } else {
    items.push_back(MenuItem::command(kZwCmdCounter, "包含未核凭证"));
  }
  items.push_back(MenuItem::makeSeparator());
  if (doc->m_nAccountCount > 1) {
    items.push_back(MenuItem::command(kZwCmdPrevAccount, "上一个账户\tCtrl+PgUp"));
    items.push_back(MenuItem::command(kZwCmdNextAccount, "下一个账户\tCtrl+PgDn"));
    items.push_back(MenuItem::makeSeparator());
  }
  if (kind == 9 && doc->m_nColumnPageCount > 1) {
    items.push_back(MenuItem::command(kZwCmdLeftPage, "左栏页\tCtrl+←"));
    items.push_back(MenuItem::command(kZwCmdRightPage, "右栏页\tCtrl+→"));
    items.push_back(MenuItem::makeSeparator());
  }
  auto at = std::find_if(popup->begin(), popup->end(),
                         [](const MenuItem& m) { return m.id == platform::cmd::EditCut; });
  popup->insert(at, items.begin(), items.end());
  auto all = std::find_if(popup->begin(), popup->end(),
                          [](const MenuItem& m) { return m.id == platform::cmd::EditSelectAll; });
  popup->insert(all, MenuItem::command(kZwCmdRefresh, "刷新"));
}

bool CZwSanLView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers mods =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier) {
    int command = 0;
    if (key == Qt::Key_PageUp) command = kZwCmdPrevAccount;
    else if (key == Qt::Key_PageDown) command = kZwCmdNextAccount;
    else if (key == Qt::Key_Left) command = kZwCmdLeftPage;
    else if (key == Qt::Key_Right) command = kZwCmdRightPage;
    if (command) {
      if (IsCommandEnabled(command)) onCommand(command);
      return true;
    }
  }
  return CForthView::OnKeyDown(key, modifiers);
}

void CZwSanLView::PrepareHeadNote(CQzFormHeadNote& note) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  const std::string& name = note.sNote;
  if (name == "账户代码") {
    note.sWords = doc->m_strAccount;
  } else if (name == "账户名称") {
    note.sWords = doc->m_strAccountName;
  } else if (name == "日期") {
    note.sWords = doc->m_strPeriod;
  } else if (name == "辅助核算") {
    note.sWords = doc->m_strUnitOrCurrency;
  } else if (name == "套打页码" || name == "页码") {
    std::string prefix;
    if (doc->GetKind() == 9 || doc->m_nColumnPageCount > 1) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d-", doc->m_nColumnPage + 1);
      prefix = buf;
    }
    note.sWords = StrReplaceAll(note.sWords, "#pc", prefix);
  }
}

void CZwSanLView::SetupLayout() {
  m_nFootFormRows = 0;
  m_arrInsertedRows.clear();
  CForthView::SetupLayout();
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc || doc->GetKind() != 9 || !doc->m_pDatabase) return;
  const bool first = doc->m_nColumnPage == 0;
  const int b = first ? 1 : (doc->m_bRepeatDateSummary ? 2 : 3);
  const int c = first || doc->m_bRepeatDateSummary ? doc->m_nPageColumnCount + 4
                                                    : doc->m_nPageColumnCount;
  // A book that could not be read (its error said) keeps the widths it has:
  // reading them would wait for a busy file again and say so a second time.
  if (!doc->m_bReadFailed)
    m_pageSetup.LoadWidths(doc->m_pDatabase, doc->m_nFlag, std::to_string(b * 100 + c));
  SyncColumnWidths();
}

void CZwSanLView::onDraw(platform::DrawContext& dc) {
  CForthView::onDraw(dc);
  platform::DrawContext* pDC = &dc;
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc || !pDC || !pDC->isPrinting() || !doc->m_bDetail || m_nColumns < 1) return;
  const int n = GetVisibleRowCount(true);
  const int first = GetScrollOrigin(pDC);
  const int rows = static_cast<int>(doc->m_arRows.size());
  const std::size_t hidden = static_cast<std::size_t>(doc->m_nColNum);
  auto cell = [&](int row, std::size_t at) -> std::string {
    const auto& r = doc->m_arRows[static_cast<std::size_t>(row)];
    return at < r.size() ? r[at] : std::string();
  };
  // The year's calendar, read once for the page.
  std::vector<QzNameTriple> months;
  if (doc->m_pDatabase) {
    try {
      QzLoadMonths(months, doc->m_pDatabase);
    } catch (const platform::db::Error&) {
      months.clear();
    }
  }
  // Checked once for the page, not for each date placed.
  std::string damage;
  const bool placesDates = months.empty() || QzCheckMonths(months, 0, damage);
  const int spacing = GetRowSpacing(true);
  pDC->save();
  pDC->setPen(platform::PenStyle::Solid, 1, 0x0000FF);  // red
  for (int row = first; row < first + n && row < rows; ++row) {
    if (!doc->RuleUnderRow(row, months, placesDates)) continue;
    const std::string text = StrRemoveSet(cell(row, hidden + 2), " \t\r\n");
    const platform::Rect left = GetCellRect(row, 0, "TEXT", pDC);
    const platform::Rect right = GetCellRect(row, m_nColumns - 1, "TEXT", pDC);
    const int inset = (left.right - left.left) / 2;
    int y = GetRowTop(row + 1, pDC, "TEXT") - spacing / 4;
    pDC->drawLine(left.left + inset, y, right.right - inset, y);
    if (text == "结转下年" || (text == "本年累计" && row >= rows - 2)) {
      y -= spacing / 4;
      pDC->drawLine(left.left + inset, y, right.right - inset, y);
    }
  }
  pDC->restore();
}

void CZwSanLView::Refresh() {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  ReloadRows();
  ShowRebuiltBook();
  doc->updateAllViews(this, kHintBookRebuilt);
}

void CZwSanLView::ShowRebuiltBook() {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  SetupLayout();
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  m_nCaretCol = 0;
  if (m_nCaretRow >= m_nBodyRows) m_nCaretRow = std::max(0, m_nBodyRows - 1);
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CZwSanLView::onUpdate(platform::ScrollView* sender, long hint) {
  CForthView::onUpdate(sender, hint);
  if (hint == kHintBookRebuilt && sender != this) ShowRebuiltBook();
}

void CZwSanLView::OnOutputChoice(int choice) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  doc->m_nBookChoice = choice;
  // The automatic choice is the one the book opens with (and every refresh
  // makes): the records for an account without sub-accounts and for a
  // multi-column book, the months for a parent in the amount book.
  const bool months = doc->m_bHasSubAccounts && doc->GetKind() != 9;
  const int detail = choice == 0 ? (months ? 0 : 1) : (choice == 1 ? 1 : 0);
  const bool changed = detail != doc->m_bDetail;
  doc->m_bDetail = detail;
  if (changed) Refresh();
  std::vector<std::string>& p = doc->Parameters();
  if (p.size() == 13) {
    p[3] = std::to_string(doc->m_nBookChoice);
    p[4] = std::to_string(doc->m_bDetail);
  }
}

void CZwSanLView::StepAccount(int delta) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  doc->m_nColumnPage = 0;
  doc->m_nAccountIndex += delta;
  Refresh();
}

void CZwSanLView::StepColumnPage(int delta) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  doc->m_nColumnPage = std::max(0, doc->m_nColumnPage + delta);
  ShowColumnPage();
}

void CZwSanLView::ShowColumnPage() {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  doc->ReuseLinesOnNextLoad();
  Refresh();
}

void CZwSanLView::OnBeforePagination() {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  RemoveInsertedRows();
  m_arrInsertedRows = doc->InsertCarryRows(GetVisibleRowCount(true));
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
}

bool CZwSanLView::onPreparePrinting(platform::PrintInfo& info) {
  bool ok = CForthView::onPreparePrinting(info);
  m_bRunJobSkipped = false;
  if (ok && m_bInRun && !info.preview) {
    if (!m_bRunRangeSet) {
      // The first job's dialog chose the pages of every book of the run.
      m_bRunRangeSet = true;
      m_nRunFromPage = std::max(info.minPage, std::min(info.fromPage, info.toPage));
      m_nRunToPage = std::max(info.fromPage, info.toPage);
      m_bRunToEnd = m_nRunToPage >= info.maxPage;
    } else if (m_nRunFromPage > info.maxPage) {
      // This book ends before the range begins: nothing of it is printed.
      m_bRunJobSkipped = true;
      ok = false;
    } else {
      info.fromPage = m_nRunFromPage;
      info.toPage = m_bRunToEnd ? info.maxPage : std::min(m_nRunToPage, info.maxPage);
    }
  }
  // The first job of a run over all accounts, once the file is chosen:
  // the run's pages go to a file beside it (a job that continues the run
  // finds the printer already painting and changes nothing).
  if (ok && m_pRunFile && !info.preview) {
    QPrinter& printer = info.printer ? *info.printer : platform::appPrinter();
    if (!m_pRunFile->start(printer, printer.docName().toStdString())) {
      m_bRunFileFailed = true;
      ok = false;
    }
  }
  if (!ok) RemoveInsertedRows();
  if (CZwSanLDoc* doc = GetBooksDoc()) m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  return ok;
}

// The preview renders its pages anew on each refresh and for printing, and
// every pass ends by removing the carry rows: a pass that starts without
// them inserts them again for the same pages.
void CZwSanLView::onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  CForthView::onBeginPrinting(dc, info);
  if (m_arrInsertedRows.empty()) OnBeforePagination();
}

void CZwSanLView::onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  RemoveInsertedRows();
  CForthView::onEndPrinting(dc, info);
}

void CZwSanLView::RemoveInsertedRows() {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc || m_arrInsertedRows.empty()) return;
  doc->RemoveCarryRows(&m_arrInsertedRows);
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
}

void CZwSanLView::PrintAllAccounts(int flag) {
  CZwSanLDoc* doc = GetBooksDoc();
  if (!doc) return;
  // No run prints a book whose records could not be read: the book on
  // screen is read again first, and an account that fails later stops the
  // run (its read has said the error).
  if (doc->m_bReadFailed) {
    Refresh();
    if (doc->m_bReadFailed) return;
  }
  SetDirectPrint(false);
  // Printed into a PDF file, the run writes a file beside the chosen one,
  // which takes its name only when every account has printed: a run that
  // stops leaves the chosen file as it was. Declared before the session,
  // the run's file is finished after the session's.
  platform::PdfFileOutput runFile;
  struct RunScope {
    CZwSanLView* view;
    ~RunScope() {
      view->SetDirectPrint(false);
      view->m_pRunFile = nullptr;
      view->m_bInRun = false;
    }
  } scope{this};
  m_bInRun = true;
  m_bRunRangeSet = false;
  m_pRunFile = &runFile;
  m_bRunFileFailed = false;
  bool whole = false;
  {
    // Printed into a file, every account and column page goes into that
    // one file in order (separate jobs would each write it anew).
    platform::PrintSession session(platform::appPrinter());
    auto printOnce = [this, flag] {
      InsertedRowsGuard guard(this);
      if (flag)
        OnOverprint();
      else
        OnFilePrint();
      return (WasPrintConfirmed() || m_bRunJobSkipped) && !m_bRunFileFailed;
    };
    const int accounts = std::max(1, doc->m_nAccountCount);
    for (int a = 0; a < accounts; ++a) {
      const int pages = doc->GetKind() == 9 ? std::max(1, doc->m_nColumnPageCount) : 1;
      for (int p = 0; p < pages; ++p) {
        if (!printOnce()) return;
        SetDirectPrint(true);
        if (pages > 1) {
          // The column pages of one account print the lines read once.
          doc->m_nColumnPage = (doc->m_nColumnPage + 1) % pages;
          ShowColumnPage();
          if (doc->m_bReadFailed && p + 1 < pages) return;
        }
      }
      if (accounts > 1 || doc->m_nColumnPage != 0) {
        doc->m_nColumnPage = 0;
        doc->m_nAccountIndex = (doc->m_nAccountIndex + 1) % accounts;
        Refresh();
        if (doc->m_bReadFailed && a + 1 < accounts) return;
      }
    }
    whole = true;
  }
  // The session's file is now the run's file, written whole unless the
  // session said otherwise (then it is empty).
  const QString written = platform::appPrinter().outputFileName();
  runFile.finish(whole && QFileInfo(written).size() > 0);
}
