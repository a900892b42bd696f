// The program killed in the middle of a write, and what the user does next:
// a year file deleted by hand after such a kill and made again in dialog
// 813 is a sound, empty year file.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_rows.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "shell/qz_app.h"
#include "shell/qz_environment.h"
#include "shell/qz_new_year_dlg.h"
#include "testsupport/db_integrity.h"
#include "testsupport/killed_writer.h"
#include "testsupport/temp_dir.h"

namespace killed_work {

namespace fs = std::filesystem;

// The application with the program's modules, without windows.
struct KilledWorkProgram {
  KilledWorkProgram() {
    app.m_arDataType = {&ledger, &reports};
    QzSetApp(&app);
    platform::setMessageService(&messages);
  }
  ~KilledWorkProgram() {
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }
  platform::RecordingMessageService messages;
  CXmDataType ledger;
  CBbDataType reports;
  CQzApp app;
};

// A save of many journal rows killed after part of it reached the file (its
// rollback journal is complete on disk); then the user deletes the year file
// by hand and makes the year again. The journal of the deleted file must not
// be played back into the new one.
TEST(KilledWork, AYearMadeAgainAfterAKilledSaveAndAHandDeletionIsSound) {
  KilledWorkProgram p;
  qztest::TempDir dir("qz-killed-journal");
  const std::string path = dir.path().string() + "/2026.lvd";
  ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&p.app, path, 2026, nullptr), CQzNewYearDlg::kBuilt);
  std::vector<CEntryRow> rows(20000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].T = "20260315";
    rows[i].MRY = "x";
    rows[i].F = 1;
    rows[i].MY = static_cast<double>(i % 50 + 1);
  }
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, path));
    db.execute(
        "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
        "Values('1001','现金',1,'1','0','','0',0,0,'','','','','')");
    ASSERT_TRUE(SaveEntryRows("1001", "202603", rows, &db, true));
  }
  ASSERT_TRUE(testsupport::KillWriterMidway(path, GetCurrentDbPassword(),
                                            "Update PX Set MRY='改过的摘要'"));
  ASSERT_TRUE(fs::exists(path + "-journal"));

  fs::remove(path);
  ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&p.app, path, 2026, nullptr), CQzNewYearDlg::kBuilt);
  EXPECT_FALSE(fs::exists(path + "-journal"));
  CQzEnvironment env;
  ASSERT_TRUE(env.Open(path, "101", false, "lvd"));
  env.Close();
  platform::db::Database db;
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  EXPECT_EQ(qztest::integrityCheck(db), "ok");
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX"), 0);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From XM"), 0);
  EXPECT_EQ(DaoQueryInt(&db, "Select Max(PY) From SYSTAB"), 2026);
  EXPECT_TRUE(p.messages.shown.empty());
}

}  // namespace killed_work
