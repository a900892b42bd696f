#include "shell/qz_year_info_dlg.h"

#include <array>
#include <optional>

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"
#include "shell/qz_environment.h"
#include "ui/qz_edit.h"
#include "ui/qz_folder_dlg.h"

std::function<bool(std::string& folder)> CQzYearInfoDlg::s_chooseFolder;

namespace {

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The identity texts of the SYSTAB row, each with its edit.
struct IdentityText {
  int id;
  const char* column;
};
constexpr std::array<IdentityText, 4> kTexts = {{{CQzYearInfoDlg::IDC_UNIT, "NA"},
                                                 {CQzYearInfoDlg::IDC_LEGAL, "T1"},
                                                 {CQzYearInfoDlg::IDC_SUPERVISOR, "KJ"},
                                                 {CQzYearInfoDlg::IDC_IDENT, "AN"}}};

}  // namespace

CQzYearInfoDlg::CQzYearInfoDlg(CQzApp* app, CQzEnvironment* env, QWidget* parent)
    : CQzDlg(IDD, parent), m_pApp(app), m_pEnv(env) {
  setWindowTitle(QStringLiteral("年度文件信息"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(262, 196);
  // Enter confirms, through the same checks as the button.
  m_bEnterToNext = false;
  AddLabel(-1, QStringLiteral("文    件:"), 7, 9, 40, 10);
  AddLabel(IDC_FILE, QString(), 50, 9, 205, 10);
  AddLabel(-1, QStringLiteral("年    度:"), 7, 24, 40, 10);
  AddLabel(IDC_YEAR, QString(), 50, 24, 60, 10);
  auto edit = [this](int id, const char* label, int y, int limit, int width) {
    AddLabel(-1, QString::fromUtf8(label), 7, y + 2, 40, 10);
    CQzEdit* e = AddEdit(id, 50, y, width, 13);
    e->SetInputType("MDBSTRING", limit);
    return e;
  };
  edit(IDC_UNIT, "单位名称:", 38, 40, 205);
  edit(IDC_LEGAL, "法人代表:", 55, 8, 80);
  edit(IDC_SUPERVISOR, "业务主管:", 72, 8, 80);
  // The identification code tells a restore whether an archive is of this
  // file: cut short, it names another unit's.
  edit(IDC_IDENT, "标 识 码:", 89, 10, 80)->SetKeepWhole(true);
  AddLabel(-1, QStringLiteral("日志开关:"), 7, 108, 40, 10);
  auto* logGroup = new QButtonGroup(this);
  logGroup->addButton(AddRadio(IDC_LOG_ON, QStringLiteral("开"), 50, 107, 30, 12));
  logGroup->addButton(AddRadio(IDC_LOG_OFF, QStringLiteral("关"), 85, 107, 30, 12));
  AddGroup(-1, QStringLiteral("数据备份"), 7, 122, 248, 48);
  auto* bakGroup = new QButtonGroup(this);
  bakGroup->addButton(AddRadio(IDC_BAK_AUTO, QStringLiteral("自动"), 14, 134, 34, 12));
  bakGroup->addButton(AddRadio(IDC_BAK_MANUAL, QStringLiteral("手动"), 52, 134, 34, 12));
  connect(bakGroup, &QButtonGroup::buttonClicked, this, [this] { UpdateBackupControls(); });
  m_pTime = new QComboBox;
  AddControl(IDC_BAK_TIME, m_pTime, 95, 133, 70, 13);
  AddLabel(-1, QStringLiteral("位置："), 14, 153, 26, 10);
  CQzEdit* path = AddEdit(IDC_BAK_PATH, 42, 151, 190, 13);
  path->SetInputType("STRING NOT *?\"<>|", 260);
  path->SetKeepWhole(true);  // a folder cut short names another folder
  AddButton(IDC_BAK_BROWSE, QStringLiteral("…"), 235, 151, 14, 13);
  AddButton(IDOK, QStringLiteral("&S.确认"), 137, 176, 55, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 200, 176, 55, 15);
}

bool CQzYearInfoDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  int mode = 1, time = 1;
  std::string folder;
  m_pEnv->GetBackupSettings(mode, time, folder);
  Item<QRadioButton>(IDC_BAK_AUTO)->setChecked(mode == 1);
  Item<QRadioButton>(IDC_BAK_MANUAL)->setChecked(mode != 1);
  m_pTime->addItems({QStringLiteral("每天一次"), QStringLiteral("每周一次"), QStringLiteral("每月一次")});
  m_pTime->setCurrentIndex(time >= 0 && time <= 2 ? time : 1);
  SetDlgItemText(IDC_BAK_PATH, folder);
  // A deep folder would push the file's own name out of the line: the
  // middle of the path gives way, and the whole path is the tool tip.
  QzShowFittedText(Item<QLabel>(IDC_FILE), m_pEnv->GetPath());
  SetDlgItemText(IDC_YEAR, StrFormat("%d", m_pEnv->GetYear()));
  SetDlgItemText(IDC_UNIT, m_pEnv->GetUnitName());
  SetDlgItemText(IDC_LEGAL, m_pEnv->GetLegalRepresentative());
  SetDlgItemText(IDC_SUPERVISOR, m_pEnv->GetSupervisorName());
  SetDlgItemText(IDC_IDENT, m_pEnv->GetIdentCode());
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    m_arShown[i] = TrimBlanks(GetDlgItemText(kTexts[i].id));
  Item<QRadioButton>(IDC_LOG_ON)->setChecked(m_pApp->m_nLogSwitch != 0);
  Item<QRadioButton>(IDC_LOG_OFF)->setChecked(m_pApp->m_nLogSwitch == 0);
  UpdateBackupControls();
  return true;
}

void CQzYearInfoDlg::UpdateBackupControls() {
  const bool automatic = Item<QRadioButton>(IDC_BAK_AUTO)->isChecked();
  for (int id : {IDC_BAK_TIME, IDC_BAK_PATH, IDC_BAK_BROWSE}) EnableDlgItem(id, automatic);
}

bool CQzYearInfoDlg::OnCommand(int id) {
  if (id == IDC_BAK_BROWSE) {
    std::string folder = GetDlgItemText(IDC_BAK_PATH);
    bool chosen = false;
    if (s_chooseFolder) {
      chosen = s_chooseFolder(folder);
    } else {
      CQzFolderDlg dlg(folder, this);
      chosen = dlg.DoModal() == IDOK;
      if (chosen) folder = dlg.GetPath();
    }
    // The chosen folder goes in as one the user brought in: one the field
    // cannot take whole is refused with a message, not put back unsaid.
    if (chosen) {
      CQzEdit* path = Item<CQzEdit>(IDC_BAK_PATH);
      path->setText(QString::fromStdString(folder));
      path->setCursorPosition(0);  // read from its start, as the folder shown at first
    }
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CQzYearInfoDlg::CheckData() {
  const std::string unit = TrimBlanks(GetDlgItemText(IDC_UNIT));
  const std::string legal = TrimBlanks(GetDlgItemText(IDC_LEGAL));
  const std::string supervisor = TrimBlanks(GetDlgItemText(IDC_SUPERVISOR));
  const struct {
    const std::string& value;
    const char* name;
    int id;
  } required[] = {{unit, "主体", IDC_UNIT}, {legal, "法人代表", IDC_LEGAL}, {supervisor, "业务主管", IDC_SUPERVISOR}};
  for (const auto& r : required) {
    if (r.value.empty()) {
      platform::messageBox(StrFormat("%s名不能为空！", r.name), "", platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
      GotoDlgCtrl(r.id);
      return false;
    }
  }
  std::array<std::string, 4> stored;
  // A file another program is writing fails here: the message is shown
  // and the texts stay in the dialog, to be confirmed again or cancelled.
  try {
    platform::db::Database* db = m_pEnv->GetDatabase();
    const int logSwitch = Item<QRadioButton>(IDC_LOG_ON)->isChecked() ? 1 : 0;
    const bool switching = logSwitch != m_pApp->m_nLogSwitch;
    {
      // The texts and the switch's row are stored together: when either
      // file refuses its part, neither is changed and nothing is logged, so
      // that confirming again stores and logs the change once.
      std::optional<platform::db::Transaction> switchRow;
      platform::db::Database* param = m_pApp->GetParamDatabase();
      if (switching && param && param->isOpen()) {
        switchRow.emplace(*param);
        CQzSysCs rows(param);
        if (logSwitch == 0) {
          CQzSysCs row;
          row.Set(qz_syscs::kGroupSwitches, qz_syscs::kLogSwitchRow, "日志开关", "0");
          rows.Replace(row, param);
        } else {
          rows.Delete(qz_syscs::kGroupSwitches, qz_syscs::kLogSwitchRow, param);
        }
      }
      // Only the texts the user changed are written: another window or
      // program may have stored one of the others since the dialog showed
      // it, and writing back what the dialog shows would undo that change.
      // The environment then takes the texts as stored.
      platform::db::Transaction texts(*db);
      std::string sets;
      for (std::size_t i = 0; i < kTexts.size(); ++i) {
        const std::string typed = TrimBlanks(GetDlgItemText(kTexts[i].id));
        if (typed != m_arShown[i])
          sets += std::string(sets.empty() ? "" : ",") + kTexts[i].column + "=" + SqlQuote(typed);
      }
      if (!sets.empty()) db->execute("Update Systab Set " + sets);
      for (std::size_t i = 0; i < kTexts.size(); ++i)
        stored[i] = DaoQueryString(
            db, std::string("Select Max(rtrim(") + kTexts[i].column + ")) From Systab");
      texts.commit();
      if (switchRow) switchRow->commit();
    }
    m_pEnv->SetSysTabTexts(stored[0], stored[2], stored[1], m_pEnv->GetSysTabT13());
    m_pEnv->SetIdentCode(stored[3]);
    // The texts are stored: a log that cannot be written (busy in another
    // program, a full disk) is said, and the settings below are stored all
    // the same, so that the dialog closes as done.
    QzLogStored(2, "修改主体及主管名为：" + stored[0] + " 和 " + stored[2]);

    if (switching) {
      if (logSwitch == 0) {
        // The task ends while the switch is still on, so that its end entry
        // records who switched the log off. The switch is stored: a log that
        // cannot take the end entry (busy in another program) is said and
        // closed all the same, so that the program no longer logs.
        try {
          m_pApp->EndLogWork();
        } catch (const platform::db::Error& e) {
          platform::errorBox(std::string("操作已完成，但未能写入操作日志：") + e.what());
          if (platform::db::Database* log = m_pApp->GetLogDatabase()) log->close();
        }
        m_pApp->m_nLogSwitch = 0;
      } else {
        m_pApp->m_nLogSwitch = 1;
        m_pApp->BeginLogWork("");
      }
    }
    // The texts above are stored: settings that cannot be stored (a full
    // disk) are said, and the dialog closes as the texts are done.
    if (!m_pEnv->SetBackupSettings(Item<QRadioButton>(IDC_BAK_AUTO)->isChecked() ? 1 : 0,
                                   m_pTime->currentIndex(), GetDlgItemText(IDC_BAK_PATH)))
      platform::messageBox("保存数据备份设置失败！", "", platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  return true;
}
