#include "shell/qz_operator_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>

#include "forms/qz_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/framework/main_frame.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "shell/qz_app.h"
#include "shell/qz_module_label.h"
#include "ui/qz_edit.h"

namespace {

constexpr int kOperatorIcon = 614;
constexpr int kPowerIcon = 615;
constexpr int kLogOperators = 10;
constexpr int kLogPassword = 3;
constexpr char kSystemOperator[] = "101";

}  // namespace

bool QzIsSystemOperator() { return QzGetApp().GetOperatorNo() == kSystemOperator; }

// ---- CQzOperatorList ----

CQzOperatorList::CQzOperatorList(QWidget* parent) : CQzListCtrl(parent) {}

void CQzOperatorList::Reload() {
  QzOperatorRec::ReadAll(m_arOperators, m_pDatabase, true);
  DeleteAllItems();
  for (const QzOperatorRec& rec : m_arOperators) AddRow({rec.strOpno, rec.strName}, 0);
}

int CQzOperatorList::SelectCode(const std::string& code) {
  for (int row = 0; row < GetItemCount(); ++row)
    if (GetItemText(row, 0) == code) {
      ClearSelection();
      SetItemSelected(row, true);
      EnsureVisible(row);
      return row;
    }
  return -1;
}

std::string CQzOperatorList::NextCode() const {
  int greatest = 0;
  for (const QzOperatorRec& rec : m_arOperators) greatest = std::max(greatest, StrToInt(rec.strOpno));
  std::string code;
  FormatZeroPadded(greatest + 1, code, 3, 1);
  return code;
}

int CQzOperatorList::RunEdit(CQzOperatorEditDlg& dlg) {
  return m_fnRunEdit ? m_fnRunEdit(dlg) : dlg.DoModal();
}

void CQzOperatorList::OnNewItem() {
  if (!QzIsSystemOperator()) return;
  const int selected = GetFirstSelected();
  QzOperatorRec start;
  if (selected >= 0 && selected < static_cast<int>(m_arOperators.size()))
    start = m_arOperators[static_cast<std::size_t>(selected)];
  else if (!m_arOperators.empty())
    start = m_arOperators.back();
  // The name starts as the selected (later: the last added) operator's.
  std::string name = start.strName;
  for (;;) {
    const std::string code = NextCode();
    CQzOperatorEditDlg dlg(m_pDatabase, code, name, true, window());
    if (RunEdit(dlg) != IDOK) break;
    Reload();
    const int row = SelectCode(dlg.m_strCode);
    name = row >= 0 ? GetItemText(row, 1) : dlg.m_strName;
    emit operatorChanged();
  }
}

void CQzOperatorList::OnOpenItem() { OnModifyItem(); }

void CQzOperatorList::OnModifyItem() {
  if (!QzIsSystemOperator() || GetSelectedCount() != 1) return;
  const int row = GetFirstSelected();
  if (row < 0 || row >= static_cast<int>(m_arOperators.size())) return;
  m_rec = m_arOperators[static_cast<std::size_t>(row)];
  CQzOperatorEditDlg dlg(m_pDatabase, m_rec.strOpno, m_rec.strName, false, window());
  if (RunEdit(dlg) != IDOK) return;
  if (dlg.m_strCode == m_rec.strOpno && dlg.m_strName == m_rec.strName) return;
  if (m_rec.strOpno == QzGetApp().GetOperatorNo())
    if (CQzApp* app = QzShellApp()) {
      app->m_env.SetOperatorName(dlg.m_strName);
      // The main window's status bar names him anew at once.
      if (platform::MainFrame* frame = app->mainFrame()) frame->onUpdateFrameTitle();
    }
  Reload();
  SelectCode(dlg.m_strCode);
  emit operatorChanged();
}

void CQzOperatorList::OnDeleteItem() {
  if (!QzIsSystemOperator() || GetSelectedCount() != 1) return;
  const int row = GetFirstSelected();
  if (row < 0 || row >= static_cast<int>(m_arOperators.size())) return;
  const QzOperatorRec rec = m_arOperators[static_cast<std::size_t>(row)];
  if (rec.strOpno == kSystemOperator) return;
  CQzApp* app = QzShellApp();
  bool used = false;
  {
    // Counted once the delete holds the file: another program may write a
    // record under the code while the delete waits for it.
    platform::db::Transaction tx(*m_pDatabase);
    used = app && !app->CountReferences(m_pDatabase, "OPR", rec.strOpno);
    if (!used) {
      // Another operator given the same code by another program keeps his
      // row and the code's rights.
      m_pDatabase->execute("Delete From OPR Where " + QzOperatorIs(rec.strOpno, rec.strName));
      if (DaoQueryInt(m_pDatabase,
                      "Select Count(*) From OPR Where " + QzOperatorCodeIs(rec.strOpno)) == 0)
        m_pDatabase->execute("Delete From PWR Where " + QzOperatorCodeIs(rec.strOpno));
      tx.commit();
    }
  }
  if (used) {
    platform::errorBox("该操作员已有操作记录，不能删除！");
    return;
  }
  QzLogStored(kLogOperators, "删除操作员：" + rec.strName + "(" + rec.strOpno + ")");
  Reload();
  const int next = std::min(row, GetItemCount() - 1);
  if (next >= 0) {
    SetItemSelected(next, true);
    EnsureVisible(next);
  }
  emit operatorChanged();
}

bool CQzOperatorList::IsCommandAllowed(int id) {
  switch (id) {
    case qz_list_cmd::kNew: return true;
    case qz_list_cmd::kOpen:
    case qz_list_cmd::kModify: return GetSelectedCount() == 1;
    case qz_list_cmd::kDelete:
      return GetSelectedCount() == 1 && GetItemText(GetFirstSelected(), 0) != kSystemOperator;
    case qz_list_cmd::kCut:
    case qz_list_cmd::kCopy:
    case qz_list_cmd::kPaste: return false;
    default: return true;
  }
}

void CQzOperatorList::PrepareContextMenu(QMenu* popup) {
  for (int id : {qz_list_cmd::kCut, qz_list_cmd::kCopy, qz_list_cmd::kPaste}) QzMenuRemoveCommand(popup, id);
}

void CQzOperatorList::GetIconIds(std::vector<int>& ids) { ids = {kOperatorIcon}; }

std::string CQzOperatorList::GetDataFileName() {
  return m_pDatabase ? m_pDatabase->name() : std::string();
}

// ---- CQzPowerList ----

CQzPowerList::CQzPowerList(QWidget* parent) : CQzListCtrl(parent) {}

void CQzPowerList::Fill() {
  DeleteAllItems();
  m_arRowCodes.clear();
  m_bLoading = true;
  const bool system = m_strOpno == kSystemOperator;
  const std::string module =
      m_nTab >= 0 && m_nTab < static_cast<int>(m_arModuleCodes.size()) ? m_arModuleCodes[static_cast<std::size_t>(m_nTab)] : "";
  for (std::size_t i = 0; i < m_arCodes.size(); ++i) {
    const std::string& code = m_arCodes[i];
    if (!system && (i == 0 || code.substr(0, 2) != module)) continue;
    const int row = AddRow({i < m_arNames.size() ? m_arNames[i] : code}, 0);
    m_arRowCodes.push_back(code);
    const bool ticked =
        system ? code.substr(0, 2) == "00" : QzCountPower(m_strOpno, code, m_pDatabase) > 0;
    SetItemImageState(row, ticked ? 1 : 0);
    // The system operator holds "系统管理" alone, on every tab.
    if (system) break;
  }
  m_bLoading = false;
}

bool CQzPowerList::OnCheckChanging(int row, bool ticked) {
  if (m_bLoading) return true;
  if (m_strOpno == kSystemOperator || !QzIsSystemOperator()) return false;
  if (row < 0 || row >= static_cast<int>(m_arRowCodes.size())) return false;
  const std::string& code = m_arRowCodes[static_cast<std::size_t>(row)];
  const std::string text = GetItemText(row, 0);
  // An operator deleted or recoded from another program: a right granted to
  // his code would wait in PWR for the next operator given it, and one taken
  // from it would stay with him under his new code. He is looked up once the
  // change holds the file.
  bool gone = false;
  try {
    platform::db::Transaction tx(*m_pDatabase);
    QzOperatorRec rec;
    gone = !rec.Read(m_strOpno, m_pDatabase);
    if (!gone) {
      // Another program may have granted the right since the grid was read:
      // it is stored once.
      if (ticked && QzCountPower(m_strOpno, code, m_pDatabase) == 0)
        m_pDatabase->execute("Insert Into PWR(OPNO,PWR) Values(" + SqlQuote(m_strOpno) + "," +
                             SqlQuote(code) + ")");
      else if (!ticked)
        m_pDatabase->execute("Delete From PWR Where OPNO=" + SqlQuote(m_strOpno) +
                             " And PWR=" + SqlQuote(code));
      tx.commit();
    }
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  if (gone) {
    platform::errorBox("无此操作员！");
    return false;
  }
  // The box follows the stored right, whether or not the log takes the entry.
  if (ticked)
    QzLogStored(kLogOperators, "为操作员(" + m_strOpno + ")授权：" + text);
  else
    QzLogStored(kLogOperators, "取消操作员(" + m_strOpno + ")的操作权：" + text);
  return true;
}

bool CQzPowerList::OnCommand(int id) {
  if (id != kToggleCommand) return CQzListCtrl::OnCommand(id);
  if (!IsCommandEnabled(id)) return false;
  for (int row : GetSelectedRows()) SetItemImageState(row, IsItemChecked(row) ? 0 : 1);
  return true;
}

bool CQzPowerList::IsCommandAllowed(int id) {
  switch (id) {
    case qz_list_cmd::kNew:
    case qz_list_cmd::kOpen:
    case qz_list_cmd::kModify:
    case qz_list_cmd::kDelete:
    case qz_list_cmd::kCut:
    case qz_list_cmd::kCopy:
    case qz_list_cmd::kPaste: return false;
    default: return true;
  }
}

bool CQzPowerList::IsCommandEnabled(int id) {
  if (id == kToggleCommand) return GetSelectedCount() > 0;
  return CQzListCtrl::IsCommandEnabled(id);
}

void CQzPowerList::PrepareContextMenu(QMenu* popup) {
  QzMenuInsertBefore(popup, qz_list_cmd::kCut, kToggleCommand, "收授操作权");
  for (int id : {qz_list_cmd::kOpen, qz_list_cmd::kNew, qz_list_cmd::kDelete, qz_list_cmd::kModify,
                 qz_list_cmd::kCut, qz_list_cmd::kCopy, qz_list_cmd::kPaste})
    QzMenuRemoveCommand(popup, id);
  for (QAction* action : popup->actions())
    if (action->isSeparator()) {
      popup->removeAction(action);
      delete action;
      break;
    }
}

void CQzPowerList::GetIconIds(std::vector<int>& ids) { ids = {kPowerIcon}; }

std::string CQzPowerList::GetDataFileName() {
  return m_pDatabase ? m_pDatabase->name() : std::string();
}

// ---- CQzOperatorDlg ----

CQzOperatorDlg::CQzOperatorDlg(platform::db::Database* db, QWidget* parent)
    : CQzDlg(IDD, parent),
      m_pDatabase(db),
      m_pOperators(new CQzOperatorList),
      m_pTabs(new QTabBar),
      m_pPowers(new CQzPowerList) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(330, 190);
  m_pOperators->m_pDatabase = db;
  m_pPowers->m_pDatabase = db;
  AddControl(IDC_OPERATOR_LIST, m_pOperators, 7, 7, 120, 176);
  AddLabel(IDC_POWER_LABEL, QString(), 134, 7, 189, 10);
  AddControl(IDC_MODULE_TABS, m_pTabs, 134, 19, 189, 14);
  AddControl(IDC_POWER_LIST, m_pPowers, 134, 33, 189, 130);
  AddButton(IDC_CLOSE, QStringLiteral("&X.关闭"), 273, 168, 50, 15);
  m_pTabs->setExpanding(false);
  m_pTabs->setDrawBase(false);
  connect(m_pOperators, &CQzListCtrl::selectionChanged, this, [this] { OnOperatorSelected(); });
  connect(m_pOperators, &CQzOperatorList::operatorChanged, this, [this] { OnOperatorSelected(); });
  connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

bool CQzOperatorDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("操作员及其操作权限表"));
  m_bEnterToNext = false;

  const QSignalBlocker block(m_pTabs);
  m_pPowers->m_arModuleCodes = {"00"};
  m_pTabs->addTab(QStringLiteral("共享权限"));
  if (CQzApp* app = QzShellApp()) {
    for (CQzDataType* type : app->m_arDataType) {
      std::string code;
      FormatZeroPadded(type->GetSoft(), code, 2, 1);
      m_pPowers->m_arModuleCodes.push_back(code);
      m_pTabs->addTab(QzModuleTabCaption(type->GetLabel()));
    }
    app->GetPowerList(m_pPowers->m_arCodes, m_pPowers->m_arNames);
  }

  m_pOperators->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pOperators->InsertColumns({60, 100}, {"代码", "姓  名"});
  m_pOperators->Init();
  m_pPowers->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_pPowers->InsertColumns({240}, {"操作权限"});
  m_pPowers->Init();

  m_pPowers->m_strOpno = kSystemOperator;
  m_pPowers->m_nTab = 0;
  m_pOperators->Reload();
  if (m_pOperators->GetItemCount() > 0) {
    const QSignalBlocker quiet(m_pOperators);
    m_pOperators->SetItemSelected(0, true);
    m_pOperators->EnsureVisible(0);
  }
  m_pPowers->Fill();
  if (!m_pOperators->m_arOperators.empty()) {
    const QzOperatorRec& first = m_pOperators->m_arOperators.front();
    m_strLabel = first.strOpno + " " + first.strName + "的操作权限：";
    SetDlgItemText(IDC_POWER_LABEL, m_strLabel);
  }
  return true;
}

void CQzOperatorDlg::OnOperatorSelected() {
  const int row = m_pOperators->GetFirstSelected();
  if (row < 0 || row >= static_cast<int>(m_pOperators->m_arOperators.size())) return;
  const QzOperatorRec& rec = m_pOperators->m_arOperators[static_cast<std::size_t>(row)];
  m_pPowers->m_strOpno = rec.strOpno;
  m_pPowers->Fill();
  m_strLabel = "“" + rec.strOpno + rec.strName + "”的操作权限：";
  SetDlgItemText(IDC_POWER_LABEL, m_strLabel);
}

void CQzOperatorDlg::OnTabChanged(int index) {
  if (index < 0) return;
  m_pPowers->m_nTab = index;
  m_pPowers->Fill();
}

bool CQzOperatorDlg::OnCommand(int id) {
  if (id == IDC_CLOSE) {
    EndDialog(IDCANCEL);
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CQzOperatorDlg::CheckData() {
  m_pOperators->OnCommand(qz_list_cmd::kModify);
  return false;
}

// ---- CQzOperatorEditDlg ----

CQzOperatorEditDlg::CQzOperatorEditDlg(platform::db::Database* db, const std::string& code,
                                       const std::string& name, bool add, QWidget* parent)
    : CQzPlaceDlg(IDD, parent),
      m_pDatabase(db),
      m_bAdd(add),
      m_strCode(code),
      m_strName(name),
      m_strOldCode(code),
      m_strOldName(name) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(160, 64);
  // Enter saves, through the same checks as the button.
  m_bEnterToNext = false;
  QLabel* codeLabel = AddLabel(-1, QStringLiteral("&N.代码："), 7, 9, 40, 10);
  CQzEdit* codeEdit = AddEdit(IDC_CODE, 48, 7, 40, 13);
  QLabel* nameLabel = AddLabel(-1, QStringLiteral("&M.姓名："), 7, 26, 40, 10);
  CQzEdit* nameEdit = AddEdit(IDC_NAME, 48, 24, 105, 13);
  AddButton(IDOK, QStringLiteral("&S.保存"), 48, 43, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 103, 43, 50, 15);
  codeLabel->setBuddy(codeEdit);
  nameLabel->setBuddy(nameEdit);
  codeEdit->SetLimitText(3);
  codeEdit->SetKeepWhole(true);  // a code cut short names another operator
  nameEdit->SetInputType("STRING NOT |[]'\"");
  // The name column holds 8 GBK bytes (4 Chinese characters).
  nameEdit->SetLimitText(8);
}

bool CQzOperatorEditDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  setWindowTitle(QString::fromStdString(m_bAdd ? "增加操作员..." : "修改操作员..."));
  UpdateData(false);
  if (!m_bAdd && m_strOldCode == kSystemOperator) {
    EnableDlgItem(IDC_CODE, false);
    GotoDlgCtrl(IDC_NAME);
  } else {
    GotoDlgCtrl(IDC_CODE);
  }
  return true;
}

void CQzOperatorEditDlg::DoDataExchange(bool save) {
  if (save) {
    m_strCode = platform::text::cutToWidth(GetDlgItemText(IDC_CODE), 3);
    m_strName = GetDlgItemText(IDC_NAME);
    // A longer name another program stored is kept whole while it is not
    // touched: saving the operator does not cut it.
    if (m_bAdd || m_strName != m_strOldName) m_strName = platform::text::cutToWidth(m_strName, 8);
  } else {
    SetDlgItemText(IDC_CODE, m_strCode);
    SetDlgItemText(IDC_NAME, m_strName);
  }
}

bool CQzOperatorEditDlg::Refuse(const std::string& message, int control) {
  platform::errorBox(message);
  GotoDlgCtrl(control);
  return false;
}

bool CQzOperatorEditDlg::CheckData() {
  if (!QzIsSystemOperator()) return false;
  if (m_strCode < kSystemOperator) return Refuse("代码应不小于101，请重输！", IDC_CODE);
  // The name column keeps no trailing blanks: a name of blanks is no name.
  StrTrimMode(m_strName, 2);
  if (m_strName.empty()) return Refuse("姓名不能为空，请重输！", IDC_NAME);
  // The system operator keeps his code.
  if (!m_bAdd && m_strOldCode == kSystemOperator) m_strCode = kSystemOperator;
  if (!m_bAdd && m_strCode == m_strOldCode && m_strName == m_strOldName) return true;

  bool taken = false, gone = false;
  try {
    // The code is looked up once the change holds the file: another program
    // may give it to an operator while the change waits for the file.
    platform::db::Transaction tx(*m_pDatabase);
    QzOperatorRec existing;
    taken = existing.Read(m_strCode, m_pDatabase) && (m_bAdd || m_strCode != m_strOldCode);
    if (taken) {
      // said below, once the transaction is over
    } else if (m_bAdd) {
      m_pDatabase->execute("Insert Into OPR(OPNO,NA,PSD) Values(" + SqlQuote(m_strCode) + "," +
                           SqlQuote(m_strName) + "," + SqlQuote(QzMakeStoredPassword("")) + ")");
      tx.commit();
    } else {
      // Only this operator: another one given the same code by another
      // program keeps his code and name.
      m_pDatabase->execute("Update OPR Set Opno=" + SqlQuote(m_strCode) +
                           ",Na=" + SqlQuote(m_strName) + " Where " +
                           QzOperatorIs(m_strOldCode, m_strOldName));
      // Deleted or recoded from another program since the list was read:
      // nothing is changed, the rights and references included.
      gone = m_pDatabase->recordsAffected() == 0;
      if (!gone && m_strCode != m_strOldCode) {
        if (DaoQueryInt(m_pDatabase,
                        "Select Count(*) From OPR Where " + QzOperatorCodeIs(m_strOldCode)) > 0) {
          // The old code stays with the other operator, with its rights and
          // records; this one takes a copy of the rights.
          m_pDatabase->execute("Insert Into PWR(OPNO,PWR) Select " + SqlQuote(m_strCode) +
                               ",PWR From PWR Where " + QzOperatorCodeIs(m_strOldCode));
        } else {
          m_pDatabase->execute("Update PWR Set Opno=" + SqlQuote(m_strCode) + " Where " +
                               QzOperatorCodeIs(m_strOldCode));
          if (CQzApp* app = QzShellApp())
            app->RenameReferences(m_pDatabase, "OPR", m_strOldCode, m_strCode);
        }
      }
      if (!gone) tx.commit();
    }
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  if (taken) return Refuse("该代码已存在，请重输！", IDC_CODE);
  if (gone) return Refuse("无此操作员！", IDC_NAME);
  // Stored: the dialog closes as done, whether or not the log takes the entry.
  if (m_bAdd)
    QzLogStored(kLogOperators, "增加操作员：" + m_strName + "(" + m_strCode + ")");
  else
    QzLogStored(kLogOperators,
                "修改操作员(" + m_strOldCode + ")为：" + m_strName + "(" + m_strCode + ")");
  return true;
}

// ---- CQzPasswordDlg ----

CQzPasswordDlg::CQzPasswordDlg(platform::db::Database* db, const std::string& opno, QWidget* parent)
    : CQzDlg(IDD, parent), m_pDatabase(db), m_strOpno(opno) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(180, 90);
  // Enter confirms, through the same checks as the button (but see
  // keyPressEvent for the new password).
  m_bEnterToNext = false;
  AddLabel(-1, QStringLiteral("设置口令是保护操作员身份的有效手段"), 7, 7, 166, 10);
  AddLabel(IDC_PASSWORD_LABEL, QStringLiteral("输入老口令："), 7, 27, 56, 10);
  CQzEdit* password = AddEdit(IDC_PASSWORD, 66, 25, 80, 13);
  AddLabel(IDC_CONFIRM_LABEL, QStringLiteral("确认口令："), 7, 45, 56, 10);
  CQzEdit* confirm = AddEdit(IDC_CONFIRM, 66, 43, 80, 13);
  AddButton(IDOK, QStringLiteral("&S.确定"), 66, 68, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 123, 68, 50, 15);
  for (CQzEdit* edit : {password, confirm}) {
    edit->setEchoMode(QLineEdit::Password);
    edit->SetInputType("STRING 0123456789abcdefghijklmnopqrstuvwxyz", 10);
    // What is typed is what is stored: the edit takes no more than the
    // dialog keeps.
    edit->SetLimitText(kMaxPassword);
  }
}

bool CQzPasswordDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("操作员口令设置"));
  m_nPhase = 0;
  SetDlgItemText(IDC_PASSWORD_LABEL, "输入老口令：");
  GetDlgItem(IDC_CONFIRM_LABEL)->hide();
  EnableDlgItem(IDC_CONFIRM, false);
  GetDlgItem(IDC_CONFIRM)->hide();
  GotoDlgCtrl(IDC_PASSWORD);
  return true;
}

void CQzPasswordDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  // Confirmed from the new password, both texts left empty would take the
  // password away at once: Enter there goes on to the confirmation, and is
  // the OK button only from there.
  if (enter && mods == Qt::NoModifier && m_nPhase == 1 &&
      focusWidget() == GetDlgItem(IDC_PASSWORD)) {
    GotoDlgCtrl(IDC_CONFIRM);
    event->accept();
    return;
  }
  CQzDlg::keyPressEvent(event);
}

void CQzPasswordDlg::DoDataExchange(bool save) {
  if (save) {
    m_strPassword = GetDlgItemText(IDC_PASSWORD).substr(0, kMaxPassword);
    m_strConfirm = GetDlgItemText(IDC_CONFIRM).substr(0, kMaxPassword);
  } else {
    SetDlgItemText(IDC_PASSWORD, m_strPassword);
    SetDlgItemText(IDC_CONFIRM, m_strConfirm);
  }
}

bool CQzPasswordDlg::CheckData() {
  CQzApp* app = QzShellApp();
  // Only the logged-in operator changes his own password.
  if (!app || m_strOpno.empty() || m_strOpno != app->GetOperatorNo()) return false;
  // The passwords are compared with his row as stored now: a password set
  // or cleared from another program since the login is the one asked (the
  // one he logged in with no longer opens the file). When his row is gone,
  // the write below says so.
  std::string current = app->m_env.GetOperatorPassword();
  try {
    std::string which = "Opno=" + SqlQuote(m_strOpno);
    int rows = DaoQueryInt(m_pDatabase, "Select Count(*) From OPR Where " + which);
    if (rows > 1) {
      which = QzOperatorIs(m_strOpno, app->m_env.GetOperatorName());
      rows = DaoQueryInt(m_pDatabase, "Select Count(*) From OPR Where " + which);
    }
    if (rows == 1)
      current = DaoQueryString(m_pDatabase, "Select Trim(PSD) From OPR Where " + which);
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  if (m_nPhase == 0) {
    if (!QzComparePassword(m_strPassword, current)) {
      platform::errorBox("老口令校验不能通过！");
      GotoDlgCtrl(IDC_PASSWORD);
      return false;
    }
    GetDlgItem(IDC_CONFIRM)->show();
    EnableDlgItem(IDC_CONFIRM, true);
    SetDlgItemText(IDC_PASSWORD_LABEL, "输入口令：");
    GetDlgItem(IDC_CONFIRM_LABEL)->show();
    m_strPassword.clear();
    SetDlgItemText(IDC_PASSWORD, "");
    GotoDlgCtrl(IDC_PASSWORD);
    m_nPhase = 1;
    return false;
  }
  if (m_strPassword != m_strConfirm) {
    platform::errorBox("两次输入不一致！请重新确认。");
    GotoDlgCtrl(IDC_CONFIRM);
    return false;
  }
  if (QzComparePassword(m_strPassword, current)) return true;
  const std::string stored = QzMakeStoredPassword(m_strPassword);
  bool gone = false;
  try {
    // Of two operators another program gave one code, only the one logged
    // in (known by his name) takes the password; counted once the change
    // holds the file.
    platform::db::Transaction tx(*m_pDatabase);
    std::string which = "Opno=" + SqlQuote(m_strOpno);
    if (DaoQueryInt(m_pDatabase, "Select Count(*) From OPR Where " + which) > 1)
      which = QzOperatorIs(m_strOpno, app->m_env.GetOperatorName());
    m_pDatabase->execute("Update OPR Set PSD=" + SqlQuote(stored) + " Where " + which);
    gone = m_pDatabase->recordsAffected() == 0;
    if (!gone) tx.commit();
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  // The operator was deleted or given another code since the login (from
  // another program): no password was stored.
  if (gone) {
    platform::errorBox("无此操作员！");
    return false;
  }
  // Stored: the logged-in operator is checked against it from now on,
  // whether or not the log takes the entry.
  app->m_env.SetOperatorPassword(stored);
  if (!m_strPassword.empty()) {
    QzLogStored(kLogPassword, "操作员(" + m_strOpno + ")设置口令");
    platform::messageBox("您的口令设置成功，请牢记之！", "Ravonel软件", platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
  } else {
    QzLogStored(kLogPassword, "操作员(" + m_strOpno + ")取消口令");
    platform::messageBox("您的口令已被取消!", "Ravonel软件", platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
  }
  return true;
}
