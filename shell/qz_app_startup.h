#pragma once
// What start-up needs from the windows that later parts of the shell build:
// the splash window, the main frame with its module box and the
// open-data-file dialog. Each is made by a replaceable function, so that the
// program installs the real windows and tests install small stand-ins.

#include <functional>
#include <memory>
#include <string>

class CQzApp;
class QWidget;
namespace platform {
class MainFrame;
}

// The main frame's module box as start-up and login use it. The main frame
// implements it; a frame without one has no module box.
class CQzTemplateBoxHost {
 public:
  virtual ~CQzTemplateBoxHost() = default;
  virtual int GetTemplateTabCount() const = 0;
  // -1 when no tab is selected.
  virtual int GetSelectedTemplateTab() const = 0;
  virtual void SelectTemplateTab(int tab) = 0;
  // Sets the box's size (docked and floating) and docks it at the dock bar
  // (0xE81B top, 0xE81C left, 0xE81D right, 0xE81E bottom).
  virtual void PlaceTemplateBox(int width, int height, int dockBar) = 0;
  virtual void ShowTemplateBox(bool show) = 0;
  virtual bool IsTemplateBoxVisible() const = 0;
};

// What the open-data-file dialog is given and gives back.
struct CQzLoginRequest {
  std::string root;      // data root
  std::string path;      // year data file
  std::string opno;      // operator code
  std::string opName;    // the operator before the dialog (re-login)
  std::string storedPassword;
  int openMode = 1;
  int listStyle = 0;
  bool relogin = false;  // a year file was open before
};

struct CQzStartupHooks {
  // The splash window 805; none by default on a test's request.
  std::function<std::unique_ptr<QWidget>()> splash;
  // The main frame (menu 128). Null ends start-up.
  std::function<std::unique_ptr<platform::MainFrame>(CQzApp& app)> frame;
  // The open-data-file dialog 815: true with OK, the request filled in.
  std::function<bool(CQzApp& app, CQzLoginRequest& request)> openData;
  // Ends the program at once (after the databases are closed).
  std::function<void(int code)> exit;
  // Chooses the application's printer; false when cancelled.
  std::function<bool(std::string& printer)> choosePrinter;
  // Chooses the folder of the interface-data export; false when cancelled.
  std::function<bool(std::string& folder)> chooseFolder;
  // Installs the desktop services (messages, progress, clipboard, printers,
  // geometry, colours) and Qt's window relations.
  bool desktopServices = true;
};

// The template box placement of a login: the stored "w h bar" text (empty
// when the row is missing) against the main window's client size. Width and
// height outside the middle two thirds become 250 x 150; the bar id is
// masked with 0xE81F. Docked at a side only the width is tested, and at the
// top or bottom only the height: the other length, when outside, becomes
// its default (150 or 250).
void QzTemplateBoxPlacement(const std::string& stored, int clientWidth, int clientHeight,
                            int& width, int& height, int& dockBar);
// The module tab to select from the stored text: 0 when missing, negative or
// not below the tab count.
int QzStoredModuleTab(const std::string* stored, int tabCount);
// True when the active child frame of the main window exists.
bool QzHasActiveDocument();
