#pragma once
// The main window (menu 128): the module box "文档模板目录" docked at a
// side with one tab per registered module, the status bar with the
// logged-in operator, and the title with the product, version and the open
// year file. When it closes it keeps the box's size, dock side and the
// selected tab in the parameter file.

#include "platform/framework/main_frame.h"
#include "shell/qz_app_startup.h"

class QDockWidget;
class QLabel;
class QTabWidget;

class CQzMainFrm : public platform::MainFrame, public CQzTemplateBoxHost {
 public:
  static constexpr int kTemplateBoxCommand = 43101;

  CQzMainFrm();

  // CQzTemplateBoxHost.
  int GetTemplateTabCount() const override;
  int GetSelectedTemplateTab() const override;
  void SelectTemplateTab(int tab) override;
  void PlaceTemplateBox(int width, int height, int dockBar) override;
  void ShowTemplateBox(bool show) override;
  bool IsTemplateBoxVisible() const override;

  void onUpdateFrameTitle() override;
  QDockWidget* TemplateBox() const { return m_pBox; }
  QTabWidget* Tabs() const { return m_pTabs; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SavePlacement();

  QDockWidget* m_pBox = nullptr;
  QTabWidget* m_pTabs = nullptr;
  QLabel* m_pOperator = nullptr;
};
