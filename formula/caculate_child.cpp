#include "formula/caculate_child.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_format.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/db/null_value.h"
#include "platform/text/ascii.h"
#include "platform/text/gbk.h"

namespace {

// Open files kept by one evaluation run before unused ones are closed.
constexpr std::size_t kMaxOpenFiles = 16;

using platform::text::equalsIgnoreAsciiCase;

std::string withoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// The text written between single quotes in SQL: every quote doubled.
std::string sqlQuoted(const std::string& text) { return StrReplaceAll(text, "'", "''"); }

// Reads a run of digits as "%d" would, keeping the result within int.
int digitsValue(std::string_view digits) {
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

// A month as "%2d" writes it, with its blanks turned into "0".
std::string monthText(int month) {
  std::string text = StrFormat("%2d", month);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

const char* childErrorMessage(int code) {
  switch (code) {
    case kCalcErrArea: return "报表区域参数出错！";
    case kCalcErrNoDefaultReport: return "未设置默认报表！";
    case kCalcErrNoReport: return "无此报表！";
    case kCalcErrTwoFiles: return "文件名参数不能多于两个文件！";
    case kCalcErrOpenDatabase: return "打开数据库失败！";
    case kCalcErrMonth: return "月参数出错！";
    case kCalcErrBlock: return "不能使用块参数！";
    case kCalcErrList: return "不能使用并列参数！";
    case kCalcErrSameEntry: return "同类分录出错！";
    case kCalcErrDefaultReport: return "默认表名出错！";
    case kCalcErrAccountFile: return "默认账务文件名出错！";
    default: return "";
  }
}

}  // namespace

// ---- Files ------------------------------------------------------------------

std::shared_ptr<platform::db::Database> QzFormulaFiles::Get(const std::string& localPath) {
  auto it = m_files.find(localPath);
  if (it != m_files.end() && it->second->isOpen()) return it->second;
  if (m_files.size() >= kMaxOpenFiles) {
    // Close the files no evaluator has bound at the moment.
    for (auto f = m_files.begin(); f != m_files.end();)
      f = f->second.use_count() == 1 ? m_files.erase(f) : std::next(f);
  }
  auto db = std::make_shared<platform::db::Database>();
  if (localPath.empty() || !OpenDaoDatabase(db.get(), localPath)) return nullptr;
  m_files[localPath] = db;
  return db;
}

// ---- Construction and hooks ---------------------------------------------------

// The clock is read once for the seven report references.
CCaculateChild::CCaculateChild() : CCaculateChild(platform::clockService().localNow()) {}

CCaculateChild::CCaculateChild(const platform::LocalDateTime& date)
    : m_rptDefault(date),
      m_rptCache{CQzReportRef(date), CQzReportRef(date), CQzReportRef(date), CQzReportRef(date),
                 CQzReportRef(date)},
      m_rptCurrent(date),
      m_files(std::make_shared<QzFormulaFiles>()) {}

// Exactly what CopySettingsTo copies; everything else as a new evaluator
// has it.
CCaculateChild::CCaculateChild(const CCaculateChild& from, SettingsOf)
    : m_vars(from.m_vars),
      m_rptDefault(from.m_rptDefault),
      m_rptCache(from.m_rptCache),
      m_rptCurrent(from.m_rptCurrent),
      m_nCurCol(from.m_nCurCol),
      m_nCurRow(from.m_nCurRow),
      m_nHorzIndex(from.m_nHorzIndex),
      m_nVertIndex(from.m_nVertIndex),
      m_files(from.m_files),
      m_varChain(from.m_varChain) {}

CCaculateChild::~CCaculateChild() = default;

std::unique_ptr<CCaculate> CCaculateChild::CreateSame() const {
  return std::make_unique<CCaculateChild>();
}

std::unique_ptr<CCaculate> CCaculateChild::CreateWithSettings() {
  // A subclass makes its own kind through CreateSame.
  if (typeid(*this) != typeid(CCaculateChild)) return CCaculate::CreateWithSettings();
  return std::unique_ptr<CCaculate>(new CCaculateChild(*this, SettingsOf{}));
}

CCaculateChild* CCaculateChild::NewChild() {
  // Callers take ownership.
  return dynamic_cast<CCaculateChild*>(NewNestedEvaluator().release());
}

void CCaculateChild::CopySettingsTo(CCaculate* target) {
  auto* child = dynamic_cast<CCaculateChild*>(target);
  if (!child || child == this) return;
  child->m_nCurCol = m_nCurCol;
  child->m_nCurRow = m_nCurRow;
  child->m_nHorzIndex = m_nHorzIndex;
  child->m_nVertIndex = m_nVertIndex;
  child->m_vars = m_vars;
  child->m_rptDefault = m_rptDefault;
  child->m_rptCache = m_rptCache;
  child->m_rptCurrent = m_rptCurrent;
  child->m_files = m_files;
  child->m_varChain = m_varChain;
}

void CCaculateChild::CopyState(CCaculate* other) {
  CCaculate::CopyState(other);
  auto* child = dynamic_cast<CCaculateChild*>(other);
  if (child && !child->m_strDbMessage.empty()) m_strDbMessage = child->m_strDbMessage;
}

void CCaculateChild::SetDatabaseError(const std::string& message) {
  m_strDbMessage = message;
  SetError(kCalcErrDatabase);
}

bool CCaculateChild::GetErrorText(int& code, std::string& text, int& position) {
  code = m_nErrorCode;
  if (code <= kCalcErrArea && code >= kCalcErrAccountFile && *childErrorMessage(code)) {
    text = childErrorMessage(code);
    position = m_nErrorPos;
    return true;
  }
  if (code == kCalcErrVarCycle) {
    text = m_strToken.empty() ? std::string() : m_strToken + "：";
    text += "变量循环引用！";
    position = m_nErrorPos;
    return true;
  }
  if (code == kCalcErrFileRefused) {
    text = m_strDbMessage;
    position = m_nErrorPos;
    return true;
  }
  if (code == kCalcErrDatabase) {
    text = m_strDbMessage.empty() ? std::string("数据库操作出错！") : m_strDbMessage;
    position = m_nErrorPos;
    return true;
  }
  return CCaculate::GetErrorText(code, text, position);
}

bool CCaculateChild::EvalNested(const std::string& formula, std::string& value, int& type) {
  return EvalArg(formula, value, &type, false, false);
}

bool CCaculateChild::EvalVariable(const std::string& name, std::string& value, int& type,
                                  bool& absent) {
  absent = m_vars.FindItem(name) == nullptr;
  if (absent) return false;
  return EvalNested(name, value, type);
}

bool CCaculateChild::GetVariable(const std::string& name, std::string& value, int& type) {
  // The evaluators made below have sets of their own: this one's items stay
  // as they are while the variable is evaluated.
  const CQzVarItem* found = m_vars.FindItem(name);
  if (!found) return CCaculate::GetVariable(name, value, type);
  const CQzVarItem& item = *found;
  // A variable whose formula comes back to itself, directly or through
  // others, would recurse without end.
  if (std::find(m_varChain.begin(), m_varChain.end(), name) != m_varChain.end()) {
    m_strToken = name;
    SetError(kCalcErrVarCycle);
    return false;
  }
  // A variable that is a plain number or quoted text is read directly;
  // the last one read is kept, as formulas read the same one again and
  // again.
  if (m_nNesting < kMaxNesting && m_literalVar.known &&
      item.expression == m_literalVar.expression) {
    value = m_literalVar.value;
    type = m_literalVar.type;
  } else if (m_nNesting < kMaxNesting && LiteralValue(item.expression, true, value, type)) {
    m_literalVar = {true, item.expression, value, type};
  } else {
    std::unique_ptr<CCaculateChild> sub(NewChild());
    if (!sub) return false;
    sub->m_varChain.push_back(name);
    sub->m_bComments = true;
    sub->m_bSelectorFilter = false;
    if (!sub->Calculate(value, type, item.expression)) {
      CopyState(sub.get());
      return false;
    }
  }
  if (item.type != kCalcTypeAuto && item.type != type) {
    m_strToken = name;
    SetError(kCalcErrType);
    return false;
  }
  return true;
}

bool CCaculateChild::CallFunction(const std::string& name, const std::string& args,
                                  std::string& value, int& type) {
  try {
    return CallOwnFunction(name, args, value, type);
  } catch (const platform::db::Error& e) {
    SetDatabaseError(e.message());
    return false;
  }
}

// "day" never arrives here: the built-in one of the base answers it first,
// with the same arguments, results and errors.
bool CCaculateChild::CallOwnFunction(const std::string& name, const std::string& args,
                                     std::string& value, int& type) {
  if (IsReportFunction(name)) return ReportFunction(name, args, value, type);
  if (std::string_view(name) == "co") return FnCo(args, value, type);
  if (std::string_view(name) == "sql") return FnSql(args, value, type);
  std::string moduleValue = value;
  int moduleType = type;
  const int handled = QzGetApp().CallModuleFunction(this, name, args, &moduleValue, &moduleType);
  if (handled == 0) return CCaculate::CallFunction(name, args, value, type);
  value = std::move(moduleValue);
  type = moduleType;
  return handled == 1;
}

bool CCaculateChild::Prepare() {
  if (!CCaculate::Prepare()) return false;
  if (m_rptDefault.m_bInUse) return true;
  std::string name;
  int type = kCalcTypeText;
  bool absent = false;
  if (!EvalVariable("#d", name, type, absent)) {
    if (absent) return true;  // no default report
    SetError(kCalcErrDefaultReport);
    return false;
  }
  if (!m_rptDefault.Open(name)) {
    SetError(kCalcErrDefaultReport);
    return false;
  }
  return true;
}

// ---- Data files ---------------------------------------------------------------

namespace {

// The path with links, "." and ".." resolved as far as it exists.
std::filesystem::path FormulaResolvedPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) p = std::filesystem::path(path).lexically_normal();
  return p;
}

// Whether `path` is `folder` or lies below it.
bool FormulaPathIsBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  auto f = folder.begin(), p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

const std::vector<platform::db::Database::ColumnName>& CCaculateChild::HiddenColumns() {
  static const std::vector<platform::db::Database::ColumnName> columns = {
      {"OPR", "PSD"}, {"bbInfo", "sWritePsd"}, {"bbInfo", "sReadPsd"}};
  return columns;
}

bool CCaculateChild::IsFormulaDataFile(const std::string& local, std::string* why) {
  platform::db::Database* year = QzGetDatabase();
  const bool yearOpen = year && year->isOpen();
  const std::filesystem::path file = FormulaResolvedPath(local);
  std::string ext = "lvd";
  if (yearOpen) {
    const std::string own = std::filesystem::path(year->name()).extension().string();
    if (own.size() > 1) ext = own.substr(1);
  }
  const std::string stem = file.stem().string();
  const std::string fileExt = file.extension().string();
  const bool yearName = stem.size() == 4 &&
                        std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        fileExt.size() > 1 && equalsIgnoreAsciiCase(fileExt.substr(1), ext);
  const std::string root = QzGetApp().GetDataRoot();
  bool inside = false;
  if (yearName) {
    if (!root.empty()) inside = FormulaPathIsBelow(file.parent_path(), FormulaResolvedPath(root));
    if (!inside && yearOpen)
      inside = file.parent_path() == FormulaResolvedPath(year->name()).parent_path();
  }
  if (inside) return true;
  if (why) {
    if (root.empty())
      *why = "公式只能打开本账套的年度数据文件，不能打开：" + local;
    else
      *why = "公式只能打开账套根文件夹“" + root + "”下的年度数据文件，不能打开：" + local;
  }
  return false;
}

bool CCaculateChild::BindDatabase(const std::string& name) {
  m_bFileRefused = false;
  platform::db::Database* year = QzGetDatabase();
  // The year file named as it is open needs no look at the disk.
  if (year && year->isOpen() && !name.empty() && name == year->name()) {
    m_pDatabase = year;
    m_currentHold.reset();
    return true;
  }
  // A relative name ("2023.lvd", "..\\2023.lvd") names a file beside the
  // open year file, not one in whatever folder the program was started from.
  const std::string given = QzLocalPath(name);
  std::string local = given;
  if (year && year->isOpen() && !local.empty() && local[0] != '/') {
    const std::string folder =
        std::filesystem::path(QzLocalPath(year->name())).parent_path().string();
    if (!folder.empty()) local = QzLocalPath(folder + "/" + name);
  }
  if (year && year->isOpen() && !local.empty() && equalsIgnoreAsciiCase(QzLocalPath(year->name()), local)) {
    m_pDatabase = year;
    m_currentHold.reset();
    return true;
  }
  if (m_pDatabase && m_pDatabase->isOpen() && !local.empty() &&
      equalsIgnoreAsciiCase(m_pDatabase->name(), local))
    return true;

  std::string accountFile;
  int type = kCalcTypeText;
  bool absent = false;
  if (!EvalVariable("#z", accountFile, type, absent)) {
    if (absent) return true;  // no accounting file: nothing is bound
    SetError(kCalcErrAccountFile);
    return false;
  }
  // Only the program's own year files: a formula may not read any file the
  // user can name.
  std::string why;
  if (!IsFormulaDataFile(local, &why)) {
    // The refusal names the file as it was written (a second look at that
    // name only to word the message).
    if (local != given) IsFormulaDataFile(given, &why);
    m_bFileRefused = true;
    m_strDbMessage = why;
    SetError(kCalcErrFileRefused);
    return false;
  }
  // The accounting file and any other file are kept among the open files of
  // the run alike.
  std::shared_ptr<platform::db::Database> db = m_files->Get(local);
  if (!db) return false;
  m_currentHold = std::move(db);
  m_pDatabase = m_currentHold.get();
  return true;
}

bool CCaculateChild::OpenDatabase(const std::string& name) {
  if (BindDatabase(name)) return true;
  if (m_bFileRefused) return false;  // the refusal says why
  SetError(kCalcErrOpenDatabase);
  return false;
}

bool CCaculateChild::FnCo(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 0, 2)) return false;
  const std::string partText = GetArgText(args, 0);
  std::string fileText = GetArgText(args, 1);
  if (!IsNotBlank(fileText)) fileText = "#z";
  std::unique_ptr<CCaculateChild> sub(NewChild());
  if (!sub) return false;
  double part = 0;
  std::string file;
  int fileType = kCalcTypeText;
  if (!sub->CalculateNumber(partText, part) || !sub->Calculate(file, fileType, fileText)) {
    CopyState(sub.get());
    return false;
  }
  sub.reset();
  if (!OpenDatabase(file)) return false;
  if (!m_pDatabase) {
    SetError(kCalcErrOpenDatabase);
    return false;
  }
  const double truncated = std::trunc(part);
  const int which = std::fabs(truncated) < 1e9 ? static_cast<int>(truncated) : 0;
  QZ_Dbset rs(0, 0, 3, m_pDatabase);
  rs.m_strTextName[0] = "Expr1000";
  rs.m_strTextName[1] = "Expr1001";
  rs.m_strTextName[2] = "Expr1002";
  rs.Open("SELECT rtrim(NA),rtrim(KJ),rtrim(T1) FROM SYSTAB");
  value.clear();
  if (!rs.IsEOF()) {
    switch (which) {
      case 1: value = rs.m_strValue[1]; break;
      case 2: value = rs.m_strValue[2]; break;
      case 3: value = QzGetApp().GetOperatorName(); break;
      default: value = rs.m_strValue[0]; break;
    }
  }
  type = kCalcTypeText;
  return true;
}

bool CCaculateChild::FnSql(const std::string& args, std::string& value, int& type) {
  if (!CheckArgRange(args, 1, 3)) return false;
  std::string statement, kind, file;
  int t = kCalcTypeText;
  if (!EvalNested(GetArgText(args, 0), statement, t)) return false;
  if (!IsNotBlank(statement)) {
    // An empty statement is a missing argument.
    SetError(kCalcErrTooFewArgs);
    return false;
  }
  if (!EvalNested(GetArgText(args, 1), kind, t)) return false;
  if (!IsNotBlank(kind)) kind = "0";
  if (!EvalNested(GetArgText(args, 2), file, t)) return false;
  if (!IsNotBlank(file) && !EvalNested("#z", file, t)) return false;
  if (!OpenDatabase(file)) return false;
  if (!m_pDatabase) {
    SetError(kCalcErrOpenDatabase);
    return false;
  }
  // The statement runs as written: querying the data file is what sql() is
  // for. The recordset refuses any statement that would change data, and
  // the passwords read as NULL.
  // An empty (NULL) value, such as the sum over no rows, reads as the
  // recordset's null marker: it counts as 0, as when no row is found.
  platform::db::Database::HiddenColumnsScope hidden(*m_pDatabase, HiddenColumns());
  if (kind == "0") {
    const int n = DaoQueryInt(m_pDatabase, statement);
    value = withoutCommas(FormatIntNumber(platform::db::orZero(n), 0, 0, 0, 0));
    type = kCalcTypeNumber;
  } else if (kind == "1") {
    const double x = DaoQueryDouble(m_pDatabase, statement);
    value = withoutCommas(FormatNumber(platform::db::orZero(x), 0, 0, 6, 0));
    type = kCalcTypeNumber;
  } else {
    value = DaoQueryString(m_pDatabase, statement);
    type = kCalcTypeText;
  }
  return true;
}

// ---- Conditions -----------------------------------------------------------------

bool CCaculateChild::ParseMonthRange(const std::string& text, int (&months)[2]) {
  months[0] = months[1] = 0;
  const std::string s = StrTrimSet(text, " \n\t\r");
  std::string parts[2];
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos) {
    parts[0] = parts[1] = s;
  } else {
    if (colon == 0 || colon + 1 == s.size()) {
      SetError(kCalcErrMonth);
      return false;
    }
    parts[0] = s.substr(0, colon);
    parts[1] = s.substr(colon + 1);
  }
  for (int i = 0; i < 2; ++i) {
    if (!IsAllDigits(parts[i])) {
      SetError(kCalcErrMonth);
      return false;
    }
    months[i] = digitsValue(parts[i]);
  }
  if (months[1] < months[0]) std::swap(months[0], months[1]);
  return true;
}

// mode 0: each item F='03' or (F>='03' AND F<='05'), joined by " OR "; with
// a second field G the terms are bracketed and " AND G<>''" follows.
// mode 1: F<'03'; with G, " OR (F='03' AND G='')" follows (the month's rows
// without a mark). mode 2: F<='03'.
bool CCaculateChild::MakeListCondition(std::string& list, int mode, const std::string& field,
                                       const std::string& field2) {
  const int count = GetFieldCount(list, ';', '"');
  if (mode != 0 && count > 1) {
    SetError(kCalcErrList);
    return false;
  }
  std::string terms;
  std::string last;
  for (int i = 0; i < count; ++i) {
    std::string item;
    int type = kCalcTypeText;
    if (!EvalNested(GetField(list, i, ';', '"'), item, type)) return false;
    int months[2];
    if (!ParseMonthRange(item, months)) return false;
    const std::string first = monthText(months[0]);
    last = monthText(months[1]);
    if (mode != 0 && months[0] != months[1]) {
      SetError(kCalcErrBlock);
      return false;
    }
    if (i > 0) terms += " OR ";
    if (mode == 0 && months[0] != months[1])
      terms += "(" + field + ">='" + first + "' AND " + field + "<='" + last + "')";
    else if (mode == 0)
      terms += field + "='" + first + "'";
    else if (mode == 1)
      terms += field + "<'" + first + "'";
    else
      terms += field + "<='" + first + "'";
  }
  if (mode == 1 && !field2.empty())
    terms += " OR (" + field + "='" + last + "'" + " AND " + field2 + "='')";
  else if (mode == 0 && !field2.empty())
    terms = "(" + terms + ")" + " AND " + field2 + "<>''";
  list = "(" + terms + ")";
  return true;
}

bool CCaculateChild::MakeCodeCondition(std::string& codes, const std::string& field,
                                       const std::string& separator) {
  // The list is split at ";" first and each item's blanks and tabs at either
  // end are dropped, so "1001; 1002" names both accounts. An item that holds
  // more than codes and quotes (a variable, a function) is evaluated, and
  // its value is a list of its own, split the same way; then every item that
  // is not a plain code (a quoted code) is evaluated for the code itself.
  const auto splitCodes = [](const std::string& list, std::vector<std::string>& out) {
    const int count = GetFieldCount(list, ';', '"');
    for (int i = 0; i < count; ++i) out.push_back(StrTrimSet(GetField(list, i, ';', '"'), " \t"));
  };
  std::vector<std::string> written;
  splitCodes(codes, written);
  std::vector<std::string> items;
  for (const std::string& item : written) {
    if (StrAllInSet(item, "0123456789-;*?\"")) {
      items.push_back(item);
      continue;
    }
    std::string value;
    int type = kCalcTypeText;
    if (!EvalNested(item, value, type)) return false;
    splitCodes(value, items);
  }
  // A quoted item ("1001;1002") is a list as well: no code holds a ";",
  // so its value is split as a variable's value is.
  std::vector<std::string> plain;
  for (const std::string& item : items) {
    if (StrAllInSet(item, "0123456789-;*?")) {
      plain.push_back(item);
      continue;
    }
    std::string value;
    int type = kCalcTypeText;
    if (!EvalNested(item, value, type)) return false;
    if (value.find(';') == std::string::npos)
      plain.push_back(value);
    else
      splitCodes(value, plain);
  }
  std::string terms;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string& item = plain[i];
    const std::string code = sqlQuoted(item);
    if (i > 0) terms += " OR ";
    if (!separator.empty()) {
      if (item.find_first_of("*?") == std::string::npos)
        terms += StrFormat("%s='%s' Or ", field, code);
      else
        terms += StrFormat("Rtrim(%s) Like '%s' Or ", field, code);
    }
    terms += StrFormat("%s Like '%s%s*'", field, code, sqlQuoted(separator));
  }
  codes = StrFormat("(%s)", terms);
  return true;
}

int CCaculateChild::NormalizeText(std::string& name) {
  std::string t = name;
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool wasLower = t == name;
  const auto has = [](const std::string& s, char c) { return s.find(c) != std::string::npos; };
  std::string out;
  if (t == "f" || t == "n") {
    out = t + "j";
  } else if (t.size() >= 2 && (has(t.substr(0, 2), 'f') || has(t.substr(0, 2), 'n'))) {
    const std::string two = t.substr(0, 2);
    const char letter = has(two, 'f') ? 'f' : 'n';
    if (has(two, 'j'))
      out = {letter, 'j'};
    else if (has(two, 'd'))
      out = {letter, 'd'};
    else
      return -1;
  } else {
    const std::string head = t.substr(0, 3);
    char first = 0;
    if (has(head, 'y'))
      first = 'y';
    else if (has(head, 't'))
      first = 't';
    else
      return -1;
    if (head.size() == 1) {
      out = {first, 'j', 'm'};
    } else {
      char second = has(head, 'j') ? 'j' : has(head, 'd') ? 'd' : 0;
      char third = has(head, 'c') ? 'c' : has(head, 'm') ? 'm' : 0;
      if (second == 0 && third == 0) return -1;
      if (head.size() >= 3) {
        if (second == 0 || third == 0) return -1;
      } else if (second == 0) {
        second = 'j';
      } else if (third == 0) {
        third = 'm';
      }
      out = {first, second, third};
    }
  }
  name = out;
  return wasLower ? 1 : 0;
}

// ---- Report references ------------------------------------------------------------

bool CCaculateChild::IsReportFunction(const std::string& name) {
  const std::string_view n = name;
  return n == "bb" || n == "zw" || n == "rvn" || n == "qdx" || n == "rownum" || n == "colnum";
}

bool CCaculateChild::SelectReport(const std::string& name) {
  CQzReportRef& current = m_rptCurrent;
  CQzReportRef& def = m_rptDefault;
  // A name already held by the current report, the default report or a
  // cached one is not opened again.
  const auto takeKnown = [&](const std::string& n) {
    if (n == current.m_strName) {
      if (n == def.m_strName) current.SetFrom(def);
      return true;
    }
    if (n == def.m_strName) {
      current.SetFrom(def);
      return true;
    }
    for (const CQzReportRef& slot : m_rptCache) {
      if (slot.m_bInUse && slot.m_strName == n) {
        current.SetFrom(slot);
        return true;
      }
    }
    return false;
  };
  bool known = takeKnown(name);
  if (!known) {
    // A reference into a data file may be relative to the default report;
    // report files are named by their paths as given.
    std::string resolved = name;
    if (GetPathExt(name).empty()) CQzFileHelper().ResolveReportPath(resolved, def.m_strName);
    known = resolved != name && takeKnown(resolved);
    if (!known) {
      // A report in a data file is read only from a file formulas may open
      // (the open year file, or a year file of the account sets or beside
      // the open one), as sql() reads only those: a formula may have come
      // with a report from elsewhere.
      std::string root, rel;
      int number = 0;
      if (GetPathExt(resolved).empty() &&
          CQzFileHelper().ParseReportPath(resolved, root, number, rel, true) == 1 &&
          !root.empty()) {
        const std::string local = QzLocalPath(root);
        platform::db::Database* year = QzGetDatabase();
        const bool own = year && year->isOpen() && local == QzLocalPath(year->name());
        std::string why;
        if (!own && !local.empty() && !IsFormulaDataFile(local, &why)) {
          m_bFileRefused = true;
          m_strDbMessage = why;
          SetError(kCalcErrFileRefused);
          return false;
        }
      }
      CQzReportRef opened;
      if (!opened.Open(resolved)) {
        SetError(kCalcErrNoReport);
        return false;
      }
      if (current.m_bInUse) m_rptCache[0].SetFrom(current);
      current.SetFrom(opened);
    }
  }
  // The first report selected becomes the default.
  if (!def.m_bInUse) def.SetFrom(current);
  return true;
}

bool CCaculateChild::ParseCell(std::string_view text, QzCellPoint& cell) {
  cell = {};
  std::size_t i = 0;
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) {
    if (text[i] < 'A' || text[i] > 'Z') {
      SetError(kCalcErrArea);
      return false;
    }
    ++i;
  }
  const std::string_view letters = text.substr(0, i);
  const std::string_view rest = text.substr(i);
  // The row is mostly ASCII digits, a column each; other bytes take the
  // width rules.
  const bool ascii = std::all_of(rest.begin(), rest.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const int restWidth = ascii ? static_cast<int>(std::min<std::size_t>(rest.size(), 4))
                              : platform::text::gbkWidth(rest);
  if (letters.empty() || letters.size() > 2 || restWidth < 1 || restWidth > 3) {
    SetError(kCalcErrArea);
    return false;
  }
  const int row = digitsValue(rest) - 1;
  if (row < 0) {
    SetError(kCalcErrArea);
    return false;
  }
  // One or two capitals (checked above): their column number as the
  // column helper reckons it.
  int column = 0;
  for (char c : letters) column = column * 26 + (c - 'A') + 1;
  cell.x = column - 1;
  cell.y = row;
  return true;
}

bool CCaculateChild::ParseCellRange(const std::string& text, QzCellPoint& from, QzCellPoint& to) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!ParseCell(text, from)) return false;
    to = from;
    return true;
  }
  const std::string_view view = text;
  return ParseCell(view.substr(0, colon), from) && ParseCell(view.substr(colon + 1), to);
}

bool CCaculateChild::ReportFunction(const std::string& name, const std::string& args,
                                    std::string& value, int& type) {
  if (name == "zw") {
    if (!CheckArgCount(args, 0)) return false;
    platform::db::Database* year = QzGetDatabase();
    value = year && year->isOpen() ? year->name() : std::string();
    type = kCalcTypeText;
    return true;
  }
  if (!CheckArgRange(args, 0, 1)) return false;
  std::string report = m_rptDefault.m_strName;
  if (GetArgCount(args) > 0) {
    const std::string arg = GetArgText(args, 0);
    if (GetFieldCount(arg, ';', '"') > 1) {
      SetError(kCalcErrTwoFiles);
      return false;
    }
    int t = kCalcTypeText;
    if (IsNotBlank(arg) && !EvalNested(arg, report, t)) return false;
  }
  if (!SelectReport(report)) return false;
  type = kCalcTypeText;
  const std::string& current = m_rptCurrent.m_strName;
  if (name == "bb") {
    value = current;
  } else if (name == "rvn" || name == "qdx") {
    const std::string ext = GetPathExt(current);
    if (ext == "RVN") {
      value = name == "rvn" ? current : std::string();
    } else if (ext == "QDX") {
      value = name == "qdx" ? current : CQzFileHelper().FindReportFile(current);
    } else if (ext.empty()) {
      value = name == "qdx" ? GetPathTitle(current) : GetPathTitle(GetPathDir(current));
    } else {
      SetError(kCalcErrAccountFile);
      return false;
    }
  } else {
    value = StrFormat("%d", name == "rownum" ? m_rptCurrent.m_nRows : m_rptCurrent.m_nCols);
    type = kCalcTypeNumber;
  }
  return true;
}
