// Entry documents opened while another instance of the program is saving
// into the same year file: the opening waits for the save; a default
// template that cannot be stored yet is stored at a later opening; a file
// still locked after the wait gives a clear message, opens nothing and
// loses nothing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QListView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <future>
#include <thread>

#include "forms/form_resources.h"
#include "forms/qz_template_list.h"
#include "foundation/tests/temp_home.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "shell/tests/qz_program_fixture.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "testsupport/test_scope.h"

namespace {

namespace fs = std::filesystem;
using xm_test::Rows;

// The other instance: its own connection to the year file, in the middle
// of a save ("BEGIN IMMEDIATE") or of its commit ("BEGIN EXCLUSIVE").
class OtherInstance {
 public:
  explicit OtherInstance(const std::string& file) { sqlite3_open(file.c_str(), &db_); }
  ~OtherInstance() {
    End();
    sqlite3_close(db_);
  }
  bool Begin(const char* how) { return sqlite3_exec(db_, how, nullptr, nullptr, nullptr) == SQLITE_OK; }
  void End() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// Answers dialog 881 with 15 June once it shows.
void AnswerDateDialog(int tries = 200, testsupport::TestScope scope = {}) {
  QTimer::singleShot(20, [tries, scope] {
    if (!scope.Current()) return;
    auto* dlg = dynamic_cast<CEntryByDateDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      if (tries > 0) AnswerDateDialog(tries - 1, scope);
      return;
    }
    dlg->SetDlgItemText(CEntryByDateDlg::IDC_MONTH, "6");
    dlg->SetDlgItemText(CEntryByDateDlg::IDC_DAY, "15");
    dlg->OnOK();
  });
}

TEST(EntryWhileAnotherInstanceSaves, WaitsOpensOrSaysWhyAndLosesNothing) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  const std::string yearFile = xm_test::MakeUnitYearFile(
      home, {xm_test::Account("2", "现金"),
             "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
             "'20260615','0',1,'','旧的','2',1,9,0,'4','06','102','0','0')",
             "Insert Into PWR(OPNO,PWR) Values('102','0213')",
             "Insert Into PWR(OPNO,PWR) Values('102','0201')"});
  CXmDataType ledger;
  XmRegisterEntryFactories();
  XmRegisterDateEntryFactories();
  std::unique_ptr<CQzlvApp> app = xm_test::StartLedgerProgram(ledger, yearFile);
  ASSERT_NE(app, nullptr);
  platform::db::Database* year = app->GetYearDatabase();
  auto stored = [&](int nFlag) {
    return Rows(*year, "Select nForm From QzFormList Where nFlag=" + std::to_string(nFlag)).size();
  };
  ASSERT_EQ(stored(120), 0u);

  // A save of the other instance that ends while this one waits: the entry
  // opens and its template is stored.
  {
    // The other instance ends its save once this one has begun to wait
    // for it: the busy handler stands in for the wait and tells the other
    // thread.
    std::promise<void> holding;
    std::promise<void> waiting;
    struct Waiter {
      std::promise<void>* waiting;
      bool told = false;
    } waiter{&waiting};
    sqlite3_busy_handler(
        year->handle(),
        [](void* p, int tries) {
          auto* w = static_cast<Waiter*>(p);
          if (!w->told) {
            w->told = true;
            w->waiting->set_value();
          }
          sqlite3_sleep(1);
          return tries < 10000 ? 1 : 0;
        },
        &waiter);
    std::thread other([&] {
      OtherInstance instance(yearFile);
      const bool began = instance.Begin("BEGIN IMMEDIATE");
      holding.set_value();
      if (began) waiting.get_future().wait();
    });
    holding.get_future().wait();
    CQzDoc* doc = ledger.OpenEntry(120, 0, {"202606", "2"});
    if (!waiter.told) waiting.set_value();  // never blocked: let the thread end
    other.join();
    sqlite3_busy_timeout(year->handle(), platform::db::Database::kDefaultBusyTimeoutMs);
    EXPECT_TRUE(waiter.told);
    EXPECT_NE(doc, nullptr);
    EXPECT_EQ(stored(120), 1u);
    app->closeAllDocuments();
  }
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

  // The save goes on past the wait: the entry by date opens from its
  // default template, which is stored at a later opening.
  sqlite3_busy_timeout(year->handle(), 200);
  {
    OtherInstance other(yearFile);
    ASSERT_TRUE(other.Begin("BEGIN IMMEDIATE"));
    AnswerDateDialog();
    CQzDoc* doc = ledger.OpenEntry(121, 0, {});
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->m_arRows.empty());
    EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(
                  dynamic_cast<CQzlvDoc2*>(doc)->FindShownColumn(CQzlvDoc2::kSummary))],
              "旧的");
    EXPECT_EQ(stored(121), 0u);
    app->closeAllDocuments();
  }
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

  // The other instance's commit keeps even readers out past the wait: Enter
  // on the module box's entry says so and opens nothing.
  auto* frame = dynamic_cast<CQzMainFrm*>(app->GetMainFrame());
  ASSERT_NE(frame, nullptr);
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  const int row = list->FindRow(121, 0);
  ASSERT_GE(row, 0);
  {
    OtherInstance other(yearFile);
    ASSERT_TRUE(other.Begin("BEGIN EXCLUSIVE"));
    list->ClearSelection();
    list->SetItemSelected(row, true);
    AnswerDateDialog();
    QTest::keyClick(list->iconView(), Qt::Key_Return);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown.back().text.find("数据文件正被其他用户使用"), std::string::npos)
        << messages.shown.back().text;
    EXPECT_EQ(frame->activeChildFrame(), nullptr);
  }
  // Once the save has ended the same key opens it, and the stored rows are
  // as they were.
  messages.shown.clear();
  sqlite3_busy_timeout(year->handle(), platform::db::Database::kDefaultBusyTimeoutMs);
  AnswerDateDialog();
  QTest::keyClick(list->iconView(), Qt::Key_Return);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_NE(frame->activeChildFrame(), nullptr);
  EXPECT_EQ(stored(121), 1u);
  EXPECT_EQ(Rows(*year, "Select MRY,OPNO From PX"), (std::vector<std::string>{"旧的|102"}));

  app->closeAllDocuments();
  frame->close();
  app->ExitInstance();
  QzSetApp(nullptr);
}

}  // namespace
