#pragma once
// The program's own place for its files. The program keeps the files that
// once lay next to its executable (the parameter file, dialog and main-frame
// backgrounds, temporary exchange databases) in the per-user application
// folder, $XDG_DATA_HOME/qzlv (~/.local/share/qzlv), because the folder of
// an installed program is not writable.
#include <string>

// The per-user application folder, created when missing; no trailing "/".
std::string QzGetAppFolder();

// The application folder followed by "/qzlv.exe". The name is never a file:
// callers cut its last four characters to get the base "…/qzlv" of the
// files kept there ("…/qzlv.PST", "…/qzlv_Dlg810.bmp", "…/qzlv_MainFrm.bmp").
std::string QzGetModulePath();

// The base of those files: QzGetModulePath less its last four characters.
std::string QzGetModuleBase();
