// Two instances of the program saving the same day of one year file at the
// same time. The test program runs itself again as the second (and third)
// instance: the child test below does the saves when QZ_ENTRY_CHILD names
// its file, operator, rounds, rows a round, wait, result file, tag and (or
// "-") a file to wait for once the document is open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

constexpr const char* kDate = "20260310";

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// The child. Mode "day": the entry-by-date document of the day, each round
// its whole grid replaced by `rows` rows tagged with the round and saved.
// Mode "acct": the entry-by-account document of account 1 in March, each
// round `rows` new rows tagged with the round added to the grid and saved.
// A save refused because the other instance saved the same operator's rows
// meanwhile is written down, the document reloaded and the round tried
// again.
TEST(EntryTwoProcess, Child) {
  const char* spec = std::getenv("QZ_ENTRY_CHILD");
  if (!spec) GTEST_SKIP() << "run by the two-process tests";
  const std::vector<std::string> p = Split(spec, '|');
  ASSERT_EQ(p.size(), 9u);
  const std::string file = p[0], opno = p[1], tag = p[6], mode = p[8];
  const int rounds = std::atoi(p[2].c_str()), rows = std::atoi(p[3].c_str());
  std::ofstream out(p[5]);

  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  platform::db::Database db;
  db.setBusyTimeout(std::atoi(p[4].c_str()));
  ASSERT_TRUE(OpenDaoDatabase(&db, file));
  FakeQzApp app;
  app.yearDb = &db;
  app.year = 2026;
  app.operatorNo = opno;
  QzSetApp(&app);
  {
    CQzlvDoc2 byDate;
    CQzlvDoc1 byAccount;
    CXmEntryDoc& doc = mode == "acct" ? static_cast<CXmEntryDoc&>(byAccount) : byDate;
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    if (mode == "acct") {
      byAccount.m_nFlag = 120;
      byAccount.MakeTitle();
      ASSERT_TRUE(byAccount.SetParameters({"202603", "1"}));
    } else {
      byDate.m_nFlag = 121;
      byDate.MakeTitle();
      byDate.m_strDate = kDate;
      byDate.LoadTemplate();
    }
    doc.UpdateReadOnly();
    doc.LoadRows();
    // Account mode: the day column takes the place of the account column.
    const bool acct = mode == "acct";
    const int summary = doc.FindShownColumn(acct ? int{CQzlvDoc1::kSummary} : int{CQzlvDoc2::kSummary}),
              account = doc.FindShownColumn(acct ? int{CQzlvDoc1::kDay} : int{CQzlvDoc2::kAccount}),
              debit = doc.FindShownColumn(acct ? int{CQzlvDoc1::kDebit} : int{CQzlvDoc2::kDebit});
    if (p[7] != "-") {
      // Open; now the other instance starts its save, then this one saves.
      std::ofstream(p[7] + ".ready") << "ready";
      for (int i = 0; i < 3000 && !std::ifstream(p[7]).good(); ++i)
        QThread::msleep(10);
    }
    for (int round = 0; round < rounds; ++round) {
      for (int attempt = 0; attempt < 1000; ++attempt) {
        if (mode != "acct") {
          doc.m_arRows.clear();
          doc.m_arRowMark.clear();
          doc.m_arScaled.clear();
        }
        for (int k = 0; k < rows; ++k) {
          doc.AppendBlankRow();
          auto& cells = doc.m_arRows.back();
          cells[static_cast<std::size_t>(summary)] = tag + std::to_string(round) + (mode == "acct" ? "-" + std::to_string(k) : "");
          cells[static_cast<std::size_t>(account)] = mode == "acct" ? "10" : "1";
          cells[static_cast<std::size_t>(debit)] = std::to_string(k + 1);
        }
        const auto grid = doc.m_arRows;
        messages.shown.clear();
        if (doc.SaveData(0)) {
          out << "saved " << tag << round << "\n";
          break;
        }
        const std::string why = messages.shown.empty() ? std::string("-") : messages.shown.back().text;
        // One line each: the refusal for changed rows by name, others as shown.
        out << "refused " << (why == kXmRowsChangedText ? std::string("rows-changed") : why) << " "
            << (doc.m_arRows == grid ? "kept" : "changed") << "\n";
        out.flush();
        if (why != kXmRowsChangedText) break;
        doc.LoadRows();  // what the message asks: the stored rows again
      }
      out.flush();
    }
  }
  QzSetApp(nullptr);
}

class EntryTwoProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.file("2026.lvd");
    xm_test::MakeYearFile(db, file, 2026);
    Exec(db, {Account("1", "现金"),
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260310','0',1,'','旧的','1',1,9,0,'4','03','102','0','0')"});
    // Opened again as the program opens it, shared with other instances.
    db.close();
    ASSERT_TRUE(OpenDaoDatabase(&db, file));
  }
  // Starts this program as a child instance; its results go to a file.
  QProcess* Start(const std::string& opno, int rounds, int rows, int waitMs, const std::string& tag,
                  const std::string& go = "-", const std::string& mode = "day") {
    const std::string result = dir.file("result-" + tag + ".txt");
    auto* child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QZ_ENTRY_CHILD",
               QString::fromStdString(file + "|" + opno + "|" + std::to_string(rounds) + "|" +
                                      std::to_string(rows) + "|" + std::to_string(waitMs) + "|" +
                                      result + "|" + tag + "|" + go + "|" + mode));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EntryTwoProcess.Child"});
    children.emplace_back(child);
    return child;
  }
  std::vector<std::string> Results(const std::string& tag) {
    std::ifstream in(dir.file("result-" + tag + ".txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void Finish(QProcess* child) {
    ASSERT_TRUE(child->waitForFinished(120000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0);
  }
  // The operator's stored rows of the day: one whole save, numbered
  // without gaps; returns its tag.
  std::string WholeSave(const std::string& opno, int rows) {
    const std::vector<std::string> stored = Rows(
        db, "Select RN,MRY,MY From PX Where T='" + std::string(kDate) + "' And OPNO='" + opno +
                "' Order By RN");
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(rows));
    std::set<std::string> tags;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const auto f = Split(stored[i], '|');
      EXPECT_EQ(f[0], std::to_string(i + 1));
      EXPECT_EQ(f[2], std::to_string(i + 1) + ".0");
      tags.insert(f[1]);
    }
    EXPECT_EQ(tags.size(), 1u);
    return tags.empty() ? std::string() : *tags.begin();
  }

  qztest::TempDir dir{"xm-two"};
  std::string file;
  platform::db::Database db;
  std::vector<std::unique_ptr<QProcess>> children;
};

TEST_F(EntryTwoProcessTest, ASaveWhileTheOtherInstanceSavesIsRefusedAndKeepsTheGrid) {
  const std::string go = dir.file("go");
  QProcess* child = Start("102", 1, 3, 300, "R", go);
  for (int i = 0; i < 3000 && !std::ifstream(go + ".ready").good(); ++i) QThread::msleep(10);
  {
    // This instance is in the middle of a save when the other one saves.
    platform::db::Transaction holding(db);
    db.execute("Delete From PX Where T='20260310' And OPNO='102'");
    std::ofstream(go) << "go";
    Finish(child);
  }  // rolled back
  EXPECT_EQ(Results("R"), (std::vector<std::string>{"refused 有人正在存盘！ kept"}));
  EXPECT_EQ(Rows(db, "Select MRY,OPNO From PX"), (std::vector<std::string>{"旧的|102"}));
}

TEST_F(EntryTwoProcessTest, SimultaneousSavesAreEachWhole) {
  constexpr int kRounds = 15, kRows = 40;
  struct Case {
    const char *first, *second;
  };
  for (const Case c : {Case{"102", "103"}, Case{"102", "102"}}) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second);
    const std::string a = std::string("A") + c.second, b = std::string("B") + c.second;
    QProcess* first = Start(c.first, kRounds, kRows, 10000, a);
    QProcess* second = Start(c.second, kRounds, kRows, 10000, b);
    Finish(first);
    Finish(second);
    // With the usual wait every save gets its turn; one operator in both
    // instances may have to reload first (the other saved his rows since).
    std::set<std::string> saved;
    for (const std::string& tag : {a, b}) {
      int savedLines = 0;
      for (const std::string& line : Results(tag)) {
        if (line.rfind("saved ", 0) == 0) {
          ++savedLines;
          saved.insert(line.substr(6));
        } else {
          EXPECT_EQ(line, "refused rows-changed kept");
          EXPECT_EQ(std::string(c.first), c.second) << "different operators never refuse each other";
        }
      }
      EXPECT_EQ(savedLines, kRounds);
    }
    if (std::string(c.first) != c.second) {
      // Each operator keeps the last round of its own instance.
      EXPECT_EQ(WholeSave(c.first, kRows), a + std::to_string(kRounds - 1));
      EXPECT_EQ(WholeSave(c.second, kRows), b + std::to_string(kRounds - 1));
    } else {
      // One operator twice: the last completed save of either instance.
      const std::string last = WholeSave(c.first, kRows);
      EXPECT_TRUE(last == a + std::to_string(kRounds - 1) || last == b + std::to_string(kRounds - 1))
          << last;
    }
  }
}

// One operator in two instances adds rows to the same account and month at
// the same time (2 x 12 rounds of 10 rows): a save over rows that the other
// instance saved since they were loaded is refused, the grid kept, and
// after a reload the round is saved. No row that was reported saved is
// lost.
TEST_F(EntryTwoProcessTest, OneOperatorInTwoInstancesLosesNoRow) {
  constexpr int kRounds = 12, kRows = 10;
  const std::string goA = dir.file("go-a"), goB = dir.file("go-b");
  QProcess* a = Start("102", kRounds, kRows, 10000, "A", goA, "acct");
  QProcess* b = Start("102", kRounds, kRows, 10000, "B", goB, "acct");
  for (int i = 0; i < 3000 && !(std::ifstream(goA + ".ready").good() && std::ifstream(goB + ".ready").good()); ++i)
    QThread::msleep(10);
  std::ofstream(goA) << "go";
  std::ofstream(goB) << "go";
  Finish(a);
  Finish(b);
  std::set<std::string> expected{"旧的"};
  int refusals = 0;
  for (const char* tag : {"A", "B"}) {
    int savedLines = 0;
    for (const std::string& line : Results(tag)) {
      if (line.rfind("saved ", 0) == 0) {
        ++savedLines;
        continue;
      }
      ++refusals;
      EXPECT_EQ(line, "refused rows-changed kept");
    }
    EXPECT_EQ(savedLines, kRounds) << tag;
    for (int round = 0; round < kRounds; ++round)
      for (int k = 0; k < kRows; ++k) expected.insert(tag + std::to_string(round) + "-" + std::to_string(k));
  }
  const std::vector<std::string> stored =
      Rows(db, "Select MRY From PX Where KNO='1' And OPNO='102' And RN>0");
  const std::set<std::string> kept(stored.begin(), stored.end());
  EXPECT_EQ(stored.size(), kept.size()) << "no row twice";
  std::vector<std::string> lost;
  for (const std::string& mry : expected)
    if (!kept.count(mry)) lost.push_back(mry);
  EXPECT_TRUE(lost.empty()) << lost.size() << " rows lost";
  EXPECT_EQ(kept.size(), expected.size());
  std::printf("two instances, one operator: %zu rows saved, %zu lost, %d saves refused and redone\n",
              expected.size() - 1, lost.size(), refusals);
}

}  // namespace
