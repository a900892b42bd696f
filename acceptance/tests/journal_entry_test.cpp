// Scenario 3: journal entry. The bookkeeper types records by date (January)
// and by account and month (February) into the entry grids, saves and
// closes them; a row with an unknown account is refused with the list of
// faulty rows and nothing typed is lost; after a new start of the program
// every value is shown as typed and the year file holds the records.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "acceptance/tests/acceptance_entry.h"

namespace {

using namespace acceptance;
TEST(Acceptance, JournalEntryByDateAndByAccount) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/第一单位";
  const std::string yearFile = folder + "/2026.lvd";
  const Cells january = {{"提取现金", "1", "0001", "500", ""}, {"提取现金", "2", "0001", "", "500"}};
  const Cells february = {{"10", "差旅费", "0002", "", "200"}, {"20", "收回借款", "0003", "80.5", ""}};
  const Cells refused = {{"支付货款", "3", "0004", "300", ""}, {"支付货款", "9", "0004", "", "300"}};
  {
    QzProgram p(QzProgram::kWithoutDesktop);
    ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
    ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"},
                                  {"2", "银行存款", true, "5000"},
                                  {"3", "应付账款", false, "2000"}}));

    // ---- January, by date ----
    CQzlvView2* byDate = OpenByDate(p, "1", "5");
    ASSERT_NE(byDate, nullptr);
    CQzlvDoc2* doc2 = byDate->Doc();
    EXPECT_EQ(doc2->m_strDate, "20260105");
    byDate->window()->resize(1000, 500);
    QApplication::processEvents();
    TypeRows(byDate, doc2, kDateCols, january);
    byDate->window()->grab().save("/tmp/acceptance_entry_by_date.png");
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    EXPECT_FALSE(doc2->isModified());
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
    EXPECT_EQ(ActiveView<CQzlvView2>(p), nullptr);

    // ---- February, by account and month ----
    CQzlvView1* byAccount = OpenByAccount(p, "2", "1");
    ASSERT_NE(byAccount, nullptr);
    CQzlvDoc1* doc1 = byAccount->Doc();
    EXPECT_EQ(doc1->m_strMonth, "202602");
    byAccount->window()->resize(1000, 500);
    QApplication::processEvents();
    TypeRows(byAccount, doc1, kAccountCols, february);
    byAccount->window()->grab().save("/tmp/acceptance_entry_by_account.png");
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    EXPECT_FALSE(doc1->isModified());
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

    // ---- a row with an unknown account is refused; nothing is lost ----
    byDate = OpenByDate(p, "2", "15");
    ASSERT_NE(byDate, nullptr);
    doc2 = byDate->Doc();
    TypeRows(byDate, doc2, kDateCols, refused);
    s.messages.shown.clear();
    TakeMenuCommand(p, platform::cmd::FileSave);
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "下列数据行有错，不能存盘：\n第2行：账户“9”不存在或还有子账户");
    EXPECT_EQ(Shown(doc2, kDateCols), refused);
    EXPECT_EQ(Records(yearFile).size(), 4u);
    // Closing asks before the typed rows are dropped; Cancel keeps them.
    s.messages.queueAnswer(platform::MsgAnswer::Cancel);
    TakeMenuCommand(p, platform::cmd::FileClose);
    ASSERT_EQ(s.messages.shown.size(), 2u);
    EXPECT_EQ(s.messages.shown[1].text, "当前文档已发生了变化，存盘吗？");
    ASSERT_EQ(ActiveView<CQzlvView2>(p), byDate);
    EXPECT_EQ(Shown(doc2, kDateCols), refused);
    // The account mended, the save goes through.
    ClickCell(byDate, 1, doc2->FindShownColumn(CQzlvDoc2::kAccount));
    QTest::keyClick(byDate, Qt::Key_End);
    QTest::keyClick(byDate, Qt::Key_Backspace);
    QTest::keyClicks(byDate, "1");
    ClickCell(byDate, 0, doc2->FindShownColumn(CQzlvDoc2::kSummary));
    s.messages.shown.clear();
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
    EXPECT_FALSE(doc2->isModified());
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }

  // ---- a new start: every value as typed ----
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartAgain(p, 1));
  CQzlvView2* byDate = OpenByDate(p, "1", "5");
  ASSERT_NE(byDate, nullptr);
  EXPECT_EQ(Shown(byDate->Doc(), kDateCols), january);
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  CQzlvView1* byAccount = OpenByAccount(p, "2", "1");
  ASSERT_NE(byAccount, nullptr);
  // Account 1's February: the rows typed by account, with the row of the
  // 15th typed by date in its place.
  Cells account1 = february;
  account1.insert(account1.begin() + 1, {"15", "支付货款", "0004", "", "300"});
  EXPECT_EQ(Shown(byAccount->Doc(), kAccountCols), account1);
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  byDate = OpenByDate(p, "2", "15");
  ASSERT_NE(byDate, nullptr);
  Cells mended = refused;
  mended[1][1] = "1";
  EXPECT_EQ(Shown(byDate->Doc(), kDateCols), mended);
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  EXPECT_EQ(Records(yearFile), (std::vector<std::string>{
                                   "20260105|1|1|500.0|0001|提取现金|102",
                                   "20260105|2|-1|500.0|0001|提取现金|102",
                                   "20260210|1|-1|200.0|0002|差旅费|102",
                                   "20260215|1|-1|300.0|0004|支付货款|102",
                                   "20260215|3|1|300.0|0004|支付货款|102",
                                   "20260220|1|1|80.5|0003|收回借款|102",
                               }));
}

}  // namespace
