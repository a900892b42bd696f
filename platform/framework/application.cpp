#include "platform/framework/application.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <string>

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

bool isUtf8Codeset(const char* codeset) {
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// Texts are UTF-8 inside the program, and so must be what the C library
// gives in the user's language (the system's error texts): under a locale of
// another character set (zh_CN.GBK, tr_TR) they would come in its bytes and
// show as garbage. The same language and country in UTF-8 is taken, else
// C.UTF-8; the user's language stays.
void useUtf8Characters() {
  if (isUtf8Codeset(nl_langinfo(CODESET))) return;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string name = current ? current : "";
  name = name.substr(0, name.find_first_of(".@"));
  if (!name.empty() && name != "C" && name != "POSIX" &&
      std::setlocale(LC_CTYPE, (name + ".UTF-8").c_str()))
    return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}
}  // namespace

Application::Application() {
  g_app = this;
  // Qt sets the process locale from the environment when the QApplication
  // is made; numbers in SQL text and files must not take a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  useUtf8Characters();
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
