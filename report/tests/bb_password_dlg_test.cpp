// The report protection passwords: the prompt 835, the setting dialog 836
// with its confirmation 837, and in the running program the command
// "报表加密..." on a report opened from the report tree, saved, and asked
// for when it is opened again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/main_frame.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/bb_page_setup_dlg.h"
#include "report/bb_password_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "report/tests/report_program.h"
#include "ui/qz_edit.h"

namespace {

using qzprog::Button;
using qzprog::WhenShown;
using rnprog::CloseChild;
using rnprog::FindAction;
using rnprog::OpenFromTree;

void TypePasswordField(CQzDlg* dlg, int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(id));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Answers the prompt 835 with `text` (OK) or cancels it (empty text).
// Answers the next password dialog with `text` (cancels it when empty); then
// `next`, when given, prepares the answer to the dialog after it.
void AnswerPrompt(const QString& text, std::string* prompt = nullptr,
                  std::function<void()> next = {}) {
  WhenShown<CBbPasswordDlg>([text, prompt, next](CBbPasswordDlg* dlg) {
    if (prompt) {
      // A prompt too wide for its label (a long path) shows cut in the
      // middle, and whole in the label's tool tip.
      const auto* label = dlg->Item<QLabel>(CBbPasswordDlg::IDC_PROMPT);
      *prompt = (label->toolTip().isEmpty() ? label->text() : label->toolTip()).toStdString();
    }
    if (next) next();
    if (text.isEmpty()) {
      QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
      return;
    }
    TypePasswordField(dlg, CBbPasswordDlg::IDC_PASSWORD, text);
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
  });
}

TEST(ReportPasswordDlg, PromptAdmitsLettersAndDigitsAndComparesExactly) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbPasswordDlg dlg("资产负债表", "Abc123");
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.GetDlgItemText(CBbPasswordDlg::IDC_PROMPT), "“资产负债表”有密码保护");
  auto* edit = dlg.Item<CQzEdit>(CBbPasswordDlg::IDC_PASSWORD);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  dlg.grab().save("/tmp/qz_dlg835.png");

  // Only ASCII letters and digits go in, at most 20.
  TypePasswordField(&dlg, CBbPasswordDlg::IDC_PASSWORD, QStringLiteral("a b-c1"));
  QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
  QApplication::sendEvent(edit, &wide);
  EXPECT_EQ(edit->text().toStdString(), "abc1");
  TypePasswordField(&dlg, CBbPasswordDlg::IDC_PASSWORD, QStringLiteral("123456789012345678901"));
  EXPECT_EQ(edit->text().toStdString(), "12345678901234567890");

  struct Case {
    const char* typed;
    const char* message;
  };
  const Case cases[] = {{"", "请输入密码以进行验证。密码应区分大小写字母。"},
                        {"abc123", "输入的密码不正确。密码应区分大小写字母。"}};
  for (const Case& c : cases) {
    messages.shown.clear();
    TypePasswordField(&dlg, CBbPasswordDlg::IDC_PASSWORD, QString::fromUtf8(c.typed));
    dlg.OnOK();
    ASSERT_EQ(messages.shown.size(), 1u) << c.typed;
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_EQ(messages.shown[0].caption, "Ravonel软件");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
  }
  messages.shown.clear();
  TypePasswordField(&dlg, CBbPasswordDlg::IDC_PASSWORD, "Abc123");
  dlg.OnOK();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST(ReportPasswordDlg, ConfirmationComparesOnlyChangedPasswords) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  struct Case {
    const char *newRead, *newWrite, *read, *write, *message;
    int focus;
  };
  const Case cases[] = {
      {"r1", "w1", "x", "y", "确认的密码与先前输入的不一致。", CBbConfirmPasswordDlg::IDC_CONFIRM_WRITE},
      {"r1", "w1", "r1", "y", "确认的修改密码与先前输入的不一致。", CBbConfirmPasswordDlg::IDC_CONFIRM_WRITE},
      {"r1", "w1", "x", "w1", "确认的只读密码与先前输入的不一致。", CBbConfirmPasswordDlg::IDC_CONFIRM_READ},
      {"r1", "w1", "r1", "w1", "", 0},
      {"r1", "", "r1", "", "", 0},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    CBbConfirmPasswordDlg dlg(c.newRead, c.newWrite);
    dlg.show();
    QApplication::processEvents();
    const bool writeOn = *c.newWrite != 0;
    EXPECT_EQ(dlg.GetDlgItem(CBbConfirmPasswordDlg::IDC_CONFIRM_WRITE)->isEnabled(), writeOn);
    if (writeOn) TypePasswordField(&dlg, CBbConfirmPasswordDlg::IDC_CONFIRM_WRITE, c.write);
    TypePasswordField(&dlg, CBbConfirmPasswordDlg::IDC_CONFIRM_READ, c.read);
    if (c.focus == 0) dlg.grab().save("/tmp/qz_dlg837.png");
    dlg.OnOK();
    if (c.focus == 0) {
      EXPECT_TRUE(messages.shown.empty()) << c.read << c.write;
      EXPECT_EQ(dlg.result(), IDOK);
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.focus));
      EXPECT_TRUE(dlg.isVisible());
    }
  }
}

// 836 with the confirmation scripted.
class ScriptedSetDlg : public CBbSetPasswordDlg {
 public:
  using CBbSetPasswordDlg::CBbSetPasswordDlg;
  bool confirmAnswer = true;
  std::vector<std::pair<std::string, std::string>> asked;

 protected:
  bool RunConfirm(const std::string& newRead, const std::string& newWrite) override {
    asked.emplace_back(newRead, newWrite);
    return confirmAnswer;
  }
};

TEST(ReportPasswordDlg, SetDialogEnterMovesOnAndConfirmFollowsTheRules) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  {
    // Enter in the modify field moves to the read-only field; Enter there
    // moves on and makes "确认" the default; Enter never closes it.
    ScriptedSetDlg dlg("/data/资产负债表.RVN", "", "");
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetDlgItemText(CBbSetPasswordDlg::IDC_FILE), "/data/资产负债表.RVN");
    dlg.grab().save("/tmp/qz_dlg836.png");
    EXPECT_EQ(QApplication::focusWidget(), dlg.m_editWrite);
    QTest::keyClick(dlg.m_editWrite, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.m_editRead);
    QTest::keyClick(dlg.m_editRead, Qt::Key_Return);
    EXPECT_TRUE(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM)->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.asked.empty());
  }
  {
    // Once "确认" is the default, Enter in a password field still only moves
    // on: with both passwords cleared it does not remove the protection.
    ScriptedSetDlg dlg("", "r", "w");
    dlg.show();
    QApplication::processEvents();
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_WRITE, "");
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_READ, "");
    QTest::keyClick(dlg.m_editRead, Qt::Key_Return);
    ASSERT_TRUE(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM)->isDefault());
    for (CQzEdit* edit : {dlg.m_editWrite, dlg.m_editRead}) {
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_Return);
      EXPECT_NE(QApplication::focusWidget(), edit);
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_EQ(dlg.result(), 0);
    }
    EXPECT_EQ(dlg.m_strRead + dlg.m_strWrite, "rw");
  }
  {
    // Nothing changed: closes as cancelled.
    ScriptedSetDlg dlg("", "r", "w");
    dlg.show();
    QApplication::processEvents();
    QTest::mouseClick(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), IDCANCEL);
  }
  {
    // Both removed: OK at once, no confirmation.
    ScriptedSetDlg dlg("", "r", "w");
    dlg.show();
    QApplication::processEvents();
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_WRITE, "");
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_READ, "");
    QTest::mouseClick(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(dlg.asked.empty());
    EXPECT_EQ(dlg.m_strRead + dlg.m_strWrite, "");
  }
  {
    // A read-only password alone: No keeps the dialog open, Yes confirms
    // only the read-only password and the modify password takes it.
    ScriptedSetDlg dlg("", "", "");
    dlg.show();
    QApplication::processEvents();
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_READ, "Rd7");
    messages.queueAnswer(platform::MsgAnswer::No);
    QTest::mouseClick(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "黄牌警告：");
    EXPECT_EQ(messages.shown[0].defaultButton, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.m_editWrite);
    messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::mouseClick(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0], std::make_pair(std::string("Rd7"), std::string()));
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strRead, "Rd7");
    EXPECT_EQ(dlg.m_strWrite, "Rd7");
  }
  {
    // Only the modify password changed: only it is confirmed; a cancelled
    // confirmation keeps the dialog open.
    ScriptedSetDlg dlg("", "r", "w");
    dlg.confirmAnswer = false;
    dlg.show();
    QApplication::processEvents();
    TypePasswordField(&dlg, CBbSetPasswordDlg::IDC_WRITE, "W2");
    QTest::mouseClick(Button(&dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0], std::make_pair(std::string(), std::string("W2")));
    EXPECT_TRUE(dlg.isVisible());
  }
}

TEST(ReportPasswordDlg, ReportFileWithClearPasswordsOpensWithThem) {
  // Report files of other installations hold the passwords as typed; the
  // installed prompt asks for them.
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  const std::string path = home.home() + "/月报.RVN";
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 3, 2);
  sheet.m_strWritePsd = "Wr1";
  sheet.m_strReadPsd = "Rd2";
  ASSERT_TRUE(sheet.SaveFile(path));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Wr1"));
  file.close();

  QzrnInstallPasswordDialog();
  {
    CQzrnDoc doc;
    doc.m_bSaveToDb = false;
    // Wrong case: refused, and the dialog asked again is cancelled.
    AnswerPrompt("wr1", nullptr, [] { AnswerPrompt(""); });
    EXPECT_FALSE(doc.OpenFromFile(path));
    EXPECT_NE(messages.shown.size(), 0u);
  }
  {
    CQzrnDoc doc;
    doc.m_bSaveToDb = false;
    std::string prompt;
    AnswerPrompt("Wr1", &prompt);
    EXPECT_TRUE(doc.OpenFromFile(path));
    EXPECT_EQ(prompt, "“" + path + "”有密码保护");
    EXPECT_EQ(doc.m_data.m_strReadPsd, "Rd2");
  }
  QzrnSetPasswordPrompt({});
}

TEST(ReportPasswordProgram, PasswordsSetThroughTheMenuAreAskedWhenTheReportOpensAgain) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  QzrnSetPasswordPrompt({});  // the module's start-up installs dialog 835

  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  frame->resize(900, 600);

  CQzrnData sheet;
  QzrnSizeSheet(sheet, 4, 3);
  sheet.m_cellTexts[0] = "项目";
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, app.GetYearDatabase()));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);

  CQzrnChildFrm* child = OpenFromTree(tree, frame);
  ASSERT_NE(child, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(child->activeDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->isModified());

  // "报表加密..." from the menu: modify password "Wr1", read-only "Rd2".
  QAction* action = FindAction(frame->menuBar(), 43324);
  ASSERT_NE(action, nullptr);
  QAction* variables = FindAction(frame->menuBar(), 43119);
  ASSERT_NE(variables, nullptr);
  frame->updateCommandUi();
  platform::updateActions({action, variables});
  ASSERT_TRUE(action->isEnabled());
  EXPECT_TRUE(variables->isEnabled());
  bool confirmed = false;
  WhenShown<CBbSetPasswordDlg>([&](CBbSetPasswordDlg* dlg) {
    TypePasswordField(dlg, CBbSetPasswordDlg::IDC_WRITE, "Wr1");
    TypePasswordField(dlg, CBbSetPasswordDlg::IDC_READ, "Rd2");
    WhenShown<CBbConfirmPasswordDlg>([&](CBbConfirmPasswordDlg* confirm) {
      confirmed = true;
      TypePasswordField(confirm, CBbConfirmPasswordDlg::IDC_CONFIRM_WRITE, "Wr1");
      TypePasswordField(confirm, CBbConfirmPasswordDlg::IDC_CONFIRM_READ, "Rd2");
      QTest::mouseClick(Button(confirm, IDOK), Qt::LeftButton);
    });
    QTest::mouseClick(Button(dlg, CBbSetPasswordDlg::IDC_CONFIRM), Qt::LeftButton);
  });
  action->trigger();
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(doc->m_data.m_strWritePsd, "Wr1");
  EXPECT_EQ(doc->m_data.m_strReadPsd, "Rd2");
  EXPECT_TRUE(doc->isModified());

  // "打印页面设置(&L)..." from the menu: two fixed top rows, landscape.
  QAction* pageSetup = FindAction(frame->menuBar(), 57605);
  ASSERT_NE(pageSetup, nullptr);
  platform::updateActions({pageSetup});
  ASSERT_TRUE(pageSetup->isEnabled());
  WhenShown<CBbPageSetupDlg>([&](CBbPageSetupDlg* dlg) {
    dlg->grab().save("/tmp/qz_dlg831_program.png");
    TypePasswordField(dlg, CBbPageSetupDlg::IDC_FIX_TOP, "2");
    TypePasswordField(dlg, CBbPageSetupDlg::IDC_FIX_LEFT, "0");
    QWidget* landscape = dlg->GetDlgItem(CBbPageSetupDlg::IDC_LANDSCAPE);
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(6, landscape->height() / 2));
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
  });
  const QzSize paper = doc->m_data.m_sizePaper;
  pageSetup->trigger();
  EXPECT_EQ(doc->m_data.m_rectStatic.top, 2);
  EXPECT_EQ(doc->m_data.m_rectStatic.left, 0);
  EXPECT_EQ(doc->m_data.m_nPrintFlags, 2);
  EXPECT_EQ(doc->m_data.m_sizePaper.cx, paper.cy);  // stored as printed
  EXPECT_EQ(doc->m_data.m_sizePaper.cy, paper.cx);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_FALSE(doc->isModified());
  CloseChild(child);

  // Opening again asks for the modify password.
  std::string prompt;
  AnswerPrompt("Wr1", &prompt);
  child = OpenFromTree(tree, frame);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(prompt, "“资产负债表”有密码保护");
  doc = dynamic_cast<CQzrnDoc*>(child->activeDocument());
  EXPECT_FALSE(doc->m_bReadOnly);
  EXPECT_EQ(doc->m_data.m_rectStatic.top, 2);  // the page setup was saved too
  CloseChild(child);

  // Cancelled, it offers read-only, which asks for the read-only password.
  messages.shown.clear();
  messages.queueAnswer(platform::MsgAnswer::Yes);
  AnswerPrompt("", nullptr, [] { AnswerPrompt("Rd2"); });
  child = OpenFromTree(tree, frame);
  ASSERT_NE(child, nullptr);
  doc = dynamic_cast<CQzrnDoc*>(child->activeDocument());
  EXPECT_TRUE(doc->m_bReadOnly);
  // Neither the passwords nor the variables of a read-only report change.
  platform::updateActions({action, variables});
  EXPECT_FALSE(action->isEnabled());
  EXPECT_FALSE(variables->isEnabled());
  CloseChild(child);

  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
  QzrnSetPasswordPrompt({});
}

}  // namespace
