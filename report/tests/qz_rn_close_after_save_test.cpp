// Closing a report window whose sheet differs from the stored one after a
// save: typing on in the cell typed before the save, or undo back past the
// save followed by a new edit. Closing asks, and Yes stores the sheet as
// shown; undo and redo back to the saved sheet ask nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report/tests/report_program.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"

namespace rn_close_after_save {

const char* const kQuestion = "当前报表：\n\n  (1)资产表\n\n    已被改变，存盘吗？";

std::string StoredText(platform::db::Database* db, int col, int row) {
  CQzrnData stored;
  if (!stored.LoadFromDatabase(1, "", false, db)) return "<not stored>";
  // The first layer of the cell: its text up to the layer mark.
  const std::string& cell =
      stored.m_cellTexts[static_cast<std::size_t>(stored.CellIndex(col, row))];
  return cell.substr(0, cell.find('\x01'));
}

// Types a text into cell (col, row) of the window: the caret there by keys,
// the old text deleted, the new one typed.
void TypeIntoCell(CQzrnView* view, int col, int row, const char* text) {
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  for (int r = 0; r < row; ++r) QTest::keyClick(view, Qt::Key_Down);
  for (int c = 0; c < col; ++c) QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClicks(view, text);
}

TEST(ReportCloseAfterSave, ChangesAfterTheSaveAreAskedAboutAndSaved) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  platform::db::Database* db = app.GetYearDatabase();
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 3, 3);
  sheet.m_strName = "资产表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, db));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);

  // Each case: the steps after the window was opened and "100" typed into
  // B2 and saved (Ctrl+S); whether closing then asks; what B2 and C3 hold
  // in the year file after the question is answered Yes.
  struct Case {
    const char* name;
    std::function<void(CQzrnView*)> steps;
    bool asks;
    std::string b2, c3;
  };
  const std::vector<Case> cases = {
      // Typing on in the same cell after the save.
      {"typing on", [](CQzrnView* v) { QTest::keyClicks(v, "5"); }, true, "1005", ""},
      // Undo back past the save, then a new text in the same cell.
      {"undo then retype",
       [](CQzrnView* v) {
         QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
         TypeIntoCell(v, 1, 1, "200");
       },
       true, "200", ""},
      // Undo back past the save, then a text in another cell.
      {"undo then another cell",
       [](CQzrnView* v) {
         QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
         TypeIntoCell(v, 2, 2, "7");
       },
       true, "", "7"},
      // Undo and redo come back to the saved sheet: nothing to ask.
      {"undo then redo",
       [](CQzrnView* v) {
         QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
         QTest::keyClick(v, Qt::Key_Y, Qt::ControlModifier);
       },
       false, "100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, db));
    CQzrnChildFrm* child = rnprog::OpenFromTree(tree, frame);
    ASSERT_NE(child, nullptr);
    CQzrnView* view = child->Panes().front();
    view->setFocus();
    TypeIntoCell(view, 1, 1, "100");
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(StoredText(db, 1, 1), "100");
    c.steps(view);

    messages.shown.clear();
    messages.answers.clear();
    messages.queueAnswer(platform::MsgAnswer::Yes);
    rnprog::CloseChild(child);
    EXPECT_EQ(messages.shown.size(), c.asks ? 1u : 0u);
    if (c.asks && !messages.shown.empty()) {
      EXPECT_EQ(messages.shown[0].text, kQuestion);
    }
    ASSERT_EQ(frame->activeChildFrame(), nullptr);
    EXPECT_EQ(StoredText(db, 1, 1), c.b2);
    EXPECT_EQ(StoredText(db, 2, 2), c.c3);
  }

  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
}

}  // namespace rn_close_after_save
