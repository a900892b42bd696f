#pragma once
// The child frame of every form document (ledger documents, books, the
// operation log): its own status bar (operator pane, caps-lock and num-lock
// indicators), its own tool bar and the accelerators of its document kind,
// both taken from the resource id of its document template, and the menu
// bar of form documents, built once per document template.

#include "ui/qz_child_frm.h"

class QLabel;
class QStatusBar;
class QToolBar;

// Resource ids of the form menus.
inline constexpr int kQzFormMenu = 307;      // "文件", "编辑", "窗口" popups
inline constexpr int kQzMainMenu = 128;      // the main frame's menu
inline constexpr int kQzLedgerResource = 310;

class CFormChildFrm : public CQzChildFrm {
  Q_OBJECT

 public:
  CFormChildFrm();
  ~CFormChildFrm() override;

  // Builds the shared menu of the frame's document template for form
  // documents: "文件(&F)" and "编辑(&E)" of menu 307, the current module's
  // context menu as "设置(&S)" (when it has one), the view menu of menu 128
  // with its bar commands switching this kind of frame's own bars,
  // "窗口(&W)" of 307 and "帮助(&H)" of 128. Done once per template; stops
  // silently when a menu resource is missing.
  virtual void RebuildFrameMenu();

  QStatusBar* GetStatusBar() const { return m_pStatusBar; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  // The text of status pane `index` (0 to 3).
  QString GetPaneText(int index) const;
  // The manual's place of the document kind shown ("form-<kind>").
  std::string HelpTopic() const override;

 protected:
  bool onCreate(platform::CreateContext& context) override;

 private:
  QStatusBar* m_pStatusBar = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QLabel* m_pPanes[4] = {nullptr, nullptr, nullptr, nullptr};
};
