// Dialog 831, the report page setup: values in and out, unit switching,
// the zoom list, spins, Ctrl+arrow in the break lists and the checks on OK.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <map>

#include "platform/services/fakes.h"
#include "report/bb_page_setup_dlg.h"
#include "testsupport/active_window.h"

namespace {

// Clicks a radio on its indicator.
void Click(CQzDlg* dlg, int id) {
  QWidget* w = dlg->GetDlgItem(id);
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

void TypeSetupField(CQzDlg* dlg, int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(id));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// A 10 x 6 sheet on A4 with 20 mm margins.
void Fill(CBbPageSetupDlg& dlg) {
  dlg.m_sizePaper = {2100, 2970};
  dlg.m_rcMargins = {200, 250, 200, 200};
  dlg.m_rcFixed = {1, 2, 0, 0};
  dlg.m_nScale = 100;
  dlg.m_nRows = 10;
  dlg.m_nCols = 6;
  dlg.m_rowHeights.assign(10, 80);
  dlg.m_colWidths.assign(6, 300);
  dlg.m_rowBreaks = {4};
  dlg.m_colBreaks = {3};
}

TEST(ReportPageSetupDlg, ShowsValuesSwitchesUnitsAndReturnsThem) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbPageSetupDlg dlg;
  Fill(dlg);
  dlg.show();
  QApplication::processEvents();
  dlg.grab().save("/tmp/qz_dlg831.png");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Ravonel软件--页面设置");
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_WIDTH), "210.00");
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_TOP), "25.00");
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_FIX_TOP), "2");
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_TABLE_WIDTH), "表宽+左右边距=22.0(厘米)");
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_TABLE_LENGTH), "表长+上下边距=12.5(厘米)");
  auto* zoom = dlg.Item<QComboBox>(CBbPageSetupDlg::IDC_ZOOM);
  EXPECT_EQ(zoom->count(), 79);
  EXPECT_EQ(zoom->currentIndex(), 18);
  EXPECT_EQ(zoom->currentText().toStdString(), "100％");
  auto* rows = dlg.Item<QListWidget>(CBbPageSetupDlg::IDC_ROW_BREAKS);
  auto* cols = dlg.Item<QListWidget>(CBbPageSetupDlg::IDC_COL_BREAKS);
  ASSERT_EQ(rows->count(), 10);
  EXPECT_TRUE(rows->item(4)->isSelected());
  EXPECT_EQ(cols->item(3)->text().toStdString(), "D");
  EXPECT_TRUE(cols->item(3)->isSelected());

  // 毫米 -> 厘米 -> 毫米; reading gives 0.1 mm either way.
  Click(&dlg, CBbPageSetupDlg::IDC_UNIT_CM);
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_WIDTH), "21.00");
  EXPECT_TRUE(dlg.Item<QRadioButton>(CBbPageSetupDlg::IDC_UNIT_CM)->isChecked());
  EXPECT_FALSE(dlg.Item<QRadioButton>(CBbPageSetupDlg::IDC_UNIT_MM)->isChecked());
  dlg.ReadFields(false);
  EXPECT_EQ(dlg.m_sizePaper[0], 2100);
  Click(&dlg, CBbPageSetupDlg::IDC_UNIT_CM);  // already chosen
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_WIDTH), "21.00");
  Click(&dlg, CBbPageSetupDlg::IDC_UNIT_MM);
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_WIDTH), "210.00");

  // Ctrl+Down toggles the row at the caret, then moves on.
  rows->setFocus();
  rows->setCurrentRow(6, QItemSelectionModel::NoUpdate);
  QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(rows->item(6)->isSelected());
  EXPECT_EQ(rows->currentRow(), 7);
  EXPECT_EQ(dlg.m_nFocusList, 1);

  // Landscape, across first, scale 50 %, new margins; OK returns them.
  Click(&dlg, CBbPageSetupDlg::IDC_LANDSCAPE);
  Click(&dlg, CBbPageSetupDlg::IDC_ACROSS_FIRST);
  zoom->setCurrentIndex(8);
  TypeSetupField(&dlg, CBbPageSetupDlg::IDC_LEFT, "15.5");
  dlg.grab().save("/tmp/qz_dlg831_changed.png");
  dlg.OnOK();
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_TRUE(dlg.m_bLandscape);
  EXPECT_FALSE(dlg.m_bPortrait);
  EXPECT_TRUE(dlg.m_bAcrossFirst);
  EXPECT_EQ(dlg.m_nScale, 50);
  EXPECT_EQ(dlg.m_rcMargins[0], 155);
  EXPECT_EQ(dlg.m_rowBreaks, (std::vector<int>{4, 6}));
  EXPECT_EQ(dlg.m_colBreaks, (std::vector<int>{3}));
  EXPECT_EQ(dlg.m_rcFixed, (std::array<int, 4>{1, 2, 0, 0}));
}

// An arrow key on one option of a pair (unit, orientation, order) chooses
// the other, so that OK keeps the option the user left the focus on.
TEST(ReportPageSetupDlg, ArrowKeysChooseTheOptionTheyMoveTo) {
  using D = CBbPageSetupDlg;
  const struct {
    int from;
    Qt::Key key;
    int to;
    bool D::*chosen;
  } cases[] = {
      {D::IDC_UNIT_MM, Qt::Key_Right, D::IDC_UNIT_CM, &D::m_bUnitCm},
      {D::IDC_PORTRAIT, Qt::Key_Down, D::IDC_LANDSCAPE, &D::m_bLandscape},
      {D::IDC_DOWN_FIRST, Qt::Key_Down, D::IDC_ACROSS_FIRST, &D::m_bAcrossFirst},
      {D::IDC_DOWN_FIRST, Qt::Key_Up, D::IDC_ACROSS_FIRST, &D::m_bAcrossFirst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    platform::RecordingMessageService messages;
    platform::ScopedMessageService scoped(&messages);
    CBbPageSetupDlg dlg;
    Fill(dlg);
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    auto* from = dlg.Item<QRadioButton>(c.from);
    ASSERT_TRUE(from->isChecked());
    from->setFocus();
    QTest::keyClick(dlg.windowHandle(), c.key);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.to));
    EXPECT_TRUE(dlg.Item<QRadioButton>(c.to)->isChecked());
    EXPECT_FALSE(from->isChecked());
    QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(dlg.*c.chosen);
  }
}

// The dialog counting the commands its option buttons run.
class CountingPageSetupDlg : public CBbPageSetupDlg {
 public:
  bool OnCommand(int id) override {
    ++runs[id];
    return CBbPageSetupDlg::OnCommand(id);
  }
  std::map<int, int> runs;
};

// One click on an option (by the mouse or by an arrow key) runs its command
// once.
TEST(ReportPageSetupDlg, EachOptionChosenRunsItsCommandOnce) {
  using D = CBbPageSetupDlg;
  const struct {
    int id;
    Qt::Key key;  // 0: a mouse click on the option; else the key on its partner
    int partner;
  } cases[] = {
      {D::IDC_UNIT_CM, Qt::Key(0), D::IDC_UNIT_MM},
      {D::IDC_UNIT_MM, Qt::Key(0), D::IDC_UNIT_CM},
      {D::IDC_LANDSCAPE, Qt::Key(0), D::IDC_PORTRAIT},
      {D::IDC_PORTRAIT, Qt::Key(0), D::IDC_LANDSCAPE},
      {D::IDC_ACROSS_FIRST, Qt::Key(0), D::IDC_DOWN_FIRST},
      {D::IDC_DOWN_FIRST, Qt::Key(0), D::IDC_ACROSS_FIRST},
      {D::IDC_UNIT_CM, Qt::Key_Right, D::IDC_UNIT_MM},
      {D::IDC_LANDSCAPE, Qt::Key_Down, D::IDC_PORTRAIT},
      {D::IDC_ACROSS_FIRST, Qt::Key_Down, D::IDC_DOWN_FIRST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " key " << c.key);
    CountingPageSetupDlg dlg;
    Fill(dlg);
    dlg.show();
    testsupport::MakeActiveWindow(&dlg);
    if (c.key == Qt::Key(0)) {
      Click(&dlg, c.partner);  // first choose the partner, so the click changes the option
      dlg.runs.clear();
      Click(&dlg, c.id);
    } else {
      dlg.GetDlgItem(c.partner)->setFocus();
      QTest::keyClick(dlg.windowHandle(), c.key);
    }
    EXPECT_EQ(dlg.runs, (std::map<int, int>{{c.id, 1}}));
    EXPECT_TRUE(dlg.Item<QRadioButton>(c.id)->isChecked());
    EXPECT_FALSE(dlg.Item<QRadioButton>(c.partner)->isChecked());
  }
}

// In centimetres the texts read back to the tenth of a millimetre they
// show, also where their product in binary falls a hair short (2.01 x 100).
TEST(ReportPageSetupDlg, CentimetreTextsReadBackWithoutLosingATenth) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbPageSetupDlg dlg;
  Fill(dlg);
  dlg.m_sizePaper = {2010, 2970};
  dlg.m_rcMargins = {201, 115, 57, 29};
  dlg.show();
  QApplication::processEvents();
  Click(&dlg, CBbPageSetupDlg::IDC_UNIT_CM);
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_LEFT), "2.01");
  dlg.OnOK();
  ASSERT_EQ(dlg.result(), IDOK) << (messages.shown.empty() ? "" : messages.shown.front().text);
  EXPECT_EQ(dlg.m_sizePaper, (std::array<int, 2>{2010, 2970}));
  EXPECT_EQ(dlg.m_rcMargins, (std::array<int, 4>{201, 115, 57, 29}));

  CBbPageSetupDlg typed;
  Fill(typed);
  typed.show();
  QApplication::processEvents();
  Click(&typed, CBbPageSetupDlg::IDC_UNIT_CM);
  TypeSetupField(&typed, CBbPageSetupDlg::IDC_TOP, "1.15");
  TypeSetupField(&typed, CBbPageSetupDlg::IDC_RIGHT, "2.019");  // beyond 0.1 mm: cut
  typed.OnOK();
  ASSERT_EQ(typed.result(), IDOK);
  EXPECT_EQ(typed.m_rcMargins[1], 115);
  EXPECT_EQ(typed.m_rcMargins[2], 201);
}

TEST(ReportPageSetupDlg, RefusesBadValuesWithTheFocusOnTheField) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  struct Case {
    int field;
    const char* text;
    const char* message;
    int focus;
    std::size_t refused = 0;  // typed characters the field refuses, each told
  };
  const Case cases[] = {
      {CBbPageSetupDlg::IDC_WIDTH, "abc", "纸张宽度不合理！", CBbPageSetupDlg::IDC_WIDTH, 3},
      // Paper longer than a report keeps: 9999 mm.
      {CBbPageSetupDlg::IDC_WIDTH, "9999.1", "纸张宽度不合理！", CBbPageSetupDlg::IDC_WIDTH},
      {CBbPageSetupDlg::IDC_LENGTH, "20000", "纸张长度不合理！", CBbPageSetupDlg::IDC_LENGTH},
      {CBbPageSetupDlg::IDC_LEFT, "200", "纸张宽、页面左边距、右边距三个数字互相矛盾！",
       CBbPageSetupDlg::IDC_WIDTH},
      {CBbPageSetupDlg::IDC_TOP, "280", "纸张长、页面上边距、下边距三个数字互相矛盾！",
       CBbPageSetupDlg::IDC_LENGTH},
      {CBbPageSetupDlg::IDC_FIX_TOP, "11", "上边固定行数不合理！", CBbPageSetupDlg::IDC_FIX_TOP},
      // Fixed rows that leave no body row.
      {CBbPageSetupDlg::IDC_FIX_TOP, "10", "上边固定行数、下边固定行数、总行数三个数字互相矛盾！",
       CBbPageSetupDlg::IDC_FIX_TOP},
      {CBbPageSetupDlg::IDC_FIX_LEFT, "6", "左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！",
       CBbPageSetupDlg::IDC_FIX_LEFT},
      {CBbPageSetupDlg::IDC_FIX_RIGHT, "7", "右边固定栏数不合理！", CBbPageSetupDlg::IDC_FIX_RIGHT},
      {CBbPageSetupDlg::IDC_FIX_TOP, "5", "上边固定参照行不能选为行分页线！",
       CBbPageSetupDlg::IDC_ROW_BREAKS},
      {CBbPageSetupDlg::IDC_FIX_BOTTOM, "6", "下边固定参照行不能选为行分页线！",
       CBbPageSetupDlg::IDC_ROW_BREAKS},
      {CBbPageSetupDlg::IDC_FIX_LEFT, "4", "左边固定参照栏不能选为栏分页线！",
       CBbPageSetupDlg::IDC_COL_BREAKS},
      {CBbPageSetupDlg::IDC_FIX_RIGHT, "3", "右边固定参照栏不能选为栏分页线！",
       CBbPageSetupDlg::IDC_COL_BREAKS},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    CBbPageSetupDlg dlg;
    Fill(dlg);
    dlg.show();
    QApplication::processEvents();
    TypeSetupField(&dlg, c.field, QString::fromUtf8(c.text));
    for (std::size_t i = 0; i < c.refused && i < messages.shown.size(); ++i)
      EXPECT_EQ(messages.shown[i].text, std::string("字符“") + c.text[i] + "”不能用在这里。");
    dlg.OnOK();
    ASSERT_EQ(messages.shown.size(), 1u + c.refused) << c.message;
    EXPECT_EQ(messages.shown.back().text, c.message);
    EXPECT_EQ(messages.shown.back().caption, "Ravonel软件");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.focus)) << c.message;
  }
  // Adjacent break lines.
  messages.shown.clear();
  CBbPageSetupDlg dlg;
  Fill(dlg);
  dlg.m_rowBreaks = {4, 5};
  dlg.show();
  QApplication::processEvents();
  dlg.OnOK();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "行分页线不能连续！");
}

TEST(ReportPageSetupDlg, LengthsTooGreatToHoldAreRefusedInCentimetres) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  struct Case {
    const char* width;
    const char* left;
    const char* right;
    const char* top;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      // Each margin fits an integer of 0.1 mm, their sum does not.
      {"999", "21474836", "21474836", "2", "纸张宽、页面左边距、右边距三个数字互相矛盾！",
       CBbPageSetupDlg::IDC_WIDTH},
      {"99999999", "1", "1", "2", "纸张宽度不合理！", CBbPageSetupDlg::IDC_WIDTH},
      {"21", "1", "1", "99999999", "页面上边距不合理！", CBbPageSetupDlg::IDC_TOP},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    CBbPageSetupDlg dlg;
    Fill(dlg);
    dlg.show();
    QApplication::processEvents();
    Click(&dlg, CBbPageSetupDlg::IDC_UNIT_CM);
    TypeSetupField(&dlg, CBbPageSetupDlg::IDC_WIDTH, c.width);
    TypeSetupField(&dlg, CBbPageSetupDlg::IDC_LEFT, c.left);
    TypeSetupField(&dlg, CBbPageSetupDlg::IDC_RIGHT, c.right);
    TypeSetupField(&dlg, CBbPageSetupDlg::IDC_TOP, c.top);
    messages.shown.clear();  // the beeps of fields left not fitting are no messages
    dlg.OnOK();
    ASSERT_EQ(messages.shown.size(), 1u) << c.message;
    EXPECT_EQ(messages.shown.back().text, c.message);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(c.focus)) << c.message;
  }
}

TEST(ReportPageSetupDlg, SpinsStopAtTheirLimits) {
  CBbPageSetupDlg dlg;
  Fill(dlg);
  dlg.m_sizePaper = {1000, 2970};
  dlg.m_rcMargins = {500, 250, 500, 200};
  dlg.m_rcFixed = {0, 3, 0, 0};
  dlg.m_nScale = 102;  // not a step of the list: the item below
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.Item<QComboBox>(CBbPageSetupDlg::IDC_ZOOM)->currentIndex(), 18);
  // 100 mm with 50 + 50 margins does not fit strictly: lowering is refused.
  EXPECT_FALSE(dlg.OnSpin(CBbPageSetupDlg::IDC_WIDTH_SPIN, false));
  EXPECT_FALSE(dlg.OnSpin(CBbPageSetupDlg::IDC_LEFT_SPIN, true));
  EXPECT_TRUE(dlg.OnSpin(CBbPageSetupDlg::IDC_WIDTH_SPIN, true));
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_WIDTH), "100.10");
  // 10 rows, 3 fixed at the top: the bottom count stops at 7.
  int steps = 0;
  while (dlg.OnSpin(CBbPageSetupDlg::IDC_FIX_BOTTOM_SPIN, true)) ++steps;
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(dlg.GetDlgItemText(CBbPageSetupDlg::IDC_FIX_BOTTOM), "7");
  EXPECT_FALSE(dlg.OnSpin(CBbPageSetupDlg::IDC_FIX_LEFT_SPIN, false));
}

}  // namespace
