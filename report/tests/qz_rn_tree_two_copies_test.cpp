// The report tree while another copy of the program holds the year file
// (in the middle of a long save).

#include <sqlite3.h>

#include "report/qz_rn_tree.h"
#include "report/tests/report_doc_fixture.h"
#include "resources/qz_resources.h"
#include "testsupport/busy_wait_counter.h"

namespace rntest {
namespace {

using namespace qz_list_cmd;

class QzrnTreeBusyTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    QzInitResources();
    page = new QWidget(main);
    page->setWindowFlag(Qt::Window);
    page->resize(260, 420);
  }
  void TearDown() override {
    if (other) sqlite3_close(other);
    delete page;
    ReportFixture::TearDown();
  }
  CQzrnTree* MakeTree() {
    module.CreatePane(page);
    page->show();
    return qobject_cast<CQzrnTree*>(module.GetPane());
  }
  // The other copy begins its save and holds the file until Release.
  void Hold() {
    ASSERT_EQ(sqlite3_open(year.name().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void Release() { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); }
  int Items(QTreeWidget* tree) {
    return tree->topLevelItemCount() ? tree->topLevelItem(0)->childCount() : -1;
  }
  QWidget* page = nullptr;
  sqlite3* other = nullptr;
};

TEST_F(QzrnTreeBusyTest, ARefreshWhileTheFileIsHeldLeavesTheTreeUsable) {
  AddReport(1, "甲表", 2, 2);
  AddReport(2, "乙表", 2, 2);
  CQzrnTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(Items(tree), 2);
  int waits = 0;
  testsupport::CountBusyWaits(year.handle(), &waits);
  Hold();
  tree->OnCommand(kQzrnCmdRefresh);
  EXPECT_GE(waits, 1);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(LastMessage().find("正被其他用户使用"), std::string::npos) << LastMessage();
  // The tree still takes its commands: once the other copy is done, a
  // refresh lists the reports again.
  EXPECT_TRUE(tree->isEnabled());
  Release();
  tree->OnCommand(kQzrnCmdRefresh);
  EXPECT_TRUE(tree->isEnabled());
  EXPECT_EQ(Items(tree), 2);
}

}  // namespace
}  // namespace rntest
