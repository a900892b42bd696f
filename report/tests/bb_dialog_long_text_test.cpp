// Report dialogs filled with the longest texts they take: a report name of
// 60 bytes, a deep file path. What the user needs to read stays in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_password_dlg.h"
#include "report/bb_save_dlg.h"
#include "report/bb_sum.h"
#include "report/bb_sum_dlg.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/widget_text.h"
#include "ui/qz_edit.h"

namespace {

using testsupport::EditHolds;
using testsupport::LabelShowsAll;

// 30 Chinese characters: the 60 bytes a report name may have.
const std::string kLongName = "资产负债表合并二零二六年第一季度分公司汇总明细资产负债表补";

// Fills report dialogs with very long texts and checks what the user can still read. A dialog is
// shown, pending events are processed so that layout and fitting can take effect, and the
// control's text is then compared with its expected ends, its tool tip and the room it has. The
// save and calculation tests also lend a fake application through QzSetApp and withdraw it at the
// end, while the sum test works a modal dialog from a callback.
TEST(ReportDialogLongTexts, PasswordPromptAndFileKeepTheirEndsInSight) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  {
    CBbPasswordDlg dlg(kLongName, "a");
    dlg.show();
    QApplication::processEvents();
    auto* prompt = dlg.Item<QLabel>(CBbPasswordDlg::IDC_PROMPT);
    // The sentence as it reads unshortened. The label may lose characters between its ends, so
    // both ends are compared separately and the tool tip has to carry the whole.
    const QString full = QString::fromStdString("“" + kLongName + "”有密码保护");
    EXPECT_TRUE(LabelShowsAll(prompt)) << prompt->text().toStdString();
    EXPECT_TRUE(prompt->text().endsWith(QStringLiteral("”有密码保护")));
    EXPECT_TRUE(prompt->text().startsWith(QStringLiteral("“资产负债表")));
    EXPECT_EQ(prompt->toolTip(), full);
  }
  {
    const std::string path = "/home/会计/报表/二零二六年度/合并报表/分公司/" + kLongName + ".RVN";
    CBbSetPasswordDlg dlg(path, "", "");
    dlg.show();
    QApplication::processEvents();
    auto* file = dlg.Item<QLabel>(CBbSetPasswordDlg::IDC_FILE);
    EXPECT_TRUE(LabelShowsAll(file)) << file->text().toStdString();
    // The end of the name with its extension and the root of the path must both survive, so the
    // cut has to fall between them.
    EXPECT_TRUE(file->text().endsWith(QStringLiteral("补.RVN")));
    EXPECT_TRUE(file->text().startsWith(QStringLiteral("/home")));
    EXPECT_EQ(file->toolTip().toStdString(), path);
  }
  // A short text is shown as it is, without a tool tip.
  CBbPasswordDlg dlg("资产负债表", "a");
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.GetDlgItemText(CBbPasswordDlg::IDC_PROMPT), "“资产负债表”有密码保护");
  EXPECT_TRUE(dlg.Item<QLabel>(CBbPasswordDlg::IDC_PROMPT)->toolTip().isEmpty());
}

// A report name of 60 bytes that looks like markup: the fitted prompt and
// its tool tip both show the characters as written.
TEST(ReportDialogLongTexts, ToolTipOfAFittedNameShowsItsCharacters) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  // The 46 counts two bytes for a Chinese character, 23 of them. The first three tails below add
  // 12, 10 and 12 bytes, so those names come to 58, 56 and 58 by that count, within the limit of
  // 60.
  const std::string stem = "资产负债表合并二零二六年第一季度分公司汇总明细";  // 46 bytes
  for (const std::string& name :
       {stem + "<b>x</b>报表", stem + "A&lt;B报表", stem + "<br>表一报表", kLongName}) {
    SCOPED_TRACE(name);
    CBbPasswordDlg dlg(name, "a");
    dlg.show();
    QApplication::processEvents();
    auto* prompt = dlg.Item<QLabel>(CBbPasswordDlg::IDC_PROMPT);
    const QString full = QString::fromStdString("“" + name + "”有密码保护");
    // Stops the test if the name was not shortened, because a text that fits has no tool tip and
    // the check below would have nothing to look at.
    ASSERT_NE(prompt->text(), full);  // fitted
    EXPECT_TRUE(LabelShowsAll(prompt)) << prompt->text().toStdString();
    // Qt can take a tool tip that looks like markup for rich text, which would swallow a tag or
    // turn an entity into its sign. So the comparison goes by what the tip displays, not by the
    // raw string.
    EXPECT_EQ(testsupport::ToolTipShows(prompt).toStdString(), full.toStdString());
  }
  // A short one shows whole, with no tool tip.
  CBbPasswordDlg dlg("<b>表</b>", "a");
  dlg.show();
  QApplication::processEvents();
  auto* prompt = dlg.Item<QLabel>(CBbPasswordDlg::IDC_PROMPT);
  EXPECT_EQ(prompt->text(), QStringLiteral("“<b>表</b>”有密码保护"));
  EXPECT_TRUE(testsupport::ToolTipShows(prompt).isEmpty());
}

TEST(ReportDialogLongTexts, SaveDialogShowsWholeNamesOfSixtyBytes) {
  // Declared ahead of the database, so the database object is destroyed before the directory that
  // holds its file.
  qztest::TempDir dir{"bbsave-long"};
  platform::db::Database year;
  year.create(dir.file("2024.lvd"));
  for (const auto& sql : QzrnCreateStatements()) year.execute(sql);
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'','" + kLongName + "','')");
  year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(7,'" + kLongName + "',-2,-2)");
  FakeQzApp app;
  app.yearDb = &year;
  // The application is registered by address and lives on this stack, so it is withdrawn before
  // the test returns. The dialog has a block of its own and is gone by then.
  QzSetApp(&app);
  {
    // A new child table of report 7: the mother's name is shown, not editable.
    CBbSaveDlg dlg(2, 7, "", nullptr, &year);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetDlgItemText(CBbSaveDlg::IDC_MOTHER_NAME), kLongName);
    for (int id : {CBbSaveDlg::IDC_MOTHER_NAME, CBbSaveDlg::IDC_CHILD_NAME})
      EXPECT_TRUE(EditHolds(dlg.Item<QLineEdit>(id), QString::fromStdString(kLongName))) << id;
    for (QWidget* child : dlg.findChildren<QWidget*>())
      EXPECT_TRUE(dlg.rect().contains(child->geometry())) << child->metaObject()->className();
  }
  QzSetApp(nullptr);
}

TEST(ReportDialogLongTexts, CalculationHintShowsABusyFileMessageWhole) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  FakeQzApp app;
  QzSetApp(&app);
  {
    CQzrnDoc doc;
    CBbCalcDlg dlg(&doc);
    dlg.show();
    QApplication::processEvents();
    // The hint of a formula whose data file another user is saving.
    dlg.SetDlgItemText(CBbCalcDlg::IDC_HINT, BbBusyFileMessage("D:\\账务数据\\2026\\2026.lvd"));
    auto* hint = dlg.Item<QLabel>(CBbCalcDlg::IDC_HINT);
    EXPECT_TRUE(hint->wordWrap());
    // With word wrap on, the question is height: the lines needed at this width must fit into the
    // label.
    EXPECT_LE(hint->heightForWidth(hint->contentsRect().width()), hint->contentsRect().height());
    const QRect result = dlg.GetDlgItem(CBbCalcDlg::IDC_RESULT)->geometry();
    EXPECT_LE(hint->geometry().bottom(), result.top());
    // A widget's geometry is relative to its parent, so direct children are the ones to compare
    // with the dialog's own rectangle.
    for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(dlg.rect().contains(child->geometry())) << child->metaObject()->className();
  }
  QzSetApp(nullptr);
}

class ReportSumLongTarget : public rntest::CalcFixture {};

TEST_F(ReportSumLongTarget, ALongTargetKeepsItsEndAndTheProgressInSight) {
  // The target: child table 2026\04\15\01 of a report with a name of 60 bytes.
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 1, 2);
  doc.m_data.m_cellTexts = {"", ""};
  doc.m_data.m_cellFormats = {{0, 2}, {0, 2}};
  doc.m_data.m_strName = kLongName;
  doc.m_bSubTable = true;
  doc.m_bSaveToDb = true;
  doc.m_nNo = 5;
  doc.m_sSubNo = "2026\\04\\15\\01";
  const QString target = QString::fromStdString(kLongName + "\\2026\\04\\15\\01");
  std::string sources;
  for (const char* name : {"a.RVN", "b.RVN"}) {
    CQzrnData unit;
    QzrnSizeSheet(unit, 1, 2);
    unit.m_strName = name;
    unit.m_cellTexts = {"10", "20"};
    // The sources must exist on disk before the dialog runs; a failed save ends the test here.
    ASSERT_TRUE(unit.SaveFile(dir.file(name)));
    sources += dir.file(name) + "\r\n";
  }
  QString inRun, tipInRun;
  bool fits = false;
  // Set up before DoModal, which blocks until the dialog closes, so the user's part has to be
  // played from this callback.
  rntest::WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    auto* label = dlg->Item<QLabel>(CBbSumDlg::IDC_TARGET);
    qobject_cast<QPushButton*>(dlg->GetDlgItem(CBbSumDlg::IDC_SOURCES))->click();
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, sources);
    // Keeps the label as it stands after the first of two sources, hence the counter (1/2) below.
    // The label pointer is copied because it is a local of the outer callback; the results are
    // captured by reference and outlive the dialog.
    dlg->m_afterSource = [&, label](int done, int) {
      if (done != 1) return;
      inRun = label->text();
      tipInRun = label->toolTip();
      fits = label->fontMetrics().horizontalAdvance(inRun) <= label->contentsRect().width();
    };
    qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click();
    // A run that leaves the dialog open would keep DoModal from returning, so it is closed here.
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  CBbSumDlg dlg(&doc);
  dlg.DoModal();
  // Had the hook not run, the strings would be empty and fits still false, so these checks fail in
  // that case as well.
  EXPECT_TRUE(inRun.startsWith(QStringLiteral("资产负债表"))) << inRun.toStdString();
  EXPECT_TRUE(inRun.endsWith(QStringLiteral("\\01  (1/2)"))) << inRun.toStdString();
  EXPECT_TRUE(fits);
  EXPECT_EQ(tipInRun, target);
}

}  // namespace
