#include "report/qz_rn_loader.h"

#include "foundation/dao_file.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_local_path.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_data.h"

namespace {

void TakeCells(CQzrnData& sheet, QzReportCells& out) {
  out.rows = sheet.m_nRows;
  out.cols = sheet.m_nCols;
  out.cells = std::move(sheet.m_cellTexts);
  out.cells.resize(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.cols));
}

// Whether report nNo has the child table `sub` (the mother table for an
// empty path): its catalogue row, or values stored under that path. A
// child table that was never made, or was renamed or deleted, is no report:
// read as an empty table it would give empty values as if they were right.
bool HasTable(int nNo, const std::string& sub, platform::db::Database* db) {
  if (sub.empty() || CBbTableId().Load(nNo, sub, db)) return true;
  platform::db::PreparedStatement st(*db, "Select Count(*) From bbInfo6 Where nNo=? And sSubNo=?");
  st.bind(1, nNo);
  st.bind(2, sub);
  return st.step() && st.getInt64(0) > 0;
}

}  // namespace

bool CQzrnReportLoader::LoadFile(const std::string& path, QzReportCells& out) {
  CQzrnData sheet;
  if (!sheet.LoadFile(path)) return false;
  TakeCells(sheet, out);
  return true;
}

bool CQzrnReportLoader::LoadFromSpec(const std::string& ref, platform::db::Database* db,
                                     QzReportCells& out) {
  // Split first, keeping the case of the data file's name: on this file
  // system it is opened as written.
  std::string root, rel;
  int nNo = 0;
  if (CQzFileHelper().ParseReportPath(ref, root, nNo, rel, true) != 1 || root.empty()) return false;
  CQzrnData sheet;
  try {
    // The open year file is read through its own connection: a second open
    // of it could be refused while the program holds it.
    platform::db::Database* year = QzGetDatabase();
    const std::string local = QzLocalPath(root);
    // The header, the catalogue and the cells are read as one state of the
    // file: another program saving the report meanwhile (say with a row
    // inserted, moving every child value) would otherwise give the old
    // size with the new cells.
    if (year && year->isOpen() && !local.empty() && QzLocalPath(year->name()) == local) {
      platform::db::ReadTransaction read(*year);
      if (!sheet.ReadHeaderRow(nNo, year) || !HasTable(nNo, rel, year)) return false;
      sheet.LoadSubtableCells(nNo, rel, true, year);
    } else {
      platform::db::Database own;
      platform::db::Database* use = db ? db : &own;
      if (local.empty() || !OpenDaoDatabase(use, local)) return false;
      bool found;
      {
        platform::db::ReadTransaction read(*use);
        found = sheet.ReadHeaderRow(nNo, use) && HasTable(nNo, rel, use);
        if (found) sheet.LoadSubtableCells(nNo, rel, true, use);
      }
      use->close();
      if (!found) return false;
    }
  } catch (const platform::db::Error&) {
    // A file without report tables holds no report.
    return false;
  }
  TakeCells(sheet, out);
  return true;
}

CQzrnReportLoader& QzrnGetReportLoader() {
  static CQzrnReportLoader loader;
  return loader;
}
