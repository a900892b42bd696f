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

#include "app/qz_program.h"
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
      testsupport::MakeActiveWindow(dlg);  // steps type and move the focus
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

// In dialog 815: "新建" makes `folder`'s year (2026 unless given) in dialog
// 813, then the operator of row `operatorRow` (0: 101, the administrator;
// 1: 102, the bookkeeper) logs in with the empty password. Dialog 813 asks
// before it creates (answered Yes through `messages`) and stays open for
// more files until "&X.关闭".
inline void LogInToNewAccountSet(CQzOpenDataDlg* open, platform::RecordingMessageService& messages,
                                 const std::string& folder, int operatorRow,
                                 const std::string& year = "2026") {
  WhenShown<CQzNewYearDlg>([folder, year, &messages](CQzNewYearDlg* create) {
    TypeInto(create->Folder(), folder);
    TypeInto(create->Year(), year);
    messages.queueAnswer(platform::MsgAnswer::Yes);
    Click(create, CQzNewYearDlg::IDC_CREATE);
    Click(create, IDCANCEL);
  });
  Click(open, CQzOpenDataDlg::IDC_NEW);
  open->Operators()->setCurrentIndex(operatorRow);
  Click(open, IDOK);
}

// Start-up on an empty home into a new account set (see above).
inline bool StartNewAccountSet(QzProgram& p, platform::RecordingMessageService& messages,
                               const std::string& folder, int operatorRow = 0,
                               const std::string& year = "2026") {
  WhenShown<CQzOpenDataDlg>([folder, operatorRow, year, &messages](CQzOpenDataDlg* open) {
    LogInToNewAccountSet(open, messages, folder, operatorRow, year);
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

#include <QRadioButton>

#include <algorithm>
#include <QScrollBar>
#include <QTreeView>

#include "forms/qz_doc.h"
#include "forms/qz_form_view.h"
#include "forms/qz_template_list.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_commands.h"
#include "platform/framework/child_frame.h"
#include "testsupport/active_window.h"

namespace acceptance {

// ---- the account list of the settings menu (dialogs 860/861) ----

using Entry = std::function<void(CAcctEntryDlg*)>;

inline void Select(CQzAccountDlg* dlg, const std::string& code) {
  dlg->m_list.ClearSelection();
  ASSERT_GE(dlg->m_list.SelectItemByText(code), 0) << code;
}

inline std::vector<std::string> Row(CQzAccountDlg* dlg, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < dlg->m_list.GetColumnCount(); ++c) out.push_back(dlg->m_list.GetItemText(row, c));
  return out;
}

inline std::vector<std::vector<std::string>> Rows(CQzAccountDlg* dlg) {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < dlg->m_list.GetItemCount(); ++r) out.push_back(Row(dlg, r));
  return out;
}

inline void ClickRadio(CQzDlg* dlg, int id) {
  auto* radio = dlg->Item<QRadioButton>(id);
  ASSERT_NE(radio, nullptr) << id;
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, 4));
}

// Runs `click` with the entry dialog 861 scripted by `steps`; the showing
// after the last step is cancelled. Returns the number of showings.
inline int WithEntries(std::vector<Entry> steps, const std::function<void()>& click) {
  auto s = Showings<CAcctEntryDlg>::Start(std::move(steps));
  click();
  s->Stop();
  return s->Shown();
}

inline Entry NewAccount(const std::string& code, const std::string& name) {
  return [code, name](CAcctEntryDlg* e) {
    if (!code.empty()) Type(e, CAcctEntryDlg::IDC_CODE, code);
    Type(e, CAcctEntryDlg::IDC_NAME, name);
    Click(e, IDOK);
  };
}

// A click in the middle of a list row (away from its check box).
inline void ClickRow(CQzListCtrl* list, int row) {
  QAbstractItemView* view = list->reportView();
  const QRect r = view->visualRect(view->model()->index(row, 0));
  ASSERT_TRUE(r.isValid()) << row;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

inline void FocusList(CQzListCtrl* list) {
  list->window()->activateWindow();
  QTest::mouseClick(list->reportView()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  list->reportView()->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

// An account and its opening balance ("" for none). A sub-account's code
// is its parent's code, "-" and its number ("2-1"); it follows its parent
// and the sub-accounts of a parent are numbered from 1 in order.
struct OpeningAccount {
  std::string code, name;
  bool debit = true;
  std::string amount;
};

inline std::string ParentCode(const std::string& code) {
  const auto dash = code.rfind('-');
  return dash == std::string::npos ? std::string() : code.substr(0, dash);
}

// Adds accounts of one or two levels through "设置账户..." (43507) and
// types their opening balances through "年初账户余额..." (43508). False
// when a menu command or a dialog did not do its part.
inline bool SetUpAccounts(QzProgram& p, const std::vector<OpeningAccount>& accounts) {
  bool ok = true;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    // The accounts of each level, entered with the list on that level.
    std::vector<std::string> parents{""};
    for (const OpeningAccount& a : accounts)
      if (!ParentCode(a.code).empty() &&
          std::find(parents.begin(), parents.end(), ParentCode(a.code)) == parents.end())
        parents.push_back(ParentCode(a.code));
    for (const std::string& parent : parents) {
      std::vector<Entry> steps;
      int count = 0;
      for (const OpeningAccount& a : accounts) {
        if (ParentCode(a.code) != parent) continue;
        steps.push_back(NewAccount(parent.empty() ? a.code : "", a.name));
        ++count;
      }
      if (!parent.empty()) {
        Select(dlg, parent);
        Click(dlg, CQzAccountDlg::IDC_ENTER);
      }
      WithEntries(std::move(steps), [&] { Click(dlg, CQzAccountDlg::IDC_NEW); });
      ok = ok && dlg->m_list.GetItemCount() == count;
      if (!parent.empty()) Click(dlg, CQzAccountDlg::IDC_CLOSE);
    }
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
    if (dlg->isVisible()) {  // a step failed: the dialog still closes
      ok = false;
      dlg->EndDialog(IDCANCEL);
    }
  });
  if (!TakeMenuCommand(p, kXmCmdAccounts) || !ok) return false;
  int typed = 0, wanted = 0;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    for (const OpeningAccount& a : accounts) {
      if (a.amount.empty()) continue;
      ++wanted;
      const std::string parent = ParentCode(a.code);
      if (!parent.empty()) {
        Select(dlg, parent);
        Click(dlg, CQzAccountDlg::IDC_ENTER);
      }
      Select(dlg, a.code);
      typed += WithEntries({[a](CAcctEntryDlg* e) {
                             ClickRadio(e, a.debit ? CAcctEntryDlg::IDC_DEBIT : CAcctEntryDlg::IDC_CREDIT);
                             Type(e, CAcctEntryDlg::IDC_AMOUNT, a.amount);
                             Click(e, IDOK);
                           }},
                           [&] { Click(dlg, CQzAccountDlg::IDC_OPEN); });
      if (!parent.empty()) Click(dlg, CQzAccountDlg::IDC_CLOSE);
    }
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
    if (dlg->isVisible()) {
      typed = -1;
      dlg->EndDialog(IDCANCEL);
    }
  });
  return TakeMenuCommand(p, kXmCmdOpeningBalances) && typed == wanted;
}

// ---- the module box and the document windows ----

// Opens document kind `kind` of the ledger module (the first tab of the
// module box): its row selected, then Enter. Dialogs the opening shows
// must be scripted beforehand.
inline void OpenFromModuleBox(QzProgram& p, int kind) {
  CQzMainFrm* frame = Frame(p);
  ASSERT_NE(frame, nullptr);
  frame->SelectTemplateTab(0);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  // A click on the entry: it alone is selected (the box keeps the entries
  // selected before a document closed).
  list->ClearSelection();
  list->SelectEntry(kind, 0);
  ASSERT_GE(list->FindRow(kind, 0), 0) << kind;
  QWidget* keys = list->focusProxy() ? list->focusProxy() : list;
  keys->setFocus();
  QTest::keyClick(keys, Qt::Key_Return);
}

// The document of the active window, as T; null when none or another kind.
template <typename T>
T* ActiveDocument(QzProgram& p) {
  CQzMainFrm* frame = Frame(p);
  if (!frame) return nullptr;
  platform::ChildFrame* child = frame->activeChildFrame();
  return child ? dynamic_cast<T*>(child->activeDocument()) : nullptr;
}

template <typename T>
T* ActiveView(QzProgram& p) {
  CQzMainFrm* frame = Frame(p);
  if (!frame) return nullptr;
  platform::ChildFrame* child = frame->activeChildFrame();
  return child ? dynamic_cast<T*>(child->activeView()) : nullptr;
}

// A mouse click into a body cell of a form view.
inline void ClickCell(CQzFormView* view, int row, int col) {
  ASSERT_GE(col, 0);
  const platform::Rect rc = view->GetCellRect(row, col, "TEXT", nullptr);
  const QPoint at((rc.left + rc.right) / 2 - view->horizontalScrollBar()->value(), (rc.top + rc.bottom) / 2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(view->m_nCaretRow, row);
  ASSERT_EQ(view->m_nCaretCol, col);
}

// Clicks a body cell and types `text` into it (Chinese through the input
// method).
inline void TypeCell(CQzFormView* view, int row, int col, const std::string& text) {
  ClickCell(view, row, col);
  qzprog::TypeKeys(view, text);
}

}  // namespace acceptance
