#pragma once
// The application base: the document templates, the main frame, the end of
// command routing, and the command boundary where errors of the database
// layer and other failures are shown as message boxes. Constructed after the
// QApplication; it forces the numeric locale back to "C".

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "platform/framework/command.h"
#include "platform/services/help.h"

namespace platform {

class DocTemplate;
class Document;
class MainFrame;

class Application : public QObject, public CommandTarget {
  Q_OBJECT

 public:
  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The running application; null when none exists.
  static Application* instance();

  // The caption of message boxes and the start of the main window's title.
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }

  DocTemplate* addDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
  const std::vector<std::unique_ptr<DocTemplate>>& docTemplates() const { return templates_; }

  MainFrame* mainFrame() const { return mainFrame_; }
  void setMainFrame(MainFrame* frame) { mainFrame_ = frame; }

  // The route of a command: active view, its document, the document's
  // template, the active child frame, the main frame, the application.
  CommandRoute commandRoute() const;
  // The enabled and checked state of a command along the route.
  CommandUi queryCommand(int id) const;
  // Runs a command along the route at the command boundary: disabled
  // commands do nothing; failures are shown as messages. Returns whether a
  // handler ran.
  bool dispatchCommand(int id);

  // Runs work at the command boundary: an exception is caught and shown as a
  // message box with the application's title; nothing is rethrown. Returns
  // false when the work failed.
  bool runGuarded(const std::function<void()>& work);
  // The message a failure shows.
  virtual void reportError(const std::exception& error);

  // The recent-file list, newest first, at most four paths.
  void addToRecentFileList(const std::string& path);
  const std::vector<std::string>& recentFiles() const { return recentFiles_; }

  bool saveAllModified();
  void closeAllDocuments();
  std::vector<Document*> documents() const;

 protected:
  // File new: a new document of the first template.
  virtual void onFileNew();
  // Exit: closes the main frame (which asks before closing documents).
  virtual void onAppExit();
  virtual void onFilePrintSetup();
  // F1 and the other help commands.
  virtual void onHelp();

 private:
  std::string title_;
  std::vector<std::unique_ptr<DocTemplate>> templates_;
  MainFrame* mainFrame_ = nullptr;
  std::vector<std::string> recentFiles_;
};

}  // namespace platform
