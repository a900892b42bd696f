#pragma once
// The report module's document template and the two ways the module opens
// reports: OpenReport (by number in the year data file, or by report file)
// and OpenReportFileDialog (the open-file command of the report tree).

#include <string>

#include "platform/framework/doc_template.h"

class CQzrnDoc;

class CQzrnDocTemplate : public platform::DocTemplate {
 public:
  using platform::DocTemplate::DocTemplate;

  // Creates a document and its frame for report nNo (child table sSubNo) in
  // database form, the report file `path` in file form, or a new report
  // (nNo < 0 in database form, an empty path in file form). Null when the
  // document, its frame or the opening fails; nothing is left behind.
  // Opening hides the main frame's module box, status bar and toolbar.
  CQzrnDoc* OpenReport(const char* path, bool bSaveToDb, int nNo, const std::string& sSubNo,
                       bool bReadOnly, bool bMakeVisible);
};

// Hands the request to the first report template of the application; null
// (with "没有安装报表处理模块！") when there is none.
CQzrnDoc* OpenReport(const char* path, bool bSaveToDb, int nNo, const std::string& sSubNo,
                     bool bReadOnly);

// Asks for report files (several may be chosen) and opens each, read-only
// when the dialog's box "以只读方式打开" was ticked.
void OpenReportFileDialog();
