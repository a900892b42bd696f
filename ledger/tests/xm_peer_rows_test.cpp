// Year files written by another program: ledger records left without a row
// number or an operator code, records whose date is not in the stored form,
// and accounts without a level. The entry windows show and save what they
// can read soundly and leave the rest as stored; the account list shows
// every account.
#include <gtest/gtest.h>

#include <algorithm>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_account_dlg.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

// A ledger record as another program may write it: every value is SQL text
// (NULL for an empty column).
std::string PeerRecord(const std::string& t, const std::string& rn, const std::string& mry,
                       const std::string& kno, const std::string& my, const std::string& opno) {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + t + ",'0'," + rn +
         ",'','" + mry + "','" + kno + "',1," + my + ",0,'4','03'," + opno + ",'0','0')";
}

class PeerRowsTest : public xm_test::EntryDocTest {
 protected:
  void SetUp() override {
    EntryDocTest::SetUp();
    Exec(db, {Account("1", "现金"), Account("2", "银行"),
              // Records no entry window can place: no date, a date not in
              // the stored form (YYYYMMDD), and both of the days used below.
              PeerRecord("NULL", "1", "无日期", "1", "7", "'102'"),
              PeerRecord("'2026-3-6'", "1", "短日期", "2", "8", "'102'"),
              PeerRecord("'2026-3-6'", "2", "短日期", "2", "9", "NULL")});
  }
  // The records no window shows, as stored.
  std::vector<std::string> Unplaced() {
    return Rows(db,
                "Select T,RN,MRY,KNO,MY,OPNO From PX Where T Is Null Or T Like '%-%' "
                "Order By KNO,T,RN");
  }
  void OpenByAccount(CQzlvDoc1& doc, const std::string& month, const std::string& code) {
    xm_test::OpenEntryByAccount(doc, db, month, code);
  }
  void OpenByDate(CQzlvDoc2& doc, const std::string& date) {
    xm_test::OpenEntryByDate(doc, db, date);
  }
};

// A marked record without a row number is an entry record (opening rows
// have 0 and no mark; the books and balances count it): both windows show
// it, and a save replaces it with the operator's other rows, numbered
// without a gap or a repeat. Records without an operator code are the
// operator's own in both windows. What no window can place, and a record
// with neither mark nor row number, stay as they were.
TEST_F(PeerRowsTest, RecordsWithoutRowNumberOrOperatorAreShownAndSavedOnce) {
  Exec(db, {PeerRecord("'20260305'", "1", "本人", "1", "10", "'102'"),
            PeerRecord("'20260306'", "NULL", "无行号", "1", "20", "'102'"),
            PeerRecord("'20260306'", "1", "无操作员", "2", "30", "NULL"),
            PeerRecord("'20260306'", "2", "空操作员", "2", "40", "''"),
            PeerRecord("'20260306'", "NULL", "他人无行号", "1", "50", "'103'"),
            // Without a mark or a row number: an opening row, no entry row.
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260306','',NULL,'','期初无行号','1',1,60,0,'4','03','102','0','0')"});
  const std::vector<std::string> opening = Rows(db, "Select * From PX Where MRY='期初无行号'");
  const std::vector<std::string> unplaced = Unplaced();
  ASSERT_EQ(unplaced.size(), 3u);

  // By date: the operator's rows of the day with those without a row number
  // or an operator code; another operator's stay out of sight.
  CQzlvDoc2 day;
  OpenByDate(day, "20260306");
  ASSERT_EQ(day.m_arRows.size(), 3u);
  std::vector<std::string> shown;
  for (std::size_t r = 0; r < day.m_arRows.size(); ++r)
    shown.push_back(Cell(day, r, CQzlvDoc2::kSummary));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"无操作员", "无行号", "空操作员"}));
  day.setModifiedFlag(true);
  ASSERT_TRUE(day.SaveData(0));
  EXPECT_EQ(
      Rows(db, "Select RN,OPNO,Count(*) From PX Where T='20260306' And CER<>'' Group By RN,OPNO"),
      (std::vector<std::string>{"<null>|103|1", "1|102|1", "2|102|1", "3|102|1"}));
  // Saved again, nothing is added.
  day.setModifiedFlag(true);
  ASSERT_TRUE(day.SaveData(0));
  EXPECT_EQ(
      Rows(db, "Select Count(*),Sum(MY) From PX Where T='20260306' And OPNO='102' And CER<>''"),
      (std::vector<std::string>{"3|90.0"}));

  // By account: every operator's rows of the month, the other's greyed.
  Exec(db, {"Update PX Set RN=NULL Where MRY='本人'"});
  CQzlvDoc1 month;
  OpenByAccount(month, "202603", "1");
  ASSERT_EQ(month.m_arRows.size(), 3u);
  int others = 0;
  for (std::size_t r = 0; r < month.m_arRows.size(); ++r)
    others += month.IsOtherOperatorRow(static_cast<int>(r)) ? 1 : 0;
  EXPECT_EQ(others, 1);
  // The month's opening row without a row number (60) is in the opening
  // balance, as the books have it.
  EXPECT_EQ(month.HeadFootText("月末余额"), "月末：140.00(借)");
  month.setModifiedFlag(true);
  ASSERT_TRUE(month.SaveData(0));
  EXPECT_EQ(Rows(db,
                 "Select T,RN,MRY,OPNO From PX Where KNO='1' And T Like '202603%' And CER<>'' "
                 "Order By T,RN"),
            (std::vector<std::string>{"20260305|1|本人|102", "20260306|<null>|他人无行号|103",
                                      "20260306|2|无行号|102"}));
  EXPECT_EQ(Unplaced(), unplaced);
  EXPECT_EQ(Rows(db, "Select * From PX Where MRY='期初无行号'"), opening);
}

// A marked record with row number 0 or below is a booked record (an opening
// row has no mark) and the books count it in its month: both windows show
// it, the month's opening balance leaves it to the grid, and a save numbers
// it with the others. The opening row of the month stays out of the grid and
// in the opening balance.
TEST_F(PeerRowsTest, MarkedRecordsWithRowNumberZeroAreEntryRows) {
  auto record = [](const std::string& cer, const std::string& rn, const std::string& mry,
                   const std::string& my) {
    return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260508'," + cer +
           "," + rn + ",'','" + mry + "','1',1," + my + ",0,'4','05','102','0','0')";
  };
  Exec(db, {record("''", "0", "期初", "1000"), record("'0'", "0", "零行号", "20"),
            record("'2'", "-3", "负行号", "30"), record("'0'", "1", "一行", "40")});
  const std::vector<std::string> opening = Rows(db, "Select * From PX Where MRY='期初'");
  for (const bool byAccount : {true, false}) {
    CQzlvDoc1 month;
    CQzlvDoc2 day;
    CXmEntryDoc* doc = &month;
    if (byAccount) {
      OpenByAccount(month, "202605", "1");
      EXPECT_EQ(month.HeadFootText("月末余额"), "月末：1,090.00(借)");
    } else {
      OpenByDate(day, "20260508");
      doc = &day;
    }
    const int summary = byAccount ? int{CQzlvDoc1::kSummary} : int{CQzlvDoc2::kSummary};
    std::vector<std::string> shown;
    for (std::size_t r = 0; r < doc->m_arRows.size(); ++r) shown.push_back(Cell(*doc, r, summary));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"一行", "负行号", "零行号"})) << byAccount;
    doc->setModifiedFlag(true);
    ASSERT_TRUE(doc->SaveData(0)) << byAccount;
    EXPECT_EQ(Rows(db,
                   "Select Count(*),Sum(MY),Min(RN),Max(RN) From PX Where T='20260508' "
                   "And CER<>''"),
              (std::vector<std::string>{"3|90.0|1|3"}))
        << byAccount;
    EXPECT_EQ(Rows(db, "Select * From PX Where MRY='期初'"), opening) << byAccount;
  }
}

// Saving the day or the month of a record whose date is not in the stored
// form, or that has no date, neither deletes nor renumbers it.
TEST_F(PeerRowsTest, RecordsWithoutAStoredDateAreLeftAsTheyAre) {
  const std::vector<std::string> unplaced = Unplaced();
  CQzlvDoc2 day;
  OpenByDate(day, "20260306");
  Cell(day, 0, CQzlvDoc2::kAccount) = "1";
  Cell(day, 0, CQzlvDoc2::kDebit) = "5";
  ASSERT_TRUE(day.SaveData(0));
  CQzlvDoc1 month;
  OpenByAccount(month, "202603", "2");
  ASSERT_EQ(month.m_arRows.size(), 1u);  // the one blank row
  Cell(month, 0, CQzlvDoc1::kDay) = "6";
  Cell(month, 0, CQzlvDoc1::kDebit) = "6";
  ASSERT_TRUE(month.SaveData(0));
  EXPECT_EQ(Unplaced(), unplaced);
  EXPECT_EQ(Rows(db, "Select KNO,RN,MY From PX Where T='20260306' Order By KNO"),
            (std::vector<std::string>{"1|1|5.0", "2|1|6.0"}));
}

// A reconciliation mark written with a leading blank (" 1") is the mark
// the balance reconciliation reads; the entry shows it, and a save of the
// day or the month keeps it and keeps such a record out of the balances.
TEST_F(PeerRowsTest, MarksWithALeadingBlankAreKept) {
  for (const bool byAccount : {true, false}) {
    Exec(db, {"Delete From PX Where T Like '202604*'",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260407',' 1',1,'','对方达','1',1,11,0,'0','04','102','0','0')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260407',' 2',2,'','双方达','1',1,12,0,'4','04','102','0','0')"});
    CQzlvDoc1 month;
    CQzlvDoc2 day;
    CXmEntryDoc* doc = &month;
    if (byAccount) {
      OpenByAccount(month, "202604", "1");
    } else {
      OpenByDate(day, "20260407");
      doc = &day;
    }
    ASSERT_EQ(doc->m_arRows.size(), 2u) << byAccount;
    const int mark = byAccount ? int{CQzlvDoc1::kMark} : int{CQzlvDoc2::kMark};
    EXPECT_EQ(XmMarkText(Cell(*doc, 0, mark)), "对方达") << byAccount;
    EXPECT_EQ(XmMarkText(Cell(*doc, 1, mark)), "双方达") << byAccount;
    doc->setModifiedFlag(true);
    ASSERT_TRUE(doc->SaveData(0)) << byAccount;
    EXPECT_EQ(Rows(db, "Select MRY,CER,MK From PX Where T='20260407' Order By RN"),
              (std::vector<std::string>{"对方达|1|0", "双方达|2|4"}))
        << byAccount;
  }
}

// Moving the start of the first business month moves the opening rows
// (mark empty or none, row number 0 or none) to it. A record another program
// wrote without a mark is a booked record when it has a row number: its date
// stays, and one inside the changed range refuses the change like any booked
// record.
TEST_F(PeerRowsTest, MovingTheYearStartKeepsRecordsWithoutAMark) {
  Exec(db, {"Delete From PX",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260101','',0,'','期初','1',1,100,0,'4','01','102','0','0')",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260101',NULL,0,'','期初无标记','2',1,200,0,'4','01','102','0','0')",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260315',NULL,1,'','无标记','1',1,30,0,'4','03','102','0','0')",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260105',NULL,NULL,'','无标记无行号','1',1,40,0,'4','01','102','0','0')",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260105','',2,'','空标记','1',1,50,0,'4','01','102','0','0')"});
  CXmDataType::OnMonthChangedIn(&db, 1, "20251226");
  EXPECT_EQ(Rows(db, "Select MRY,T From PX Order By MY"),
            (std::vector<std::string>{"无标记|20260315", "无标记无行号|20251226", "空标记|20260105",
                                      "期初|20251226", "期初无标记|20251226"}));
  // The record of 5 January lies between the old and the new start.
  EXPECT_FALSE(CXmDataType::CanChangeMonthIn(&db, "20251226", "20260110"));
  EXPECT_TRUE(CXmDataType::CanChangeMonthIn(&db, "20251226", "20260104"));
}

// Moving a business month's start over a record another program dated with
// separators is refused like over any booked record: the record lies on
// the day it names, not below every date.
TEST_F(PeerRowsTest, MovingAMonthStartOverADateWithSeparatorsIsRefused) {
  Exec(db, {"Delete From PX", PeerRecord("'2026-1-5'", "1", "短日期", "1", "10", "'102'"),
            PeerRecord("'2026/2/9'", "1", "短日期", "1", "10", "'102'")});
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  for (const Case& c : {Case{"20260101", "20260110", false}, Case{"20260110", "20260101", false},
                        Case{"20260101", "20260104", true}, Case{"20260201", "20260208", true},
                        Case{"20260201", "20260209", false}, Case{"20260306", "20260301", true}})
    EXPECT_EQ(CXmDataType::CanChangeMonthIn(&db, c.from, c.to), c.allowed) << c.from << "-" << c.to;
}

// The balance at the start of the month the entry by account shows counts
// a record another program dated with separators by the day it names, as
// the books do: a record of June is no part of January's opening balance.
// (The window does not show such a record among the month's rows.)
TEST(PeerRowsRoad, MonthOpeningBalanceCountsDatesWithSeparatorsByTheirDay) {
  xm_test::EntryRun run;
  run.MakeYear({Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'2026-1-1','',0,'','期初','1',1,5,0,'4','01','102','0','0')",
                PeerRecord("'20260110'", "1", "本程序", "1", "10", "'102'"),
                PeerRecord("'2026-3-6'", "1", "短日期", "1", "8", "'102'"),
                PeerRecord("'2026.6.2'", "1", "短日期", "1", "100", "'102'"),
                PeerRecord("'2026-9-2'", "1", "短日期", "1", "1000", "'102'")});
  ASSERT_TRUE(run.Start());
  const std::pair<const char*, const char*> cases[] = {{"202601", "月初：5.00(借)"},
                                                       {"202603", "月初：15.00(借)"},
                                                       {"202604", "月初：23.00(借)"},
                                                       {"202607", "月初：123.00(借)"},
                                                       {"202610", "月初：1,123.00(借)"}};
  for (const auto& [month, opening] : cases) {
    CQzlvDoc1* doc = run.OpenByAccount(month, "1");
    ASSERT_NE(doc, nullptr) << month;
    EXPECT_EQ(doc->HeadFootText("月初余额"), opening) << month;
  }
}

// An account whose level another program left empty is listed at the level
// its code gives, at the top and below a parent.
TEST_F(PeerRowsTest, AccountsWithoutALevelAreListed) {
  Exec(db, {Account("1-1", "库存"), Account("1-1-1", "零钱"), Account("1-2", "备用"),
            "Update XM Set CLAS=NULL Where KNO In ('2','1-2','1-1-1')"});
  auto listed = [this](const std::string& start) {
    CQzAccountDlg dlg(0, &db, 0, start, false, false, false, false, false, false, false, 5, false);
    dlg.show();
    std::vector<std::string> codes;
    for (int i = 0; i < dlg.m_list.GetItemCount(); ++i)
      codes.push_back(dlg.m_list.GetItemText(i, 0));
    return codes;
  };
  EXPECT_EQ(listed(""), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(listed("1-1"), (std::vector<std::string>{"1-1", "1-2"}));
  EXPECT_EQ(listed("1-1-1"), (std::vector<std::string>{"1-1-1"}));

  // Below a multi-column parent an empty column width shows no width.
  Exec(db, {"Update XM Set DL='1' Where KNO='1'", "Update XM Set DLW=NULL,DLF=NULL Where KNO='1-1'",
            "Update XM Set DLW=3,DLF=-1 Where KNO='1-2'"});
  CQzAccountDlg dlg(0, &db, 0, "1-1", false, false, false, false, false, false, false, 5, false);
  dlg.show();
  ASSERT_EQ(dlg.m_list.GetItemCount(), 2);
  std::vector<std::string> sides;
  for (int i = 0; i < 2; ++i)
    sides.push_back(dlg.m_list.GetItemText(i, 4) + "|" + dlg.m_list.GetItemText(i, 5));
  EXPECT_EQ(sides, (std::vector<std::string>{"借方|", "贷方|3个汉字"}));
}

}  // namespace
