// The report format dialogs driven through their controls: captions,
// refused values with their messages and focus, spins at their limits and
// the results they return.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/services/fakes.h"
#include "platform/services/services.h"
#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"
#include "testsupport/active_window.h"
#include "ui/qz_color_popup.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup_dlg.h"

namespace {

// Opens the report format dialogs without a modal loop and works them with simulated keys and
// clicks, so a test can look at a dialog between two steps. Messages go to a recording service
// that SetUp installs and TearDown removes, which lets a refused value be checked by its text, the
// dialog still being open and the field that has the focus. After an accepted OK the tests read
// the result code and the members or GetResult of the dialog. The typing, clicking and spinning
// helpers find controls by their id.
class FormatDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
  // Gives the newest message and does not clear it, so a text from an earlier step stays until
  // another message arrives. An empty result means that nothing has been shown in this test.
  std::string LastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
  // Goes through real key events instead of setting the text, so the edit reacts as it does to a
  // user. The old content is selected and deleted first. A failed ASSERT leaves this helper but
  // not the test that called it.
  static void Type(CQzDlg& dlg, int id, const QString& text) {
    auto* edit = dlg.Item<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Clicks a radio button or check box on its indicator.
  static void Click(CQzDlg& dlg, int id) {
    QWidget* w = dlg.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    // Six pixels from the left edge lies on the indicator. The middle of a wide control with a
    // short caption may lie beyond the part that reacts to a click.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
  }
  static void ClickOk(CQzDlg& dlg) { QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton); }
  static void Spin(CQzDlg& dlg, int id, bool up) {
    auto* arrows = dlg.Item<CQzSpinArrows>(id);
    ASSERT_NE(arrows, nullptr) << id;
    // Presses the arrow button itself; a step refused at a limit shows up as an unchanged field,
    // not as a failure here.
    QTest::mouseClick(up ? arrows->upButton() : arrows->downButton(), Qt::LeftButton);
  }
  

  platform::RecordingMessageService messages;
};

TEST_F(FormatDlgTest, RowColumnDialogChecksItsLimits) {
  // Insert mode on a sheet of 895 rows: at most 5 rows more.
  CBbRowColDlg dlg(true, 895, 10, 3, 1);
  dlg.show();
  dlg.grab().save("/tmp/dlg825.png");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("行、栏操作"));
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_ROW_LABEL), "行处开始增加");
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_START_ROW), "4");
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_START_COL), "B");
  // The sheet may have 900 rows, so 895 leaves room for 5: 6 is refused with the dialog open and
  // the focus on the count, and 5 passes below.
  Type(dlg, CBbRowColDlg::IDC_ROWS, "6");
  ClickOk(dlg);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(LastMessage(), "企图增加的行数太多！");
  EXPECT_EQ(messages.shown.back().caption, "Ravonel软件");
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbRowColDlg::IDC_ROWS));
  Type(dlg, CBbRowColDlg::IDC_ROWS, "5");
  // A lower-case column one past the last is taken (append).
  Type(dlg, CBbRowColDlg::IDC_START_COL, "k");
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_START_COL), "K");
  ClickOk(dlg);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  // The result is counted from zero again, so the 4 in the field comes back as 3.
  EXPECT_EQ(dlg.m_nStartRow, 3);
  EXPECT_EQ(dlg.m_nStartCol, 10);
  EXPECT_EQ(dlg.m_nRowCount, 5);
}

TEST_F(FormatDlgTest, RowColumnDeleteModeRefusesTooManyRows) {
  CBbRowColDlg dlg(false, 10, 6, 2, 0);
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_COL_LABEL), "栏处开始删除");
  // The count spin climbs to 900 - 10 and no further.
  dlg.SetDlgItemText(CBbRowColDlg::IDC_ROWS, "889");
  EXPECT_TRUE(dlg.OnSpin(CBbRowColDlg::IDC_ROWS_SPIN, true));
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_ROWS), "890");
  EXPECT_FALSE(dlg.OnSpin(CBbRowColDlg::IDC_ROWS_SPIN, true));
  Spin(dlg, CBbRowColDlg::IDC_START_COL_SPIN, true);
  EXPECT_EQ(dlg.GetDlgItemText(CBbRowColDlg::IDC_START_COL), "B");
  // The spin's limit is not the limit of OK. Deletion starts at index 2 of 10 rows, which leaves 8
  // to delete: 9 is refused and 8 is taken.
  Type(dlg, CBbRowColDlg::IDC_ROWS, "9");
  ClickOk(dlg);
  EXPECT_EQ(LastMessage(), "企图删除的行数太多！");
  EXPECT_TRUE(dlg.isVisible());
  Type(dlg, CBbRowColDlg::IDC_ROWS, "8");
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_nRowCount, 8);
  EXPECT_EQ(dlg.m_nStartCol, 1);
  // A start row past the sheet.
  CBbRowColDlg bad(false, 10, 6, 2, 0);
  bad.show();
  Type(bad, CBbRowColDlg::IDC_START_ROW, "12");
  ClickOk(bad);
  EXPECT_EQ(LastMessage(), "开始行不合理！");
  EXPECT_EQ(bad.focusWidget(), bad.GetDlgItem(CBbRowColDlg::IDC_START_ROW));
  // The refusal left the dialog open, so it is closed without a result.
  bad.reject();
}

TEST_F(FormatDlgTest, SizeDialogRefusesTooWideColumnsAndTakesLowerCaseLetters) {
  // Columns of different widths: the width side opens kept.
  CBbSizeDlg dlg({1, 2, 3, 4}, 250, 80, false, true, {80, 80, 80, 80, 80}, {300, 250, 260, 270}, 5, 4);
  dlg.show();
  dlg.grab().save("/tmp/dlg829.png");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("行高列宽设置"));
  EXPECT_TRUE(dlg.Item<QRadioButton>(CBbSizeDlg::IDC_KEEP_WIDTH)->isChecked());
  // While the widths are kept, the field does not show the 250 passed in; that value appears as
  // 25.0 once the radio is cleared.
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_WIDTH), "20.0");
  EXPECT_FALSE(dlg.GetDlgItem(CBbSizeDlg::IDC_WIDTH)->isEnabled());
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_START_ROW), "3");
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_ROW_COUNT), "5 行");
  // The sum covers the four columns of the sheet, not just the range: 300 + 250 + 260 + 270 = 1080
  // tenths of a millimetre, or 10.8 cm.
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_SUM_WIDTHS), "10.8厘米");
  // Clearing the keep radio refills the columns and width from the range.
  Click(dlg, CBbSizeDlg::IDC_KEEP_WIDTH);
  EXPECT_FALSE(dlg.Item<QRadioButton>(CBbSizeDlg::IDC_KEEP_WIDTH)->isChecked());
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_START_COL), "B");
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_END_COL), "D");
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_WIDTH), "25.0");
  // Keep the heights; a width of 200.1 mm is refused.
  Click(dlg, CBbSizeDlg::IDC_KEEP_HEIGHT);
  // One tenth above the limit of 200 mm is refused; exactly 200 passes further down and comes back
  // as 2000.
  Type(dlg, CBbSizeDlg::IDC_WIDTH, "200.1");
  ClickOk(dlg);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(LastMessage(), "栏宽不合理！");
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSizeDlg::IDC_WIDTH));
  // Exactly 200 mm and a lower-case "b" as the first column.
  Type(dlg, CBbSizeDlg::IDC_WIDTH, "200");
  Type(dlg, CBbSizeDlg::IDC_START_COL, "b");
  Type(dlg, CBbSizeDlg::IDC_END_COL, "c");
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_range.left, 1);
  EXPECT_EQ(dlg.m_range.right, 2);
  EXPECT_EQ(dlg.m_nWidth, 2000);
  // The flags tell the caller which side to apply. Heights were set to be kept, so their flag is
  // false.
  EXPECT_TRUE(dlg.m_bSetWidths);
  EXPECT_FALSE(dlg.m_bSetHeights);
}

TEST_F(FormatDlgTest, SizeDialogRowChecksAndSpins) {
  CBbSizeDlg dlg({0, 0, 0, 1}, 300, 70, true, true, {70, 70}, {300}, 2, 1);
  dlg.show();
  Spin(dlg, CBbSizeDlg::IDC_END_ROW_SPIN, true);  // 2 is the last row: refused
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_END_ROW), "2");
  // One step is a tenth of a millimetre: 70 opens as 7.0 and becomes 7.1.
  Spin(dlg, CBbSizeDlg::IDC_HEIGHT_SPIN, true);
  EXPECT_EQ(dlg.GetDlgItemText(CBbSizeDlg::IDC_HEIGHT), "7.1");
  Type(dlg, CBbSizeDlg::IDC_END_ROW, "3");
  ClickOk(dlg);
  EXPECT_EQ(LastMessage(), "开始行或终止行不合理！");
  // The message covers both row fields, and the focus goes to the first of them even though the
  // end row is the one out of range.
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSizeDlg::IDC_START_ROW));
  Type(dlg, CBbSizeDlg::IDC_END_ROW, "2");
  Type(dlg, CBbSizeDlg::IDC_HEIGHT, "200.1");
  ClickOk(dlg);
  // The previous test kept the heights and got a message about the width alone; here the message
  // names both sizes and the focus points to the height.
  EXPECT_EQ(LastMessage(), "行高或栏宽不合理！");
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(CBbSizeDlg::IDC_HEIGHT));
  dlg.reject();
}

TEST_F(FormatDlgTest, AlignDialogWithMixedCodesAndSeveralAreas) {
  // The horizontal codes in the range differ and the vertical ones agree, so no horizontal button
  // is ticked while vertical code 1 is, at 1050.
  CBbAlignDlg dlg(3, 1, false, true, true);
  dlg.show();
  dlg.grab().save("/tmp/dlg826.png");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("对齐格式"));
  for (int id = 1041; id <= 1048; ++id) EXPECT_FALSE(dlg.Item<QRadioButton>(id)->isChecked()) << id;
  EXPECT_TRUE(dlg.Item<QRadioButton>(1050)->isChecked());
  // With several areas selected these five choices are disabled; the second dialog below, opened
  // for a single area, can use 1047 and 1052.
  for (int id : {1045, 1046, 1047, 1048, 1052}) EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
  // Confirming without a horizontal choice leaves the horizontal codes.
  Click(dlg, 1051);
  EXPECT_FALSE(dlg.Item<QRadioButton>(1050)->isChecked());
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  // With no horizontal button ticked the apply flag stays false, which tells the caller to leave
  // those codes alone.
  EXPECT_FALSE(dlg.m_bApplyHorz);
  EXPECT_TRUE(dlg.m_bApplyVert);
  EXPECT_EQ(dlg.m_nVert, 2);

  CBbAlignDlg span(0, 0, true, true, false);
  span.show();
  Click(span, 1047);
  Click(span, 1052);
  ClickOk(span);
  EXPECT_EQ(span.m_nHorz, 6);
  // The vertical codes do not simply follow the button numbers: 1050 stands for 1 and 1051 for 2,
  // but 1052 returns 4. The horizontal 1047 returns 6.
  EXPECT_EQ(span.m_nVert, 4);
  EXPECT_TRUE(span.m_bApplyHorz && span.m_bApplyVert);
}

// An arrow key on an alignment chooses the one it moves to within its
// group, so that OK applies the alignment the user left the focus on.
TEST_F(FormatDlgTest, AlignmentArrowKeysChooseWithinTheirGroup) {
  // Two cases step forward and two wrap from the first button to the last. Both codes are listed
  // because a key in one group must leave the other group at 0.
  const struct {
    int from;
    Qt::Key key;
    int to;
    int horz, vert;
  } cases[] = {
      {CBbAlignDlg::IDC_H_FIRST, Qt::Key_Down, CBbAlignDlg::IDC_H_FIRST + 1, 1, 0},
      {CBbAlignDlg::IDC_H_FIRST, Qt::Key_Up, CBbAlignDlg::IDC_H_LAST, 7, 0},
      {CBbAlignDlg::IDC_V_FIRST, Qt::Key_Right, CBbAlignDlg::IDC_V_FIRST + 1, 0, 1},
      {CBbAlignDlg::IDC_V_FIRST, Qt::Key_Left, CBbAlignDlg::IDC_V_LAST, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
    CBbAlignDlg dlg(0, 0, true, true, false);
    dlg.show();
    // Qt reports a focus widget only for the active window, so without this the focus check below
    // could not hold.
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    ASSERT_TRUE(from->isChecked());
    from->setFocus();
    // Sent to the window, not to the button, so the key finds its target through the focus, as it
    // does from a keyboard.
    QTest::keyClick(dlg.windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.to));
    EXPECT_TRUE(dlg.Item<QRadioButton>(c.to)->isChecked());
    EXPECT_FALSE(from->isChecked());
    ClickOk(dlg);
    EXPECT_EQ(dlg.m_nHorz, c.horz);
    EXPECT_EQ(dlg.m_nVert, c.vert);
  }
}

// The arrow keys on a line style move round the five styles and choose the
// one they reach, for the line type shown: OK applies the style with the focus.
TEST_F(FormatDlgTest, LineStyleArrowKeysChooseTheStyleTheyMoveTo) {
  const struct {
    int from;
    Qt::Key key;
    int to;
    int state;  // of the line type shown: 0 none .. 3 dotted, 4 kept
  } cases[] = {
      {CBbLineDlg::IDC_THIN, Qt::Key_Down, CBbLineDlg::IDC_THICK, 2},
      {CBbLineDlg::IDC_THIN, Qt::Key_Right, CBbLineDlg::IDC_THICK, 2},
      {CBbLineDlg::IDC_THIN, Qt::Key_Up, CBbLineDlg::IDC_NONE, 0},
      {CBbLineDlg::IDC_NONE, Qt::Key_Left, CBbLineDlg::IDC_KEEP, CBbLineDlg::kStateKeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
    CQzrnDoc::RangeLines v;
    CQzrnDoc::RangeLineFlags same;
    for (int i = 0; i < 4; ++i) {
      // The four sides get the same style and are flagged as agreeing, so the dialog opens with
      // the starting button ticked and not with the kept state.
      v.styles[i] = c.from == CBbLineDlg::IDC_THIN ? 1 : 0;
      same.styles[i] = same.colors[i] = true;
    }
    CBbLineDlg dlg(v, same);
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    ASSERT_TRUE(from->isChecked());
    from->setFocus();
    QTest::keyClick(dlg.windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.to));
    EXPECT_TRUE(dlg.Item<QRadioButton>(c.to)->isChecked());
    EXPECT_FALSE(from->isChecked());
    ClickOk(dlg);
    // The dialog holds a state per line type, and the key changes the one for the type being
    // shown.
    EXPECT_EQ(dlg.m_state[static_cast<std::size_t>(dlg.m_nType)], c.state);
  }
}

TEST_F(FormatDlgTest, NumberFormatDialogSpinsKeepAndText) {
  CBbNumFormatDlg dlg(2, 2, true);
  dlg.show();
  dlg.grab().save("/tmp/dlg833.png");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Ravonel软件"));
  EXPECT_EQ(dlg.GetDlgItemText(CBbNumFormatDlg::IDC_MIN), "2 位小数");
  EXPECT_FALSE(dlg.Item<QCheckBox>(CBbNumFormatDlg::IDC_KEEP)->isChecked());
  // The decimals cannot go below the minimum nor above 6.
  Spin(dlg, CBbNumFormatDlg::IDC_MAX_SPIN, false);
  EXPECT_EQ(dlg.m_nDec, 2);
  for (int i = 0; i < 6; ++i) Spin(dlg, CBbNumFormatDlg::IDC_MAX_SPIN, true);
  EXPECT_EQ(dlg.m_nDec, 6);
  EXPECT_EQ(dlg.GetDlgItemText(CBbNumFormatDlg::IDC_MAX), "6 位小数");
  Spin(dlg, CBbNumFormatDlg::IDC_MIN_SPIN, false);
  EXPECT_EQ(dlg.m_nMin, 1);
  // The minimum of 1 pads 123 to 123.0, and the maximum of 6 rounds 123.1234567 to 123.123457.
  // Values in between keep the decimals they have.
  EXPECT_EQ(dlg.PreviewLines(),
            (std::vector<std::string>{"123 --> 123.0", "123.1-->123.1", "123.12-->123.12", "123.123456-->123.123456",
                                      "123.1234567-->123.123457"}));
  // The fields cannot take the focus.
  EXPECT_EQ(dlg.GetDlgItem(CBbNumFormatDlg::IDC_MIN)->focusPolicy(), Qt::NoFocus);
  // 文字型 returns the minimum -1 and decimals 0.
  Click(dlg, CBbNumFormatDlg::IDC_TEXT);
  EXPECT_FALSE(dlg.GetDlgItem(CBbNumFormatDlg::IDC_MIN_SPIN)->isEnabled());
  ClickOk(dlg);
  int mn = 0, dec = 0;
  dlg.GetResult(mn, dec);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(dec, 0);
  EXPECT_FALSE(dlg.KeepsFormats());

  // Formats that differ open with 保持原状 on, which keeps them.
  CBbNumFormatDlg keep(0, 0, false);
  keep.show();
  EXPECT_TRUE(keep.Item<QCheckBox>(CBbNumFormatDlg::IDC_KEEP)->isChecked());
  EXPECT_FALSE(keep.GetDlgItem(CBbNumFormatDlg::IDC_MAX_SPIN)->isEnabled());
  ClickOk(keep);
  EXPECT_TRUE(keep.KeepsFormats());
}

// 数值型 and 文字型 are one choice: a click or an arrow key ticks one and
// clears the other, and OK returns the type left ticked.
TEST_F(FormatDlgTest, NumberFormatTypeIsOneChoiceByClickOrArrow) {
  // The minimum tells the types apart: -1 is text. A dialog opened as text and switched to number
  // returns 0, and a second click on the ticked number type leaves its 2 untouched.
  const struct {
    bool byKey;
    int from;
    int to;
    int minimum;
  } cases[] = {
      {false, CBbNumFormatDlg::IDC_NUMBER, CBbNumFormatDlg::IDC_TEXT, -1},
      {false, CBbNumFormatDlg::IDC_TEXT, CBbNumFormatDlg::IDC_NUMBER, 0},
      {false, CBbNumFormatDlg::IDC_NUMBER, CBbNumFormatDlg::IDC_NUMBER, 2},  // clicked again
      {true, CBbNumFormatDlg::IDC_NUMBER, CBbNumFormatDlg::IDC_TEXT, -1},
      {true, CBbNumFormatDlg::IDC_TEXT, CBbNumFormatDlg::IDC_NUMBER, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byKey << " " << c.from << " " << c.to);
    const bool text = c.from == CBbNumFormatDlg::IDC_TEXT;
    CBbNumFormatDlg dlg(text ? -1 : 2, text ? 0 : 2, true);
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    ASSERT_TRUE(from->isChecked());
    if (c.byKey) {
      from->setFocus();
      // Down serves both directions: with two buttons in the group, the step from the second wraps
      // to the first.
      QTest::keyClick(dlg.windowHandle(), Qt::Key_Down);
      EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.to));
    } else {
      Click(dlg, c.to);
    }
    for (int id : {CBbNumFormatDlg::IDC_NUMBER, CBbNumFormatDlg::IDC_TEXT})
      EXPECT_EQ(dlg.Item<QRadioButton>(id)->isChecked(), id == c.to) << id;
    ClickOk(dlg);
    // The start value 99 is not an expected minimum, so a GetResult that left it unwritten would
    // fail the check.
    int mn = 99, dec = 99;
    dlg.GetResult(mn, dec);
    EXPECT_EQ(mn, c.minimum);
  }
}

TEST_F(FormatDlgTest, LineDialogShowsKeptPartsAndReturnsTheChoice) {
  CQzrnDoc::RangeLines v;
  CQzrnDoc::RangeLineFlags same;
  for (int i = 0; i < 4; ++i) {
    v.styles[i] = 1;
    v.colors[i] = 0xC0C0C0;
    same.styles[i] = same.colors[i] = true;
  }
  // Inner styles agree, their colours differ.
  v.inner = 1;
  same.inner = true;
  same.innerColor = false;
  v.bk = 0xFFFFFF;
  same.bk = true;
  CBbLineDlg dlg(v, same);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("表线设置"));
  EXPECT_TRUE(dlg.Item<QPushButton>(CBbLineDlg::IDC_TOP)->isChecked());
  EXPECT_TRUE(dlg.Item<QRadioButton>(CBbLineDlg::IDC_THIN)->isChecked());
  QTest::mouseClick(dlg.Item<QPushButton>(CBbLineDlg::IDC_INNER), Qt::LeftButton);
  EXPECT_FALSE(dlg.Item<QPushButton>(CBbLineDlg::IDC_TOP)->isChecked());
  // Entries 0 to 3 belong to the four frame sides, and 4 to the inner lines just selected.
  EXPECT_FALSE(dlg.m_colorSet[4]);  // the swatch shows 保持原状
  dlg.grab().save("/tmp/dlg828.png");
  // Thick outer lines: every frame side.
  for (int id : {CBbLineDlg::IDC_TOP, CBbLineDlg::IDC_BOTTOM, CBbLineDlg::IDC_LEFT, CBbLineDlg::IDC_RIGHT}) {
    QTest::mouseClick(dlg.Item<QPushButton>(id), Qt::LeftButton);
    Click(dlg, CBbLineDlg::IDC_THICK);
  }
  EXPECT_FALSE(dlg.Item<QRadioButton>(CBbLineDlg::IDC_THIN)->isChecked());
  // The background from the colour popup under its swatch.
  rntest::WhenShown<CQzColorPopup>([](CQzColorPopup* popup) { popup->Choose(3); });
  QTest::mouseClick(dlg.GetDlgItem(CBbLineDlg::IDC_BK_COLOR), Qt::LeftButton);
  EXPECT_TRUE(dlg.m_bkSet);
  EXPECT_EQ(dlg.m_bk, CQzColorPopup::Colors()[3]);
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  CQzrnDoc::RangeLines out;
  CQzrnDoc::RangeLineFlags set;
  dlg.GetResult(out, set);
  for (int i = 0; i < 4; ++i) {
    // The four sides return thick, 2, while the inner lines, which were looked at but not changed,
    // return their style 1 and leave their colour flag unset.
    EXPECT_EQ(out.styles[i], 2);
    EXPECT_TRUE(set.styles[i]);
  }
  EXPECT_TRUE(set.inner);
  EXPECT_EQ(out.inner, 1);
  EXPECT_FALSE(set.innerColor);
  EXPECT_TRUE(set.bk);
  EXPECT_EQ(static_cast<std::uint32_t>(out.bk), CQzColorPopup::Colors()[3]);
}

}  // namespace
