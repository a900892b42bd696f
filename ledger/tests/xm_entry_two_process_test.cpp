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

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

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

// The child: the entry-by-date document of the day, each round its whole
// grid replaced by `rows` rows tagged with the round and saved.
TEST(EntryTwoProcess, Child) {
  const char* spec = std::getenv("QZ_ENTRY_CHILD");
  if (!spec) GTEST_SKIP() << "run by the two-process tests";
  const std::vector<std::string> p = Split(spec, '|');
  ASSERT_EQ(p.size(), 8u);
  const std::string file = p[0], opno = p[1], tag = p[6];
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
    CQzlvDoc2 doc;
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 121;
    doc.MakeTitle();
    doc.m_strDate = kDate;
    doc.UpdateReadOnly();
    doc.LoadTemplate();
    doc.LoadRows();
    const int summary = doc.FindShownColumn(CQzlvDoc2::kSummary),
              account = doc.FindShownColumn(CQzlvDoc2::kAccount),
              debit = doc.FindShownColumn(CQzlvDoc2::kDebit);
    if (p[7] != "-") {
      // Open; now the other instance starts its save, then this one saves.
      std::ofstream(p[7] + ".ready") << "ready";
      for (int i = 0; i < 3000 && !std::ifstream(p[7]).good(); ++i)
        QThread::msleep(10);
    }
    for (int round = 0; round < rounds; ++round) {
      doc.m_arRows.clear();
      doc.m_arRowMark.clear();
      doc.m_arScaled.clear();
      for (int k = 0; k < rows; ++k) {
        doc.AppendBlankRow();
        auto& cells = doc.m_arRows.back();
        cells[static_cast<std::size_t>(summary)] = tag + std::to_string(round);
        cells[static_cast<std::size_t>(account)] = "1";
        cells[static_cast<std::size_t>(debit)] = std::to_string(k + 1);
      }
      const auto grid = doc.m_arRows;
      messages.shown.clear();
      if (doc.SaveData(0)) {
        out << "saved " << tag << round << "\n";
      } else {
        out << "refused " << (messages.shown.empty() ? std::string("-") : messages.shown.back().text)
            << " " << (doc.m_arRows == grid ? "kept" : "changed") << "\n";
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
                  const std::string& go = "-") {
    const std::string result = dir.file("result-" + tag + ".txt");
    auto* child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QZ_ENTRY_CHILD",
               QString::fromStdString(file + "|" + opno + "|" + std::to_string(rounds) + "|" +
                                      std::to_string(rows) + "|" + std::to_string(waitMs) + "|" +
                                      result + "|" + tag + "|" + go));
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
    // With the usual wait every save gets its turn.
    std::set<std::string> saved;
    for (const std::string& tag : {a, b}) {
      const auto lines = Results(tag);
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRounds));
      for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("saved ", 0), 0u) << line;
        saved.insert(line.substr(6));
      }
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

}  // namespace
