// The page setup dialog through its widgets: validation on OK, landscape,
// spins, line colours, region fonts, defaults and the paper list.

#include "ui/qz_page_setup_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"
#include "testsupport/active_window.h"
#include "ui/qz_font_dlg.h"

using namespace qz_page_setup_dlg;

namespace {

// The dialog with the font and colour dialogs answered by the test.
class TestDlg : public CQzPageSetupDlg {
 public:
  using CQzPageSetupDlg::CQzPageSetupDlg;
  // Records what the dialog offers, then answers through the references. On refusal both arguments
  // stay as they were.
  bool ChooseFont(LOGFONT& lf, int& color) override {
    fontAsked.push_back(lf);
    colorAsked.push_back(color);
    // Sampled while the font dialog would be open, to show that the page setup dialog locks its
    // buttons for that time.
    buttonsEnabledInside = GetDlgItem(IDOK)->isEnabled();
    if (!answerFont) return false;
    lf = fontAnswer;
    color = colorAnswer;
    return true;
  }
  bool ChooseColor(int& color) override {
    colorAsked.push_back(color);
    buttonsEnabledInside = GetDlgItem(kDefaults)->isEnabled();
    // Written even when the answer is a refusal, so the caller must go by the return value and
    // ignore the colour.
    color = colorAnswer;
    return answerColor;
  }
  std::vector<LOGFONT> fontAsked;
  std::vector<int> colorAsked;
  // buttonsEnabledInside starts as true, so a test expecting false also fails when the font or
  // colour dialog was never reached.
  bool answerFont = true, answerColor = true, buttonsEnabledInside = true;
  LOGFONT fontAnswer;
  int colorAnswer = 0;
};

class PageSetupDlgTest : public ::testing::Test {
 protected:
  PageSetupDlgTest() {
    // Stands in for the printer dialog: it keeps the request for the test to look at and answers
    // false, so no paper is chosen.
    app.printerDC = [this](std::array<int, 10>& r) {
      printerAsked.push_back(r);
      return false;
    };
  }
  // Opens the dialog (not modally) on the record.
  std::unique_ptr<TestDlg> open() {
    // The dialog works on a pointer to record, so tests can read its changes there directly. 301
    // is the number handed on when the defaults are asked for.
    auto dlg = std::make_unique<TestDlg>(&record, 301);
    dlg->show();
    return dlg;
  }
  static QLineEdit* edit(CQzDlg& dlg, int id) { return dlg.Item<QLineEdit>(id); }
  static void type(CQzDlg& dlg, int id, const QString& text) {
    QLineEdit* e = edit(dlg, id);
    // Selecting everything first makes the typed keys replace the old text. An empty text sends no
    // keys at all, so it needs the Delete key to clear the field.
    e->selectAll();
    QTest::keyClicks(e, text);
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  }
  static std::string text(CQzDlg& dlg, int id) { return edit(dlg, id)->text().toStdString(); }
  // Clicks OK; true when the dialog closed with IDOK.
  bool clickOk(CQzDlg& dlg) {
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
    // Both conditions are needed: a refused OK leaves the dialog visible, and a dialog closed in
    // another way has another result.
    return !dlg.isVisible() && dlg.result() == IDOK;
  }
  std::string lastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
  static std::string cell(CQzPageSetupDlg& dlg, int row, int column) {
    return dlg.RegionList()->GetItemText(row, column);
  }

  // Each fake is declared before the scope object that installs it, so it is uninstalled before it
  // is destroyed.
  FakeQzApp app;
  ScopedQzApp scopeApp{&app};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopeMessages{&messages};
  CQzPageSetup record;
  std::vector<std::array<int, 10>> printerAsked;
};

TEST_F(PageSetupDlgTest, OpensWithTheRecordInMillimetres) {
  // The record counts in tenths of a millimetre, so 43 appears as 4.3 and 155 as 15.5.
  record.PageRow = 43;
  record.PageLeft = 155;
  auto dlg = open();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Ravonel软件－页面设置");
  EXPECT_EQ(text(*dlg, kWidthEdit), "210.0");
  EXPECT_EQ(text(*dlg, kLengthEdit), "297.0");
  EXPECT_EQ(text(*dlg, kRowEdit), "4.3");
  EXPECT_EQ(text(*dlg, kLeftEdit), "15.5");
  EXPECT_EQ(text(*dlg, kTopEdit), "20.0");
  EXPECT_TRUE(dlg->Item<QRadioButton>(kPortrait)->isChecked());
  EXPECT_FALSE(dlg->Item<QRadioButton>(kLandscape)->isChecked());
  // OK without changes keeps the record.
  const CQzPageSetup before = record;
  EXPECT_TRUE(clickOk(*dlg));
  EXPECT_FALSE(record != before);
}

TEST_F(PageSetupDlgTest, ValidationMessagesAndFocus) {
  struct Case {
    int edit;
    QString text;
    std::string message;  // empty: OK passes
    int focus;
  };
  const std::string widthMsg = "无效的页面宽度，\n\n输入另一个数。";
  const std::string leftRight =
      "所给页面除去左右边距外，已没有打印区域，\n\n请重新调整页宽、页左边距和页右边距之间的长度。";
  const std::string headFoot =
      "所给页面除去页头和页脚长度已没有打印区域，\n\n请重新调整页长、页头和页脚之间的长度。";
  const std::string rowMsg = "打印行间距无效，\n\n输入另一个数。";
  struct Scenario {
    const char* name;
    std::vector<std::pair<int, QString>> texts;
    std::string message;
    int focus;
  };
  // OK wants at least 50 mm between the side margins and 10 mm between top and bottom: 60 - 5 - 5
  // = 50 passes and 60 - 6 - 5 = 49 fails; 30 - 10 - 10 = 10 passes and 30 - 15 - 6 = 9 fails. A
  // margin that by itself reaches the page size or beyond gets its own message instead. The texts
  // "21O" (with a letter O) and "1,5" must be refused whole, not read up to the first bad
  // character.
  const std::vector<Scenario> scenarios = {
      {"60/5/5 passes", {{kWidthEdit, "60"}, {kLeftEdit, "5"}, {kRightEdit, "5"}}, "", 0},
      {"60/6/5 fails", {{kWidthEdit, "60"}, {kLeftEdit, "6"}, {kRightEdit, "5"}}, leftRight, kWidthEdit},
      {"21O", {{kWidthEdit, "21O"}}, widthMsg, kWidthEdit},
      {"empty width", {{kWidthEdit, ""}}, widthMsg, kWidthEdit},
      {"width 1000", {{kWidthEdit, "1000"}}, widthMsg, kWidthEdit},
      {"width 9.9", {{kWidthEdit, "9.9"}}, widthMsg, kWidthEdit},
      {"length -5", {{kLengthEdit, "-5"}}, "无效的页面长度，\n\n输入另一个数。", kLengthEdit},
      {"row 0", {{kRowEdit, "0"}}, rowMsg, kRowEdit},
      {"row 0.1", {{kRowEdit, "0.1"}}, "", 0},
      {"30/10/10 passes", {{kLengthEdit, "30"}, {kTopEdit, "10"}, {kBottomEdit, "10"}}, "", 0},
      {"30/15/6 fails", {{kLengthEdit, "30"}, {kTopEdit, "15"}, {kBottomEdit, "6"}}, headFoot, kBottomEdit},
      {"top = length", {{kLengthEdit, "30"}, {kTopEdit, "30"}}, "无效的页头长度，\n\n输入另一个数。", kTopEdit},
      {"left beyond", {{kLeftEdit, "211"}}, "无效的页左边距，\n\n输入另一个数。", kLeftEdit},
      {"right bad", {{kRightEdit, "1,5"}}, "无效的页右边距，\n\n输入另一个数。", kRightEdit},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Record and messages start afresh, so each scenario changes the defaults only by its own
    // texts.
    record = CQzPageSetup();
    messages.shown.clear();
    auto dlg = open();
    for (const auto& [id, t] : s.texts) type(*dlg, id, t);
    const bool closed = clickOk(*dlg);
    if (s.message.empty()) {
      EXPECT_TRUE(closed) << lastMessage();
      EXPECT_TRUE(messages.shown.empty());
      continue;
    }
    EXPECT_FALSE(closed);
    // Checking stops at the first error: one message, and the focus goes to the field to correct.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, s.message);
    EXPECT_EQ(messages.shown[0].caption, "Ravonel软件-页面设置");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
    // The dialog's own focus widget is asked, as this holds even when its window is not the active
    // one.
    EXPECT_EQ(dlg->focusWidget(), dlg->GetDlgItem(s.focus));
    EXPECT_EQ(record.PageWidth, 2100);  // nothing written
  }
}

// Decimal texts such as 4.6 or 240.3 have no exact binary form, yet they must arrive as 46 and
// 2403, not one tenth lower. A margin of 0 is allowed, while an empty one is not.
TEST_F(PageSetupDlgTest, OkStoresTenthsOfMillimetres) {
  auto dlg = open();
  type(*dlg, kWidthEdit, "21.3");
  type(*dlg, kLengthEdit, "140");
  type(*dlg, kRowEdit, "4.6");
  type(*dlg, kTopEdit, "12.7");
  type(*dlg, kBottomEdit, "0");
  type(*dlg, kLeftEdit, "0");
  type(*dlg, kRightEdit, "");
  EXPECT_FALSE(clickOk(*dlg));  // an empty right margin is not valid
  type(*dlg, kRightEdit, "0");
  // 21.3 is no page width: 21.3 - 50 leaves nothing.
  EXPECT_FALSE(clickOk(*dlg));
  type(*dlg, kWidthEdit, "240.3");
  ASSERT_TRUE(clickOk(*dlg)) << lastMessage();
  EXPECT_EQ(record.PageWidth, 2403);
  EXPECT_EQ(record.PageLength, 1400);
  EXPECT_EQ(record.PageRow, 46);
  EXPECT_EQ(record.PageTop, 127);
  EXPECT_EQ(record.PageBottom, 0);
  // PageCopies holds the orientation in this record: 1 is portrait and 0 is landscape.
  EXPECT_EQ(record.PageCopies, 1);
}

TEST_F(PageSetupDlgTest, LandscapeOpensOnThePaperAndChecksThePrintedPage) {
  // In landscape the record keeps width and length as printed, that is exchanged. The dialog shows
  // the paper's own sizes and exchanges them back on OK, so opening and confirming must leave the
  // record unchanged.
  record.PageCopies = 0;
  record.PageWidth = 2970;  // printed width across
  record.PageLength = 2100;
  const CQzPageSetup before = record;
  {
    auto dlg = open();
    EXPECT_EQ(text(*dlg, kWidthEdit), "210.0");  // the paper's own
    EXPECT_EQ(text(*dlg, kLengthEdit), "297.0");
    EXPECT_TRUE(dlg->Item<QRadioButton>(kLandscape)->isChecked());
    EXPECT_TRUE(clickOk(*dlg));
    EXPECT_FALSE(record != before);
  }
  {
    // Left and right margins of 230 mm in all fit the printed width of
    // 297 mm, not the paper's own 210 mm.
    auto dlg = open();
    type(*dlg, kLeftEdit, "130");
    type(*dlg, kRightEdit, "120");
    EXPECT_FALSE(clickOk(*dlg));  // 297 - 50 < 250
    // 297 - 130 - 100 = 67 mm remain, enough for the 50 mm rule; on the paper's own 210 mm the
    // margins would not fit.
    type(*dlg, kRightEdit, "100");
    EXPECT_TRUE(clickOk(*dlg)) << lastMessage();
    EXPECT_EQ(record.PageLeft, 1300);
  }
  {
    // Top and bottom margins of 201 mm do not fit the printed length of
    // 210 mm, though they would fit the paper's own 297 mm.
    auto dlg = open();
    type(*dlg, kTopEdit, "100");
    type(*dlg, kBottomEdit, "101");
    // The refusal in the block before left its message behind, which must not be mistaken for the
    // one expected here.
    messages.shown.clear();
    // 210 - 100 - 101 = 9 mm, one short of the 10 that OK wants.
    EXPECT_FALSE(clickOk(*dlg));
    EXPECT_NE(lastMessage().find("页头和页脚"), std::string::npos);
    // Turned to portrait the same margins fit the 297 mm length.
    QTest::mouseClick(dlg->Item<QRadioButton>(kPortrait), Qt::LeftButton);
    EXPECT_FALSE(dlg->Item<QRadioButton>(kLandscape)->isChecked());
    // The side margins of 130 and 100 stored by the block before exceed the portrait width of 210
    // mm, so they have to shrink before OK can pass.
    type(*dlg, kLeftEdit, "20");
    type(*dlg, kRightEdit, "20");
    EXPECT_TRUE(clickOk(*dlg)) << lastMessage();
    EXPECT_EQ(record.PageCopies, 1);
    EXPECT_EQ(record.PageWidth, 2100);
    EXPECT_EQ(record.PageLength, 2970);
  }
}

// An arrow key on one orientation chooses the other, so that OK stores the
// orientation the user left the focus on.
TEST_F(PageSetupDlgTest, ArrowKeysChooseTheOrientationTheyMoveTo) {
  const struct {
    int from;
    Qt::Key key;
    int to;
    int copies;
  } cases[] = {
      {kPortrait, Qt::Key_Right, kLandscape, 0},
      {kPortrait, Qt::Key_Down, kLandscape, 0},
      {kLandscape, Qt::Key_Left, kPortrait, 1},
      {kLandscape, Qt::Key_Up, kPortrait, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Only the orientation is set for each case. Width and length carry over from the case before
    // and may be exchanged, which is harmless as both orders pass the checks.
    record.PageCopies = c.from == kPortrait ? 1 : 0;
    auto dlg = open();
    // The application's focus widget, checked below, is set only while one of its windows is
    // active.
    testsupport::MakeActiveWindow(dlg.get());
    auto* from = dlg->Item<QRadioButton>(c.from);
    ASSERT_TRUE(from->isChecked());
    from->setFocus();
    // The key goes to the window rather than to the button, so it takes the usual way through the
    // focused widget.
    QTest::keyClick(dlg->windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), dlg->GetDlgItem(c.to));
    EXPECT_TRUE(dlg->Item<QRadioButton>(c.to)->isChecked());
    EXPECT_FALSE(from->isChecked());
    ASSERT_TRUE(clickOk(*dlg)) << lastMessage();
    EXPECT_EQ(record.PageCopies, c.copies);
  }
}

TEST_F(PageSetupDlgTest, SpinsStepAndStopAtTheLimits) {
  auto dlg = open();
  auto spin = [&](int id, bool up) {
    auto* arrows = dlg->Item<CQzSpinArrows>(id);
    QTest::mouseClick(up ? arrows->upButton() : arrows->downButton(), Qt::LeftButton);
  };
  // One click moves a field by 0.1 mm, here from 20.0 to 20.1 and back down to 19.9.
  spin(kLeftSpin, true);
  EXPECT_EQ(text(*dlg, kLeftEdit), "20.1");
  spin(kLeftSpin, false);
  spin(kLeftSpin, false);
  EXPECT_EQ(text(*dlg, kLeftEdit), "19.9");

  type(*dlg, kTopEdit, "0");
  EXPECT_FALSE(dlg->Step(kTopSpin, false));  // a margin at 0.0 goes no lower
  // A refused step leaves the text as typed; it is not even rewritten as 0.0.
  EXPECT_EQ(text(*dlg, kTopEdit), "0");
  type(*dlg, kRowEdit, "0.1");
  EXPECT_FALSE(dlg->Step(kRowSpin, false));  // OK refuses a row spacing of 0
  EXPECT_TRUE(dlg->Step(kRowSpin, true));
  EXPECT_EQ(text(*dlg, kRowEdit), "0.2");

  // The left margin goes up while width - left - right stays positive.
  type(*dlg, kWidthEdit, "50");
  type(*dlg, kLeftEdit, "29.9");
  type(*dlg, kRightEdit, "20");
  // At 29.9 there is still 50 - 29.9 - 20 = 0.1 mm left, so the step passes. At 30.0 nothing is
  // left and both a larger margin and a smaller width are refused. This limit is wider than the 50
  // mm of OK, so a value reached by the arrows can still fail there.
  EXPECT_TRUE(dlg->Step(kLeftSpin, true));
  EXPECT_EQ(text(*dlg, kLeftEdit), "30.0");
  EXPECT_FALSE(dlg->Step(kLeftSpin, true));
  EXPECT_FALSE(dlg->Step(kWidthSpin, false));

  // Width and length stop where OK stops.
  type(*dlg, kWidthEdit, "998.9");
  // 999.0 is the largest width; the validation test has 1000 refused.
  EXPECT_TRUE(dlg->Step(kWidthSpin, true));
  EXPECT_FALSE(dlg->Step(kWidthSpin, true));
  EXPECT_EQ(text(*dlg, kWidthEdit), "999.0");
  type(*dlg, kLengthEdit, "10");
  type(*dlg, kTopEdit, "0");
  type(*dlg, kBottomEdit, "0");
  // With both margins at 0 the length stops at 10 mm, the least that OK accepts.
  EXPECT_FALSE(dlg->Step(kLengthSpin, false));
}

TEST_F(PageSetupDlgTest, RegionCellsAndFontEditing) {
  // The record is filled before open, because the cells are first built from it when the dialog
  // opens.
  record.lfHead.lfItalic = 1;
  record.lfText.lfItalic = 1;
  record.lfText.lfWeight = 700;
  record.lfTail.lfWeight = 700;
  record.lfTail.lfStrikeOut = 1;
  record.lfTail.lfUnderline = 1;
  // Colours keep red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000
  // would be blue.
  record.HeadColor = 0x0000FF;  // red
  record.TextColor = 0x123456;
  record.TailColor = 0x800080;
  auto dlg = open();
  CQzPageSetupList* list = dlg->RegionList();
  ASSERT_EQ(list->GetItemCount(), 4);
  ASSERT_EQ(list->GetColumnCount(), 7);
  // Rows follow lfTopic, lfHead, lfText and lfTail. The columns are region, face, style, size, two
  // marks for strikeout and underline, and colour. Weight 700 with italic gives 粗斜, either one
  // alone gives 粗体 or 斜体, and 0x123456 has no name of its own.
  const std::vector<std::vector<std::string>> expected = {
      {"标题", "黑体", "常规", "29", "×", "×", "黑色"},
      {"页头", "楷体_GB2312", "斜体", "14", "×", "×", "红色"},
      {"正文", record.lfText.lfFaceName, "粗斜", "14", "×", "×", "自定义色"},
      {"页脚", "楷体_GB2312", "粗体", "14", "√", "√", "紫色"},
  };
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 7; ++col) EXPECT_EQ(cell(*dlg, row, col), expected[row][col]) << row << "," << col;

  // The list refuses what makes no sense for four fixed rows.
  for (int id : {qz_list_cmd::kNew, qz_list_cmd::kDelete, qz_list_cmd::kCut, qz_list_cmd::kCopy,
                 qz_list_cmd::kPaste, qz_list_cmd::kSelectAll})
    EXPECT_FALSE(list->IsCommandAllowed(id)) << id;
  // The built menu belongs to the caller, so the test takes it into a unique_ptr.
  std::unique_ptr<QMenu> menu(list->BuildContextMenu());
  EXPECT_EQ(QzMenuFindCommand(menu.get(), qz_list_cmd::kCopy), nullptr);
  EXPECT_NE(QzMenuFindCommand(menu.get(), qz_list_cmd::kModify), nullptr);

  // Enter on the selected body row opens the font dialog on its font, even
  // through OK; the answer is written back and the row stays selected.
  dlg->fontAnswer = record.lfText;
  // A negative height is a character height; the cell shows it without the sign, so -20 reads 20.
  dlg->fontAnswer.lfHeight = -20;
  dlg->fontAnswer.lfFaceName = "仿宋_GB2312";
  dlg->fontAnswer.lfItalic = 0;
  dlg->colorAnswer = 0x00FF00;
  list->SetItemSelected(2, true);
  // The focus decides what OK means: with the list focused it opens the selected row's font,
  // otherwise it would confirm the dialog.
  list->reportView()->setFocus();
  dlg->OnCommand(IDOK);  // as Enter on the list does
  EXPECT_TRUE(dlg->isVisible());
  ASSERT_EQ(dlg->fontAsked.size(), 1u);
  EXPECT_EQ(dlg->fontAsked[0].lfWeight, 700);
  EXPECT_EQ(dlg->colorAsked[0], 0x123456);
  // The buttons are locked while the font dialog is open and must be free again afterwards, also
  // after a cancel, as checked at the end of this test.
  EXPECT_FALSE(dlg->buttonsEnabledInside);
  EXPECT_TRUE(dlg->GetDlgItem(IDOK)->isEnabled());
  // The font goes into the record at once, while the page setup dialog is still open and without
  // its OK.
  EXPECT_EQ(record.lfText.lfFaceName, "仿宋_GB2312");
  EXPECT_EQ(record.TextColor, 0x00FF00);
  EXPECT_EQ(cell(*dlg, 2, 1), "仿宋_GB2312");
  // The answer cleared italic but kept the weight of 700, so the style changes from 粗斜 to 粗体.
  EXPECT_EQ(cell(*dlg, 2, 2), "粗体");
  EXPECT_EQ(cell(*dlg, 2, 3), "20");
  EXPECT_EQ(cell(*dlg, 2, 6), "浅绿色");
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2});

  // Enter on the list itself opens the row as well.
  QTest::keyClick(list->reportView(), Qt::Key_Return);
  EXPECT_EQ(dlg->fontAsked.size(), 2u);
  EXPECT_TRUE(dlg->isVisible());

  // A cancelled font dialog changes nothing.
  dlg->answerFont = false;
  EXPECT_FALSE(dlg->EditRegionFont(0));
  EXPECT_EQ(record.lfTopic.lfFaceName, "黑体");
  EXPECT_TRUE(dlg->GetDlgItem(kDefaults)->isEnabled());
}

TEST_F(PageSetupDlgTest, DefaultsLineColoursAndPaperList) {
  // Plays the application's part in the defaults: it is handed the dialog's number and the
  // record's sFieldMode and may adjust the default record. The reset must therefore keep
  // sFieldMode, or the mode "2" would not arrive here.
  app.defaultPageSetup = [](int nFlag, const std::string& mode, CQzPageSetup* r) {
    if (nFlag == 301 && mode == "2") {
      r->PageCopies = 0;  // landscape on A4 (the paper's own width and length)
      r->PageLeft = 150;
    }
  };
  record.sFieldMode = "2";
  // Three departures from the defaults, in spacing, colour and face, which the button has to undo
  // both in the fields and in the list.
  record.PageRow = 80;
  record.TopicColor = 0xFF;
  record.lfTopic.lfFaceName = "宋体";
  auto dlg = open();
  QTest::mouseClick(dlg->Item<QPushButton>(kDefaults), Qt::LeftButton);
  EXPECT_EQ(text(*dlg, kRowEdit), "2.5");
  EXPECT_EQ(text(*dlg, kLeftEdit), "15.0");
  EXPECT_EQ(text(*dlg, kWidthEdit), "210.0");  // not exchanged: the paper's own
  EXPECT_TRUE(dlg->Item<QRadioButton>(kLandscape)->isChecked());
  EXPECT_EQ(cell(*dlg, 0, 1), "黑体");
  EXPECT_EQ(cell(*dlg, 0, 6), "黑色");
  EXPECT_TRUE(clickOk(*dlg)) << lastMessage();
  EXPECT_EQ(record.PageCopies, 0);
  // Only OK exchanges the sizes for landscape, so the 2100 by 2970 of the defaults becomes 2970 by
  // 2100 in the record.
  EXPECT_EQ(record.PageWidth, 2970);  // printed width across
  EXPECT_EQ(record.PageLength, 2100);

  auto second = open();
  auto* formLine = second->Item<CQzColorSwatch>(kFormLineSwatch);
  auto* outBox = second->Item<CQzColorSwatch>(kOutBoxSwatch);
  ASSERT_NE(formLine, nullptr);
  ASSERT_NE(outBox, nullptr);
  second->colorAnswer = 0x00FFFF;
  QTest::mouseClick(second->Item<QPushButton>(kOutBoxButton), Qt::LeftButton);
  EXPECT_FALSE(second->buttonsEnabledInside);
  EXPECT_TRUE(second->GetDlgItem(kDefaults)->isEnabled());
  // Line colours are stored at once, like the region fonts, without waiting for OK.
  EXPECT_EQ(record.OutBox, 0x00FFFF);
  EXPECT_EQ(outBox->GetColor(), 0x00FFFF);
  // The two swatches must not be mixed up: choosing the box colour leaves the form line black.
  EXPECT_EQ(formLine->GetColor(), 0);
  // The refused colour dialog still hands back 0x333333, which must reach neither the record nor
  // the swatch.
  second->answerColor = false;
  second->colorAnswer = 0x333333;
  QTest::mouseClick(second->Item<QPushButton>(kFormLineButton), Qt::LeftButton);
  EXPECT_EQ(record.FormLine, 0);
  ASSERT_EQ(second->colorAsked.size(), 2u);
  // The colour dialog is offered the current colour of its own line, not the one chosen last.
  EXPECT_EQ(second->colorAsked[1], 0);

  // The paper list asks the application with both sizes -1.
  const CQzPageSetup before = record;
  QTest::mouseClick(second->Item<QPushButton>(kPaperList), Qt::LeftButton);
  ASSERT_EQ(printerAsked.size(), 1u);
  // The two -1 ask for the choice of a paper instead of passing a size. The hook answers false, so
  // the record stays as it was.
  EXPECT_EQ(printerAsked[0], (std::array<int, 10>{-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(record != before);
}

TEST_F(PageSetupDlgTest, RegionFontThroughTheFontDialog) {
  // The plain dialog class, not TestDlg, so that the real font dialog opens.
  CQzPageSetupDlg dlg(&record, 301);
  dlg.show();
  bool seen = false;
  // EditRegionFont does not return until the font dialog closes, so the answer has to be queued
  // first; the timer then fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* font = qobject_cast<CQzFontDlg*>(QApplication::activeModalWidget());
    if (!font) return;
    seen = true;
    auto* size = font->Item<QComboBox>(CQzFontDlg::kSizeList);
    const int i = size->findText("20");
    size->setCurrentIndex(i);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it by hand.
    emit size->activated(i);
    font->OnCommand(IDOK);
  });
  EXPECT_TRUE(dlg.EditRegionFont(1));
  // Guards against a pass without the font dialog, since the queued function returns quietly when
  // it finds none.
  EXPECT_TRUE(seen);
  EXPECT_EQ(record.lfHead.lfHeight, -20);  // a character height, as the regions keep it
  EXPECT_EQ(record.lfHead.lfFaceName, "楷体_GB2312");
  // Only the size was chosen, so face and colour must come back as they went in.
  EXPECT_EQ(record.HeadColor, 0);
  EXPECT_EQ(cell(dlg, 1, 3), "20");
}

// Names are found by exact value with red in the low byte: 0x000080 is dark red and 0x800000 navy.
// One step away from white, 0xFFFFFE is already a custom colour.
TEST(PageSetupColors, NamesOfTheSixteenAndOthers) {
  EXPECT_EQ(QzPageSetupColorName(0), "黑色");
  EXPECT_EQ(QzPageSetupColorName(0x000080), "深红色");
  EXPECT_EQ(QzPageSetupColorName(0x800080), "紫色");
  EXPECT_EQ(QzPageSetupColorName(0x800000), "藏青色");
  EXPECT_EQ(QzPageSetupColorName(0xFFFF00), "浅青色");
  EXPECT_EQ(QzPageSetupColorName(0xC0C0C0), "银色");
  EXPECT_EQ(QzPageSetupColorName(0xFFFFFF), "白色");
  EXPECT_EQ(QzPageSetupColorName(0xFFFFFE), "自定义色");
}

// Leaves a picture for a person to look at. The test itself checks only that the dialog has a
// plausible width and that the file could be written, not that the labels are right.
TEST_F(PageSetupDlgTest, ScreenshotWithChineseLabels) {
  record.TextColor = 0x123456;
  record.FormLine = 0x808080;
  record.OutBox = 0x0000FF;
  auto dlg = open();
  // Lets pending layout and paint events run before the dialog is grabbed.
  QApplication::processEvents();
  const QImage shot = dlg->grab().toImage();
  EXPECT_GT(shot.width(), 400);
  EXPECT_TRUE(shot.save("/tmp/qz_page_setup_dlg.png"));
}

}  // namespace
