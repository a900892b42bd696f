#include "report/qz_rn_tree.h"

#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

#include "forms/qz_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_data_file_check.h"
#include "foundation/qz_format.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"
#include "report/bb_save_dlg.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_doc_template.h"
#include "ui/qz_command_target.h"
#include "ui/qz_place_dlg.h"
#include "report/bb_data_type.h"

using namespace qz_list_cmd;

namespace {


QzrnExchangeHook& ExchangeHook() {
  static QzrnExchangeHook hook;
  return hook;
}

// Each item keeps its own part of the path: the report number, or its level
// of the child path. Read back from the item text "(level)name", a level
// another program wrote with a ")" in it would be cut there, and the
// commands would act on another child table (deleting "1)" deleted "1").
constexpr int kPathPartRole = Qt::UserRole + 31;
// The table's name as the catalogue held it when the item was filled
// (its bytes, as stored).
constexpr int kNameRole = Qt::UserRole + 32;

// The leading integer of a text (0 when it has none), as val() reads it.
long LeadingNumber(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // A report number another program stored below zero keeps its sign, and
  // all ten digits of a long number are read: cut short or read as 0 it
  // would open or delete another report.
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000000000; ++i)
    n = n * 10 + (s[i] - '0');
  return negative ? -n : n;
}

// The number of an item text "(n)name".
long ItemNumber(const QTreeWidgetItem* item) {
  const std::string t = item->text(0).toStdString();
  return t.size() > 1 && t[0] == '(' ? LeadingNumber(t.substr(1)) : -1;
}

bool IsBelow(const std::string& path, const std::string& prefix) {
  return path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
         path[prefix.size()] == '\\';
}

std::string LastLevel(const std::string& path) {
  const std::size_t sep = path.rfind('\\');
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Children of the next level in the numeric order of their last level.
void SortByLevel(CBbTableIdArray& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const CBbTableId& a, const CBbTableId& b) {
    const long na = LeadingNumber(LastLevel(a.sSubNo)), nb = LeadingNumber(LastLevel(b.sSubNo));
    return na != nb ? na < nb : LastLevel(a.sSubNo) < LastLevel(b.sSubNo);
  });
}

// Runs user work: a database error becomes a message.
void Guarded(const std::function<void()>& work) {
  if (platform::Application* app = platform::Application::instance()) {
    app->runGuarded(work);
    return;
  }
  QzRunGuarded([&] {
    work();
    return true;
  });
}

// Readies the catalogue row of table (nNo, sSubNo) that the save dialog
// renames, where another program wrote it twice: identical copies of the
// row become one (the dialog's rename counted the copies and refused the
// rename of a child table as already taken). Copies that differ are left:
// the dialog's own checks then speak. (A NULL child path the catalogue
// itself reads as the empty one.)
void TidyCatalogueRow(platform::db::Database* db, int nNo, const std::string& sSubNo) {
  using platform::db::PreparedStatement;
  struct Row {
    bool nullName, nullRptNo;
    std::string name, rptNo;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  {
    PreparedStatement st(*db, "Select sNa,srptNo From bbInfo7 Where nNo=? And sSubNo=?");
    st.bind(1, nNo);
    st.bind(2, sSubNo);
    while (st.step()) rows.push_back({st.isNull(0), st.isNull(1), st.getText(0), st.getText(1)});
  }
  if (rows.size() < 2 ||
      std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return !(r == rows[0]); }))
    return;
  platform::db::Transaction trans(*db);
  {
    PreparedStatement del(*db, "Delete From bbInfo7 Where nNo=? And sSubNo=?");
    del.bind(1, nNo);
    del.bind(2, sSubNo);
    del.execute();
  }
  PreparedStatement ins(*db, "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, sSubNo);
  if (rows[0].nullName)
    ins.bindNull(3);
  else
    ins.bind(3, rows[0].name);
  if (rows[0].nullRptNo)
    ins.bindNull(4);
  else
    ins.bind(4, rows[0].rptNo);
  ins.execute();
  trans.commit();
}

}  // namespace

void QzrnSetExchangeHook(QzrnExchangeHook hook) { ExchangeHook() = std::move(hook); }
const QzrnExchangeHook& QzrnGetExchangeHook() { return ExchangeHook(); }

CQzrnTree::CQzrnTree(QWidget* parent) : CQzTreeCtrl(parent) {
  setProperty("qzId", kControlId);
  setObjectName(QStringLiteral("reportTree2003"));
  // Its help command opens the manual's section on the report tree.
  setProperty(kQzHelpTopicProperty, QStringLiteral("report.html#tree"));
  setRootIsDecorated(true);
  setMouseTracking(true);  // hot tracking
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (item->parent() && !item->parent()->parent()) item->setIcon(0, GetImage(0, 2));
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (item->parent() && !item->parent()->parent()) item->setIcon(0, GetImage(0, 1));
  });
}

CQzrnTree::~CQzrnTree() = default;

bool CQzrnTree::Create(QWidget* parent) {
  m_pDatabase = QzGetDatabase();
  Init();
  if (parent) {
    setParent(parent);
    auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
    if (!layout) {
      layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
  }
  show();
  FillTree();
  return true;
}

unsigned CQzrnTree::GetClipboardFormat() { return kClipFormat; }

std::string CQzrnTree::GetDataFileName() {
  return m_pDatabase && m_pDatabase->isOpen() ? m_pDatabase->name() : std::string();
}

void CQzrnTree::GetIconIds(std::vector<int>& first, std::vector<int>& second) {
  for (int id : {304, 600, 601, 625}) {
    first.push_back(id);
    second.push_back(id);
  }
}

void CQzrnTree::PrepareContextMenu(QMenu* popup) {
  popup->clear();
  const auto add = [popup](int id, const char* text) {
    if (id == 0)
      popup->addSeparator();
    else
      popup->addAction(QString::fromUtf8(text))->setData(id);
  };
  add(kNew, "新增(&N)...\tCtrl+N");
  add(kOpen, "打开(&O)...\tCtrl+O");
  add(kModify, "修改(&S)...\tCtrl+M");
  add(kDelete, "删除(&R)\tDel");
  add(0, "");
  add(kQzrnCmdMonths, "产生当前报表的月子表");
  add(kQzrnCmdQuarters, "产生当前报表的季子表");
  if (HasUnitTable()) add(kQzrnCmdUnits, "产生当前报表的单位子表");
  add(0, "");
  add(kQzrnCmdRenameLabel, "修改模块标签标题 ...");
  add(0, "");
  add(kQzrnCmdOpenFile, "用文件对话框打开 ...");
  add(0, "");
  add(kQzrnCmdTemplateBox, "关闭文档模板框(&X)");
  add(0, "");
  add(kCopy, "复制(&C)\tCtrl+C");
  add(kQzrnCmdPasteStruct, "粘贴子表结构 ...");
  add(kPaste, "粘贴(&P)\tCtrl+V");
  add(0, "");
  add(kQzrnCmdRefresh, "刷新");
  add(0, "");
  add(kQzrnCmdExport, "导出报表 ...");
  add(kQzrnCmdLoad, "载入报表 ...");
  add(0, "");
  add(kHelp, "帮助(&H)\tF1");
  add(kCalculator, "计算器(&B)\tF12");
}

bool CQzrnTree::HasUnitTable() {
  if (!m_pDatabase || !m_pDatabase->isOpen()) return false;
  bool has = false;
  QzRunGuarded([&] {
    has = DaoTableExists(m_pDatabase, "PRG") &&
          DaoQueryInt(m_pDatabase, "Select Count(*) From Prg Where KNO Like '9*'") > 0;
    return true;
  });
  return has;
}

bool CQzrnTree::IsCommandAllowed(int id) {
  if (id == kCalculator || id == kQzrnCmdRefresh || id == kHelp) return true;
  if (QzGetApp().GetOperatorNo() == "101") return false;
  // What writes report tables needs a report right, as saving a report does.
  switch (id) {
    case kNew:
    case kModify:
    case kDelete:
    case kPaste:
    case kQzrnCmdPasteStruct:
    case kQzrnCmdMonths:
    case kQzrnCmdQuarters:
    case kQzrnCmdUnits:
      if (!QzrnHasReportRight()) return false;
      break;
    default:
      break;
  }
  std::vector<std::string> parts;
  switch (id) {
    case kQzrnCmdMonths:
    case kQzrnCmdQuarters:
    case kQzrnCmdUnits:
    case kOpen:
    case kModify:
    case kDelete:
    case kCopy: return GetItemPath(parts) > 0;
    case kNew: return GetItemPath(parts) != -1;
    case kQzrnCmdPasteStruct: return GetItemPath(parts) > 0 && IsClipboardTextAvailable(kClipFormat);
    case kQzrnCmdExport:
      return QzrnGetExchangeHook() && QzGetApp().HasPower(CQzDataType::GetPowerCode(kReportModule, "03"));
    case kQzrnCmdLoad:
      return QzrnGetExchangeHook() && QzGetApp().HasPower(CQzDataType::GetPowerCode(kReportModule, "04"));
    case kCut: return false;
    default: return true;
  }
}

void CQzrnTree::OnOpenRefused() {
  std::vector<std::string> parts;
  if (GetItemPath(parts) > 0) QzrnCheckReportRight("打开报表");
}

void CQzrnTree::OnCommandRefused(int id) {
  std::vector<std::string> parts;
  if (id == kOpen)
    OnOpenRefused();
  else if (id == kNew && GetItemPath(parts) != -1)
    QzrnCheckReportRight("新建报表");
}

bool CQzrnTree::OnCommand(int id) {
  switch (id) {
    case kQzrnCmdTemplateBox:
    case kQzrnCmdOpenFile:
    case kQzrnCmdRefresh:
    case kQzrnCmdRenameLabel:
    case kQzrnCmdPasteStruct:
    case kQzrnCmdExport:
    case kQzrnCmdLoad:
    case kQzrnCmdMonths:
    case kQzrnCmdQuarters:
    case kQzrnCmdUnits: break;
    default: return CQzTreeCtrl::OnCommand(id);
  }
  Guarded([this, id] {
    switch (id) {
      case kQzrnCmdTemplateBox: QzGetApp().ShowTemplateBox(false); break;
      case kQzrnCmdOpenFile: OpenReportFileDialog(); break;
      case kQzrnCmdRefresh: Refresh(); break;
      case kQzrnCmdRenameLabel:
        // The module box renames the current module's label.
        if (platform::Application* app = platform::Application::instance()) app->dispatchCommand(id);
        break;
      case kQzrnCmdPasteStruct: PasteStructure(true); break;
      case kQzrnCmdExport:
      case kQzrnCmdLoad:
        if (const QzrnExchangeHook& hook = QzrnGetExchangeHook()) {
          hook(id == kQzrnCmdLoad, m_pDatabase);
          if (id == kQzrnCmdLoad) Refresh();
        }
        break;
      default: GenerateSubtables(id); break;
    }
  });
  return true;
}

int CQzrnTree::GetItemPath(std::vector<std::string>& parts, QTreeWidgetItem* item) {
  parts.clear();
  if (!item) item = currentItem();
  if (!item) return -1;
  for (QTreeWidgetItem* i = item; i && i->parent(); i = i->parent()) {
    if (const QVariant own = i->data(0, kPathPartRole); own.isValid()) {
      parts.insert(parts.begin(), own.toString().toStdString());
      continue;
    }
    const std::string text = i->text(0).toStdString();
    const std::size_t close = text.find(')', 1);
    if (text.empty() || close == std::string::npos) {
      parts.clear();
      return -1;
    }
    const std::size_t open = text[0] == '(' ? 1 : 0;
    parts.insert(parts.begin(), text.substr(open, close - open));
  }
  return static_cast<int>(parts.size());
}

void CQzrnTree::PathFromParts(const std::vector<std::string>& parts, int& nNo, std::string& sSubNo) {
  sSubNo.clear();
  if (parts.empty()) {
    nNo = -1;
    return;
  }
  nNo = static_cast<int>(LeadingNumber(parts[0]));
  for (std::size_t i = 1; i < parts.size(); ++i) sSubNo += (i > 1 ? "\\" : "") + parts[i];
}

void CQzrnTree::PartsFromPath(std::vector<std::string>& parts, int nNo, const std::string& sSubNo) {
  parts.clear();
  if (nNo < 0) return;
  parts.push_back(std::to_string(nNo));
  std::size_t start = 0;
  while (!sSubNo.empty() && start <= sSubNo.size()) {
    const std::size_t sep = sSubNo.find('\\', start);
    parts.push_back(sSubNo.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
}

bool CQzrnTree::Selected(int& nNo, std::string& sSubNo) {
  std::vector<std::string> parts;
  if (GetItemPath(parts) <= 0) return false;
  PathFromParts(parts, nNo, sSubNo);
  return true;
}

bool CQzrnTree::SelectedForWriting(int& nNo, std::string& sSubNo) {
  if (!Selected(nNo, sSubNo)) return false;
  CQzrnData header;
  header.ReadHeaderRow(nNo, m_pDatabase);
  // Without a modify password the read-only password guards the report: who
  // may not read it may not rename or delete it either.
  const std::string& password =
      header.m_strWritePsd.empty() ? header.m_strReadPsd : header.m_strWritePsd;
  if (!password.empty() && !QzrnAskReportPassword(header.m_strName, password)) {
    setFocus();
    return false;
  }
  return true;
}

bool CQzrnTree::ReportThere(int nNo) {
  CQzrnData header;
  if (m_pDatabase && header.ReadHeaderRow(nNo, m_pDatabase)) return true;
  platform::errorBox("源报表已不存在！");
  setFocus();
  return false;
}

bool CQzrnTree::TableThere(int nNo, const std::string& sSubNo) {
  CQzrnData header;
  if (m_pDatabase && header.ReadHeaderRow(nNo, m_pDatabase) &&
      (sSubNo.empty() || CBbTableId().Load(nNo, sSubNo, m_pDatabase)))
    return true;
  platform::errorBox("源报表已不存在！");
  PartsFromPath(m_selectPath, nNo, sSubNo);
  FillTree();
  return false;
}

void CQzrnTree::Refresh() {
  GetItemPath(m_selectPath);
  FillTree();
}

void CQzrnTree::FillTree() {
  setEnabled(false);
  clear();
  m_strDataFile = GetDataFileName();
  QTreeWidgetItem* root = InsertItem("我的报表", 0);
  // A file that cannot be read now (another program holding it for a long
  // save) is said here and leaves the tree short, but enabled: its refresh
  // command reads it again. Thrown on, the error would also leave the tree
  // disabled, and turn a save or load that was written into a failure.
  Guarded([this, root] { FillReports(root); });
  SelectPath(false);
  setEnabled(true);
  setFocus();
}

void CQzrnTree::FillReports(QTreeWidgetItem* root) {
  if (m_pDatabase && m_pDatabase->isOpen() && DaoTableExists(m_pDatabase, "bbInfo7")) {
    CBbTableIdArray mothers;
    // Another program may leave a mother table's child path empty (NULL).
    // A row it left without a report number, or with one beyond the range
    // of report numbers, names no report here: read as 0 or cut to that
    // range it would stand for another report, and deleting it would delete
    // that report.
    CBbTableId().List(
        "Where nNo Between -2147483648 And 2147483647 And (sSubNo='' Or sSubNo Is Null) Order by "
        "nNo",
        mothers, m_pDatabase);
    for (std::size_t i = 0; i < mothers.size(); ++i) {
      const CBbTableId& m = mothers[i];
      // A report with two mother rows (written by another program) is one
      // report: it is listed once.
      if (i > 0 && mothers[i - 1].nNo == m.nNo) continue;
      QTreeWidgetItem* item = InsertItem(StrFormat("(%d)%s", m.nNo, m.sNa.c_str()), 1, root);
      item->setData(0, kPathPartRole, QString::number(m.nNo));
      item->setData(0, kNameRole, QByteArray::fromStdString(m.sNa));
      InsertChildren(m.nNo, "", item);
    }
  }
}

void CQzrnTree::InsertChildren(int nNo, const std::string& parentPath, QTreeWidgetItem* parent) {
  CBbTableIdArray all, level;
  CBbTableId().List(StrFormat("Where nNo=%d And sSubNo<>''", nNo), all, m_pDatabase);
  for (const CBbTableId& row : all) {
    const bool below = parentPath.empty() ? true : IsBelow(row.sSubNo, parentPath);
    if (!below) continue;
    const std::string rest = parentPath.empty() ? row.sSubNo : row.sSubNo.substr(parentPath.size() + 1);
    if (rest.empty() || rest.find('\\') != std::string::npos) continue;
    // A child table with two catalogue rows is one table: listed once.
    if (CBbTableId().FindIn(nNo, row.sSubNo, level) >= 0) continue;
    level.Add(row);
  }
  SortByLevel(level);
  for (const CBbTableId& row : level) {
    QTreeWidgetItem* item =
        InsertItem(StrFormat("(%s)%s", LastLevel(row.sSubNo).c_str(), row.sNa.c_str()), 3, parent);
    item->setData(0, kPathPartRole, QString::fromStdString(LastLevel(row.sSubNo)));
    item->setData(0, kNameRole, QByteArray::fromStdString(row.sNa));
    InsertChildren(nNo, row.sSubNo, item);
  }
}

void CQzrnTree::SelectPath(bool bExact) {
  QTreeWidgetItem* root = topLevelItem(0);
  if (!root) return;
  root->setExpanded(true);
  if (m_selectPath.empty()) {
    setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
    return;
  }
  QTreeWidgetItem* parent = root;
  for (std::size_t level = 0; level < m_selectPath.size(); ++level) {
    const long want = LeadingNumber(m_selectPath[level]);
    if (parent->childCount() == 0) {
      setCurrentItem(parent);
      return;
    }
    QTreeWidgetItem* match = nullptr;
    for (int i = 0; i < parent->childCount() && !match; ++i)
      if (ItemNumber(parent->child(i)) == want) match = parent->child(i);
    if (!match) {
      QTreeWidgetItem* pick = parent->child(parent->childCount() - 1);
      if (!bExact)
        for (int i = 0; i < parent->childCount(); ++i)
          if (ItemNumber(parent->child(i)) > want) {
            pick = parent->child(i);
            break;
          }
      setCurrentItem(pick);
      return;
    }
    if (level + 1 == m_selectPath.size()) {
      setCurrentItem(match);
      return;
    }
    if (match->childCount() == 0) {
      if (!bExact) setCurrentItem(match);
      return;
    }
    match->setExpanded(true);
    parent = match;
  }
}

void CQzrnTree::OnNewItem() {
  if (!QzrnCheckReportRight("新建报表")) return;
  std::vector<std::string> parts;
  const int n = GetItemPath(parts);
  if (n < 0) return;
  if (n == 0) {
    OpenReport(nullptr, true, -1, "", false);
    return;
  }
  int nNo;
  std::string sSubNo;
  PathFromParts(parts, nNo, sSubNo);
  if (!ReportThere(nNo)) return;
  TidyCatalogueRow(m_pDatabase, nNo, "");
  CBbSaveDlg dlg(2, nNo, sSubNo, nullptr, m_pDatabase);
  if (dlg.DoModal() != IDOK) {
    setFocus();
    return;
  }
  if (CQzrnDoc* doc = OpenReport(nullptr, true, dlg.m_mother.nNo, dlg.m_child.sSubNo, false)) {
    doc->m_data.m_strTitle = dlg.m_child.sNa;
    doc->m_data.m_strRptNo = dlg.m_child.srptNo;
  }
}

void CQzrnTree::OnOpenItem() {
  int nNo;
  std::string sSubNo;
  if (Selected(nNo, sSubNo) && TableThere(nNo, sSubNo))
    OpenReport(nullptr, true, nNo, sSubNo, false);
}

void CQzrnTree::OnModifyItem() {
  if (!QzrnCheckReportRight("修改报表")) return;
  int nNo;
  std::string sSubNo;
  if (!SelectedForWriting(nNo, sSubNo) || !ReportThere(nNo)) return;
  TidyCatalogueRow(m_pDatabase, nNo, "");
  if (!sSubNo.empty()) TidyCatalogueRow(m_pDatabase, nNo, sSubNo);
  CBbSaveDlg dlg(sSubNo.empty() ? 3 : 4, nNo, sSubNo, nullptr, m_pDatabase);
  // The name and report-up number open windows of the report hold now.
  CQzrnData header;
  CBbTableId row;
  const std::string oldName = header.ReadHeaderRow(nNo, m_pDatabase) ? header.m_strName : "";
  const std::string oldRptNo = row.Load(nNo, "", m_pDatabase) ? row.srptNo : "";
  if (dlg.DoModal() != IDOK) {
    setFocus();
    return;
  }
  if (sSubNo.empty() && dlg.m_mother.nNo == nNo) TakeNewName(nNo, oldName, oldRptNo, dlg.m_mother);
  PartsFromPath(m_selectPath, dlg.m_mother.nNo, sSubNo.empty() ? std::string() : dlg.m_child.sSubNo);
  FillTree();
}

void CQzrnTree::TakeNewName(int nNo, const std::string& oldName, const std::string& oldRptNo,
                            const CBbTableId& now) {
  platform::Application* app = platform::Application::instance();
  if (!app) return;
  for (platform::Document* d : app->documents()) {
    auto* doc = dynamic_cast<CQzrnDoc*>(d);
    if (!doc || !doc->m_bSaveToDb || doc->m_nNo != nNo || doc->m_savedData.m_strName != oldName)
      continue;
    // What the window loaded is now stored under the new name; a name or
    // number the window changed itself stays the window's.
    doc->m_savedData.m_strName = now.sNa;
    if (doc->m_data.m_strName == oldName) doc->m_data.m_strName = now.sNa;
    if (!doc->m_bSubTable) {
      if (doc->m_savedData.m_strTitle == oldName) doc->m_savedData.m_strTitle = now.sNa;
      if (doc->m_data.m_strTitle == oldName) doc->m_data.m_strTitle = now.sNa;
      if (doc->m_savedData.m_strRptNo == oldRptNo) {
        doc->m_savedData.m_strRptNo = now.srptNo;
        if (doc->m_data.m_strRptNo == oldRptNo) doc->m_data.m_strRptNo = now.srptNo;
      }
    }
    doc->setPathName({}, false);
  }
}

void CQzrnTree::OnDeleteItem() {
  if (!QzrnCheckReportRight("删除报表")) return;
  int nNo;
  std::string sSubNo;
  if (!SelectedForWriting(nNo, sSubNo)) return;
  const QVariant shown = currentItem()->data(0, kNameRole);
  if (platform::messageBox("真的要删除此表吗？", "", platform::MsgButtons::YesNo, platform::MsgIcon::Question) !=
      platform::MsgAnswer::Yes) {
    setFocus();
    return;
  }
  // The tree may be older than the catalogue: another program may have
  // deleted the table since, and given its number or path to a new one,
  // which is not the table the operator chose to delete.
  if (shown.isValid()) {
    CBbTableId stored;
    std::string refused;
    if (!stored.Load(nNo, sSubNo, m_pDatabase))
      refused = "源报表已不存在！";
    else if (stored.sNa != shown.toByteArray().toStdString())
      refused = "该编号的报表已被改名或换成了另一张报表（" + stored.sNa + "），删除失败！";
    if (!refused.empty()) {
      platform::errorBox(refused);
      PartsFromPath(m_selectPath, nNo, sSubNo);
      FillTree();
      return;
    }
  }
  CBbTableId::Delete(nNo, sSubNo, m_pDatabase);
  PartsFromPath(m_selectPath, nNo, sSubNo);
  FillTree();
}

void CQzrnTree::OnPaste() { PasteStructure(false); }

void CQzrnTree::PasteStructure(bool bToSelected) {
  // Before the clipboard is read: a cut clipboard is emptied by reading it.
  if (!QzrnCheckReportRight("粘贴子表结构")) return;
  // A child structure pasted below a report adds to its child tables and
  // renames those on the same paths, as 修改 does: a protected report asks
  // its password first (before the clipboard is read, which a cut empties).
  int dstNo = -1;
  std::string dstSub;
  if (bToSelected && !SelectedForWriting(dstNo, dstSub)) return;
  std::vector<std::string> copied;
  bool cut = false;
  if (!ReadClipboard(copied, &cut)) return;
  int srcNo;
  std::string srcSub;
  PathFromParts(copied, srcNo, srcSub);
  if (!bToSelected && copied.size() != 1) return;
  if (!m_pDatabase) return;
  // The source file comes from a clipboard text any program may write: only
  // an existing year file is opened, and only for reading.
  platform::db::Database other;
  platform::db::Database* source = m_pDatabase;
  if (m_strPasteSource != GetDataFileName() && !QzIsSameFile(m_strPasteSource, GetDataFileName())) {
    std::string reason;
    if (!QzOpenNamedDataFile(&other, m_strPasteSource, QzDataFileKind::YearFile, &reason)) {
      platform::errorBox("打开源数据库：" + m_strPasteSource + " 失败！");
      return;
    }
    source = &other;
  }
  CBbTableId id;
  if (!bToSelected) {
    int newNo = srcNo;
    if (!id.Copy(srcNo, newNo, m_pDatabase, source)) {
      platform::errorBox("源报表已不存在！");
      return;
    }
    PartsFromPath(m_selectPath, newNo, "");
  } else {
    // The copied report or child table may have been deleted since: its
    // branch would paste as nothing, without a word.
    const bool there =
        srcSub.empty()
            ? CQzrnData().ReadHeaderRow(srcNo, source) ||
                  DaoQueryInt(source,
                              StrFormat("Select Count(*) From bbInfo7 Where nNo=%d", srcNo)) > 0
            : CBbTableId().Load(srcNo, srcSub, source);
    if (!there) {
      platform::errorBox("源报表已不存在！");
      return;
    }
    if (!TableThere(dstNo, dstSub)) return;
    int newNo = dstNo;
    id.CopyChildCatalogue(srcNo, srcSub, newNo, dstSub, m_pDatabase, source);
    PartsFromPath(m_selectPath, dstNo, dstSub);
  }
  FillTree();
}

void CQzrnTree::GenerateSubtables(int id) {
  if (!QzrnCheckReportRight("产生子表")) return;
  int nNo;
  std::string path;
  // New child tables change the report as 修改 does: a protected report
  // asks its password first.
  if (!SelectedForWriting(nNo, path) || !TableThere(nNo, path)) return;
  const auto hasChildren = [&] {
    CBbTableIdArray rows;
    CBbTableId().List(StrFormat("Where nNo=%d And sSubNo<>''", nNo), rows, m_pDatabase);
    return std::any_of(rows.begin(), rows.end(), [&path](const CBbTableId& r) {
      return path.empty() || IsBelow(r.sSubNo, path);
    });
  };
  if (hasChildren()) {
    platform::errorBox("该表已有子表！");
    return;
  }
  if (id == kQzrnCmdUnits) {
    {
      CQzWaitDlg wait;
      const std::string text = StrFormat("%d %s", nNo, path.c_str());
      for (CQzDataType* type : QzGetApp().GetDataTypes()) type->OnModuleNotify(1, text);
    }
    PartsFromPath(m_selectPath, nNo, path);
    FillTree();
    return;
  }
  const bool months = id == kQzrnCmdMonths;
  if (path.size() > (months ? 12u : 13u)) {
    platform::errorBox("该表子表的长度不够！");
    return;
  }
  bool taken = false, gone = false;
  {
    platform::db::Transaction trans(*m_pDatabase);
    // Asked again where no other program can add child tables until they
    // are written: another copy giving the table its months at the same
    // moment would otherwise have every child table written twice, and
    // one deleting the table would leave them below nothing. (Said once
    // the file is free again.)
    taken = hasChildren();
    gone = !path.empty() && !CBbTableId().Load(nNo, path, m_pDatabase);
    if (!taken && !gone) {
      platform::db::PreparedStatement st(
          *m_pDatabase, "Insert Into bbinfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')");
      for (int i = 1; i <= (months ? 12 : 4); ++i) {
        st.bind(1, nNo);
        st.bind(2, path + (path.empty() ? "" : "\\") + std::to_string(i));
        st.bind(3, months ? "月" : "季");
        st.execute();
      }
      trans.commit();
    }
  }
  if (gone) {
    TableThere(nNo, path);
    return;
  }
  if (taken) {
    platform::errorBox("该表已有子表！");
    return;
  }
  PartsFromPath(m_selectPath, nNo, path);
  FillTree();
}
