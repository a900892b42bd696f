// Calculation while another copy of the program keeps the open year file
// busy (in the middle of committing a long save): the first formula that
// reads the file waits the usual time and fails with the busy message; the
// others that read it fail at once with the same message, the cells that
// do not read it are calculated, and a run continued once the file is free
// reads it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "report/bb_calc.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace {

std::string Fetch(const std::string& formula) { return std::string("\x01") + formula + "\x01\x01"; }

class BbCalcYearBusy : public rntest::CalcFixture {
 protected:
  void Sheet(const std::vector<std::string>& cells) {
    QzrnSizeSheet(doc.m_data, 1, static_cast<int>(cells.size()));
    doc.m_data.m_cellTexts = cells;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 5;
  }
  CQzrnDoc doc;
};

TEST_F(BbCalcYearBusy, OnlyTheFirstReadWaitsAndEveryReadNamesTheBusyFile) {
  const std::string read = "sql(\"Select Count(*)+4 From bbInfo\",0,\"" + year.name() + "\")";
  std::vector<std::string> cells(6, Fetch(read));
  cells[2] = Fetch("3+4");
  Sheet(cells);
  // How often the year file's connection waited for the other copy.
  int waits = 0;
  testsupport::CountBusyWaits(year.handle(), &waits);
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(year.name()));
  {
    CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
    e.LoadRanges();
    e.InitEvaluator();
    std::vector<std::string> hints;
    while (!e.Finished()) {
      e.Step();
      hints.push_back(e.m_strHint);
      e.NextCell();
    }
    ASSERT_EQ(hints.size(), 6u);
    const std::string busy = hints[0];
    EXPECT_NE(busy.find("正被其他用户使用"), std::string::npos) << busy;
    EXPECT_EQ(hints, (std::vector<std::string>{busy, busy, "正确!", busy, busy, busy}));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(e.Failures().size(), 5u);
    // The other copy is done: the run continued reads the file again.
    other.Release();
    e.RetryBusyFiles();
    e.LoadRanges();
    while (!e.Finished()) {
      e.Step();
      e.NextCell();
    }
    EXPECT_TRUE(e.Failures().empty());
    EXPECT_EQ(e.CalculatedCount(), 6);
  }
  // The connection waits for other programs' writes as before.
  EXPECT_EQ(year.busyTimeout(), platform::db::Database::kDefaultBusyTimeoutMs);
}

}  // namespace
