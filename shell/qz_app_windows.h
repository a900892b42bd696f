#pragma once
// Installs the program's real windows into the application's start-up:
// the main frame CQzMainFrm and the open-data-file dialog 815, and the
// windows of the application commands this part of the shell supplies:
// backup 43117 and restore 43118 (dialog 817) and the about box 807.

class CQzApp;

void QzInstallAppWindows(CQzApp& app);
