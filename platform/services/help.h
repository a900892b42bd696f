#pragma once
// The program's manual: the help commands (F1, "帮助主题", the help items of
// context menus) ask this service to show a topic. The desktop version opens
// the manual installed with the program in a help window; tests record the
// topics asked for. Until one is installed, a help request says that no
// help is installed.

#include <string>

namespace platform {

// The message of a help request when no manual is installed.
inline constexpr const char* kNoHelpFile = "没有安装帮助文件。";

// Topics:
//   ""               the contents of the manual;
//   "dialog:<id>"    the page of a dialog, by its number;
//   "keyword:<word>" a formula function (SUM, xmfj) or a variable ("#", "#y");
//   "anchor:<name>"  the place of the manual that carries the anchor;
//   "<page>.html" or "<page>.html#<anchor>" a page of the manual.
// A topic the manual does not have opens its contents.
class HelpService {
 public:
  virtual ~HelpService() = default;
  virtual void showHelp(const std::string& topic) = 0;
};

HelpService& helpService();
void setHelpService(HelpService* service);  // nullptr: no manual

// Shows a topic through the current service.
void showHelp(const std::string& topic = {});

// The topic of a dialog number and of a word of a formula.
std::string dialogHelpTopic(int dialogId);
std::string keywordHelpTopic(const std::string& word);

}  // namespace platform
