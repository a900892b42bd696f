/*
 * Hands out the installed window relations or, while the pointer is null, a static fallback
 * answering null throughout; the installed object is borrowed and must outlive its use.
 */
#include "platform/services/window_relations.h"

namespace platform {

namespace {

class NoWindowRelations : public WindowRelations {
 public:
  WindowHandle mainWindow() const override { return nullptr; }
  WindowHandle parentWindow(WindowHandle) const override { return nullptr; }
};

NoWindowRelations g_none;
WindowRelations* g_relations = nullptr;

}  // namespace

WindowRelations& windowRelations() { return g_relations ? *g_relations : g_none; }
void setWindowRelations(WindowRelations* relations) { g_relations = relations; }

}  // namespace platform
