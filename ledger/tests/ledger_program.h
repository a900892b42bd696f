#pragma once
// The ledger in the running program: a unit's year file under the home's
// data root, and the program started on it with the ledger module and
// operator 102 logged in.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "foundation/qz_app_services.h"
#include "foundation/tests/temp_home.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_data_type.h"
#include "platform/services/fakes.h"
#include "shell/qz_lv_app.h"
#include "shell/tests/qz_program_fixture.h"

namespace xm_test {

// Year file 2026 of the unit "单位甲", made and filled with `statements`;
// its path.
inline std::string MakeUnitYearFile(const TempHome& home, const std::vector<std::string>& statements) {
  const std::string folder = home.home() + "/Ravonel数据/单位甲";
  std::filesystem::create_directories(folder);
  const std::string yearFile = folder + "/2026.lvd";
  platform::db::Database db;
  MakeYearFile(db, yearFile, 2026);
  Exec(db, statements);
  db.close();
  return yearFile;
}

// The program with `ledger` as its module, started on `yearFile` with 102
// logged in; null when the start failed. The entry factories are
// registered by the caller, which may replace some of them first.
inline std::unique_ptr<CQzlvApp> StartLedgerProgram(CXmDataType& ledger, const std::string& yearFile) {
  auto app = std::make_unique<CQzlvApp>();
  qzprog::InstallProgram(*app);
  app->m_hooks.openData = [yearFile](CQzApp&, CQzLoginRequest& req) {
    req.path = yearFile;
    req.opno = "102";
    return true;
  };
  app->m_moduleRegistrars.push_back([&ledger] { ledger.Initialize(); });
  if (!app->InitInstance({"qzlv"})) return nullptr;
  return app;
}

// The ledger program on a unit year file, for the tests of journal entry:
// when the test ends, its documents and the program are closed.
struct EntryRun {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CXmDataType ledger;
  std::string yearFile;
  std::unique_ptr<CQzlvApp> app;

  ~EntryRun() {
    if (app) {
      app->closeAllDocuments();
      app->ExitInstance();
    }
    QzSetApp(nullptr);
  }
  // Makes the year file of `rows` and registers the entry documents; a test
  // may replace a factory before Start.
  void MakeYear(const std::vector<std::string>& rows) {
    yearFile = MakeUnitYearFile(home, rows);
    XmRegisterEntryFactories();
    XmRegisterDateEntryFactories();
  }
  // The entry by date opens on `date` without asking for the day.
  void DateEntryOn(const std::string& date) {
    CXmDataType::SetFactories(
        121,
        [date] {
          auto* d = new CQzlvDoc2;
          d->m_fnQuery = [date](CQzlvDoc2& self) {
            self.m_strDate = date;
            self.m_bReadOnly = self.IsReadOnly();
            return true;
          };
          return d;
        },
        [] { return new CQzlvView2; });
  }
  // The windows a test leaves open close without saving: "no" to the save
  // question of each of up to two modified entries.
  void CloseWithoutSaving() {
    messages.queueAnswer(platform::MsgAnswer::No);
    messages.queueAnswer(platform::MsgAnswer::No);
  }
  bool Start() {
    app = StartLedgerProgram(ledger, yearFile);
    return app != nullptr;
  }
  // Entry by account of `account` in the month `yyyymm`; null when it does
  // not open.
  CQzlvDoc1* OpenByAccount(const std::string& yyyymm, const std::string& account) {
    return dynamic_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {yyyymm, account}));
  }
};

// Types `amount` over the two-digit debit of the first row of `doc`'s window
// and leaves the cell, as the user does.
inline void RetypeFirstDebit(CQzlvDoc2* doc, const char* amount) {
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int debit = doc->FindShownColumn(CQzlvDoc2::kDebit);
  view->setFocus();
  view->SetCaretCell(0, debit, 2, "TEXT");
  QTest::keyClick(view, Qt::Key_Backspace);
  QTest::keyClick(view, Qt::Key_Backspace);
  QTest::keyClicks(view, amount);
  view->SetCaretCell(0, doc->FindShownColumn(CQzlvDoc2::kSummary), 0, "TEXT");
  ASSERT_EQ(doc->m_arRows[0][static_cast<std::size_t>(debit)], amount);
}

}  // namespace xm_test
