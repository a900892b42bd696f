/*
 * Passes help requests to the installed service, or to a built-in one that ignores the topic and
 * shows a message box. The installed service is not owned, so it must stay alive until replaced or
 * reset.
 */
#include "platform/services/help.h"

#include "platform/services/services.h"

namespace platform {

namespace {

class NoManual : public HelpService {
 public:
  void showHelp(const std::string&) override {
    messageBox(kNoHelpFile, "", MsgButtons::Ok, MsgIcon::Information);
  }
};

NoManual g_noManual;
HelpService* g_help = nullptr;

}  // namespace

HelpService& helpService() { return g_help ? *g_help : g_noManual; }
void setHelpService(HelpService* service) { g_help = service; }

void showHelp(const std::string& topic) { helpService().showHelp(topic); }

std::string dialogHelpTopic(int dialogId) { return "dialog:" + std::to_string(dialogId); }

std::string keywordHelpTopic(const std::string& word) { return "keyword:" + word; }

}  // namespace platform
