/*
 * Looks up menus, accelerator tables, tool bars and strings by id in one table shared by the whole
 * program. Lookups never insert, so an absent id gives null or an empty string. The free functions
 * compare menus, search them, and split a command's string into its prompt parts.
 */
#include "platform/framework/resources.h"

namespace platform {

bool sameMenu(const Menu& a, const Menu& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].text != b[i].text || a[i].separator != b[i].separator ||
        a[i].popup != b[i].popup || !sameMenu(a[i].items, b[i].items))
      return false;
  return true;
}

// Searches depth first, in menu order. A popup's own id is never matched, only its items. The
// pointer goes into the caller's menu and dangles once the vector holding the item reallocates.
MenuItem* findMenuCommand(Menu& menu, int id) {
  for (MenuItem& item : menu) {
    if (!item.popup && !item.separator && item.id == id) return &item;
    if (item.popup)
      if (MenuItem* found = findMenuCommand(item.items, id)) return found;
  }
  return nullptr;
}

const Menu* ResourceTable::menu(int id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

const AcceleratorTable* ResourceTable::accelerators(int id) const {
  auto it = accels_.find(id);
  return it == accels_.end() ? nullptr : &it->second;
}

const ToolBarResource* ResourceTable::toolBar(int id) const {
  auto it = toolBars_.find(id);
  return it == toolBars_.end() ? nullptr : &it->second;
}

std::string ResourceTable::string(int id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

void ResourceTable::clear() {
  menus_.clear();
  accels_.clear();
  toolBars_.clear();
  strings_.clear();
}

ResourceTable& resources() {
  static ResourceTable table;
  return table;
}

CommandPrompt commandPrompt(int id) {
  const std::string text = resources().string(id);
  const std::size_t br = text.find('\n');
  // Only the first newline splits: "Save file\nSave" gives status "Save file" and tip "Save".
  if (br == std::string::npos) return {text, {}};
  return {text.substr(0, br), text.substr(br + 1)};
}

}  // namespace platform
