// Fuzz entry point for the backup archive reader: any bytes are read as an
// archive in every load mode (recognise, header, import into a database of
// the program's schema), every question answered Yes. Nothing may crash,
// allocate without bound or run away; a damaged archive is refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "fuzz/fuzz_support.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "shell/qz_app.h"
#include "shell/qz_mdb_bak.h"

namespace {

struct Setup {
  Setup() {
    platform::setMessageService(&messages);
    app.year = 2026;
    app.operatorNo = "101";
    app.createTables = [](platform::db::Database* d) {
      CQzApp schema;
      schema.CreateTables(d);
    };
    QzSetApp(&app);
    path = qzfuzz::Folder() + "/2026.lvd";
    std::filesystem::remove(path);
    CreateDaoDatabase(&db, path);
    app.createTables(&db);
    db.close();
    OpenDaoDatabase(&db, path);
  }
  qzfuzz::YesMessages messages;
  FakeQzApp app;
  platform::db::Database db;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int mode : {CQzMDBBak::kRecognise, CQzMDBBak::kHeader, CQzMDBBak::kImport}) {
    // A failed import leaves the bound database as it was; a good one
    // replaces it, and the next input reads into that.
    if (!setup->db.isOpen() && !OpenDaoDatabase(&setup->db, setup->path)) return 0;
    CQzMDBBak bak(&setup->db);
    CQzArchiveReader in(bytes);
    try {
      bak.ReadArchive(mode, in);
    } catch (const platform::db::Error&) {
      // Reported to the user by LoadArchive; nothing more here.
    }
  }
  return 0;
}
