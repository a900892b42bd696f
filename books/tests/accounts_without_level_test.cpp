// The account table and the balance-and-turnover table on a year file where
// another program left accounts without a level (CLAS empty): such an
// account is listed at the level its code gives, and its records count.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "books/bal_query_dlg.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_view.h"
#include "books/zw_subt_prn.h"
#include "books/zw_tables_install.h"
#include "forms/qz_doc.h"
#include "ledger/xm_data_type.h"
#include "shell/tests/qz_program_fixture.h"

namespace accounts_without_level_test {

using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

class AccountsWithoutLevel : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位甲");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(
          db, {Account("101", "现金"), Account("101-1", "人民币"), Account("101-2", "外币现金"),
               Account("102", "存货"), Account("103", "费用"),
               "Update XM Set CLAS=Null Where KNO In ('101-2','103')"});
      db.execute("Delete From PWR Where OPNO='102'");
      for (const char* power : {"0206", "0209"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      int rn = 1;
      for (const Rec& r : std::vector<Rec>{{"20260101", "", "101-1", 1, 1000},
                                           {"20260105", "0", "101-1", 1, 300},
                                           {"20260106", "0", "101-2", 1, 60},
                                           {"20260107", "0", "102", 1, 7},
                                           {"20260108", "0", "103", -1, 40}})
        db.execute(books_test::Insert(r, rn++));
    }
    MakeApp();
    clock.time = {2026, 1, 20, 9, 0, 0, 2};
    ZwTablesRegisterFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
  }

  // Opens the balance-and-turnover table for January through its query
  // dialog.
  CZwFaShengEDoc* OpenBalanceTable() {
    WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
      dlg->SetDlgItemText(CBalQueryDlg::IDC_START_MONTH, "01");
      dlg->SetDlgItemText(CBalQueryDlg::IDC_START_DAY, "01");
      dlg->SetDlgItemText(CBalQueryDlg::IDC_END_MONTH, "01");
      dlg->SetDlgItemText(CBalQueryDlg::IDC_END_DAY, "31");
      dlg->Item<QRadioButton>(CBalQueryDlg::IDC_TURNOVER)->click();
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    return qobject_cast<CZwFaShengEDoc*>(ledger.OpenEntry(126, 0, {}));
  }
  // Each row as its code and, when given, the text of another column.
  static std::vector<std::string> Rows(CQzDoc& doc, int codeColumn, int other = -1) {
    const int code = doc.FindShownColumn(codeColumn);
    const int more = other < 0 ? -1 : doc.FindShownColumn(other);
    std::vector<std::string> out;
    for (const auto& row : doc.m_arRows) {
      std::string text = code < 0 ? "<hidden>" : row.at(static_cast<std::size_t>(code));
      if (other >= 0)
        text += "|" + (more < 0 ? "<hidden>" : row.at(static_cast<std::size_t>(more)));
      out.push_back(text);
    }
    return out;
  }

  CXmDataType ledger;
};

// The account table lists them in the tree, at the level of their code.
TEST_F(AccountsWithoutLevel, AccountTableListsThem) {
  auto* doc = qobject_cast<CZwSubtPrnDoc*>(ledger.OpenEntry(130, 0, {}));
  ASSERT_NE(doc, nullptr) << LastMessage();
  EXPECT_EQ(Rows(*doc, CZwSubtPrnDoc::kCode, CZwSubtPrnDoc::kLevel),
            (std::vector<std::string>{"101|1", "101-1|2", "101-2|2", "102|1", "103|1"}));
  doc->onCloseDocument();
}

// The balance table has their rows and their records, at the top level, at
// every level and below their parent; a parent's row counts them as before.
TEST_F(AccountsWithoutLevel, BalanceTableCountsThem) {
  CZwFaShengEDoc* doc = OpenBalanceTable();
  ASSERT_NE(doc, nullptr) << LastMessage();
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  using D = CZwFaShengEDoc;
  EXPECT_EQ(Rows(*doc, D::kCode, D::kCloseAmount),
            (std::vector<std::string>{"101|1360", "102|7", "103|40"}));

  doc->m_strLevel = "0";
  view->onCommand(CZwFaShengEView::kRefresh);
  EXPECT_EQ(Rows(*doc, D::kCode, D::kCloseAmount),
            (std::vector<std::string>{"101|1360", "101-1|1300", "101-2|60", "102|7", "103|40"}));

  doc->m_strLevel = "1";
  ASSERT_TRUE(doc->EnterAccount("101", true));
  view->onCommand(CZwFaShengEView::kRefresh);
  EXPECT_EQ(Rows(*doc, D::kCode, D::kCloseAmount),
            (std::vector<std::string>{"101-1|1300", "101-2|60"}));
  doc->onCloseDocument();
}

}  // namespace accounts_without_level_test
