#pragma once
// The year-file tools of the system menu, wired into the application's
// commands: the operation log browser (43115), new year files (43107),
// the year-end carry-forward (43109), year-file information (43108),
// data-relation checks (43123) and SQL maintenance (43130).

class CQzApp;

// Supplies the commands' work (CQzApp::SetCommandAction) and the log
// browser's document and view. Call once before start-up.
void QzInstallYearTools(CQzApp& app);
