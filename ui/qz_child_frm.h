#pragma once
// The base of every document child frame: it always opens maximised in the
// main frame's MDI area, also when other children are shown restored, and it
// carries the help commands. No help file is installed with the program, so
// the help commands say so; Shift+F1 enters Qt's "What's This?" mode, whose
// texts the controls may carry.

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
  // F1 and the help finder: the message that no help file is installed.
  virtual void OnHelp();
  // Shift+F1: context help mode.
  virtual void OnContextHelp();
};
