#include "platform/framework/application.h"

#include <clocale>

#include <QApplication>

#include "platform/db/error.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/services.h"

namespace platform {

namespace {
Application* g_app = nullptr;
}

Application::Application() {
  g_app = this;
  // Qt sets the process locale from the environment when the QApplication
  // is made; numbers in SQL text and files must not take a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  mapCommand(cmd::FileNew, [this] { onFileNew(); });
  mapCommand(cmd::AppExit, [this] { onAppExit(); });
  mapCommand(cmd::FilePrintSetup, [this] { onFilePrintSetup(); });
  // The help commands of the main window open the manual at its contents.
  for (int id : {cmd::Help, cmd::HelpFinder, cmd::HelpIndex, cmd::ContextHelp})
    mapCommand(id, [this] { onHelp(); });
}

void Application::onHelp() { showHelp(); }

Application::~Application() {
  if (g_app == this) g_app = nullptr;
}

Application* Application::instance() { return g_app; }

DocTemplate* Application::addDocTemplate(std::unique_ptr<DocTemplate> docTemplate) {
  templates_.push_back(std::move(docTemplate));
  return templates_.back().get();
}

CommandRoute Application::commandRoute() const {
  CommandRoute route;
  if (mainFrame_) {
    if (ChildFrame* frame = mainFrame_->activeChildFrame()) {
      ScrollView* view = frame->activeView();
      Document* doc = view ? view->document() : nullptr;
      if (view) route.push_back(view);
      if (doc) route.push_back(doc);
      if (doc && doc->docTemplate()) route.push_back(doc->docTemplate());
      route.push_back(frame);
    }
    route.push_back(mainFrame_);
  }
  route.push_back(const_cast<Application*>(this));
  return route;
}

CommandUi Application::queryCommand(int id) const { return queryRoute(commandRoute(), id); }

bool Application::dispatchCommand(int id) {
  const CommandRoute route = commandRoute();
  // Documents on the route stay alive until the command has returned, even
  // when the command closes them.
  std::vector<std::unique_ptr<Document::Use>> uses;
  for (CommandTarget* t : route)
    if (auto* d = dynamic_cast<Document*>(t)) uses.push_back(std::make_unique<Document::Use>(d));
  bool handled = false;
  runGuarded([&] { handled = dispatchRoute(route, id); });
  return handled;
}

bool Application::runGuarded(const std::function<void()>& work) {
  // Failures are shown here, at the command boundary; nothing is rethrown
  // into Qt's event loop. The database layer's errors show their message.
  try {
    work();
    return true;
  } catch (const db::Error& e) {
    reportError(e);
  } catch (const std::exception& e) {
    reportError(e);
  } catch (...) {
    reportError(std::runtime_error("未知错误"));
  }
  return false;
}

void Application::reportError(const std::exception& error) {
  messageBox(error.what(), title_, MsgButtons::Ok, MsgIcon::Error);
}

void Application::addToRecentFileList(const std::string& path) {
  if (path.empty()) return;
  std::erase(recentFiles_, path);
  recentFiles_.insert(recentFiles_.begin(), path);
  if (recentFiles_.size() > 4) recentFiles_.resize(4);
}

std::vector<Document*> Application::documents() const {
  std::vector<Document*> out;
  for (const auto& t : templates_)
    for (Document* d : t->documents()) out.push_back(d);
  return out;
}

bool Application::saveAllModified() {
  for (const auto& t : templates_)
    if (!t->saveAllModified()) return false;
  return true;
}

void Application::closeAllDocuments() {
  for (const auto& t : templates_) t->closeAllDocuments();
}

void Application::onFileNew() {
  if (templates_.empty()) return;
  templates_.front()->openDocumentFile(std::string(), true);
}

void Application::onAppExit() {
  if (mainFrame_) mainFrame_->close();
}

void Application::onFilePrintSetup() {
  printDialogs().printerSetup(appPrinter(), mainFrame_);
}

}  // namespace platform
