// Confirming a dialog while a typed edit holds only the start of a value:
// the dialog names the text, gives the edit the focus and takes nothing.
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/services/fakes.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"
#include "ui/tests/ui_test_support.h"

namespace {

enum { kAmount = 1000, kWeight = 1001, kCode = 1002, kNote = 1003 };

class FieldsDlg : public CQzDlg {
 public:
  FieldsDlg() : CQzDlg(812) {
    m_bEnterToNext = false;  // Enter takes OK
    SetDialogSize(200, 90);
    AddEdit(kAmount, 40, 5, 100, 12)->SetInputType("NUMBER", 13, 2);
    AddEdit(kWeight, 40, 20, 100, 12)->SetInputType("NUMBER 100 900", 3, 0);
    AddEdit(kCode, 40, 35, 100, 12)->SetInputType("CLASSNOSTRING", -1, 25);
    AddEdit(kNote, 40, 50, 100, 12)->SetInputType("MDBSTRING", 20);
    AddButton(IDOK, QStringLiteral("&S.确认"), 40, 70, 50, 14, true);
    AddButton(IDCANCEL, QStringLiteral("&X.取消"), 100, 70, 50, 14);
  }
  void DoDataExchange(bool save) override {
    if (save) ++exchanges;
  }
  bool CheckData() override {
    ++checks;
    return true;
  }
  int exchanges = 0;
  int checks = 0;
};

class DlgUnfinishedTest : public ::testing::Test {
 protected:
  uitest::ScopedAppFolder folder;
  platform::RecordingMessageService messages;
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
  static void Type(FieldsDlg& dlg, int id, const char* keys) {
    auto* edit = dlg.Item<CQzEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(keys));
    ASSERT_EQ(edit->GetWindowText(), keys);
  }
};

// Each way of confirming (the OK button, Enter, accept()) refuses a text
// that is only on its way to a value; what the field's final check takes
// closes the dialog.
TEST_F(DlgUnfinishedTest, UnfinishedTextIsNamedAndNothingIsTaken) {
  struct Case {
    int id;
    const char* typed;
    const char* message;
  } cases[] = {
      {kAmount, "-", "“-”还没有输完整！请输完整后再确认，或清空该栏。"},
      {kAmount, ".", "“.”还没有输完整！请输完整后再确认，或清空该栏。"},
      {kAmount, "-.", "“-.”还没有输完整！请输完整后再确认，或清空该栏。"},
      {kWeight, "5", "“5”不合适！"},  // below the lower bound 100
      {kCode, "1-", "“1-”还没有输完整！请输完整后再确认，或清空该栏。"},
  };
  const std::function<void(FieldsDlg&)> ways[] = {
      [](FieldsDlg& d) { QTest::mouseClick(d.Item<QPushButton>(IDOK), Qt::LeftButton); },
      [](FieldsDlg& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); },
      [](FieldsDlg& d) { d.accept(); },
  };
  for (const Case& c : cases) {
    for (std::size_t way = 0; way < std::size(ways); ++way) {
      SCOPED_TRACE(std::string(c.typed) + " way " + std::to_string(way));
      FieldsDlg dlg;
      dlg.show();
      ASSERT_NO_FATAL_FAILURE(Type(dlg, c.id, c.typed));
      dlg.GetDlgItem(kNote)->setFocus();
      messages.shown.clear();
      ways[way](dlg);
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_EQ(dlg.exchanges, 0);
      EXPECT_EQ(dlg.checks, 0);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.id));
      // The caret waits at the end to finish the value.
      auto* edit = dlg.Item<CQzEdit>(c.id);
      EXPECT_FALSE(edit->hasSelectedText());
      EXPECT_EQ(edit->cursorPosition(), static_cast<int>(edit->text().size()));
      QTest::keyClicks(edit, "150");
      ways[way](dlg);
      EXPECT_EQ(dlg.result(), IDOK);
      EXPECT_EQ(dlg.checks, 1);
    }
  }
}

// Empty fields, and values the program put there that the final check would
// not take (a stored weight of 0, a stored note with a quote), still confirm.
TEST_F(DlgUnfinishedTest, EmptyFieldsAndStoredValuesStillConfirm) {
  FieldsDlg dlg;
  dlg.SetDlgItemText(kWeight, "0");
  dlg.SetDlgItemText(kNote, "It's");
  dlg.show();
  ASSERT_EQ(dlg.GetDlgItemText(kNote), "It's");
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_TRUE(messages.shown.empty());
}

// A field the user cannot reach (disabled or hidden) does not hold the
// dialog open.
TEST_F(DlgUnfinishedTest, FieldOutOfReachDoesNotHoldTheDialog) {
  for (bool hide : {false, true}) {
    FieldsDlg dlg;
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Type(dlg, kAmount, "-"));
    if (hide)
      dlg.GetDlgItem(kAmount)->hide();
    else
      dlg.EnableDlgItem(kAmount, false);
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
  }
}

}  // namespace
