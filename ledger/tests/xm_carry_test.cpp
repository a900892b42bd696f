// The year-end carry of accounts, currencies, rates and balances between
// two year files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency.h"
#include "ledger/xm_carry.h"
#include "testsupport/db_integrity.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

// Fails with a database error at the n-th progress text.
class FailingProgress : public platform::RecordingProgress {
 public:
  explicit FailingProgress(int n) : failAt(n) {}
  void setText(const std::string& text) override {
    RecordingProgress::setText(text);
    if (static_cast<int>(texts.size()) == failAt)
      throw platform::db::Error(platform::db::errc::kCancelled, "磁盘已满");
  }
  int failAt;
};

// Kills its process (SIGKILL, as a crash or a power cut stops the program)
// at the n-th progress step, a text or a position.
class KillingProgress : public platform::RecordingProgress {
 public:
  explicit KillingProgress(int n) : killAt(n) {}
  void setText(const std::string& text) override {
    RecordingProgress::setText(text);
    Step();
  }
  void setPosition(int position) override {
    RecordingProgress::setPosition(position);
    Step();
  }
  int Steps() const { return static_cast<int>(texts.size() + positions.size()); }

 private:
  void Step() {
    if (Steps() == killAt) ::kill(::getpid(), SIGKILL);
  }
  int killAt;
};

class XmCarry : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    xm_test::MakeYearFile(source, dir.file("2025.lvd"), 2025);
    xm_test::MakeYearFile(target, dir.file("2026.lvd"), 2026);
    Exec(source, {Account("1", "现金"), Account("2", "借款"), Account("3", "零"),
                  Account("4", "材料", "0", "1", "公斤"), Account("5", "银行"), Account("9", "旧")});
    Exec(source, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                  "Insert Into WBT(WNO,NA,HO) Values('0002','日元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20250320',100,710)",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20251105',100,725.5)",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('0002','20250601',100,5)"});
    Exec(source, {Record("20250101", "", 0, "1", 1, 200), Record("20250310", "0", 1, "1", 1, 100),
                  Record("20250311", "0", 2, "2", -1, 120.5),
                  Record("20250312", "1", 3, "2", -1, 1000, 0, "0"),  // not counted
                  Record("20250313", "0", 4, "3", 1, 50), Record("20250314", "0", 5, "3", -1, 50),
                  Record("20250315", "0", 6, "4", 1, 0, 5), Record("20250316", "0", 7, "5", 1, 10),
                  Record("20250317", "0", 8, "9", 1, 70)});
  }
  void TearDown() override { platform::setMessageService(nullptr); }

  bool Carry(int code, platform::ProgressSink* progress = nullptr) {
    return xm.CarryItem(code / 100, code % 100, &source, &target, progress);
  }

  qztest::TempDir dir{"xm-carry"};
  platform::db::Database source, target;
  platform::RecordingMessageService messages;
  CXmDataType xm;
};

TEST_F(XmCarry, AccountsAndCurrenciesAppendOnce) {
  platform::RecordingProgress progress;
  ASSERT_TRUE(Carry(0, &progress));
  EXPECT_EQ(Rows(target, "Select KNO,NA,FZ,FZN From XM Order By KNO"),
            (std::vector<std::string>{"1|现金|0|", "2|借款|0|", "3|零|0|", "4|材料|1|公斤",
                                      "5|银行|0|", "9|旧|0|"}));
  // A second carry into a file that has accounts is refused.
  target.execute("Update XM Set NA='改名' Where KNO='1'");
  const std::string before = Dump(target);
  EXPECT_FALSE(Carry(0));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "目标账套已有单式账项目，不能复制！");
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(Dump(target), before);
  // Currencies skip the numbers the target has.
  target.execute("Insert Into WBT(WNO,NA,HO) Values('0001','美金','')");
  ASSERT_TRUE(Carry(100));
  EXPECT_EQ(Rows(target, "Select WNO,NA From WBT Order By WNO"),
            (std::vector<std::string>{"0001|美金", "0002|日元"}));
}

TEST_F(XmCarry, OnlyTheLatestRateOfACurrencyTheTargetHas) {
  Exec(target, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20251105',100,1)",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20260110',100,730)"});
  platform::RecordingProgress progress;
  ASSERT_TRUE(Carry(101, &progress));
  EXPECT_EQ(Rows(target, "Select WNO,T,MY1,MY2 From WBR Order By T"),
            (std::vector<std::string>{"0001|20251105|100.0|725.5", "0001|20260110|100.0|730.0"}));
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"结转外币汇率：0001", "结转外币汇率：0002"}));
  // The currency the target lacks is named afterwards.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("0002"), std::string::npos);
  // A latest rate whose foreign amount another program left empty is
  // carried as 0, not as the null marker.
  Exec(source, {"Update WBR Set MY1=Null Where WNO='0001' And T='20251105'"});
  ASSERT_TRUE(Carry(101));
  EXPECT_EQ(Rows(target, "Select WNO,T,MY1,MY2 From WBR Order By T"),
            (std::vector<std::string>{"0001|20251105|0.0|725.5", "0001|20260110|100.0|730.0"}));
}

// The lookup takes only eight-digit dates; a rate another program dated
// "2025-6-2" sorts above a rate of the year before and must not be the one
// carried, or the new year has no usable rate of the currency at all.
TEST_F(XmCarry, TheLatestRateTheLookupUsesIsCarried) {
  Exec(source,
       {"Delete From WBR", "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20241105',100,725.5)",
        "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','2025-6-2',100,700)",
        "Insert Into WBR(WNO,T,MY1,MY2) Values('0001',Null,100,690)",
        "Insert Into WBR(WNO,T,MY1,MY2) Values('0002','2025-6-2',100,5)"});
  Exec(target, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                "Insert Into WBT(WNO,NA,HO) Values('0002','日元','')",
                Account("1", "美元户", "0", "2", "0001")});
  ASSERT_TRUE(Carry(101));
  // 0002 has no rate the old year could use: nothing is carried for it.
  EXPECT_EQ(Rows(target, "Select WNO,T,MY1,MY2 From WBR Order By WNO,T"),
            (std::vector<std::string>{"0001|20241105|100.0|725.5"}));
  EXPECT_DOUBLE_EQ(GetWbrRate("20260315", "1", &target, 0), 7.255);
  EXPECT_TRUE(messages.shown.empty());
}

// A currency another program stored as " 12" gets its rates from the rate
// dialog under "12", the number the list shows; the currency carry copies it
// as stored, and its rate must follow it.
TEST_F(XmCarry, RatesFollowACurrencyStoredWithBlanks) {
  Exec(source, {"Insert Into WBT(WNO,NA,HO) Values(' 12','港币','')",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('12','20251105',100,92.5)"});
  ASSERT_TRUE(Carry(100));
  ASSERT_TRUE(Carry(101));
  EXPECT_EQ(Rows(target, "Select Trim(WNO),T,MY1,MY2 From WBR Order By WNO"),
            (std::vector<std::string>{"0001|20251105|100.0|725.5", "0002|20250601|100.0|5.0",
                                      "12|20251105|100.0|92.5"}));
  EXPECT_TRUE(messages.shown.empty());
  Exec(target, {Account("1", "港币户", "0", "2", "12")});
  EXPECT_DOUBLE_EQ(GetWbrRate("20260315", "1", &target, 0), 0.925);
}

TEST_F(XmCarry, ClosingBalancesBecomeOpeningRows) {
  ASSERT_TRUE(Carry(0));
  Exec(target, {Account("5-1", "银行一"), "Delete From XM Where KNO='9'",
                Record("20260101", "", 0, "3", 1, 999), Record("20260105", "0", 1, "3", 1, 8)});
  platform::RecordingProgress progress;
  ASSERT_TRUE(Carry(1, &progress));
  EXPECT_EQ(Rows(target, "Select TT,T,CER,RN,DZ,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz From PX "
                         "Where CER='' Order By KNO"),
            (std::vector<std::string>{"01|20260101||0||上年结转|1||1|300.0|0.0|4|0|0",
                                      "01|20260101||0||上年结转|2||1|-120.5|0.0|4|0|0",
                                      "01|20260101||0||上年结转|4||1|0.0|5.0|4|0|0"}));
  // The entered record of 3 stays; its old opening row is gone.
  EXPECT_EQ(Rows(target, "Select KNO,MY From PX Where CER<>''"),
            (std::vector<std::string>{"3|8.0"}));
  EXPECT_EQ(progress.texts.front(), "结转分类账余额：1");
  // 5 has a sub-account in the target and 9 is missing there: both named.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("\n5 "), std::string::npos);
  EXPECT_NE(messages.shown[0].text.find("\n9 "), std::string::npos);
}

// Carried again after the old year changed: an account whose records are
// all gone closes at 0 and loses the opening row the first carry gave it;
// an account that only the new year has keeps its own.
TEST_F(XmCarry, AgainAfterAnAccountLostAllItsRecords) {
  ASSERT_TRUE(Carry(0));
  Exec(target, {Account("7", "新户"), Record("20260101", "", 0, "7", -1, 30)});
  ASSERT_TRUE(Carry(1));
  const std::string openings = "Select KNO,F,MY From PX Where CER='' Order By KNO";
  EXPECT_EQ(Rows(target, openings),
            (std::vector<std::string>{"1|1|300.0", "2|1|-120.5", "4|1|0.0", "5|1|10.0", "7|-1|30.0",
                                      "9|1|70.0"}));
  // 9's record is deleted and 5's is no longer counted in the old year.
  Exec(source, {"Delete From PX Where KNO='9'", "Update PX Set MK='0' Where KNO='5'"});
  platform::RecordingProgress progress;
  ASSERT_TRUE(Carry(1, &progress));
  EXPECT_EQ(Rows(target, openings),
            (std::vector<std::string>{"1|1|300.0", "2|1|-120.5", "4|1|0.0", "7|-1|30.0"}));
  EXPECT_EQ(progress.texts.back(), "结转分类账余额：9");
  EXPECT_TRUE(messages.shown.empty());
}

// A balance is the grouped sum of the old year's counted records: codes
// and months compare by the text rules, and the records are added in the
// order of the account index (code, month, then as written), as that sum
// adds them. Here the order shows: 1e16 - 1e16 + 0.75 is 0.75, while the
// records as written give 0. The code is the first record's in that order,
// and an opening row of the target whose code differs only in case or
// trailing blanks is the account's own and gives way.
TEST_F(XmCarry, BalancesAreTheGroupedSumsOfTheOldYear) {
  Exec(source,
       {Account("6", "往来"), Account("B", "备用金"), Record("20250105", "0", 11, "6", 1, 1e16),
        Record("20250305", "0", 12, "6 ", 1, 0.75), Record("20250205", "0", 13, "6", -1, 1e16),
        Record("20250206", "0", 14, "b", 1, 5), Record("20250106", "0", 15, "B ", 1, 7),
        Record("20250107", "0", 16, "b", 1, 0, 0, "0")});
  ASSERT_TRUE(Carry(0));
  Exec(target, {Record("20260101", "", 0, "b ", 1, 99), Record("20260102", "0", 1, "B", 1, 3)});
  ASSERT_TRUE(Carry(1));
  // The sums as the engine groups them, and the opening rows carried.
  EXPECT_EQ(Rows(source, "Select Rtrim(KNo),Sum(f*My) From PX Where mk='4' Group By KNo"),
            (std::vector<std::string>{"1|300.0", "2|-120.5", "3|0.0", "4|0.0", "5|10.0", "6|0.75",
                                      "9|70.0", "B|12.0"}));
  EXPECT_EQ(Rows(target, "Select KNO,F,MY From PX Where CER='' Order By KNO"),
            (std::vector<std::string>{"1|1|300.0", "2|1|-120.5", "4|1|0.0", "5|1|10.0", "6|1|0.75",
                                      "9|1|70.0", "B|1|12.0"}));
  EXPECT_EQ(Rows(target, "Select KNO,MY From PX Where CER<>''"), std::vector<std::string>{"B|3.0"});
}

TEST_F(XmCarry, QuantityWithoutAuxiliaryAccountingGivesNoRow) {
  ASSERT_TRUE(Carry(0));
  target.execute("Update XM Set FZ='0' Where KNO='4'");
  ASSERT_TRUE(Carry(1));
  EXPECT_EQ(Rows(target, "Select KNO From PX Where KNO='4'"), std::vector<std::string>{});
}

TEST_F(XmCarry, FailureMidItemLeavesTheTargetUnchanged) {
  ASSERT_TRUE(Carry(0));
  target.execute(Record("20260101", "", 0, "3", 1, 999));
  const std::string before = Dump(target);
  FailingProgress progress(3);
  EXPECT_FALSE(Carry(1, &progress));
  EXPECT_EQ(Dump(target), before);
  EXPECT_EQ(target.transactionDepth(), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "磁盘已满");
}

TEST_F(XmCarry, ItemsInOrder) {
  std::vector<int> codes;
  std::vector<std::string> names, tables;
  xm.GetCarryItems(&codes, &names, &tables);
  EXPECT_EQ(codes, (std::vector<int>{100, 101, 0, 1}));
  EXPECT_EQ(names, (std::vector<std::string>{"外币科目", "外币汇率", "单式账科目", "单式账账簿余额"}));
  EXPECT_EQ(tables, (std::vector<std::string>{"Wbt", "Wbr", "XM", "PX"}));
}

// Each item's carry killed at each of its steps, in a child process that
// opens the two year files as the program does: the new year's file opens
// afterwards, passes the engine's integrity check and holds none of the
// item (its earlier opening row and rate included), and the carry made
// again gives what one carry without a kill gives.
TEST_F(XmCarry, KilledAtAnyStepLeavesTheItemWholeOrNotAtAll) {
  GTEST_FLAG_SET(death_test_style, "fast");
  namespace fs = std::filesystem;
  // What the target holds from an earlier carry, which the items replace.
  target.execute(Record("20260101", "", 0, "3", 1, 999));
  target.execute("Insert Into WBT(WNO,NA,HO) Values('0002','日元','')");
  target.execute("Insert Into WBR(WNO,T,MY1,MY2) Values('0002','20250601',100,4)");
  source.close();
  target.close();
  const std::string sourcePath = dir.file("2025.lvd"), targetPath = dir.file("2026.lvd");
  const std::string referencePath = dir.file("reference.lvd");
  const auto open = [](platform::db::Database& db, const std::string& path) {
    return OpenDaoDatabase(&db, path);
  };
  for (int code : {100, 101, 0, 1}) {
    SCOPED_TRACE(code);
    // One carry without a kill, on a copy: its steps and its result.
    fs::copy_file(targetPath, referencePath, fs::copy_options::overwrite_existing);
    platform::RecordingProgress counted;
    std::string whole;
    {
      platform::db::Database from, to;
      ASSERT_TRUE(open(from, sourcePath));
      ASSERT_TRUE(open(to, referencePath));
      ASSERT_TRUE(xm.CarryItem(code / 100, code % 100, &from, &to, &counted));
      whole = Dump(to);
    }
    const int steps = static_cast<int>(counted.texts.size() + counted.positions.size());
    ASSERT_GT(steps, 0);
    std::string before;
    {
      platform::db::Database to;
      ASSERT_TRUE(open(to, targetPath));
      before = Dump(to);
    }
    ASSERT_NE(before, whole);
    for (int step = 1; step <= steps; ++step) {
      SCOPED_TRACE(step);
      EXPECT_EXIT(
          {
            platform::db::Database from;
            platform::db::Database to;
            if (!OpenDaoDatabase(&from, sourcePath) || !OpenDaoDatabase(&to, targetPath))
              std::_Exit(1);
            // A small page cache: changed pages reach the file before the
            // commit, as in a large carry.
            sqlite3_exec(to.handle(), "PRAGMA cache_size=1", nullptr, nullptr, nullptr);
            KillingProgress progress(step);
            xm.CarryItem(code / 100, code % 100, &from, &to, &progress);
            std::_Exit(0);
          },
          ::testing::KilledBySignal(SIGKILL), "");
      platform::db::Database to;
      ASSERT_TRUE(open(to, targetPath));
      EXPECT_EQ(qztest::integrityCheck(to), "ok");
      EXPECT_EQ(Dump(to), before);
    }
    platform::db::Database from, to;
    ASSERT_TRUE(open(from, sourcePath));
    ASSERT_TRUE(open(to, targetPath));
    ASSERT_TRUE(xm.CarryItem(code / 100, code % 100, &from, &to, nullptr));
    EXPECT_EQ(Dump(to), whole);
  }
}

// Another program puts an account of its own into the new year's file just
// as the accounts are carried (it holds the file when the carry begins): the
// carry sees it and is refused as into any year that has accounts, instead
// of mixing the old year's accounts in among it.
TEST_F(XmCarry, AnAccountPutInMeanwhileStopsTheAccountCarry) {
  target.close();
  ASSERT_TRUE(OpenDaoDatabase(&target, dir.file("2026.lvd")));
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
  other.beginTrans();
  other.execute(Account("7", "其他程序的账户"));
  {
    formtest::OtherWriter writer(target, other);
    EXPECT_FALSE(Carry(0));
    EXPECT_GT(writer.waits, 0);
  }
  EXPECT_EQ(Rows(target, "Select KNO From XM"), std::vector<std::string>{"7"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "目标账套已有单式账项目，不能复制！");
}

}  // namespace
