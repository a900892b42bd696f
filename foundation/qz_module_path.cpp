/*
 * Derives the program's file names from one per-user folder; asking for either name also creates
 * that folder.
 */
#include "foundation/qz_module_path.h"

#include <filesystem>
#include <system_error>

#include "platform/services/places.h"

std::string QzGetAppFolder() {
  const std::string folder = platform::xdgDataHome() + "/qzlv";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows when a file is written
  return folder;
}

std::string QzGetModulePath() { return QzGetAppFolder() + "/qzlv.exe"; }

std::string QzGetModuleBase() {
  const std::string path = QzGetModulePath();
  // Four is the length of the ".exe" added above.
  return path.substr(0, path.size() - 4);
}
