#pragma once
// Installs the program's real windows into the application's start-up:
// the main frame CQzMainFrm and the open-data-file dialog 815.

class CQzApp;

void QzInstallAppWindows(CQzApp& app);
