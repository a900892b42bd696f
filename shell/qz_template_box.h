#pragma once
// The module box "文档模板目录" (43101): a docking pane of the main frame
// with the tab control 1300, tabs at the bottom, one tab per registered
// module in registration order. Each tab shows the pane the module made
// (its template list or report tree). Selecting a tab makes that module the
// one the shell's commands address, and puts its settings popup "设置(&S)"
// into the main menu while no document window is active. Command 43122
// renames the current module's tab through dialog 818.

#include <string>

#include <QPointer>

#include "ui/qz_bar.h"
#include "ui/qz_dlg.h"
#include "ui/qz_image_list.h"

class CQzEdit;
class QTabWidget;

class CQzTemplateBox : public CQzBar {
  Q_OBJECT

 public:
  static constexpr int kBoxId = 43101;
  static constexpr int kTabId = 1300;
  static constexpr int kRenameCommand = 43122;

  explicit CQzTemplateBox(QWidget* parent = nullptr);
  ~CQzTemplateBox() override;

  // Builds the pane: caption buttons, the tab control and one tab per module
  // descriptor of the application (each module makes its pane here). False
  // when a module fails to make its pane.
  bool CreateBox(QWidget* frame);

  // Makes tab `index` current: only its pane is shown and enabled, and the
  // main frame's settings popup follows the module.
  void SelectTab(int index);
  // Command 43122: dialog 818 with the current module's label; OK sets the
  // tab text and stores the label.
  void OnRenameModule();

  QTabWidget* Tabs() const { return m_pTabs; }
  int GetCurTab() const { return m_nCurTab; }
  QWidget* GetCurPane() const { return m_pCurPane.data(); }

 private:
  QTabWidget* m_pTabs = nullptr;
  CQzImageList m_captionImages;
  int m_nCurTab = 0;
  QPointer<QWidget> m_pCurPane;
  bool m_bSelecting = false;
};

// The module-name dialog 818 ("修改软件模块名称").
class CQzModuleNameDlg : public CQzDlg {
 public:
  enum : int { IDD = 818, IDC_NAME = 1064 };
  explicit CQzModuleNameDlg(const std::string& name, QWidget* parent = nullptr);
  // The edited name after OK (may be empty).
  std::string m_strName;
  CQzEdit* NameEdit() const { return m_pName; }
  void DoDataExchange(bool save) override;

 private:
  CQzEdit* m_pName = nullptr;
};
