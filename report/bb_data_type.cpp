#include "report/bb_data_type.h"

#include "report/bb_password_dlg.h"

#include <set>
#include <utility>

#include "formula/qz_var.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_doc_template.h"
#include "report/qz_rn_tables.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"

using platform::db::Database;
using platform::db::PreparedStatement;
using platform::db::Transaction;

bool QzrnHasReportRight() {
  QzAppServices& app = QzGetApp();
  if (app.GetOperatorNo() == "101") return false;
  return app.HasPower(CQzDataType::GetPowerCode(kReportModule, "03")) ||
         app.HasPower(CQzDataType::GetPowerCode(kReportModule, "04"));
}

bool QzrnCheckReportRight(const std::string& action) {
  if (QzrnHasReportRight()) return true;
  if (QzGetApp().GetOperatorNo() == "101") {
    platform::errorBox("系统管理操作员“101”没有报表的操作权限，不能" + action + "！");
  } else {
    const std::string exportCode = CQzDataType::GetPowerCode(kReportModule, "03");
    const std::string loadCode = CQzDataType::GetPowerCode(kReportModule, "04");
    platform::errorBox("您没有报表的操作权限（“导出报表”" + exportCode + "或“载入报表”" + loadCode +
                       "），不能" + action + "！");
  }
  return false;
}

namespace {

// Positions of the statements of QzrnCreateStatements: table i is created
// by statement 2i and indexed by statement 2i + 1 (bbInfo is table 0).
const std::string& CreateStatement(int table) {
  return QzrnCreateStatements()[static_cast<std::size_t>(2 * table)];
}
const std::string& IndexStatement(int table) {
  return QzrnCreateStatements()[static_cast<std::size_t>(2 * table + 1)];
}

// Converts a file of the single-level report format: the child-table
// numbers of bbInfo6 become child-table paths, and the catalogue bbInfo7
// is made from the reports and their former child tables.
void ConvertToMultilevel(Database* db) {
  Transaction tx(*db);
  if (db->tableExists("bbInfo6")) {
    db->execute("Create Table bbInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))");
    db->execute(
        "Insert Into bbInfotmp(nNo,nSubNo,nx,ny,sValue) Select nNo,nSubNo,nx,ny,sValue From bbInfo6");
    db->execute("Drop Table bbInfo6");
    db->execute(CreateStatement(6));
    {
      PreparedStatement sel(*db, "Select nNo,nSubNo,nx,ny,sValue From bbInfotmp");
      PreparedStatement ins(*db, "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)");
      while (sel.step()) {
        ins.bind(1, sel.getInt64(0));
        // The number's text, at most 15 characters (a NULL number gives "").
        std::string sub = sel.isNull(1) ? std::string() : std::to_string(sel.getInt64(1));
        if (sub.size() > 15) sub.resize(15);
        ins.bind(2, sub);
        ins.bind(3, sel.getInt64(2));
        ins.bind(4, sel.getInt64(3));
        if (sel.isNull(4))
          ins.bindNull(5);
        else
          ins.bind(5, sel.getText(4));
        ins.execute();
      }
    }
    db->execute("Drop Table bbInfotmp");
  } else {
    db->execute(CreateStatement(6));
  }
  db->execute(IndexStatement(6));
  db->execute(CreateStatement(7));
  db->execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select nNo,'',sNa,'' From bbInfo");
  db->execute(
      "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select Distinct nNo,sSubNo,'月','' From bbInfo6");
  db->execute(IndexStatement(7));
  tx.commit();
}

// The report numbers a file holds, from its header and its catalogue.
std::set<long long> ReportNumbers(Database* db) {
  std::set<long long> numbers;
  for (const char* table : {"bbInfo", "bbInfo7"}) {
    if (!db->tableExists(table)) continue;
    PreparedStatement st(*db, std::string("Select Distinct nNo From ") + table);
    while (st.step()) numbers.insert(st.getInt64(0));
  }
  return numbers;
}

// Appends the rows of report nNo of `table` from `from` to `to`, columns by
// the names both tables have.
int AppendReportRows(Database* from, Database* to, const std::string& table, long long nNo) {
  std::vector<std::string> columns;
  std::vector<bool> numeric;
  for (const auto& f : from->fields(table)) {
    if (!to->fieldExists(table, f.name)) continue;
    columns.push_back(f.name);
    numeric.push_back(f.type != platform::db::FieldType::Text &&
                      f.type != platform::db::FieldType::Memo);
  }
  if (columns.empty()) return 0;
  std::string list, marks;
  for (const std::string& c : columns) {
    list += (list.empty() ? "" : ",") + c;
    marks += marks.empty() ? "?" : ",?";
  }
  PreparedStatement sel(*from, "Select " + list + " From " + table + " Where nNo=?");
  PreparedStatement ins(*to, "Insert Into " + table + "(" + list + ") Values(" + marks + ")");
  sel.bind(1, static_cast<std::int64_t>(nNo));
  int rows = 0;
  while (sel.step()) {
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      if (sel.isNull(i))
        ins.bindNull(i + 1);
      else if (numeric[static_cast<std::size_t>(i)])
        ins.bind(i + 1, sel.getInt64(i));
      else
        ins.bind(i + 1, sel.getText(i));
    }
    ins.execute();
    ++rows;
  }
  return rows;
}

}  // namespace

CBbDataType::CBbDataType() = default;
CBbDataType::~CBbDataType() = default;

void CBbDataType::Register() {
  m_nSoft = kModule;
  m_nMenuID = kTemplateId;
  m_strLabel = "报表";
  // Menu, accelerators and tool bars 304 first: the template copies its menu.
  QzrnRegisterResources();
  // Protected reports ask for their passwords through dialog 835.
  QzrnInstallPasswordDialog();
  AddTemplate(new CQzrnDocTemplate(
      kTemplateId, [] { return new CQzrnDoc; }, [] { return new CQzrnChildFrm; },
      [] { return new CQzrnView; }));
  CQzDataType::Register();
}

bool CBbDataType::CreatePane(QWidget* parent) {
  auto* tree = new CQzrnTree(parent);
  m_pPane = tree;
  tree->Create(parent);
  return true;
}

void CBbDataType::RefreshPane() {
  if (auto* tree = qobject_cast<CQzrnTree*>(m_pPane.data())) {
    // The tree follows the year file that is open now.
    tree->m_pDatabase = QzGetDatabase();
    tree->FillTree();
  }
}

// The main window's 新建 and 打开 act on the tree's selected item as its own
// keys do, a refusal said the same way.
int CBbDataType::NewSelected() {
  if (auto* tree = qobject_cast<CQzrnTree*>(m_pPane.data())) {
    if (tree->IsCommandEnabled(qz_list_cmd::kNew))
      tree->OnCommand(qz_list_cmd::kNew);
    else
      tree->OnCommandRefused(qz_list_cmd::kNew);
  }
  return 0;
}

int CBbDataType::OpenSelected() {
  if (auto* tree = qobject_cast<CQzrnTree*>(m_pPane.data())) {
    if (tree->IsCommandEnabled(qz_list_cmd::kOpen))
      tree->OnCommand(qz_list_cmd::kOpen);
    else
      tree->OnCommandRefused(qz_list_cmd::kOpen);
  }
  return 0;
}

void CBbDataType::CreateTables(Database* db) {
  for (const std::string& sql : QzrnCreateStatements()) db->execute(sql);
}

void CBbDataType::UpgradeTables(Database* db) {
  if (!db->tableExists("bbInfo1")) {
    Transaction tx(*db);
    CreateTables(db);
    tx.commit();
    return;
  }
  if (!db->tableExists("bbInfo7")) {
    platform::messageBox("需要为“报表的多级化”而升级本年度数据", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
    ConvertToMultilevel(db);
  }
  if (db->tableExists("FMT1")) {
    Transaction tx(*db);
    for (const char* table : {"FMT1", "FMT2", "FMT3", "SheetTab"})
      if (db->tableExists(table)) db->execute(std::string("Drop Table ") + table);
    tx.commit();
  }
  // Sizes are stored negated; older files stored them positive. Written
  // only when there is something to turn, so a read-only file still opens.
  if (DaoQueryInt(db, "Select Count(*) From bbInfo Where nRowNum>0 Or nColNum>0") > 0) {
    Transaction tx(*db);
    db->execute("Update bbInfo Set nRowNum=-nRowNum Where nRowNum>0");
    db->execute("Update bbInfo Set nColNum=-nColNum Where nColNum>0");
    tx.commit();
  }
}

void CBbDataType::GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) {
  items->push_back("03");
  names->push_back("导出报表");
  items->push_back("04");
  names->push_back("载入报表");
}

void CBbDataType::GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                                std::vector<std::string>* tables) {
  codes->push_back(0);
  names->push_back("报表表样");
  tables->push_back("bbInfo bbInfo1");
}

bool CBbDataType::CarryForward(int group, int item, Database* from, Database* to,
                               QWidget* /*parent*/) {
  if (group * 100 + item != 0 || !from || !to) return true;
  static const char* const kTables[] = {"bbInfo",  "bbInfo1", "bbInfo2", "bbInfo3",
                                        "bbInfo4", "bbInfo5", "bbInfo7"};
  // The reports the next year holds are read inside the transaction: another
  // program carrying into the same file meanwhile waits for this one (or
  // this one for it), so a report it carried is not carried again.
  Transaction tx(*to);
  const std::set<long long> held = ReportNumbers(to);
  std::vector<long long> carried;
  for (long long n : ReportNumbers(from))
    if (!held.count(n)) carried.push_back(n);
  platform::ProgressSink& progress = platform::progressSink();
  progress.begin("报表表样", static_cast<int>(carried.size()));
  // The window goes however the carry ends.
  struct EndProgress {
    platform::ProgressSink& sink;
    ~EndProgress() { sink.end(); }
  } endProgress{progress};
  int done = 0;
  for (long long n : carried) {
    for (const char* table : kTables)
      if (from->tableExists(table) && to->tableExists(table)) AppendReportRows(from, to, table, n);
    progress.setPosition(++done);
    // 取消 in the progress window: the transaction is given up, so no
    // report is carried in part and carrying again later carries them all.
    if (progress.cancelled())
      throw platform::db::Error(platform::db::errc::kCancelled, "操作已被用户取消。");
  }
  tx.commit();
  return true;
}

void CBbDataType::GetDefaultVars(CQzVarSet& set) {
  static const CQzVarItem kVars[] = {
      {"#z", "zw()", 5, "当前年度文件名"},
      {"#z1", "zw()+\"\\..\\\"+str(#n-1)+right(zw(),4)", 5, "上年年度文件名"},
      {"#z2", "\"账套路径\"+right(zw(),9)", 5, "某一账套的当前年度文件名"},
      {"#d", "dir()", 5, "当前报表名"},
      {"#d1", "#z1+str(dir(),len(zw()))", 5, "上年此表名(数据库格式的报表用)"},
      {"#c", "col()", 4, "当前表栏"},
      {"#r", "row()", 4, "当前表行"},
      {"#n", "val(left(right(zw(),8),4))", 4, "当前年"},
      {"#y", "dirn()", 4, "当前月(此级表序号为月份数)"},
      {"#h", "dirn(1)", 4, "当前表号(一级子表用)"},
      {"#m", "day(#n,#y)", 4, "当前月的月末日"},
      {"#ymd", "str(#n)+\"年 \"+#y+\"月 \"+#m+日", 5, "年、月、月末日，常用于负债表"},
      {"#ym", "str(#n)+\"年 \"+#y+月", 5, "年、月，常用于月报表的报告期"},
      {"#u", "char(col())+row()", 5, "当前单元格坐标"},
      {"#t", "get(#u)", 100, "当前单元格内容"},
      {"#tc", "get(参照栏号+row())", 100, "取参照栏中对应单元格的内容"},
      {"#tr", "get(char(col())+参照行号)", 100, "取参照行中对应单元格的内容"},
      {"#sr", "sum(char(col())+起始行号+:+char(col())+终止行号)", 4, "起止行固定纵向求和"},
      {"#sc", "sum(起始栏号+row()+:+终止栏号+row())", 4, "起止栏固定横向求和"},
      {"#v", "char(horz())+vert()", 5, "组函数当前单元格坐标"},
      {"#k", "len(trim(get(#v)))=0", 4, "组函数当前单元格内容为空"},
      {"#y1", "\"1:\"+dirt()", 5, "第一期至当期(取累计数时常用于作报告期)"},
      {"#y2", "str(3*(dirn()-1)+1)+\":\"+str(3*dirn())", 5, "季报报告期变量(当前表号为季数)"},
      {"#ty", "iif(#y<10,num(#y),iif(#y=10,\"十\",\"十\"+right(num(#y),2)))", 5, "月份转换变量"},
      {"#jc", "iif(dir(2)=zw(),1,iif(dir(3)=zw(),2,iif(dir(4)=zw(),3,4)))", 4,
       "子表级次(1、2、3、4)"},
  };
  static const CQzVarItem kUnitVars[] = {
      {"#dw",
       "iif(bbxh(1)<=2,dwzm(9,bbxh(1),bbxh(2),bbxh(3),bbxh(4),bbxh(5),bbxh(6)),\" \")", 5,
       "由子表序号产生的单位代码"},
      {"#dwa", "iif(bbxh(1)>2,co(),dwzma(#dw))", 5, "编表单位名称"},
  };
  for (const CQzVarItem& item : kVars) set.Add(item);
  Database* db = QzGetDatabase();
  if (db && db->isOpen() && db->tableExists("BmYs"))
    for (const CQzVarItem& item : kUnitVars) set.Add(item);
}
