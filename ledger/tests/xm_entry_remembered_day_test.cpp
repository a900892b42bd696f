// The day last opened in the entry by date is proposed at the next opening,
// also when that day held quantity accounts and the window took the
// quantity form.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "forms/qz_doc.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_entry_dlg.h"
#include "shell/tests/qz_program_fixture.h"

namespace {

class EntryRememberedDay : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void Start() {
    run.MakeYear({xm_test::Account("1", "现金"), xm_test::Account("2", "材料", "0", "1", "吨"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values('20260610','0',1,'','甲','2',1,10,2,'4','06','102','0','0')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values('20260611','0',1,'','乙','1',1,10,0,'4','06','102','0','0')"});
    ASSERT_TRUE(run.Start());
  }
  // Opens June `day` through the dialog; the day the dialog proposed is
  // given back in `proposed`.
  CQzlvDoc2* OpenDay(const char* day, std::string* proposed) {
    qzprog::WhenShownClosing<CEntryByDateDlg>([day, proposed](CEntryByDateDlg* dlg) {
      *proposed = dlg->GetDlgItemText(CEntryByDateDlg::IDC_DAY);
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_MONTH, "6");
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_DAY, day);
      dlg->Item<QCheckBox>(CEntryByDateDlg::IDC_READ_ONLY)->setChecked(false);
      qzprog::Click(dlg, CEntryByDateDlg::IDC_OPEN);
    });
    return dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  }
  // The texts stored for the entry by date under template `form`.
  static std::vector<std::string> Stored(int form) {
    std::vector<std::string> texts;
    platform::db::Database* param = QzGetParamDatabase();
    if (param) CQzSysCs(param).ReadList(kQzRememberedTextsGroup, 121, form, texts, param);
    return texts;
  }
};

// 10 June holds a quantity account, so its window shows the quantity form;
// closed, the day is still what the next opening proposes (it was stored
// under the quantity form, and the next opening read the day before).
TEST_F(EntryRememberedDay, ADayOfQuantityAccountsIsProposedNextTime) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string proposed;
  CQzlvDoc2* first = OpenDay("11", &proposed);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_entry.nForm, 0);
  run.app->closeAllDocuments();
  EXPECT_EQ(Stored(0), (std::vector<std::string>{"2026", "06", "11", "0"}));

  CQzlvDoc2* second = OpenDay("10", &proposed);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(proposed, "11");
  EXPECT_EQ(second->m_entry.nForm, 1);
  run.app->closeAllDocuments();
  EXPECT_EQ(Stored(0), (std::vector<std::string>{"2026", "06", "10", "0"}));

  CQzlvDoc2* third = OpenDay("11", &proposed);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(proposed, "10");
}

}  // namespace
