/*
 * Shows one task of the operation log as a form and lets the user pick that task in a query
 * dialog. QueryParameters runs the dialog, whose boxes become SQL conditions by which the task
 * list is filled; the chosen task goes into m_task, from which LoadRows makes the rows and the
 * view makes the head notes. The filters and the task number pass through RememberedTexts, written
 * by QueryParameters and read by MakeTitle. Times are texts cut at fixed positions (year, month,
 * day, hour, minute, second), and an operation number is its module times 100 plus a number below
 * 100.
 */
#include "shell/qz_log_doc.h"

#include <QComboBox>
#include <QDate>
#include <QMenu>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "forms/form_data_type.h"
#include "forms/qz_data_type.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_system_folders.h"
#include "platform/db/database.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "shell/qz_app.h"
#include "ui/qz_list_commands.h"

namespace {

// Null without an application object, and the database returned may be closed, so callers test
// what they need.
platform::db::Database* LogDatabase() {
  CQzApp* app = QzShellApp();
  return app ? app->GetLogDatabase() : nullptr;
}

// Characters [from, from + n) of a text, blank-padded when it is shorter.
std::string Part(const std::string& text, std::size_t from, std::size_t n) {
  // substr throws when the start lies past the end, hence the test. Part("200603", 6, 2) gives two
  // blanks, which stands for "no day" throughout the filters.
  std::string out = from < text.size() ? text.substr(from, n) : std::string();
  out.resize(n, ' ');
  return out;
}

// An empty text counts as blank too.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The leading number of a text ("12 名称" gives 12); -1 when it has none.
int LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  bool any = false;
  // The limit is tested before each multiplication, so the value stays at nine digits and cannot
  // overflow: "1234567890" gives 123456789.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i) {
    value = value * 10 + (text[i] - '0');
    any = true;
  }
  return any ? value : -1;
}

// True when the task is the one that another copy of the program, running
// on this machine, is still writing into the log: it began here, has not
// ended (ending writes the end time over the start time) and its process
// is alive. Clearing it would leave that copy's later entries under a task
// that is not listed, and a new task could take its number.
bool LogTaskRunsInAnotherCopy(int task, platform::db::Database* log) {
  CQzLogItem row;
  // A task that cannot be read counts as not running.
  if (CQzLogItem::ReadTask(task, row, log) != 1) return false;
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  // Trailing blanks are ignored in both comparisons, so padding in the stored texts does not
  // matter.
  if (trimmed(row.sT2) != trimmed(row.sT1)) return false;
  if (trimmed(row.sComputer) != trimmed(platform::text::cutToWidth(GetComputerNameStr(), 240)))
    return false;
  // Zero and negative numbers would make kill address process groups instead of one process. Our
  // own process is not another copy.
  if (row.nThreadID <= 0 || row.nThreadID == static_cast<int>(::getpid())) return false;
  // Signal 0 delivers nothing and only tests whether the process exists. EPERM also proves that it
  // does: it belongs to another user.
  return ::kill(static_cast<pid_t>(row.nThreadID), 0) == 0 || errno == EPERM;
}

}  // namespace

// ---- CQzLogDoc ----

CQzLogDoc::CQzLogDoc() = default;

void CQzLogDoc::MakeTitle() {
  std::vector<std::string>& texts = RememberedTexts();
  // Any count other than five means nothing usable is remembered. The default is the current month
  // with two blanks for the day, such as "200603  ", and no other filter.
  if (texts.size() != 5) texts = {StrFormat("%s  ", GetToday("%Y%m")), "", "", "", ""};
  m_strDate = texts[0];
  m_strComputer = texts[1];
  m_strOperator = texts[2];
  m_strOperation = texts[3];
  // An empty text gives -1, which becomes 0 for "no task chosen yet".
  m_task.nTask = std::max(0, LeadingNumber(texts[4]));
}

void CQzLogDoc::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "操作日志";
  t->nOpen = 0;
  t->nTopNum = 1;
}

void CQzLogDoc::InitDefaultColumns(CQzFormTemplate* t) {
  // The types 107, 120, 122 and 123 are looked up by LoadRows as 7, 20, 22 and 23. A column added
  // here stays empty until LoadRows gets a cell for its code.
  const struct {
    int type, fact;
    const char* text;
  } columns[] = {
      {2, 404, "年/STRING/MID"},          {3, 202, "月/STRING/MID"},
      {4, 202, "日/STRING/MID"},          {5, 1010, "年月日/STRING/MID"},
      {6, 505, "月日/STRING/MID"},        {107, 808, "时分秒/STRING/MID"},
      {8, 505, "时分/STRING/MID"},        {9, 202, "时/STRING/MID"},
      {10, 202, "分/STRING/MID"},         {11, 202, "秒/STRING/MID"},
      {120, 1111, "操作员/MDBSTRING/LEFT"}, {21, 505, "操作模块号/MDBSTRING/MID"},
      {122, 1414, "操作模块/MDBSTRING/LEFT"}, {123, 5050, "操作内容/MDBSTRING/LEFT"},
  };
  for (const auto& c : columns) {
    CQzFormFormula f;
    f.Set(c.type, c.fact, 0, 0, c.text);
    t->arFormula.push_back(f);
  }
  CQzDoc::InitDefaultColumns(t);
}

void CQzLogDoc::InitDefaultHeadNotes(CQzFormTemplate* t) {
  // CQzLogView::HeadNoteWords finds its notes by the names in the first column. Renaming "任务号",
  // "线程号", "机器名", "用户名" or "操作时间" here alone would leave the placeholder words standing.
  const struct {
    const char* note;
    const char* words;
    int tail, row, percent, use;
  } notes[] = {
      {"任务号前导", "任务号：", 0, 0, 0, 0},   {"任务号", "系统生成", 0, 0, 8, 1},
      {"线程前导", "线程号：", 0, 1, 0, 0},     {"线程号", "系统生成", 0, 1, 8, 1},
      {"机器名前导", "机器名：", 0, 0, 70, 0},  {"机器名", "系统生成", 0, 0, 78, 1},
      {"用户名前导", "用户名：", 0, 1, 70, 0},  {"用户名", "系统生成", 0, 1, 78, 1},
      {"页码", "第 #pp 页", 0, 0, 48, 1},       {"套打页码", "#pp", 0, 0, 49, 1},
      {"操作时间", "系统生成", 0, 1, 35, 1},    {"主体名", "系统生成", 1, 0, 0, 0},
      {"主管前导", "主管：", 1, 0, 60, 0},      {"主管名", "系统生成", 1, 0, 66, 1},
      {"制表员前导", "制表：", 1, 0, 80, 1},    {"操作员(制表)", "", 1, 0, 86, 1},
  };
  for (const auto& n : notes) {
    CQzFormHeadNote h;
    h.Set(n.tail, n.row, n.percent, n.use, 0, n.note, n.words);
    t->arHeadNote.push_back(h);
  }
}

bool CQzLogDoc::QueryParameters(int) {
  CQzApp* app = QzShellApp();
  platform::db::Database* log = LogDatabase();
  if (!app || app->m_nLogSwitch == 0 || !log || !log->isOpen()) {
    platform::messageBox("日志开关未打开！", "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  CQzLogQueryDlg dlg(log, m_task.nTask, m_strDate, m_strComputer, m_strOperator, m_strOperation);
  // A cancelled dialog leaves the filters and the task of the document as they were.
  if (dlg.DoModal() != IDOK) return false;
  // The task is read again from the log, since the dialog hands back just its number. When that
  // fails, the new filters are neither taken over nor remembered.
  if (CQzLogItem::ReadTask(dlg.m_nTask, m_task, log) != 1) return false;
  m_strDate = dlg.m_strDate;
  m_strComputer = dlg.m_strComputer;
  m_strOperator = dlg.m_strOperator;
  m_strOperation = dlg.m_strOperation;
  // The order and the count of five must match what MakeTitle expects.
  RememberedTexts() = {m_strDate, m_strComputer, m_strOperator, m_strOperation, StrFormat("%d", m_task.nTask)};
  return true;
}

void CQzLogDoc::LoadRows() {
  platform::WaitWindow wait("正在读取日志，请稍候...");
  // Rows and marks run in parallel, one mark text for each row, so they are cleared and filled
  // together.
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  std::vector<CQzLogEntry> entries;
  // Without a log database the form simply gets no rows.
  if (platform::db::Database* log = LogDatabase()) CQzLogItem::ReadEntries(m_task.nTask, entries, log);
  for (const CQzLogEntry& e : entries) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    const std::string& t = e.sT;
    // "20060315142530" is cut into 2006, 03, 15, 14, 25 and 30; column 5 then shows "2006.03.15"
    // and column 7 "14:25:30". A shorter text yields blanks instead of an error.
    const std::string y = Part(t, 0, 4), mo = Part(t, 4, 2), d = Part(t, 6, 2);
    const std::string h = Part(t, 8, 2), mi = Part(t, 10, 2), s = Part(t, 12, 2);
    const std::pair<int, std::string> cells[] = {
        {2, y},
        {3, mo},
        {4, d},
        {5, y + "." + mo + "." + d},
        {6, mo + "." + d},
        {7, h + ":" + mi + ":" + s},
        {8, h + ":" + mi},
        {9, h},
        {10, mi},
        {11, s},
        {20, e.sOp},
        {21, StrFormat("%d", e.nTaskID)},
        {22, e.sOperationName},
        {23, e.sNote},
    };
    for (const auto& [code, text] : cells) {
      // A column the form does not show has no place in the row, and its cell is skipped.
      const int col = FindShownColumn(code);
      if (col >= 0 && col < static_cast<int>(row.size())) row[static_cast<std::size_t>(col)] = text;
    }
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
  }
}

// ---- CQzLogView ----

bool CQzLogView::HeadNoteWords(const CQzLogItem& task, const std::string& name, std::string& words) {
  if (name == "任务号") {
    words = StrFormat("%d", task.nTask);
  } else if (name == "线程号") {
    // The process id of the program that did the work, as it is.
    words = StrFormat("%d", task.nThreadID);
  } else if (name == "机器名") {
    words = task.sComputer;
  } else if (name == "用户名") {
    words = task.sUser;
  } else if (name == "操作时间") {
    const std::string& a = task.sT1;
    words = StrFormat("%s年%s月%s日%s:%s:%s至", Part(a, 0, 4), Part(a, 4, 2), Part(a, 6, 2), Part(a, 8, 2),
                      Part(a, 10, 2), Part(a, 12, 2));
    const std::string& b = task.sT2;
    // Times of fixed width compare as texts in the order of time. A task that has not ended has
    // equal start and end, so it shows " ?". The end is given without its date, even when the task
    // ran past midnight.
    words += b > a ? StrFormat("%s:%s:%s", Part(b, 8, 2), Part(b, 10, 2), Part(b, 12, 2)) : std::string(" ?");
  } else {
    // An unknown name leaves the words untouched, so the note keeps the text of its template.
    return false;
  }
  return true;
}

void CQzLogView::PrepareHeadNote(CQzFormHeadNote& note) {
  // A view attached to a document of another type changes nothing.
  if (auto* doc = dynamic_cast<CQzLogDoc*>(GetDocument())) {
    std::string words;
    if (HeadNoteWords(doc->m_task, note.sNote, words)) note.sWords = words;
  }
}

// ---- CQzLogTaskList ----

CQzLogTaskList::CQzLogTaskList(CQzLogQueryDlg* dlg, QWidget* parent) : CQzListCtrl(parent), m_pDlg(dlg) {}

// Log tasks are neither created nor edited by hand. Opening needs exactly one selected task,
// deleting at least one; the commands not named here stay allowed.
bool CQzLogTaskList::IsCommandAllowed(int id) {
  using namespace qz_list_cmd;
  switch (id) {
    case kNew:
    case kModify:
    case kCut:
    case kCopy:
    case kPaste:
      return false;
    case kOpen:
      return GetSelectedCount() == 1;
    case kDelete:
      return GetSelectedCount() >= 1;
    default:
      return true;
  }
}

void CQzLogTaskList::PrepareContextMenu(QMenu* popup) {
  using namespace qz_list_cmd;
  // The same five commands that IsCommandAllowed refuses, taken out of the menu instead of being
  // shown disabled. The two lists must be kept alike.
  for (int id : {kNew, kModify, kCut, kCopy, kPaste}) QzMenuRemoveCommand(popup, id);
}

std::vector<int> CQzLogTaskList::SelectedTasks() const {
  std::vector<int> out;
  // The number is read back from the text of the first column, which must therefore go on showing
  // the task number.
  for (int row : GetSelectedRows()) out.push_back(LeadingNumber(GetItemText(row, 0)));
  return out;
}

// Opening an entry acts like the dialog's OK button.
void CQzLogTaskList::OnOpenItem() { m_pDlg->OnOK(); }

void CQzLogTaskList::Refresh() {
  // The selection is kept as task numbers, not as row positions, because rows shift when tasks
  // come or go.
  std::vector<std::string> remembered;
  for (int row : GetSelectedRows()) remembered.push_back(GetItemText(row, 0));
  DeleteAllItems();
  platform::db::Database* log = m_pDlg->m_pLog;
  // With a closed log the list stays empty.
  if (!log || !log->isOpen()) return;
  std::vector<CQzLogItem> tasks;
  CQzLogItem::ReadTasks(m_pDlg->TaskCondition(), tasks, log);
  // The tasks with entries of the entry filters are read with the tasks at
  // each refresh: another copy of the program may have begun a task or
  // written into one since the last, and the list shows what the log holds.
  CQzLogItem::FindTasksWithEntries(m_pDlg->EntryCondition(), m_strTasks, log);
  // Date and machine select the tasks, operator and operation select entries; a task stays listed
  // only when it meets both.
  CQzLogItem::KeepTasksWithEntries(tasks, m_strTasks);
  for (const CQzLogItem& task : tasks) {
    const std::string& t = task.sT1;
    AddRow({StrFormat("%d", task.nTask),
            StrFormat("%s.%s.%s %s:%s:%s", Part(t, 0, 4), Part(t, 4, 2), Part(t, 6, 2), Part(t, 8, 2),
                      Part(t, 10, 2), Part(t, 12, 2)),
            task.sComputer, task.sUser},
           0);
  }
  SelectTexts(remembered);
  setFocus();
  m_bEntryFiltersChanged = false;
}

void CQzLogTaskList::OnDeleteItem() {
  if (!IsCommandEnabled(qz_list_cmd::kDelete)) return;
  // Taken before the refresh, since the first of these positions decides which row is selected
  // afterwards.
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  CQzApp* app = QzShellApp();
  // The task this program is writing itself. It is refused below, because later entries would
  // otherwise belong to a deleted task.
  const int current = app ? app->m_logTask.nTask : 0;
  std::string cleared = "清除任务：";
  std::string running;
  bool any = false, refused = false;
  {
    // The tasks and their entries go together or not at all: a write that
    // fails half-way (a full disk) leaves no task without its entries and
    // no entries without their task.
    platform::db::Transaction tx(*m_pDlg->m_pLog);
    std::vector<int> clear;
    for (int task : SelectedTasks()) {
      if (task == current) {
        refused = true;
        continue;
      }
      if (LogTaskRunsInAnotherCopy(task, m_pDlg->m_pLog)) {
        // Tasks held by another copy are collected for one message after the loop; the remaining
        // ones are still deleted.
        running += (running.empty() ? "" : "、") + StrFormat("%d", task);
        continue;
      }
      clear.push_back(task);
      cleared += StrFormat("%d ", task);
      any = true;
    }
    CQzLogItem::DeleteTasks(clear, m_pDlg->m_pLog);
    tx.commit();
  }
  // The transaction has ended with the block above, so none is held open while a message waits for
  // the user.
  if (refused) {
    platform::messageBox("不能删除当前任务！", "", platform::MsgButtons::Ok);
    ClearSelection();
    // The refused task is left selected, to show which one was meant.
    SelectTexts({StrFormat("%d", current)});
  }
  if (!running.empty())
    platform::messageBox("任务" + running + "正被本机上运行的另一个程序使用，不能删除！", "",
                         platform::MsgButtons::Ok);
  if (any) {
    Refresh();
    // Selects the row that moved up into the first gap. If rows 3 and 4 of five (counted from 0)
    // were deleted, three are left and row 2 is taken; an emptied list gives -1 and nothing is
    // selected.
    const int row = std::min(rows.front(), GetItemCount() - 1);
    if (row >= 0) {
      ClearSelection();
      SetItemSelected(row, true);
      EnsureVisible(row);
    }
    // The text names just the tasks that were deleted, not the refused ones.
    QzLogStored(11, cleared);
  }
}

// ---- CQzLogQueryDlg ----

CQzLogQueryDlg::CQzLogQueryDlg(platform::db::Database* logDb, int task, const std::string& date,
                               const std::string& computer, const std::string& op, const std::string& operation,
                               QWidget* parent)
    : CQzDlg(IDD, parent),
      m_pLog(logDb),
      m_nTask(task),
      m_strDate(date),
      m_strComputer(computer),
      m_strOperator(op),
      m_strOperation(operation),
      m_pTasks(new CQzLogTaskList(this)) {
  setWindowTitle(QStringLiteral("操作日志"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(330, 236);
  m_bEnterToNext = false;
  // The module box follows from the remembered operation: "312 名称" gives module 3, and an empty
  // operation gives module 0.
  const int operation0 = LeadingNumber(operation);
  m_strModule = StrFormat("%d", operation0 < 0 ? 0 : operation0 / 100);
  auto box = [this](int id, const char* label, int x, int y, int labelWidth, int width) {
    AddLabel(-1, QString::fromUtf8(label), x, y + 2, labelWidth, 10);
    auto* combo = new QComboBox;
    AddControl(id, combo, x + labelWidth, y, width, 13);
    // activated fires on a choice by the user, not on setCurrentIndex, so filling and presetting
    // the boxes does not refresh the list each time.
    connect(combo, &QComboBox::activated, this, [this, id] { OnBoxActivated(id); });
    return combo;
  };
  box(IDC_YEAR, "年", 7, 7, 10, 36);
  box(IDC_MONTH, "月", 56, 7, 10, 30);
  box(IDC_DAY, "日", 99, 7, 10, 30);
  box(IDC_COMPUTER, "机器名:", 142, 7, 32, 149);
  box(IDC_OPERATOR, "操 作 员：", 7, 25, 40, 90);
  box(IDC_MODULE, "软件模块：", 142, 25, 42, 139);
  box(IDC_OPERATION, "操作模块：", 7, 43, 40, 274);
  AddControl(IDC_TASKS, m_pTasks, 7, 62, 316, 146);
  AddButton(IDOK, QStringLiteral("打开(&S)"), 205, 214, 55, 16, true);
  AddButton(IDCANCEL, QStringLiteral("关闭(&X)"), 268, 214, 55, 16);
}

QComboBox* CQzLogQueryDlg::Box(int id) const { return Item<QComboBox>(id); }

// A text without a number falls back to module 0, whereas OperationNumber keeps -1, which
// EntryCondition reads as "no single operation".
int CQzLogQueryDlg::ModuleNumber() const { return std::max(0, LeadingNumber(m_strModule)); }
int CQzLogQueryDlg::OperationNumber() const { return LeadingNumber(m_strOperation); }

std::string CQzLogQueryDlg::TaskCondition() const {
  // "200603  " compares the first six characters of the start time, the whole month; "20060315"
  // compares eight, that one day.
  std::string condition = "Left(sT1,6)=" + SqlQuote(Part(m_strDate, 0, 6));
  if (!IsBlank(Part(m_strDate, 6, 2))) condition = "Left(sT1,8)=" + SqlQuote(Part(m_strDate, 0, 8));
  if (!m_strComputer.empty()) condition += " And sComputer=" + SqlQuote(m_strComputer);
  return condition;
}

std::string CQzLogQueryDlg::EntryCondition() const {
  std::string condition;
  if (!m_strOperator.empty()) condition += " And sOp=" + SqlQuote(m_strOperator);
  // The operation filter is read as a number; its text never reaches the SQL.
  const int operation = OperationNumber();
  if (operation >= 0) {
    condition += StrFormat(" And nTaskID=%d", operation);
  } else {
    const int module = ModuleNumber();
    // Without an operation the whole number range of the module is taken: module 3 gives 300 to
    // 399.
    condition += StrFormat(" And nTaskID>=%d And nTaskID<%d", module * 100, module * 100 + 100);
  }
  // Drops the leading " And ", five characters. One of the two branches above has always added a
  // term, so the text is long enough.
  return condition.substr(5);
}

void CQzLogQueryDlg::SelectPrefix(QComboBox* box, const std::string& text, bool exactOnly) {
  // An entry equal to the filter comes before one that only begins with it:
  // the filter "PC1" shows "PC1", not "PC10" listed above it.
  const int exact = text.empty() ? -1
                                 : box->findText(QString::fromStdString(text),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
  // With exactOnly a missing entry sets the index to -1, by which selectOrDrop in OnInitDialog
  // recognises an unknown filter.
  if (exact >= 0 || exactOnly) {
    box->setCurrentIndex(exact);
    return;
  }
  for (int i = 0; i < box->count(); ++i) {
    const std::string entry = box->itemText(i).toStdString();
    // Any text begins with an empty prefix, so an empty filter must ask for an empty entry;
    // otherwise the first entry would match.
    if (text.empty() ? entry.empty() : entry.rfind(text, 0) == 0) {
      box->setCurrentIndex(i);
      return;
    }
  }
  box->setCurrentIndex(-1);
}

bool CQzLogQueryDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_pTasks->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pTasks->InsertColumns({50, 170, 160, 150}, {"任务号", "开始时间", "机器名", "用户名"});
  m_pTasks->Init();

  const int year = std::atoi(GetToday("%Y").c_str());
  // Thirty years: in 2006 the box runs from 1986 to 2015.
  for (int y = year - 20; y <= year + 9; ++y) Box(IDC_YEAR)->addItem(QString::number(y));
  // Months are written with two digits, "03" for March, because the chosen text is put straight
  // into its fixed place in m_strDate.
  for (int m = 1; m <= 12; ++m) Box(IDC_MONTH)->addItem(QString::fromStdString((m < 10 ? StrFormat("0%d", m) : StrFormat("%2d", m))));
  SelectPrefix(Box(IDC_YEAR), Part(m_strDate, 0, 4));
  SelectPrefix(Box(IDC_MONTH), Part(m_strDate, 4, 2));
  FillDays();

  // The first, empty entry of each box means every operator (machine): a
  // name another program left empty or blank is not listed as a second one.
  auto addNames = [](QComboBox* box, const std::vector<std::string>& names) {
    for (const std::string& n : names)
      if (!IsBlank(n)) box->addItem(QString::fromStdString(n));
  };
  std::vector<std::string> names;
  // Must be added first: selectOrDrop falls back to index 0 as the entry for everyone.
  Box(IDC_OPERATOR)->addItem(QString());
  if (m_pLog && m_pLog->isOpen()) CQzLogItem::ReadLogOperators(names, m_pLog);
  // A remembered filter this log does not know (an earlier browse of
  // another year file's log) would hide every task behind a box that says
  // all: it is dropped.
  // The filter is compared whole with the log's names, so only a name equal
  // to it may show in the box: "PC1" would otherwise show "PC10" over a
  // list of PC1's tasks, or over none when the log has no PC1.
  auto selectOrDrop = [](QComboBox* box, std::string& filter) {
    // An empty filter selects the empty entry, any other must match whole.
    SelectPrefix(box, filter, !filter.empty());
    if (box->currentIndex() < 0) {
      filter.clear();
      box->setCurrentIndex(0);
    }
  };
  addNames(Box(IDC_OPERATOR), names);
  selectOrDrop(Box(IDC_OPERATOR), m_strOperator);
  names.clear();
  Box(IDC_COMPUTER)->addItem(QString());
  if (m_pLog && m_pLog->isOpen()) CQzLogItem::ReadComputers(names, m_pLog);
  addNames(Box(IDC_COMPUTER), names);
  selectOrDrop(Box(IDC_COMPUTER), m_strComputer);

  Box(IDC_MODULE)->addItem(QStringLiteral("0 公共事务"));
  for (CQzDataType* type : QzGetApp().GetDataTypes())
    Box(IDC_MODULE)->addItem(QString::fromStdString(StrFormat("%d %s", type->GetSoft(), type->GetLabel())));
  SelectPrefix(Box(IDC_MODULE), m_strModule);
  // Needs the module and may clear the operation, so it comes before the list is read.
  FillOperations();

  // Runs once the filters are settled, since dropping one of them changes the conditions of the
  // query.
  m_pTasks->Refresh();
  m_pTasks->ClearSelection();
  // The list was empty before, so Refresh had no selection to restore; the task given to the
  // constructor is selected here.
  m_pTasks->SelectTexts({StrFormat("%d", m_nTask)});
  return true;
}

void CQzLogQueryDlg::FillDays() {
  QComboBox* box = Box(IDC_DAY);
  box->clear();
  box->addItem(QString());
  const int y = std::atoi(Part(m_strDate, 0, 4).c_str());
  const int m = std::atoi(Part(m_strDate, 4, 2).c_str());
  // A blank month reads as 0 and is taken as January, so that the date stays valid.
  const int last = QDate(y, std::clamp(m, 1, 12), 1).daysInMonth();
  // Adding 100 and cutting the first digit gives two places: 5 becomes "105", then "05".
  for (int d = 1; d <= last; ++d) box->addItem(QString::fromStdString(StrFormat("%d", d + 100).substr(1)));
  const std::string day = Part(m_strDate, 6, 2);
  // Two-digit texts compare like numbers. When the month changes from March to February 2006, day
  // "31" exceeds "28" and is dropped, and the filter then covers the whole month.
  if (!IsBlank(day) && day > StrFormat("%d", last + 100).substr(1)) m_strDate = m_strDate.substr(0, 6);
  SelectPrefix(box, IsBlank(Part(m_strDate, 6, 2)) ? std::string() : Part(m_strDate, 6, 2));
}

void CQzLogQueryDlg::FillOperations() {
  QComboBox* box = Box(IDC_OPERATION);
  box->clear();
  box->addItem(QString());
  const int module = ModuleNumber();
  std::vector<int> numbers;
  std::vector<std::string> names;
  if (module == 0) {
    if (CQzApp* app = QzShellApp()) app->GetLogOperations(numbers, names);
  } else if (CQzDataType* type = QzGetApp().FindDataType(module)) {
    type->GetLogOperations(&numbers, &names);
  }
  // Gives each number a name, an empty one if need be, so that the loop below can index both
  // lists.
  names.resize(numbers.size());
  // The module is put in front of the last two digits, so 12 and 312 are both listed as 312 under
  // module 3.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    box->addItem(QString::fromStdString(StrFormat("%d %s", numbers[i] % 100 + module * 100, names[i])));
  const int operation = OperationNumber();
  // An operation of another module would leave the box empty while EntryCondition still searched
  // for it.
  if (operation >= 0 && operation / 100 != module) m_strOperation.clear();
  // The blank after the number keeps 12 from matching an entry such as "120 ...".
  SelectPrefix(box, m_strOperation.empty() ? std::string() : StrFormat("%d ", OperationNumber()));
}

// Setting the index does not fire activated, so the handler is called directly. A text that is not
// in the box changes nothing.
void CQzLogQueryDlg::Choose(int boxId, const std::string& text) {
  QComboBox* box = Box(boxId);
  const int index = box->findText(QString::fromStdString(text));
  if (index < 0) return;
  box->setCurrentIndex(index);
  OnBoxActivated(boxId);
}

void CQzLogQueryDlg::OnBoxActivated(int id) {
  const std::string text = Box(id)->currentText().toStdString();
  std::string date = m_strDate;
  // Padded to eight characters, so that the substr calls below stay inside the text when the day
  // is missing.
  date.resize(std::max<std::size_t>(date.size(), 8), ' ');
  switch (id) {
    case IDC_YEAR:
      // Choosing the same entry again returns early and spares a new read of the log. The other
      // boxes do likewise.
      if (text == Part(m_strDate, 0, 4)) return;
      // Replaces the year in place: "20060315" becomes "20070315". FillDays then drops a day the
      // new month does not have, such as 29 February.
      m_strDate = text + date.substr(4);
      FillDays();
      break;
    case IDC_MONTH:
      if (text == Part(m_strDate, 4, 2)) return;
      m_strDate = date.substr(0, 4) + text + date.substr(6);
      FillDays();
      break;
    case IDC_DAY: {
      // The empty entry is stored as two blanks, which TaskCondition takes as the whole month.
      const std::string day = text.empty() ? std::string("  ") : text;
      if (day == Part(m_strDate, 6, 2)) return;
      m_strDate = date.substr(0, 6) + day;
      break;
    }
    case IDC_COMPUTER:
      if (text == m_strComputer) return;
      m_strComputer = text;
      break;
    case IDC_OPERATOR:
      if (text == m_strOperator) return;
      m_strOperator = text;
      m_pTasks->m_bEntryFiltersChanged = true;
      break;
    case IDC_OPERATION:
      if (text == m_strOperation) return;
      m_strOperation = text;
      m_pTasks->m_bEntryFiltersChanged = true;
      break;
    case IDC_MODULE:
      if (text == m_strModule) return;
      m_strModule = text;
      // Has to precede the refresh below, because it can clear an operation that belongs to the
      // former module.
      FillOperations();
      m_pTasks->m_bEntryFiltersChanged = true;
      break;
    default:
      return;
  }
  m_pTasks->Refresh();
}

void CQzLogQueryDlg::OnOK() {
  m_pTasks->setFocus();
  const std::vector<int> tasks = m_pTasks->SelectedTasks();
  // With no task or several selected the dialog stays open and m_nTask is unchanged.
  if (tasks.size() != 1) return;
  m_nTask = tasks.front();
  EndDialog(IDOK);
}

// Registers how a log document and its view are made; nothing is created until a factory is
// called. Each call returns a new object to which the factory keeps no pointer.
void QzInstallLogBrowser() {
  CFormDataType::SetLogFactories([] { return new CQzLogDoc; }, [] { return new CQzLogView; });
}
