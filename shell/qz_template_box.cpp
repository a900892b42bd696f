/*
 * Builds a docking bar with one bottom tab per entry of the application's data type list and lets
 * the user rename the module behind a tab. Pages are added in list order, so a tab's index is also
 * its type's index, which renaming relies on. Tab changes pass through SelectTab, which leaves one
 * page enabled and passes the index to the application. CreateBox has to run first, since it makes
 * the tab widget.
 */
#include "shell/qz_template_box.h"

#include <QTabWidget>

#include "forms/qz_data_type.h"
#include "resources/qz_resources.h"
#include "shell/qz_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_module_label.h"
#include "ui/qz_edit.h"

namespace {

}  // namespace

CQzTemplateBox::CQzTemplateBox(QWidget* parent) : CQzBar(parent) {}

CQzTemplateBox::~CQzTemplateBox() = default;

bool CQzTemplateBox::CreateBox(QWidget* frame) {
  m_captionImages = CQzImageList::FromStrip(QzLoadBitmap(kQzBitmapBarButtons), 13, QColor(0, 255, 0));
  SetImageList(&m_captionImages);
  Create(frame, kBoxId, "文档模板目录", QSize(250, 200),
         CBRS_ALIGN_LEFT | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  setObjectName("templateBox43101");
  EnableDocking(CBRS_ALIGN_ANY);

  m_pTabs = new QTabWidget(this);
  m_pTabs->setObjectName("tab1300");
  m_pTabs->setTabPosition(QTabWidget::South);
  m_pTabs->setDocumentMode(true);
  setWidget(m_pTabs);

  if (CQzApp* app = QzShellApp()) {
    for (CQzDataType* type : app->m_arDataType) {
      auto* holder = new QWidget;
      if (!type->CreatePane(holder)) {
        delete holder;
        return false;
      }
      // The module's pane fills its tab; a module without one gets an
      // empty page.
      QWidget* pane = type->GetPane();
      QWidget* page = holder;
      if (pane && pane != holder) {
        // Detach the pane before deleting the holder: Qt deletes a widget's children with it, so a
        // pane still inside would be lost.
        pane->setParent(nullptr);
        delete holder;
        page = pane;
      }
      const int index = m_pTabs->addTab(page, QzModuleTabCaption(type->GetLabel()));
      if (index > 0) page->setEnabled(false);
    }
    m_pCurPane = m_pTabs->widget(0);
    app->OnCreateTemplateBox();
  }
  // Connected only after the pages are in, because adding the first tab already emits
  // currentChanged. Qt sends -1 when no tab is left, which SelectTab ignores.
  connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (!m_bSelecting) SelectTab(index);
  });
  return true;
}

void CQzTemplateBox::SelectTab(int index) {
  if (!m_pTabs || index < 0 || index >= m_pTabs->count()) return;
  // setCurrentIndex below emits currentChanged at once; the flag keeps that signal from entering
  // SelectTab again. With three tabs and index 1, pages 0 and 2 are disabled, then page 1 is
  // enabled.
  m_bSelecting = true;
  for (int i = 0; i < m_pTabs->count(); ++i)
    if (i != index) m_pTabs->widget(i)->setEnabled(false);
  m_nCurTab = index;
  m_pTabs->setCurrentIndex(index);
  m_pCurPane = m_pTabs->widget(index);
  m_pCurPane->setEnabled(true);
  m_pCurPane->show();
  m_bSelecting = false;
  if (CQzApp* app = QzShellApp()) app->m_nSelectedTab = index;
  if (auto* frame = dynamic_cast<CQzMainFrm*>(parentWidget())) frame->UpdateSettingsMenu();
}

void CQzTemplateBox::OnRenameModule() {
  CQzApp* app = QzShellApp();
  if (!app || !m_pTabs) return;
  const int tab = m_pTabs->currentIndex();
  if (tab < 0 || tab >= static_cast<int>(app->m_arDataType.size())) return;
  CQzDataType* type = app->m_arDataType[static_cast<size_t>(tab)];
  CQzModuleNameDlg dlg(type->GetLabel(), window());
  if (dlg.DoModal() != IDOK) return;
  // Set the label before SaveLabel, which gets no name passed in.
  type->SetLabel(dlg.m_strName);
  m_pTabs->setTabText(tab, QzModuleTabCaption(dlg.m_strName));
  type->SaveLabel();
}

// ---- Dialog 818 ---------------------------------------------------------------

CQzModuleNameDlg::CQzModuleNameDlg(const std::string& name, QWidget* parent)
    : CQzDlg(IDD, parent), m_strName(name) {
  setWindowTitle("修改软件模块名称");
  SetDialogFont("SimSun", 9);
  SetDialogSize(186, 62);
  AddLabel(-1, "软件模块名称：", 7, 9, 172, 10);
  m_pName = AddEdit(IDC_NAME, 7, 21, 172, 14);
  m_pName->setText(QString::fromStdString(name));
  AddButton(IDOK, "&S.确认", 60, 41, 56, 15, true);
  AddButton(IDCANCEL, "&X.取消", 123, 41, 56, 15);
  m_bEnterToNext = false;
}

void CQzModuleNameDlg::DoDataExchange(bool save) {
  // OnRenameModule reads m_strName once the dialog has closed, not the edit.
  if (save) m_strName = m_pName->text().toStdString();
  else m_pName->setText(QString::fromStdString(m_strName));
}
