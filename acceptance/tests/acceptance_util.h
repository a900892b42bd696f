#pragma once
// What the acceptance scenarios share: the program in a temporary home with
// scripted messages and a fixed clock, and the user's hands -- typing into
// an edit, clicking a dialog's button, taking a menu command and acting on
// the next modal dialog when it shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "acceptance/qz_program.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/main_frame.h"
#include "platform/services/fakes.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"

namespace acceptance {

// The user's hands of every test of the running program.
using qzprog::Click;
using qzprog::MenuAction;
using qzprog::TypeInto;
using qzprog::WhenShown;

inline void Type(CQzDlg* dlg, int id, const std::string& text) { TypeInto(dlg->GetDlgItem(id), text); }

// The program in a temporary home, with scripted message boxes and a fixed
// clock (2 March 2026).
struct Session {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  platform::FixedClock clock{{2026, 3, 2, 9, 0, 0, 1}};
  platform::ScopedClock scopedClock{&clock};
};

}  // namespace acceptance

namespace acceptance {

// Acts on every showing of a modal dialog of type T that a loop of the
// program opens again and again (an "add" button that asks for the next
// record): step i runs on the i-th showing; a showing after the last step
// is cancelled. Call Stop() once the command has returned, so that no
// later dialog of the type is caught.
template <typename T>
class Showings : public std::enable_shared_from_this<Showings<T>> {
 public:
  static std::shared_ptr<Showings> Start(std::vector<std::function<void(T*)>> steps) {
    auto s = std::shared_ptr<Showings>(new Showings(std::move(steps)));
    s->Await(1500);
    return s;
  }
  void Stop() { m_stopped = true; }
  int Shown() const { return m_shown; }

 private:
  explicit Showings(std::vector<std::function<void(T*)>> steps) : m_steps(std::move(steps)) {}
  void Await(int tries) {
    QTimer::singleShot(20, [self = this->shared_from_this(), tries] {
      if (self->m_stopped) return;
      auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!dlg) {
        if (tries > 0) self->Await(tries - 1);
        return;
      }
      const size_t i = static_cast<size_t>(self->m_shown++);
      if (i >= self->m_steps.size()) {
        QTest::keyClick(dlg, Qt::Key_Escape);
        return;
      }
      self->m_steps[i](dlg);
      if (dlg->isVisible()) {
        // The step was refused: it fails, and the dialog is cancelled.
        ADD_FAILURE() << "step " << i << " left " << dlg->metaObject()->className() << " open";
        QTest::keyClick(dlg, Qt::Key_Escape);
        if (dlg->isVisible()) dlg->reject();
        return;
      }
      // The next showing is awaited once this one has closed.
      self->Await(1500);
    });
  }
  std::vector<std::function<void(T*)>> m_steps;
  int m_shown = 0;
  bool m_stopped = false;
};

}  // namespace acceptance

#include <QComboBox>

#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"

namespace acceptance {

// Start-up on an empty home: "新建" in dialog 815 makes `folder`'s year
// 2026 in dialog 813, then the operator of row `operatorRow` (0: 101, the
// administrator; 1: 102, the bookkeeper) logs in with the empty password.
// Dialog 813 asks before it creates (answered Yes through `messages`) and
// stays open for more files until "&X.关闭".
inline bool StartNewAccountSet(QzProgram& p, platform::RecordingMessageService& messages,
                               const std::string& folder, int operatorRow = 0) {
  WhenShown<CQzOpenDataDlg>([folder, operatorRow, &messages](CQzOpenDataDlg* open) {
    WhenShown<CQzNewYearDlg>([folder, &messages](CQzNewYearDlg* create) {
      TypeInto(create->Folder(), folder);
      TypeInto(create->Year(), "2026");
      messages.queueAnswer(platform::MsgAnswer::Yes);
      Click(create, CQzNewYearDlg::IDC_CREATE);
      Click(create, IDCANCEL);
    });
    Click(open, CQzOpenDataDlg::IDC_NEW);
    open->Operators()->setCurrentIndex(operatorRow);
    Click(open, IDOK);
  });
  return p.app.InitInstance({"qzlv"});
}

// Start-up with the year file of the last session: the operator of row
// `operatorRow` logs in.
inline bool StartAgain(QzProgram& p, int operatorRow = 0) {
  WhenShown<CQzOpenDataDlg>([operatorRow](CQzOpenDataDlg* open) {
    open->Operators()->setCurrentIndex(operatorRow);
    Click(open, IDOK);
  });
  return p.app.InitInstance({"qzlv"});
}

inline CQzMainFrm* Frame(QzProgram& p) { return dynamic_cast<CQzMainFrm*>(p.app.GetMainFrame()); }

// Takes a command from the main window's menu; false when the menu has no
// such command or it is disabled.
inline bool TakeMenuCommand(QzProgram& p, int id) {
  CQzMainFrm* frame = Frame(p);
  if (!frame) return false;
  QAction* a = MenuAction(frame, id);
  if (!a || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

}  // namespace acceptance
