#include "shell/qz_sql_dlg.h"

#include <QFileDialog>

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "shell/qz_backup_dlg.h"
#include "ui/qz_edit.h"

std::function<bool(bool open, std::string& path)> CQzSqlDlg::s_chooseFile;

namespace {

bool SameName(const char* name, const char* wanted) {
  if (!name) return false;
  const std::string a(name), b(wanted);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsGuardedTable(const char* name) { return SameName(name, "OPR") || SameName(name, "PWR"); }

// The first word of the text, in upper case.
std::string FirstWord(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '(')) ++i;
  std::string word;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
  return word;
}

}  // namespace

CQzSqlDlg::CQzSqlDlg(platform::db::Database* db, QWidget* parent) : CQzDlg(IDD, parent), m_pDatabase(db) {
  setWindowTitle(QStringLiteral("SQL语言数据维护"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(320, 186);
  m_bEnterToNext = false;
  CQzMultiEdit* edit = AddMultiEdit(IDC_SQL, 7, 7, 306, 150);
  edit->SetWantReturn(true);
  // Any text, within GBK: a statement puts its texts into the data.
  edit->SetInputType("STRING");
  AddButton(IDC_READ, QStringLiteral("&R.读取SQL"), 7, 164, 60, 15);
  AddButton(IDC_WRITE, QStringLiteral("&W.保存SQL"), 73, 164, 60, 15);
  AddButton(IDOK, QStringLiteral("&E.执行SQL"), 187, 164, 60, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 253, 164, 60, 15);
  SetDefID(IDOK);
}

std::string CQzSqlDlg::GetSql() const {
  auto* edit = Item<CQzMultiEdit>(IDC_SQL);
  return edit ? edit->GetWindowText() : std::string();
}

void CQzSqlDlg::SetSql(const std::string& text) {
  if (auto* edit = Item<CQzMultiEdit>(IDC_SQL)) edit->SetWindowText(text);
}

bool CQzSqlDlg::IsAllowed(int action, const char* arg1, const char* arg2, bool system) {
  switch (action) {
    // Other files, the connection's settings and the dialog's own
    // transaction are out of reach.
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return false;
    case SQLITE_FUNCTION:
      return !SameName(arg2, "load_extension");
    // The operators and their rights: the system operator's alone. A
    // temporary table, a view or a virtual table of their name would stand
    // in for them in the program's connection (the temporary schema is
    // searched first), so it is theirs as well.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      return system || !IsGuardedTable(arg1);
    case SQLITE_ALTER_TABLE:
      // The new name of a renamed table is not given here: renaming a
      // temporary table could give it their name, so the temporary schema
      // is not altered by others.
      if (!system && SameName(arg1, "temp")) return false;
      return system || !IsGuardedTable(arg2);
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
      return system || !IsGuardedTable(arg2);
    // A trigger runs later, inside other statements and without this
    // guard, and may change any table: only the system operator makes one.
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
      return system;
    default:
      return true;
  }
}

std::string CQzSqlDlg::ProposedFileName(const std::string& unitName) {
  std::string out;
  for (unsigned char c : unitName) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
    out += static_cast<char>(c);
  }
  if (out.find_first_not_of('.') == std::string::npos) out = "sql";
  return out;
}

bool CQzSqlDlg::Execute() {
  const std::string sql = GetSql();
  if (!m_pDatabase || !m_pDatabase->isOpen()) return false;
  const bool system = QzGetApp().GetOperatorNo() == "101";
  // The program's progress window stands for the wait window: a statement
  // that runs long (a join over a year of records, a runaway recursive
  // query) can then be stopped with its cancel button, which the database
  // asks now and then while the statement runs; the stopped statement
  // fails and is rolled back like any other.
  struct ProgressWindow {
    explicit ProgressWindow(const std::string& text) { platform::progressSink().begin(text, 0); }
    ~ProgressWindow() { reset(); }
    void reset() {
      if (shown) platform::progressSink().end();
      shown = false;
    }
    bool shown = true;
  };
  auto wait = std::make_unique<ProgressWindow>("正在处理SQL语句，请稍候...");
  std::string failure;
  bool ran = false;
  try {
    m_pDatabase->beginTrans();
  } catch (const std::exception& e) {
    wait.reset();
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  // VACUUM has no authorizer code; it would copy or rewrite the whole file.
  if (FirstWord(sql) == "VACUUM") {
    failure = "不允许执行此SQL语句！";
  } else {
    m_pDatabase->setStatementGuard(
        [system](int action, const char* a, const char* b) { return IsAllowed(action, a, b, system); });
    try {
      ran = m_pDatabase->execute(sql, false);
      if (!ran && m_pDatabase->lastError()) failure = m_pDatabase->lastError()->message();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    m_pDatabase->setStatementGuard({});
  }
  if (!ran) {
    m_pDatabase->rollback();
    wait.reset();
    // The database's own words: the statement itself is not repeated (it
    // may hold a password) and nothing is logged.
    platform::messageBox(failure.empty() ? std::string("SQL语句执行失败！") : failure, "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  wait->reset();
  const bool commit = platform::messageBox("SQL语句处理完毕！提交吗？", "", platform::MsgButtons::YesNo,
                                           platform::MsgIcon::Question) == platform::MsgAnswer::Yes;
  wait.reset();
  if (commit) {
    // The commit itself can fail (another program keeps the file busy past
    // the busy timeout, a deferred constraint): the change is then rolled
    // back and the database's words are shown, and the year file's
    // connection is not left inside the transaction.
    try {
      m_pDatabase->commitTrans();
    } catch (const std::exception& e) {
      m_pDatabase->rollback();
      platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return false;
    }
    return true;
  }
  m_pDatabase->rollback();
  return false;
}

bool CQzSqlDlg::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // Files of this tool are GBK; a file already in UTF-8 is taken as it is.
  const std::string text = platform::text::fileText(bytes);
  // A statement with a character outside GBK would put it into the data.
  const std::string outside = NonGbkLineMessage(text);
  if (!outside.empty()) {
    platform::messageBox(outside + "\n文件没有读入。", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    return false;
  }
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r') lines += text[i];
  SetSql(lines);
  return true;
}

bool CQzSqlDlg::WriteFile(const std::string& path) {
  // The save box lets any name be typed: the script must not replace the
  // year file, its log or the parameter file.
  if (QzIsWorkingFile(path)) {
    platform::messageBox("“" + path + "”是正在使用的数据文件，不能保存SQL语句！", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
  }
  std::string bytes;
  platform::text::utf8ToGbk(GetSql(), bytes, platform::text::BadBytes::Replace);
  // Written whole or not at all: a full disk or a stop midway leaves an
  // earlier script of that name as it was, and the user is told.
  std::string error;
  if (!QzWriteFileAtomic(path, bytes, &error)) {
    platform::messageBox(error, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  return true;
}

bool CQzSqlDlg::Choose(bool open, std::string& path) {
  if (s_chooseFile) return s_chooseFile(open, path);
  const QString filter = QStringLiteral("SQL语句(*.sql)");
  const QString proposed = QString::fromStdString(path + ".sql");
  QString chosen;
  if (open) {
    chosen = QFileDialog::getOpenFileName(this, QString(), proposed, filter);
  } else {
    QFileDialog dlg(this, QString(), proposed, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("sql"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().front();
  }
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

void CQzSqlDlg::OnRead() {
  std::string path = ProposedFileName(QzGetApp().GetUnitName());
  if (!Choose(true, path)) return;
  if (ReadFile(path)) GotoDlgCtrl(IDC_SQL);
}

void CQzSqlDlg::OnWrite() {
  if (GetSql().empty()) return;
  std::string path = ProposedFileName(QzGetApp().GetUnitName());
  if (!Choose(false, path)) return;
  WriteFile(path);
  GotoDlgCtrl(IDC_SQL);
}

void CQzSqlDlg::OnOK() { Execute(); }

bool CQzSqlDlg::OnCommand(int id) {
  switch (id) {
    case IDOK:
      Execute();
      return true;
    case IDC_READ:
      OnRead();
      return true;
    case IDC_WRITE:
      OnWrite();
      return true;
    default:
      return CQzDlg::OnCommand(id);
  }
}
