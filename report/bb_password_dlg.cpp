/*
 * Builds the masked password dialogs and decides what each one accepts. The opening prompt
 * compares the typed text with the password given to its constructor. The setting dialog keeps the
 * old pair of passwords beside the edited pair, and its confirm button compares the two to choose
 * between closing, asking a question and running the confirmation dialog on the changed passwords.
 * Text moves between edits and string members in DoDataExchange, so the checks see what was typed
 * only after a save exchange. Results stay in the members for the caller to read.
 */
#include "report/bb_password_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/services/services.h"
#include "report/qz_rn_doc.h"
#include "ui/qz_edit.h"
#include "foundation/qz_app_services.h"

namespace {

constexpr const char* kPasswordType =
    "STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kPasswordLimit = 20;

// A masked edit that admits ASCII letters and digits, at most 20.
CQzEdit* MakePasswordEdit(CQzDlg* dlg, int id, int x, int y, int w, int h) {
  CQzEdit* edit = dlg->AddEdit(id, x, y, w, h);
  edit->SetInputType(kPasswordType);
  edit->SetLimitText(kPasswordLimit);
  edit->setMaxLength(kPasswordLimit);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

void ErrorBox(const std::string& text) {
  platform::messageBox(text, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

}  // namespace

// ---- 835 ------------------------------------------------------------------

CBbPasswordDlg::CBbPasswordDlg(const std::string& name, const std::string& password, QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_strPrompt("“" + name + "”有密码保护"), m_strPassword(password) {
  setWindowTitle(QStringLiteral("密码"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(186, 62);
  // Created empty: OnInitDialog puts the text in. The label is one line high, so it must not wrap.
  QLabel* prompt = AddLabel(IDC_PROMPT, QString(), 7, 7, 172, 10);
  prompt->setWordWrap(false);
  QLabel* label = AddLabel(-1, QStringLiteral("密码(&P):"), 7, 23, 36, 10);
  m_editPassword = MakePasswordEdit(this, IDC_PASSWORD, 45, 21, 134, 13);
  // The buddy link makes the label's mnemonic, here Alt+P, move the focus into the edit.
  label->setBuddy(m_editPassword);
  AddButton(IDOK, QStringLiteral("确认"), 74, 41, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 129, 41, 50, 14);
}

void CBbPasswordDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save)
    m_strEntered = GetDlgItemText(IDC_PASSWORD);
  else
    SetDlgItemText(IDC_PASSWORD, m_strEntered);
}

bool CBbPasswordDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  QzShowFittedText(Item<QLabel>(IDC_PROMPT), m_strPrompt);
  GotoDlgCtrl(IDC_PASSWORD);
  return false;
}

// Works on m_strEntered and does not read the edit itself, so a save exchange has to come first.
// An empty entry is refused before the comparison, so with an empty m_strPassword no entry can
// pass: the prompt is only of use for a report that has a password.
bool CBbPasswordDlg::CheckData() {
  const char* error = nullptr;
  if (m_strEntered.empty())
    error = "请输入密码以进行验证。密码应区分大小写字母。";
  else if (m_strEntered != m_strPassword)
    error = "输入的密码不正确。密码应区分大小写字母。";
  if (!error) return true;
  ErrorBox(error);
  GotoDlgCtrl(IDC_PASSWORD);
  return false;
}

// ---- 836 ------------------------------------------------------------------

CBbSetPasswordDlg::CBbSetPasswordDlg(const std::string& file, const std::string& readPsd,
                                     const std::string& writePsd, QWidget* parent)
    : CQzDlg(IDD, parent, 128),
      m_strOldRead(readPsd),
      m_strOldWrite(writePsd),
      m_strFile(file),
      m_strWrite(writePsd),
      m_strRead(readPsd) {
  m_bEnterToNext = false;  // Enter runs OnOK, which moves on
  setWindowTitle(QStringLiteral("密码设置"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(200, 98);
  AddLabel(-1, QStringLiteral("设置密码可以确保文件的所有权"), 7, 6, 186, 10);
  AddLabel(-1, QStringLiteral("文件:"), 7, 20, 22, 10);
  AddLabel(IDC_FILE, QString(), 30, 20, 163, 10);
  QLabel* lw = AddLabel(-1, QStringLiteral("&M.修改权限密码:"), 7, 38, 70, 10);
  m_editWrite = MakePasswordEdit(this, IDC_WRITE, 80, 36, 113, 13);
  lw->setBuddy(m_editWrite);
  QLabel* lr = AddLabel(-1, QStringLiteral("&R.只读权限密码:"), 7, 56, 70, 10);
  m_editRead = MakePasswordEdit(this, IDC_READ, 80, 54, 113, 13);
  lr->setBuddy(m_editRead);
  AddButton(IDC_CONFIRM, QStringLiteral("确认"), 88, 77, 50, 14);
  AddButton(IDCANCEL, QStringLiteral("取消"), 143, 77, 50, 14);
  // Remember which password edit had the focus last: Enter behaves by it.
  m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus on a button, or no focus widget at all, matches neither edit, so the number of the
    // last password edit is kept.
    if (now == m_editWrite) m_nFocusEdit = 1;
    if (now == m_editRead) m_nFocusEdit = 2;
  });
}

// The focus hook touches this object's members; the base destructors hide
// the window and move the focus after they are gone, so cut it off first.
CBbSetPasswordDlg::~CBbSetPasswordDlg() { disconnect(m_focusConnection); }

void CBbSetPasswordDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) {
    m_strWrite = GetDlgItemText(IDC_WRITE);
    m_strRead = GetDlgItemText(IDC_READ);
  } else {
    SetDlgItemText(IDC_WRITE, m_strWrite);
    SetDlgItemText(IDC_READ, m_strRead);
  }
}

// Both edits start with the current passwords, so confirming without typing counts as no change in
// OnConfirm.
bool CBbSetPasswordDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  QzShowFittedText(Item<QLabel>(IDC_FILE), m_strFile);
  UpdateData(false);
  GotoDlgCtrl(IDC_WRITE);
  return false;
}

void CBbSetPasswordDlg::OnOK() {
  // Enter never closes the dialog: it moves on, and past the read-only
  // password gives "确认" the default button's look. It does not become
  // Enter's command: Enter in a password field goes on moving (it would
  // otherwise press "确认", which closes the dialog when both passwords
  // are cleared); Enter on the focused button presses it, as a click does.
  const int from = m_nFocusEdit;  // moving the focus updates m_nFocusEdit
  // Enter in the first edit: from is 1, the focus goes to the second edit and m_nFocusEdit becomes
  // 2, yet the button keeps its look. Enter there: from is 2 and the button is made default.
  focusNextChild();
  if (from != 1) {
    if (auto* b = Item<QPushButton>(IDC_CONFIRM)) b->setDefault(true);
  }
}

// The confirm button has its own id instead of IDOK, which keeps it apart from OnOK, where Enter
// only moves the focus.
bool CBbSetPasswordDlg::OnCommand(int id) {
  if (id == IDC_CONFIRM) {
    OnConfirm();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CBbSetPasswordDlg::RunConfirm(const std::string& newRead, const std::string& newWrite) {
  CBbConfirmPasswordDlg dlg(newRead, newWrite, this);
  return dlg.DoModal() == IDOK;
}

// The tests run from the cases that need no confirmation to those that do. Each early return
// either ends the dialog or leaves it open with the typed texts in place.
void CBbSetPasswordDlg::OnConfirm() {
  UpdateData(true);
  // Nothing changed, so the dialog ends as cancelled and the caller has nothing to store.
  if (m_strRead == m_strOldRead && m_strWrite == m_strOldWrite) {
    EndDialog(IDCANCEL);
    return;
  }
  // Two empty fields get here only if a password existed before; otherwise they equal the old pair
  // and the test above has already returned.
  if ((!m_strOldRead.empty() || !m_strOldWrite.empty()) && m_strRead.empty() && m_strWrite.empty()) {
    EndDialog(IDOK);  // protection removed
    return;
  }
  // A modify password may stand alone, but a read-only one may not: either the user agrees to use
  // it for both or goes back to the modify field.
  if (!m_strRead.empty() && m_strWrite.empty()) {
    const std::string text = std::string("    设置了只读权限密码必须同时设置修改权密码。\r\r") +
                             "若您坚持不设置修改权限密码，则本系统自动为您设\r\r" +
                             "置修改权限密码与只读权限密码一样样。\r\r\r您愿意这样做吗？";
    if (platform::messageBox(text, "黄牌警告：", platform::MsgButtons::YesNo, platform::MsgIcon::Warning, 1) !=
        platform::MsgAnswer::Yes) {
      GotoDlgCtrl(IDC_WRITE);
      return;
    }
  }
  // An empty string tells the confirmation dialog not to ask for that password. With old read-only
  // "" and modify "abc", entering "r1" and keeping "abc" passes "r1" and "", so only "r1" is typed
  // again.
  const std::string newRead = m_strRead != m_strOldRead ? m_strRead : std::string();
  const std::string newWrite = m_strWrite != m_strOldWrite ? m_strWrite : std::string();
  if (!RunConfirm(newRead, newWrite)) return;
  platform::messageBox(std::string("请牢记密码。存盘时，系统将提示“其他设置”已改变，\r\r") +
                           "您应确保其他设置被选中并存盘，否则设置无效。",
                       kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Information);
  // Empty here means the user agreed to share the read-only password, which is then not empty.
  // Copying only after the confirmation leaves the field as typed if that dialog is cancelled.
  if (m_strWrite.empty()) m_strWrite = m_strRead;
  UpdateData(false);
  EndDialog(IDOK);
}

// ---- 837 ------------------------------------------------------------------

CBbConfirmPasswordDlg::CBbConfirmPasswordDlg(const std::string& newRead, const std::string& newWrite,
                                             QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_strNewRead(newRead), m_strNewWrite(newWrite) {
  setWindowTitle(QStringLiteral("确认密码"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(210, 100);
  QLabel* lw = AddLabel(-1, QStringLiteral("&M.确认修改权限密码:"), 7, 9, 84, 10);
  CQzEdit* w = MakePasswordEdit(this, IDC_CONFIRM_WRITE, 94, 7, 109, 13);
  lw->setBuddy(w);
  QLabel* lr = AddLabel(-1, QStringLiteral("&R.确认只读权限密码:"), 7, 27, 84, 10);
  CQzEdit* r = MakePasswordEdit(this, IDC_CONFIRM_READ, 94, 25, 109, 13);
  lr->setBuddy(r);
  QLabel* warn = AddLabel(-1,
                          QStringLiteral("    警告：设置了密码之后，必须保存文件一次，以便使所设置的密码有效。"
                                         "并且要牢牢记住密码，一旦忘记了密码，将永远无法打开这个文件。"),
                          7, 43, 196, 32, Qt::AlignLeft | Qt::AlignTop);
  warn->setWordWrap(true);
  AddButton(IDOK, QStringLiteral("确认"), 98, 80, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 153, 80, 50, 14);
}

void CBbConfirmPasswordDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) {
    m_strConfirmWrite = GetDlgItemText(IDC_CONFIRM_WRITE);
    m_strConfirmRead = GetDlgItemText(IDC_CONFIRM_READ);
  } else {
    SetDlgItemText(IDC_CONFIRM_WRITE, m_strConfirmWrite);
    SetDlgItemText(IDC_CONFIRM_READ, m_strConfirmRead);
  }
}

// An edit whose password did not change is disabled and stays empty, which matches the empty
// string it is compared with in CheckData. The focus goes to the modify edit if that is in use,
// otherwise to the read-only one.
bool CBbConfirmPasswordDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  EnableDlgItem(IDC_CONFIRM_READ, !m_strNewRead.empty());
  EnableDlgItem(IDC_CONFIRM_WRITE, !m_strNewWrite.empty());
  GotoDlgCtrl(m_strNewWrite.empty() ? IDC_CONFIRM_READ : IDC_CONFIRM_WRITE);
  return false;
}

bool CBbConfirmPasswordDlg::CheckData() {
  UpdateData(true);
  const bool readOk = m_strConfirmRead == m_strNewRead;
  const bool writeOk = m_strConfirmWrite == m_strNewWrite;
  if (readOk && writeOk) return true;
  // A disabled edit cannot mismatch, so when both are wrong both are enabled, and the focus always
  // returns to an edit that can be typed in.
  if (!readOk && !writeOk) {
    ErrorBox("确认的密码与先前输入的不一致。");
    GotoDlgCtrl(IDC_CONFIRM_WRITE);
  } else if (!writeOk) {
    ErrorBox("确认的修改密码与先前输入的不一致。");
    GotoDlgCtrl(IDC_CONFIRM_WRITE);
  } else {
    ErrorBox("确认的只读密码与先前输入的不一致。");
    GotoDlgCtrl(IDC_CONFIRM_READ);
  }
  return false;
}

// The installed function runs the prompt modally and returns true only for IDOK; cancelling gives
// false. The active window becomes the parent, and it may be null when no window of the
// application is active.
void QzrnInstallPasswordDialog() {
  QzrnSetPasswordPrompt([](const std::string& name, const std::string& password) {
    CBbPasswordDlg dlg(name, password, QApplication::activeWindow());
    return dlg.DoModal() == IDOK;
  });
}
