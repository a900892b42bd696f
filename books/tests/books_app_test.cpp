// The account books from the running program: start-up with the ledger
// module, login, the module box entries "会计账簿" and "账簿记录搜索".
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "books/books_module.h"
#include "books/tests/books_fixture.h"
#include "books/velky.h"
#include "books/zw_sanl_view.h"
#include "forms/form_resources.h"
#include "forms/qz_template_list.h"
#include "foundation/tests/temp_home.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_data_type.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"

using books_test::Account;
using books_test::Rec;

namespace {

namespace fs = std::filesystem;
using qzprog::WhenShown;

// A year file is filled first, then the whole program is started on it with the login and the
// search query answered by callbacks, and both module box entries are opened as a user would. The
// ASSERT checks guard pointers that later steps dereference, while the EXPECT checks let the run
// go on.
TEST(BooksApp, ModuleBoxOpensTheAccountBooksAndTheRecordSearch) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  const std::string folder = home.home() + "/Ravonel数据/单位";
  fs::create_directories(folder);
  const std::string path = folder + "/2026.lvd";
  {
    // The inner block ends the life of db before the program starts, so the test's own database
    // object is gone when the login hands over the same path.
    platform::db::Database db;
    xm_test::MakeYearFile(db, path, 2026);
    xm_test::Exec(db, {Account("1001", "现金"), Account("1002", "银行存款"),
                       Account("1002-01", "工行"), Account("1002-02", "建行")});
    // The rights of the account books and the record search.
    xm_test::Exec(db, {"Insert Into PWR(OPNO,PWR) Values('102','0201')",
                       "Insert Into PWR(OPNO,PWR) Values('102','0207')"});
    // Running record number passed to Insert; the four records get 1 to 4 in list order.
    int rn = 1;
    for (const Rec& r : std::vector<Rec>{{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
                                         {"20260105", "0", "1001", 1, 200, 0, "收款", "0001"},
                                         {"20260106", "0", "1002-01", 1, 500, 0, "存入", "0002"},
                                         {"20260206", "0", "1002-02", 1, 70, 0, "存入", "0003"}})
      db.execute(books_test::Insert(r, rn++));
  }

  // Declared before app and so destroyed after it, because the registrar lambda below keeps a
  // reference to ledger.
  CXmDataType ledger;
  CQzlvApp app;
  qzprog::InstallProgram(app);
  QzRegisterBooks();
  // Stands in for the login: the request gets the file built above and operator 102, the one who
  // was given the PWR rows 0201 and 0207.
  app.m_hooks.openData = [&](CQzApp&, CQzLoginRequest& req) {
    req.path = path;
    req.opno = "102";  // the operator holding every right of the modules
    return true;
  };
  app.m_moduleRegistrars.push_back([&ledger] { ledger.Initialize(); });
  // Answers the search query without a dialog. The function is static state of the class, not of
  // one document, so it is reset at the end of the test.
  CVelkyDoc::SetQueryFunction([](CVelkyDoc& doc, std::string* caption, std::string* sql,
                                 std::vector<std::string>* settings) {
    CRecSearchCriteria c;
    c.m_strYearText = doc.m_strYearText;
    c.m_strSummary = "存入";
    std::string message;
    // A failed check returns false before caption, sql and settings are written.
    if (c.Check(doc.m_pDatabase, &message) != 0) return false;
    *caption = c.Caption(doc.m_pDatabase);
    *sql = c.SearchSql();
    *settings = {"存入", "", "", "", c.m_strYearText, "1", "12", "0", "3"};
    return true;
  });

  ASSERT_TRUE(app.InitInstance({"qzlv"}));
  auto* frame = dynamic_cast<CQzMainFrm*>(app.GetMainFrame());
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 650);
  QApplication::processEvents();
  CQzTemplateList* list = nullptr;
  for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
    if (l->GetSoft() == 2) list = l;
  ASSERT_NE(list, nullptr);

  // "会计账簿" (122) asks with dialog 860 and opens the books of the
  // chosen accounts.
  bool saw860 = false;
  // Must be set up before OnOpenItem, since saw860 is checked right after that call, with no event
  // processing in between.
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    saw860 = true;
    EXPECT_EQ(dlg->m_nTemplateID, 860);
    dlg->SetDlgItemText(CQzAccountDlg::IDC_LAST_MONTH, "02");
    // Drops any preselected accounts, so the books hold just 1001 and 1002 and the page-down below
    // has a known target.
    dlg->m_list.ClearSelection();
    dlg->m_list.SelectItemByText("1001");
    dlg->m_list.SelectItemByText("1002");
    dlg->grab().save("/tmp/qz_books_query_860.png");
    QTest::mouseClick(dlg->Item<QPushButton>(CQzAccountDlg::IDC_OPEN), Qt::LeftButton);
  });
  list->SelectEntry(122, 0);
  list->OnOpenItem();
  EXPECT_TRUE(saw860);
  QApplication::processEvents();
  CZwSanLView* view = frame->findChild<CZwSanLView*>();
  ASSERT_NE(view, nullptr);
  CZwSanLDoc* doc = view->GetBooksDoc();
  EXPECT_EQ(doc->m_strAccount, "1001");
  EXPECT_EQ(doc->m_arRows.size(), 2u);  // the opening line and one record
  frame->grab().save("/tmp/qz_books_app.png");
  view->setFocus();
  // Steps from 1001 to the second chosen account. The same doc pointer is read afterwards, as the
  // document changes in place.
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(doc->m_strAccount, "1002");
  EXPECT_EQ(doc->m_bDetail, 0);
  // The output choice rebuilds the book as a detail ledger.
  view->onCommand(kZwCmdOutputDetail);
  EXPECT_EQ(doc->m_bDetail, 1);

  // "账簿记录搜索" (127) lists the found records.
  list->SetItemSelected(list->FindRow(122, 0), false);
  // Entry 122 was deselected just before, so its row is not opened again along with 127.
  list->SelectEntry(127, 0);
  list->OnOpenItem();
  QApplication::processEvents();
  CVelkyView* results = frame->findChild<CVelkyView*>();
  ASSERT_NE(results, nullptr);
  // The summary "存入" matches the 500 on 1002-01 and the 70 on 1002-02, but neither the opening
  // line nor the 200 with "收款".
  EXPECT_EQ(results->GetVelkyDoc()->m_arRows.size(), 3u);  // two records and the total

  CVelkyDoc::SetQueryFunction({});
  frame->close();
  app.ExitInstance();
  // app is a local object, so the global pointer is cleared before it goes out of scope.
  QzSetApp(nullptr);
}

}  // namespace
