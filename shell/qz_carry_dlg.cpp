#include "shell/qz_carry_dlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <sstream>
#include <utility>

#include "forms/qz_data_type.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "platform/db/error.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"
#include "shell/qz_environment.h"
#include "ui/qz_list_commands.h"

namespace fs = std::filesystem;

namespace {

// The modules' progress goes to the dialog: their texts into the status
// text, their positions into the moving bar, and every poll lets the
// window take its events.
class CarryProgress : public platform::ProgressSink {
 public:
  CarryProgress(QLabel* status, QProgressBar* bar) : m_status(status), m_bar(bar) {}
  void begin(const std::string& text, int) override { setText(text); }
  void setText(const std::string& text) override {
    if (m_status) m_status->setText(QString::fromStdString(text));
    QApplication::processEvents();
  }
  void setPosition(int) override { QApplication::processEvents(); }
  bool cancelled() const override { return false; }
  void end() override {}
  bool poll() override {
    QApplication::processEvents();
    return false;
  }

 private:
  QLabel* m_status;
  QProgressBar* m_bar;
};

// Runs its action when the scope ends, however it ends.
template <typename F>
class CarryScopeEnd {
 public:
  explicit CarryScopeEnd(F action) : m_action(std::move(action)) {}
  ~CarryScopeEnd() { m_action(); }
  CarryScopeEnd(const CarryScopeEnd&) = delete;
  CarryScopeEnd& operator=(const CarryScopeEnd&) = delete;

 private:
  F m_action;
};

}  // namespace

bool QzCarryOneItem(CQzDataType* type, int code, const std::string& name,
                    platform::db::Database* from, platform::db::Database* to, QWidget* status) {
  try {
    // A module that refuses its item has said why.
    return type->CarryForward(code / 100 % 10, code % 100, from, to, status);
  } catch (const platform::db::Error& e) {
    // The item failed (for example the file was busy in another program)
    // and left the file as it was.
    platform::errorBox("结转“" + name + "”失败！\n" + e.message());
    return false;
  }
}

void QzTellCarryEnd(int carried, int failed, platform::MsgIcon icon) {
  if (failed == 0)
    platform::messageBox("结转完毕！", "", platform::MsgButtons::Ok, icon);
  else if (carried > 0)
    platform::messageBox("其余项目结转完毕！", "", platform::MsgButtons::Ok, icon);
}

// ---- CQzCarryList ----

CQzCarryList::CQzCarryList(CQzCarryDlg* dlg, QWidget* parent) : CQzListCtrl(parent), m_pDlg(dlg) {}

void CQzCarryList::GetIconIds(std::vector<int>& ids) {
  ids = {CQzCarryDlg::kIconEmpty, CQzCarryDlg::kIconCarried};
}

bool CQzCarryList::IsCommandAllowed(int id) {
  using namespace qz_list_cmd;
  switch (id) {
    case kNew:
    case kModify:
    case kDelete:
    case kCut:
    case kCopy:
    case kPaste:
      return false;
    default:
      return true;
  }
}

void CQzCarryList::PrepareContextMenu(QMenu* popup) {
  using namespace qz_list_cmd;
  for (int id : {kNew, kModify, kDelete, kCut, kCopy, kPaste}) QzMenuRemoveCommand(popup, id);
  for (QAction* action : popup->actions())
    if (action->data().toInt() == kOpen) action->setText(QStringLiteral("结转"));
  // Nothing but separators may stand between the open entry and select-all.
  const QList<QAction*> actions = popup->actions();
  bool afterOpen = false;
  for (QAction* action : actions) {
    const int id = action->data().toInt();
    if (id == kOpen) {
      afterOpen = true;
      continue;
    }
    if (id == kSelectAll) break;
    if (afterOpen && action->isSeparator()) {
      afterOpen = false;  // the separator after the open entry stays
      continue;
    }
    if (!afterOpen) popup->removeAction(action);
  }
}

void CQzCarryList::OnOpenItem() { m_pDlg->Carry(); }

// ---- CQzCarryDlg ----

CQzCarryDlg::CQzCarryDlg(CQzEnvironment* env, QWidget* parent)
    : CQzPlaceDlg(IDD, parent), m_pEnv(env), m_pList(new CQzCarryList(this)) {
  setWindowTitle(QStringLiteral("年末转账"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(260, 212);
  m_bEnterToNext = false;
  AddLabel(-1, QStringLiteral("账   套:"), 7, 9, 34, 10);
  AddLabel(IDC_UNIT, QString(), 42, 9, 211, 10);
  AddLabel(IDC_PREVIOUS, QString(), 42, 25, 40, 10, Qt::AlignRight | Qt::AlignVCenter);
  AddLabel(IDC_ARROW, QStringLiteral("==========>>"), 90, 25, 80, 10, Qt::AlignCenter);
  m_pProgress = new QProgressBar;
  m_pProgress->setTextVisible(false);
  AddControl(IDC_PROGRESS, m_pProgress, 90, 25, 80, 10);
  AddLabel(IDC_CURRENT, QString(), 178, 25, 40, 10);
  AddControl(IDC_LIST, m_pList, 7, 41, 246, 128);
  AddLabel(IDC_STATUS, QString(), 7, 173, 246, 10);
  AddButton(IDOK, QStringLiteral("结转(&S)"), 137, 189, 55, 16, true);
  AddButton(IDCANCEL, QStringLiteral("关闭(&X)"), 198, 189, 55, 16);
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(10);
  connect(m_pTimer, &QTimer::timeout, this, [this] {
    const int next = m_pProgress->value() + 3;
    m_pProgress->setValue(next > m_pProgress->maximum() ? m_pProgress->minimum() : next);
  });
}

CQzCarryDlg::~CQzCarryDlg() = default;

QLabel* CQzCarryDlg::StatusText() const { return Item<QLabel>(IDC_STATUS); }

int CQzCarryDlg::Run() {
  std::string path, reason;
  if (!FindPreviousYearFile(path, &reason)) {
    const std::string text = path.empty() ? std::string("无最近十年内的年度数据文件，无法结转!")
                                          : "打开年度文件“" + path + "” 失败！" +
                                                (reason.empty() ? std::string() : "\n" + reason);
    platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return IDCANCEL;
  }
  m_strPrevYear = fs::path(path).stem().string().substr(0, 4);
  if (!OpenDaoDatabase(&m_prevDb, path)) {
    platform::messageBox("打开年度文件“" + path + "” 失败！", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return IDCANCEL;
  }
  return DoModal();
}

bool CQzCarryDlg::FindPreviousYearFile(std::string& path, std::string* reason) {
  const int year = m_pEnv->GetYear();
  const std::string folder = m_pEnv->GetFolder();
  std::string ext = m_pEnv->GetExtension();
  if (ext.empty()) ext = "lvd";
  for (int y = year - 1; y >= year - 10; --y) {
    std::string candidate = StrFormat("%s/%d.%s", folder, y, ext);
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    CQzEnvironment probe;
    path = candidate;
    if (probe.Open(candidate, "101", false, ext)) {
      probe.Close();
      return true;
    }
    // The nearest year's file is the one to carry from: an older one would
    // bring the balances of a year ago.
    if (reason) {
      std::string checked = candidate, where;
      int fileYear = 0;
      CQzEnvironment check;
      check.SetExtension(ext);
      *reason = check.CheckMessage(check.CheckFileCode(checked, where, fileYear));
    }
    return false;
  }
  path.clear();
  return false;
}

bool CQzCarryDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  SetDlgItemText(IDC_UNIT, m_pEnv->GetUnitName());
  SetDlgItemText(IDC_CURRENT, StrFormat("%d", m_pEnv->GetYear()));
  SetDlgItemText(IDC_PREVIOUS, m_strPrevYear);
  m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT);
  m_pList->InsertColumns({400}, {"结转项目"});
  m_pList->Init();
  FillItems();
  m_pProgress->setRange(1, 100);
  m_pProgress->setValue(1);
  m_pProgress->hide();
  return true;
}

void CQzCarryDlg::FillItems() {
  m_pList->DeleteAllItems();
  m_arCodes.clear();
  m_arNames.clear();
  m_arIcons.clear();
  std::vector<std::string> tables;
  if (auto* app = dynamic_cast<CQzApp*>(&QzGetApp())) app->GetCarryItems(m_arCodes, m_arNames, tables);
  tables.resize(m_arCodes.size());
  m_arNames.resize(m_arCodes.size());
  platform::db::Database* current = m_pEnv->GetDatabase();
  for (std::size_t i = 0; i < m_arCodes.size(); ++i) {
    const bool carried = IsItemCarried(current, tables[i]);
    m_arIcons.push_back(carried ? kIconCarried : kIconEmpty);
    m_pList->AddRow({m_arNames[i]}, carried ? 1 : 0);
  }
}

bool CQzCarryDlg::IsItemCarried(platform::db::Database* db, const std::string& tables) {
  if (!db || !db->isOpen()) return false;
  std::istringstream words(tables);
  std::string name;
  while (words >> name) {
    // Table names come from the modules; a name that is not a plain word,
    // or a table the file lacks, holds nothing.
    bool plain = true;
    for (unsigned char c : name)
      if (!(std::isalnum(c) || c == '_')) plain = false;
    if (!plain || !DaoTableExists(db, name)) continue;
    try {
      if (DaoQueryInt(db, "Select Count(*) From " + name) > 0) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

void CQzCarryDlg::Carry() {
  // The modules let the window take its events while they work: a second
  // carry started from them (Enter, a double-click on the list) would run
  // inside the first one's transaction and carry the balances twice.
  if (m_bCarrying) return;
  const std::vector<int> rows = m_pList->GetSelectedRows();
  if (rows.empty()) {
    platform::messageBox("未选择结转项目！", "", platform::MsgButtons::Ok);
    return;
  }
  auto* app = dynamic_cast<CQzApp*>(&QzGetApp());
  int carried = 0, failed = 0;
  m_bCarrying = true;
  EnableDlgItem(IDOK, false);
  // The carry button comes back however the carry ends.
  CarryScopeEnd enableCarry([this] {
    m_bCarrying = false;
    EnableDlgItem(IDOK, true);
  });
  {
    platform::WaitWindow wait("正在结转数据，请稍候...", this);
    GetDlgItem(IDC_ARROW)->hide();
    m_pProgress->setValue(1);
    m_pProgress->show();
    m_pTimer->start();
    CarryProgress sink(StatusText(), m_pProgress);
    platform::ProgressSink* previous = &platform::progressSink();
    platform::setProgressSink(&sink);
    // However the carry ends, the progress goes back to where it went
    // before (the sink above lives only in this block) and the dialog
    // shows the two years again.
    CarryScopeEnd restore([&] {
      platform::setProgressSink(previous);
      StatusText()->clear();
      m_pTimer->stop();
      m_pProgress->hide();
      GetDlgItem(IDC_ARROW)->show();
    });
    for (int row : rows) {
      if (row < 0 || row >= static_cast<int>(m_arCodes.size())) continue;
      const std::size_t at = static_cast<std::size_t>(row);
      const int code = m_arCodes[at];
      CQzDataType* type = app ? app->FindDataType(code / 1000) : QzGetApp().FindDataType(code / 1000);
      if (!type) continue;
      const bool done =
          QzCarryOneItem(type, code, m_arNames[at], &m_prevDb, m_pEnv->GetDatabase(), StatusText());
      (done ? carried : failed)++;
    }
    FillItems();
  }
  // Only a carry that changed the file is logged; when an item was not
  // carried the user has been told which, and the rest is said to be done.
  if (carried > 0)
    QzLogStored(6, "转账：" + m_strPrevYear + "到" + StrFormat("%d", m_pEnv->GetYear()));
  QzTellCarryEnd(carried, failed, platform::MsgIcon::None);
}

void CQzCarryDlg::OnCancel() {
  if (!m_bCarrying) CQzPlaceDlg::OnCancel();
}

bool CQzCarryDlg::OnCommand(int id) {
  if (id == IDOK) {
    Carry();
    return true;
  }
  return CQzPlaceDlg::OnCommand(id);
}
