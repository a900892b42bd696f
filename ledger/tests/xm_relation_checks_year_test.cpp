// The data-relation checks over a ledger year: topics written with the
// ledger functions and sql() are evaluated through the dialog of the running
// program over a year of records in date order with planted faults, and each
// topic's result is compared with the same question asked by a query of our
// own.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "ledger/tests/ledger_program.h"
#include "platform/framework/command.h"
#include "platform/framework/main_frame.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_relation_dlg.h"
#include "shell/qz_sql_dlg.h"
#include "shell/qz_year_tools.h"

namespace xm_relation_test {

QAction* FindCommand(const QList<QAction*>& actions, int id) {
  platform::updateActions(actions);
  for (QAction* a : actions) {
    if (a->menu()) {
      if (QAction* inner = FindCommand(a->menu()->actions(), id)) return inner;
    } else if (a->data().toInt() == id) {
      return a;
    }
  }
  return nullptr;
}

}  // namespace xm_relation_test

TEST(RelationChecksOverAYear, EachPlantedFaultIsReportedAndNothingElse) {
  xm_test::EntryRun run;
  std::vector<std::string> rows = {
      "Insert Into XM (KNO,NA,CLAS,OP,FZ) Values ('101','现金',1,'1','0')",
      "Insert Into XM (KNO,NA,CLAS,OP,FZ) Values ('102','银行存款',1,'1','1')",
      "Insert Into XM (KNO,NA,CLAS,OP,FZ) Values ('102-1','工商银行',1,'1','0')",
      "Insert Into XM (KNO,NA,CLAS,OP,FZ) Values ('102-2','建设银行',1,'1','0')",
      "Insert Into XM (KNO,NA,CLAS,OP,FZ) Values ('501','收入',5,'2','0')",
      // Opening balances of the detail accounts.
      xm_test::Record("20260101", "", 0, "101", 1, 1000),
      xm_test::Record("20260101", "", 0, "102-1", 1, 5000.25),
  };
  // A year of records in date order: income into cash and the banks.
  int cer = 0;
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 28; day += 3) {
      const std::string date = StrFormat("2026%02d%02d", month, day);
      const std::string no = StrFormat("%04d", ++cer);
      const double amount = 100.1 * day + month + 0.07;
      const char* account = day % 2 ? "101" : (day % 3 ? "102-1" : "102-2");
      rows.push_back(xm_test::Record(date, no, 1, account, 1, amount));
      rows.push_back(xm_test::Record(date, no, 2, "501", -1, amount));
    }
  // Planted: a March record of an account that no longer exists, and an
  // opening balance of the parent account 102.
  rows.push_back(xm_test::Record("20260315", "0999", 1, "109", 1, 77));
  rows.push_back(xm_test::Record("20260101", "", 0, "102", 1, 300));
  // Operator 102 checks the topics and repairs the data with SQL.
  rows.push_back("Delete From PWR Where OPNO='102' And PWR In ('0003','0004','0007')");
  rows.push_back("Insert Into PWR(OPNO,PWR) Values('102','0003')");
  rows.push_back("Insert Into PWR(OPNO,PWR) Values('102','0007')");
  const std::vector<std::string> topics = {
      // 1: every record's account exists.
      "sql(\"Select Count(*) From PX Where KNO Not In (Select KNO From XM)\")=0",
      // 2: no opening balance on an account that has sub-accounts.
      "sql(\"Select Count(*) From PX Where (CER Is Null Or Trim(CER)='') And (RN Is Null Or RN=0) "
      "And KNO In (Select KNO From XM Where FZ='1')\")=0",
      // 3: the month's debits equal its credits.
      "xmfj(\"101;102;109\",#y)=xmfd(\"501\",#y)",
      // 4: the month's debits of cash, against sql().
      "xmfj(\"101\",#y)=sql(\"Select Sum(MY) From PX Where KNO='101' And F=1 And MK='4' And "
      "TT='\"+right(\"0\"+str(#y),2)+\"' And RN>0\",1)",
      // 5: the debits of 102 from January to the month, its sub-accounts with it.
      "xmfj(\"102\",#y1)=sql(\"Select Sum(MY) From PX Where KNO Like '102*' And F=1 And MK='4' And "
      "TT<='\"+right(\"0\"+str(#y),2)+\"' And RN>0\",1)",
      // 6: a formula that cannot be evaluated; 7: one that holds, after it.
      "xmfj(\"101\",#y",
      "xmnj(\"102\")>5000",
  };
  for (std::size_t i = 0; i < topics.size(); ++i)
    rows.push_back(StrFormat("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,%d,'主题%d',",
                             int(i + 1), int(i + 1)) +
                   SqlQuote(topics[i]) + ")");
  run.MakeYear(rows);
  ASSERT_TRUE(run.Start());
  // The administration commands, as the program installs them.
  QzInstallYearTools(*run.app);
  platform::db::Database* db = QzGetDatabase();
  ASSERT_NE(db, nullptr);

  // What each topic asks, answered by queries of our own over the file.
  using R = CQzRelationDlg;
  auto expected = [&](int month) {
    const bool orphans =
        DaoQueryInt(
            db, "Select Count(*) From PX p Left Join XM x On p.KNO=x.KNO Where x.KNO Is Null") > 0;
    const bool parentOpening = DaoQueryInt(db,
                                           "Select Count(*) From PX p Where p.RN=0 And Exists "
                                           "(Select * From XM c Where c.KNO Like p.KNO+'-*')") > 0;
    const double unbalanced =
        DaoQueryDouble(db, StrFormat("Select Sum(F*MY) From PX Where RN>0 And TT='%02d'", month));
    return std::vector<int>{orphans ? R::kNotMet : R::kMet,
                            parentOpening ? R::kNotMet : R::kMet,
                            std::fabs(unbalanced) < 0.005 ? R::kMet : R::kNotMet,
                            R::kMet,
                            R::kMet,
                            R::kFailed,
                            R::kMet};
  };
  // The results the dialog marks for the month, all topics checked.
  auto check = [&](int month) {
    std::vector<int> results;
    qzprog::WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
      dlg->Month()->setCurrentIndex(month - 1);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      for (int n = 1; n <= static_cast<int>(topics.size()); ++n)
        results.push_back(dlg->ResultOf(n));
      QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
    });
    QAction* action = xm_relation_test::FindCommand(run.app->GetMainFrame()->menuBar()->actions(),
                                                    qz_cmd::kRelationCheck);
    if (action && action->isEnabled()) action->trigger();
    return results;
  };
  // The planted faults as our queries see them: March holds the record of
  // the missing account, April is balanced.
  ASSERT_EQ(expected(3), (std::vector<int>{R::kNotMet, R::kNotMet, R::kNotMet, R::kMet, R::kMet,
                                           R::kFailed, R::kMet}));
  for (int month : {1, 3, 4, 12}) EXPECT_EQ(check(month), expected(month)) << month;

  // Repaired with SQL maintenance: the record goes, the opening balance
  // moves to the sub-account. Every topic then holds but the broken one.
  for (const char* repair :
       {"Delete From PX Where KNO='109'", "Update PX Set KNO='102-1' Where KNO='102' And RN=0"}) {
    bool shown = false;
    qzprog::WhenShown<CQzSqlDlg>([&](CQzSqlDlg* dlg) {
      shown = true;
      run.messages.queueAnswer(platform::MsgAnswer::Yes);
      dlg->SetSql(repair);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
    });
    QAction* action = xm_relation_test::FindCommand(run.app->GetMainFrame()->menuBar()->actions(),
                                                    qz_cmd::kSqlMaintenance);
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_TRUE(shown);
  }
  EXPECT_EQ(run.messages.shown.back().text, "SQL语句处理完毕！提交吗？");
  ASSERT_EQ(expected(3),
            (std::vector<int>{R::kMet, R::kMet, R::kMet, R::kMet, R::kMet, R::kFailed, R::kMet}));
  for (int month : {1, 3, 4, 12}) EXPECT_EQ(check(month), expected(month)) << month;
}
