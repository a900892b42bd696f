#pragma once
// What the list and tree controls share as command targets: the guarded
// run of a command, the context menu from menu data, the command keys, the
// built-in conditions of the item commands, the dispatch of the commands
// both know, and the clipboard text that moves items between them.

#include <QPoint>
#include <Qt>

#include <functional>
#include <string>
#include <vector>

#include "ui/qz_list_commands.h"

class QMenu;
class QWidget;

// Runs work started by the user: a failure (a database error) is shown as
// a message, as at every command boundary of the program. Returns what the
// work returned, false after a failure.
bool QzRunGuarded(const std::function<bool()>& work);

// The first popup of a registered context menu (kListMenu, kTreeMenu) as a
// new menu owned by `parent`, its commands carrying their ids.
QMenu* QzLoadCommandMenu(QWidget* parent, int menuId);
// Greys every command item that `enabled` refuses.
void QzEnableMenuCommands(QMenu* menu, const std::function<bool(int)>& enabled);
// Shows the menu at the point, deletes it and returns the chosen command
// id (0 when none).
int QzExecCommandMenu(QMenu* menu, const QPoint& globalPos);

// The command of a key press (0 none). `consume` tells whether Qt's own
// meaning of the key must not run. `listKeys` adds the keys only lists
// have (select all, find, print, invert, back, forward, find next).
int QzCommandOfKey(int key, Qt::KeyboardModifiers modifiers, bool listKeys, bool* consume);

// The built-in condition of the item commands: open, modify, delete, copy
// and cut need a selected item, paste a clipboard text of the format;
// true for every other command.
bool QzItemCommandReady(int id, bool hasSelection, unsigned clipFormat);

// The help command of a list or tree: the manual at the topic of the
// dialog that holds the control (a dialog of the program, or any window
// that names its topic in the property below), or at its contents.
void QzShowHelpFor(QWidget* control);
inline constexpr const char* kQzHelpTopicProperty = "qzHelpTopic";

// Runs the commands lists and trees both know through the target's
// operations; false for any other id.
template <class Target>
bool QzRunItemCommand(Target* target, int id) {
  using namespace qz_list_cmd;
  switch (id) {
    case kNew: target->OnNewItem(); return true;
    case kOpen: target->OnOpenItem(); return true;
    case kModify: target->OnModifyItem(); return true;
    case kDelete: target->OnDeleteItem(); return true;
    case kCut: target->OnCut(); return true;
    case kCopy: target->OnCopy(); return true;
    case kPaste: target->OnPaste(); return true;
    case kHelp: QzShowHelpFor(target); return true;
    default: return false;
  }
}

// The clipboard text of items: "复制" or "剪切", the data file name and a
// newline, then one line a text.
std::string QzItemClipboardText(bool cut, const std::string& dataFile,
                                const std::vector<std::string>& texts);
// Reads such a text from the clipboard format: false when there is none or
// it is malformed (no mark, no header line, a source name under two bytes).
// On success `source` is the data file name and `texts` the lines after it.
bool QzReadItemClipboard(unsigned clipFormat, QWidget* owner, std::string* source,
                         std::vector<std::string>* texts, bool* cut);
