#pragma once
// The base of every document child frame: it always opens maximised in the
// main frame's MDI area, also when other children are shown restored, and it
// carries the help commands: F1 and the help finder open the program's
// manual at the frame's topic; Shift+F1 enters Qt's "What's This?" mode,
// whose texts the controls may carry.

#include "platform/framework/child_frame.h"

class CQzChildFrm : public platform::ChildFrame {
  Q_OBJECT

 public:
  CQzChildFrm();
  ~CQzChildFrm() override;

  // Maximises the frame in the MDI area, then activates it.
  void activateFrame(bool show = true) override;

  // The resource id that a subclass gives its own tool bar; 0 for none.
  int m_nResourceID = 0;

 protected:
  // F1 and the help finder: the manual at HelpTopic().
  virtual void OnHelp();
  // The frame's topic of the manual; the contents unless a kind of frame
  // has its own page.
  virtual std::string HelpTopic() const { return {}; }
  // Shift+F1: context help mode.
  virtual void OnContextHelp();
};
