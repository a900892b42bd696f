// The journal entry windows exported to a workbook: each cell holds what
// the window shows, not the stored code behind it.

#include <gtest/gtest.h>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "testsupport/sheet_row.h"
#include "testsupport/temp_dir.h"

namespace {

class EntryExport : public ::testing::Test {
 protected:
  xm_test::EntryRun run;
  qztest::TempDir out{"entryexport"};

  void TearDown() override {
    if (run.app) run.CloseWithoutSaving();
  }
  // Accounts 1 and 3; three records of account 1 on 10 June, marked 0, 1
  // (an item of the bank's statement) and 2.
  void MakeYear() {
    std::vector<std::string> rows = {xm_test::Account("1", "现金"), xm_test::Account("3", "银行"),
                                     "Insert Into PWR(OPNO,PWR) Values('102','0213')"};
    const char* marks[] = {"0", "1", "2"};
    for (int i = 0; i < 3; ++i)
      rows.push_back(std::string("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                 "Values('20260610','") +
                     marks[i] + "'," + std::to_string(i + 1) + ",'','摘要" + std::to_string(i) +
                     "','1',1," + std::to_string(10 * (i + 1)) + ",0,'" + (i == 1 ? "0" : "4") +
                     "','06','102','0','0')");
    run.MakeYear(rows);
    run.DateEntryOn("20260610");
    ASSERT_TRUE(run.Start());
  }
  // The sheet row whose cells include `text`; empty when none does.
  static std::map<std::string, std::string> RowWith(const std::string& xlsx,
                                                    const std::string& text) {
    for (int r = 1; r <= 20; ++r) {
      auto cells = qztest::sheetRow(xlsx, r);
      for (const auto& [col, value] : cells)
        if (value == text) return cells;
    }
    return {};
  }
};

// The records' summaries and the words their marks 0, 1 and 2 are shown as.
const struct {
  const char* summary;
  const char* mark;
} kMarkWords[] = {{"摘要0", "本账达"}, {"摘要1", "对方达"}, {"摘要2", "双方达"}};

// The day's entry without its name column shows the account names in the
// code column, and the marks as words: the workbook holds the same, the
// cell the caret stands on included.
TEST_F(EntryExport, DayEntryWritesMarkWordsAndAccountNames) {
  MakeYear();
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_LT(doc->FindShownColumn(CQzlvDoc2::kName), 0);
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  ASSERT_GE(account, 0);
  view->m_nCaretRow = 0;
  view->m_nCaretCol = account;
  const std::string path = out.file("按日期录入.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string letter(1, static_cast<char>('A' + account));
  const std::string markLetter(1, static_cast<char>('A' + doc->FindShownColumn(CQzlvDoc2::kMark)));
  for (const auto& c : kMarkWords) {
    const auto cells = RowWith(path, c.summary);
    ASSERT_FALSE(cells.empty()) << c.summary;
    EXPECT_EQ(cells.at(letter), "现金") << c.summary;
    EXPECT_EQ(cells.at(markLetter), c.mark) << c.summary;
  }
}

// The account's entry shows all three marks as words, and its foot the
// month's opening and closing balances; so does its workbook.
TEST_F(EntryExport, AccountEntryWritesMarkWordsAndTheClosingBalance) {
  MakeYear();
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CXmEntryView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int mark = doc->FindShownColumn(doc->m_codes.mark);
  ASSERT_GE(mark, 0);
  const std::string path = out.file("按账户录入.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  const std::string letter(1, static_cast<char>('A' + mark));
  for (const auto& c : kMarkWords) {
    const auto cells = RowWith(path, c.summary);
    ASSERT_FALSE(cells.empty()) << c.summary;
    EXPECT_EQ(cells.at(letter), c.mark) << c.summary;
  }
  ASSERT_EQ(doc->HeadFootText("月末余额"), "月末：60.00(借)");
  std::string foot;
  for (const auto& [col, value] : RowWith(path, "会计主管：")) foot += value + "|";
  EXPECT_NE(foot.find("月初：0.00"), std::string::npos) << foot;
  EXPECT_NE(foot.find("月末：60.00(借)"), std::string::npos) << foot;
}

}  // namespace
