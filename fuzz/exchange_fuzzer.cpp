// Fuzz entry point for the report data exchange: any bytes are loaded as a
// received exchange file into the exchange database, which is then checked;
// when the check passes, the load list and the load plan are made against a
// year file holding one report, and the load is run and rolled back.
// Nothing may crash, allocate without bound or run away.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "fuzz/fuzz_support.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "report/bb_data_type.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report_edit/bb_exchange.h"
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"

namespace {

void ReportSchema(platform::db::Database* db) {
  CQzApp app;
  CBbDataType module;
  app.m_arDataType = {&module};
  app.CreateTables(db);
}

struct Setup {
  Setup() {
    platform::setMessageService(&messages);
    app.year = 2024;
    app.operatorNo = "102";
    app.createTables = ReportSchema;
    QzSetApp(&app);
    for (auto* side : {&year, &exch}) {
      const std::string path = qzfuzz::Folder() + (side == &year ? "/2024.lvd" : "/BbDataMDB.lvd");
      std::filesystem::remove(path);
      CreateDaoDatabase(side, path);
      ReportSchema(side);
      side->close();
      OpenDaoDatabase(side, path);
    }
    exchPath = exch.name();
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 3, 2);
    sheet.m_strName = "资产负债表";
    try {
      sheet.SaveToDatabase(1, "", false, &year);
    } catch (const platform::db::Error&) {
    }
  }
  qzfuzz::YesMessages messages;
  FakeQzApp app;
  platform::db::Database year, exch;
  std::string exchPath;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  if (!setup->exch.isOpen() && !OpenDaoDatabase(&setup->exch, setup->exchPath)) return 0;
  CQzMDBBak bak(&setup->exch);
  CQzArchiveReader in(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    if (!bak.ReadArchive(CQzMDBBak::kImport, in)) return 0;
    if (!QzCheckExchangeDb(&setup->exch).problem.empty()) return 0;
    const std::vector<QzExchangeRow> rows = QzExchangeList(&setup->exch);
    CBbTableIdArray existing;
    CBbTableId().List("Order By nNo,sSubNo", existing, &setup->year);
    const QzLoadPlan plan = QzBuildLoadPlan(rows, existing, "乙单位");
    QzSizeChangedReports(plan, &setup->exch, &setup->year);
    platform::db::Transaction undo(setup->year);  // rolled back: the next input sees the same year file
    QzLoadReports(plan, &setup->exch, &setup->year);
  } catch (const platform::db::Error&) {
    // The dialog shows these; nothing more here.
  }
  return 0;
}
