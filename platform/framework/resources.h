#pragma once
// Menus, accelerator tables, tool bars and strings described as data and
// looked up by resource id. The program's modules register theirs at start-up;
// frames build Qt menus, shortcuts and tool bars from them.

#include <map>
#include <string>
#include <vector>

namespace platform {

struct MenuItem {
  int id = 0;            // command id; 0 for a popup or a separator
  std::string text;      // caption with "&" mnemonic and an optional "\t" key text
  bool separator = false;
  bool popup = false;
  std::vector<MenuItem> items;  // the items of a popup

  static MenuItem command(int id, std::string text) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    return m;
  }
  static MenuItem makePopup(std::string text, std::vector<MenuItem> items) {
    MenuItem m;
    m.popup = true;
    m.text = std::move(text);
    m.items = std::move(items);
    return m;
  }
  static MenuItem makeSeparator() {
    MenuItem m;
    m.separator = true;
    return m;
  }
};

// A menu bar, or the items of one popup.
using Menu = std::vector<MenuItem>;

// Whether two menus show the same items (ids, texts, separators and popups,
// all levels down).
bool sameMenu(const Menu& a, const Menu& b);

// Finds the first item with the command id anywhere in the menu; null if absent.
MenuItem* findMenuCommand(Menu& menu, int id);

struct Accelerator {
  std::string keys;  // as Qt reads key sequences: "Ctrl+S", "Shift+F1", "Alt+Backspace"
  int id = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

struct ToolButton {
  int id = 0;           // 0 for a separator
  std::string tip;      // tool tip, also the button text when there is no image
  bool checkable = false;
  int image = -1;       // index into the tool bar's image strip; -1 none
};
struct ToolBarResource {
  std::vector<ToolButton> buttons;
  std::string imageFile;  // optional strip of square images, one per index
};

class ResourceTable {
 public:
  void setMenu(int id, Menu menu) { menus_[id] = std::move(menu); }
  void setAccelerators(int id, AcceleratorTable table) { accels_[id] = std::move(table); }
  void setToolBar(int id, ToolBarResource bar) { toolBars_[id] = std::move(bar); }
  void setString(int id, std::string text) { strings_[id] = std::move(text); }

  // Null (or empty text) when the id holds nothing of that kind.
  const Menu* menu(int id) const;
  const AcceleratorTable* accelerators(int id) const;
  const ToolBarResource* toolBar(int id) const;
  std::string string(int id) const;

  void clear();

 private:
  std::map<int, Menu> menus_;
  std::map<int, AcceleratorTable> accels_;
  std::map<int, ToolBarResource> toolBars_;
  std::map<int, std::string> strings_;
};

// The program's resources.
ResourceTable& resources();

// The prompt of a command: the string registered under its id, "status
// text\ntool tip". The status text shows in the status bar while the menu
// item or tool bar button is highlighted; the tool tip names the button.
// Either part may be empty (no string: both are).
struct CommandPrompt {
  std::string status;
  std::string tip;
};
CommandPrompt commandPrompt(int id);

}  // namespace platform
