#include "shell/qz_main_frm.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "forms/qz_data_type.h"
#include "shell/qz_app.h"
#include "shell/qz_app_commands.h"

namespace {

CQzApp* ShellApp() { return dynamic_cast<CQzApp*>(&QzGetApp()); }

Qt::DockWidgetArea AreaOfBar(int bar) {
  switch (bar & 0xE81F) {
    case 0xE81B: return Qt::TopDockWidgetArea;
    case 0xE81D: return Qt::RightDockWidgetArea;
    case 0xE81E: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
  }
}

int BarOfArea(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::TopDockWidgetArea: return 0xE81B;
    case Qt::RightDockWidgetArea: return 0xE81D;
    case Qt::BottomDockWidgetArea: return 0xE81E;
    default: return 0xE81C;
  }
}

}  // namespace

CQzMainFrm::CQzMainFrm() : platform::MainFrame(qz_cmd::kMainMenu) {
  m_pTabs = new QTabWidget;
  m_pTabs->setTabPosition(QTabWidget::South);
  m_pTabs->setObjectName("tab1300");
  m_pBox = addDockPane("文档模板目录", m_pTabs, Qt::LeftDockWidgetArea);
  m_pBox->setObjectName("templateBox43101");
  bindBarToggle(kTemplateBoxCommand, m_pBox);
  bindBarToggle(qz_cmd::kStatusBar, statusBar());
  if (auto* bar = findChild<QToolBar*>()) bindBarToggle(qz_cmd::kToolBar, bar);
  m_pOperator = new QLabel;
  statusBar()->addPermanentWidget(m_pOperator);

  if (CQzApp* app = ShellApp()) {
    for (CQzDataType* type : app->m_arDataType) {
      auto* page = new QWidget;
      type->CreatePane(page);
      m_pTabs->addTab(page, QString::fromStdString(type->GetLabel()));
    }
    app->OnCreateTemplateBox();
  }
  QObject::connect(m_pTabs, &QTabWidget::currentChanged, m_pTabs, [](int index) {
    if (CQzApp* app = ShellApp()) app->m_nSelectedTab = index;
  });
  resize(1024, 720);
}

int CQzMainFrm::GetTemplateTabCount() const { return m_pTabs->count(); }
int CQzMainFrm::GetSelectedTemplateTab() const { return m_pTabs->currentIndex(); }

void CQzMainFrm::SelectTemplateTab(int tab) {
  if (tab >= 0 && tab < m_pTabs->count()) m_pTabs->setCurrentIndex(tab);
  if (CQzApp* app = ShellApp()) app->m_nSelectedTab = m_pTabs->currentIndex();
}

void CQzMainFrm::PlaceTemplateBox(int width, int height, int dockBar) {
  const Qt::DockWidgetArea area = AreaOfBar(dockBar);
  removeDockWidget(m_pBox);
  addDockWidget(area, m_pBox);
  m_pBox->show();
  if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
    resizeDocks({m_pBox}, {width}, Qt::Horizontal);
  else
    resizeDocks({m_pBox}, {height}, Qt::Vertical);
}

void CQzMainFrm::ShowTemplateBox(bool show) { m_pBox->setVisible(show); }
bool CQzMainFrm::IsTemplateBoxVisible() const { return m_pBox->isVisible(); }

void CQzMainFrm::onUpdateFrameTitle() {
  CQzApp* app = ShellApp();
  if (!app) return platform::MainFrame::onUpdateFrameTitle();
  std::string title = app->m_strProductName + " " + app->GetVersionLabel();
  if (app->m_env.IsOpened() && !app->m_env.GetPath().empty())
    title += " - " + app->m_env.GetUnitName() + StrFormat(" %d年", app->m_env.GetYear());
  setWindowTitle(QString::fromStdString(title));
  m_pOperator->setText(
      QString::fromStdString("操作：" + app->m_env.GetOperatorNo() + "," + app->m_env.GetOperatorName()));
}

void CQzMainFrm::SavePlacement() {
  CQzApp* app = ShellApp();
  platform::db::Database* db = app ? app->GetParamDatabase() : nullptr;
  if (!db) return;
  const Qt::DockWidgetArea area = dockWidgetArea(m_pBox);
  const int bar = BarOfArea(area);
  const int w = m_pBox->width(), h = m_pBox->height();
  int tab = m_pTabs->currentIndex();
  if (tab < 0 || tab >= m_pTabs->count()) tab = 0;
  try {
    CQzSysCs rows(db);
    CQzSysCs row;
    row.Set(1201, -1, "", StrFormat("%d %d %d", w, h, bar));
    rows.Replace(row);
    row.Set(1201, -2, "初始模块标签索引", StrFormat("%d", tab));
    rows.Replace(row);
  } catch (const std::exception&) {
    // The placement is a convenience; closing goes on.
  }
}

void CQzMainFrm::closeEvent(QCloseEvent* event) {
  platform::MainFrame::closeEvent(event);
  if (event->isAccepted()) {
    SavePlacement();
    if (CQzApp* app = ShellApp())
      for (CQzDataType* type : app->m_arDataType) type->SavePaneState();
  }
}
