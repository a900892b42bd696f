#include "shell/qz_new_year_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "forms/qz_data_type.h"
#include "formula/qz_var.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_kill_point.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_month.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "platform/text/ascii.h"
#include "shell/qz_app.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_carry_dlg.h"
#include "shell/qz_environment.h"
#include "shell/qz_log_item.h"
#include "shell/qz_operator.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"

namespace fs = std::filesystem;

namespace {

bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A calendar row's date moved by `years`. A month start keeps its month
// and day, except that one on 29 February starts on 1 March of a year
// without that day (the month before still ends on the 28th). The year end
// on the last day of February stays on the last day of February. A value
// that is no date only has its year moved.
std::string MoveMonthDate(int csN, const std::string& value, int years) {
  const int year = std::stoi(value.substr(0, 4)) + years;
  const std::string moved = StrFormat("%04d", year) + value.substr(4);
  int y = 0, m = 0, d = 0;
  if (value.size() != 8 || !IsDigits(value) || QzSplitDate(value, y, m, d) != 3 || m != 2 || d < 28)
    return moved;
  const int last = DaysInMonth(year, 2);
  if (csN == qz_syscs::kYearEndRow) {
    if (d != DaysInMonth(y, 2)) return moved;
    d = last;
  } else if (d > last) {
    m = 3;
    d = 1;
  }
  return StrFormat("%04d%02d%02d", year, m, d);
}

// A path for a message: folders named in GBK shown decoded.
std::string NewYearShownPath(const std::string& path) {
  return CBookDirTree::ShownName(path).toStdString();
}

}  // namespace

std::string QzYearFileInUseText() { return "该年度数据文件正在使用中（本程序或其他程序打开了它），不能删除或替换。"; }

bool QzIsValidAccountFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  // A backslash separates folders wherever the program reads a path (as
  // in paths kept from Windows), so a folder named with one would take a
  // year file that could never be listed or opened again.
  for (unsigned char c : folder)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  std::size_t start = 1;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    // A single trailing "/" is allowed; any other empty part is not.
    if (part.empty() && end != folder.size()) return false;
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- CQzAdminPasswordDlg ----

CQzAdminPasswordDlg::CQzAdminPasswordDlg(const std::string& path, const std::string& title, QWidget* parent)
    : CQzDlg(IDD, parent) {
  setWindowTitle(QString::fromStdString(title));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(200, 62);
  AddLabel(-1, QString::fromStdString(fs::path(path).filename().string() + "：请输入系统管理员(101)的口令"), 7, 7,
           186, 10);
  AddLabel(-1, QStringLiteral("口令:"), 7, 24, 30, 10);
  m_pPassword = AddEdit(IDC_PASSWORD, 40, 22, 153, 13);
  m_pPassword->setEchoMode(QLineEdit::Password);
  AddButton(IDOK, QStringLiteral("确定"), 85, 42, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 143, 42, 50, 14);
  m_bEnterToNext = false;
}

bool CQzAdminPasswordDlg::CheckData() {
  m_strPassword = m_pPassword->text().toStdString();
  return true;
}

// ---- CQzNewYearDlg ----

CQzNewYearDlg::CQzNewYearDlg(const std::string& folder, QWidget* parent) : CQzDlg(IDD, parent) {
  setWindowTitle(QStringLiteral("建立新年度数据文件"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(262, 150);
  AddLabel(-1, QStringLiteral("账套文件夹:"), 7, 9, 46, 10);
  m_pFolder = AddEdit(IDC_FOLDER, 55, 7, 182, 13);
  m_pFolder->SetInputType("MDBSTRING", 260);
  m_pFolder->SetKeepWhole(true);  // a folder cut short names another folder
  SetFolder(folder);
  AddButton(IDC_BROWSE, QStringLiteral("&B"), 240, 7, 15, 13);
  AddLabel(-1, QStringLiteral("新建年度:"), 7, 29, 46, 10);
  m_pYear = AddEdit(IDC_YEAR, 55, 27, 40, 13);
  m_pYear->SetInputType("STRING DIGIT", 4);
  AddLabel(-1, QStringLiteral("已有年度文件->"), 100, 29, 60, 10);
  m_pList = new QListWidget;
  m_pList->setSortingEnabled(true);
  m_pList->installEventFilter(this);
  AddControl(IDC_LIST, m_pList, 162, 27, 93, 98);
  AddLabel(-1, QStringLiteral("删除: Del"), 162, 128, 93, 10);
  AddLabel(-1,
           QStringLiteral("    注意：当建立了新年度文件后，请使用年末转账功能转账。\n    删除年度文件之前请做好备份。"),
           7, 46, 148, 44, Qt::AlignLeft | Qt::AlignTop)
      ->setWordWrap(true);
  AddButton(IDOK, QStringLiteral("&N.新建"), 7, 111, 60, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 75, 111, 60, 15);
  connect(m_pYear, &QLineEdit::textChanged, this, [this] { UpdateCreateButton(); });
  connect(m_pFolder, &QLineEdit::editingFinished, this, [this] {
    if (TypedFolder() != m_strListed) ListYears();
  });
}

void CQzNewYearDlg::SetFolder(const std::string& folder) {
  m_strFolderName = folder;
  m_pFolder->setText(CBookDirTree::ShownName(folder));
}

std::string CQzNewYearDlg::TypedFolder() const {
  // A folder named in GBK on another system shows decoded; while the field
  // still shows it, its name on disk is the one meant.
  const QString text = m_pFolder->text();
  return text == CBookDirTree::ShownName(m_strFolderName) ? m_strFolderName : text.toStdString();
}

bool CQzNewYearDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  ListYears();
  m_pYear->setFocus();
  return true;
}

std::string CQzNewYearDlg::Extension() const {
  const CQzApp* app = QzShellApp();
  return app && !app->m_strExt.empty() ? app->m_strExt : std::string("lvd");
}

std::string CQzNewYearDlg::NormalFolder(const std::string& folder) {
  std::string f = folder;
  // Blanks typed after the folder are dropped, unless a folder of that very
  // name exists: it is an account set of its own, not the one named
  // without them.
  std::error_code ec;
  if (!fs::is_directory(f, ec))
    while (!f.empty() && (f.back() == ' ')) f.pop_back();
  if (!QzIsValidAccountFolder(f)) return {};
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

std::vector<int> CQzNewYearDlg::YearsInFolder(const std::string& folder) const {
  std::vector<int> years;
  if (folder.empty()) return years;
  const std::string ext = Extension();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    // The extension in any case (2004.LVD copied from another system) is a
    // year file of the folder, as the account-set tree lists it.
    if (!platform::text::equalsIgnoreAsciiCase(p.extension().string(), "." + ext)) continue;
    const std::string stem = p.stem().string();
    if (stem.size() != 4 || !IsDigits(stem)) continue;
    // Only files that open as year data files count (read-only and
    // hidden ones do not pass the check); a file that another open holds
    // (a restore or compaction in another program, or another copy of the
    // program holding it whole) is a year file in use, never passed over
    // for an older year.
    CQzEnvironment probe;
    if (probe.Open(p.string(), "101", false, ext))
      probe.Close();
    else if (!platform::db::Database::isFileInUse(p.string()) && !DaoFileHeldElsewhere(p.string()))
      continue;
    years.push_back(std::stoi(stem));
  }
  std::sort(years.begin(), years.end());
  years.erase(std::unique(years.begin(), years.end()), years.end());
  return years;
}

void CQzNewYearDlg::ListYears() {
  m_pYear->clear();
  m_pList->clear();
  m_strListed = TypedFolder();
  for (int year : YearsInFolder(NormalFolder(m_strListed)))
    m_pList->addItem(QString::fromStdString(StrFormat("%04d", year)));
  UpdateCreateButton();
}

std::vector<int> CQzNewYearDlg::ListedYears() const {
  std::vector<int> years;
  for (int i = 0; i < m_pList->count(); ++i) years.push_back(m_pList->item(i)->text().toInt());
  std::sort(years.begin(), years.end());
  return years;
}

bool CQzNewYearDlg::CanCreate(const std::string& year) const {
  return year.size() == 4 && year >= "1990" &&
         m_pList->findItems(QString::fromStdString(year), Qt::MatchExactly).isEmpty();
}

void CQzNewYearDlg::UpdateCreateButton() { EnableDlgItem(IDOK, CanCreate(m_pYear->text().toStdString())); }

int CQzNewYearDlg::SourceYear(const std::vector<int>& years, int year) {
  int below = 0, lowest = 0;
  for (int y : years) {
    if (y < year && y > below) below = y;
    if (lowest == 0 || y < lowest) lowest = y;
  }
  return below ? below : lowest;
}

bool CQzNewYearDlg::CopyYearInfo(CQzApp* app, platform::db::Database* source, platform::db::Database* target,
                                 int year) {
  try {
    platform::db::Transaction tx(*target);
    const int rows = DaoQueryInt(source, "Select Count(*) From SYSTAB");
    if (rows < 1) return false;
    auto text = [&](const char* column) {
      return DaoQueryString(source, StrFormat("Select Max(Trim(%s)) From SYSTAB", column));
    };
    const int sourceYear = DaoQueryInt(source, "Select Max(PY) From SYSTAB");
    target->execute(StrFormat("INSERT INTO SYSTAB(NA,KJ,AN,PY,MM,JT,T1,T13) VALUES(%s,%s,%s,%d,0,%s,%s,%s)",
                              SqlQuote(text("NA")), SqlQuote(text("KJ")), SqlQuote(text("AN")), year,
                              SqlQuote(text("JT")), SqlQuote(text("T1")), SqlQuote(text("T13"))));
    // The tables a new year takes over. Rows the new file already has from
    // its schema (the data version) are replaced by the copied ones below.
    target->execute(StrFormat("Delete From SysCsTab Where Cs=%d", qz_syscs::kGroupDataVersion));
    std::string failed;
    if (!app->GetCopyTables(source, target, &failed)) return false;
    if (DaoTableExists(target, "SysCsTab")) {
      // The calendar moves by the difference of the years, onto dates the
      // new year has.
      const int d = year - sourceYear;
      std::vector<std::pair<int, std::string>> months, moved;
      {
        CQzSysCs store(target);
        std::vector<CQzSysCs> all;
        store.ReadAll(4, all, target);
        for (const CQzSysCs& m : all) months.emplace_back(m.m_nCsN, m.m_strCsVal);
      }
      for (const auto& [n, value] : months) {
        if (value.size() < 4 || !IsDigits(value.substr(0, 4))) continue;
        moved.emplace_back(n, MoveMonthDate(n, value, d));
      }
      std::vector<QzNameTriple> calendar;
      for (const auto& [n, value] : moved) calendar.push_back({n, "", value});
      std::sort(calendar.begin(), calendar.end(),
                [](const QzNameTriple& a, const QzNameTriple& b) { return a.nNo < b.nNo; });
      std::string damage;
      if (!QzCheckMonths(calendar, year, damage)) {
        // A one-day month on 29 February has no place in a year without
        // it, and a source calendar that places no date (a start that is
        // no date, out of order, rows missing) is not carried on: the new
        // year takes the default calendar.
        QzSetDefaultMonths(target, year);
      } else {
        for (const auto& [n, value] : moved)
          target->execute(
              StrFormat("Update SysCsTab Set CsVal=%s Where Cs=4 And CsN=%d", SqlQuote(value), n));
      }
      target->execute("Delete From SysCsTab Where Cs=9000 Or Cs=6");
      // The version rows are this program's, once each.
      target->execute(StrFormat("Delete From SysCsTab Where Cs=%d", qz_syscs::kGroupDataVersion));
      CQzSysCs store(target);
      CQzSysCs row;
      row.Set(qz_syscs::kGroupDataVersion, 1, "0", app->GetDataVersionText());
      store.Replace(row, target);
      row.Set(qz_syscs::kGroupDataVersion, 2, "", app->m_strProductName + "（" + app->m_strFullVersion + "版）");
      store.Replace(row, target);
    }
    tx.commit();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool CQzNewYearDlg::IsHalfMadeYearFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  platform::db::Database db;
  // A file that does not open (someone else's password, not a database, in
  // use) is not judged: it stays.
  if (!OpenDaoDatabase(&db, path)) return false;
  // Half-made: the schema at most, with no row but the data-version rows
  // that the schema's creation writes. A file with any row of its own is
  // left alone, whatever else is wrong with it.
  bool half = true;
  try {
    for (const platform::db::TableInfo& t : db.tables()) {
      if (t.system) continue;
      const bool versions = platform::text::equalsIgnoreAsciiCase(t.name, "SysCsTab");
      const std::string sql = "Select Count(*) From " + t.name +
                              (versions ? StrFormat(" Where Cs<>%d", qz_syscs::kGroupDataVersion) : std::string());
      if (DaoQueryInt(&db, sql) != 0) {
        half = false;
        break;
      }
    }
  } catch (const std::exception&) {
    half = false;
  }
  db.close();
  return half;
}

CQzNewYearDlg::BuildResult CQzNewYearDlg::BuildYearFile(CQzApp* app, const std::string& path, int year,
                                                        platform::db::Database* source, std::string* detail) {
  if (detail) detail->clear();
  const std::string folder = fs::path(path).parent_path().string();
  // What an earlier, killed creation left: its temporary files, or (from
  // before files were built beside their name) a half-made year file.
  platform::removeStaleTemps(folder);
  if (IsHalfMadeYearFile(path)) {
    try {
      platform::db::Database::removeFile(path);
    } catch (const std::exception&) {
      // In use elsewhere: it stays, and the creation below is refused.
    }
  }
  const std::string temp = platform::tempPathBeside(path);
  platform::db::Database db;
  auto discard = [&](BuildResult result, const std::string& why) {
    db.close();
    ::unlink(temp.c_str());
    if (detail) *detail = why;
    return result;
  };
  // The data layer's reason (a full disk) is said after the message.
  std::string why;
  if (!CreateDaoDatabase(&db, temp, &why)) return discard(kCreateFailed, why);
  QzKillPoint("newyear-created");
  try {
    // Nobody else sees the file before it is complete, and an incomplete
    // one is thrown away: the journal stays in memory, and the file is
    // flushed once, at the end.
    sqlite3_exec(db.handle(), "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
    sqlite3_exec(db.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    app->CreateTables(&db);
    QzKillPoint("newyear-tables");
    if (!source)
      app->InsertDefaultRows(&db, year);
    else if (!CopyYearInfo(app, source, &db, year))
      return discard(kCopyFailed, "");
    // The formulas' general variables (#z, #y, #y1) come with the file,
    // unless the source year brought its own.
    if (DaoQueryInt(&db, "Select Count(*) From QzVar Where nSoft=0") == 0) {
      CQzVarSet general;
      general.nSoft = 0;
      general.SetDefault();
      general.Save(&db);
    }
    QzKillPoint("newyear-rows");
  } catch (const std::exception& e) {
    return discard(kCreateFailed, e.what());
  }
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) return discard(kCreateFailed, std::strerror(errno));
  QzKillPoint("newyear-synced");
  // A year made from an earlier one serves the same users: it gets that
  // year file's permissions (shared with a group, or private).
  if (source) QzTakeFileMode(source->name(), temp);
  // The complete file gets its name; a link never replaces a file that
  // appeared meanwhile.
  const int err = QzLinkDataFileIntoPlace(temp, path, "newyear-linked");
  if (err != 0)
    return discard(kCreateFailed,
                   err == EEXIST ? std::string("文件已经存在。") : std::strerror(err));
  db.close();
  // A log left by an earlier file of this year (deleted by hand) holds that
  // file's tasks: it is kept under another name, and the new file begins
  // its own.
  CQzLogItem::MoveLogAside(path, "old");
  return kBuilt;
}

bool CQzNewYearDlg::CreateYearFile() {
  const std::string yearText = m_pYear->text().toStdString();
  if (!CanCreate(yearText)) return false;
  const std::string typed = TypedFolder();
  if (platform::messageBox("真的要在：\n" + m_pFolder->text().toStdString() + "\n位置下建立" +
                               yearText + "年的数据文件吗？",
                           "", platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                           1) != platform::MsgAnswer::Yes)
    return false;
  const std::string folder = NormalFolder(typed);
  std::error_code ec;
  if (folder.empty() || (fs::create_directories(folder, ec), ec) || !fs::is_directory(folder, ec)) {
    platform::errorBox("账套文件夹名无效！");
    m_pFolder->setFocus();
    return false;
  }
  CQzApp* app = QzShellApp();
  std::unique_ptr<CQzApp> plain;
  if (!app) {
    plain = std::make_unique<CQzApp>();
    app = plain.get();
  }
  const int year = std::stoi(yearText);
  const std::string ext = Extension();
  const std::string path = folder + "/" + yearText + "." + ext;
  // The source is chosen among the year files the folder holds now: another
  // program may have made or deleted one since the list was filled.
  const int sourceYear = SourceYear(YearsInFolder(folder), year);
  // Before login a new year of an account set (its operators, rights and,
  // when asked, its carried balances) needs that set's system operator, as
  // the command of the system menu does: his password of the source year.
  // The source file by its name on disk, whatever the case of its extension.
  const std::string sourcePath =
      sourceYear ? QzLocalPath(StrFormat("%s/%d.%s", folder, sourceYear, ext)) : std::string();
  if (sourceYear != 0 && NeedsPassword(sourcePath) &&
      !CheckAdminPassword(sourcePath, "建立新年度数据文件", "不能从它建立新年度数据文件")) {
    m_pYear->setFocus();
    return false;
  }

  auto wait = std::make_unique<platform::WaitWindow>("正在建立年度数据文件，请稍候...", this);
  auto fail = [&](const std::string& message) {
    wait.reset();
    platform::errorBox(message);
    m_pYear->setFocus();
    return false;
  };
  platform::db::Database source;
  if (sourceYear && !OpenDaoDatabase(&source, sourcePath))
    return fail("打开年度文件“" + NewYearShownPath(sourcePath) + "” 失败！");
  std::string detail;
  switch (BuildYearFile(app, path, year, sourceYear ? &source : nullptr, &detail)) {
    case kBuilt:
      break;
    case kCopyFailed:
      return fail("从年度文件“" + NewYearShownPath(sourcePath) + "”拷贝信息失败！");
    case kCreateFailed:
      return fail("创建年度文件“" + NewYearShownPath(path) + "” 失败！" +
                  (detail.empty() ? std::string() : "\n" + detail));
  }
  // Logged once the file has its name: a creation that failed at the last
  // step (the flush, or a file of that name appearing meanwhile) made nothing.
  // The file is made: a log that cannot be written leaves the report and
  // the carry below to follow.
  if (sourceYear) QzLogStored(5, StrFormat("建立年数据文件：%d", year));
  if (sourceYear == 0) {
    wait.reset();
    platform::messageBox("年度文件“" + NewYearShownPath(path) + "” 创建成功！", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Information);
  } else {
    wait->window()->hide();
    platform::db::Database db;
    if (!OpenDaoDatabase(&db, path)) {
      wait.reset();
      platform::errorBox("打开年度文件“" + NewYearShownPath(path) + "” 失败！");
      return false;
    }
    const platform::MsgAnswer answer =
        platform::messageBox("年度文件“" + NewYearShownPath(path) + "” 创建成功！\n\n要执行" +
                                 StrFormat("%d", sourceYear) + "─→" + yearText + "年数据结转吗？",
                             "", platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
    if (answer == platform::MsgAnswer::Yes) {
      wait->window()->show();
      std::vector<int> codes;
      std::vector<std::string> names, tables;
      app->GetCarryItems(codes, names, tables);
      // An item that fails is named with its reason, and the next item is
      // carried; the carry is said to be done only when every item was.
      int carried = 0, failed = 0;
      names.resize(codes.size());
      for (std::size_t i = 0; i < codes.size(); ++i) {
        CQzDataType* type = app->FindDataType(codes[i] / 1000);
        if (!type) continue;
        (QzCarryOneItem(type, codes[i], names[i], &source, &db, nullptr) ? carried : failed)++;
      }
      wait->window()->hide();
      QzTellCarryEnd(carried, failed, platform::MsgIcon::Information);
    }
    wait.reset();
    db.close();
    source.close();
  }
  m_strFolder = folder;
  m_strYear = yearText;
  m_strCreated = path;
  SetFolder(folder);
  ListYears();
  const auto found = m_pList->findItems(QString::fromStdString(yearText), Qt::MatchExactly);
  if (!found.isEmpty()) m_pList->setCurrentItem(found.front());
  m_pYear->setFocus();
  return true;
}

bool CQzNewYearDlg::NeedsPassword(const std::string& path) const {
  if (!m_bAskPassword) return false;
  if (m_strOwnFolder.empty()) return true;
  // The folder the file really lies in against the account set's, both in
  // canonical form: however the folder was typed, only that set's own
  // files go without the question.
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  if (ec) return true;
  const fs::path own = fs::canonical(m_strOwnFolder, ec);
  if (ec) return true;
  return file.parent_path() != own;
}

bool CQzNewYearDlg::CheckAdminPassword(const std::string& path, const std::string& title,
                                       const std::string& refusal) {
  platform::db::Database db;
  bool busy = false;
  if (!OpenDaoDatabase(&db, path, &busy)) {
    // Deleted or held by another program since the list was filled.
    platform::errorBox(busy ? CQzEnvironment().CheckMessage(CQzEnvironment::kBusy)
                            : "打开年度文件“" + NewYearShownPath(path) + "” 失败！");
    return false;
  }
  std::string stored;
  int found = 0;
  try {
    found = DaoQueryInt(&db, "Select Count(*) From OPR Where OPNO='101'");
    if (found > 0) stored = DaoQueryString(&db, "Select Max(PSD) From OPR Where OPNO='101'");
  } catch (const std::exception&) {
    found = 0;
  }
  db.close();
  if (found == 0) {
    platform::errorBox("此年度文件没有系统管理员(101)，" + refusal + "！");
    return false;
  }
  CQzAdminPasswordDlg ask(path, title, this);
  if (ask.DoModal() != IDOK) return false;
  if (!QzComparePassword(ask.m_strPassword, stored)) {
    platform::errorBox("操作员口令不正确！");
    return false;
  }
  return true;
}

bool CQzNewYearDlg::DeleteSelectedYear() {
  QListWidgetItem* item = m_pList->currentItem();
  if (!item || !item->isSelected()) return false;
  const std::string year = item->text().toStdString();
  const std::string folder = NormalFolder(TypedFolder());
  const std::string path = QzLocalPath(folder + "/" + year + "." + Extension());
  if (platform::messageBox(NewYearShownPath(path) + "\n真的要删除此年度数据文件吗？", "",
                           platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                           1) != platform::MsgAnswer::Yes)
    return false;
  if (NeedsPassword(path) && !CheckAdminPassword(path, "删除年度数据文件", "不能删除")) return false;
  try {
    // Refused while the file is open here or in another program.
    platform::db::Database::removeFile(path);
  } catch (const platform::db::Error& e) {
    std::string text = "删除年度数据文件：\n" + NewYearShownPath(path) + "\n失败！";
    if (e.code() == platform::db::errc::kFileInUse) text += "\n" + QzYearFileInUseText();
    platform::errorBox(text);
    return false;
  }
  // Its log goes with it, kept under another name.
  CQzLogItem::MoveLogAside(path, "deleted");
  m_bDeleted = true;
  delete m_pList->takeItem(m_pList->row(item));
  UpdateCreateButton();
  return true;
}

bool CQzNewYearDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pList && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelectedYear();
    return true;
  }
  return CQzDlg::eventFilter(watched, event);
}

void CQzNewYearDlg::OnOK() { CreateYearFile(); }

bool CQzNewYearDlg::OnCommand(int id) {
  if (id == IDOK) {
    CreateYearFile();
    return true;
  }
  if (id == IDC_BROWSE) {
    CQzFolderDlg dlg(TypedFolder(), this);
    if (dlg.DoModal() == IDOK && !dlg.GetPath().empty()) {
      SetFolder(dlg.GetPath());
      ListYears();
    }
    return true;
  }
  return CQzDlg::OnCommand(id);
}
