#pragma once
// Registration of the data-file type with the desktop, and the self-
// registration of component libraries.

#include <string>

// Registers files "*.<ext>" as the MIME type "application/x-qzlv-<ext>"
// (lower case) described by `description`, and the program as their opener,
// in the user's folders:
//   $XDG_DATA_HOME/mime/packages/qzlv-<ext>.xml      the MIME type and its glob
//   $XDG_DATA_HOME/applications/qzlv-<ext>.desktop   "<program>" %f opens a file
//   $XDG_CONFIG_HOME/mimeapps.list                  the program as the default
// 1 when all three were written, else 0. The extension must be letters and
// digits only (else 0 and nothing is written). The two further texts are
// accepted for callers that pass them and are not used.
int RegisterFileType(const std::string& ext, const std::string& description,
                     const std::string& programPath, const std::string& unused1 = "",
                     const std::string& unused2 = "");

// Component libraries need no registration here: both succeed (1) without
// loading anything.
int RegisterServerDll(const std::string& library);
int UnregisterServerDll(const std::string& library);
