/*
 * Shows what the program is and how old its file is, and edits two update-check flags packed into
 * one integer. The constructor lays out the controls and sets the program path; OnInitDialog fills
 * in the texts and ticks, so a path changed between the two is the one described. CheckData packs
 * the ticks again, hands them to the application and then writes them to the parameter file. With
 * no shell application the box uses a built-in name and default options, and stores nothing.
 */
#include "shell/qz_about_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>


#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/services/services.h"
#include "shell/qz_app.h"

namespace {

constexpr int kGroupUpdater = 9142;

constexpr const char* kDescription =
    "本软件用于单位的单式账簿记账：按账户和月份或按日期录入流水账，"
    "查询账簿、余额与发生额，设计和计算各种报表，并提供操作员权限、"
    "操作日志、数据备份与恢复等管理功能。";

}  // namespace

std::string CQzAboutDlg::DescriptionText(const std::string& path) {
  std::string text = kDescription;
  if (path.empty()) return text;
  const QFileInfo info(QString::fromStdString(path));
  if (!info.isFile()) return text;
  const QDateTime when = info.lastModified();
  if (!when.isValid()) return text;
  text += "\n\n最后修改时间：" + FormatDateText(when.toString("yyyyMMdd").toStdString(), "");
  return text;
}

CQzAboutDlg::CQzAboutDlg(QWidget* parent) : CQzDlg(IDD, parent) {
  CQzApp* app = QzShellApp();
  const std::string product = app ? app->m_strProductName : std::string("Ravonel单式账软件");
  m_strProgramPath = QCoreApplication::applicationFilePath().toStdString();
  setWindowTitle(QString::fromStdString("关于" + product));
  SetDialogFont("SimSun", 9);
  SetDialogSize(232, 148);
  AddLabel(IDC_PRODUCT, QString::fromStdString(product), 7, 8, 218, 12, Qt::AlignCenter);
  AddLabel(IDC_VERSION, "", 7, 22, 218, 10, Qt::AlignCenter);
  AddFrame(-1, 7, 36, 218, 1);
  QLabel* description = AddLabel(IDC_DESCRIPTION, "", 7, 42, 218, 62, Qt::AlignLeft | Qt::AlignTop);
  description->setWordWrap(true);
  m_pFree = AddCheck(IDC_FREE_CHECK, "免费升级检测", 7, 110, 100, 10);
  m_pPaid = AddCheck(IDC_PAID_CHECK, "付费升级检测", 115, 110, 100, 10);
  AddButton(IDOK, "&S.确定", 107, 127, 56, 15, true);
  AddButton(IDCANCEL, "&X.取消", 169, 127, 56, 15);
  m_bEnterToNext = false;
}

bool CQzAboutDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  CQzApp* app = QzShellApp();
  // Only an empty full version is filled from the label; one already set is kept.
  if (app && app->m_strFullVersion.empty()) app->m_strFullVersion = app->GetVersionLabel();
  SetDlgItemText(IDC_VERSION, StrFormat("(%s版)", app ? app->GetFullVersion() : std::string()));
  SetDlgItemText(IDC_DESCRIPTION, DescriptionText(m_strProgramPath));
  const int options = app ? app->m_nUpdaterOptions : 3;
  m_pFree->setChecked((options & 1) != 0);
  // Any value of 2 or more ticks this box: 2 ticks it alone and 3 ticks both, while 5 also shows
  // both and would be stored as 3.
  m_pPaid->setChecked(options / 2 != 0);
  return true;
}

bool CQzAboutDlg::CheckData() {
  const int options = (m_pFree->isChecked() ? 1 : 0) + (m_pPaid->isChecked() ? 2 : 0);
  CQzApp* app = QzShellApp();
  if (app) {
    // Set before the database is touched, so the running application has the new options even when
    // the parameter file is closed or the write fails.
    app->m_nUpdaterOptions = options;
    if (platform::db::Database* db = app->GetParamDatabase()) {
      try {
        CQzSysCs rows(db);
        CQzSysCs row;
        row.Set(kGroupUpdater, 1, "自动更新检测参数", StrFormat("%d", options));
        rows.Replace(row);
      } catch (const std::exception& e) {
        platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      }
    }
  }
  // The box stays open; "&X.取消" closes it.
  return false;
}
