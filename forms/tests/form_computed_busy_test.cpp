// Computed columns that read the year file while another copy of the
// program holds it whole (committing a long save, restoring a backup): the
// first reading waits the usual time, the rows after it do not wait again,
// the busy file is said once, and a later run reads the file again.

#include <sqlite3.h>

#include "form_demo.h"
#include "testsupport/busy_wait_counter.h"

namespace formtest {
namespace {

using Strings = std::vector<std::string>;

class FormComputedBusy : public FormFixture {
 protected:
  // A document of kind 501, template 7, with the given columns and `rows`
  // rows numbered 1, 2, ... in the first column.
  std::unique_ptr<DemoDoc> make(const Strings& specs, int rows) {
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 7);
    t.sFna = "计算";
    t.nOpen = 1;
    t.nTopNum = 1;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      CQzFormFormula f;
      f.Set(static_cast<int>(101 + i), 1010, 0, 2, specs[i]);
      t.arFormula.push_back(f);
    }
    CQzFormTemplate::DeleteStored(kKindA, 7, &year);
    t.StoreWhole();
    auto doc = std::make_unique<DemoDoc>();
    doc->m_nFlag = kKindA;
    doc->m_entry.nForm = 7;
    doc->InitDocument();
    doc->LoadTemplate();
    for (int r = 0; r < rows; ++r) {
      doc->AppendBlankRow();
      doc->m_arRows.back()[0] = std::to_string(r + 1);
    }
    return doc;
  }
  // Counts each time the year file's connection meets the file busy; the
  // count stands for one usual wait each (none is slept here).
  void CountWaits() { testsupport::CountBusyWaits(year.handle(), &waits); }
  Strings Shown() const { return messages.texts(); }
  int waits = 0;
};

TEST_F(FormComputedBusy, AHeldFileIsWaitedForOnceAndSaidOnce) {
  auto doc =
      make({"A/NUMBER", "B/NUMBER/RIGHT/02/0/sql(\"Select Count(*) From XM\",0,\"2024.lvd\")",
            "C/NUMBER/RIGHT/02/0/#c1*10"},
           8);
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(year.name()));
  CountWaits();
  doc->CalcFormulaColumns();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Shown(), Strings{"数据库正被其他用户使用，请稍后再试。"});
  // The readings are empty, the columns that read nothing are computed.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(doc->m_arRows[r][1], "") << r;
    EXPECT_EQ(doc->m_arRows[r][2], std::to_string((r + 1) * 10)) << r;
  }
  // The connection waits the usual time again afterwards.
  EXPECT_EQ(year.busyTimeout(), platform::db::Database::kDefaultBusyTimeoutMs);

  // The other copy is done: the next run reads the file, says nothing.
  other.Release();
  messages.shown.clear();
  doc->CalcFormulaColumns();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(doc->m_arRows[0][1], "2");
  EXPECT_EQ(doc->m_arRows[7][1], "2");
}

TEST_F(FormComputedBusy, AFailingStatementIsNoBusyFile) {
  auto doc = make(
      {"A/NUMBER", "B/NUMBER/RIGHT/02/0/sql(\"Select Count(*) From NoSuch\",0,\"2024.lvd\")"}, 3);
  doc->CalcFormulaColumns();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(doc->m_arRows[2][1], "");
  EXPECT_EQ(year.busyTimeout(), platform::db::Database::kDefaultBusyTimeoutMs);
}

}  // namespace
}  // namespace formtest
