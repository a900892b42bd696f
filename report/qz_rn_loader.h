#pragma once
// The report module's loader of report references (formula/qz_report_ref.h):
// report files through CQzrnData::LoadFile, reports kept in the report
// tables of a data file through CQzrnData::LoadFromSpec. The application
// installs it at start-up, next to its application object:
//
//   QzSetReportLoader(&QzrnGetReportLoader());

#include "formula/qz_report_ref.h"

class CQzrnReportLoader : public QzReportLoader {
 public:
  // A ".RVN" file gives its cell texts with every layer; a ".QDX" file its
  // child-table values.
  bool LoadFile(const std::string& path, QzReportCells& out) override;
  // "<data file>\<number>\<levels>": the report's size and the values of the
  // named child table (none for the mother table). The open year file is
  // read through its own connection; another data file is opened on `db`.
  bool LoadFromSpec(const std::string& ref, platform::db::Database* db,
                    QzReportCells& out) override;
};

// The loader of the program (one object for its lifetime).
CQzrnReportLoader& QzrnGetReportLoader();
