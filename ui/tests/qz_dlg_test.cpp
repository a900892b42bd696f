// The dialog base: Enter routing, the OK path through CheckData, the
// context menu and help.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/services/fakes.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_ctrl.h"
#include "ui/tests/ui_test_support.h"

namespace {

// A dialog with two edits and OK/Cancel; CheckData refuses an empty name.
class NameDlg : public CQzDlg {
 public:
  explicit NameDlg(bool enterToNext) : CQzDlg(810) {
    m_bEnterToNext = enterToNext;
    SetDialogFont(QStringLiteral("宋体"), 9);
    SetDialogSize(200, 80);
    AddLabel(-1, QStringLiteral("名称:"), 5, 5, 30, 12);
    AddEdit(1000, 40, 5, 100, 12);
    AddEdit(1001, 40, 20, 100, 12);
    AddButton(IDOK, QStringLiteral("&S.确认"), 40, 60, 50, 14, true);
    AddButton(IDCANCEL, QStringLiteral("&X.取消"), 100, 60, 50, 14);
  }
  void DoDataExchange(bool save) override {
    CQzDlg::DoDataExchange(save);
    if (save) {
      name = GetDlgItemText(1000);
      note = GetDlgItemText(1001);
    } else {
      SetDlgItemText(1000, name);
      SetDlgItemText(1001, note);
    }
  }
  bool CheckData() override {
    ++checks;
    if (name.empty()) {
      GotoDlgCtrl(1000);
      return false;
    }
    return true;
  }
  void PrepareContextMenu(QMenu* popup) override {
    prepared = true;
    QAction* extra = popup->addAction(QStringLiteral("额外"));
    extra->setData(4999);
  }
  bool IsContextCommandEnabled(int id) override { return id != ID_QZ_BACKGROUND; }
  int TrackContextMenu(QMenu* menu, const QPoint&) override {
    ++tracked;
    for (QAction* a : menu->actions()) shownStates.emplace_back(a->data().toInt(), a->isEnabled());
    return 0;
  }
  std::string name, note;
  int checks = 0;
  int tracked = 0;
  bool prepared = false;
  std::vector<std::pair<int, bool>> shownStates;
};

class DlgTest : public ::testing::Test {
 protected:
  uitest::ScopedAppFolder folder;
  platform::RecordingMessageService messages;
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
};

TEST_F(DlgTest, ControlsAreFoundByIdAndPlacedInDialogUnits) {
  NameDlg dlg(true);
  ASSERT_NE(dlg.GetDlgItem(1000), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
  EXPECT_EQ(dlg.GetDlgCtrlID(dlg.GetDlgItem(1001)), 1001);
  EXPECT_NE(dlg.Item<CQzEdit>(1000), nullptr);
  const QRect r = dlg.DluToPixels(40, 5, 100, 12);
  EXPECT_EQ(dlg.GetDlgItem(1000)->geometry(), r);
  EXPECT_GT(r.width(), 100);  // dialog units are wider than pixels at 9 points
  EXPECT_EQ(dlg.size(), dlg.DluToPixels(0, 0, 200, 80).size());
}

// A label's mnemonic takes the focus to the control added after it, as in
// a dialog template: the label shows "(V)" underlined, not "&". A label
// with an id shows the program's text, "&" and all.
TEST_F(DlgTest, LabelMnemonicsFocusTheNextControl) {
  CQzDlg dlg(831);
  dlg.SetDialogFont(QStringLiteral("宋体"), 9);
  dlg.SetDialogSize(200, 100);
  QLabel* rows = dlg.AddLabel(-1, QStringLiteral("行分页(&V)"), 5, 5, 50, 10);
  QLabel* plain = dlg.AddLabel(-1, QStringLiteral("说明"), 5, 20, 50, 10);
  CQzEdit* edit = dlg.AddEdit(1000, 60, 20, 60, 12);
  QLabel* data = dlg.AddLabel(1001, QStringLiteral("A&B公司"), 5, 40, 80, 10);
  QLabel* given = dlg.AddLabel(-1, QStringLiteral("栏分页(&H)"), 5, 55, 50, 10);
  CQzEdit* other = dlg.AddEdit(1002, 60, 55, 60, 12);
  given->setBuddy(other);
  dlg.AddButton(IDOK, QStringLiteral("&S.确认"), 40, 80, 50, 14, true);
  dlg.show();
  EXPECT_EQ(rows->buddy(), edit);  // the frameless label after it takes no focus
  EXPECT_EQ(plain->buddy(), nullptr);
  EXPECT_EQ(data->buddy(), nullptr);
  EXPECT_EQ(given->buddy(), other);
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  other->setFocus();
  // Through the window, as a key press arrives, so that shortcuts apply.
  QTest::keyClick(dlg.windowHandle(), Qt::Key_V, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  uitest::saveShot(dlg.grab().toImage(), "label_mnemonics.png");
}

// A label shows a name of the user's as it is written: texts that look like
// markup are not read as markup, set at once or later by id.
TEST_F(DlgTest, LabelsShowMarkupAsItsCharacters) {
  CQzDlg dlg(832);
  dlg.SetDialogSize(300, 60);
  QLabel* first = dlg.AddLabel(-1, QStringLiteral("<b>甲公司</b>"), 5, 5, 280, 10);
  QLabel* named = dlg.AddLabel(1001, QString(), 5, 20, 280, 10);
  dlg.show();
  const char* names[] = {"<b>甲公司</b>", "<font color=red>乙</font>", "1001  &lt;丙&gt;",
                         "<i>丁</i>的<br>账户"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    dlg.SetDlgItemText(1001, name);
    EXPECT_EQ(dlg.GetDlgItemText(1001), name);
    // Shown as characters, the text takes its whole width.
    EXPECT_GE(named->sizeHint().width(), named->fontMetrics().horizontalAdvance(named->text()));
  }
  EXPECT_GE(first->sizeHint().width(), first->fontMetrics().horizontalAdvance(first->text()));
  uitest::saveShot(dlg.grab().toImage(), "label_markup.png");
}

TEST_F(DlgTest, EnterMovesOnWhenEnterToNextAndOkButtonCloses) {
  NameDlg dlg(true);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.GotoDlgCtrl(1000);
  QTest::keyClicks(dlg.GetDlgItem(1000), "abc");
  QTest::keyClick(dlg.GetDlgItem(1000), Qt::Key_Return);
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1001));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.checks, 0);
  // Enter on the focused OK button takes the OK path.
  dlg.GetDlgItem(IDOK)->setFocus();
  QTest::keyClick(dlg.GetDlgItem(IDOK), Qt::Key_Return);
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.name, "abc");
}

// A dialog opens with the focus on its first edit and that edit's text
// selected, as Tab would leave it: typing replaces the text the program put
// there (its caret is at the start). A dialog that places the focus keeps it.
TEST_F(DlgTest, TheFirstEditHasItsTextSelectedWhenTheDialogOpens) {
  NameDlg dlg(true);
  dlg.SetDlgItemText(1000, "abc");
  dlg.SetDlgItemText(1001, "def");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1000));
  EXPECT_EQ(dlg.Item<CQzEdit>(1000)->selectedText(), QStringLiteral("abc"));
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_EQ(dlg.GetDlgItemText(1000), "x");

  NameDlg placed(true);
  placed.SetDlgItemText(1001, "def");
  placed.Item<CQzEdit>(1001)->setFocus();
  placed.show();
  QApplication::setActiveWindow(&placed);
  EXPECT_EQ(QApplication::focusWidget(), placed.GetDlgItem(1001));
}

TEST_F(DlgTest, EnterTakesOkWhenEnterToNextIsOff) {
  NameDlg dlg(false);
  dlg.show();
  dlg.GotoDlgCtrl(1001);
  dlg.SetDlgItemText(1000, "x");
  QTest::keyClick(dlg.GetDlgItem(1001), Qt::Key_Return);
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(DlgTest, RefusedCheckDataKeepsTheDialogOpenWithMembersUpdated) {
  NameDlg dlg(false);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.SetDlgItemText(1001, "note");
  dlg.GotoDlgCtrl(1001);
  QTest::keyClick(dlg.GetDlgItem(1001), Qt::Key_Return);
  EXPECT_EQ(dlg.checks, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.note, "note");  // transferred before the check
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1000));
  // Escape cancels.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST_F(DlgTest, DoModalAnswersOkAndCancel) {
  NameDlg dlg(true);
  dlg.name = "preset";
  uitest::onNextModal([](QWidget* w) {
    auto* d = static_cast<CQzDlg*>(w);
    EXPECT_EQ(d->GetDlgItemText(1000), "preset");
    static_cast<QPushButton*>(d->GetDlgItem(IDOK))->click();
  });
  dlg.SetDlgItemText(1000, "preset");
  EXPECT_EQ(dlg.DoModal(), IDOK);
  NameDlg other(true);
  uitest::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->close(); });
  EXPECT_EQ(other.DoModal(), IDCANCEL);
}

TEST_F(DlgTest, ContextMenuOffersItsItemsThroughTheHooks) {
  NameDlg dlg(true);
  dlg.show();
  auto menu = dlg.CreateContextMenu();
  EXPECT_TRUE(dlg.prepared);
  std::vector<std::pair<int, bool>> states;
  std::vector<QString> texts;
  for (QAction* a : menu->actions()) {
    states.emplace_back(a->data().toInt(), a->isEnabled());
    texts.push_back(a->text());
  }
  const std::vector<std::pair<int, bool>> want = {
      {ID_QZ_HELP, true}, {ID_QZ_CALCULATOR, true}, {ID_QZ_BACKGROUND, false}, {4999, true}};
  EXPECT_EQ(states, want);
  EXPECT_EQ(texts[0], QStringLiteral("帮助(&H)\tF1"));
  EXPECT_EQ(texts[1], QStringLiteral("计算器\tF12"));
  EXPECT_EQ(texts[2], QStringLiteral("改变背景图案..."));

  // A mouse request inside the client area shows it; a keyboard request or
  // a point outside shows nothing.
  const QPoint inside(10, 10);
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, inside, dlg.mapToGlobal(inside));
  QApplication::sendEvent(&dlg, &mouse);
  EXPECT_EQ(dlg.tracked, 1);
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, inside, dlg.mapToGlobal(inside));
  QApplication::sendEvent(&dlg, &keyboard);
  const QPoint outside(-5, -20);
  QContextMenuEvent caption(QContextMenuEvent::Mouse, outside, dlg.mapToGlobal(outside));
  QApplication::sendEvent(&dlg, &caption);
  EXPECT_EQ(dlg.tracked, 1);
}

TEST_F(DlgTest, F1AndHelpCommandsOpenTheManualAtTheDialogsTopic) {
  platform::RecordingHelpService help;
  platform::ScopedHelpService scopedHelp(&help);
  NameDlg dlg(true);
  auto* list = new CQzListCtrl(&dlg);
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_F1);
  EXPECT_TRUE(dlg.OnCommand(ID_QZ_HELP));
  // The help item of a list's menu takes the topic of the dialog around it;
  // a list outside any dialog opens the contents.
  EXPECT_TRUE(list->OnCommand(qz_list_cmd::kHelp));
  CQzListCtrl alone;
  EXPECT_TRUE(alone.OnCommand(qz_list_cmd::kHelp));
  EXPECT_EQ(help.topics, (std::vector<std::string>{"dialog:810", "dialog:810", "dialog:810", ""}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DlgTest, WithoutAManualHelpSaysThatNoneIsInstalled) {
  NameDlg dlg(true);
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_F1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, platform::kNoHelpFile);
}

TEST_F(DlgTest, CalculatorCommandOpensDialog800WithoutSending) {
  NameDlg dlg(true);
  dlg.show();
  bool seen = false;
  uitest::onNextModal([&seen](QWidget* w) {
    auto* calc = qobject_cast<CQzCalcDlg*>(w);
    ASSERT_NE(calc, nullptr);
    seen = true;
    EXPECT_EQ(calc->m_nTemplateID, 800);
    EXPECT_FALSE(calc->GetDlgItem(CQzCalcDlg::kSend)->isEnabled());
    EXPECT_EQ(calc->GetDlgItemText(CQzCalcDlg::kExpression), "");
    calc->reject();
  });
  dlg.OnCommand(ID_QZ_CALCULATOR);
  EXPECT_TRUE(seen);
  // F12 on a control that is not an edit opens it too.
  seen = false;
  uitest::onNextModal([&seen](QWidget* w) {
    seen = qobject_cast<CQzCalcDlg*>(w) != nullptr;
    static_cast<QDialog*>(w)->reject();
  });
  QTest::keyClick(dlg.GetDlgItem(IDCANCEL), Qt::Key_F12);
  EXPECT_TRUE(seen);
}

// A save that fails (the year file busy in another program) must not leave
// through Qt's event loop, which ends the program: whichever way the command
// came, the failure is shown and the dialog stays open with its entries.
class FailingDlg : public NameDlg {
 public:
  FailingDlg() : NameDlg(false) {}
  bool CheckData() override { throw platform::db::Error(5, "数据库被锁定。"); }
  bool OnCommand(int id) override {
    if (id == 4999) throw std::runtime_error("磁盘已满。");
    return NameDlg::OnCommand(id);
  }
  int TrackContextMenu(QMenu*, const QPoint&) override { return 4999; }
};

TEST_F(DlgTest, AFailingCommandIsShownAndKeepsTheDialogOpen) {
  const std::vector<std::pair<const char*, std::function<void(FailingDlg&)>>> ways = {
      {"OK button", [](FailingDlg& d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }},
      {"Enter", [](FailingDlg& d) { QTest::keyClick(d.GetDlgItem(1001), Qt::Key_Return); }},
      {"accept", [](FailingDlg& d) { d.accept(); }},
      {"context menu",
       [](FailingDlg& d) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                 d.mapToGlobal(QPoint(2, 2)));
         QApplication::sendEvent(&d, &event);
       }},
  };
  for (const auto& [way, act] : ways) {
    SCOPED_TRACE(way);
    messages.shown.clear();
    FailingDlg dlg;
    dlg.show();
    dlg.GotoDlgCtrl(1001);
    dlg.SetDlgItemText(1000, "名称");
    act(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetDlgItemText(1000), "名称");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(way == std::string("context menu") ? "磁盘已满"
                                                                             : "数据库被锁定"),
              std::string::npos);
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  }
}

}  // namespace
