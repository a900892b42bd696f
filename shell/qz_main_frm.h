#pragma once
// The main window (menu 128): the module box "文档模板目录" (CQzTemplateBox)
// docked at a side with one tab per registered module, the tool bar 43120,
// the status bar 43121 with the logged-in operator, the title with the
// product, version and the open year file, and the MDI area that shows the
// background picture "<program base>_MainFrm.bmp" of the per-user
// application folder when it exists (command 43022 chooses another). A
// right click in the MDI area opens context menu 303. When it closes it
// keeps the box's size, dock side and the selected tab in the parameter
// file.

#include <functional>
#include <memory>
#include <string>

#include "platform/framework/main_frame.h"
#include "shell/qz_app_startup.h"
#include "shell/qz_template_box.h"
#include "ui/qz_mdi_client.h"

class QFileDialog;
class QLabel;
class QTabWidget;

class CQzMainFrm : public platform::MainFrame, public CQzTemplateBoxHost {
 public:
  static constexpr int kTemplateBoxCommand = 43101;
  static constexpr int kBackgroundCommand = 43022;
  static constexpr int kContextMenu = 303;
  // The title of the settings popup a module puts into the main menu.
  static constexpr const char* kSettingsMenuText = "设置(&S)";

  CQzMainFrm();
  ~CQzMainFrm() override;

  // CQzTemplateBoxHost.
  int GetTemplateTabCount() const override;
  int GetSelectedTemplateTab() const override;
  void SelectTemplateTab(int tab) override;
  void PlaceTemplateBox(int width, int height, int dockBar) override;
  void ShowTemplateBox(bool show) override;
  bool IsTemplateBoxVisible() const override;

  void onUpdateFrameTitle() override;
  CQzTemplateBox* TemplateBox() const { return m_pBox; }
  QTabWidget* Tabs() const;
  QLabel* OperatorPane() const { return m_pOperator; }
  CMdiClient& Client() { return m_client; }

  // The main menu's settings popup: removed, then, while no document window
  // is active, the current module's popup inserted at position 1.
  void UpdateSettingsMenu();

  // The picture file of the client area; empty when there is no base.
  static std::string GetPictureFileName();
  // Shows the picture file in the client area when it exists.
  void OnCreateClient();
  // Command 43022: a file dialog chooses a bitmap, which is copied over the
  // picture file and shown.
  void OnChangeBackground();
  // The file dialog of 43022, set up to start at the picture file.
  std::unique_ptr<QFileDialog> MakeBackgroundDialog(const std::string& target);
  // Runs that dialog: the chosen file, empty when cancelled. Replaceable.
  std::function<std::string(QFileDialog&)> m_runFileDialog;
  // Copies `chosen` over the picture file and shows it; choosing the
  // picture file itself changes nothing. False after "拷贝文件失败！".
  bool ApplyBackground(const std::string& chosen);
  // Context menu 303 at a global position.
  void ShowContextMenu(const QPoint& globalPos);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SavePlacement();

  CMdiClient m_client;
  CQzTemplateBox* m_pBox = nullptr;
  QLabel* m_pOperator = nullptr;
};

// Context menu 303 as data ("查看(&V)").
platform::Menu QzMainFrameContextMenu();
