// The list page setup dialog 947: paper texts, the checks of button 1027,
// Enter that never closes it, and the settings it saves into the list's
// data file.

#include "ui/qz_list_page_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/qz_sys_cs.h"
#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"
#include "ui/qz_font_dlg.h"
#include "ui/tests/ui_test_support.h"

namespace {

TEST(ListPaperText, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    int width, length;  // length 7 = kept
  };
  for (const Case c : {Case{"1840 x 2600 16开", true, 1840, 2600},
                       Case{"1400 x 2030 大32开", true, 1400, 2030},
                       Case{"1000 x 400 自定义", true, 1000, 400},
                       Case{"  2100x2970", true, 2100, 2970}, Case{"2100", true, 2100, 7},
                       Case{"2100 宽", true, 2100, 7}, Case{"A4纸", false, 0, 7},
                       Case{"", false, 0, 7}, Case{"0123 x 300", false, 0, 7}}) {
    int width = 0, length = 7;
    EXPECT_EQ(QzParsePaperText(c.text, &width, &length), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(width, c.width) << c.text;
    }
    EXPECT_EQ(length, c.length) << c.text;
  }
  EXPECT_EQ(QzPaperText(2100, 2970), "2100 x 2970 A4纸");
  EXPECT_EQ(QzPaperText(1000, 400), "1000 x 400 自定义");
}

class ListPageDlgTest : public ::testing::Test {
 protected:
  ListPageDlgTest() {
    db.create(dir.file("list.lvd"));
    db.execute(qz_syscs::kCreateTable);
  }
  std::unique_ptr<CQzListPageDlg> open() {
    auto dlg = std::make_unique<CQzListPageDlg>(&db, 44, "科目列表");
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }
  int rowCount() {
    std::vector<CQzSysCs> rows;
    return CQzSysCs().ReadAll(9002, rows, &db);
  }
  qztest::TempDir dir{"qzlistpage"};
  platform::db::Database db;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopeMessages{&messages};
};

TEST_F(ListPageDlgTest, PaperAndOrientationRoundTrip) {
  {
    auto dlg = open();
    EXPECT_EQ(dlg->GetDlgItemText(qz_list_page_dlg::kTitle), "科目列表");
    EXPECT_EQ(dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->currentText().toStdString(), "2100 x 2970 A4纸");
    EXPECT_EQ(dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->count(), 8);
    EXPECT_TRUE(dlg->Item<QRadioButton>(qz_list_page_dlg::kPortrait)->isChecked());
    dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->setCurrentIndex(6);  // 1840 x 2600 16开
    QTest::mouseClick(dlg->Item<QRadioButton>(qz_list_page_dlg::kLandscape), Qt::LeftButton);
    EXPECT_FALSE(dlg->Item<QRadioButton>(qz_list_page_dlg::kPortrait)->isChecked());
    dlg->Item<CQzMultiEdit>(qz_list_page_dlg::kHead)->setPlainText("单位：甲\n日期：乙");
    ASSERT_TRUE(dlg->OnSave());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_TRUE(messages.shown.empty());
  }
  CQzListPageSetup stored;
  stored.m_nKey = 44;
  stored.Load(&db);
  EXPECT_EQ(stored.m_nOrientation, 1);
  EXPECT_EQ(stored.m_nWidth, 2600);  // loaded turned
  EXPECT_EQ(stored.m_nLength, 1840);
  EXPECT_EQ(stored.m_strHead, "单位：甲\r\n日期：乙");
  {
    // Opens with the paper as stored; OK leaves the values unchanged.
    auto dlg = open();
    EXPECT_EQ(dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->currentText().toStdString(), "1840 x 2600 16开");
    EXPECT_TRUE(dlg->Item<QRadioButton>(qz_list_page_dlg::kLandscape)->isChecked());
    EXPECT_EQ(dlg->Item<CQzMultiEdit>(qz_list_page_dlg::kHead)->toPlainText().toStdString(), "单位：甲\n日期：乙");
    ASSERT_TRUE(dlg->OnSave());
  }
  CQzListPageSetup again;
  again.m_nKey = 44;
  again.Load(&db);
  EXPECT_EQ(again.m_nWidth, 2600);
  EXPECT_EQ(again.m_nLength, 1840);
  EXPECT_EQ(again.m_strHead, stored.m_strHead);
}

TEST_F(ListPageDlgTest, ChecksKeepTheDialogOpen) {
  struct Case {
    const char* paper;
    int left, right, top, bottom;
    const char* message;
    int focus;
  };
  for (const Case c : {Case{"2100 x 2970", 1100, 1100, 200, 200, "纸张宽度无法与纸边距匹配！", qz_list_page_dlg::kLeft},
                       Case{"2100 x 2970", 200, 200, 1500, 1500, "纸张长度无法与纸边距匹配！", qz_list_page_dlg::kTop},
                       Case{"1000 x 400 自定义", 200, 200, 100, 100, "纸张太小！", qz_list_page_dlg::kPaper},
                       Case{"宽 2100", 200, 200, 200, 200, "未录入有效的纸张宽度！", qz_list_page_dlg::kPaper}}) {
    SCOPED_TRACE(c.message);
    messages.shown.clear();
    auto dlg = open();
    dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->setEditText(QString::fromUtf8(c.paper));
    dlg->SetDlgItemText(qz_list_page_dlg::kLeft, std::to_string(c.left));
    dlg->SetDlgItemText(qz_list_page_dlg::kRight, std::to_string(c.right));
    dlg->SetDlgItemText(qz_list_page_dlg::kTop, std::to_string(c.top));
    dlg->SetDlgItemText(qz_list_page_dlg::kBottom, std::to_string(c.bottom));
    EXPECT_FALSE(dlg->OnSave());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg->isVisible());
    QWidget* focus = dlg->focusWidget();
    QWidget* expected = dlg->GetDlgItem(c.focus);
    EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus));
    EXPECT_EQ(rowCount(), 0);
  }
}

TEST_F(ListPageDlgTest, LandscapeMarginsAreCheckedOnThePrintedPage) {
  struct Case {
    const char* paper;
    int left, right, top, bottom;
    const char* message;  // empty: saved
    int focus;
  };
  // Landscape A4 prints 2970 across and 2100 down; the wide paper 2794 across.
  for (const Case c : {Case{"3556 x 2794 宽行打印纸", 1500, 1500, 200, 200,
                            "纸张宽度无法与纸边距匹配！", qz_list_page_dlg::kLeft},
                       Case{"2100 x 2970 A4纸", 200, 200, 1100, 1100, "纸张长度无法与纸边距匹配！",
                            qz_list_page_dlg::kTop},
                       Case{"2100 x 2970 A4纸", 1100, 1100, 200, 200, "", 0}}) {
    SCOPED_TRACE(std::string(c.paper) + " " + std::to_string(c.left + c.right));
    messages.shown.clear();
    auto dlg = open();
    dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->setEditText(QString::fromUtf8(c.paper));
    QTest::mouseClick(dlg->Item<QRadioButton>(qz_list_page_dlg::kLandscape), Qt::LeftButton);
    dlg->SetDlgItemText(qz_list_page_dlg::kLeft, std::to_string(c.left));
    dlg->SetDlgItemText(qz_list_page_dlg::kRight, std::to_string(c.right));
    dlg->SetDlgItemText(qz_list_page_dlg::kTop, std::to_string(c.top));
    dlg->SetDlgItemText(qz_list_page_dlg::kBottom, std::to_string(c.bottom));
    if (*c.message == '\0') {
      EXPECT_TRUE(dlg->OnSave());
      EXPECT_TRUE(messages.shown.empty());
      CQzListPageSetup stored;
      stored.m_nKey = 44;
      stored.Load(&db);
      EXPECT_EQ(stored.m_nLeft, 1100);
      EXPECT_EQ(stored.m_nWidth, 2970);  // loaded turned
      continue;
    }
    EXPECT_FALSE(dlg->OnSave());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_TRUE(dlg->isVisible());
    QWidget* focus = dlg->focusWidget();
    QWidget* expected = dlg->GetDlgItem(c.focus);
    EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus));
    EXPECT_EQ(rowCount(), 0);
  }
}

// Answers the font dialog by picking a face and a colour.
class FontAnsweringDlg : public CQzListPageDlg {
 public:
  using CQzListPageDlg::CQzListPageDlg;
  int RunFontDialog(CQzFontDlg& dlg) override {
    ++asked;
    seenFace = dlg.m_lf.lfFaceName;
    dlg.m_lf.lfFaceName = "仿宋_GB2312";
    dlg.m_strFace = "仿宋_GB2312";
    dlg.m_bFaceChanged = true;
    dlg.m_crColor = 0x0000FF;
    dlg.m_bColorChanged = true;
    return IDOK;
  }
  int asked = 0;
  std::string seenFace;
};

TEST_F(ListPageDlgTest, FontButtonsChangeTheirRegion) {
  FontAnsweringDlg dlg(&db, 44, "科目列表");
  dlg.show();
  QApplication::processEvents();
  dlg.OnCommand(qz_list_page_dlg::kFonts[0]);  // title
  EXPECT_EQ(dlg.asked, 1);
  EXPECT_EQ(dlg.seenFace, "黑体");
  EXPECT_EQ(dlg.m_setup.m_fonts[0].lfFaceName, "仿宋_GB2312");
  EXPECT_EQ(dlg.m_setup.m_colors[0], 0x0000FF);
  EXPECT_EQ(dlg.m_setup.m_fonts[3], CQzListPageSetup::DefaultFont(3));
  ASSERT_TRUE(dlg.OnSave());
  CQzListPageSetup stored;
  stored.m_nKey = 44;
  stored.Load(&db);
  EXPECT_EQ(stored.m_fonts[0].lfFaceName, "仿宋_GB2312");
  EXPECT_EQ(stored.m_colors[0], 0x0000FF);
}

TEST_F(ListPageDlgTest, EnterNeverClosesAndTextsAreLimited) {
  auto dlg = open();
  dlg->activateWindow();
  dlg->GotoDlgCtrl(qz_list_page_dlg::kTitle);
  for (int i = 0; i < 40; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QAbstractButton*>(focus)) dlg->GotoDlgCtrl(qz_list_page_dlg::kTitle);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg.get(),
                    Qt::Key_Return);
  }
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(rowCount(), 0);
  // The title takes at most 200 bytes (a Chinese character counts 2).
  auto* title = dlg->Item<CQzEdit>(qz_list_page_dlg::kTitle);
  title->setFocus();
  title->clear();
  for (int i = 0; i < 120; ++i) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x8D26)));
    QApplication::sendEvent(title, &press);
  }
  EXPECT_EQ(title->text().size(), 100);
  EXPECT_EQ(dlg->Item<CQzEdit>(qz_list_page_dlg::kLeft)->GetInputType().substr(0, 6), "STRING");

  // A head whose stored form (lines joined by CR LF) is too wide is refused
  // with a message, before anything is written. (The box itself keeps such
  // a text out: its limit is lifted to put one in.)
  messages.shown.clear();
  title->SetWindowText("标题");
  auto* head = dlg->Item<CQzMultiEdit>(qz_list_page_dlg::kHead);
  head->setPlainText("");
  head->SetLimitText(0);
  head->setPlainText(QString(99, QChar(0x8D26)) + "\nx");
  head->SetLimitText(200);
  ASSERT_EQ(dlg->Item<CQzMultiEdit>(qz_list_page_dlg::kHead)->toPlainText().size(), 101);
  EXPECT_FALSE(dlg->OnSave());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(dlg->grab().save("/tmp/qz_list_page_dlg.png"));
}

// Head and foot are plain text: a text pasted (Ctrl+V), dropped or composed
// that would make one wider than its 200 bytes (a line break taking two, as
// stored) is taken as far as it fits, never half a Chinese character, and
// saved so; nothing is said.
TEST_F(ListPageDlgTest, AHeadOrFootBroughtInOverTheLimitKeepsWhatFits) {
  using How = uitest::BringBy;
  constexpr How kPaste = How::kPaste, kDrop = How::kDrop, kCompose = How::kCompose;
  struct Case {
    int id;
    const char* start;  // the caret at its end
    How how;
    QString brought;
    QString expected;
  };
  const QString han = QString(100, QChar(0x4E19));  // 200 bytes
  const Case cases[] = {
      {qz_list_page_dlg::kHead, "单位：", kPaste, han, "单位：" + han.left(97)},
      {qz_list_page_dlg::kHead, "", kPaste, "第一行\n" + han, "第一行\n" + han.left(96)},
      {qz_list_page_dlg::kHead, "", kCompose, han + han, han},
      // Each line break brought in takes two bytes too: 3 characters and 3
      // breaks take 12, so 94 more make 200.
      {qz_list_page_dlg::kHead, "", kPaste, "甲\n乙\n丙\n" + han, "甲\n乙\n丙\n" + han.left(94)},
      {qz_list_page_dlg::kFoot, "页脚", kDrop, han, "页脚" + han.left(98)},
      // The line break is stored as two bytes: x and 96 characters make 199,
      // one more would pass 200.
      {qz_list_page_dlg::kFoot, "甲\n乙", kPaste, "x" + han, "甲\n乙x" + han.left(96)},
  };
  auto dlg = open();
  std::string head, foot;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    auto* edit = dlg->Item<CQzMultiEdit>(c.id);
    edit->setFocus();
    edit->setPlainText(QString::fromUtf8(c.start));
    edit->moveCursor(QTextCursor::End);
    uitest::BringText(edit, c.how, c.brought);
    EXPECT_EQ(edit->toPlainText(), c.expected);
    (c.id == qz_list_page_dlg::kHead ? head : foot) = c.expected.toStdString();
  }
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_TRUE(dlg->OnSave());
  CQzListPageSetup stored;
  stored.m_nKey = 44;
  stored.Load(&db);
  auto crlf = [](std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
      text.replace(at, 1, "\r\n");
    return text;
  };
  EXPECT_EQ(stored.m_strHead, crlf(head));
  EXPECT_EQ(stored.m_strFoot, crlf(foot));
}

// Another program holds the list's data file while the dialog opens: the
// settings cannot be read, the message says so and the dialog closes, so
// that no OK writes the defaults it would show over the stored settings.
TEST_F(ListPageDlgTest, SettingsThatCannotBeReadAreNotOverwritten) {
  {
    auto dlg = open();
    dlg->Item<QComboBox>(qz_list_page_dlg::kPaper)->setCurrentIndex(6);  // 1840 x 2600 16开
    dlg->Item<CQzMultiEdit>(qz_list_page_dlg::kHead)->setPlainText("单位：甲");
    ASSERT_TRUE(dlg->OnSave());
  }
  const int stored = rowCount();
  ASSERT_GT(stored, 0);
  db.lockShared();
  sqlite3_busy_timeout(db.handle(), 20);
  platform::db::Database other;
  other.open(dir.file("list.lvd"));
  ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  messages.shown.clear();
  auto dlg = open();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  // The other program is done; a save from the dialog would now go through.
  ASSERT_EQ(sqlite3_exec(other.handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  QApplication::processEvents();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), IDCANCEL);
  if (dlg->isVisible()) dlg->OnSave();
  EXPECT_EQ(rowCount(), stored);
  CQzListPageSetup kept;
  kept.m_nKey = 44;
  kept.Load(&db);
  EXPECT_EQ(kept.m_strHead, "单位：甲");
  EXPECT_EQ(kept.m_nWidth, 1840);
}

}  // namespace
