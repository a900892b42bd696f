// Closing the program with two report windows whose sheets were changed:
// each save question comes while the window it names is in front.

#include <gtest/gtest.h>

#include <QApplication>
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

namespace rn_quit_question {

// Opens report `index` of the tree by a double click; its child frame.
CQzrnChildFrm* OpenReportAt(CQzrnTree* tree, CQzMainFrm* frame, int index) {
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(index);
  if (!item) return nullptr;
  tree->scrollToItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  return dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
}

// Two reports changed in their windows, the second in front. Closing the
// main window asks about the first report first: its window comes to the
// front for that question, then the second's for its own; 取消 keeps the
// program open.
TEST(ReportQuitQuestion, EachQuestionShowsOverTheReportItNames) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  platform::db::Database* db = app.GetYearDatabase();
  for (const auto& [no, name] : {std::pair{1, "资产表"}, std::pair{2, "负债表"}}) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 3, 3);
    sheet.m_strName = name;
    ASSERT_TRUE(sheet.SaveToDatabase(no, "", false, db));
  }
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  for (int index : {0, 1}) {
    CQzrnChildFrm* child = OpenReportAt(tree, frame, index);
    ASSERT_NE(child, nullptr) << index;
    CQzrnView* view = child->Panes().front();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClicks(view, "100");
    ASSERT_TRUE(view->GetDocument()->isModified()) << index;
  }

  std::vector<std::string> inFront;
  messages.shown.clear();
  messages.answers.clear();
  messages.onShow = [&](const platform::MessageRequest&) {
    platform::ChildFrame* active = frame->activeChildFrame();
    auto* doc = active ? dynamic_cast<CQzrnDoc*>(active->activeDocument()) : nullptr;
    inFront.push_back(doc ? doc->m_data.m_strName : std::string("<none>"));
  };
  messages.queueAnswer(platform::MsgAnswer::No);
  messages.queueAnswer(platform::MsgAnswer::Cancel);
  EXPECT_FALSE(frame->close());
  messages.onShow = nullptr;

  ASSERT_EQ(messages.shown.size(), 2u);
  ASSERT_EQ(inFront.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NE(messages.shown[i].text.find("(" + std::to_string(i + 1) + ")" + inFront[i]),
              std::string::npos)
        << messages.shown[i].text << " over " << inFront[i];
  EXPECT_TRUE(frame->isVisible());

  messages.queueAnswer(platform::MsgAnswer::No);
  messages.queueAnswer(platform::MsgAnswer::No);
  app.closeAllDocuments();
  frame->close();
  app.ExitInstance();
  QzSetApp(nullptr);
}

}  // namespace rn_quit_question
