#include "ui/qz_child_frm.h"

#include <QMdiSubWindow>
#include <QWhatsThis>

#include "platform/framework/application.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"

namespace cmd = platform::cmd;

CQzChildFrm::CQzChildFrm() {
  setOpensMaximized(true);
  mapCommand(cmd::ContextHelp, [this] { OnContextHelp(); });
  for (int id : {cmd::Help, cmd::HelpFinder, cmd::HelpIndex}) mapCommand(id, [this] { OnHelp(); });
}

CQzChildFrm::~CQzChildFrm() = default;

void CQzChildFrm::activateFrame(bool show) {
  // A subclass or caller may have cleared it: every document frame opens maximised.
  setOpensMaximized(true);
  platform::ChildFrame::activateFrame(show);
  if (show && subWindow() && !subWindow()->isMaximized()) subWindow()->showMaximized();
}

void CQzChildFrm::OnHelp() {
  const platform::Application* app = platform::Application::instance();
  platform::messageBox(platform::kNoHelpFile, app ? app->title() : std::string(),
                       platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

void CQzChildFrm::OnContextHelp() { QWhatsThis::enterWhatsThisMode(); }
