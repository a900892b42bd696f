#include "ledger/xm_data_type.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "forms/form_child_frm.h"
#include "forms/qz_doc_template.h"
#include "formula/qz_var.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "ledger/xm_carry.h"
#include "ledger/zw_subt.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"
#include "ui/qz_page_setup.h"

namespace xm_schema {
const char* const kCreatePx =
    "CREATE TABLE PX (T CHAR(8),CER CHAR(4),RN LONG,DZ CHAR(4),MRY CHAR(40),KNO CHAR(25),F LONG,"
    "MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))";
const char* const kCreatePxIndexes[3] = {"CREATE INDEX PX ON PX(T,RN)",
                                         "CREATE INDEX PX1 ON PX(KNO,T)",
                                         "CREATE INDEX PX2 ON PX(KNO,TT)"};
const char* const kCreateWbt = "CREATE TABLE WBT (WNO CHAR(4),NA CHAR(10),HO CHAR(25))";
const char* const kCreateWbr = "CREATE TABLE WBR (WNO CHAR(4),T CHAR(8),MY1 DOUBLE,MY2 DOUBLE)";
const char* const kCreateWbrIndex = "CREATE INDEX WBR ON WBR(WNO,T)";
}  // namespace xm_schema

namespace {

struct Factories {
  platform::DocTemplate::DocumentFactory newDocument;
  platform::DocTemplate::ViewFactory newView;
};

std::map<int, Factories>& FactoryMap() {
  static std::map<int, Factories> map;
  return map;
}

// Adds a column when the table lacks it; true when it was added.
bool AddColumn(platform::db::Database* db, const std::string& table, const std::string& column,
               const std::string& type) {
  if (db->fieldExists(table, column)) return false;
  db->execute("Alter Table " + table + " Add " + column + " " + type);
  return true;
}

// Gives the target's table the columns of the source's table that it lacks,
// declared alike, so that a table another program widened with columns of
// its own is carried with them. Only columns the table copy carries (whole
// numbers, doubles, texts) are added; for any other the reason is returned
// and nothing is added.
std::string WidenForCarry(platform::db::Database* from, platform::db::Database* to,
                          const std::string& table) {
  std::vector<std::string> added;
  for (const platform::db::FieldInfo& f : from->fields(table)) {
    if (to->fieldExists(table, f.name)) continue;
    std::string type;
    switch (f.type) {
      case platform::db::FieldType::Integer:
        type = "SHORT";
        break;
      case platform::db::FieldType::Long:
        type = "LONG";
        break;
      case platform::db::FieldType::Double:
        type = "DOUBLE";
        break;
      case platform::db::FieldType::Text:
        type = "CHAR(" + std::to_string(f.size) + ")";
        break;
      default:
        return "目标账套中没有字段“" + f.name + "”，且该字段的类型无法结转。";
    }
    // The name as the other program gave it, quoted whole.
    std::string name = "\"";
    for (char c : f.name) name += c == '"' ? std::string("\"\"") : std::string(1, c);
    added.push_back("Alter Table " + table + " Add " + name + "\" " + type);
  }
  for (const std::string& sql : added) to->execute(sql);
  return {};
}

void ResetEntryTemplates(platform::db::Database* db) {
  if (db->tableExists("QzFormList"))
    db->execute("Delete From QzFormList WHERE nFlag=120 Or nFlag=121 Or nFlag=122");
}

// True when the module's tables are as UpgradeTables leaves them: the
// account table with K0 to K4 and without DW, the records with OPNO, DZ
// and LY, and the currency tables. Such a file needs no write at login, so
// that a login does not wait for another copy of the program that is
// saving into the file.
bool XmTablesCurrent(platform::db::Database* db) {
  if (!db->tableExists("XM") || !db->tableExists("PX") || !db->tableExists("WBT") ||
      !db->tableExists("WBR"))
    return false;
  if (db->fieldExists("XM", "DW")) return false;
  for (int i = 0; i < 5; ++i)
    if (!db->fieldExists("XM", "K" + std::to_string(i))) return false;
  for (const char* column : {"OPNO", "DZ", "LY"})
    if (!db->fieldExists("PX", column)) return false;
  return true;
}

void SetWidths(CQzPageSetup* setup, std::initializer_list<int> widths) {
  setup->SetWidths(std::vector<int>(widths));
}

}  // namespace

bool XmIsOpeningRow(bool doubleEntry, bool cerNull, std::string_view cer, bool rnNull, double rn) {
  const bool noMark = cerNull || cer.find_first_not_of(' ') == std::string_view::npos;
  return noMark && (doubleEntry || rnNull || rn == 0);
}

std::string XmDateKey(std::string_view date) {
  std::string text(date);
  if (text.find_first_not_of("0123456789") == std::string::npos) return text;
  std::string y, m, d;
  if (!SplitDateText(text, &y, &m, &d) || y.empty()) return text;
  return y + m + d;
}

std::string XmMonthText(std::string_view tt) {
  std::string_view digits = tt;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9') return "0" + std::string(digits);
  return std::string(tt);
}

std::string XmMonthsSql(int first, int last, bool below) {
  first = std::max(first, 1);
  last = std::min(last, 12);
  auto two = [](int m) {
    return std::string(1, static_cast<char>('0' + m / 10)) + static_cast<char>('0' + m % 10);
  };
  // The program's months as a range of texts. Of the other writings of a
  // month, one digit "1" sorts inside "01".."12" and a leading blank below
  // "01": they are left out of the range and listed by their months.
  std::string own;
  if (first <= last) {
    own = (below ? std::string() : "TT>='" + two(first) + "' And ") + "TT<='" + two(last) + "'";
    if (last >= 10) own += " And TT<>'1'";
  } else if (below) {
    own = "TT<'01'";
  }
  if (below && !own.empty()) own += " And TT Not In (' 1',' 2',' 3',' 4',' 5',' 6',' 7',' 8',' 9')";
  std::string other;
  for (int m = first; m <= std::min(last, 9); ++m) {
    if (!other.empty()) other += ",";
    other += "' " + std::to_string(m) + "','" + std::to_string(m) + "'";
  }
  if (own.empty() && other.empty()) return "(1=0)";
  if (other.empty()) return "(" + own + ")";
  if (own.empty()) return "(TT In (" + other + "))";
  return "((" + own + ") Or TT In (" + other + "))";
}

const std::vector<CXmDataType::KindInfo>& CXmDataType::Kinds() {
  static const std::vector<KindInfo> kinds = {
      {120, false, "按户录入数据", "按户录入数据", "0213", 635},
      {121, false, "按日期录入数据", "按日期录入数据", "0213", 609},
      {122, false, "会计账簿", "会计账簿", "0201", 633},
      {127, true, "账簿记录搜索", "账簿记录搜索", "0207", 634},
      {126, false, "账簿余额及发生额表", "账簿余额及发生额表", "0206", 630},
      {128, true, "利息计算表", "浏览或打印利息计算表", "0208", 632},
      {131, true, "会计与出纳对账单", "按凭证号核对会计账与出纳账", "0215", 659},
      {129, true, "余额调节表", "浏览或打印余额调节表", "0214", 623},
      {130, true, "账户表", "浏览或打印账户表", "0209", 608},
  };
  return kinds;
}

void CXmDataType::SetFactories(int nFlag, platform::DocTemplate::DocumentFactory newDocument,
                               platform::DocTemplate::ViewFactory newView) {
  FactoryMap()[nFlag] = {std::move(newDocument), std::move(newView)};
}

void CXmDataType::Register() {
  m_nSoft = kXmSoft;
  m_nMenuID = kXmResource;
  m_strLabel = "单式账";
  bool first = true;
  for (const KindInfo& k : Kinds()) {
    const Factories& f = FactoryMap()[k.nFlag];
    auto t = std::make_unique<CQzDocTemplate>(
        kXmResource, f.newDocument, [] { return new CFormChildFrm; }, f.newView, k.nFlag,
        k.bCopies);
    t->SetSoft(kXmSoft);
    t->AddEntry(0, k.title, k.note, 1, k.power, k.icon, 0);
    if (first) {
      AddTemplate(t.release());
      first = false;
    } else if (platform::Application* app = platform::Application::instance()) {
      app->addDocTemplate(std::move(t));
    }
  }
  CFormDataType::Register();
}

// ---- Tables -----------------------------------------------------------------

void CXmDataType::UpgradeTables(platform::db::Database* db) {
  if (XmTablesCurrent(db)) return;  // no write lock taken for a current file
  // One transaction (a savepoint inside the caller's): a failing statement
  // leaves the file as it was.
  platform::db::Transaction tx(*db);
  if (db->tableExists("XM")) {
    if (!db->tableExists("PX")) {
      db->execute(xm_schema::kCreatePx);
      for (const char* sql : xm_schema::kCreatePxIndexes) db->execute(sql);
    }
    if (AddColumn(db, "PX", "OPNO", "Char(3)")) {
      db->execute("Update PX Set OPNO='' Where OPNO Is Null");
      FixEmptyOperatorNo(db);
    }
    if (!db->fieldExists("PX", "LY")) {
      if (AddColumn(db, "PX", "DZ", "Char(4)")) db->execute("Update PX Set DZ=''");
      AddColumn(db, "PX", "LY", "Char(1)");
      AddColumn(db, "PX", "bz", "CHAR(1)");
      db->execute("Update PX Set LY='0',bz='0'");
      // K2 to K4 of an account table that still has DW come from it below.
      const bool hasDw = db->fieldExists("XM", "DW");
      for (int i = 0; i < 5; ++i) {
        const std::string k = "K" + std::to_string(i);
        if (hasDw && i >= 2) continue;
        if (AddColumn(db, "XM", k, "CHAR(1)")) db->execute("Update XM Set " + k + "=''");
      }
      ResetEntryTemplates(db);
    } else if (AddColumn(db, "PX", "DZ", "Char(4)")) {
      db->execute("Update PX Set DZ=''");
      ResetEntryTemplates(db);
    }
    CreateAccountTables("XM", db);
  } else {
    CreateAccountTables("XM", db);
    if (!db->tableExists("PX")) {
      db->execute(xm_schema::kCreatePx);
      for (const char* sql : xm_schema::kCreatePxIndexes) db->execute(sql);
    }
  }
  // Currencies and rates, in new and in existing files alike.
  if (!db->tableExists("WBT")) db->execute(xm_schema::kCreateWbt);
  if (!db->tableExists("WBR")) {
    db->execute(xm_schema::kCreateWbr);
    db->execute(xm_schema::kCreateWbrIndex);
  }
  tx.commit();
}

void CXmDataType::FixEmptyOperatorNo(platform::db::Database* db) {
  if (!db->tableExists("OPR")) return;
  const std::string no =
      DaoQueryString(db, "Select iif(Count(*)>0,Min(OPNO),'') From OPR Where OPNO<>'101'");
  if (no.empty()) return;
  db->execute("Update PX Set Opno=" + SqlQuote(no) + " Where (Opno='' Or Opno Is Null)");
}

void CXmDataType::InsertDefaultRows(platform::db::Database* db, int /*n*/) {
  // The module has no default formula variables: saving the empty set
  // clears whatever set (2, 0) the file holds.
  CQzVarSet vars;
  vars.nSoft = kXmSoft;
  vars.nNo = 0;
  vars.Save(db);
  // The default page setups of the module's document kinds.
  for (const KindInfo& k : Kinds()) {
    CQzPageSetup setup;
    setup.Reset(k.nFlag, "0");
    GetDefaultPageSetup(k.nFlag, "0", &setup);
    // The defaults give the stored form (paper width and length); the
    // record in memory holds the printed page, which Save turns back.
    if (setup.PageCopies == 0) std::swap(setup.PageWidth, setup.PageLength);
    setup.Save(db, k.nFlag, "0");
  }
}

// ---- Catalogues -------------------------------------------------------------

void CXmDataType::GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) {
  static const char* const kItems[][2] = {
      {"09", "账户查询、打印"}, {"11", "账户设置"},        {"12", "年初账户余额"},
      {"13", "数据录入"},       {"01", "会计账簿"},        {"06", "账簿余额及发生额表"},
      {"07", "账簿记录搜索"},   {"08", "计算利息"},        {"14", "余额调节"},
      {"15", "会计与出纳对账"}};
  for (const auto& item : kItems) {
    items->push_back(item[0]);
    names->push_back(item[1]);
  }
}

void CXmDataType::GetExtraPowers(std::vector<std::string>* codes,
                                 std::vector<std::string>* names) {
  codes->push_back("0002");
  names->push_back("外币账户设置");
}

void CXmDataType::GetReferences(const std::string& valueName, std::vector<std::string>* tables,
                                std::vector<std::string>* columns,
                                std::vector<std::string>* conditions) {
  std::string column;
  if (valueName == "OPR")
    column = "opno";
  else if (valueName == "XM")
    column = "KNO";
  else
    return;
  tables->push_back("PX");
  columns->push_back(column);
  conditions->push_back("");
}

void CXmDataType::AddAppLogOperations(std::vector<int>* numbers,
                                      std::vector<std::string>* names) {
  numbers->push_back(20);
  names->push_back("外币账户设置");
}

void CXmDataType::GetLogOperations(std::vector<int>* numbers, std::vector<std::string>* names) {
  *numbers = {0, 1, 2};
  *names = {"账户设置", "账户年初余额", "数据操纵"};
}

// ---- Page setups ------------------------------------------------------------

void CXmDataType::GetDefaultPageSetup(int nFlag, const std::string& fieldMode,
                                      CQzPageSetup* setup) {
  if (!setup) return;
  const int m = atoi(fieldMode.c_str());
  switch (nFlag) {
    case 120: SetWidths(setup, {3, 50, 12, 12, 4}); return;
    case 121: SetWidths(setup, {30, 40, 12, 12, 4}); return;
    case 127: SetWidths(setup, {3, 3, 4, 30, 35, 2, 12}); return;
    case 130: SetWidths(setup, {14, 42, 4, 4, 8, 10}); return;
    case 122:
    case 126: break;
    default: return;
  }
  setup->PageCopies = 0;
  setup->PageWidth = 2100;
  setup->PageLength = 2970;
  setup->PageRow = 22;
  setup->PageBottom = 150;
  const bool wide = nFlag == 122 ? (m != 0 && (m < 100 || m % 100 > 9)) : (m / 4 != 0);
  if (wide) {
    setup->Font(1).lfHeight = -12;
    setup->Font(2).lfHeight = -10;
    setup->Font(3).lfHeight = -12;
    SetWidths(setup, {3, 3, 4, 36, 12, 12, 12, 12, 12, 12, 2, 12, 12, 12});
  } else {
    setup->Font(2).lfHeight = -14;
    SetWidths(setup, {3, 3, 4, 40, 12, 12, 2, 12});
  }
}

// ---- Business months ----------------------------------------------------------

bool CXmDataType::CanChangeMonth(int /*n*/, const std::string& oldDate,
                                 const std::string& newDate) {
  platform::db::Database* db = QzGetDatabase();
  return !db || CanChangeMonthIn(db, oldDate, newDate);
}

void CXmDataType::OnMonthChanged(int n, const std::string& /*oldDate*/,
                                 const std::string& newDate) {
  if (platform::db::Database* db = QzGetDatabase()) OnMonthChangedIn(db, n, newDate);
}

bool CXmDataType::CanChangeMonthIn(platform::db::Database* db, const std::string& oldDate,
                                   const std::string& newDate) {
  const std::string o = SqlQuote(oldDate), w = SqlQuote(newDate);
  // Booked records: those with a mark, and those another program left
  // without one that are no opening rows (their row number is not 0).
  const std::string range = "((T>=" + w + " And T<=" + o + ") Or (T>=" + o + " And T<=" + w + "))";
  int count = DaoQueryInt(
      db, "Select Count(*) From PX Where Not " + std::string(kXmOpeningRowSql) + " And " + range);
  if (count <= 0) {
    // A date another program wrote with separators lies outside the text
    // range: it is placed by the day it names, as the books place it.
    const std::string& lo = platform::db::compareText(oldDate, newDate) <= 0 ? oldDate : newDate;
    const std::string& hi = &lo == &oldDate ? newDate : oldDate;
    platform::db::PreparedStatement rs(*db, "Select T From PX Where Not " +
                                                std::string(kXmOpeningRowSql) + " And " +
                                                kXmDateNotDigitsSql);
    while (count <= 0 && rs.step()) {
      const std::string key = XmDateKey(rs.getTextView(0));
      if (platform::db::compareText(key, lo) >= 0 && platform::db::compareText(key, hi) <= 0)
        ++count;
    }
  }
  if (count <= 0) return true;
  platform::messageBox("在修改的范围内已有单式账账簿记录，修改失败!", "");
  return false;
}

void CXmDataType::OnMonthChangedIn(platform::db::Database* db, int n, const std::string& newDate) {
  if (n != 1) return;
  // Only the opening rows move; a record with a row number is a booked
  // record whatever its mark (another program may leave the mark empty):
  // its date stays.
  db->execute("Update PX Set T=" + SqlQuote(newDate) + " Where " + kXmOpeningRowSql);
}

// ---- Year-end carry -------------------------------------------------------------

void CXmDataType::GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                                std::vector<std::string>* tables) {
  *codes = {100, 101, 0, 1};
  *names = {"外币科目", "外币汇率", "单式账科目", "单式账账簿余额"};
  *tables = {"Wbt", "Wbr", "XM", "PX"};
}

bool CXmDataType::CarryForward(int group, int item, platform::db::Database* from,
                               platform::db::Database* to, QWidget* /*parent*/) {
  return CarryItemOrThrow(group, item, from, to, &platform::progressSink());
}

bool CXmDataType::CarryItem(int group, int item, platform::db::Database* from,
                            platform::db::Database* to, platform::ProgressSink* progress) {
  try {
    return CarryItemOrThrow(group, item, from, to, progress);
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.message(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
}

bool CXmDataType::CarryItemOrThrow(int group, int item, platform::db::Database* from,
                                   platform::db::Database* to, platform::ProgressSink* progress) {
  if (!from || !to) return false;
  std::vector<CarrySkip> skipped;
  std::string failure;
  // A previous year's file not opened since an older version still has
  // that version's ledger tables (an account table with DW, records
  // without LY): it gets the upgrade a login gives it first, so that its
  // rows fit the current year's tables. A file already current is not
  // written.
  if (DaoTableExists(from, "XM")) UpgradeTables(from);
  switch (group * 100 + item) {
    case 0: {
      bool hasAccounts = false;
      {
        // The columns added and the accounts copied stand or fall together.
        // The accounts the year holds are counted once the carry holds the
        // file: another program may put some in meanwhile, among which the
        // old year's would be mixed.
        platform::db::Transaction tx(*to);
        hasAccounts = DaoQueryInt(to, "Select Count(*) From XM") > 0;
        if (!hasAccounts) {
          failure = WidenForCarry(from, to, "XM");
          if (failure.empty() && DaoAppendTable(from, to, "XM", progress, {"KNo"}, &failure)) {
            tx.commit();
            return true;
          }
        }
      }
      if (hasAccounts) {
        platform::messageBox("目标账套已有单式账项目，不能复制！", "", platform::MsgButtons::Ok,
                             platform::MsgIcon::Error);
        return false;
      }
      platform::messageBox("结转单式账科目失败！" + (failure.empty() ? "" : "\n" + failure), "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return false;
    }
    case 1:
      CarryForwardBalances(0, from, to, progress, &skipped);
      break;
    case 100: {
      {
        // Taken here, a file busy in another program fails with its reason
        // before anything is copied. A failure is said once the file is let
        // go, so that other programs can write while the user reads it.
        platform::db::Transaction tx(*to);
        if (DaoAppendTable(from, to, "Wbt", progress, {"WNo"}, &failure)) {
          tx.commit();
          return true;
        }
      }
      platform::messageBox("结转外币科目失败！" + (failure.empty() ? "" : "\n" + failure), "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return false;
    }
    case 101:
      CarryForwardRates(from, to, progress, &skipped);
      break;
    default:
      return true;
  }
  if (!skipped.empty()) platform::messageBox(DescribeSkipped(skipped), "");
  return true;
}
