// The question before a report or child table is deleted from the report
// tree defaults to No: Enter on it keeps the table, and only Yes deletes.

#include <QTest>
#include <QWidget>

#include "report/qz_rn_tree.h"
#include "report/tests/report_doc_fixture.h"
#include "resources/qz_resources.h"

namespace rntest {
namespace {

class QzrnTreeDeleteDefault : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    QzInitResources();
    page = new QWidget(main);
    page->setWindowFlag(Qt::Window);
    page->resize(260, 420);
  }
  void TearDown() override {
    delete page;
    ReportFixture::TearDown();
  }
  QWidget* page = nullptr;
};

TEST_F(QzrnTreeDeleteDefault, EnterOnTheQuestionKeepsTheTable) {
  AddReport(2, "资产负债表", 2, 2);
  AddChild(2, "1", "月", 2, 2);
  module.CreatePane(page);
  page->show();
  auto* tree = qobject_cast<CQzrnTree*>(module.GetPane());
  ASSERT_NE(tree, nullptr);
  const auto found = tree->findItems(QStringLiteral("(2)资产负债表"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  tree->setCurrentItem(found.front());
  tree->setFocus();

  // Delete, and the question answered with its default button.
  messages.shown.clear();
  QTest::keyClick(tree, Qt::Key_Delete);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "真的要删除此表吗？");
  EXPECT_EQ(platform::defaultAnswer(messages.shown[0].buttons, messages.shown[0].defaultButton),
            platform::MsgAnswer::No);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=2"), 1);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=2"), 2);

  // Yes deletes the report with its child table.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(Count("Select Count(*) From bbInfo Where nNo=2"), 0);
  EXPECT_EQ(Count("Select Count(*) From bbInfo7 Where nNo=2"), 0);
}

}  // namespace
}  // namespace rntest
