/*
 * Keeps document frames maximised and routes the help commands to virtual handlers, so a subclass
 * can change the topic or the whole response.
 */
#include "ui/qz_child_frm.h"

#include <QMdiSubWindow>
#include <QWhatsThis>

#include "platform/framework/application.h"
#include "platform/framework/command.h"
#include "platform/services/help.h"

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
  // Comes after the base activation. A frame activated without being shown, or having no
  // subwindow, is left as it is.
  if (show && subWindow() && !subWindow()->isMaximized()) subWindow()->showMaximized();
}

void CQzChildFrm::OnHelp() { platform::showHelp(HelpTopic()); }

void CQzChildFrm::OnContextHelp() { QWhatsThis::enterWhatsThisMode(); }
