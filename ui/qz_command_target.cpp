/*
 * Gives list and tree controls their command ids from menus and keys, and the text form in which
 * items pass through the clipboard. A context menu goes through QzLoadCommandMenu,
 * QzEnableMenuCommands and QzExecCommandMenu in that order, since the last one deletes it. Menus
 * and keys both yield an id, with 0 for no command. QzItemClipboardText writes the layout that
 * QzReadItemClipboard parses, so the two must change together.
 */
#include "ui/qz_command_target.h"

#include <QAction>
#include <QMenu>

#include <exception>

#include "foundation/qz_clipboard.h"
#include "platform/framework/application.h"
#include "platform/framework/resources.h"
#include "platform/services/help.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

using namespace qz_list_cmd;

// Since result is assigned after work has returned, an exception caught on either path leaves it
// false. Without an Application instance the function shows the failure itself.
bool QzRunGuarded(const std::function<bool()>& work) {
  bool result = false;
  if (platform::Application* app = platform::Application::instance()) {
    app->runGuarded([&] { result = work(); });
    return result;
  }
  try {
    result = work();
  } catch (const std::exception& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
  return result;
}

QMenu* QzLoadCommandMenu(QWidget* parent, int menuId) {
  QzRegisterListMenus();
  auto* menu = new QMenu(parent);
  // A missing or empty resource yields an empty QMenu, not null. Popups nested inside the first
  // entry are left out.
  const platform::Menu* res = platform::resources().menu(menuId);
  if (res && !res->empty()) {
    for (const platform::MenuItem& item : res->front().items) {
      if (item.separator) menu->addSeparator();
      else if (!item.popup) menu->addAction(QString::fromStdString(item.text))->setData(item.id);
    }
  }
  return menu;
}

void QzEnableMenuCommands(QMenu* menu, const std::function<bool(int)>& enabled) {
  for (QAction* a : menu->actions()) {
    // QzLoadCommandMenu gives separators no id, so asking about one would pass 0 to the callback.
    if (a->isSeparator() || a->menu()) continue;
    a->setEnabled(enabled(a->data().toInt()));
  }
}

int QzExecCommandMenu(QMenu* menu, const QPoint& globalPos) {
  QAction* chosen = menu->exec(globalPos);
  // The id must be read before the delete, because the menu owns its actions and destroys them
  // with it. The menu has to come from new, and callers must not use their pointer afterwards.
  const int id = chosen ? chosen->data().toInt() : 0;
  delete menu;
  return id;
}

// The passes run in order, Ctrl letters, then editing keys, then list keys, and a later match
// replaces the id of an earlier one.
int QzCommandOfKey(int key, Qt::KeyboardModifiers modifiers, bool listKeys, bool* consume) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool alt = modifiers & Qt::AltModifier;
  int id = 0;
  *consume = false;
  // Ctrl with Alt is left out because Windows reports AltGr that way, and AltGr types characters.
  if (ctrl && !alt) {
    switch (key) {
      case Qt::Key_C: id = kCopy; break;
      case Qt::Key_M: id = kModify; break;
      case Qt::Key_N: id = kNew; break;
      case Qt::Key_O: id = kOpen; break;
      case Qt::Key_V: id = kPaste; break;
      case Qt::Key_X: id = kCut; break;
      default: break;
    }
    if (listKeys) {
      switch (key) {
        case Qt::Key_A: id = kSelectAll; break;
        case Qt::Key_F: id = kFind; break;
        case Qt::Key_P: id = kPrint; break;
        case Qt::Key_R: id = kInvert; break;
        default: break;
      }
    }
    *consume = id != 0;
  }
  switch (key) {
    case Qt::Key_Home:
      if (shift) id = kPaste;
      else if (ctrl) id = kCopy;
      break;
    case Qt::Key_Delete: id = shift ? kCut : kDelete; break;
    case Qt::Key_F12:
      id = kCalculator;
      *consume = true;  // the owning dialog would open a second calculator
      break;
    default: break;
  }
  if (listKeys) {
    switch (key) {
      case Qt::Key_Left:
        if (!ctrl) id = kBack;
        break;
      case Qt::Key_Right:
        if (!ctrl) id = kForward;
        break;
      case Qt::Key_F3: id = kFindNext; break;
      default: break;
    }
  }
  return id;
}

bool QzItemCommandReady(int id, bool hasSelection, unsigned clipFormat) {
  switch (id) {
    case kOpen:
    case kModify:
    case kDelete:
    case kCopy:
    case kCut: return hasSelection;
    case kPaste: return IsClipboardTextAvailable(clipFormat);
    default: return true;
  }
}

void QzShowHelpFor(QWidget* control) {
  // The search starts at the control itself and the nearest match wins, so a topic set on an inner
  // widget hides the dialog around it.
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (auto* dlg = qobject_cast<CQzDlg*>(w)) {
      dlg->OnHelp();
      return;
    }
    const QVariant topic = w->property(kQzHelpTopicProperty);
    if (topic.isValid()) {
      platform::showHelp(topic.toString().toStdString());
      return;
    }
  }
  platform::showHelp();
}

std::string QzItemClipboardText(bool cut, const std::string& dataFile,
                                const std::vector<std::string>& texts) {
  // Cutting "x" and "y" from a.dat gives "剪切a.dat", "x" and "y", each ended by a newline. The
  // texts must hold no newline themselves, since the reader splits at each one.
  std::string text = std::string(cut ? "剪切" : "复制") + dataFile + "\n";
  for (const std::string& t : texts) text += t + "\n";
  return text;
}

// The output parameters are written after the last check, so a false return leaves them as they
// were.
bool QzReadItemClipboard(unsigned clipFormat, QWidget* owner, std::string* source,
                         std::vector<std::string>* texts, bool* cut) {
  std::string text;
  if (!GetClipboardText(text, clipFormat, owner)) return false;
  if (!platform::text::isValidUtf8(text)) return false;
  static const std::string kCopyMark = "复制";
  static const std::string kCutMark = "剪切";
  bool isCut = false;
  if (text.compare(0, kCopyMark.size(), kCopyMark) == 0) isCut = false;
  else if (text.compare(0, kCutMark.size(), kCutMark) == 0) isCut = true;
  else return false;
  // Both marks are two characters of three UTF-8 bytes each, so one length strips either.
  const std::string rest = text.substr(kCopyMark.size());
  const size_t nl = rest.find('\n');
  if (nl == std::string::npos) return false;
  const std::string name = rest.substr(0, nl);
  // The source's name counts as the original's bytes: at least two.
  if (platform::text::gbkWidth(name) < 2) return false;
  std::vector<std::string> lines;
  size_t pos = nl + 1;
  for (size_t end; (end = rest.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(rest.substr(pos, end - pos));
  *source = name;
  *texts = std::move(lines);
  *cut = isCut;
  return true;
}
