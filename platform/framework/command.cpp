/*
 * Keeps the id-to-handler mappings of a target and resolves a command along a route of targets.
 * Each mapping is stored as an id range, a single id being a range of one. dispatchRoute first
 * asks queryRoute for the state, then offers the id to the targets in order until one handles it.
 */
#include "platform/framework/command.h"

namespace platform {

bool CommandTarget::onCommand(int id) {
  const Entry* e = findCommand(id);
  if (!e) return false;
  // Copy the handler: it may remap commands of this target while it runs.
  RangeHandler handler = e->handler;
  handler(id);
  return true;
}

bool CommandTarget::onUpdateCommand(CommandUi& ui) {
  const UpdateEntry* e = findUpdate(ui.id);
  if (!e) return false;
  // Copied for the same reason as in onCommand: a new mapping could reallocate updates_ under the
  // running handler.
  UpdateHandler handler = e->handler;
  handler(ui);
  return true;
}

bool CommandTarget::handlesCommand(int id) const { return findCommand(id) != nullptr; }

void CommandTarget::mapCommand(int id, Handler handler) {
  mapCommandRange(id, id, [h = std::move(handler)](int) { h(); });
}

void CommandTarget::mapCommandRange(int first, int last, RangeHandler handler) {
  commands_.push_back({first, last, std::move(handler)});
}

void CommandTarget::mapUpdate(int id, UpdateHandler handler) {
  mapUpdateRange(id, id, std::move(handler));
}

void CommandTarget::mapUpdateRange(int first, int last, UpdateHandler handler) {
  updates_.push_back({first, last, std::move(handler)});
}

void CommandTarget::unmapCommand(int id) {
  // Only exact single-id entries go, including older ones for the same id; a range 10 to 20 still
  // answers after unmapping 15.
  std::erase_if(commands_, [id](const Entry& e) { return e.first == id && e.last == id; });
  std::erase_if(updates_, [id](const UpdateEntry& e) { return e.first == id && e.last == id; });
}

// The newest mapping wins: search from the back.
const CommandTarget::Entry* CommandTarget::findCommand(int id) const {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    if (id >= it->first && id <= it->last) return &*it;
  return nullptr;
}

const CommandTarget::UpdateEntry* CommandTarget::findUpdate(int id) const {
  for (auto it = updates_.rbegin(); it != updates_.rend(); ++it)
    if (id >= it->first && id <= it->last) return &*it;
  return nullptr;
}

CommandUi queryRoute(const CommandRoute& route, int id) {
  CommandUi ui;
  ui.id = id;
  for (CommandTarget* t : route) {
    if (!t) continue;
    ui.enabled = true;  // an update handler starts from "enabled"
    if (t->onUpdateCommand(ui)) return ui;
    ui.enabled = false;
  }
  // Reached only when no target on the route has an update handler for the id.
  for (CommandTarget* t : route) {
    if (t && t->handlesCommand(id)) {
      ui.enabled = true;
      return ui;
    }
  }
  ui.enabled = false;
  return ui;
}

bool dispatchRoute(const CommandRoute& route, int id) {
  if (!queryRoute(route, id).enabled) return false;
  for (CommandTarget* t : route)
    if (t && t->onCommand(id)) return true;
  // Reached when an update handler enables an id that no target handles.
  return false;
}

}  // namespace platform
